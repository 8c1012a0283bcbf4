// The window's remembered size, position and column widths, and the first
// listing's fit of the Date and Why columns.
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>

#include "core/settings/extension_store.h"
#include "core/settings/window_placement.h"
#include "gui/window/main_window_fixture.h"

namespace postvane::window_test {
namespace {

class PlacementTest : public MainWindowTest {
protected:
    std::string storePath() const { return config.file("postvane.ini"); }
    WindowPlacement stored() const {
        return readWindowPlacement(ExtensionStore::load(storePath()), kColumnCount);
    }
    void store(const WindowPlacement& placement) {
        ExtensionStore store = ExtensionStore::load(storePath());
        writeWindowPlacement(store, placement);
        ASSERT_TRUE(store.save(storePath()).succeeded());
    }
    // What a real mailbox lists: dates in their long form, reasons of each kind.
    static std::vector<Message> mailbox() {
        return {
            {2048,
             "From: Ann Example <ann@friend.example>\r\nSubject: Lunch on Friday?\r\n"
             "Date: Mon, 2 Dec 2024 14:03:27 +0100\r\n"},
            {91000,
             "From: offers@spam.example\r\nSubject: WINNER of the month\r\n"
             "Date: Tue, 31 Dec 2024 23:59:59 -0800\r\n"},
            {512,
             "From: someone@elsewhere.example\r\nSubject: Minutes\r\n"
             "Date: Wed, 18 Dec 2024 09:00:00 +0000\r\n"},
        };
    }
    void writeFilters() {
        FilterSet filters = newFilterSet();
        filters.friendlyDomains.addSorted(std::make_unique<std::string>("friend.example"));
        filters.bannedDomains.addSorted(std::make_unique<std::string>("spam.example"));
        filters.friendlyEnabled = filters.bannedEnabled = true;
        ASSERT_TRUE(saveFilters(filters, config.file(text(Text::FiltersFileName))).succeeded());
    }
};

// A run that moves nothing writes no store: a first start only centres the
// window at the original's size.
TEST_F(PlacementTest, ARunThatChangesNothingWritesNoStore) {
    writeAccounts({"pop.example.com"});
    {
        auto window = start();
        window->show();
        EXPECT_EQ(window->size(), QSize(579, 324));
    }
    EXPECT_FALSE(std::filesystem::exists(storePath()));
}

// The size, position and widths a run ends with come back at the next
// start; other keys of the group stay.
TEST_F(PlacementTest, SizePositionAndColumnWidthsComeBackAtTheNextStart) {
    writeAccounts({"pop.example.com"});
    test::writeFileBytes(storePath(), "[window]\nwhy-column=false\n");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint position = screen.topLeft() + QPoint(30, 20);
    {
        auto window = start();
        window->show();
        window->resize(760, 430);
        window->move(position);
        controlsOf(window).LVMsg->setColumnWidth(kColumnFrom, 222);
    }
    const WindowPlacement saved = stored();
    EXPECT_EQ(saved.width, 760);
    EXPECT_EQ(saved.height, 430);
    EXPECT_EQ(saved.x, position.x());
    EXPECT_EQ(saved.y, position.y());
    // The hidden Why column keeps its width for when it is shown again.
    EXPECT_EQ(saved.columnWidths, (std::vector<int>{43, 222, 70, 100, 500, 300, 50}));
    EXPECT_NE(test::readFileBytes(storePath()).find("why-column=false"), std::string::npos);

    auto window = start();
    window->show();
    EXPECT_EQ(window->size(), QSize(760, 430));
    EXPECT_EQ(window->pos(), position);
    EXPECT_EQ(controlsOf(window).LVMsg->columnWidth(kColumnFrom), 222);
}

// A remembered size larger than the screen is cut to it; a position no
// longer on any screen (a monitor unplugged) is not taken up.
TEST_F(PlacementTest, ASizeBeyondTheScreenOrAPositionOffEveryScreenIsNotTakenUp) {
    writeAccounts({"pop.example.com"});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    store({screen.right() + 500, screen.top(), 20000, 20000, {}});
    auto window = start();
    window->show();
    EXPECT_LE(window->width(), screen.width());
    EXPECT_LE(window->height(), screen.height());
    EXPECT_LT(window->pos().x(), screen.right());
}

// The first listing at a remembered size: Date and Why as wide as their
// contents, and the Why column in view. The next start keeps the widths it
// ended with, and its listing does not fit them again.
TEST_F(PlacementTest, TheFirstListingFitsDateAndWhyAndTheWidthsAreKept) {
    const std::vector<Message> list = mailbox();
    ScriptedPeer peer(listing(list, {C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    writeFilters();
    // The offscreen screen is 800 pixels wide: the widest window it takes.
    store({std::nullopt, std::nullopt, 800, 460, {}});
    std::vector<int> fittedWidths;
    {
        auto window = start();
        window->show();
        ASSERT_EQ(window->size(), QSize(800, 460));
        connect(*window, 3);
        QTreeWidget* rows = controlsOf(window).LVMsg;
        EXPECT_LE(rows->columnViewportPosition(kColumnWhy) + rows->columnWidth(kColumnWhy),
                  rows->viewport()->width());
        // The scroll bar follows the widths once the list has laid itself out.
        QCoreApplication::processEvents();
        EXPECT_EQ(rows->horizontalScrollBar()->maximum(), 0);
        EXPECT_LT(rows->columnWidth(kColumnSubject), kDefaultColumnWidths[kColumnSubject]);
        test::saveScreenshot(*window, "TFMain-first-listing");
        // The Score column is hidden: it keeps its width for when it is shown.
        for (int column = 0; column < static_cast<int>(kColumnCount); ++column) {
            fittedWidths.push_back(rows->isColumnHidden(column) ? kDefaultColumnWidths[column]
                                                                : rows->columnWidth(column));
        }
        // Nothing cut: sized to their contents, Delete, Date and Why grow no more.
        for (int column : {kColumnDelete, kColumnDate, kColumnWhy}) {
            rows->resizeColumnToContents(column);
            EXPECT_EQ(rows->columnWidth(column), fittedWidths[column]) << column;
        }
        // The banned sender's message is marked: closing asks about it.
        DialogScript script;
        script.expectMessageBox(kStyleQuestion, withCount(Text::CloseQuestionFormat, 1), kAnswerNo,
                                text(Text::Title));
        controlsOf(window).BClose->click();
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(stored().columnWidths, fittedWidths);

    ScriptedPeer again(listing(list));
    writeAccounts({again.address()});
    auto window = start();
    QTreeWidget* rows = controlsOf(window).LVMsg;
    rows->setColumnWidth(kColumnDate, 90);  // the user narrows Date
    connect(*window, 3);
    EXPECT_EQ(rows->columnWidth(kColumnDate), 90);
    EXPECT_EQ(rows->columnWidth(kColumnWhy), fittedWidths[kColumnWhy]);
}

}  // namespace
}  // namespace postvane::window_test
