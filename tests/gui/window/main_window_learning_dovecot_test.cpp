// The window teaching the learned score against a real POP3 server, through
// the real Processing dialog: Junk and Not Junk, a removal that the QUIT
// made real, an unmark by hand, and what the next listing shows of them.
#include <gtest/gtest.h>

#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/filter_options.h"
#include "core/filters/filters_file.h"
#include "core/learn/learned_store.h"
#include "core/learn/learner.h"
#include "core/settings/extension_store.h"
#include "core/text/text_table.h"
#include "gui/platform/message_box.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"
#include "gui/window/main_window.h"
#include "gui/window/main_window_controls.h"
#include "support/dovecot_server.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::DovecotServer;
using test::TempDir;
using test::untilClosed;

std::string mail(const std::string& from, const std::string& subject,
                 const std::string& extra = "") {
    std::string text = "From: " + from + "\r\nSubject: " + subject + "\r\n";
    text += "Date: Mon, 21 Dec 2026 09:00:00 +0100\r\n";
    text += extra;
    text += "\r\nBody\r\n";
    return text;
}

// Offers from one sender with one mailer, and mail from colleagues.
const std::vector<std::string> kMailbox = {
    mail("Ann Example <ann@work.example>", "Lunch on Friday", "User-Agent: Thunderbird\r\n"),
    mail("Best Offers <deals@offers.example>", "FREE watches today", "X-Mailer: BulkBlaster 9\r\n"),
    mail("Bob Example <bob@work.example>", "Minutes of the meeting", "User-Agent: Thunderbird\r\n"),
    mail("Best Offers <deals@offers.example>", "FREE pills today", "X-Mailer: BulkBlaster 9\r\n"),
};

// Settings in `config`: one account on `server` as `user` (password "pw"),
// the About box shut, the Score column shown, the rejection rules on (the
// learned rule follows their switch) with `options` as the filter options,
// and a Subject rule "Lunch" when `lunchRule`.
void writeSettings(const TempDir& config, const DovecotServer& server, const std::string& user,
                   const FilterOptions& options, bool lunchRule) {
    Settings settings = newSettings();
    settings.showAboutAtStart = false;
    auto account = newAccount();
    account->id = 1;
    account->description = "Dovecot";
    account->host = server.address();
    account->userName = user;
    account->password = "pw";
    settings.accounts.append(std::move(account));
    ASSERT_TRUE(saveSettings(config.file(textEntry(Text::AccountsFileName)), settings).succeeded());
    ExtensionStore store = ExtensionStore::load(config.file("postvane.ini"));
    store.setFlag(kWindowGroup, kScoreColumnKey, true);
    writeFilterOptions(store, options);
    ASSERT_TRUE(store.save(config.file("postvane.ini")).succeeded());
    FilterSet filters = newFilterSet();
    if (lunchRule) {
        auto rule = newRule();
        rule->kind = RuleKind::SubjectIncludes;
        rule->subjectText = "Lunch";
        filters.rules.append(std::move(rule));
    }
    filters.rulesEnabled = true;
    ASSERT_TRUE(saveFilters(filters, config.file(textEntry(Text::FiltersFileName))).succeeded());
}

// The question of Close with `marked` messages marked.
std::string closeQuestion(int marked) {
    std::string question = textEntry(Text::CloseQuestionFormat);
    return question.replace(question.find("%d"), 2, std::to_string(marked));
}

// How many messages the learned store file holds as junk and as good, read
// by a second reader of the file.
TokenCounts taughtIn(const TempDir& config) {
    Learner reader;
    reader.open(config.file(std::string(kLearnedStoreFileName)), LearnedAccess::ReadOnly);
    return reader.model()->messages();
}

