#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/mail/net_context.h"
#include "core/mail/net_failure.h"
#include "core/mail/peer_address.h"
#include "core/mail/progress_sink.h"

namespace postvane {

// The all-ones value that inet_addr gives for a text it cannot convert (and
// for 255.255.255.255, which is therefore never taken as a dotted address).
inline constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;

// How long the resolver waits for its first answer without an inactivity
// limit (with one, the tries share the limit), and how often it asks.
inline constexpr int kResolverTimeoutMs = 2000;
inline constexpr int kResolverTries = 2;

// The part of `name` after its last '.', or the whole name when it has none.
std::string_view lastLabel(std::string_view name);

// True when the first character of lastLabel(name) is not an ASCII letter;
// an empty last label counts as numeric.
bool looksNumeric(std::string_view name);

// What a look-up found: the addresses in the order to try them (never
// empty on success), or none with the reason.
struct ResolvedHost {
    AddressList addresses;
    NetFailure failure = NetFailure::None;
    bool found() const { return !addresses.empty(); }
};

// The addresses of `name`, IPv4 and IPv6. Reports Resolving (text: `name`)
// first. A name that looksNumeric and converts as a dotted address, or that
// is an IPv6 address (as parseIpv6Literal reads it), is the answer without
// any look-up and is not cached; otherwise the context's host cache answers,
// and failing that the context's resolver (its resolverServers, else the
// system's), asked for A and AAAA records together (without blocking: the
// wait runs the context's idle routine and stops on its cancel or its
// inactivity limit), whose order (RFC 6724's) is kept. A resolved name is
// added to the cache with all its addresses. Fails with NameNotFound,
// Cancelled or TimedOut (the inactivity limit passed, or no resolver answered
// in the time it allows).
ResolvedHost resolveHost(NetContext& context, std::string_view name, ProgressSink& sink);

}  // namespace postvane
