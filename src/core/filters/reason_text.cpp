/*
 * Turns the reason for a mark into one line of display text. The cause selects a wording from
 * ownText, and the helpers supply the domain or rule that goes into it. Text taken from messages
 * and rules passes through oneLine first. The overload for a summary builds on the one for a
 * reason and adds the note about a cut header.
 */
#include "core/filters/reason_text.h"

#include <string_view>

#include "core/text/own_texts.h"

namespace postvane {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr char kControlStandIn = '?';

// `text` with its control bytes replaced, so that no reason spans lines.
std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        // Where char is signed, a byte such as 0xC3 is negative and would compare below 0x20. The
        // cast keeps bytes from 0x80 up intact, so UTF-8 text survives, while a tab in "a\tb"
        // gives "a?b".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < kFirstPrintable || byte == kDelete) c = kControlStandIn;
    }
    return line;
}

std::string domainText(const std::string& domain) {
    return domain.empty() ? std::string(ownText(OwnText::ReasonNoDomain)) : oneLine(domain);
}

// The rule as the rules list names it, its text in quotes (a rule's text may
// begin or end with blanks that matter).
std::string ruleText(const MarkReason& reason) {
    // Starts as the From wording, which is why the From case has nothing to do.
    OwnText kind = OwnText::ReasonRuleFrom;
    switch (reason.field) {
        case ReasonField::From:
            break;
        case ReasonField::Subject:
            kind = OwnText::ReasonRuleSubject;
            break;
        case ReasonField::Headers:
            kind = OwnText::ReasonRuleHeaders;
            break;
    }
    std::string text = ownText(OwnText::ReasonRule, {ownText(kind), oneLine(reason.text)});
    // The finished rule text becomes the argument of a second wording, so the remark about decoded
    // text wraps the whole rule.
    if (reason.onDecodedText) return ownText(OwnText::ReasonOnDecoded, {text});
    return text;
}

}  // namespace

std::string reasonText(const MarkReason& reason) {
    switch (reason.cause) {
        case MarkCause::None:
            return {};
        case MarkCause::FriendlyDomain:
            return ownText(OwnText::ReasonFriendly, {domainText(reason.text)});
        case MarkCause::BannedDomain:
            return ownText(OwnText::ReasonBanned, {domainText(reason.text)});
        case MarkCause::Rule:
            return ruleText(reason);
        case MarkCause::LargerThan:
            return ownText(OwnText::ReasonLarger, {std::to_string(reason.limit)});
        // The one cause that needs both a limit and a rule: the message was spared, and the text
        // names the rule that had matched.
        case MarkCause::SmallerThan:
            return ownText(OwnText::ReasonSmaller,
                           {std::to_string(reason.limit), ruleText(reason)});
        case MarkCause::ByHand:
            return ownText(OwnText::ReasonByHand);
        case MarkCause::BySender:
            return ownText(OwnText::ReasonBySender);
        // Here the limit holds the message's score, put there by learnedReason, and not the limit
        // the user set. Without tokens a shorter wording is used.
        case MarkCause::Learned:
            if (reason.text.empty())
                return ownText(OwnText::ReasonLearned, {std::to_string(reason.limit)});
            return ownText(OwnText::ReasonLearnedWhy,
                           {std::to_string(reason.limit), oneLine(reason.text)});
    }
    // A cause outside the enumerators reads like None.
    return {};
}

std::string reasonText(const MessageSummary& summary) {
    std::string text = reasonText(summary.reason);
    if (!summary.headerCut) return text;
    const char* note = ownText(OwnText::HeaderTooLong);
    // The joining wording is used only when both parts exist; a cut header without a reason gives
    // the bare note.
    return text.empty() ? std::string(note) : ownText(OwnText::ReasonWithNote, {text, note});
}

}  // namespace postvane