class LearningOnDovecot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
        ASSERT_TRUE(server.running()) << server.startError();
        for (const std::string& text : kMailbox) server.addMessage("lea", text);
    }
    std::unique_ptr<TFMain> start() {
        auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
        window->resize(1100, 260);
        window->show();
        window->FormActivate();
        return window;
    }
    void list(TFMain& window) {
        script.onNextDialog(untilClosed());
        controlsOf(window).BConnect->click();
        ASSERT_TRUE(window.session().connected()) << server.log();
        ASSERT_EQ(rows(window).topLevelItemCount(), static_cast<int>(kMailbox.size()));
    }
    void close(TFMain& window) {
        script.onNextDialog(untilClosed());  // QUIT
        controlsOf(window).BClose->click();
        ASSERT_FALSE(window.session().connected());
    }
    static QTreeWidget& rows(TFMain& window) { return *controlsOf(window).LVMsg; }
    static void choose(TFMain& window, const std::vector<int>& chosen) {
        rows(window).clearSelection();
        for (int row : chosen) rows(window).topLevelItem(row)->setSelected(true);
    }
    static std::string cellOf(TFMain& window, int row, int column) {
        return rows(window).topLevelItem(row)->text(column).toStdString();
    }
    static int scoreOf(TFMain& window, int row) {
        const std::string cell = cellOf(window, row, kColumnScore);
        EXPECT_FALSE(cell.empty()) << "row " << row << " has no score";
        return cell.empty() ? -1 : std::stoi(cell);
    }

    DovecotServer server{std::vector<DovecotServer::User>{{"lea", "pw"}}};
    TempDir config;
    DialogScript script;
};

// Junk on one offer and Not Junk on both colleagues' mails train the
// model: the list is scored at once, and the next listing marks the other
// offer by its learned score, naming it in the Why column and the row's
// tool tip. Not Junk on it moves it, and its score falls.
TEST_F(LearningOnDovecot, JunkAndNotJunkTeachAndTheNextListingMarksByTheScore) {
    FilterOptions options;
    options.markLearned = {true, 60};
    writeSettings(config, server, "lea", options, false);
    auto window = start();
    list(*window);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(cellOf(*window, row, kColumnScore), "") << row;

    choose(*window, {1});
    controlsOf(window).Junk1->trigger();
    // One kind alone scores nothing yet.
    EXPECT_EQ(cellOf(*window, 3, kColumnScore), "");
    choose(*window, {0, 2});
    controlsOf(window).PopupNotJunk->trigger();
    EXPECT_EQ(taughtIn(config), (TokenCounts{1, 2}));
    // Scored at once; the marks stay as the listing judged them.
    EXPECT_GT(scoreOf(*window, 3), 60);
    EXPECT_LT(scoreOf(*window, 0), 20);
    EXPECT_EQ(cellOf(*window, 3, kColumnDelete), textEntry(Text::Unmarked));
    // Teaching the same again counts once.
    choose(*window, {1});
    controlsOf(window).Junk1->trigger();
    EXPECT_EQ(taughtIn(config), (TokenCounts{1, 2}));
    close(*window);

    list(*window);
    // Both offers, the taught one too, are marked by their scores.
    EXPECT_EQ(cellOf(*window, 1, kColumnDelete), textEntry(Text::Marked));
    EXPECT_EQ(cellOf(*window, 1, kColumnWhy).rfind("learned ", 0), 0u);
    const int offer = scoreOf(*window, 3);
    EXPECT_GE(offer, 60);
    EXPECT_EQ(cellOf(*window, 3, kColumnDelete), textEntry(Text::Marked));
    const std::string why = cellOf(*window, 3, kColumnWhy);
    EXPECT_EQ(why.rfind("learned " + std::to_string(offer) + ": ", 0), 0u) << why;
    for (int column = kColumnDelete; column <= kColumnWhy; ++column) {
        EXPECT_EQ(rows(*window).topLevelItem(3)->toolTip(column).toStdString(), why) << column;
    }
    EXPECT_EQ(rows(*window).topLevelItem(3)->toolTip(kColumnScore).toStdString(), why);
    // The colleagues' mail is scored low and kept; the score's own tip
    // explains it although it decided nothing.
    EXPECT_EQ(cellOf(*window, 2, kColumnDelete), textEntry(Text::Unmarked));
    EXPECT_EQ(cellOf(*window, 2, kColumnWhy), "");
    const std::string lowTip = rows(*window).topLevelItem(2)->toolTip(kColumnScore).toStdString();
    EXPECT_EQ(lowTip.rfind("learned " + std::to_string(scoreOf(*window, 2)), 0), 0u) << lowTip;
    // For the picture, the columns as wide as a user would drag them.
    for (int column : {kColumnDelete, kColumnFrom, kColumnScore}) {
        rows(*window).resizeColumnToContents(column);
    }
    rows(*window).setColumnWidth(kColumnSubject, 160);
    rows(*window).setColumnWidth(kColumnWhy, 330);
    test::saveScreenshot(*window, "main_window_learned_score");

    choose(*window, {3});
    controlsOf(window).NotJunk1->trigger();
    EXPECT_EQ(taughtIn(config), (TokenCounts{1, 3}));
    EXPECT_LT(scoreOf(*window, 3), offer);
    // Its mark stays the user's to take away.
    EXPECT_EQ(cellOf(*window, 3, kColumnDelete), textEntry(Text::Marked));
    script.expectMessageBox(kStyleQuestion, closeQuestion(2), kAnswerNo);
    close(*window);
    EXPECT_TRUE(script.finished());
}

