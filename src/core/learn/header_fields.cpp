/*
 * Splits a raw header block into fields in one pass, line by line. headerFields cuts the block to
 * its byte limit, then treats each line as the end of the header, a continuation or a new field,
 * and appendValue joins the pieces of a value under the value limit. Field names are views into
 * the caller's block, which must outlive the result; values are copies.
 */
#include "core/learn/header_fields.h"

#include <algorithm>

namespace postvane {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (isBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A field name: printable ASCII without blanks or a colon (RFC 5322).
bool isFieldName(std::string_view name) {
    // all_of is true for an empty range, so a line that starts with a colon has to be refused
    // here.
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > ' ' && byte < 0x7F && c != ':';
    });
}

void appendValue(std::string& value, std::string_view part) {
    part = trimmed(part);
    if (part.empty() || value.size() >= kMaxTokenisedValueBytes) return;
    if (!value.empty()) value += ' ';
    // The joining blank counts towards the limit: a value of 4095 bytes takes the blank as its
    // last byte and nothing of `part`.
    value.append(
        part.substr(0, kMaxTokenisedValueBytes - std::min(value.size(), kMaxTokenisedValueBytes)));
}

}  // namespace

std::vector<HeaderField> headerFields(std::string_view block) {
    std::vector<HeaderField> fields;
    block = block.substr(0, kMaxTokenisedBlockBytes);
    bool inField = false;  // a continuation line belongs to the last field
    while (!block.empty()) {
        const std::size_t end = block.find('\n');
        const std::string_view line = block.substr(0, end);
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
        // This comes before line.front() is read, which needs a line that is not empty. A line of
        // blanks only is a continuation and does not end the header.
        if (line.empty() || line == "\r") break;
        if (isBlank(line.front())) {
            // After a line that was passed over, its folded lines are dropped too, so they cannot
            // end up in the field before it.
            if (inField) appendValue(fields.back().value, line);
            continue;
        }
        const std::size_t colon = line.find(':');
        inField = colon != std::string_view::npos && isFieldName(line.substr(0, colon));
        if (!inField) continue;
        // Tested only when another field starts, so the last field allowed still gets its folded
        // lines.
        if (fields.size() == kMaxTokenisedFields) break;
        fields.push_back(HeaderField{line.substr(0, colon), {}});
        appendValue(fields.back().value, line.substr(colon + 1));
    }
    return fields;
}

}  // namespace postvane
