#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/mail/progress_sink.h"
#include "core/mail/wait_control.h"

namespace postvane {

// The all-ones value that stands for "no address".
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

// What a look-up found: the IPv4 address in network byte order, or
// kNoAddress with the reason.
struct ResolvedHost {
    std::uint32_t address = kNoAddress;
    NetFailure failure = NetFailure::None;
};

// The IPv4 address of `name`. Reports Resolving (text: `name`) first. A name that looksNumeric and
// converts as a dotted address is the answer without any look-up and is not
// cached; otherwise the host cache answers, and failing that the system
// resolver (asked without blocking: the wait runs the idle routine and stops
// on cancel or the inactivity limit). A resolved name is added to the cache.
// Fails with NameNotFound, Cancelled or TimedOut (the inactivity limit
// passed, or no resolver answered in the time it allows).
ResolvedHost resolveHost(std::string_view name, ProgressSink& sink);

// Makes the resolver ask these servers ("127.0.0.1:5353,..." as c-ares reads
// it) instead of the system's; std::nullopt restores the system's.
void setResolverServers(std::optional<std::string> servers);

}  // namespace postvane
