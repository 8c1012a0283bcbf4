#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postvane {

// Fields of tab-separated lines that scripts read: the --tsv listing and the
// deletion log write them the same way.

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

}  // namespace postvane
