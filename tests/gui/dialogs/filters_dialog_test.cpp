/*
 * Drives the dialog that turns the filter kinds on and off by clicking its boxes and closing it in
 * different ways. setWith() builds a filter set with known flags, runOn() runs the dialog on it
 * with one handler playing the user, and switchesOf() reads the flags back for comparison. The
 * tests rest on one rule: the set changes on OK and on no other way out.
 */
#include "gui/dialogs/filters_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "core/desktop/help_topics.h"
#include "core/text/text_table.h"
#include "gui/dialogs/dialog_clicks.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"

namespace postvane {
namespace {

using test::click;
using test::clickIndicator;
using test::DialogScript;
using test::formOf;

// The three flags as one value; the defaulted comparison lets a test check them together, so a
// flag that changed by mistake is caught as well.
struct Switches {
    bool friendly;
    bool banned;
    bool rules;
    bool operator==(const Switches&) const = default;
};

Switches switchesOf(const FilterSet& filters) {
    return {filters.friendlyEnabled, filters.bannedEnabled, filters.rulesEnabled};
}

// The counterpart of switchesOf(); whatever else the set holds keeps the values newFilterSet()
// gave it.
FilterSet setWith(Switches switches) {
    FilterSet filters = newFilterSet();
    filters.friendlyEnabled = switches.friendly;
    filters.bannedEnabled = switches.banned;
    filters.rulesEnabled = switches.rules;
    return filters;
}

bool runOn(FilterSet& filters, const std::function<void(TFEFilter&)>& act) {
    // The script lives for this one run. A test that wants to read the script afterwards, such as
    // the one for the help topic, sets up its own.
    DialogScript script;
    script.onNextDialog([act](QDialog& dialog) { act(formOf<TFEFilter>(dialog)); });
    return runFilterSwitches(filters, textEntry(Text::EnableFiltersCaption), kHelpContextMain);
}

TEST(FilterSwitches, ShowEachFlagAndOkCopiesTheClickedBoxesBack) {
    // Over the three starts each box is seen both on and off, so a box tied to the wrong flag
    // cannot pass.
    const Switches starts[] = {{false, false, false}, {true, false, true}, {false, true, false}};
    for (const Switches start : starts) {
        FilterSet filters = setWith(start);
        EXPECT_TRUE(runOn(filters, [&](TFEFilter& form) {
            EXPECT_EQ(form.CBFriend->isChecked(), start.friendly);
            EXPECT_EQ(form.CBBanned->isChecked(), start.banned);
            EXPECT_EQ(form.CBRules->isChecked(), start.rules);
            clickIndicator(form.CBFriend);
            clickIndicator(form.CBRules);
            click(form.BOk);
        }));
        // Two boxes were clicked and CBBanned was left alone: from {true, false, true} the result
        // is {false, false, false}.
        EXPECT_EQ(switchesOf(filters), (Switches{!start.friendly, start.banned, !start.rules}));
    }
}

// The three ways out that are not OK must agree: the button, Escape pressed in a check box, and
// closing the window.
TEST(FilterSwitches, CancelEscapeAndTheCloseBoxChangeNothing) {
    const std::function<void(TFEFilter&)> closers[] = {
        [](TFEFilter& form) { click(form.BCancel); },
        [](TFEFilter& form) { QTest::keyClick(form.CBBanned, Qt::Key_Escape); },
        [](TFEFilter& form) { form.close(); },
    };
    for (const auto& closeIt : closers) {
        FilterSet filters = setWith({true, false, true});
        EXPECT_FALSE(runOn(filters, [&](TFEFilter& form) {
            clickIndicator(form.CBFriend);
            // Had the clicks been copied back, the flags would read {false, true, true} instead of
            // the {true, false, true} expected below.
            clickIndicator(form.CBBanned);
            closeIt(form);
        }));
        EXPECT_EQ(switchesOf(filters), (Switches{true, false, true}));
    }
}

TEST(FilterSwitches, ShowsCaptionLabelsAndOpensTheHelpTopicOnF1) {
    FilterSet filters = newFilterSet();
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        TFEFilter& form = formOf<TFEFilter>(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(form.objectName(), "FEFilter");
        EXPECT_EQ(form.windowTitle().toStdString(), textEntry(Text::EnableFiltersCaption));
        EXPECT_EQ(form.CBFriend->text(), "Friendly Domains");
        EXPECT_EQ(form.CBBanned->text(), "Banned Domains");
        EXPECT_EQ(form.CBRules->text(), "Rejection Rules");
        EXPECT_TRUE(form.BOk->isDefault());
        test::saveScreenshot(form, "TFEFilter");
        QTest::keyClick(form.CBFriend, Qt::Key_F1);
        QTest::keyClick(form.CBFriend, Qt::Key_Space);   // the keyboard switches too
        QTest::keyClick(form.CBFriend, Qt::Key_Return);  // OK is the default button
    });
    EXPECT_TRUE(
        runFilterSwitches(filters, textEntry(Text::EnableFiltersCaption), kHelpContextMain));
    EXPECT_EQ(script.helpTopics(), std::vector<std::string>{"context-10"});
    // A new set starts with the flags off; Space turned the friendly one on, and neither F1 nor
    // Return switched the box again.
    EXPECT_EQ(switchesOf(filters), (Switches{true, false, false}));
}

// Runs the four combinations of starting state and closing button, so the box is seen being turned
// on, turned off and left as it was.
TEST(FilterSwitches, TheDecodedTextSwitchFollowsTheOriginalsControlsAndOnlyOkKeepsIt) {
    for (bool start : {false, true}) {
        for (bool ok : {true, false}) {
            FilterSet filters = setWith({true, false, true});
            filters.options.rulesOnDecodedText = start;
            const bool accepted = runOn(filters, [&](TFEFilter& form) {
                EXPECT_EQ(form.CBDecoded->isChecked(), start);
                // Tab order: the original's controls first, unchanged, then this one.
                QWidget* order[] = {form.CBFriend, form.CBBanned, form.CBRules,
                                    form.BOk,      form.BCancel,  form.CBDecoded};
                // Compares each control with its successor, hence the bound i + 1. Widgets that
                // Tab does not stop at, such as labels, are passed over on the way.
                for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
                    QWidget* next = order[i]->nextInFocusChain();
                    while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
                    EXPECT_EQ(next, order[i + 1]) << i;
                }
                // On screen the box sits below the rules box, although Tab reaches it last, after
                // the two buttons.
                EXPECT_GT(form.CBDecoded->geometry().top(), form.CBRules->geometry().bottom());
                clickIndicator(form.CBDecoded);
                click(ok ? form.BOk : form.BCancel);
            });
            EXPECT_EQ(accepted, ok);
            // After OK the flag is the opposite of its start, after Cancel the start itself: a set
            // that began with false ends with true only by way of OK.
            EXPECT_EQ(filters.options.rulesOnDecodedText, ok ? !start : start) << start << ok;
            EXPECT_EQ(switchesOf(filters), (Switches{true, false, true}));
        }
    }
}

}  // namespace
}  // namespace postvane
