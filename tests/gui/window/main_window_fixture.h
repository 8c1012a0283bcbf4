// What the main window's tests share: a settings directory, scripted
// operations and peers, and the helpers that build their transcripts.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/desktop/help_topics.h"
#include "core/filters/filters_file.h"
#include "core/session/display_texts.h"
#include "core/session/session_warnings.h"
#include "core/text/text_table.h"
#include "gui/dialogs/filters_dialog.h"
#include "gui/dialogs/preferences_dialog.h"
#include "gui/platform/browser.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"
#include "gui/window/about_box.h"
#include "gui/window/main_window.h"
#include "gui/window/main_window_controls.h"
#include "gui/window/message_viewer.h"
#include "gui/window/scripted_operation_host.h"
#include "support/directory_entries.h"
#include "support/file_size_limit.h"
#include "support/pop3_transcript.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane::window_test {

using test::C;
using test::DialogScript;
using test::OperationLog;
using test::PeerStep;
using test::S;
using test::ScriptedOperations;
using test::ScriptedPeer;
using test::TempDir;

// Gives window tests their starting state and the POP3 conversations they play. A test writes an
// accounts file with writeAccounts(), gets a window on it from start() and lists a mailbox with
// connect(). The conversation comes from listing(), which turns the numbered messages of
// messages() into the steps of a session. The functions at the end gather the enabled states of
// controls into vectors, so that a test can compare a whole group at once.
inline std::string text(Text entry) {
    return textEntry(entry);
}

// The entry must contain "%d"; without it find() gives npos and replace() throws. Just the first
// one is filled in.
inline std::string withCount(Text entry, int count) {
    std::string format = text(entry);
    format.replace(format.find("%d"), 2, std::to_string(count));
    return format;
}

// What the scripted server tells of one message. The size is simply stated and need not match the
// length of the header.
struct Message {
    std::int32_t size;
    std::string header;
};

// Lines end in CRLF, and no blank line closes the header. An empty date leaves out the Date line
// altogether, for tests of a message without one.
inline std::string headerOf(int n, const std::string& date = "Fri, 5 Mar 1999 09:05:07 +0100") {
    std::string header = "From: sender" + std::to_string(n) + "@example.com\r\nSubject: Subject " +
                         std::to_string(n) + "\r\n";
    if (!date.empty()) header += "Date: " + date + "\r\n";
    return header;
}

inline std::vector<Message> messages(int count) {
    std::vector<Message> list;
    // The sizes are 100, 200, 300 and so on, so a row can be told by its size as well as by its
    // subject. A count of 0 gives an empty mailbox.
    for (int n = 1; n <= count; ++n) list.push_back({100 * n, headerOf(n)});
    return list;
}

// Login, STAT and one LIST and TOP per message, then `more`.
inline std::vector<PeerStep> listing(const std::vector<Message>& list,
                                     const std::vector<PeerStep>& more = {}) {
    // The second argument is the same for any list and is not worked out from the sizes: three
    // messages from messages() add up to 600.
    std::vector<PeerStep> steps = test::loginAndStat(static_cast<std::int64_t>(list.size()), 1000);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // POP3 numbers messages from 1 while the vector counts from 0, hence i + 1.
        steps = test::then(
            steps, test::listed(static_cast<std::int64_t>(i + 1), list[i].size, list[i].header));
    }
    return test::then(steps, more);
}

// Sets no id; writeAccounts() adds that when it numbers the accounts.
inline Account accountOn(const std::string& description, const std::string& host) {
    Account account;
    account.description = description;
    account.host = host;
    account.userName = "bob";
    account.password = "secret";
    return account;
}

