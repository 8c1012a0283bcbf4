#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace postvane {

// How many of a check's new messages a notification names; the rest are
// counted.
inline constexpr std::size_t kNotifiedMessages = 3;

// One new message as a notification names it: its sender and subject as the
// window shows them (decoded, UTF-8).
struct NotifiedMessage {
    std::string sender;
    std::string subject;
};

// What one background check found that a notification tells.
struct CheckNews {
    // The account's description; empty when it is the only one watched, so
    // that a single account's notification does not name it.
    std::string account;
    // The new messages the filters keep, in the server's order; every one is
    // counted, the first kNotifiedMessages are named.
    std::vector<NotifiedMessage> newKept;
    int junkSwept = 0;   // deleted on the server by the check
    int junkMarked = 0;  // marked by the filters and left on the server
};

// The two texts of a desktop notification.
struct NotificationText {
    std::string summary;  // the count, with the account when it is named
    std::string body;     // one line per named message, then the junk counts
};

// The notification of `news`, or none when nothing new is kept (junk alone
// is no news). With `markup` (the service renders the body's markup) the
// body's &, < and > are written as entities so that a subject cannot style
// or hide the text; control characters become spaces either way, so that
// a header cannot add lines of its own.
std::optional<NotificationText> notificationText(const CheckNews& news, bool markup);

}  // namespace postvane
