#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/headers/message_summary.h"

namespace postvane {

// How a field that is absent (no such header field) is written, apart from
// an empty one.
inline constexpr std::string_view kTsvAbsentField = "\\N";

// `text` with every backslash written "\\", tab "\t", CR "\r" and LF "\n",
// so that a field never holds a separator, and every other C0 control byte
// and DEL as "\xHH" (two lower-case hex digits). Other bytes (UTF-8 and any
// other 8-bit byte) pass unchanged.
std::string escapeTsvField(std::string_view text);

// escapeTsvField of the text, or kTsvAbsentField when there is none.
std::string escapeOptionalTsvField(const std::optional<std::string>& text);

// One line of the --tsv listing, LF included: the message number, "1" when
// marked and "0" when not, the size in bytes, the size cell text, the date
// cell text (empty when the message has no date), the sender and the
// subject, separated by tabs.
std::string tsvLine(const MessageSummary& summary);

// `line` (one ending in LF, as tsvLine gives) with `field` escaped
// (escapeTsvField) as one more field at its end.
std::string withTsvField(std::string line, std::string_view field);

}  // namespace postvane
