// The window's side of the learned score, on scripted servers: the Score
// column and its switch (kept in postvane.ini), the teaching commands'
// places in the menus, and a damaged learned store set aside with one box.
#include <QMenuBar>
#include <QSpinBox>

#include "core/learn/learned_store.h"
#include "core/learn/learner.h"
#include "core/settings/extension_store.h"
#include "core/settings/window_placement.h"
#include "core/text/own_texts.h"
#include "gui/dialogs/rules_dialog.h"
#include "gui/window/main_window_fixture.h"

namespace postvane::window_test {
namespace {

class LearningTest : public MainWindowTest {
protected:
    std::string storePath() const { return config.file("postvane.ini"); }
    std::string storeText() const {
        return std::filesystem::exists(storePath()) ? test::readFileBytes(storePath()) : "";
    }
    std::string learnedPath() const { return config.file(std::string(kLearnedStoreFileName)); }
    // How many messages the learned store file holds as junk and as good,
    // read by a second reader of the file.
    TokenCounts taught() const {
        Learner reader;
        reader.open(learnedPath(), LearnedAccess::ReadOnly);
        return reader.model()->messages();
    }
};

std::vector<QString> objectNames(const QList<QAction*>& actions) {
    std::vector<QString> names;
    for (const QAction* action : actions) names.push_back(action->objectName());
    return names;
}

// Junk and Not Junk follow the original's items in the Edit menu (before
// Undo Removals, which stays last) and in the list's pop-up menu; like the
// other message commands they work only while connected.
TEST_F(LearningTest, JunkAndNotJunkFollowTheOriginalsItemsAndNeedAConnection) {
    ScriptedPeer peer(listing(messages(2), {C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    const MainWindowControls controls = controlsOf(window);
    std::vector<QString> edit = objectNames(controls.Edit1->actions());
    ASSERT_GE(edit.size(), 5u);
    EXPECT_EQ(
        std::vector<QString>(edit.end() - 5, edit.end()),
        (std::vector<QString>{"NLearning", "Junk1", "NotJunk1", "NUndoRemovals", "UndoRemovals1"}));
    std::vector<QString> popup = objectNames(controls.PopupMenu1->actions());
    ASSERT_EQ(popup.size(), 11u);
    EXPECT_EQ(popup[7], "Removemarkedmessages1");  // the original's last
    EXPECT_EQ(std::vector<QString>(popup.begin() + 8, popup.end()),
              (std::vector<QString>{"NPopupLearning", "PopupJunk", "PopupNotJunk"}));
    EXPECT_EQ(controls.Junk1->text(), "&Junk");
    EXPECT_EQ(controls.NotJunk1->text(), "&Not Junk");
    EXPECT_EQ(controls.Junk1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
    EXPECT_EQ(controls.NotJunk1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));

    const std::vector<QAction*> teaching = {controls.Junk1, controls.NotJunk1, controls.PopupJunk,
                                            controls.PopupNotJunk};
    for (QAction* item : teaching) EXPECT_FALSE(item->isEnabled()) << item->objectName().data();
    connect(*window, 2);
    for (QAction* item : teaching) EXPECT_TRUE(item->isEnabled()) << item->objectName().data();
    controls.CloseConnection1->trigger();
    for (QAction* item : teaching) EXPECT_FALSE(item->isEnabled()) << item->objectName().data();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    // Nothing taught: no learned store was made.
    EXPECT_FALSE(std::filesystem::exists(learnedPath()));
}

// The Score column is hidden until View -> Score Column shows it; the
// choice is kept in postvane.ini across restarts, and the Why column is not
// touched by it.
TEST_F(LearningTest, TheScoreColumnIsHiddenAtFirstAndItsSwitchIsKeptAcrossRestarts) {
    writeAccounts({"pop.example.com"});
    {
        auto window = start();
        const MainWindowControls controls = controlsOf(window);
        EXPECT_EQ(controls.LVMsg->columnCount(), 7);
        EXPECT_EQ(controls.LVMsg->headerItem()->text(kColumnScore), "Score");
        EXPECT_TRUE(controls.LVMsg->isColumnHidden(kColumnScore));
        EXPECT_TRUE(controls.ViewScoreColumn1->isCheckable());
        EXPECT_FALSE(controls.ViewScoreColumn1->isChecked());
        EXPECT_EQ(objectNames(controls.View1->actions()),
                  (std::vector<QString>{"ViewWhyColumn1", "ViewScoreColumn1"}));
        controls.ViewScoreColumn1->trigger();
        EXPECT_TRUE(controls.ViewScoreColumn1->isChecked());
        EXPECT_FALSE(controls.LVMsg->isColumnHidden(kColumnScore));
        EXPECT_FALSE(controls.LVMsg->isColumnHidden(kColumnWhy));
        EXPECT_NE(storeText().find("score-column=true"), std::string::npos) << storeText();
    }
    {
        auto window = start();
        EXPECT_TRUE(controlsOf(window).ViewScoreColumn1->isChecked());
        EXPECT_FALSE(controlsOf(window).LVMsg->isColumnHidden(kColumnScore));
        controlsOf(window).ViewScoreColumn1->trigger();
        EXPECT_TRUE(controlsOf(window).LVMsg->isColumnHidden(kColumnScore));
        EXPECT_NE(storeText().find("score-column=false"), std::string::npos) << storeText();
    }
    auto window = start();
    EXPECT_FALSE(controlsOf(window).ViewScoreColumn1->isChecked());
    EXPECT_TRUE(controlsOf(window).LVMsg->isColumnHidden(kColumnScore));
}

// Widths remembered before the Score column existed (one fewer) are taken
// up, the Score column at its default; a list of any other length is not.
TEST_F(LearningTest, WidthsRememberedWithoutTheScoreColumnAreTakenUp) {
    writeAccounts({"pop.example.com"});
    struct Case {
        std::string stored;
        int fromWidth;
    };
    for (const Case& remembered :
         {Case{"43,222,70,100,500,300", 222}, Case{"43,223,70,100,500,300,64", 223},
          Case{"43,224,70,100,500", kDefaultColumnWidths[kColumnFrom]}}) {
        test::writeFileBytes(
            storePath(), "[window]\ncolumn-widths=" + remembered.stored + "\nscore-column=true\n");
        auto window = start();
        EXPECT_EQ(controlsOf(window).LVMsg->columnWidth(kColumnFrom), remembered.fromWidth)
            << remembered.stored;
        const int score =
            remembered.stored.ends_with(",64") ? 64 : kDefaultColumnWidths[kColumnScore];
        EXPECT_EQ(controlsOf(window).LVMsg->columnWidth(kColumnScore), score) << remembered.stored;
        window.reset();
        // A run that moved nothing leaves the remembered list as it was.
        EXPECT_NE(storeText().find("column-widths=" + remembered.stored + "\n"), std::string::npos)
            << storeText();
    }
}

// A learned store that is no SQLite file: the first activation sets it
// aside as .bak, says so in one box, and the run goes on: the list is
// scored by a fresh store, which the next teaching writes. The next start
// finds a good store and says nothing.
TEST_F(LearningTest, ADamagedLearnedStoreIsSetAsideWithOneBoxAndLearningGoesOn) {
    ScriptedPeer peer(listing(messages(2), {C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    const std::string damaged = "not a database, only some bytes\n";
    test::writeFileBytes(learnedPath(), damaged);
    std::vector<MessageBoxRequest> boxes;
    const MessageBoxAnswerer previous =
        setMessageBoxAnswerer([&](const MessageBoxRequest& request) -> std::optional<int> {
            boxes.push_back(request);
            return kAnswerOk;
        });
    {
        auto window = start();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].style, kStyleExclamation);
        EXPECT_NE(boxes[0].text.find(learnedPath() + " "), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(learnedPath() + ".bak"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(test::readFileBytes(learnedPath() + ".bak"), damaged);

        connect(*window, 2);
        QTreeWidget* rows = controlsOf(window).LVMsg;
        rows->topLevelItem(1)->setSelected(true);
        controlsOf(window).Junk1->trigger();
        EXPECT_EQ(controlsOf(window).StatusBar1->currentMessage().toStdString(),
                  ownText(OwnText::TaughtJunkNote, {"1"}));
        rows->clearSelection();
        rows->setCurrentItem(rows->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        controlsOf(window).NotJunk1->trigger();
        EXPECT_EQ(controlsOf(window).StatusBar1->currentMessage().toStdString(),
                  ownText(OwnText::TaughtGoodNote, {"1"}));
        controlsOf(window).CloseConnection1->trigger();
        EXPECT_EQ(boxes.size(), 1u);
    }
    EXPECT_EQ(taught(), (TokenCounts{1, 1}));
    auto window = start();
    EXPECT_EQ(boxes.size(), 1u);
    setMessageBoxAnswerer(previous);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// Every way of taking a mark away by hand teaches the message as not junk
// (Insert, keypad minus by sender, Mark/Unmark); putting a mark on, the
// filters' own marks and a Close that deletes nothing teach nothing.
TEST_F(LearningTest, EveryUnmarkByHandTeachesGoodAndNothingElseTeaches) {
    ScriptedPeer peer(listing(messages(4), {C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    FilterSet filters = newFilterSet();
    auto rule = newRule();
    rule->kind = RuleKind::SubjectIncludes;
    rule->subjectText = "Subject";  // every listed message
    filters.rules.append(std::move(rule));
    filters.rulesEnabled = true;
    ASSERT_TRUE(saveFilters(filters, config.file(text(Text::FiltersFileName))).succeeded());
    auto window = start();
    connect(*window, 4);
    QTreeWidget* rows = controlsOf(window).LVMsg;
    EXPECT_EQ(countMarked(window->session().messages()), 4);
    EXPECT_FALSE(std::filesystem::exists(learnedPath()));  // nothing taught yet

    rows->setCurrentItem(rows->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(rows, Qt::Key_Insert);  // row 0, and on to row 1
    EXPECT_EQ(taught(), (TokenCounts{0, 1}));
    QTest::keyClick(rows, Qt::Key_Insert);
    EXPECT_EQ(taught(), (TokenCounts{0, 2}));
    {
        DialogScript script;
        script.answerNextPrompt("sender3@example.com");
        QTest::keyClick(rows, Qt::Key_Minus, Qt::KeypadModifier);
    }
    EXPECT_EQ(cell(*window, 2, kColumnDelete).toStdString(), text(Text::Unmarked));
    EXPECT_EQ(taught(), (TokenCounts{0, 3}));
    rows->clearSelection();
    rows->setCurrentItem(rows->topLevelItem(3), 0, QItemSelectionModel::NoUpdate);
    controlsOf(window).MarkUnmarkforDelete1->trigger();  // off: taught
    EXPECT_EQ(taught(), (TokenCounts{0, 4}));
    controlsOf(window).MarkUnmarkforDelete1->trigger();  // on again: nothing
    controlsOf(window).ApplyFilterstoCurrentMessages1->trigger();
    EXPECT_EQ(countMarked(window->session().messages()), 4);
    DialogScript script;
    script.expectMessageBox(kStyleQuestion, withCount(Text::CloseQuestionFormat, 4), kAnswerNo,
                            text(Text::Title));
    controlsOf(window).CloseConnection1->trigger();
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_EQ(taught(), (TokenCounts{0, 4}));
}

// The learned rule's control in the rules dialog keeps its setting in
// postvane.ini (the filters file stays byte for byte) across a restart.
TEST_F(LearningTest, TheLearnedRuleIsKeptInTheStoreAndNotInTheFiltersFile) {
    writeAccounts({"pop.example.com"});
    FilterSet filters = newFilterSet();
    filters.rulesEnabled = true;
    const std::string filtersPath = config.file(text(Text::FiltersFileName));
    ASSERT_TRUE(saveFilters(filters, filtersPath).succeeded());
    const std::string filtersBytes = test::readFileBytes(filtersPath);
    {
        auto window = start();
        DialogScript dialogs;
        dialogs.onNextDialog([](QDialog& dialog) {
            auto& rules = static_cast<TFRules&>(dialog);
            rules.CBLearned->setChecked(true);
            rules.SELearnedScore->setValue(80);
            rules.BOk->click();
        });
        controlsOf(window).DefineRules1->trigger();
        EXPECT_TRUE(dialogs.finished());
        const std::string store = storeText();
        for (const std::string& line :
             {std::string(kMarkLearnedKey) + "=true", std::string(kMarkLearnedScoreKey) + "=80"}) {
            EXPECT_NE(store.find(line), std::string::npos) << line << " in\n" << store;
        }
    }
    EXPECT_EQ(test::readFileBytes(filtersPath), filtersBytes);
    auto window = start();
    EXPECT_EQ(window->session().filters().options.markLearned, (SizeRule{true, 80}));
}

}  // namespace
}  // namespace postvane::window_test
