// What a listing finds new, and what the account's file keeps after it.

#include "core/session/new_messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/session/seen_ids_file.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

// A listing of messages 1..n with the ids `ids` (message k has ids[k-1]).
struct Listing {
    MessageList messages = newMessageList();
    ServerIds server;

    explicit Listing(const std::vector<std::string>& ids, UidlProblem problem = UidlProblem::None) {
        server.answer = UidlAnswer::Listed;
        server.ids.problem = problem;
        for (std::size_t at = 0; at < ids.size(); ++at) {
            auto summary = std::make_unique<MessageSummary>();
            summary->number = static_cast<std::int32_t>(at + 1);
            messages.append(std::move(summary));
            server.ids.byNumber.emplace(static_cast<long>(at + 1), ids[at]);
        }
    }
    std::vector<std::string> newIds() const {
        std::vector<std::string> fresh;
        for (const MessageSummary& summary : messages) {
            if (summary.isNew) fresh.push_back(summary.uniqueId.value_or("?"));
        }
        return fresh;
    }
};

class NewMessagesTest : public ::testing::Test {
protected:
    News take(Listing& listing, SeenRule rule = SeenRule::ListingIsSeen) {
        return takeNews(path_, listing.messages, listing.server, rule);
    }
    SeenIds kept() const { return readSeenIds(path_).ids; }

    test::TempDir dir_;
    std::string path_ = dir_.file("postvane-seen-3.txt");
};

TEST_F(NewMessagesTest, EverythingIsNewOnceThenSeenAndGoneIdsAreDropped) {
    Listing first({"a", "b"});
    const News news = take(first);
    EXPECT_TRUE(news.known);
    EXPECT_EQ(news.count, 2);
    EXPECT_EQ(first.newIds(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(kept(), (SeenIds{"a", "b"}));

    // "a" was deleted elsewhere, "c" arrived.
    Listing second({"b", "c"});
    EXPECT_EQ(take(second).count, 1);
    EXPECT_EQ(second.newIds(), std::vector<std::string>{"c"});
    EXPECT_EQ(kept(), (SeenIds{"b", "c"}));
    EXPECT_TRUE(take(second).notes.empty());
}

// Asking what is new changes nothing: the next look shows the same news.
TEST_F(NewMessagesTest, OnlyAskingWritesNothing) {
    Listing first({"a"});
    take(first);
    Listing asked({"a", "b"});
    EXPECT_EQ(take(asked, SeenRule::OnlyAsking).count, 1);
    EXPECT_EQ(kept(), SeenIds{"a"});
    Listing looked({"a", "b"});
    EXPECT_EQ(take(looked).count, 1);
    EXPECT_EQ(kept(), (SeenIds{"a", "b"}));
    std::filesystem::remove(path_);
    Listing fresh({"x"});
    take(fresh, SeenRule::OnlyAsking);
    EXPECT_FALSE(std::filesystem::exists(path_));
}

// Ids that cannot be trusted tell nothing new and leave the file alone; a
// list cut short adds what it listed but drops nothing it did not list.
TEST_F(NewMessagesTest, UntrustedIdsLeaveTheFileAsItWas) {
    Listing first({"a", "b"});
    take(first);
    struct Case {
        UidlAnswer answer;
        UidlProblem problem;
        NewsNote note;
    };
    const Case kCases[] = {
        {UidlAnswer::NotAsked, UidlProblem::None, NewsNote::NoUniqueIds},
        {UidlAnswer::Refused, UidlProblem::None, NewsNote::UidlRefused},
        {UidlAnswer::Listed, UidlProblem::Malformed, NewsNote::UidlMalformed},
        {UidlAnswer::Listed, UidlProblem::Repeated, NewsNote::UidlRepeated},
    };
    for (const Case& c : kCases) {
        Listing listing({"c"});
        listing.server.answer = c.answer;
        listing.server.ids.problem = c.problem;
        const News news = take(listing);
        EXPECT_FALSE(news.known);
        EXPECT_EQ(news.notes, std::vector<NewsNote>{c.note});
        EXPECT_EQ(listing.newIds().size(), 0u);
        EXPECT_EQ(kept(), (SeenIds{"a", "b"}));
    }
    Listing cut({"c"}, UidlProblem::Cut);
    const News news = take(cut);
    EXPECT_EQ(news.count, 1);
    EXPECT_EQ(news.notes, std::vector<NewsNote>{NewsNote::UidlCut});
    EXPECT_EQ(kept(), (SeenIds{"a", "b", "c"}));
}

TEST_F(NewMessagesTest, ADamagedFileMakesEverythingNewOnceAndIsReplaced) {
    std::ofstream(path_) << "not ours\n";
    Listing listing({"a"});
    const News news = take(listing);
    EXPECT_EQ(news.count, 1);
    EXPECT_EQ(news.notes, std::vector<NewsNote>{NewsNote::SeenUnreadable});
    EXPECT_EQ(readSeenIds(path_).outcome, SeenRead::Read);
    EXPECT_EQ(kept(), SeenIds{"a"});
}

// A server whose ids all changed at once cannot be told from a mailbox
// emptied and filled elsewhere; either way the user hears of it.
TEST_F(NewMessagesTest, AllSeenIdsGoneAtOnceIsNoted) {
    Listing first({"a", "b"});
    take(first);
    Listing changed({"A", "B"});
    const News news = take(changed);
    EXPECT_EQ(news.count, 2);
    EXPECT_EQ(news.notes, std::vector<NewsNote>{NewsNote::AllSeenGone});
}

// A background check's look: seen as after a listing of the user's, but a
// server whose ids all changed tells nothing new and leaves the file alone.
TEST_F(NewMessagesTest, ACheckMakesSeenUnlessEverySeenIdIsGone) {
    Listing first({"a", "b"});
    EXPECT_EQ(take(first, SeenRule::CheckIsSeen).count, 2);
    EXPECT_EQ(kept(), (SeenIds{"a", "b"}));
    Listing more({"a", "b", "c"});
    EXPECT_EQ(take(more, SeenRule::CheckIsSeen).count, 1);
    EXPECT_EQ(kept(), (SeenIds{"a", "b", "c"}));

    const std::string before = test::readFileBytes(path_);
    Listing changed({"A", "B", "C"});
    const News news = take(changed, SeenRule::CheckIsSeen);
    EXPECT_FALSE(news.known);
    EXPECT_EQ(news.count, 0);
    EXPECT_TRUE(changed.newIds().empty());
    EXPECT_EQ(news.notes, std::vector<NewsNote>{NewsNote::AllSeenGone});
    EXPECT_EQ(test::readFileBytes(path_), before);
}

TEST_F(NewMessagesTest, AMessageWithoutAnIdIsNotNewAndAFailedSaveIsTold) {
    Listing listing({"a"});
    listing.server.ids.byNumber.clear();
    EXPECT_EQ(take(listing).count, 0);
    EXPECT_FALSE(listing.messages.itemAt(0)->uniqueId.has_value());

    const std::string nowhere = dir_.file("missing-dir/postvane-seen-3.txt");
    Listing other({"a"});
    const News news = takeNews(nowhere, other.messages, other.server, SeenRule::ListingIsSeen);
    EXPECT_EQ(news.count, 1);
    ASSERT_TRUE(news.saveFailure.has_value());
    EXPECT_FALSE(news.saveFailure->succeeded());
    // No stable id, no file: nothing to tell.
    EXPECT_FALSE(takeNews("", other.messages, other.server, SeenRule::ListingIsSeen).known);
}

}  // namespace
}  // namespace postvane
