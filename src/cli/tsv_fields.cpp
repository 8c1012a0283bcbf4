#include "cli/tsv_fields.h"

#include "core/session/display_texts.h"

namespace postvane {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr char kHexDigits[] = "0123456789abcdef";

// A control byte is written as "\xHH" so that a listing shown with cat can
// neither drive the terminal nor, with a NUL, cut the line for other tools.
void appendHexEscape(std::string& field, unsigned char byte) {
    field += "\\x";
    field += kHexDigits[byte >> 4];
    field += kHexDigits[byte & 0x0F];
}

}  // namespace

std::string escapeTsvField(std::string_view text) {
    std::string field;
    field.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                field += "\\\\";
                break;
            case '\t':
                field += "\\t";
                break;
            case '\r':
                field += "\\r";
                break;
            case '\n':
                field += "\\n";
                break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < kFirstPrintable || byte == kDelete) {
                    appendHexEscape(field, byte);
                } else {
                    field += c;
                }
            }
        }
    }
    return field;
}

std::string escapeOptionalTsvField(const std::optional<std::string>& text) {
    return text ? escapeTsvField(std::string_view(*text)) : std::string(kTsvAbsentField);
}

std::string tsvLine(const MessageSummary& summary) {
    const bool marked = summary.mark != DeletionMark::Unmarked;
    // The date cell's no-date text stays out: a date field is empty instead.
    const bool dated = summary.date.month >= 1 && summary.date.month <= kMonthsPerYear;
    const std::string date = dated ? dateCellText(summary.date) : "";
    std::string line = std::to_string(summary.number);
    line += '\t';
    line += marked ? '1' : '0';
    line += '\t';
    line += std::to_string(summary.size);
    line += '\t';
    line += escapeTsvField(sizeCellText(summary.size));
    line += '\t';
    line += escapeTsvField(date);
    line += '\t';
    line += escapeOptionalTsvField(summary.sender);
    line += '\t';
    line += escapeOptionalTsvField(summary.subject);
    line += '\n';
    return line;
}

std::string withTsvField(std::string line, std::string_view field) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    line += '\t';
    line += escapeTsvField(field);
    line += '\n';
    return line;
}

}  // namespace postvane
