#pragma once

#include <string_view>

#include "core/learn/token_sink.h"

namespace postvane {

// The tokens of one Received value: the host names it was received from
// (what the sender said and what its address resolved to) and their parent
// domains (rh), the IPv4 address's first two and three parts (ri), the host
// that received it (rb) and the protocol (rw). A value in no known shape
// still gives what it has; the rest is passed over.
void addReceivedTokens(TokenSink& sink, std::string_view value);

}  // namespace postvane