// gtest builds a new object for each test, so no test sees the settings files or the operation log
// of another.
class MainWindowTest : public ::testing::Test {
protected:
    // Writes the accounts file of the settings directory: one account per
    // host, the first one current, no About box at start.
    void writeAccounts(const std::vector<std::string>& hosts, int displayLines = 5,
                       std::int32_t maxMessages = kDefaultMaxMessages) {
        Settings settings = newSettings();
        settings.maxMessages = maxMessages;
        settings.showAboutAtStart = false;
        settings.displayLines = static_cast<std::int16_t>(displayLines);
        int number = 0;
        for (const std::string& host : hosts) {
            // The number goes up here and is read again for the id, so the first host becomes
            // "Account 1" with id 1.
            auto account =
                std::make_unique<Account>(accountOn("Account " + std::to_string(++number), host));
            account->id = static_cast<std::int16_t>(number);
            settings.accounts.append(std::move(account));
        }
        // A failure ends this helper but not the test that called it. The file has to be written
        // before start(), which opens the window on this directory.
        ASSERT_TRUE(saveSettings(config.file(text(Text::AccountsFileName)), settings).succeeded());
    }

    // The window is activated but not shown; a test that needs it visible calls show(). Its
    // destruction saves the accounts file, so it must go before `config` does, as a local variable
    // of the test body will.
    std::unique_ptr<TFMain> start() {
        auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
        window->FormActivate();
        return window;
    }

    // start() for an accounts file that holds no account: the preferences
    // that every such start opens are closed with Cancel.
    std::unique_ptr<TFMain> startWithoutAccounts() {
        DialogScript script;
        // Queued before start(), which does not return while the preferences are open. The type is
        // checked with EXPECT, so the dialog is closed even when it is the wrong one.
        script.onNextDialog([](QDialog& dialog) {
            EXPECT_NE(qobject_cast<TFOptions*>(&dialog), nullptr);
            dialog.reject();
        });
        return start();
    }

    // Connects and expects the window to list `count` rows.
    void connect(TFMain& window, int count) {
        controlsOf(window).BConnect->click();
        ASSERT_TRUE(window.session().connected());
        ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), count);
    }

    // There is no range check: topLevelItem() returns null for a row that does not exist. Call it
    // after connect() has confirmed the count.
    QString cell(TFMain& window, int row, int column) {
        return controlsOf(window).LVMsg->topLevelItem(row)->text(column);
    }

    TempDir config;
    // Declared before `operations`, which is built with a reference to it; members are constructed
    // in this order and destroyed in reverse.
    OperationLog log;
    ScriptedOperations operations{log};
};

// Gives 15 flags in a fixed order: eleven menu and popup actions, then four toolbar buttons. A
// control added here changes the length that callers compare with.
inline std::vector<bool> connectedCommands(TFMain& window) {
    std::vector<bool> states;
    for (QAction* item :
         {controlsOf(window).CloseConnection1, controlsOf(window).ViewEmail1,
          controlsOf(window).ViewHeaders1, controlsOf(window).RemoveEmail,
          controlsOf(window).MarkUnmarkforDelete1,
          controlsOf(window).ApplyFilterstoCurrentMessages1, controlsOf(window).CloseConnection2,
          controlsOf(window).ViewMessage1, controlsOf(window).POPViewHeaders,
          controlsOf(window).MarkUnmarkfordelete2, controlsOf(window).Removemarkedmessages1}) {
        states.push_back(item->isEnabled());
    }
    for (QToolButton* button : {controlsOf(window).BClose, controlsOf(window).BView,
                                controlsOf(window).BMark, controlsOf(window).BRemove}) {
        states.push_back(button->isEnabled());
    }
    return states;
}

// The three ways to connect: menu bar, popup and toolbar, in that order.
inline std::vector<bool> disconnectedCommands(TFMain& window) {
    return {controlsOf(window).Connect1->isEnabled(),
            controlsOf(window).OpenConnection1->isEnabled(),
            controlsOf(window).BConnect->isEnabled()};
}

// Reads five controls that neither list above contains. It checks nothing itself; the caller
// compares the result with what it expects.
inline std::vector<bool> always(TFMain& window) {
    return {controlsOf(window).EnableDisableFilters1->isEnabled(),
            controlsOf(window).Options1->isEnabled(), controlsOf(window).Exit1->isEnabled(),
            controlsOf(window).Contents1->isEnabled(), controlsOf(window).CBAcc->isEnabled()};
}

}  // namespace postvane::window_test
