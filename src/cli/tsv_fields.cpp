#include "cli/tsv_fields.h"

#include "core/headers/display_decoding.h"
#include "core/session/display_texts.h"

namespace postvane {
namespace {

// The decoded text of a field the summary has; made here only for a summary
// that was not built from a header text.
std::optional<std::string> decodedField(const std::optional<std::string>& raw,
                                        const std::optional<std::string>& display,
                                        std::string (*decode)(std::string_view)) {
    if (!raw) return std::nullopt;
    return display ? *display : decode(*raw);
}

}  // namespace

std::string tsvLine(const MessageSummary& summary, TsvText text) {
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
    const bool decoded = text == TsvText::Decoded;
    line += escapeOptionalTsvField(
        decoded ? decodedField(summary.sender, summary.displaySender, decodeAddressText)
                : summary.sender);
    line += '\t';
    line += escapeOptionalTsvField(
        decoded ? decodedField(summary.subject, summary.displaySubject, decodeUnstructuredText)
                : summary.subject);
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
