/*
 * Checks the one-line text that tells why a message has its mark. ruleReason and sizeReason fill
 * in reasons that reasonOf alone does not cover, and a table pairs each reason with its exact
 * text. reasonText takes either a bare reason or a whole summary; the second form can add a note
 * about a cut header.
 */
#include "core/filters/reason_text.h"

#include <gtest/gtest.h>

namespace postvane {
namespace {

// reasonOf sets cause and text; the remaining fields are assigned afterwards, so a case names just
// what differs from the defaults.
MarkReason ruleReason(MarkCause cause, ReasonField field, std::string text, bool decoded = false,
                      std::int64_t limit = 0) {
    MarkReason reason = reasonOf(cause, std::move(text));
    reason.field = field;
    reason.onDecodedText = decoded;
    reason.limit = limit;
    return reason;
}

MarkReason sizeReason(MarkCause cause, std::int64_t limit) {
    MarkReason reason = reasonOf(cause);
    reason.limit = limit;
    return reason;
}

TEST(ReasonText, NamesTheCauseAndWhatItNamesOnOneLine) {
    struct Case {
        MarkReason reason;
        std::string_view text;
    };
    const Case cases[] = {
        {MarkReason{}, ""},
        {reasonOf(MarkCause::FriendlyDomain, "friend.org"), "friendly domain friend.org"},
        {reasonOf(MarkCause::BannedDomain, "spam.biz>"), "banned domain spam.biz>"},
        {reasonOf(MarkCause::BannedDomain, ""), "banned domain (no domain)"},
        {ruleReason(MarkCause::Rule, ReasonField::From, "ruled.com"),
         "rule From address or domain \"ruled.com\""},
        {ruleReason(MarkCause::Rule, ReasonField::Subject, " WIN "),
         "rule Subject includes \" WIN \""},
        {ruleReason(MarkCause::Rule, ReasonField::Headers, "X-Spam: yes"),
         "rule Headers include \"X-Spam: yes\""},
        {ruleReason(MarkCause::Rule, ReasonField::Subject, "Café", true),
         "rule Subject includes \"Café\" (decoded text)"},
        {sizeReason(MarkCause::LargerThan, 500), "larger than 500 KB"},
        {ruleReason(MarkCause::SmallerThan, ReasonField::Subject, "WIN", false, 2048),
         "smaller than 2048 bytes, not judged by rule Subject includes \"WIN\""},
        {reasonOf(MarkCause::ByHand), "by hand"},
        {reasonOf(MarkCause::BySender), "by sender"},
        // A rule's text and a domain come from files: no byte of theirs may
        // break the line or drive a terminal.
        {ruleReason(MarkCause::Rule, ReasonField::Headers, "a\r\nb\tc\x1b[31m\x7f"),
         "rule Headers include \"a??b?c?[31m?\""},
        {reasonOf(MarkCause::FriendlyDomain, std::string("x\0y", 3)), "friendly domain x?y"},
    };
    for (const Case& c : cases) EXPECT_EQ(reasonText(c.reason), c.text) << c.text;
}

// A summary judged by the part of its header that fitted says so after its
// reason, or alone when nothing decided its mark.
TEST(ReasonText, ACutHeaderAddsItsNote) {
    MessageSummary summary;
    summary.reason = reasonOf(MarkCause::BannedDomain, "spam.biz");
    EXPECT_EQ(reasonText(summary), "banned domain spam.biz");
    summary.headerCut = true;
    EXPECT_EQ(reasonText(summary), "banned domain spam.biz; header too long");
    // With no cause left the note stands alone, without the "; " that joins it to a reason.
    summary.reason = MarkReason{};
    EXPECT_EQ(reasonText(summary), "header too long");
}

}  // namespace
}  // namespace postvane
