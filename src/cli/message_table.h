#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/filters/message_list.h"

namespace postvane {

// Blanks between two columns of the table.
inline constexpr std::size_t kColumnGap = 2;

// `text` made harmless for a terminal: valid UTF-8 characters and printable
// ASCII stay, every control character (C0, DEL, C1) and every byte that is
// not part of a valid UTF-8 sequence becomes '?', so that no header can move
// the cursor, recolour or retitle the user's terminal.
std::string terminalSafeText(std::string_view text);

// The columns a terminalSafeText result takes on a terminal, as
// displayColumns counts them: a Chinese or Japanese character two, a
// combining mark none.
std::size_t displayWidth(std::string_view text);

// Whether the table has a last column with each message's reason.
enum class ReasonColumn { Without, With };
// Whether the table has a column that marks the new messages.
enum class NewColumn { Without, With };

// The listing as a readable table, one line per summary under a heading line,
// in the main window's columns: "Delete" (the marked or unmarked text),
// "From:", "Size" (right-aligned), "Date" and "Subject", each cell as the
// main window shows it after terminalSafeText, the columns padded to their
// widest cell in displayWidth's columns; with NewColumn::With a column
// "New" after them says "new" for each new message (MessageSummary::isNew);
// with ReasonColumn::With a last column "Why" holds each message's
// reasonText. An empty list gives the heading alone.
std::string messageTable(const MessageList& messages, ReasonColumn reasons = ReasonColumn::Without,
                         NewColumn news = NewColumn::Without);
// The same table of the summaries `shown` (none null), in their order.
std::string messageTable(std::span<const MessageSummary* const> shown, ReasonColumn reasons,
                         NewColumn news);

}  // namespace postvane
