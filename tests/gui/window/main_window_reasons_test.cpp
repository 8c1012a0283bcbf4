// The reason of each judgement in the main window: the Why column and the
// row's tool tip, the View menu item that hides the column (kept in
// postvane.ini), and the filter options the dialogs keep there while the
// original's two files stay as they were.
#include <QMenuBar>
#include <QSpinBox>

#include "core/filters/reason_text.h"
#include "core/mail/pop3_client.h"
#include "core/text/own_texts.h"
#include "gui/dialogs/rules_dialog.h"
#include "gui/window/main_window_fixture.h"
#include "gui/window/mark_icon.h"

namespace postvane::window_test {
namespace {

// Sets only the kind and the subject text; every other field stays as newRule left it. The caller
// owns the rule until it hands the pointer to a FilterSet's rules.
std::unique_ptr<RejectionRule> subjectRule(std::string text) {
    auto rule = newRule();
    rule->kind = RuleKind::SubjectIncludes;
    rule->subjectText = std::move(text);
    return rule;
}

// Friendly friend.example, banned spam.example and a Subject rule "WIN",
// all on.
FilterSet sampleFilters() {
    FilterSet filters = newFilterSet();
    // addSorted takes an owning pointer, so each domain is allocated for the list and belongs to
    // it from then on.
    filters.friendlyDomains.addSorted(std::make_unique<std::string>("friend.example"));
    filters.bannedDomains.addSorted(std::make_unique<std::string>("spam.example"));
    filters.rules.append(subjectRule("WIN"));
    // The lists and their switches are separate fields: a test that needs a list to count has to
    // fill it and switch it on.
    filters.friendlyEnabled = filters.bannedEnabled = filters.rulesEnabled = true;
    return filters;
}

// The paths all lead into the fixture's config directory, so a test reads the very files its
// window works on. Files are written first, then the window is started.
class MainReasonsTest : public MainWindowTest {
protected:
    std::string filtersPath() const { return config.file(text(Text::FiltersFileName)); }
    std::string accountsPath() const { return config.file(text(Text::AccountsFileName)); }
    std::string storePath() const { return config.file("postvane.ini"); }
    std::string storeText() const {
        // A missing store reads as empty text, so a search for a key fails with a readable message
        // instead of a failed file read.
        return std::filesystem::exists(storePath()) ? test::readFileBytes(storePath()) : "";
    }
    // A failed ASSERT leaves only this helper, which is why it returns void; the calling test is
    // marked failed but runs on.
    void writeFilters(const FilterSet& filters) {
        ASSERT_TRUE(saveFilters(filters, filtersPath()).succeeded());
    }
    // topLevelItem gives null for a row that is not there, so the row must already be listed when
    // this is called.
    QString toolTip(TFMain& window, int row, int column) {
        return controlsOf(window).LVMsg->topLevelItem(row)->toolTip(column);
    }
};

TEST_F(MainReasonsTest, TheWhyColumnAndTheRowsToolTipGiveTheReasonOfEachMark) {
    // One message for each outcome. The first matches both the friendly domain and the rule "WIN",
    // and the friendly domain wins; the second is banned by domain, the third is caught by the
    // rule alone, and the fourth matches nothing.
    std::vector<Message> list = {{100, "From: a@friend.example\r\nSubject: WIN\r\n"},
                                 {100, "From: b@spam.example\r\nSubject: hi\r\n"},
                                 {100, "From: c@other.example\r\nSubject: WIN big\r\n"},
                                 {100, "From: d@other.example\r\nSubject: hi\r\n"}};
    ScriptedPeer peer(listing(list));
    writeAccounts({peer.address()});
    writeFilters(sampleFilters());
    auto window = start();
    connect(*window, 4);
    // columnCount includes hidden columns, so this holds whatever is in view.
    EXPECT_EQ(controlsOf(window).LVMsg->columnCount(), 7);
    EXPECT_EQ(controlsOf(window).LVMsg->headerItem()->text(kColumnWhy), "Why");
    EXPECT_FALSE(controlsOf(window).LVMsg->isColumnHidden(kColumnWhy));
    // The rule's reason quotes the rule's own text, "WIN", and not the subject it was found in,
    // "WIN big". An undecided message has an empty reason.
    const std::vector<std::string> reasons = {"friendly domain friend.example",
                                              "banned domain spam.example",
                                              "rule Subject includes \"WIN\"", ""};
    for (int row = 0; row < 4; ++row) {
        // Row and message share one index: row 2 of the list shows item 2 of the session's
        // messages.
        const MessageSummary& summary = *window->session().messages().itemAt(row);
        EXPECT_EQ(cell(*window, row, kColumnWhy).toStdString(), reasons[row]) << row;
        // The reason is the evaluation's own: it goes with the mark shown.
        EXPECT_EQ(reasonText(summary), reasons[row]) << row;
        // A reason does not imply a mark: row 0 has one and stays unmarked, because its reason is
        // what protects it.
        EXPECT_EQ(cell(*window, row, kColumnDelete).toStdString(),
                  text(row == 1 || row == 2 ? Text::Marked : Text::Unmarked))
            << row;
        for (int column = kColumnDelete; column <= kColumnWhy; ++column) {
            EXPECT_EQ(toolTip(*window, row, column).toStdString(), reasons[row]) << row;
        }
    }

    // A mark by hand says so, on the row at once.
    controlsOf(window).LVMsg->setCurrentItem(controlsOf(window).LVMsg->topLevelItem(3));
    // The command works on the current row, so row 3 had to be made current first. It had neither
    // mark nor reason until now, so both texts below come from this one command.
    controlsOf(window).MarkUnmarkforDelete1->trigger();
    EXPECT_EQ(cell(*window, 3, kColumnDelete).toStdString(), text(Text::Marked));
    EXPECT_EQ(cell(*window, 3, kColumnWhy).toStdString(), "by hand");
    EXPECT_EQ(toolTip(*window, 3, kColumnFrom).toStdString(), "by hand");

    // A mark by sender too; applying the filters again keeps the marks they
    // do not decide, with their reasons.
    DialogScript script;
    // The answer is queued before the key press, because the prompt opens while the key is being
    // handled and the test could not reply from after it. The domain matches row 0 only.
    script.answerNextPrompt("friend.example");
    QTest::keyClick(controlsOf(window).LVMsg, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(cell(*window, 0, kColumnWhy).toStdString(), "by sender");
    // Row 0 matches the friendly list, so the filters decide it afresh and "by sender" gives way
    // to their reason. Row 3, from other.example with subject "hi", matches nothing and keeps its
    // mark by hand.
    controlsOf(window).ApplyFilterstoCurrentMessages1->trigger();
    EXPECT_EQ(cell(*window, 0, kColumnWhy).toStdString(), "friendly domain friend.example");
    EXPECT_EQ(cell(*window, 3, kColumnWhy).toStdString(), "by hand");
    EXPECT_EQ(cell(*window, 3, kColumnDelete).toStdString(), text(Text::Marked));
}

// A marked row shows, beside the original's text, the mark's picture and
// bold type in the Delete column; an unmarked one neither, and a mark by
// hand or its removal changes them at once. A dark theme redraws the
// pictures in its own colours.
TEST_F(MainReasonsTest, MarkedRowsShowThePictureAndBoldTypeBesideTheirText) {
    std::vector<Message> list = {{100, "From: a@other.example\r\nSubject: hi\r\n"},
                                 {100, "From: b@spam.example\r\nSubject: hi\r\n"}};
    ScriptedPeer peer(listing(list));
    writeAccounts({peer.address()});
    writeFilters(sampleFilters());
    auto window = start();
    connect(*window, 2);
    QTreeWidget* rows = controlsOf(window).LVMsg;
    // Each call checks that bold type and picture agree, then returns whether the picture is
    // there, so one expectation on the result covers both. The item is looked up anew each time,
    // in case the row was rebuilt.
    auto shownMarked = [&](int row) {
        QTreeWidgetItem* item = rows->topLevelItem(row);
        const bool picture = !item->icon(kColumnDelete).isNull();
        EXPECT_EQ(item->font(kColumnDelete).bold(), picture) << row;
        return picture;
    };
    EXPECT_FALSE(shownMarked(0));
    EXPECT_TRUE(shownMarked(1));
    EXPECT_EQ(cell(*window, 1, kColumnDelete).toStdString(), text(Text::Marked));
    // The same command turns the mark either way: row 0 goes from unmarked to marked, row 1 from
    // marked to unmarked.
    for (int row : {0, 1}) {
        rows->setCurrentItem(rows->topLevelItem(row));
        controlsOf(window).MarkUnmarkforDelete1->trigger();
    }
    EXPECT_TRUE(shownMarked(0));
    EXPECT_FALSE(shownMarked(1));

    // Only the Base colour of the copied palette changes. The expected colour is worked out from
    // this same palette, so the test fixes no colour value of its own.
    QPalette dark = rows->palette();
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    window->setPalette(dark);
    // Row 0 is the marked one by now; row 1 has no picture left. The sample point is a fraction of
    // the picture's real size, (4, 8) at 16 by 16, since an icon's pixmap can come out larger on a
    // high-density screen.
    const QImage picture = rows->topLevelItem(0)->icon(kColumnDelete).pixmap(16, 16).toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 4, picture.height() / 2).rgb(),
              markColour(dark).rgb());
}

// A header longer than the listing's buffer: the row shows what fitted,
// judged by it, with the note beside its reason; the rows after it are
// listed as always.
TEST_F(MainReasonsTest, AnOverlongHeaderIsListedWithWhatFitsAndTheNote) {
    // From and Subject stand before the filler, so they are within the part that fits. The filler
    // alone is twice the buffer, which makes the header overflow whatever the buffer's size.
    std::vector<Message> list = {{100, "From: a@other.example\r\nSubject: first\r\n"},
                                 {100, "From: b@spam.example\r\nSubject: huge\r\nX-Filler: " +
                                           std::string(2 * kTopBufferSize, 'f') + "\r\n"},
                                 {100, "From: c@other.example\r\nSubject: last\r\n"}};
    ScriptedPeer peer(listing(list));
    writeAccounts({peer.address()});
    writeFilters(sampleFilters());
    auto window = start();
    connect(*window, 3);
    EXPECT_EQ(cell(*window, 1, kColumnSubject).toStdString(), "huge");
    EXPECT_EQ(cell(*window, 1, kColumnDelete).toStdString(), text(Text::Marked));
    EXPECT_EQ(cell(*window, 1, kColumnWhy).toStdString(),
              "banned domain spam.example; " + std::string(ownText(OwnText::HeaderTooLong)));
    // The wording is spelled out here, whereas the check above takes it from ownText; a changed
    // text fails only this one.
    EXPECT_EQ(toolTip(*window, 1, kColumnFrom).toStdString(),
              "banned domain spam.example; header too long");
    // The note belongs to the long message alone: the row before it has no reason and no note. The
    // row after it shows its own subject, so the rest of the long reply was not taken for the next
    // one.
    EXPECT_EQ(cell(*window, 0, kColumnWhy).toStdString(), "");
    EXPECT_EQ(cell(*window, 2, kColumnSubject).toStdString(), "last");
}

// Three starts on one config directory: the first hides the column, the second finds it hidden and
// shows it again, the third finds it shown.
TEST_F(MainReasonsTest, HidingTheWhyColumnIsKeptInTheStoreAcrossARestart) {
    writeAccounts({"pop.example.com"});
    // Taken before the first start, so the comparison at the end spans all three runs.
    const std::string accounts = test::readFileBytes(accountsPath());
    {
        auto window = start();
        EXPECT_TRUE(controlsOf(window).ViewWhyColumn1->isCheckable());
        EXPECT_TRUE(controlsOf(window).ViewWhyColumn1->isChecked());
        EXPECT_EQ(controlsOf(window).View1->title(), "&View");
        // The View menu follows the original's menus.
        const QList<QAction*> menus = controlsOf(window).MainMenu1->actions();
        // An ASSERT, because the next lines index into the list and must not run on a shorter one.
        ASSERT_EQ(menus.size(), 5);
        EXPECT_EQ(menus[3], controlsOf(window).Help1->menuAction());
        EXPECT_EQ(menus[4], controlsOf(window).View1->menuAction());
        EXPECT_FALSE(std::filesystem::exists(storePath()));  // nothing changed yet

        controlsOf(window).ViewWhyColumn1->trigger();
        EXPECT_FALSE(controlsOf(window).ViewWhyColumn1->isChecked());
        EXPECT_TRUE(controlsOf(window).LVMsg->isColumnHidden(kColumnWhy));
        // The key is looked for while the window is still open: the choice is saved when the item
        // is triggered, not first at closing.
        EXPECT_NE(storeText().find("why-column=false"), std::string::npos) << storeText();
        // The original's five stay where they were.
        for (int column = kColumnDelete; column <= kColumnSubject; ++column) {
            EXPECT_FALSE(controlsOf(window).LVMsg->isColumnHidden(column)) << column;
        }
    }
    {
        auto window = start();
        EXPECT_FALSE(controlsOf(window).ViewWhyColumn1->isChecked());
        EXPECT_TRUE(controlsOf(window).LVMsg->isColumnHidden(kColumnWhy));
        controlsOf(window).ViewWhyColumn1->trigger();
        EXPECT_FALSE(controlsOf(window).LVMsg->isColumnHidden(kColumnWhy));
        // Showing the column again writes the key as true; it does not remove it.
        EXPECT_NE(storeText().find("why-column=true"), std::string::npos) << storeText();
    }
    auto window = start();
    EXPECT_TRUE(controlsOf(window).ViewWhyColumn1->isChecked());
    EXPECT_FALSE(controlsOf(window).LVMsg->isColumnHidden(kColumnWhy));
    EXPECT_FALSE(std::filesystem::exists(filtersPath()));
    // The window is closed before the comparison, so that anything written at closing would count
    // too.
    window.reset();
    EXPECT_EQ(test::readFileBytes(accountsPath()), accounts);
}

// The switch of issue-14 kind: off, an encoded subject is judged on its raw
// text only; switched on in the filters dialog it is judged on its decoded
// text too, is kept in postvane.ini across a restart, and leaves the
// accounts and filters files byte for byte as they were.
TEST_F(MainReasonsTest, RulesOnDecodedTextIsKeptInTheStoreAndLeavesTheOriginalsFilesAlone) {
    // =C3=A9 stands for the two UTF-8 bytes of "é". Raw, the subject holds "Caf=C3=A9", which does
    // not contain "Café"; decoded it reads "Café", which does.
    const std::string encoded = "From: a@other.example\r\nSubject: =?UTF-8?Q?Caf=C3=A9?=\r\n";
    FilterSet filters = newFilterSet();
    filters.rules.append(subjectRule("Café"));
    filters.rulesEnabled = true;
    writeFilters(filters);
    const std::string filtersBytes = test::readFileBytes(filtersPath());
    {
        ScriptedPeer peer(listing({{100, encoded}}, {C("QUIT\r\n"), S("+OK bye\r\n")}));
        writeAccounts({peer.address()});
        // The accounts file holds this peer's address and is written again for the second peer, so
        // its bytes are compared within this block.
        const std::string accounts = test::readFileBytes(accountsPath());
        auto window = start();
        EXPECT_FALSE(window->session().filters().options.rulesOnDecodedText);
        connect(*window, 1);
        EXPECT_EQ(cell(*window, 0, kColumnDelete).toStdString(), text(Text::Unmarked));
        controlsOf(window).CloseConnection1->trigger();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();

        DialogScript dialogs;
        // The handler is set before the menu item is triggered, because the dialog runs inside
        // trigger(). The cast is unchecked: the next dialog to open has to be the filters dialog.
        dialogs.onNextDialog([](QDialog& dialog) {
            auto& switches = static_cast<TFEFilter&>(dialog);
            EXPECT_FALSE(switches.CBDecoded->isChecked());
            switches.CBDecoded->setChecked(true);
            switches.BOk->click();
        });
        controlsOf(window).EnableDisableFilters1->trigger();
        EXPECT_TRUE(window->session().filters().options.rulesOnDecodedText);
        EXPECT_NE(storeText().find("rules-on-decoded-text=true"), std::string::npos) << storeText();
        // The store has the new key by now; closing the window first shows that the end of the run
        // does not touch the other two files either.
        window.reset();
        EXPECT_EQ(test::readFileBytes(filtersPath()), filtersBytes);
        EXPECT_EQ(test::readFileBytes(accountsPath()), accounts);
    }
    ScriptedPeer peer(listing({{100, encoded}}));
    writeAccounts({peer.address()});
    auto window = start();
    EXPECT_TRUE(window->session().filters().options.rulesOnDecodedText);
    connect(*window, 1);
    EXPECT_EQ(cell(*window, 0, kColumnDelete).toStdString(), text(Text::Marked));
    // The suffix tells that the match came from the decoded subject and not from the raw one.
    EXPECT_EQ(cell(*window, 0, kColumnWhy).toStdString(),
              "rule Subject includes \"Café\" (decoded text)");
    DialogScript dialogs;
    dialogs.onNextDialog([](QDialog& dialog) {
        auto& switches = static_cast<TFEFilter&>(dialog);
        EXPECT_TRUE(switches.CBDecoded->isChecked());
        switches.BCancel->click();
    });
    controlsOf(window).EnableDisableFilters1->trigger();
    // The checks inside the handler count only if it ran, which this makes sure of.
    EXPECT_TRUE(dialogs.finished());
    EXPECT_EQ(test::readFileBytes(filtersPath()), filtersBytes);
}

// Sets both size limits through the dialog, looks for their keys in the store, and reads them back
// through the options of a second window.
TEST_F(MainReasonsTest, TheRulesDialogsSizeSectionSavesItsKeysAndNotTheFiltersFile) {
    writeAccounts({"pop.example.com"});
    writeFilters(sampleFilters());
    const std::string filtersBytes = test::readFileBytes(filtersPath());
    {
        auto window = start();
        DialogScript dialogs;
        dialogs.onNextDialog([](QDialog& dialog) {
            auto& rules = static_cast<TFRules&>(dialog);
            EXPECT_FALSE(rules.CBLarger->isChecked());
            EXPECT_FALSE(rules.SELargerKB->isEnabled());
            rules.CBLarger->setChecked(true);
            // The number field follows its check box at once, while the dialog is still open.
            EXPECT_TRUE(rules.SELargerKB->isEnabled());
            // QSpinBox silently clamps a value outside its range, so both numbers must lie within
            // their fields' limits or the keys below would differ.
            rules.SELargerKB->setValue(200);
            rules.CBSmaller->setChecked(true);
            rules.SESmallerBytes->setValue(1500);
            rules.BOk->click();
        });
        controlsOf(window).DefineRules1->trigger();
        EXPECT_TRUE(dialogs.finished());
        const std::string store = storeText();
        // The units differ by key: the upper limit is kept in KB, the lower one in bytes.
        for (std::string_view line : {"mark-larger=true", "mark-larger-kb=200",
                                      "protect-smaller=true", "protect-smaller-bytes=1500"}) {
            EXPECT_NE(store.find(line), std::string::npos) << line << " in\n" << store;
        }
        EXPECT_EQ(test::readFileBytes(filtersPath()), filtersBytes);
    }
    auto window = start();
    // SizeRule holds the switch and the plain number in that rule's own unit, so 200 means KB here
    // and 1500 means bytes on the next line.
    EXPECT_EQ(window->session().filters().options.markLarger, (SizeRule{true, 200}));
    EXPECT_EQ(window->session().filters().options.protectSmaller, (SizeRule{true, 1500}));
}

}  // namespace
}  // namespace postvane::window_test
