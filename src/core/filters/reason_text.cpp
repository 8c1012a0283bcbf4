#include "core/filters/reason_text.h"

#include <string_view>

namespace postvane {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr char kControlStandIn = '?';

// `text` with its control bytes replaced, so that no reason spans lines.
std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < kFirstPrintable || byte == kDelete) c = kControlStandIn;
    }
    return line;
}

std::string domainText(const std::string& domain) {
    return domain.empty() ? std::string("(no domain)") : oneLine(domain);
}

// The rule as the rules list names it, its text in quotes (a rule's text may
// begin or end with blanks that matter).
std::string ruleText(const MarkReason& reason) {
    std::string_view kind;
    switch (reason.field) {
        case ReasonField::From:
            kind = "From address or domain";
            break;
        case ReasonField::Subject:
            kind = "Subject includes";
            break;
        case ReasonField::Headers:
            kind = "Headers include";
            break;
    }
    std::string text = "rule " + std::string(kind) + " \"" + oneLine(reason.text) + '"';
    if (reason.onDecodedText) text += " (decoded text)";
    return text;
}

}  // namespace

std::string reasonText(const MarkReason& reason) {
    switch (reason.cause) {
        case MarkCause::None:
            return {};
        case MarkCause::FriendlyDomain:
            return "friendly domain " + domainText(reason.text);
        case MarkCause::BannedDomain:
            return "banned domain " + domainText(reason.text);
        case MarkCause::Rule:
            return ruleText(reason);
        case MarkCause::LargerThan:
            return "larger than " + std::to_string(reason.limit) + " KB";
        case MarkCause::SmallerThan:
            return "smaller than " + std::to_string(reason.limit) + " bytes, not judged by " +
                   ruleText(reason);
        case MarkCause::ByHand:
            return "by hand";
        case MarkCause::BySender:
            return "by sender";
    }
    return {};
}

std::string reasonText(const MessageSummary& summary) {
    std::string text = reasonText(summary.reason);
    if (!summary.headerCut) return text;
    if (!text.empty()) text += "; ";
    text += kHeaderTooLongNote;
    return text;
}

}  // namespace postvane
