/*
 * Joins soft-broken lines in one pass: each line is split into quote depth, content and a soft
 * flag, and the depth and flag kept from the line before decide whether it continues that line.
 */
#include "core/headers/flowed_text.h"

namespace postvane {

namespace {

constexpr std::string_view kSignatureSeparator = "-- ";

struct FlowedLine {
    std::size_t depth = 0;     // how many '>' it starts with
    std::string_view content;  // after them and the stuffed blank
    bool soft = false;         // it ends in a blank: the next line continues it
};

FlowedLine readLine(std::string_view line) {
    FlowedLine read;
    while (read.depth < line.size() && line[read.depth] == '>') ++read.depth;
    read.content = line.substr(read.depth);
    // Only one blank goes, and before the soft test, so a line of a single blank becomes empty and
    // is not soft.
    if (read.content.starts_with(' ')) read.content.remove_prefix(1);
    read.soft = read.content.ends_with(' ') && read.content != kSignatureSeparator;
    return read;
}

}  // namespace

std::string unflowedText(std::string_view text, bool deleteSpace) {
    std::string unflowed;
    unflowed.reserve(text.size());
    bool open = false;  // the last line written continues
    std::size_t openDepth = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        // A CR left here would hide the trailing blank that makes a line soft.
        if (line.ends_with('\r')) line.remove_suffix(1);
        FlowedLine read = readLine(line);
        if (open && read.depth != openDepth) unflowed += '\n';
        // A continued line gets no second prefix: "> a " then "> b" gives "> a b".
        if (!open || read.depth != openDepth) {
            unflowed.append(read.depth, '>');
            if (read.depth > 0) unflowed += ' ';
        }
        if (read.soft && deleteSpace) read.content.remove_suffix(1);
        unflowed += read.content;
        open = read.soft;
        openDepth = read.depth;
        if (!open) unflowed += '\n';
    }
    // A soft last line has not had its LF yet.
    if (open) unflowed += '\n';
    return unflowed;
}

}  // namespace postvane
