#include "core/headers/message_summary.h"

#include <array>
#include <string_view>

#include "core/headers/date_parser.h"
#include "core/headers/display_decoding.h"
#include "core/headers/header_text.h"

namespace postvane {

std::unique_ptr<MessageSummary> createMessageSummary(std::string_view text, Clock clock) {
    auto summary = std::make_unique<MessageSummary>();
    parseHeaderText(*summary, text, clock);
    return summary;
}

void parseHeaderText(MessageSummary& summary, std::string_view text, Clock clock) {
    // One scan of the header block for the three fields a summary shows.
    static constexpr std::array<std::string_view, 3> kShownFields = {"Date", "From", "Subject"};
    auto [date, sender, subject] = findHeaderFields(kShownFields, text);
    summary.date = MessageDate{};
    if (date) {
        if (!parseMessageDate(*date, summary.date)) setToNow(summary.date, clock);
    }
    if (sender) {
        summary.displaySender = decodeAddressText(*sender);
        summary.sender = std::move(sender);
    }
    if (subject) {
        summary.displaySubject = decodeUnstructuredText(*subject);
        summary.subject = std::move(subject);
    }
    summary.headerText = std::string(text);
}

std::string shownSender(const MessageSummary& summary) {
    return summary.displaySender.value_or(summary.sender.value_or(""));
}

std::string shownSubject(const MessageSummary& summary) {
    return summary.displaySubject.value_or(summary.subject.value_or(""));
}

}  // namespace postvane
