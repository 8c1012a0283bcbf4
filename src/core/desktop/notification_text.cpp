/*
 * Turns what a background check found into the summary and body of a desktop notification. The
 * summary carries the count, and the body is built line by line: named messages, the number left
 * over, then the junk counts. Sender and subject pass through bodyPart first, so the only line
 * breaks in the body between messages are those addLine puts in.
 */
#include "core/desktop/notification_text.h"

#include <algorithm>
#include <string_view>

#include "core/text/own_texts.h"

namespace postvane {
namespace {

// `text` fit for one line of the body.
std::string bodyPart(std::string_view text, bool markup) {
    std::string part;
    part.reserve(text.size());
    for (const char byte : text) {
        // Bytes of a multi-byte UTF-8 character are 0x80 or above; as a signed char they would be
        // negative, pass the test below 0x20 and turn into spaces.
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code == 0x7f) {
            part += ' ';
        } else if (markup && byte == '&') {
            part += "&amp;";
        } else if (markup && byte == '<') {
            part += "&lt;";
        } else if (markup && byte == '>') {
            part += "&gt;";
        } else {
            part += byte;
        }
    }
    return part;
}

std::string summaryOf(const CheckNews& news) {
    const std::size_t count = news.newKept.size();
    const std::string number = std::to_string(count);
    if (news.account.empty()) {
        return count == 1 ? ownText(OwnText::NotifyOneNew)
                          : ownText(OwnText::NotifyManyNew, {number});
    }
    return count == 1 ? ownText(OwnText::NotifyOneNewFor, {news.account})
                      : ownText(OwnText::NotifyManyNewFor, {number, news.account});
}

void addLine(std::string& body, const std::string& line) {
    // The break goes before a line, not after it, so the body never ends in an empty line.
    if (!body.empty()) body += '\n';
    body += line;
}

}  // namespace

std::optional<NotificationText> notificationText(const CheckNews& news, bool markup) {
    if (news.newKept.empty()) return std::nullopt;
    NotificationText text{summaryOf(news), {}};
    const std::size_t named = std::min(news.newKept.size(), kNotifiedMessages);
    for (std::size_t index = 0; index < named; ++index) {
        const NotifiedMessage& message = news.newKept[index];
        addLine(text.body,
                ownText(OwnText::NotifyMessageLine,
                        {bodyPart(message.sender, markup), bodyPart(message.subject, markup)}));
    }
    // With five kept messages three are named and this line tells of 2; with three or fewer it is
    // left out.
    if (news.newKept.size() > named) {
        addLine(text.body,
                ownText(OwnText::NotifyMoreLine, {std::to_string(news.newKept.size() - named)}));
    }
    if (news.junkSwept > 0) {
        addLine(text.body, ownText(OwnText::NotifySweptLine, {std::to_string(news.junkSwept)}));
    }
    if (news.junkMarked > 0) {
        addLine(text.body, ownText(OwnText::NotifyMarkedLine, {std::to_string(news.junkMarked)}));
    }
    return text;
}

}  // namespace postvane
