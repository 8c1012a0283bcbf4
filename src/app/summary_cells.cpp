/*
 * Turns a message's size, date and deletion mark into the texts of its list cells.
 */
#include "app/summary_cells.h"

#include "app/text_table.h"

namespace postvane {
namespace {

constexpr long kTenths = 10;

}  // namespace

std::string sizeCellText(std::int32_t size) {
    const long bytes = size;
    if (bytes < kBytesPerKilobyte) return std::to_string(bytes) + " b";
    const long whole = bytes / kBytesPerKilobyte;
    // Multiplying before dividing keeps the tenth, which integer division would otherwise lose:
    // 5000 bytes leave 904 over 4 kilobytes, and 9040 / 1024 gives 8, so "4.8 Kb".
    const long tenths = (bytes % kBytesPerKilobyte) * kTenths / kBytesPerKilobyte;
    return std::to_string(whole) + "." + std::to_string(tenths) + " Kb";
}

bool hasMessageDate(const MessageDate& date) {
    return date.month >= 1 && date.month <= kMonthsPerYear;
}

std::string dateCellText(const MessageDate& date) {
    if (!hasMessageDate(date)) return textEntry(kNoDateText);
    std::string text = std::to_string(date.day);
    text += ' ';
    // The check above keeps this index within 0 to 11.
    text += kMonthNames[date.month - 1u];
    text += ' ' + std::to_string(date.year) + " - " + std::to_string(date.hour) + ":" +
            std::to_string(date.minute) + ":" + std::to_string(date.second);
    return text;
}

std::string markCellText(DeletionMark mark) {
    return textEntry(mark != DeletionMark::Unmarked ? kMarkedText : kUnmarkedText);
}

}  // namespace postvane
