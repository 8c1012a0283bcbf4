#include "core/session/application_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/text/text_table.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;

TEST(SocketLayerFlag, StartsOnceAndOnlyWhenTheStartSucceeds) {
    int starts = 0;
    bool succeed = false;
    SocketLayerStarter previous = setSocketLayerStarter([&] {
        ++starts;
        return succeed;
    });
    ApplicationState state;
    StartWinsock(state);
    EXPECT_FALSE(state.WinsockStarted);  // a failed start leaves the flag clear, silently
    succeed = true;
    StartWinsock(state);
    StartWinsock(state);  // already started: not started again
    EXPECT_TRUE(state.WinsockStarted);
    EXPECT_EQ(starts, 2);
    StopWinsock(state);
    StopWinsock(state);
    EXPECT_FALSE(state.WinsockStarted);
    setSocketLayerStarter(std::move(previous));
    StartWinsock(state);  // the real start always succeeds
    EXPECT_TRUE(state.WinsockStarted);
}

TEST(SettingsPaths, TheChosenDirectoryHoldsBothSettingsFiles) {
    TempDir dir;
    ApplicationState state;
    setSettingsPaths(state, dir.path().string());
    EXPECT_EQ(state.AccountsPath, dir.file(textEntry(Text::AccountsFileName)));
    EXPECT_EQ(state.FiltersPath, dir.file(textEntry(Text::FiltersFileName)));
    setHelpPath(state);
    EXPECT_TRUE(state.HelpPath.ends_with("/postvane-help.html")) << state.HelpPath;
}

Account accountNamed(const std::string& description) {
    Account account;
    account.description = description;
    account.host = "pop.example.com";
    account.userName = "bob";
    account.password = "secret";
    return account;
}

TEST(AccountsBackup, AFileThatExistedButDidNotLoadIsKeptOnceBeforeTheFirstSave) {
    TempDir dir;
    ApplicationState state;
    state.AccountsPath = dir.file("postvane.cfg");
    const std::string foreign =
        "\x1A"
        "SOMEONEELSE"
        "precious bytes";
    writeFileBytes(state.AccountsPath, foreign);

    EXPECT_EQ(loadAccountsFile(state), 0);
    state.Settings.accounts.append(std::make_unique<Account>(accountNamed("first")));
    EXPECT_EQ(saveAccountsFile(state), 1);
    EXPECT_EQ(readFileBytes(state.AccountsPath + ".bak"), foreign);

    // Later saves leave the backup alone.
    state.Settings.accounts.append(std::make_unique<Account>(accountNamed("second")));
    EXPECT_EQ(saveAccountsFile(state), 1);
    EXPECT_EQ(readFileBytes(state.AccountsPath + ".bak"), foreign);
    ApplicationState reloaded;
    reloaded.AccountsPath = state.AccountsPath;
    ASSERT_EQ(loadAccountsFile(reloaded), 1);
    EXPECT_EQ(reloaded.Settings.accounts.itemCount(), 2);
}

TEST(AccountsBackup, AnUnreadableFileIsKeptToo) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    ApplicationState state;
    state.AccountsPath = dir.file("postvane.cfg");
    writeFileBytes(state.AccountsPath, "unreadable");
    chmod(state.AccountsPath.c_str(), 0);
    EXPECT_EQ(loadAccountsFile(state), 0);
    EXPECT_EQ(saveAccountsFile(state), 1);
    EXPECT_TRUE(std::filesystem::exists(state.AccountsPath + ".bak"));
    ApplicationState reloaded;
    reloaded.AccountsPath = state.AccountsPath;
    EXPECT_EQ(loadAccountsFile(reloaded), 1);
}

TEST(AccountsBackup, NoBackupWhenTheFileWasMissingOrLoaded) {
    TempDir dir;
    ApplicationState state;
    state.AccountsPath = dir.file("postvane.cfg");
    EXPECT_EQ(loadAccountsFile(state), 0);  // missing
    EXPECT_EQ(saveAccountsFile(state), 1);
    ApplicationState again;
    again.AccountsPath = state.AccountsPath;
    EXPECT_EQ(loadAccountsFile(again), 1);
    EXPECT_EQ(saveAccountsFile(again), 1);
    EXPECT_FALSE(std::filesystem::exists(state.AccountsPath + ".bak"));
}

TEST(CurrentAccount, IsTheAccountAtCurrentAccountOrNone) {
    ApplicationState state;
    EXPECT_EQ(currentAccount(state), nullptr);
    state.Settings.accounts.append(std::make_unique<Account>(accountNamed("a")));
    state.Settings.accounts.append(std::make_unique<Account>(accountNamed("b")));
    state.Settings.currentAccount = 1;
    ASSERT_NE(currentAccount(state), nullptr);
    EXPECT_EQ(currentAccount(state)->description, "b");
    state.Settings.currentAccount = 2;
    EXPECT_EQ(currentAccount(state), nullptr);
}

}  // namespace
}  // namespace postvane
