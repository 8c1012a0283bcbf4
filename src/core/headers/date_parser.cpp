/*
 * Reads a mail date by trying four fixed field orders on the same text until one is accepted. The
 * text is cut into runs of letters, digits, '+' and '-', so commas, colons and blanks only
 * separate. A form asks its reader for the fields in the order they are written, and the reader
 * stores each one straight into the caller's date while a single flag records whether every check
 * held. A date is therefore meaningful only after a true result: a rejected form leaves behind the
 * fields it wrote.
 */
#include "core/headers/date_parser.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace postvane {
namespace {

constexpr int kFirstDay = 1;
constexpr int kLastDay = 31;
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kLastSecond = 59;
// Years the strict forms accept.
constexpr int kFirstFullYear = 1970;
constexpr int kLastFullYear = 2099;
// Two-digit years: 0..69 are in this century, 70..99 in the last.
constexpr int kLastTwoDigitYear = 99;
constexpr int kLastYearOfThisCentury = 69;
constexpr int kThisCentury = 2000;
constexpr int kLastCentury = 1900;
// A time written as HHMM.
constexpr std::size_t kCompactTimeLength = 4;
constexpr std::size_t kCompactTimeFieldLength = 2;

constexpr bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isTokenCharacter(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '-' || c == '+';
}

// The decimal value of an optional sign and the leading digits of `token`,
// modulo 2^64 (0 when no digit follows), so that storing it in a narrower
// field keeps exactly the low bits of the written number.
std::uint64_t decimalValue(std::string_view token) {
    std::size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '-' || token[0] == '+')) ++i;
    std::uint64_t value = 0;
    // Reading stops at the first character that is not a digit, so "6th" is 6 and a word is 0.
    // Overflow wraps, as the arithmetic is unsigned.
    for (; i < token.size() && isAsciiDigit(token[i]); ++i) value = value * 10 + (token[i] - '0');
    return negative ? 0 - value : value;
}

// The number written in `token`, stored in the width of its field.
template <typename Field>
Field storedNumber(std::string_view token) {
    // The high bits go before any range check runs, so the checks judge the stored value: "300" in
    // an eight-bit field is 44, and "-1" is 255.
    return static_cast<Field>(decimalValue(token));
}

template <std::size_t N>
std::optional<int> findName(const std::array<std::string_view, N>& names, std::string_view token) {
    // The comparison is exact, including case, and the result counts from 0.
    const auto found = std::find(names.begin(), names.end(), token);
    if (found == names.end()) return std::nullopt;
    return int(found - names.begin());
}

constexpr bool inRange(int value, int first, int last) {
    return value >= first && value <= last;
}

// 24 becomes 2024 and 94 becomes 1994; a year outside 0 to 99, such as 1994, comes back unchanged.
std::int16_t expandTwoDigitYear(std::int16_t year) {
    if (inRange(year, 0, kLastYearOfThisCentury)) return std::int16_t(year + kThisCentury);
    if (inRange(year, kLastYearOfThisCentury + 1, kLastTwoDigitYear))
        return std::int16_t(year + kLastCentury);
    return year;
}

// Reads the tokens of one form in order and fills `date` field by field. A
// failed check or a missing token fails the form for good; the reading goes
// on, but accepted() stays false.
class FormReader {
public:
    FormReader(std::string_view text, MessageDate& date) : text_(text), date_(date) {}

    bool accepted() const { return accepted_; }
    // Once false, the flag stays false, so a form can run all its steps and ask for the verdict
    // once at the end.
    void require(bool condition) { accepted_ = accepted_ && condition; }

    // The next token, which may be empty at the end of the text.
    std::string next() {
        std::string token;
        // The returned bool is not needed here, because the token is left empty when the text has
        // run out.
        nextDateToken(text_, position_, token);
        return token;
    }

    // The next token, which must exist.
    std::string nextRequired() {
        std::string token = next();
        require(!token.empty());
        return token;
    }

    std::optional<int> dayName() { return dayName(nextRequired()); }
    std::optional<int> dayName(std::string_view token) {
        auto index = findName(kDayNames, token);
        require(index.has_value());
        return index;
    }

    void day() { day(nextRequired()); }
    void day(std::string_view token) {
        date_.day = storedNumber<std::uint8_t>(token);
        require(inRange(date_.day, kFirstDay, kLastDay));
    }

    void month() {
        const auto index = findName(kMonthNames, nextRequired());
        require(index.has_value());
        // Months count from 1, so index 0 is stored as 1. An unknown name stores 0, and the form
        // has failed by then.
        date_.month = std::uint8_t(index ? *index + 1 : 0);
    }

    // Takes both "94" and "1994" and sets no range, unlike the two stricter readers below.
    void anyYear() { date_.year = expandTwoDigitYear(storedNumber<std::int16_t>(nextRequired())); }

    void fullYear() {
        date_.year = storedNumber<std::int16_t>(nextRequired());
        require(inRange(date_.year, kFirstFullYear, kLastFullYear));
    }

