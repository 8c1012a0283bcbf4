/*
 * Drives the account dialog as a user would and checks both what it shows and what it writes back.
 * Each test queues its steps in a DialogScript and then calls editAccount, which runs those steps
 * while the dialog is open and returns true for OK and false for Cancel. The order matters: steps
 * and expected message boxes have to be queued before that call, and the account is examined after
 * it. Most accounts come from sampleAccount, whose fresh copies also serve as the reference for
 * "nothing changed". The keyring test changes environment variables of the whole process, while
 * the others work on the form and the account.
 */
#include "gui/dialogs/account_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "core/desktop/help_topics.h"
#include "core/desktop/keyring.h"
#include "gui/dialogs/account_watch_controls.h"
#include "gui/dialogs/dialog_typing.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::nextTabStop;
using test::saveScreenshot;
using test::typeOver;

// The id and port have no field in the form, so their distinct values 7 and 995 show whether OK
// leaves them alone.
Account sampleAccount() {
    Account account;
    account.id = 7;
    account.description = "Work";
    account.host = "pop.example.com";
    account.port = 995;
    account.userName = "bob";
    // The letter t is no hexadecimal digit, so the escape ends after E9 and the text is six bytes
    // long.
    account.password = "s3cr\xE9t";  // Latin-1, not UTF-8
    return account;
}

TEST(EditAccount, ShowsTheTextsWithTheCaptionAndMasksThePassword) {
    TFAEdit form;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        EXPECT_EQ(form.windowTitle(), QString("Edit Account"));
        EXPECT_EQ(form.EdDesc->text(), QString("Work"));
        EXPECT_EQ(form.EdHost->text(), QString("pop.example.com"));
        EXPECT_EQ(form.EdUser->text(), QString("bob"));
        // The lone byte E9 is not valid UTF-8, yet the field has to show it as the letter it
        // stands for in Latin-1.
        EXPECT_EQ(form.EdPass->text(), QString::fromUtf8("s3cr\xC3\xA9t"));
        // One star for each of the six characters; the two-byte UTF-8 form of the accented letter
        // does not count twice.
        EXPECT_EQ(form.EdPass->displayText(), QString("******"));
        EXPECT_EQ(form.EdUser->displayText(), QString("bob"));
        saveScreenshot(form, "TFAEdit");
        form.BCancel->click();
    });
    Account account = sampleAccount();
    EXPECT_FALSE(form.editAccount(account, "Edit Account", kHelpContextSettings));
}

// The controls are looked up by object name, so renaming one in the form breaks this test even if
// the dialog looks the same.
TEST(EditAccount, NamesAndLabelsOfTheForm) {
    TFAEdit form;
    EXPECT_EQ(form.objectName(), QString("FAEdit"));
    const std::pair<const char*, const char*> labels[] = {{"Label1", "Account Description:"},
                                                          {"Label2", "Host Address:"},
                                                          {"Label3", "UserName:"},
                                                          {"Label4", "Password:"}};
    for (auto [name, text] : labels) {
        auto* label = form.findChild<QLabel*>(name);
        // An assertion and not an expectation, because the label is dereferenced on the next line.
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QString(text)) << name;
    }
    for (const char* name : {"EdDesc", "EdHost", "EdUser", "EdPass"}) {
        EXPECT_NE(form.findChild<QLineEdit*>(name), nullptr) << name;
    }
    // The name and the public member have to lead to the same button, so code using either one
    // reaches the same control.
    EXPECT_EQ(form.findChild<QPushButton*>("BOk"), form.BOk);
    EXPECT_EQ(form.findChild<QPushButton*>("BCancel"), form.BCancel);
    EXPECT_EQ(form.BOk->text(), QString("&OK"));
    EXPECT_EQ(form.BCancel->text(), QString("&Cancel"));
    // The default button is what Return presses from a text field; the next test relies on it.
    EXPECT_TRUE(form.BOk->isDefault());
    // Tab order: the four edits, then OK and Cancel.
    EXPECT_EQ(nextTabStop(form.EdDesc), form.EdHost);
    EXPECT_EQ(nextTabStop(form.EdHost), form.EdUser);
    EXPECT_EQ(nextTabStop(form.EdUser), form.EdPass);
    EXPECT_EQ(nextTabStop(form.EdPass), form.BOk);
    EXPECT_EQ(nextTabStop(form.BOk), form.BCancel);
}

