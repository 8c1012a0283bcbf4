#pragma once

#include <string>
#include <string_view>

#include "core/filters/message_list.h"

namespace postvane {

// Longest sender domain the filters look at.
inline constexpr std::size_t kMaxSenderDomain = 99;

// Sets `domain` to the bytes after the first '@' of `sender`, up to its end
// and at most kMaxSenderDomain of them; nothing else is removed, so a closing
// angle bracket or a comment after the address stays part of it. Returns true
// when the sender holds an '@'; otherwise `domain` is empty.
bool senderDomain(std::string_view sender, std::string& domain);

// The one comparison of a sender with an address or a domain, byte-wise and
// case-sensitive. A text holding an '@' is an address and matches only a
// sender equal to it. Any other text is a domain: it matches the part after
// the sender's first '@' when that '@' is not the sender's first byte, and
// otherwise the whole sender.
bool matchesSenderText(std::string_view sender, std::string_view text);

// Sets the mark of every summary whose sender matches `text` (as
// matchesSenderText decides) to `newMark`, with BySender as its reason; a
// summary without a sender never matches. Returns how many summaries it set.
int markBySender(MessageList& messages, std::string_view text, DeletionMark newMark);

}  // namespace postvane