    void twoDigitYear() {
        const auto year = storedNumber<std::int16_t>(nextRequired());
        // Checked before the century is added, since afterwards a written "94" and a written
        // "1994" would look the same.
        require(inRange(year, 0, kLastTwoDigitYear));
        date_.year = expandTwoDigitYear(year);
    }

    void hour() { hour(nextRequired()); }
    void hour(std::string_view token) {
        date_.hour = storedNumber<std::uint8_t>(token);
        require(inRange(date_.hour, 0, kLastHour));
    }

    void minute() {
        date_.minute = storedNumber<std::uint8_t>(nextRequired());
        require(inRange(date_.minute, 0, kLastMinute));
    }

    void second() {
        date_.second = storedNumber<std::uint8_t>(nextRequired());
        require(inRange(date_.second, 0, kLastSecond));
    }

    void weekdayMatches(std::optional<int> weekday) {
        // After a failed check the date may hold a month of 0 or a day out of range, so the day
        // number is computed only for an accepted form. A form without a weekday has nothing to
        // compare.
        if (!accepted_ || !weekday) return;
        // Needs day, month and year already read, so a form calls this after its last date field.
        // The index in kDayNames and the result of weekdayOf must count from the same day.
        require(weekdayOf(dayNumber(date_.day, date_.month, date_.year)) == *weekday);
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
    MessageDate& date_;
    bool accepted_ = true;
};

}  // namespace

bool parseDateFormA(std::string_view text, MessageDate& date) {
    FormReader form(text, date);
    std::string token = form.nextRequired();
    // The weekday is optional here: a first token that is no day name is kept and read as the day
    // of the month.
    const auto weekday = findName(kDayNames, token);
    if (weekday) token = form.nextRequired();
    form.day(token);
    form.month();
    form.anyYear();
    token = form.next();
    // Four characters are an hour and minute with no colon: "0830" gives 8, 30 and second 0, and
    // the form ends there. "8:30" arrives as "8" and "30" and takes the path below.
    if (token.size() == kCompactTimeLength) {
        date.hour = storedNumber<std::uint8_t>(token.substr(0, kCompactTimeFieldLength));
        date.minute = storedNumber<std::uint8_t>(token.substr(kCompactTimeFieldLength));
        date.second = 0;
        return form.accepted();
    }
    form.require(!token.empty());
    form.hour(token);
    form.minute();
    token = form.next();
    // Seconds may be left out, so the token after the minute can be a zone such as "GMT" or
    // "+0100", which sets the second to 0. A missing token also reads as 0. The zone itself is not
    // stored.
    const bool timeZone =
        !token.empty() && (isAsciiLetter(token[0]) || token[0] == '+' || token[0] == '-');
    date.second = timeZone ? 0 : storedNumber<std::uint8_t>(token);
    form.weekdayMatches(weekday);
    return form.accepted();
}

bool parseDateFormB(std::string_view text, MessageDate& date) {
    FormReader form(text, date);
    const auto weekday = form.dayName();
    form.day();
    form.month();
    form.fullYear();
    form.hour();
    form.minute();
    form.second();
    form.weekdayMatches(weekday);
    return form.accepted();
}

// The order C's asctime writes, "Sun Nov 6 08:49:37 1994", with the year last. Form A turns it
// down because "Nov" read as a day is 0.
bool parseDateFormC(std::string_view text, MessageDate& date) {
    FormReader form(text, date);
    const auto weekday = form.dayName();
    form.month();
    form.day();
    form.hour();
    form.minute();
    form.second();
    form.fullYear();
    form.weekdayMatches(weekday);
    return form.accepted();
}

bool parseDateFormD(std::string_view text, MessageDate& date) {
    FormReader form(text, date);
    // The first token must be there but may be any word; it is not compared with the date.
    form.nextRequired();
    form.day();
    form.month();
    form.twoDigitYear();
    form.hour();
    form.minute();
    form.second();
    return form.accepted();
}

bool nextDateToken(std::string_view text, std::size_t& position, std::string& token) {
    token.clear();
    // A position past the end is pulled back to it, so the call then reports no token.
    position = std::min(position, text.size());
    while (position < text.size() && !isTokenCharacter(text[position])) ++position;
    if (position == text.size()) return false;
    const std::size_t start = position;
    while (position < text.size() && isTokenCharacter(text[position])) ++position;
    // An overlong run is cut to the limit, yet `position` is already past all of it, so its tail
    // does not turn up as the next token.
    token.assign(text.substr(start, std::min(position - start, kMaxDateTokenLength)));
    return true;
}

bool parseMessageDate(std::string_view text, MessageDate& date) {
    // The first accepted form wins. Each form sets day, month, year, hour, minute and second
    // before it can succeed, so nothing from a rejected attempt remains in those fields.
    return parseDateFormA(text, date) || parseDateFormB(text, date) || parseDateFormC(text, date) ||
           parseDateFormD(text, date);
}

}  // namespace postvane
