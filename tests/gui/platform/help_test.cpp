/*
 * Checks the help system from the help file up to the keys that open it. Some tests use the real
 * help window with the file built beside the program, and compare its anchors and its scroll
 * position with the requested topic. The F1 tests use a DialogScript instead, which records the
 * topic asked for without a window. Topics come from help contexts, numbers attached to widgets
 * and menu items and inherited from parents.
 */
#include "gui/platform/help.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/text/text_table.h"
#include "gui/platform/control_helpers.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::saveScreenshot;

// The help file, under the name the program looks for, as the build placed it
// beside this test program.
QString helpFileBesideProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(textEntry(Text::HelpFileName));
}

// Every anchor name of the help file as the help window's browser reads it.
QSet<QString> anchorsOfHelpFile() {
    QFile file(helpFileBesideProgram());
    // An unreadable file gives an empty set, which the test using it turns into a failure that
    // names the path.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    QSet<QString> anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Qt keeps anchor names in the character format of text fragments, so every fragment of
        // every block has to be visited. The set absorbs a name that spans several fragments.
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            for (const QString& name : fragment.fragment().charFormat().anchorNames()) {
                anchors.insert(name);
            }
        }
    }
    return anchors;
}

// The help file path is set through a free function and would outlast the test, so it is cleared
// again after each one.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override { setHelpFilePath(helpFileBesideProgram().toStdString()); }
    void TearDown() override { setHelpFilePath({}); }
};

TEST_F(HelpTest, HelpFileHasATopicForEveryHelpContextAndRequest) {
    const QSet<QString> anchors = anchorsOfHelpFile();
    ASSERT_FALSE(anchors.isEmpty()) << helpFileBesideProgram().toStdString();
    for (int context : {kHelpContextMain, kHelpContextSettings, kHelpContextAbout}) {
        EXPECT_TRUE(anchors.contains(QString::fromStdString(helpTopicAnchor(context)))) << context;
    }
    for (HelpRequest request : {HelpRequest::Index, HelpRequest::HelpOnHelp}) {
        EXPECT_TRUE(anchors.contains(QString::fromStdString(helpRequestAnchor(request))));
    }
}

TEST_F(HelpTest, ShowHelpOpensOneHelpWindowAtTheRequestedTopic) {
    QWidget window;
    window.show();
    EXPECT_EQ(ShowHelp(&window, HelpRequest::Index), 1);
    // The second request has to reuse the window opened by the first: one HelpWindow is found
    // below, and it has moved on to the new topic.
    EXPECT_EQ(ShowHelp(&window, HelpRequest::HelpOnHelp), 1);
    EXPECT_EQ(window.findChildren<HelpWindow*>().size(), 1);
    HelpWindow* help = findHelpWindow(&window);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->anchor(), "help-on-help");
    EXPECT_EQ(help->Browser->source().fragment(), QString("help-on-help"));
    EXPECT_FALSE(help->windowTitle().isEmpty());
    // A value of 0 would mean that the browser still shows the top of the page although its
    // address names the topic.
    EXPECT_GT(help->Browser->verticalScrollBar()->value(), 0);  // scrolled to the topic
    saveScreenshot(*help, "help_window");
}

TEST_F(HelpTest, AMissingHelpFileIsNamedInTheHelpWindow) {
    // Replaces the path that SetUp installed. The help window still opens and the call still
    // succeeds, but its text tells the user which file was not found.
    setHelpFilePath("/nonexistent/postvane-help.html");
    QWidget window;
    window.show();
    EXPECT_TRUE(showHelpTopic(&window, kHelpContextAbout));
    ASSERT_NE(findHelpWindow(&window), nullptr);
    EXPECT_TRUE(findHelpWindow(&window)->Browser->toPlainText().contains(
        "/nonexistent/postvane-help.html"));
}

TEST_F(HelpTest, HelpAskedWhileAModalDialogIsInFrontBelongsToThatDialog) {
    QWidget window;
    window.show();
    QDialog dialog(&window);
    DialogScript script;
    // This has to come after the script is constructed, because the script puts its own recorder
    // in place and the help window would then never appear.
    setHelpOpener({});  // the real help window, not the script's record
    script.onNextDialog([&](QDialog& running) {
        // The main window is passed as the owner, yet the help window must end up under the
        // running dialog, because a modal dialog blocks input to windows outside it.
        ShowHelp(&window, HelpRequest::Index);
        EXPECT_NE(findHelpWindow(&running), nullptr);
        EXPECT_EQ(findHelpWindow(&window), nullptr);
        running.accept();
    });
    runModal(dialog);
}

TEST(HelpKey, F1InADialogOpensTheTopicOfItsHelpContext) {
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(edit);
    setHelpContext(&dialog, kHelpContextSettings);
    enableHelpKey(&dialog);
    enableHelpKey(&dialog);  // a second call adds no second key
    DialogScript script;
    script.onNextDialog([&](QDialog& running) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&running));
        edit->setFocus();
        // The key goes to the edit, which has no help context of its own, so the topic has to come
        // from the dialog around it.
        QTest::keyClick(edit, Qt::Key_F1);
        running.reject();
    });
    runModal(dialog);
    // Comparing with a list of exactly one entry also shows that enabling the key twice did not
    // ask for help twice.
    EXPECT_EQ(script.helpTopics(), std::vector<std::string>{"context-1300"});
}

TEST(HelpKey, F1OnAnOpenMenuOpensTheTopicOfItsItemAndClosesTheMenu) {
    QWidget window;
    window.show();
    QMenu menu(&window);
    QAction* item = menu.addAction("&Preferences");
    SetMenuHelpContext(&menu, kHelpContextMain);
    DialogScript script;
    // popup() returns at once, unlike exec(), so the test can go on to send keys to the open menu.
    menu.popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Makes the item the current one, as if the user had moved to it, so that F1 has an item whose
    // topic it can open.
    menu.setActiveAction(item);
    QTest::keyClick(&menu, Qt::Key_F1);
    EXPECT_EQ(script.helpTopics(), std::vector<std::string>{"context-10"});
    EXPECT_FALSE(menu.isVisible());
}

TEST(HelpContext, IsInheritedFromTheNearestParentThatHasOne) {
    QWidget window;
    auto* inner = new QWidget(&window);
    auto* edit = new QLineEdit(inner);
    // With no context anywhere up the parent chain the result is 0. Next the window's context
    // reaches the edit through inner, and once inner has its own, that nearer one wins.
    EXPECT_EQ(helpContextOf(edit), 0);
    setHelpContext(&window, kHelpContextMain);
    EXPECT_EQ(helpContextOf(edit), kHelpContextMain);
    setHelpContext(inner, kHelpContextAbout);
    EXPECT_EQ(helpContextOf(edit), kHelpContextAbout);
}

}  // namespace
}  // namespace postvane