TEST(EditAccount, OkReplacesTheFourTextsAsTypedAndKeepsIdAndPort) {
    TFAEdit form;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        // The spaces at both ends are deliberate: they have to arrive in the account as typed.
        typeOver(form.EdDesc, "  Home mail ");
        typeOver(form.EdHost, "");
        typeOver(form.EdUser, QString::fromUtf8("j\xC3\xBCrgen"));
        typeOver(form.EdPass, "new pass");
        // Typed text is masked like loaded text: "new pass" has eight characters, the space
        // included.
        EXPECT_EQ(form.EdPass->displayText(), QString("********"));
        QTest::keyClick(form.EdPass, Qt::Key_Return);  // OK is the default button
    });
    Account account = sampleAccount();
    EXPECT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    EXPECT_EQ(account.description, "  Home mail ");  // nothing trimmed
    EXPECT_EQ(account.host, "");                     // empty accepted
    EXPECT_EQ(account.userName, "j\xC3\xBCrgen");    // stored as UTF-8
    EXPECT_EQ(account.password, "new pass");
    // Neither value can be edited in this form, so OK must carry both over from the account it was
    // given.
    EXPECT_EQ(account.id, 7);
    EXPECT_EQ(account.port, 995);
}

// The limit counts UTF-8 bytes, not characters, and a character that would cross it is dropped
// whole. The two accented texts lie on either side of that edge.
TEST(EditAccount, TextsAreCutToTheirFirst199BytesAtACharacterBoundary) {
    TFAEdit form;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        typeOver(form.EdDesc, QString(250, 'd'));
        // The accented letter takes bytes 199 and 200. Cutting at 199 would leave half of it, so
        // the host ends up with the 198 plain letters.
        typeOver(form.EdHost, QString(198, 'h') + QString::fromUtf8("\xC3\xA9"));  // 200 bytes
        // Here the letter takes bytes 198 and 199 and just fits, so the user name is kept in full.
        typeOver(form.EdUser, QString(197, 'u') + QString::fromUtf8("\xC3\xA9"));  // 199 bytes
        typeOver(form.EdPass, QString(300, 'p'));
        form.BOk->click();
    });
    Account account = sampleAccount();
    EXPECT_TRUE(form.editAccount(account, "Add Account", kHelpContextSettings));
    EXPECT_EQ(account.description, std::string(199, 'd'));
    EXPECT_EQ(account.host, std::string(198, 'h'));
    EXPECT_EQ(account.userName, std::string(197, 'u') + "\xC3\xA9");
    EXPECT_EQ(account.password, std::string(199, 'p'));
}

TEST(EditAccount, CancelEscapeAndTheCloseBoxLeaveTheAccountUntouched) {
    // Three ways to leave the dialog without OK; each one runs against a new form and a new
    // account.
    const std::function<void(TFAEdit&)> closers[] = {
        [](TFAEdit& form) { form.BCancel->click(); },
        [](TFAEdit& form) { QTest::keyClick(form.EdHost, Qt::Key_Escape); },
        [](TFAEdit& form) { form.close(); },
    };
    for (const auto& close : closers) {
        TFAEdit form;
        DialogScript script;
        script.onNextDialog([&](QDialog&) {
            // Something has to be changed first, since otherwise an unchanged account would prove
            // nothing.
            typeOver(form.EdDesc, "changed");
            typeOver(form.EdPass, "changed");
            close(form);
        });
        Account account = sampleAccount();
        EXPECT_FALSE(form.editAccount(account, "Edit Account", kHelpContextSettings));
        // Compares every field that takes part in the account's equality, not just the two that
        // were typed over.
        EXPECT_EQ(account, sampleAccount());
    }
}

