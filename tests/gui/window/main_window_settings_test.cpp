// The start and the end of a run, the settings files, the filter, preferences, help and About
// commands.
#include <QComboBox>
#include <functional>

#include "core/settings/account_identity.h"
#include "core/settings/extension_store.h"
#include "core/settings/secret_source.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/dialog_typing.h"
#include "gui/window/main_window_fixture.h"

namespace postvane::window_test {
namespace {

// The option is put on disk before the window exists, and the activation is then called by hand,
// so the box can only come from what the window read out of its accounts file.
TEST_F(MainWindowTest, AboutBoxAtTheFirstActivationOnlyWhenTheOptionSaysSo) {
    writeAccounts({"pop.example.com"});
    {
        Settings settings = newSettings();
        ASSERT_EQ(loadSettings(config.file(text(Text::AccountsFileName)), settings), 1);
        settings.showAboutAtStart = true;
        ASSERT_TRUE(saveSettings(config.file(text(Text::AccountsFileName)), settings).succeeded());
    }
    // Built directly rather than through start(), because the first activation must still lie
    // ahead when firstActivation() is checked.
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    EXPECT_TRUE(window->firstActivation());
    DialogScript script;
    script.onNextDialog([&](QDialog& dialog) {
        auto* about = qobject_cast<TAboutB1*>(&dialog);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle().toStdString(), text(Text::AboutCaption));
        EXPECT_EQ(about->Id1->text().toStdString(), text(Text::About));
        EXPECT_EQ(helpContextOf(about), kHelpContextAbout);
        // The selector and the label were filled before the box came up.
        EXPECT_EQ(controlsOf(window).CBAcc->count(), 1);
        EXPECT_FALSE(controlsOf(window).LBFilter->text().isEmpty());
        test::saveScreenshot(*about, "TAboutB1");
        // A plain QDialog is rejected by Escape. This box must end as Accepted all the same, so
        // Escape counts as its OK.
        QTest::keyClick(about, Qt::Key_Escape);
        EXPECT_EQ(about->result(), QDialog::Accepted);
    });
    // The scripted answer runs inside this call, while the box is up. The handler therefore has to
    // be queued beforehand, and the checks after the two calls see the finished state.
    window->FormActivate();
    window->FormActivate();  // the second activation does nothing
    EXPECT_FALSE(window->firstActivation());
    EXPECT_TRUE(script.finished());
}

TEST_F(MainWindowTest, HelpAndHomePageCommands) {
    writeAccounts({"pop.example.com"});
    auto window = start();
    std::vector<std::vector<std::string>> started;
    // The starter is shared by the whole program, so replacing it keeps a real browser from
    // opening. The previous one is kept and put back below.
    ProgramStarter previous = setProgramStarter([&](const std::vector<std::string>& arguments) {
        // The call is recorded before its result is worked out: the first call sees a size of 1
        // and reports success, the second sees 2 and reports failure.
        started.push_back(arguments);
        return started.size() == 1;  // the second page fails to open
    });
    DialogScript script;
    controlsOf(window).Contents1->trigger();
    controlsOf(window).HelponHelp1->trigger();
    EXPECT_EQ(script.helpTopics(), (std::vector<std::string>{"index", "help-on-help"}));
    controlsOf(window).ProgramHomepage1->trigger();
    // Queued only now, after the first page has opened. A failure box from the program's home page
    // command would find nothing expected and fail the test.
    script.expectMessageBox(kStyleInformation, text(Text::CompanyPageFailed), kAnswerOk,
                            text(Text::PageFailureCaption));
    controlsOf(window).Companyhomepage1->trigger();
    // The replacement holds references to locals of this test, so it must not stay installed after
    // the test returns.
    setProgramStarter(std::move(previous));
    ASSERT_EQ(started.size(), 2u);
    // Just the last argument is compared. It must be the page; which program opens it, and with
    // what other arguments, is left free.
    EXPECT_EQ(started[0].back(), text(Text::ProgramPage));
    EXPECT_EQ(started[1].back(), text(Text::CompanyPage));
}

TEST_F(MainWindowTest, WithoutAnAccountsFileTheFirstActivationOpensPreferencesOnce) {
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    DialogScript script;
    script.onNextDialog([&](QDialog& dialog) {
        auto* options = qobject_cast<TFOptions*>(&dialog);
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(window->session().settings().accounts.itemCount(), 0);
        // The account goes straight into the session's live settings while the dialog is open, and
        // the dialog is then cancelled. The selector can show it afterwards only if it is filled
        // after the dialog has ended, and if Cancel does not roll the settings back.
        window->session().settings().accounts.append(
            std::make_unique<Account>(accountOn("Left by the dialog", "pop.example.com")));
        options->BCancel->click();
    });
    // The About box is on by default; it follows the preferences.
    script.onNextDialog([](QDialog& dialog) {
        EXPECT_NE(qobject_cast<TAboutB1*>(&dialog), nullptr);
        dialog.accept();
    });
    // Showing the window activates it: the first activation does the loading.
    window->show();
    window->activateWindow();
    // Showing and activating only ask for the activation; it arrives through the event loop. The
    // wait runs that loop for up to five seconds and both scripted dialogs are answered during it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->firstActivation(); }, 5000));
    window->FormActivate();  // a second activation does nothing
    EXPECT_TRUE(script.finished());
    ASSERT_EQ(controlsOf(window).CBAcc->count(), 1);
    EXPECT_EQ(controlsOf(window).CBAcc->itemText(0), "Left by the dialog");
    // Cancelled: nothing saved until the window goes.
    EXPECT_FALSE(std::filesystem::exists(config.file(text(Text::AccountsFileName))));
    // Destroying the window is what writes the file here: it did not exist one line earlier, and
    // the load below finds the account that was added during the cancelled dialog.
    window.reset();
    Settings saved = newSettings();
    ASSERT_EQ(loadSettings(config.file(text(Text::AccountsFileName)), saved), 1);
    EXPECT_EQ(saved.accounts.itemCount(), 1);
}

// A first start left without an account saves an accounts file that holds
// none; the next start leads to adding one all the same, and only a start
// with an account goes straight to the window.
TEST_F(MainWindowTest, EveryStartWithoutAnAccountOpensPreferencesAgain) {
    const std::string path = config.file(text(Text::AccountsFileName));
    // One complete run: build the window, activate it, answer the preferences with OK and destroy
    // the window on return. The state passed from one call to the next is therefore only what lies
    // in the configuration directory.
    auto startAndAnswer = [&](bool addAccount) {
        auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
        DialogScript script;
        script.onNextDialog([&](QDialog& dialog) {
            auto* options = qobject_cast<TFOptions*>(&dialog);
            ASSERT_NE(options, nullptr);
            if (addAccount) {
                window->session().settings().accounts.append(
                    std::make_unique<Account>(accountOn("Home", "pop.example.com")));
            }
            // The About box would follow the preferences within the same activation. Unticking it
            // here takes effect at once, so the script needs just one answer.
            options->CBAbout->setChecked(false);
            options->BOk->click();
        });
        window->FormActivate();
        EXPECT_TRUE(script.finished());
    };
    startAndAnswer(false);
    Settings saved = newSettings();
    // A result of 1 together with no items shows that an accounts file holding no account is still
    // a valid file, not one that failed to load.
    ASSERT_EQ(loadSettings(path, saved), 1);
    EXPECT_EQ(saved.accounts.itemCount(), 0);
    // This run differs from the first in that the file now exists. The preferences must open
    // because the list is empty, not because the file is absent.
    startAndAnswer(false);
    startAndAnswer(true);
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    DialogScript script;  // fails on any dialog
    window->FormActivate();
    EXPECT_EQ(controlsOf(window).CBAcc->count(), 1);
}

TEST_F(MainWindowTest, ADamagedAccountsFileIsKeptAsBackupBeforeTheFirstSave) {
    const std::string path = config.file(text(Text::AccountsFileName));
    // The file is there but cannot be loaded as settings, so the activation below leads to the
    // preferences, as it does when there is no account.
    test::writeFileBytes(path,
                         "\x1A"
                         "KELDAROWNCxx damaged");
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        static_cast<TFOptions&>(dialog).CBAbout->setChecked(false);
        static_cast<TFOptions&>(dialog).BOk->click();
    });
    // OK in the preferences saves new settings over the damaged file. The old bytes must have
    // reached the .bak file before that, since afterwards they exist nowhere else.
    window->FormActivate();
    EXPECT_EQ(test::readFileBytes(path + ".bak"),
              "\x1A"
              "KELDAROWNCxx damaged");
    Settings saved = newSettings();
    // The damaged file has been replaced by one that loads, so the next start does not meet the
    // damage again.
    EXPECT_EQ(loadSettings(path, saved), 1);
}

