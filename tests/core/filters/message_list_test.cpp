/*
 * Checks an empty message list, the count of marked summaries and marking by hand. Each summary is
 * built on its own, given its mark and then moved into the list, which countMarked walks.
 */
#include "core/filters/message_list.h"

#include <gtest/gtest.h>

namespace postvane {
namespace {

TEST(MessageList, StartsEmptyWithTenSlotsGrowingByFive) {
    MessageList list = newMessageList();
    EXPECT_EQ(list.itemCount(), 0);
    EXPECT_EQ(list.capacity(), kMessageListInitialCapacity);
    EXPECT_EQ(list.growthStep(), kMessageListGrowthStep);
    EXPECT_EQ(countMarked(list), 0);
}

// Two of the four marks are Unmarked, so MarkedForDeletion and DeletedOnServer give 2.
TEST(CountMarked, CountsEveryMarkButUnmarked) {
    MessageList list = newMessageList();
    for (DeletionMark mark : {DeletionMark::Unmarked, DeletionMark::MarkedForDeletion,
                              DeletionMark::Unmarked, DeletionMark::DeletedOnServer}) {
        auto summary = std::make_unique<MessageSummary>();
        summary->mark = mark;
        list.append(std::move(summary));
    }
    EXPECT_EQ(countMarked(list), 2);
}

TEST(SetMarkByHand, ReplacesTheFiltersReasonEitherWay) {
    for (DeletionMark mark : {DeletionMark::MarkedForDeletion, DeletionMark::Unmarked}) {
        // The filter's reason goes in first, so unmarking by hand also has to overwrite it.
        MessageSummary summary;
        summary.reason = reasonOf(MarkCause::BannedDomain, "spam.biz");
        setMarkByHand(summary, mark);
        EXPECT_EQ(summary.mark, mark);
        EXPECT_EQ(summary.reason, reasonOf(MarkCause::ByHand));
    }
}

}  // namespace
}  // namespace postvane
