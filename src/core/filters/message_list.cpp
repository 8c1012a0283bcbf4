/*
 * Creates the message list, counts its marks and records marks chosen by hand.
 */
#include "core/filters/message_list.h"

namespace postvane {

MessageList newMessageList() {
    return MessageList(kMessageListInitialCapacity, kMessageListGrowthStep);
}

int countMarked(const ItemList<MessageSummary>& messages) {
    int marked = 0;
    for (const MessageSummary& summary : messages) {
        if (summary.mark != DeletionMark::Unmarked) ++marked;
    }
    return marked;
}

void setMarkByHand(MessageSummary& summary, DeletionMark mark) {
    summary.mark = mark;
    // Set for Unmarked as well, so a mark cleared by hand also gives ByHand as its reason.
    summary.reason = reasonOf(MarkCause::ByHand);
}

}  // namespace postvane
