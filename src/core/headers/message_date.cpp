#include "core/headers/message_date.h"

namespace postvane {
namespace {

// The year counted from March on, shifted so that the terms stay positive.
constexpr int kYearShiftMarchToDecember = 400;
constexpr int kYearShiftJanuaryFebruary = 399;
// Months counted from March (0) to February (11).
constexpr int kMonthShift = 9;
// Makes the count of days start near the common era.
constexpr long kDayNumberOffset = 146037;
// Weekday of day number 0 is Friday; 5 more gives Sunday as 0.
constexpr long kWeekdayShift = 5;
// struct tm counts months from 0 and years from 1900.
constexpr int kTmYearBase = 1900;

}  // namespace

long dayNumber(int day, int month, int year) {
    const long c = year + (month >= 3 ? kYearShiftMarchToDecember : kYearShiftJanuaryFebruary);
    const long m = (month + kMonthShift) % long(kMonthsPerYear);
    return 365 * c + c / 4 - c / 100 + c / 400 + (153 * m + 2) / 5 + day - kDayNumberOffset;
}

int weekdayOf(long dayNumber) {
    const long weekday = (dayNumber + kWeekdayShift) % long(kDaysPerWeek);
    return int(weekday < 0 ? weekday + long(kDaysPerWeek) : weekday);
}

std::time_t systemClock() {
    return std::time(nullptr);
}

void setToNow(MessageDate& date, Clock clock) {
    const std::time_t now = clock();
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        date = MessageDate{};
        return;
    }
    date.day = std::uint8_t(local.tm_mday);
    date.month = std::uint8_t(local.tm_mon + 1);
    date.year = std::int16_t(local.tm_year + kTmYearBase);
    date.hour = std::uint8_t(local.tm_hour);
    date.minute = std::uint8_t(local.tm_min);
    date.second = std::uint8_t(local.tm_sec);
}

}  // namespace postvane
