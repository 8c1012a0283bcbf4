#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace postvane {

// What last decided a listed message's mark. The filter evaluation sets it
// with the mark, in the same step, so that the two never disagree; the hand
// commands set it when they change a mark.
enum class MarkCause : std::uint8_t {
    None,            // nothing decided: not judged yet, or no filter applied
    FriendlyDomain,  // kept: the sender's domain is on the friendly list
    BannedDomain,    // marked: the sender's domain is on the banned list
    Rule,            // marked: a rejection rule matched
    LargerThan,      // marked: the message is larger than the size limit
    SmallerThan,     // kept: smaller than the size limit, a rule that matched was not applied
    ByHand,          // marked or unmarked by the user, one message at a time
    BySender,        // marked or unmarked by the user for every message from a sender
    Learned,         // marked: the learned score reached the learned rule's limit
};

// What a rule of a reason looks at (the rule's kind names its field).
enum class ReasonField : std::uint8_t {
    From,     // "From address or domain"
    Subject,  // "Subject includes"
    Headers,  // "Headers include"
};

// Why a message has its mark: the cause and what it names. The rule's field
// and text are set for Rule and SmallerThan; the limit for LargerThan (in
// kilobytes) and SmallerThan (in bytes). For Learned the limit is the score
// and the text the heaviest tokens in words, joined by ", ".
struct MarkReason {
    MarkCause cause = MarkCause::None;
    std::string text;  // the domain, or the text of the rule that matched
    ReasonField field = ReasonField::From;
    bool onDecodedText = false;  // the rule matched the decoded text, not the raw bytes
    std::int64_t limit = 0;

    bool operator==(const MarkReason&) const = default;
};

// A reason of `cause` naming `text` (a domain), everything else at its default.
inline MarkReason reasonOf(MarkCause cause, std::string text = {}) {
    MarkReason reason;
    reason.cause = cause;
    reason.text = std::move(text);
    return reason;
}

}  // namespace postvane
