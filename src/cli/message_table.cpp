/*
 * Lays message summaries out as an aligned text table and cleans text for display on a terminal.
 * Each summary first becomes a row of cleaned strings, then the widest cell of each column is
 * measured, and only then are the lines put together. Cleaning has to come before measuring,
 * because a replaced character can change a cell's width. Widths are counted in terminal columns
 * and not in bytes, so non-Latin text lines up too.
 */
#include "cli/message_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/filters/reason_text.h"
#include "core/session/display_texts.h"
#include "core/text/display_width.h"
#include "core/text/own_texts.h"

namespace postvane {
namespace {

// Index of the size cell in a row, which must match both kColumnCaptions and cellsOf. Optional
// columns are added behind the five fixed ones, so it holds with or without them.
constexpr std::size_t kSizeColumn = 2;
// The original's column captions; the reason's is an own text.
constexpr std::array<std::string_view, 5> kColumnCaptions = {"Delete", "From:", "Size", "Date",
                                                             "Subject"};
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

using Row = std::vector<std::string>;

// The length of the valid UTF-8 sequence at the start of `text` and its code
// point, or 0 when the bytes there are not one.
std::size_t utf8Sequence(std::string_view text, char32_t& codePoint) {
    // The cast to unsigned matters: where char is signed, bytes from 0x80 up would be negative and
    // the comparisons below would go wrong. The text must not be empty, as byte 0 is read
    // unconditionally.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // The lead byte's high bits give the length and its low bits begin the code point. For the
    // bytes C3 A9 the lead leaves 3, and the next byte adds 0x29: (3 << 6) | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so a control
    // character cannot hide in a longer sequence.
    if (codePoint < minimum || codePoint > kLastCodePoint) return 0;
    if (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate) return 0;
    return length;
}

bool isControl(char32_t codePoint) {
    return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= kFirstC1 && codePoint <= kLastC1);
}

// The order and number of cells must match the heading row built in messageTable, which indexes
// every row by the heading's column count.
Row cellsOf(const MessageSummary& summary, ReasonColumn reasons, NewColumn news) {
    Row cells{terminalSafeText(markCellText(summary.mark)), terminalSafeText(shownSender(summary)),
              terminalSafeText(sizeCellText(summary.size)),
              terminalSafeText(dateCellText(summary.date)),
              terminalSafeText(shownSubject(summary))};
    if (news == NewColumn::With) cells.emplace_back(summary.isNew ? ownText(OwnText::NewMark) : "");
    if (reasons == ReasonColumn::With) cells.push_back(terminalSafeText(reasonText(summary)));
    return cells;
}

void appendPadded(std::string& line, const std::string& cell, std::size_t width, bool rightAlign) {
    // The min keeps the unsigned subtraction from wrapping if a cell is wider than the column. A
    // cell of 4 columns in a width of 6 gets 2 blanks.
    std::string padding(width - std::min(width, displayWidth(cell)), ' ');
    line += rightAlign ? padding + cell : cell + padding;
}

}  // namespace

std::string terminalSafeText(std::string_view text) {
    std::string safe;
    // The result is never longer than the input, since a '?' replaces at least one byte.
    safe.reserve(text.size());
    while (!text.empty()) {
        char32_t codePoint = 0;
        std::size_t length = utf8Sequence(text, codePoint);
        // A control character encoded in two bytes, such as C2 85, becomes a single '?'. An
        // invalid byte has length 0, which is raised to 1 so that the loop advances; a cut-off E2
        // 82 therefore gives two.
        if (length == 0 || isControl(codePoint)) {
            safe += '?';
            length = std::max<std::size_t>(length, 1);
        } else {
            safe += text.substr(0, length);
        }
        text.remove_prefix(length);
    }
    return safe;
}

std::size_t displayWidth(std::string_view text) {
    return displayColumns(text);
}

std::string messageTable(const MessageList& messages, ReasonColumn reasons, NewColumn news) {
    // Holds pointers into `messages`, used only during this call, so that both overloads share one
    // layout without copying summaries.
    std::vector<const MessageSummary*> shown;
    shown.reserve(static_cast<std::size_t>(messages.itemCount()));
    for (const MessageSummary& summary : messages) shown.push_back(&summary);
    return messageTable(shown, reasons, news);
}

std::string messageTable(std::span<const MessageSummary* const> shown, ReasonColumn reasons,
                         NewColumn news) {
    std::vector<Row> rows;
    rows.emplace_back(kColumnCaptions.begin(), kColumnCaptions.end());
    if (news == NewColumn::With) rows.front().emplace_back(ownText(OwnText::NewColumn));
    if (reasons == ReasonColumn::With) rows.front().emplace_back(ownText(OwnText::WhyColumn));
    for (const MessageSummary* summary : shown) rows.push_back(cellsOf(*summary, reasons, news));

    const std::size_t columnCount = rows.front().size();
    std::vector<std::size_t> widths(columnCount, 0);
    // The heading row is measured too, so a column is never narrower than its caption: the first
    // is at least the 6 columns of "Delete".
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < columnCount; ++column) {
            widths[column] = std::max(widths[column], displayWidth(row[column]));
        }
    }
    std::string table;
    for (const Row& row : rows) {
        std::string line;
        // Stops before the last column, which is added unpadded because nothing has to line up
        // behind it.
        for (std::size_t column = 0; column + 1 < columnCount; ++column) {
            appendPadded(line, row[column], widths[column], column == kSizeColumn);
            line.append(kColumnGap, ' ');
        }
        line += row[columnCount - 1];
        // No trailing blanks when the last cell is empty.
        line.erase(line.find_last_not_of(' ') + 1);
        table += line;
        table += '\n';
    }
    return table;
}

}  // namespace postvane