// A removal teaches junk only once the QUIT made it real: not when Undo
// Removals took it back, not from a filter's mark the user left standing;
// an unmark by hand teaches good. The next listing scores by both.
TEST_F(LearningOnDovecot, ARemovalTheQuitMadeRealTeachesJunkAndAnUnmarkTeachesGood) {
    writeSettings(config, server, "lea", FilterOptions{}, true);
    auto window = start();
    auto remove = [&](int row) {
        rows(*window).setCurrentItem(rows(*window).topLevelItem(row));
        choose(*window, {row});
        controlsOf(window).BMark->click();
        choose(*window, {});
        std::string question = textEntry(Text::RemoveQuestionFormat);
        // The rule's mark on the lunch mail counts too while it stands.
        const int marked = countMarked(window->session().messages());
        question.replace(question.find("%d"), 2, std::to_string(marked));
        script.expectMessageBox(kStyleThreeWay, question, kAnswerYes);
        script.onNextDialog(untilClosed());  // deleting
        controlsOf(window).BRemove->click();
    };

    list(*window);
    EXPECT_EQ(cellOf(*window, 0, kColumnDelete), textEntry(Text::Marked));  // the rule's mark
    // The user takes the rule's mark away from the lunch mail, then removes
    // an offer and takes that back.
    rows(*window).setCurrentItem(rows(*window).topLevelItem(0));
    controlsOf(window).MarkUnmarkforDelete1->trigger();
    EXPECT_EQ(taughtIn(config), (TokenCounts{0, 1}));
    remove(1);
    ASSERT_EQ(rows(*window).topLevelItemCount(), 3);
    script.onNextDialog(untilClosed());  // RSET and the listing
    controlsOf(window).UndoRemovals1->trigger();
    ASSERT_EQ(rows(*window).topLevelItemCount(), 4);
    // The listing after the undo judged the lunch mail again; the user
    // leaves its mark standing and keeps it on the server.
    EXPECT_EQ(cellOf(*window, 0, kColumnDelete), textEntry(Text::Marked));
    script.expectMessageBox(kStyleQuestion, closeQuestion(1), kAnswerNo);
    close(*window);
    EXPECT_EQ(taughtIn(config), (TokenCounts{0, 1}));

    list(*window);
    rows(*window).setCurrentItem(rows(*window).topLevelItem(0));
    controlsOf(window).MarkUnmarkforDelete1->trigger();  // once more: counted once
    remove(1);
    EXPECT_EQ(taughtIn(config), (TokenCounts{0, 1}));  // not before the QUIT
    close(*window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.messageNames("lea").size() == 3; }, 5000))
        << server.log();
    EXPECT_EQ(taughtIn(config), (TokenCounts{1, 1}));

    script.onNextDialog(untilClosed());
    controlsOf(window).BConnect->click();
    ASSERT_EQ(rows(*window).topLevelItemCount(), 3);
    // The other offer, now row 2, is scored as junk; Bob's mail as good.
    EXPECT_GT(scoreOf(*window, 2), 80);
    EXPECT_LT(scoreOf(*window, 1), 20);
    script.expectMessageBox(kStyleQuestion, closeQuestion(1), kAnswerNo);
    close(*window);
    EXPECT_TRUE(script.finished());
}

}  // namespace
}  // namespace postvane