// The sign-in choice comes below the original's fields and after its buttons in
// the tab order, so the original's controls keep theirs.
TEST(EditAccount, SignInChoiceShowsTheAccountsMethodAndOkSetsIt) {
    TFAEdit form;
    EXPECT_EQ(form.LabelSignIn->text(), QString("Sign-in:"));
    EXPECT_EQ(form.LabelSignIn->buddy(), form.CBSignIn);
    const QStringList captions = {"Automatic", "USER/PASS", "APOP", "SASL PLAIN", "OAuth 2"};
    // The assertion on the count comes before the loop that indexes captions by the entries of the
    // box.
    ASSERT_EQ(form.CBSignIn->count(), captions.size());
    for (int index = 0; index < form.CBSignIn->count(); ++index) {
        EXPECT_EQ(form.CBSignIn->itemText(index), captions[index]);
    }
    EXPECT_EQ(nextTabStop(form.BCancel), form.CBSignIn);

    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        EXPECT_EQ(form.CBSignIn->currentText(), QString("SASL PLAIN"));
        // The entry is found by its caption, so this step does not depend on its position.
        form.CBSignIn->setCurrentIndex(form.CBSignIn->findText("OAuth 2"));
        form.BOk->click();
    });
    Account account = sampleAccount();
    account.signInMethod = SignInMethod::SaslPlain;
    ASSERT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    EXPECT_EQ(account.signInMethod, SignInMethod::OAuth2);

    // The same form is opened a second time with the changed account. It has to show OAuth 2 now,
    // which shows that the dialog reads the account again each time.
    script.onNextDialog([&](QDialog&) {
        EXPECT_EQ(form.CBSignIn->currentText(), QString("OAuth 2"));
        // Entry 0 is Automatic; Cancel follows, so this choice must not reach the account.
        form.CBSignIn->setCurrentIndex(0);
        form.BCancel->click();
    });
    EXPECT_FALSE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    EXPECT_EQ(account.signInMethod, SignInMethod::OAuth2);
}

// The empty host field shows how a secure address is written; a Gmail user
// who types the server's plain name is offered its secure address and
// sign-in, and the offer goes once they are taken. A host the dialog knows
// nothing of shows no offer.
TEST(EditAccount, HostFieldShowsTheSecureFormAndOffersAKnownProvidersAddress) {
    TFAEdit form;
    EXPECT_EQ(form.EdHost->placeholderText(), QString("pop3s://pop.example.com"));
    EXPECT_TRUE(form.EdHost->toolTip().contains("pop3s://"));
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        // The sample host pop.example.com belongs to no provider the dialog knows, so the dialog
        // opens without an offer.
        EXPECT_TRUE(form.LabelProvider->isHidden());
        // The offer follows the text as it is typed; no other field has to be left or confirmed
        // first.
        typeOver(form.EdHost, "pop.gmail.com");
        ASSERT_FALSE(form.BUseProvider->isHidden());
        EXPECT_EQ(form.LabelProvider->text(),
                  QString("Gmail takes POP3 over TLS only: pop3s://pop.gmail.com:995, sign-in "
                          "Automatic."));
        // The dialog grew to show the wrapped offer whole.
        EXPECT_GE(form.LabelProvider->height(),
                  form.LabelProvider->heightForWidth(form.LabelProvider->width()));
        saveScreenshot(form, "TFAEdit-provider");
        // Another known name replaces the offer that is already showing, this time with one that
        // names a different sign-in.
        typeOver(form.EdHost, "outlook.com");
        EXPECT_TRUE(form.LabelProvider->text().contains("OAuth 2"));
        // One click takes over both the address and the sign-in, then hides the offer, because the
        // host is now the one it proposed.
        form.BUseProvider->click();
        EXPECT_EQ(form.EdHost->text(), QString("pop3s://outlook.office365.com:995"));
        EXPECT_EQ(form.CBSignIn->currentText(), QString("OAuth 2"));
        EXPECT_TRUE(form.LabelProvider->isHidden());
        EXPECT_TRUE(form.BUseProvider->isHidden());
        form.BOk->click();
    });
    Account account = sampleAccount();
    ASSERT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    EXPECT_EQ(account.host, "pop3s://outlook.office365.com:995");
    EXPECT_EQ(account.signInMethod, SignInMethod::OAuth2);

    // An account that is not a provider's, opened again: no offer, and
    // OK keeps its sign-in.
    script.onNextDialog([&](QDialog&) {
        // The form opens with the Outlook address saved above; typing an ordinary host over it
        // must bring up no offer.
        typeOver(form.EdHost, "pop.example.com");
        EXPECT_TRUE(form.LabelProvider->isHidden());
        EXPECT_TRUE(form.BUseProvider->isHidden());
        form.BOk->click();
    });
    ASSERT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    EXPECT_EQ(account.host, "pop.example.com");
    // The method set by the earlier offer stays, although the host no longer belongs to that
    // provider: changing the host alone does not reset the sign-in.
    EXPECT_EQ(account.signInMethod, SignInMethod::OAuth2);
}

