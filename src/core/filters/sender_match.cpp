/*
 * Takes the domain out of a sender, compares senders with an address or domain, and marks the
 * messages that match. Both the extraction and the comparison split at the first '@'.
 */
#include "core/filters/sender_match.h"

namespace postvane {

bool senderDomain(std::string_view sender, std::string& domain) {
    const std::size_t at = sender.find('@');
    if (at == std::string_view::npos) {
        domain.clear();
        return false;
    }
    // When the '@' is the last byte, substr starts exactly at the end and gives an empty domain,
    // and the result is still true.
    domain.assign(sender.substr(at + 1, kMaxSenderDomain));
    return true;
}

bool matchesSenderText(std::string_view sender, std::string_view text) {
    if (text.find('@') != std::string_view::npos) return sender == text;
    const std::size_t at = sender.find('@');
    if (at == std::string_view::npos || at == 0) return sender == text;
    return sender.substr(at + 1) == text;
}

int markBySender(MessageList& messages, std::string_view text, DeletionMark newMark) {
    int set = 0;
    for (MessageSummary& summary : messages) {
        if (summary.sender && matchesSenderText(*summary.sender, text)) {
            summary.mark = newMark;
            summary.reason = reasonOf(MarkCause::BySender);
            // Counts matches, not changes, so a summary that already had newMark is included.
            ++set;
        }
    }
    return set;
}

}  // namespace postvane
