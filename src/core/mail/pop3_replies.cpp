/*
 * Decides when the bytes received so far make a complete POP3 reply, and reads the status word and
 * numbers out of one. The two test functions return the reply's length, or 0 to ask for more
 * bytes. The status functions build on statusWord, whose result is a view into the caller's
 * buffer; statusLineTest and parseTwoNumbers subtract pointers to turn that view back into an
 * offset. The buffer must therefore outlive the view.
 */
#include "core/mail/pop3_replies.h"

#include <charconv>
#include <climits>

#include "core/headers/substring_search.h"
#include "core/text/ascii_case.h"

namespace postvane {
namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Narrower than isWhiteSpace: a tab does not end a status word, so "+OK\t5" is one word and
// matches neither status.
bool isWordEnd(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && isWhiteSpace(text[at])) ++at;
    return at;
}

std::size_t skipWord(std::string_view text, std::size_t at) {
    while (at < text.size() && !isWhiteSpace(text[at])) ++at;
    return at;
}

// A signed decimal number from the leading digits of `word`; 0 without digits.
// Values beyond the range of long are held at its limit.
long leadingNumber(std::string_view word) {
    // from_chars accepts a minus but no plus, so one plus is dropped first. "+-5" keeps its plus
    // and reads as 0, not -5.
    if (word.size() > 1 && word.front() == '+' && word[1] != '-') word.remove_prefix(1);
    long value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error == std::errc::result_out_of_range) {
        return !word.empty() && word.front() == '-' ? LONG_MIN : LONG_MAX;
    }
    return error == std::errc() ? value : 0;
}

std::size_t findEnd(std::string_view text, std::string_view pattern) {
    return findSubstringEnd(text, pattern);
}

}  // namespace

std::string_view statusWord(std::string_view reply) {
    std::size_t start = skipWhiteSpace(reply, 0);
    std::size_t end = start;
    while (end < reply.size() && !isWordEnd(reply[end])) ++end;
    // For blank input this is an empty view at the end of reply, so callers can still subtract
    // pointers.
    return reply.substr(start, end - start);
}

bool statusIsOk(std::string_view reply) {
    return equalsIgnoringAsciiCase(statusWord(reply), kStatusOk);
}

bool startsWithStatusWord(std::string_view reply) {
    const std::string_view word = statusWord(reply);
    return equalsIgnoringAsciiCase(word, kStatusOk) || equalsIgnoringAsciiCase(word, kStatusErr);
}

std::size_t statusLineTest(const char* data, std::size_t length, void* /*context*/) {
    if (length < kMinStatusBytes) return 0;
    std::string_view reply(data, length);
    std::string_view word = statusWord(reply);
    if (!equalsIgnoringAsciiCase(word, kStatusOk) && !equalsIgnoringAsciiCase(word, kStatusErr)) {
        return length;
    }
    // The line end is looked for from the status word on, so that blank lines
    // before it never make the reply end before bytes already taken.
    std::size_t from = static_cast<std::size_t>(word.data() - data);
    std::string_view line = reply.substr(from);
    // CR LF is sought in everything received before a bare LF counts: "+OK\nab\r\n" gives 8, not
    // 4.
    if (std::size_t end = findEnd(line, "\r\n")) return from + end;
    if (std::size_t end = findEnd(line, "\n")) return from + end;
    return 0;
}

std::size_t dataBlockTest(const char* data, std::size_t length, void* /*context*/) {
    std::string_view block(data, length);
    // Preference beats position: "a\n.\nb\r\n.\r\n" ends at 10, not at 4.
    for (std::string_view terminator : kDataBlockTerminators) {
        if (std::size_t end = findEnd(block, terminator)) return end;
    }
    return 0;
}

TwoNumbers parseTwoNumbers(std::string_view reply) {
    TwoNumbers numbers;
    std::string_view word = statusWord(reply);
    if (word != kStatusOk) return numbers;
    // In "+OK 2 320\r\n" this is 3; the first word spans 4 to 5, the second 6 to 9. A missing word
    // leaves an empty range, which reads as 0.
    std::size_t at = static_cast<std::size_t>(word.data() - reply.data()) + word.size();
    at = skipWhiteSpace(reply, at);
    std::size_t end = skipWord(reply, at);
    numbers.first = leadingNumber(reply.substr(at, end - at));
    at = skipWhiteSpace(reply, end);
    end = skipWord(reply, at);
    numbers.second = leadingNumber(reply.substr(at, end - at));
    return numbers;
}

}  // namespace postvane