TEST(EditAccount, F1OpensTheTopicOfTheGivenHelpContext) {
    TFAEdit form;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        // The key press is meant for the focused window, so the test waits until the window system
        // has made this one active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(form.EdUser, Qt::Key_F1);
        form.BCancel->click();
    });
    Account account;
    form.editAccount(account, "Add Account", kHelpContextSettings);
    // The number in the topic's name comes from the help context handed to editAccount, not from
    // the field that had the focus.
    EXPECT_EQ(script.helpTopics(), std::vector<std::string>{"context-1300"});
}

TEST(EditAccount, PasswordSourceFollowsTheOriginalsControlsAndOnlyCommandEnablesItsEdit) {
    TFAEdit form;
    EXPECT_EQ(form.LabelSecretSource->text(), QString("Password from:"));
    EXPECT_EQ(form.LabelSecretCommand->text(), QString("Command:"));
    ASSERT_EQ(form.CBSecretSource->count(), 4);
    EXPECT_EQ(form.CBSecretSource->itemText(0), QString("Stored"));
    EXPECT_EQ(form.CBSecretSource->itemText(1), QString("Keyring"));
    EXPECT_EQ(form.CBSecretSource->itemText(2), QString("Command"));
    EXPECT_EQ(form.CBSecretSource->itemText(3), QString("OAuth sign-in"));
    EXPECT_EQ(form.findChild<QComboBox*>("CBSecretSource"), form.CBSecretSource);
    EXPECT_EQ(form.findChild<QLineEdit*>("EdSecretCommand"), form.EdSecretCommand);
    // After the original's controls in the tab order, OK and Cancel included, and
    // after the sign-in method.
    EXPECT_EQ(nextTabStop(form.BCancel), form.CBSignIn);
    EXPECT_EQ(nextTabStop(form.CBSignIn), form.CBSecretSource);
    EXPECT_EQ(nextTabStop(form.CBSecretSource), form.EdSecretCommand);
    EXPECT_EQ(nextTabStop(form.EdSecretCommand), form.BUseProvider);
    // The sign-in at the provider's controls follow (account_dialog_oauth_test.cpp).
    EXPECT_EQ(nextTabStop(form.BUseProvider), form.CBOAuthProvider);

    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        // The source is Keyring, so the command cannot be edited, but its text from the account is
        // still shown and not cleared.
        EXPECT_EQ(form.CBSecretSource->currentIndex(), 1);
        EXPECT_FALSE(form.EdSecretCommand->isEnabled());
        EXPECT_EQ(form.EdSecretCommand->text(), QString("pass show old"));
        // Switching to Command enables the edit at once, and switching to Stored disables it
        // again, without the dialog being reopened.
        form.CBSecretSource->setCurrentIndex(2);
        EXPECT_TRUE(form.EdSecretCommand->isEnabled());
        form.CBSecretSource->setCurrentIndex(0);
        EXPECT_FALSE(form.EdSecretCommand->isEnabled());
        form.BCancel->click();
    });
    Account account = sampleAccount();
    // A command beside the source Keyring is an unused setting; it is here to show that it
    // survives.
    account.secret = {SecretSource::Keyring, "pass show old"};
    // Copied after the secret was set, so that the comparison at the end covers it too.
    const Account before = account;
    EXPECT_FALSE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    EXPECT_EQ(account.secret, (SecretSettings{SecretSource::Keyring, "pass show old"}));
    EXPECT_EQ(account, before);
}

