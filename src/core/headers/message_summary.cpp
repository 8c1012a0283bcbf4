#include "core/headers/message_summary.h"

#include <array>
#include <string_view>

#include "core/headers/date_parser.h"
#include "core/headers/display_decoding.h"
#include "core/headers/header_text.h"
#include "core/text/utf8_text.h"

namespace postvane {

namespace {

// A whole value as findHeaderField gives it; most are short enough already.
std::string rawValue(std::string wholeValue) {
    if (wholeValue.size() <= kMaxHeaderValueLength) return wholeValue;
    return cutHeaderValue(wholeValue);
}

std::string shortenedForDisplay(std::string text) {
    text.resize(utf8CutLength(text, kMaxDisplayFieldLength));
    return text;
}

}  // namespace

std::unique_ptr<MessageSummary> createMessageSummary(std::string_view text, Clock clock) {
    auto summary = std::make_unique<MessageSummary>();
    parseHeaderText(*summary, text, clock);
    return summary;
}

void parseHeaderText(MessageSummary& summary, std::string_view text, Clock clock) {
    // One scan of the header block for the three fields a summary shows.
    static constexpr std::array<std::string_view, 3> kShownFields = {"Date", "From", "Subject"};
    auto [date, sender, subject] = findWholeHeaderFields(kShownFields, text);
    summary.date = MessageDate{};
    if (date) {
        if (!parseMessageDate(rawValue(std::move(*date)), summary.date))
            setToNow(summary.date, clock);
    }
    // The raw values keep the original's length; the display text is decoded
    // from the whole field, so that an encoded word past that length is whole.
    if (sender) {
        summary.displaySender = shortenedForDisplay(decodeAddressText(*sender));
        summary.sender = rawValue(std::move(*sender));
    }
    if (subject) {
        summary.displaySubject = shortenedForDisplay(decodeUnstructuredText(*subject));
        summary.subject = rawValue(std::move(*subject));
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
