#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace postvane {

// Longest field name that may stand before the colon of a header field.
inline constexpr std::size_t kMaxHeaderNameLength = 49;
// Longest value line (after its leading blanks, before its CR), and longest
// value findHeaderField hands back.
inline constexpr std::size_t kMaxHeaderValueLength = 249;

// Looks for the first header field called `name` (ASCII letters compared
// without regard to case; the name must stand exactly as written before the
// colon) and returns its value, trimmed. A folded field gives its lines joined
// with single blanks, cut to kMaxHeaderValueLength characters.
// Returns nullopt when no such field comes before the scan gives up: a name of
// more than kMaxHeaderNameLength characters, a value line of more than
// kMaxHeaderValueLength characters or one without CR ends the scan. Lines must
// end in CR LF. Never reads beyond text.size(); NUL is an ordinary byte.
std::optional<std::string> findHeaderField(std::string_view name, std::string_view text);

// The longest value findWholeHeaderFields hands back: enough for any subject
// a person writes, in encoded words, and still a bound on the work.
inline constexpr std::size_t kMaxWholeValueLength = 4096;

// findHeaderField for each of `names` at once, in one scan of `text`: entry i
// of the result is what findHeaderField(names[i], text) returns.
void findHeaderFields(std::span<const std::string_view> names, std::string_view text,
                      std::span<std::optional<std::string>> values);

// findHeaderFields, but a folded field's lines are joined up to
// kMaxWholeValueLength characters instead of kMaxHeaderValueLength (which
// still bounds each line). cutHeaderValue of a value found so is what
// findHeaderFields gives.
void findWholeHeaderFields(std::span<const std::string_view> names, std::string_view text,
                           std::span<std::optional<std::string>> values);

// `wholeValue`, from findWholeHeaderFields, cut to kMaxHeaderValueLength
// characters and trimmed, as findHeaderField hands it back.
std::string cutHeaderValue(std::string_view wholeValue);

template <std::size_t Count>
std::array<std::optional<std::string>, Count> findHeaderFields(
    const std::array<std::string_view, Count>& names, std::string_view text) {
    std::array<std::optional<std::string>, Count> values;
    findHeaderFields(names, text, values);
    return values;
}

template <std::size_t Count>
std::array<std::optional<std::string>, Count> findWholeHeaderFields(
    const std::array<std::string_view, Count>& names, std::string_view text) {
    std::array<std::optional<std::string>, Count> values;
    findWholeHeaderFields(names, text, values);
    return values;
}

// Returns the index just past the first "\r\n\r\n" of `text`, or when there is
// none the index just past its first "\n\n"; nullopt when it holds neither.
std::optional<std::size_t> findHeaderBodySeparator(std::string_view text);

}  // namespace postvane