TEST(EditAccount, OkGivesTheChosenCommandAndKeepsThePasswordAsTyped) {
    TFAEdit form;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        EXPECT_EQ(form.CBSecretSource->currentIndex(), 0);
        EXPECT_FALSE(form.EdSecretCommand->isEnabled());
        form.CBSecretSource->setCurrentIndex(2);
        // The edit was disabled under Stored; it can be typed in because Command was chosen on the
        // line before.
        typeOver(form.EdSecretCommand, "pass show mail/work");
        form.BOk->click();
    });
    Account account = sampleAccount();
    account.password = "plain pass";
    const Account before = account;
    EXPECT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    // The command is stored as text with its source. The password stays in the account, unlike
    // with Keyring, where OK moves it out.
    EXPECT_EQ(account.secret, (SecretSettings{SecretSource::Command, "pass show mail/work"}));
    account.secret = before.secret;  // and nothing else changed
    EXPECT_EQ(account, before);
}

// A typed password cannot be moved into a keyring that cannot be reached:
// the box says why, and the dialog stays open with everything as typed.
TEST(EditAccount, KeyringThatCannotBeReachedKeepsTheDialogOpenAndThePassword) {
    // An empty directory takes the place of the runtime directory, so no session bus socket can be
    // found in it. Together with the two unset variables this leaves no way to a bus.
    test::TempDir runtime;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const RunContext context;
    // The same store is tried directly first. It proves that the keyring is out of reach, and its
    // reason becomes part of the text expected in the box, so the test does not fix the wording of
    // the system's message.
    const Attempt refused = storeKeyringSecret(context, "pop.example.com", "bob", "typed pass");
    ASSERT_FALSE(refused.succeeded());

    TFAEdit form;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        form.CBSecretSource->setCurrentIndex(1);
        typeOver(form.EdPass, "typed pass");
        // This OK fails to store the password, so the dialog has to stay open; the checks after it
        // run once the box has been answered.
        form.BOk->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.EdPass->text(), QString("typed pass"));
        // With Stored the password needs no keyring, so the second OK goes through and the typed
        // text lands in the account.
        form.CBSecretSource->setCurrentIndex(0);
        form.BOk->click();
    });
    script.expectMessageBox(
        kStyleExclamation,
        "The password could not be stored in the keyring:\n\n" + refused.reason(), kAnswerOk);
    Account account = sampleAccount();
    SecretSettings& secret = account.secret;
    EXPECT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    // The first choice of Keyring leaves no trace: the source is the one that was chosen at the
    // accepted OK.
    EXPECT_EQ(secret.source, SecretSource::Stored);
    EXPECT_EQ(account.password, "typed pass");
    EXPECT_TRUE(script.finished());
}

