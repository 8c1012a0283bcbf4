#pragma once

#include <string>
#include <string_view>

#include "core/learn/token_sink.h"

namespace postvane {

// The first mailbox of an address field: the display name decoded for a
// person, and the address's local part and domain, lowered.
struct Mailbox {
    std::string displayName;
    std::string local;
    std::string domain;
};

// The first mailbox of `value` ("Name <local@domain>", "local@domain
// (Name)", "<local@domain>", a bare address). Parts not there are empty.
Mailbox firstMailbox(std::string_view value);

// At most this many levels of a domain are tokens: "a.b.c.spam.biz" gives
// itself, b.c.spam.biz, ..., down to "biz".
inline constexpr int kMaxDomainLevels = 6;

// `domain` and each of its parent domains as tokens of `kind`.
void addDomainTokens(TokenSink& sink, std::string_view kind, std::string_view domain);

// The shape of `text`: each run of letters becomes 'a', of digits '9', every
// other byte itself ("ab12-x" gives "a9-a"), so that generated names that
// differ in every letter share one token.
std::string textShape(std::string_view text);

}  // namespace postvane
