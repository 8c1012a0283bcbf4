// Any text as the value of a "Date" field. Besides the sanitizers' checks, an
// accepted date must have a real day and month, parseMessageDate must agree
// with the four forms, and the tokens must stay within their limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/headers/date_parser.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkTokens(std::string_view text) {
    std::size_t position = 0;
    std::string token;
    while (postvane::nextDateToken(text, position, token)) {
        check(!token.empty() && token.size() <= postvane::kMaxDateTokenLength);
        check(position <= text.size());
    }
    check(token.empty() && position == text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkTokens(text);
    postvane::MessageDate date;
    const bool accepted = postvane::parseMessageDate(text, date);
    if (accepted) {
        check(date.day >= 1 && date.day <= 31);
        check(date.month >= 1 && date.month <= 12);
    }
    postvane::MessageDate scratch;
    const bool anyForm =
        postvane::parseDateFormA(text, scratch) || postvane::parseDateFormB(text, scratch) ||
        postvane::parseDateFormC(text, scratch) || postvane::parseDateFormD(text, scratch);
    check(anyForm == accepted);
    return 0;
}
