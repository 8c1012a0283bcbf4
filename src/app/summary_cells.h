#pragma once

#include <cstdint>
#include <string>

#include "headers/message_date.h"
#include "headers/message_summary.h"

namespace postvane {

// Entries of the text table the message list's cells show.
inline constexpr int kNoDateText = 34;
inline constexpr int kMarkedText = 113;
inline constexpr int kUnmarkedText = 114;

// Sizes from this many bytes on are shown in kilobytes.
inline constexpr std::int32_t kBytesPerKilobyte = 1024;

// The "Size" cell: "<n> b" below 1024 bytes, else whole kilobytes and the
// truncated tenth, "<k>.<t> Kb" (1023 -> "1023 b", 2047 -> "1.9 Kb").
std::string sizeCellText(std::int32_t size);

// True when the date's month is 1 to 12: the message had a date.
bool hasMessageDate(const MessageDate& date);

// The "Date" cell: "<day> <Mon> <year> - <h>:<m>:<s>", nothing padded, for a
// month of 1 to 12; the no-date text for any other month, whatever the other
// fields hold.
std::string dateCellText(const MessageDate& date);

// The "Delete" cell: the marked text for any mark but Unmarked, else the
// unmarked text.
std::string markCellText(DeletionMark mark);

}  // namespace postvane