// Deletion in the preferences acts on the account list at once and Cancel does not restore it. The
// selector must therefore be refilled however the dialog ends, or it would offer an account that
// is no longer in the list.
TEST_F(MainWindowTest, DeletingAnAccountInPreferencesThenCancellingStillRefreshesTheSelector) {
    writeAccounts({"a.example", "b.example"});
    auto window = start();
    ASSERT_EQ(controlsOf(window).CBAcc->count(), 2);
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        auto& options = static_cast<TFOptions&>(dialog);
        options.BDeleteClick();
        options.BCancel->click();
    });
    controlsOf(window).Options1->trigger();
    ASSERT_EQ(controlsOf(window).CBAcc->count(), 1);
    // Nothing was selected by the test before the deletion, and it is the first account that has
    // gone: the second one has moved up to row 0.
    EXPECT_EQ(controlsOf(window).CBAcc->itemText(0), "Account 2");
}

TEST_F(MainWindowTest, FilterSwitchesConfirmedSaveTheFileAndRelabelButKeepTheMarks) {
    ScriptedPeer peer(listing({{100, "From: a@spam.example\r\n"}}));
    writeAccounts({peer.address()});
    auto window = start();
    // The message is listed before its domain is banned, so it arrives unmarked and any later mark
    // must come from a command of this test.
    connect(*window, 1);
    // Added to the session's filters directly. The entry has no effect yet, because the banned
    // list is still to be switched on in the dialog below.
    window->session().filters().bannedDomains.addSorted(
        std::make_unique<std::string>("spam.example"));
    const QString before = controlsOf(window).LBFilter->text();
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        auto& switches = static_cast<TFEFilter&>(dialog);
        switches.CBBanned->setChecked(true);
        switches.BOk->click();
    });
    controlsOf(window).PopupEnableFilter->trigger();
    EXPECT_NE(controlsOf(window).LBFilter->text(), before);
    EXPECT_EQ(controlsOf(window).LBFilter->text().toStdString(),
              filterLabelText(window->session().filters()));
    // Switching a filter on does not judge messages that are already listed. The sender matches
    // the banned domain by now, and still the mark stays off until the filters are applied by
    // command.
    EXPECT_EQ(window->session().messages().itemAt(0)->mark, DeletionMark::Unmarked);
    FilterSet saved = newFilterSet();
    ASSERT_EQ(loadFilters(saved, config.file(text(Text::FiltersFileName))), 1);
    EXPECT_TRUE(saved.bannedEnabled);

    // Cancel writes nothing.
    std::filesystem::remove(config.file(text(Text::FiltersFileName)));
    script.onNextDialog([](QDialog& dialog) { static_cast<TFEFilter&>(dialog).BCancel->click(); });
    // This command leads to the same dialog as the popup entry used above, so both ways in are
    // covered.
    controlsOf(window).EnableDisableFilters1->trigger();
    EXPECT_FALSE(std::filesystem::exists(config.file(text(Text::FiltersFileName))));

    // Apply filters judges the listed messages again.
    controlsOf(window).ApplyFilterstoCurrentMessages1->trigger();
    EXPECT_EQ(window->session().messages().itemAt(0)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(cell(*window, 0, kColumnDelete).toStdString(), text(Text::Marked));
}

