#include "core/headers/header_text.h"

#include <algorithm>

#include "core/headers/substring_search.h"
#include "core/headers/white_space.h"
#include "core/text/ascii_case.h"

namespace postvane {
namespace {

// A line ends in CR LF; the scan steps over both without looking at the LF.
constexpr std::size_t kLineEndLength = 2;

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads the name of the field at `position` and moves `position` past its
// colon. nullopt (position unchanged) when no colon comes within
// kMaxHeaderNameLength characters and before the end of the text.
std::optional<std::string_view> readFieldName(std::string_view text, std::size_t& position) {
    const std::string_view window = text.substr(position, kMaxHeaderNameLength + 1);
    const std::size_t colon = window.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    position += colon + 1;
    return window.substr(0, colon);
}

// Skips blanks at `position`, returns the bytes up to the next CR and moves
// `position` over that CR and the byte after it, stopping at the end of the
// text. nullopt when no CR comes within kMaxHeaderValueLength characters and
// before the end of the text.
std::optional<std::string_view> readValueLine(std::string_view text, std::size_t& position) {
    while (position < text.size() && isBlank(text[position])) ++position;
    const std::string_view window = text.substr(position, kMaxHeaderValueLength + 1);
    const std::size_t cr = window.find('\r');
    if (cr == std::string_view::npos) return std::nullopt;
    position = std::min(position + cr + kLineEndLength, text.size());
    return window.substr(0, cr);
}

// Adds one line of a field's value, joined to what is there by one blank.
// Stops growing once the value is longer than any caller may see.
void appendValueLine(std::string& value, std::string_view line) {
    const std::string piece = trimWhiteSpace(line);
    if (piece.empty() || value.size() > kMaxWholeValueLength) return;
    if (!value.empty()) value += ' ';
    value += piece;
}

}  // namespace

void findWholeHeaderFields(std::span<const std::string_view> names, std::string_view text,
                           std::span<std::optional<std::string>> values) {
    std::size_t position = 0;
    std::size_t missing = names.size();
    while (missing > 0) {
        const auto fieldName = readFieldName(text, position);
        if (!fieldName) return;
        // Only the first field of each name counts.
        std::size_t wanted = names.size();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!values[i] && equalsIgnoringAsciiCase(*fieldName, names[i])) {
                wanted = i;
                break;
            }
        }
        std::string value;
        do {
            const auto line = readValueLine(text, position);
            if (!line) return;
            if (wanted < names.size()) appendValueLine(value, *line);
        } while (position < text.size() && isBlank(text[position]));
        if (wanted < names.size()) {
            if (value.size() > kMaxWholeValueLength) value.resize(kMaxWholeValueLength);
            values[wanted] = trimWhiteSpace(value);
            --missing;
        }
    }
}

std::optional<std::string> findHeaderField(std::string_view name, std::string_view text) {
    std::optional<std::string> value;
    findHeaderFields(std::span(&name, 1), text, std::span(&value, 1));
    return value;
}

void findHeaderFields(std::span<const std::string_view> names, std::string_view text,
                      std::span<std::optional<std::string>> values) {
    // The whole values cut give what a scan that stops at the limit gives:
    // the lines are joined the same way up to it.
    findWholeHeaderFields(names, text, values);
    for (std::optional<std::string>& value : values) {
        if (value && value->size() > kMaxHeaderValueLength) *value = cutHeaderValue(*value);
    }
}

std::string cutHeaderValue(std::string_view wholeValue) {
    return trimWhiteSpace(wholeValue.substr(0, kMaxHeaderValueLength));
}

std::optional<std::size_t> findHeaderBodySeparator(std::string_view text) {
    if (const std::size_t end = findSubstringEnd(text, "\r\n\r\n")) return end;
    if (const std::size_t end = findSubstringEnd(text, "\n\n")) return end;
    return std::nullopt;
}

}  // namespace postvane
