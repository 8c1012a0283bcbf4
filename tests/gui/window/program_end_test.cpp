// The real program as a process, under the offscreen platform, ended by a
// signal: what it saves and what the server hears. A Qt plugin
// (window_driver) plays the user: it chooses the second account in the
// window, which connects to it.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "core/filters/filters_file.h"
#include "core/session/application_state.h"
#include "core/session/display_texts.h"
#include "core/settings/extension_store.h"
#include "core/text/text_table.h"
#include "support/directory_entries.h"
#include "support/file_size_limit.h"
#include "support/pop3_transcript.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::C;
using test::CliProcess;
using test::PeerStep;
using test::S;
using test::ScriptedPeer;

// Login, STAT and two messages from a banned sender, so that both are marked
// for deletion when they arrive.
std::vector<PeerStep> listingOfTwoBannedMessages() {
    const std::string header = "From: someone@spam.example\r\nSubject: buy\r\n";
    return test::then(
        {test::loginAndStat(2, 200), test::listed(1, 100, header), test::listed(2, 100, header)});
}

class ProgramEndTest : public ::testing::Test {
protected:
    std::string accountsPath() { return config.file(textEntry(Text::AccountsFileName)); }

    // Two accounts, the first current; the second on `secondHost`. Banned
    // domains filter on, with spam.example in it.
    void writeSettings(const std::string& secondHost) {
        Settings settings = newSettings();
        settings.showAboutAtStart = false;
        int number = 0;
        for (const std::string& host : {std::string("127.0.0.1:1"), secondHost}) {
            auto account = std::make_unique<Account>();
            account->description = "Account " + std::to_string(++number);
            account->host = host;
            account->userName = "bob";
            account->password = "secret";
            account->id = static_cast<std::int16_t>(number);
            settings.accounts.append(std::move(account));
        }
        ASSERT_TRUE(saveSettings(accountsPath(), settings).succeeded());
        FilterSet filters = newFilterSet();
        filters.bannedEnabled = true;
        filters.bannedDomains.addSorted(std::make_unique<std::string>("spam.example"));
        ASSERT_TRUE(
            saveFilters(filters, config.file(textEntry(Text::FiltersFileName))).succeeded());
    }

    std::unique_ptr<CliProcess> startProgram() {
        return std::make_unique<CliProcess>(
            POSTVANE_PROGRAM_PATH, std::vector<std::string>{"--config-dir", config.path().string()},
            std::vector<std::string>{"QT_QPA_PLATFORM=offscreen",
                                     "QT_PLUGIN_PATH=" POSTVANE_TEST_PLUGIN_PATH,
                                     "QT_QPA_GENERIC_PLUGINS=postvanewindowdriver"});
    }

    int savedCurrentAccount() {
        Settings saved = newSettings();
        EXPECT_EQ(loadSettings(accountsPath(), saved), 1);
        return saved.currentAccount;
    }

    test::TempDir config;
};

TEST_F(ProgramEndTest, ASignalWhileConnectedSavesTheChosenAccountWithoutQuitAndExitsZero) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ScriptedPeer peer(listingOfTwoBannedMessages());
        writeSettings(peer.address());
        auto program = startProgram();
        ASSERT_TRUE(program->waitForOutput("driver: listed")) << program->finish().err;
        program->sendSignal(signal);
        const test::CliResult result = program->finish();
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(savedCurrentAccount(), 1);
        // The transcript ends with the listing: no DELE for the marked
        // messages, no QUIT, and the connection closed.
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << "\n" << peer.received();
        // And no temporary file left. The store holds the window's
        // placement, which the listing's fit of the columns changed.
        EXPECT_EQ(test::directoryEntries(config.path()),
                  (std::vector<std::string>{textEntry(Text::FiltersFileName),
                                            textEntry(Text::AccountsFileName),
                                            std::string(kExtensionStoreFileName)}));
    }
}

TEST_F(ProgramEndTest, ASignalWhileAFailedConnectionIsReportedStillEndsTheRunAndSaves) {
    writeSettings("127.0.0.1:" + std::to_string(test::closedLoopbackPort()));
    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput("driver: message box")) << program->finish().err;
    program->sendSignal(SIGTERM);
    const test::CliResult result = program->finish();
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(savedCurrentAccount(), 1);
}

TEST_F(ProgramEndTest, ASaveThatFailsAtTheEndIsToldAndTheExitStatusIsOne) {
    ScriptedPeer peer(listingOfTwoBannedMessages());
    writeSettings(peer.address());
    const std::string before = test::readFileBytes(accountsPath());
    std::unique_ptr<CliProcess> program;
    {
        test::FileSizeLimit limit(10);  // the child keeps it: as a full disk
        program = startProgram();
    }
    ASSERT_TRUE(program->waitForOutput("driver: listed")) << program->finish().err;
    program->sendSignal(SIGTERM);
    const test::CliResult result = program->finish();
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find(saveFailedText(accountsPath(), Attempt::failedWithError(EFBIG))),
              std::string::npos)
        << result.err;
    EXPECT_EQ(test::readFileBytes(accountsPath()), before);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

}  // namespace
}  // namespace postvane
