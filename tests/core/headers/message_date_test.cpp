/*
 * Checks the day arithmetic behind message dates, and that setToNow fills a date in local time
 * from a given clock or, without one, from the system's.
 */
#include "core/headers/message_date.h"

#include <gtest/gtest.h>

#include "core/headers/date_printer.h"
#include "core/headers/fixed_clock.h"

namespace postvane {
namespace {

// Weekdays count from Sunday as 0, so Tuesday, 15 November 1994, is 2.
struct WeekdayCase {
    int day, month, year, weekday;
};

constexpr WeekdayCase kWeekdayCases[] = {
    {15, 11, 1994, 2}, {1, 1, 1970, 4},   {31, 12, 1969, 3}, {29, 2, 2000, 2},
    {1, 3, 2000, 3},   {31, 12, 2099, 4}, {15, 11, 2100, 1}, {1, 3, 1600, 3},
};

TEST(Weekday, MatchesTheCalendar) {
    for (auto c : kWeekdayCases)
        EXPECT_EQ(weekdayOf(dayNumber(c.day, c.month, c.year)), c.weekday)
            << c.day << '.' << c.month << '.' << c.year;
}

// A day past the month's end is counted on, not refused: 31 February 1995 is three days after the
// 28th, hence 3 March.
TEST(DayNumber, CountsDaysAcrossMonthEndsAndRunsOnPastThem) {
    EXPECT_EQ(dayNumber(1, 3, 1995), dayNumber(28, 2, 1995) + 1);
    EXPECT_EQ(dayNumber(1, 3, 1996), dayNumber(29, 2, 1996) + 1);
    EXPECT_EQ(dayNumber(1, 1, 1995), dayNumber(31, 12, 1994) + 1);
    EXPECT_EQ(dayNumber(31, 2, 1995), dayNumber(3, 3, 1995));
    EXPECT_EQ(dayNumber(31, 2, 1996), dayNumber(2, 3, 1996));
    EXPECT_EQ(dayNumber(31, 4, 1995), dayNumber(1, 5, 1995));
}

TEST(Weekday, StaysInRangeForAnyDayNumber) {
    // Negative numbers matter because % keeps the sign in C++: -1 % 7 is -1, where the weekday has
    // to be that of 6.
    for (long n : {-1000000L, -8L, -1L, 0L, 1L, 6L, 1000000L}) {
        EXPECT_GE(weekdayOf(n), 0) << n;
        EXPECT_LE(weekdayOf(n), 6) << n;
    }
    EXPECT_EQ(weekdayOf(-1), weekdayOf(6));
}

TEST(SetToNow, GivesTheLocalTimeOfTheClock) {
    test::FixedLocalClock zone;
    MessageDate date;
    setToNow(date, test::fixedClock);
    EXPECT_EQ(date, test::FixedLocalClock::kLocalDate);
}

TEST(SetToNow, WithoutAClockReadsTheSystemClock) {
    test::FixedLocalClock zone;
    MessageDate date;
    setToNow(date);
    EXPECT_GE(date.year, 2024);
    EXPECT_NE(date.month, 0);
}

}  // namespace
}  // namespace postvane
