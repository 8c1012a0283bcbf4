// The command line with a password from the keyring, against scripted
// peers. KeyringSecret runs under tests/support/keyring_session.sh (a
// private bus with a real Secret Service); NoKeyringSecret without any bus.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "support/dovecot_server.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::accountFor;
using test::CliResult;
using test::CliSettings;
using test::contains;
using test::DovecotServer;
using test::emptyListingWith;
using test::joined;
using test::runCli;
using test::ScriptedPeer;
using test::Stall;
using test::writeSecretKeys;

constexpr int kSecretUnavailableStatus = 6;

// Nothing the run printed holds `secret`.
void expectSecretAbsent(const CliResult& result, std::string_view secret) {
    EXPECT_FALSE(contains(result.out, secret)) << result.out;
    EXPECT_FALSE(contains(result.err, secret)) << result.err;
}

// Stores `secret` (bytes as printf's format reads them: \\r, \\n) as the
// keyring item of `user` at 127.0.0.1, as secret-tool does by hand.
void storeItem(const std::string& printfFormat, const std::string& user) {
    const std::string store = "printf '" + printfFormat +
                              "' | secret-tool store --label=test service pop3 host 127.0.0.1 "
                              "user " +
                              user;
    ASSERT_EQ(system(store.c_str()), 0) << store;
}

// How often `part` occurs in `text`.
std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Waits (at most a few seconds) until `done` holds.
bool eventually(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class KeyringSecret : public ::testing::Test {
protected:
    void SetUp() override {
        if (getenv("POSTVANE_KEYRING_SESSION") == nullptr) {
            GTEST_SKIP() << "needs the session of tests/support/keyring_session.sh";
        }
    }
};

TEST_F(KeyringSecret, ListingSignsInWithWhatSecretToolStored) {
    const std::string secret = "kr-S3cret 7";
    ScriptedPeer peer(emptyListingWith(secret));
    const Account account = accountFor(peer.address(), "bob", "");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "keyring");
    // The host attribute is the server's name without the port.
    const std::string store = "printf %s '" + secret +
                              "' | secret-tool store --label=test service pop3 host 127.0.0.1 "
                              "user bob";
    ASSERT_EQ(system(store.c_str()), 0);
    const CliResult result = runCli(joined(settings.configArguments(), {"--list", "--verbose"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    expectSecretAbsent(result, secret);
}

// An item that holds a line break would end PASS early and send the rest
// as a command of its own: a real server then deletes a message. It is
// refused before connecting; the item as `echo pw | secret-tool store`
// leaves it, with one line end, signs in.
TEST_F(KeyringSecret, AnItemWithALineBreakDeletesNothingOnDovecotAndSendsNothing) {
    if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
    DovecotServer server(std::vector<DovecotServer::User>{{"victim", "kr-S3cret"}});
    ASSERT_TRUE(server.running()) << server.startError();
    server.addMessage("victim", "From: a@example.test\r\nSubject: keep me\r\n\r\nbody\r\n");
    const std::vector<std::string> names = server.messageNames("victim");
    const Account account = accountFor(server.address(), "victim", "");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "keyring");

    storeItem("kr-S3cret\\r\\nDELE 1", "victim");
    const CliResult refused = runCli(joined(settings.configArguments(), {"--list", "--verbose"}));
    EXPECT_EQ(refused.exitStatus, kSecretUnavailableStatus) << refused.err;
    EXPECT_EQ(refused.err,
              "postvane: the keyring's password for user victim at 127.0.0.1 holds a line break "
              "(CR or LF) or a NUL byte, which would end the POP3 command it is sent in; store it "
              "again without one; nothing was sent to the server\n");
    EXPECT_EQ(refused.out, "");
    expectSecretAbsent(refused, "kr-S3cret");
    EXPECT_EQ(server.messageNames("victim"), names);

    storeItem("kr-S3cret\\n", "victim");
    const CliResult listed = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_TRUE(contains(listed.out, "keep me")) << listed.out;
    EXPECT_EQ(server.messageNames("victim"), names);
    // The server saw one login, the second run's: the first sent nothing.
    EXPECT_TRUE(eventually([&] { return contains(server.log(), "Logged out"); })) << server.log();
    EXPECT_EQ(occurrences(server.log(), "Login: user=<victim>"), 1u) << server.log();
}

TEST_F(KeyringSecret, NoItemExitsSixNamingUserAndHostWithoutConnecting) {
    ScriptedPeer peer({Stall()});
    const Account account = accountFor(peer.address(), "nobody", "");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "keyring");
    const CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, kSecretUnavailableStatus) << result.err;
    EXPECT_TRUE(contains(result.err, "no password for user nobody at 127.0.0.1")) << result.err;
    EXPECT_FALSE(peer.accepted());
}

TEST(NoKeyringSecret, WithoutABusTheListingExitsSixSayingTheKeyringCannotBeReached) {
    test::TempDir runtime;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ScriptedPeer peer({Stall()});
    const Account account = accountFor(peer.address(), "bob", "");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "keyring");
    const CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, kSecretUnavailableStatus) << result.err;
    EXPECT_TRUE(contains(result.err, "the keyring could not be reached: ")) << result.err;
    EXPECT_LT(result.elapsed, std::chrono::seconds(10));
    EXPECT_FALSE(peer.accepted());
}

}  // namespace
}  // namespace postvane