// ---------------------------------------------------------------- ending the run

TEST_F(MainWindowTest, AWindowClosedBeforeItWasEverActivatedKeepsTheAccountsFile) {
    const std::string path = config.file(text(Text::AccountsFileName));
    // A stored file is used rather than one written by the current code, so that the comparison
    // below is with fixed bytes.
    const std::string original =
        test::readFileBytes(test::testDataFile("settings/two-accounts.cnf"));
    test::writeFileBytes(path, original);
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    window->show();
    // No event has been handled yet, so the accounts have not been loaded and the session holds
    // only its initial settings. Saving those on the way out would replace two accounts with none.
    EXPECT_TRUE(window->close());  // before any event, the activation among them
    EXPECT_EQ(window->finishRun(), 0);
    window.reset();
    EXPECT_EQ(test::readFileBytes(path), original);
    // A guard for the comparison above: if the test data were read as empty, both sides would be
    // equal and the test would prove nothing.
    EXPECT_EQ(test::readFileBytes(path).size(), 106u);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
}

TEST_F(MainWindowTest, AFailedSaveIsShownAndKeepsTheOldFileAndExitThenEndsWithStatusOne) {
    writeAccounts({"a.example"});
    const std::string accounts = config.file(text(Text::AccountsFileName));
    const std::string filters = config.file(text(Text::FiltersFileName));
    const std::string before = test::readFileBytes(accounts);
    auto window = start();
    DialogScript script;
    {
        // Writes that go beyond ten bytes fail with EFBIG, the error named in the expected boxes.
        // The scope matters: the limit must cover both dialogs and the closing of the window, and
        // be lifted before the final checks.
        test::FileSizeLimit limit(10);  // as a full disk would
        script.onNextDialog([](QDialog& dialog) { static_cast<TFOptions&>(dialog).BOk->click(); });
        script.expectMessageBox(kStyleExclamation,
                                saveFailedText(accounts, Attempt::failedWithError(EFBIG)),
                                kAnswerOk, text(Text::Title));
        controlsOf(window).Options1->trigger();
        script.onNextDialog([](QDialog& dialog) { static_cast<TFEFilter&>(dialog).BOk->click(); });
        script.expectMessageBox(kStyleExclamation,
                                saveFailedText(filters, Attempt::failedWithError(EFBIG)), kAnswerOk,
                                text(Text::Title));
        controlsOf(window).EnableDisableFilters1->trigger();
        EXPECT_TRUE(script.finished());
        // The old accounts file keeps its full contents and no partial filters file appears, so a
        // failed save must not touch the target before the new data is completely written.
        EXPECT_EQ(test::readFileBytes(accounts), before);
        EXPECT_FALSE(std::filesystem::exists(filters));

        window->session().settings().currentAccount = 0;
        script.expectMessageBox(kStyleExclamation,
                                saveFailedText(accounts, Attempt::failedWithError(EFBIG)),
                                kAnswerOk, text(Text::Title));
        // The window still closes when its save fails. The failure is reported by a box now and by
        // the exit status later, not by refusing to close.
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(script.finished());  // the box came while the window was still there
    }
    // The status remembers the failure from closing, although the limit has been lifted since.
    EXPECT_EQ(window->finishRun(), 1);
    // A save at this point would succeed, so a repeated attempt could go unnoticed but for the
    // byte comparison that follows.
    window.reset();  // no second save, no second box
    EXPECT_EQ(test::readFileBytes(accounts), before);
    // The accounts file is the sole entry, so the failed saves left neither a temporary file nor a
    // backup behind.
    EXPECT_EQ(test::directoryEntries(config.path()),
              std::vector<std::string>{text(Text::AccountsFileName)});
}

}  // namespace
}  // namespace postvane::window_test

