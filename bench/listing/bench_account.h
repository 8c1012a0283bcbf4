#pragma once

namespace postvane::bench {

// The one mailbox of the benchmark's Dovecot.
inline constexpr const char* kUser = "bench";
inline constexpr const char* kPassword = "bench-pass";

}  // namespace postvane::bench
