#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string_view>

namespace postvane {

// Date and time of a message as written in its "Date" field (no time zone
// applied). Month 0 means the message has no date.
struct MessageDate {
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::int16_t year = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;

    friend bool operator==(const MessageDate&, const MessageDate&) = default;
};

inline constexpr std::size_t kDaysPerWeek = 7;
inline constexpr std::size_t kMonthsPerYear = 12;

// English day abbreviations, Sunday first: the index is the weekday number.
inline constexpr std::array<std::string_view, kDaysPerWeek> kDayNames = {"Sun", "Mon", "Tue", "Wed",
                                                                         "Thu", "Fri", "Sat"};

// English month abbreviations, January first: the index is the month minus 1.
inline constexpr std::array<std::string_view, kMonthsPerYear> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Serial number of a day, in which consecutive days have consecutive numbers.
// Days beyond the end of a month run on into the next month.
long dayNumber(int day, int month, int year);

// Weekday of a serial day number: 0 (Sunday) .. 6 (Saturday), for any number.
int weekdayOf(long dayNumber);

// Where setToNow takes the current time from: the system clock, or a fixed
// one in tests (a run's context holds the one its messages use).
using Clock = std::time_t (*)();
std::time_t systemClock();

// Sets `date` to the local date and time `clock` gives, whole seconds. Should
// the clock give a time the C library cannot break down, `date` becomes all
// zero.
void setToNow(MessageDate& date, Clock clock = systemClock);

}  // namespace postvane
