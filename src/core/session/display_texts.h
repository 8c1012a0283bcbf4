#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/filters/filter_set.h"
#include "core/headers/message_date.h"
#include "core/headers/message_summary.h"
#include "core/session/new_messages.h"
#include "core/text/attempt.h"

namespace postvane {

// Entries of the text table the message list and the window's labels show.

// Sizes from this many bytes on are shown in kilobytes.
inline constexpr std::int32_t kBytesPerKilobyte = 1024;

// The "Size" cell: "<n> b" below 1024 bytes, else whole kilobytes and the
// truncated tenth, "<k>.<t> Kb" (1023 -> "1023 b", 2047 -> "1.9 Kb").
std::string sizeCellText(std::int32_t size);

// The "Date" cell: "<day> <Mon> <year> - <h>:<m>:<s>", nothing padded, for a
// month of 1 to 12; the no-date text for any other month, whatever the other
// fields hold.
std::string dateCellText(const MessageDate& date);

// The "Delete" cell: the marked text for any mark but Unmarked, else the
// unmarked text.
std::string markCellText(DeletionMark mark);

// A "From:" or "Subject" cell: the text unchanged, empty when absent.
std::string optionalCellText(const std::optional<std::string>& text);

// The window caption "<title> - <host>" while connected (host given), else
// "<title> - <not-connected text>".
std::string windowCaptionText(std::string_view title, const std::optional<std::string>& host);

// The filter label: its format filled with the on or off word of the
// friendly-domains, banned-domains and rejection-rules filters, in that order.
std::string filterLabelText(const FilterSet& filters);

// The caption of the message group: empty without an open connection, else
// the message-count format with `count`.
std::string messageCountText(bool connectionOpen, int count);
// The same with how many of them are new (", N new" after the count) when
// any is.
std::string messageCountText(bool connectionOpen, int count, int newCount);
// How many listed messages are new.
int countNew(const MessageList& messages);

// The note for `note`, one line without an end; the account's file
// `seenPath` fills in what it names.
std::string newsNoteText(NewsNote note, std::string_view seenPath);

// What a failed save tells the user: its format filled with the file's path
// and the system's words for `error` (an errno value).
std::string saveFailedText(std::string_view path, const Attempt& save);

}  // namespace postvane
