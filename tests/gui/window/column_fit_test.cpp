/*
 * Runs fitFirstListing() over a table of starting widths, content widths and total room, and
 * compares the three fitted columns with the expected ones. Each row carries a sentence that names
 * it when a check fails.
 */
#include "gui/window/column_fit.h"

#include <gtest/gtest.h>

namespace postvane {
namespace {

struct FitCase {
    const char* what;
    ColumnRoom now;
    int dateContent;
    int whyContent;
    bool whyShown;
    FittedColumns expected;
};

// Delete, From and Size at their first widths (43 + 160 + 70), Date 100,
// Subject 500, Why 300.
constexpr int kOthers = 273;

// With Date at 130 and Why at 180, all but Subject take 273 + 130 + 180 = 583. At 900 Subject gets
// the remaining 317; at 733 it gets 150, its floor; at 732 only 149 would be left, so it stays at
// 500.
const FitCase kFitCases[] = {
    {"room for all: Subject keeps its width",
     {kOthers, 100, 500, 300, 1200},
     130,
     180,
     true,
     {130, 500, 180}},
    {"Subject narrows so that Why ends in view",
     {kOthers, 100, 500, 300, 900},
     130,
     180,
     true,
     {130, 317, 180}},
    {"Subject narrows to its floor",
     {kOthers, 100, 500, 300, 733},
     130,
     180,
     true,
     {130, 150, 180}},
    {"and no further", {kOthers, 100, 500, 300, 732}, 130, 180, true, {130, 500, 180}},
    {"no room even then: Subject keeps its width, the list scrolls",
     {kOthers, 100, 500, 300, 579},
     130,
     180,
     true,
     {130, 500, 180}},
    {"Date never shrinks below its caption's width",
     {kOthers, 100, 500, 300, 1200},
     60,
     180,
     true,
     {100, 500, 180}},
    {"a hidden Why keeps its width and Subject too",
     {kOthers, 100, 500, 300, 700},
     130,
     0,
     false,
     {130, 500, 300}},
};

TEST(ColumnFit, DateAndWhyTakeTheirContentsWidthWhereThereIsRoom) {
    for (const FitCase& c : kFitCases) {
        const FittedColumns fitted =
            fitFirstListing(c.now, c.dateContent, c.whyContent, c.whyShown);
        EXPECT_EQ(fitted.date, c.expected.date) << c.what;
        EXPECT_EQ(fitted.subject, c.expected.subject) << c.what;
        EXPECT_EQ(fitted.why, c.expected.why) << c.what;
    }
}

}  // namespace
}  // namespace postvane
