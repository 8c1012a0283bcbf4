#pragma once

#include "core/headers/message_summary.h"
#include "core/settings/item_list.h"

namespace postvane {

inline constexpr int kMessageListInitialCapacity = 10;
inline constexpr int kMessageListGrowthStep = 5;

// The listed messages, in server order. Summaries are never stored in a file,
// so the list has no write or read callback.
using MessageList = ItemList<MessageSummary>;

// An empty message list with the program's capacity and growth step.
MessageList newMessageList();

// The number of summaries whose mark is anything but Unmarked; 0 for an
// empty list.
int countMarked(const ItemList<MessageSummary>& messages);

// Gives the summary the mark the user chose for it alone, with ByHand as its
// reason.
void setMarkByHand(MessageSummary& summary, DeletionMark mark);

}  // namespace postvane