namespace postvane::window_test {
namespace {

// Edits account `row` in the preferences through the account dialog, where
// `act` plays the user, and confirms the preferences with OK.
void editAccountInPreferences(TFMain& window, int row, const std::function<void(TFAEdit&)>& act) {
    // The two dialogs are nested. The edit click opens the account dialog from within the first
    // handler, and the OK on the preferences is reached only after that inner dialog has closed.
    // Both answers must be queued before the command is triggered.
    DialogScript script;
    script.onNextDialog([row](QDialog& dialog) {
        auto& options = static_cast<TFOptions&>(dialog);
        QTreeWidgetItem* item = options.LVAcc->topLevelItem(row);
        options.LVAcc->setCurrentItem(item);
        item->setSelected(true);
        options.BEditClick();
        options.BOk->click();
    });
    script.onNextDialog([act](QDialog& dialog) { act(static_cast<TFAEdit&>(dialog)); });
    controlsOf(window).Options1->trigger();
    EXPECT_TRUE(script.finished());
}

TEST_F(MainWindowTest, ChoosingACommandSavesItsKeysAndTheAccountsFileStaysAsItWas) {
    writeAccounts({"a.example", "b.example"});
    const std::string accountsPath = config.file(text(Text::AccountsFileName));
    const std::string extensionsPath = config.file(kExtensionStoreFileName);
    auto window = start();

    // An account that stays with its stored password adds nothing. (Editing
    // makes it the current account, which the accounts file records.)
    editAccountInPreferences(*window, 1, [](TFAEdit& form) { form.BOk->click(); });
    // The reference bytes are taken after the first edit, because that edit has already changed
    // the current account in the file. Taken earlier, they would differ for a reason that has
    // nothing to do with the command.
    const std::string accounts = test::readFileBytes(accountsPath);
    EXPECT_FALSE(std::filesystem::exists(extensionsPath));

    editAccountInPreferences(*window, 1, [](TFAEdit& form) {
        // Index 2 is the command entry, as the saved source checked below confirms.
        form.CBSecretSource->setCurrentIndex(2);
        test::typeOver(form.EdSecretCommand, "pass show mail/b");
        form.BOk->click();
    });
    // The command goes to the extension store alone; the accounts file must come out byte for byte
    // the same.
    EXPECT_EQ(test::readFileBytes(accountsPath), accounts);
    const ExtensionStore saved = ExtensionStore::load(extensionsPath);
    const ItemList<Account>& list = window->session().settings().accounts;
    EXPECT_EQ(secretSettingsFor(saved, *list.itemAt(1)),
              (SecretSettings{SecretSource::Command, "pass show mail/b"}));
    // The untouched account has no key at all, which is different from having a key with the
    // default value.
    EXPECT_EQ(saved.text(accountGroup(*list.itemAt(0)), kSecretSourceKey), std::nullopt);
    // The session's own copy of the store must agree with the file, since the running window works
    // from that copy.
    EXPECT_EQ(secretSettingsFor(window->session().extensions(), *list.itemAt(1)).source,
              SecretSource::Command);

    // A new host keeps the keys: they belong to the account, not to its host.
    const std::string group = accountGroup(*list.itemAt(1));
    editAccountInPreferences(*window, 1, [](TFAEdit& form) {
        test::typeOver(form.EdHost, "c.example");
        form.BOk->click();
    });
    const ExtensionStore moved = ExtensionStore::load(extensionsPath);
    EXPECT_EQ(accountGroup(*list.itemAt(1)), group);
    EXPECT_EQ(secretSettingsFor(moved, *list.itemAt(1)),
              (SecretSettings{SecretSource::Command, "pass show mail/b"}));
    EXPECT_EQ(moved.text(group, kSecretCommandKey), "pass show mail/b");
}

// The sign-in methods live in postvane.ini: read with the accounts, written
// back when the preferences changed one (an account dialog's OK changes it
// whatever the preferences' end), other keys kept; a run that changed none
// writes no store at all.
TEST_F(MainWindowTest, SignInMethodsAreReadFromTheStoreAndSavedWhenTheyChange) {
    writeAccounts({"pop.example.com", "other.example.com"});
    const std::string store = config.file("postvane.ini");
    {
        auto window = start();
        DialogScript script;
        script.onNextDialog([](QDialog& dialog) { static_cast<TFOptions&>(dialog).BOk->click(); });
        // Confirming the preferences without a change must not create the store.
        controlsOf(window).Options1->trigger();
        EXPECT_FALSE(std::filesystem::exists(store));
    }
    // This form names the group by user and host, and carries a key that the program does not
    // know. The save further down has to move both to the account's own group.
    test::writeFileBytes(store, "[account bob@pop.example.com]\nsign-in=apop\nlater-key=kept\n");
    auto window = start();
    EXPECT_EQ(window->session().settings().accounts.itemAt(0)->signInMethod, SignInMethod::Apop);
    EXPECT_EQ(window->session().settings().accounts.itemAt(1)->signInMethod,
              SignInMethod::Automatic);
    DialogScript script;
    script.onNextDialog([&](QDialog& dialog) {
        // The methods are set on the live accounts while the preferences are open, in place of an
        // account dialog's OK, and the preferences are then cancelled. The change must reach the
        // store in spite of that Cancel.
        window->session().settings().accounts.itemAt(0)->signInMethod = SignInMethod::Automatic;
        window->session().settings().accounts.itemAt(1)->signInMethod = SignInMethod::OAuth2;
        static_cast<TFOptions&>(dialog).BCancel->click();
    });
    controlsOf(window).Options1->trigger();
    const std::string saved = test::readFileBytes(store);
    // Going back to automatic removes the key instead of writing a value for it: the group below
    // holds the unknown key directly under its heading.
    EXPECT_EQ(saved.find("sign-in=apop"), std::string::npos) << saved;
    EXPECT_NE(saved.find("later-key=kept"), std::string::npos) << saved;
    // Saved under each account's own group; the group of user and host goes.
    EXPECT_NE(saved.find("[account 1]\nlater-key=kept\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[account 2]\nsign-in=oauth2\n"), std::string::npos) << saved;
    // No group named by user and host remains, so the store cannot hold two groups for one
    // account.
    EXPECT_EQ(saved.find('@'), std::string::npos) << saved;
}

// A value of postvane.ini that names nothing known is told once, in one box,
// when the settings are read; a connect to its account tells it again and
// sends nothing. Choosing a method in the account dialog ends it, and the
// other account's unknown value stays in the store as it was.
TEST_F(MainWindowTest, AnUnknownSignInValueIsToldOnceAndNoSignInUsesItUntilOneIsChosen) {
    // The peer expects an empty mailbox to be listed and then a QUIT. It serves the last connect
    // only; the earlier attempt must not reach it.
    ScriptedPeer peer(listing({}, {C("QUIT\r\n"), S("+OK bye\r\n")}));
    writeAccounts({peer.address(), "other.example"});
    const std::string store = config.file("postvane.ini");
    test::writeFileBytes(store, "[account bob@" + peer.address() +
                                    "]\nsign-in=OAuth 2\n[account bob@other.example]\n"
                                    "secret-source=wallet\n");
    const std::string told =
        "These settings name nothing Postvane knows, so it signs in to none of their accounts "
        "until they are corrected (in the account dialog, or in the file):\n\n";
    const std::string signInLine = store + ": [account bob@" + peer.address() +
                                   "] sign-in = \"OAuth 2\" is not a value of sign-in (it takes "
                                   "automatic, user-pass, apop, sasl-plain or oauth2)";
    const std::string sourceLine = store +
                                   ": [account bob@other.example] secret-source = \"wallet\" is "
                                   "not a value of secret-source (it takes stored, keyring, "
                                   "command or oauth)";
    // Declared outside the scope because the box comes up during start(): the script has to exist
    // before the window does, and the window has to outlive that script.
    std::unique_ptr<TFMain> window;
    {
        DialogScript script;
        script.expectMessageBox(kStyleExclamation, told + signInLine + "\n" + sourceLine, kAnswerOk,
                                text(Text::Title));
        window = start();
        EXPECT_TRUE(script.finished());
    }
    {
        DialogScript script;
        // Only the line of the account being connected appears now; the other account's unknown
        // value does not belong to this attempt.
        script.expectMessageBox(kStyleExclamation, told + signInLine, kAnswerOk, text(Text::Title));
        controlsOf(window).Connect1->trigger();
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(window->session().connected());
        // The refusal comes before the network is touched: the peer has not even seen a
        // connection, so no user name or password can have been sent.
        EXPECT_FALSE(peer.accepted());
    }
    editAccountInPreferences(*window, 0, [](TFAEdit& form) {
        // An unknown value selects no entry. Showing the first one instead would let a mere OK
        // turn it into a choice the user never made.
        EXPECT_EQ(form.CBSignIn->currentIndex(), -1);
        form.CBSignIn->setCurrentIndex(form.CBSignIn->findText("USER/PASS"));
        form.BOk->click();
    });
    const ExtensionStore saved = ExtensionStore::load(store);
    EXPECT_EQ(saved.text("account 1", kSignInKey), "user-pass");
    // Saving the first account's choice also moved the second account to its own group, with its
    // unknown value carried over unchanged.
    EXPECT_EQ(saved.text("account 2", kSecretSourceKey), "wallet");
    DialogScript script;
    script.expectMessageBox(kStyleInformation, text(Text::NoMessages), kAnswerOk,
                            text(Text::Title));
    // The same command that was refused above now runs the whole exchange. An empty mailbox ends
    // it with the information box and a QUIT, which is why the peer can be checked for completion
    // straight away.
    controlsOf(window).Connect1->trigger();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

}  // namespace
}  // namespace postvane::window_test