// A text pasted with its line end (or with a second line) would end the
// command it goes in: OK refuses it with a box and leaves it to be typed
// again, whichever field holds it, and nothing of it reaches the account.
TEST(EditAccount, OkRefusesAHostUserNameOrPasswordWithALineBreakOrNul) {
    // One pasted text for one edit. The edit is given as a pointer to a member of TFAEdit, because
    // each case creates its own form and the pointer is applied to that.
    struct Case {
        QLineEdit* TFAEdit::*edit;
        QString pasted;
        std::string field;
    };
    // Covers CR alone, LF alone, both together and NUL, at the end and inside the text. The NUL
    // case is put together from parts, since a plain literal would end at the NUL.
    const Case cases[] = {
        {&TFAEdit::EdUser, "bob\nDELE 1", "The user name"},
        {&TFAEdit::EdUser, "bob\r", "The user name"},
        {&TFAEdit::EdPass, "s3cret\r\nDELE 1", "The password"},
        {&TFAEdit::EdPass, "s3cret\n", "The password"},
        {&TFAEdit::EdPass, QString("s3cret") + QChar(0) + "x", "The password"},
        {&TFAEdit::EdHost, "pop.example.com\n", "The host address"},
    };
    for (const Case& c : cases) {
        TFAEdit form;
        // Applies the member pointer to this form, which yields the edit that the case is about.
        QLineEdit* edit = form.*(c.edit);
        DialogScript script;
        script.onNextDialog([&](QDialog&) {
            edit->selectAll();
            edit->insert(c.pasted);  // what a paste does
            // Confirms that the line edit kept the control characters; if it had dropped them, OK
            // would have nothing to refuse.
            ASSERT_EQ(edit->text(), c.pasted);
            form.BOk->click();
            EXPECT_TRUE(form.isVisible()) << c.field;
            // The focus goes to the offending field, so the user can type the text again straight
            // away.
            EXPECT_EQ(form.focusWidget(), edit) << c.field;
            typeOver(edit, "typed-again");
            // The second OK passes because the field now holds "typed-again"; the box is expected
            // once, for the first OK.
            form.BOk->click();
        });
        script.expectMessageBox(kStyleExclamation,
                                c.field +
                                    " holds a line break (CR or LF) or a NUL byte, which would "
                                    "end the POP3 command it is sent in. Type it again without "
                                    "one.",
                                kAnswerOk);
        Account account = sampleAccount();
        EXPECT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
        EXPECT_TRUE(script.finished());
        // Picks the account field that belongs to the edit under test by its name in the message;
        // the host is the remaining case.
        const std::string kept = c.field == "The user name"  ? account.userName
                                 : c.field == "The password" ? account.password
                                                             : account.host;
        EXPECT_EQ(kept, "typed-again") << c.field;
    }
}

// A value of postvane.ini that names nothing known shows no entry, and stays
// as it is on OK unless the user chooses one.
TEST(EditAccount, AnUnknownSignInOrSourceShowsNoEntryAndStaysUntilOneIsChosen) {
    TFAEdit form;
    Account account = sampleAccount();
    // This equals a caption of the box, yet it still counts as unknown: index -1 below shows that
    // the dialog does not match it against the captions.
    account.unknownSignIn = "OAuth 2";
    SecretSettings& secret = account.secret;
    secret.unknownSource = "wallet";
    {
        // The inner block ends this script before the second one is created for the same form.
        DialogScript script;
        script.onNextDialog([&](QDialog&) {
            EXPECT_EQ(form.CBSignIn->currentIndex(), -1);
            EXPECT_EQ(form.CBSecretSource->currentIndex(), -1);
            // An unknown source is not Command, so the command edit stays disabled.
            EXPECT_FALSE(form.EdSecretCommand->isEnabled());
            form.BOk->click();
        });
        EXPECT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    }
    // OK without a choice leaves both unknown names in the account, so a value the program does
    // not understand is not lost by opening the dialog.
    EXPECT_EQ(account.unknownSignIn, "OAuth 2");
    EXPECT_EQ(secret.unknownSource, "wallet");
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        // Now both boxes get a real choice, which has to replace the unknown names on OK.
        form.CBSignIn->setCurrentIndex(form.CBSignIn->findText("OAuth 2"));
        form.CBSecretSource->setCurrentIndex(2);
        form.BOk->click();
    });
    EXPECT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    // The unknown name is cleared along with setting the method; if it stayed, the box would show
    // no entry again at the next opening.
    EXPECT_EQ(account.unknownSignIn, std::nullopt);
    EXPECT_EQ(account.signInMethod, SignInMethod::OAuth2);
    EXPECT_EQ(secret.unknownSource, std::nullopt);
    EXPECT_EQ(secret.source, SecretSource::Command);
}

}  // namespace
}  // namespace postvane
