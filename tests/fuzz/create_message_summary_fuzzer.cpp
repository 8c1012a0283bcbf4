// Header text as a server might send it: any bytes at all, in a buffer of
// exactly their size. Besides the sanitizers' checks, the summary must keep
// the text whole and hand back values within the field limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "core/headers/header_text.h"
#include "core/headers/message_summary.h"
#include "core/headers/white_space.h"
#include "core/text/utf8_text.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkValue(const std::optional<std::string>& value) {
    if (!value) return;
    check(value->size() <= postvane::kMaxHeaderValueLength);
    if (value->empty()) return;
    check(!postvane::isWhiteSpace(value->front()) && !postvane::isWhiteSpace(value->back()));
}

// An unreadable date asks the clock; a fixed one keeps the runs reproducible.
std::time_t fixedClock() {
    return std::time_t{784879951};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto summary = postvane::createMessageSummary(text, fixedClock);
    check(summary->headerText == text);
    checkValue(summary->sender);
    checkValue(summary->subject);
    // A display text exactly when there is a raw one, and always UTF-8.
    check(summary->displaySender.has_value() == summary->sender.has_value());
    check(summary->displaySubject.has_value() == summary->subject.has_value());
    check(postvane::isValidUtf8(summary->displaySender.value_or("")));
    check(postvane::isValidUtf8(summary->displaySubject.value_or("")));
    check(summary->date.month <= 12);
    if (const auto end = postvane::findHeaderBodySeparator(text)) check(*end <= size);
    return 0;
}
