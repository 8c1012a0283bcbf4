/*
 * Checks how a sender is compared with a text and how the matches in a list are marked.
 * senderDomain takes the part after the first '@', matchesSenderText compares a text with the
 * whole sender or with that part, and markBySender sets a given mark on the matching summaries.
 * listOfSenders builds the lists and marks reads the result back in list order.
 */
#include "core/filters/sender_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace postvane {
namespace {

struct DomainCase {
    std::string_view sender;
    // The return value expected of senderDomain; it tells "bob@", which has an empty domain, from
    // a text with no '@' at all.
    bool hasAt;
    std::string_view domain;
};

TEST(SenderDomain, IsEverythingAfterTheFirstAtCutTo99Bytes) {
    const std::string longDomain(120, 'd');
    // The domain is a plain tail of the sender, not a parsed address, so a closing '>' or a
    // comment after the address stays in it.
    const DomainCase cases[] = {
        {"bob@example.com", true, "example.com"},
        {"Bob Smith <bob@example.com>", true, "example.com>"},
        {"bob@example.com (Bob)", true, "example.com (Bob)"},
        {"a@b@c", true, "b@c"},
        {"bob@", true, ""},
        {"no address here", false, ""},
        {"", false, ""},
    };
    for (auto [sender, hasAt, expected] : cases) {
        // Starting from "stale" shows that the domain is emptied when there is no '@', not left as
        // it was.
        std::string domain = "stale";
        EXPECT_EQ(senderDomain(sender, domain), hasAt) << sender;
        EXPECT_EQ(domain, expected) << sender;
    }
    std::string domain;
    // Of the 120 bytes after the '@' the first 99 remain, and the call still returns true.
    EXPECT_TRUE(senderDomain("x@" + longDomain, domain));
    EXPECT_EQ(domain, longDomain.substr(0, kMaxSenderDomain));
}

struct MatchCase {
    std::string_view sender;
    std::string_view text;
    bool matches;
};

TEST(MatchesSenderText, ComparesAddressesWholeAndDomainsAfterTheFirstAt) {
    const MatchCase cases[] = {
        // An address matches only the bare sender text equal to it.
        {"bob@example.com", "bob@example.com", true},
        {"Bob <bob@example.com>", "bob@example.com", false},
        {"bob@example.com", "Bob@example.com", false},
        // A domain matches the part after the first '@', exactly.
        {"bob@example.com", "example.com", true},
        {"bob@example.com", "Example.com", false},
        {"bob@mail.example.com", "example.com", false},
        {"Bob <bob@example.com>", "example.com", false},
        {"Bob <bob@example.com>", "example.com>", true},
        // No '@', or only at the first byte: the whole sender counts.
        {"example.com", "example.com", true},
        {"@example.com", "example.com", false},
        {"@example.com", "@example.com", true},
        // The empty text matches empty senders and those ending in their only '@'.
        {"", "", true},
        {"bob@", "", true},
        {"@", "", false},
        {"bob@example.com", "", false},
    };
    for (auto [sender, text, matches] : cases) {
        EXPECT_EQ(matchesSenderText(sender, text), matches) << sender << " / " << text;
    }
}

// A std::nullopt gives a summary without a sender, which is not the same as one whose sender is
// the empty string.
MessageList listOfSenders(const std::vector<std::optional<std::string>>& senders) {
    MessageList list = newMessageList();
    for (const auto& sender : senders) {
        auto summary = std::make_unique<MessageSummary>();
        summary->sender = sender;
        list.append(std::move(summary));
    }
    return list;
}

std::vector<DeletionMark> marks(const MessageList& list) {
    std::vector<DeletionMark> out;
    for (const MessageSummary& summary : list) out.push_back(summary.mark);
    return out;
}

constexpr auto U = DeletionMark::Unmarked;
constexpr auto M = DeletionMark::MarkedForDeletion;

TEST(MarkBySender, AnAddressMarksOnlySendersEqualToItAsAWhole) {
    MessageList list = listOfSenders(
        {"bob@example.com", "Bob <bob@example.com>", std::nullopt, "bob@example.com"});
    // The result is the number of matching summaries: the first and the last here. The one with a
    // display name differs as a whole, and the one without a sender does not match.
    EXPECT_EQ(markBySender(list, "bob@example.com", M), 2);
    // The parentheses keep the preprocessor from splitting the braced list into macro arguments at
    // its commas.
    EXPECT_EQ(marks(list), (std::vector{M, U, U, M}));
    // The mark is an argument, so the same text also takes marks off again and counts the same
    // two.
    EXPECT_EQ(markBySender(list, "bob@example.com", U), 2);
    EXPECT_EQ(marks(list), (std::vector{U, U, U, U}));
}

TEST(MarkBySender, TheEmptyTextMarksEmptySendersAndTrailingAtOnly) {
    MessageList list = listOfSenders({"", "bob@", "@", "bob@example.com", std::nullopt});
    // "" matches as a whole and "bob@" by its empty domain. "@" has its '@' at the first byte and
    // is compared whole, so it does not match.
    EXPECT_EQ(markBySender(list, "", M), 2);
    EXPECT_EQ(marks(list), (std::vector{M, M, U, U, U}));
}

TEST(MarkBySender, ADomainMarksEverySenderOfThatDomain) {
    MessageList list = listOfSenders({"a@spam.biz", "b@spam.biz", "c@Spam.biz", "spam.biz"});
    EXPECT_EQ(markBySender(list, "spam.biz", M), 3);
    EXPECT_EQ(marks(list), (std::vector{M, M, U, M}));
    // Only the summaries it set take its reason.
    std::vector<MarkCause> causes;
    for (const MessageSummary& summary : list) causes.push_back(summary.reason.cause);
    EXPECT_EQ(causes, (std::vector{MarkCause::BySender, MarkCause::BySender, MarkCause::None,
                                   MarkCause::BySender}));
    EXPECT_EQ(markBySender(list, "nobody.example", M), 0);
}

}  // namespace
}  // namespace postvane
