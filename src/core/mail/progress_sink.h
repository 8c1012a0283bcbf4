#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace postvane {

// The events the socket layer and the POP3 client report while they work.
enum class ProgressState : std::int32_t {
    None = 0,
    Resolving = 1,   // text: the host name
    Connecting = 2,  // carries nothing
    Connected = 3,   // text: the peer's address (dotted IPv4, "[...]" IPv6); port: its port
    Sending = 7,     // text: the command being sent (or, pipelined, whose reply is
                     // taken), the password masked
    Secured = 8,     // text: "<protocol>, <cipher>", e.g. "TLSv1.3, TLS_AES_256_GCM_SHA384"
    // Once per login, before the first login command: the capabilities the
    // server listed (Capabilities::summary), empty when it listed none.
    Capabilities = 9,
    // Commands go out ahead of their replies from here on; text: which, and
    // the window ("LIST and TOP of 1000 messages, up to 128 in flight"). Each
    // command's Sending comes as its reply is taken.
    Pipelining = 10,
    // An OAuth 2 request to the provider's token or device endpoint; text:
    // "POST <host>/<path> (grant_type=...)", never a token or a secret.
    TokenRequest = 11,
};

// Where an operation wants its progress events. The operation creates one on
// its stack and passes it down; `text` is valid only during `notify`.
struct ProgressSink {
    std::int32_t port = 0;
    std::string_view text;
    std::function<void(ProgressSink&)> notify;
    ProgressState state = ProgressState::None;
};

// Sets the event's fields and calls the sink's notify routine, if it has one.
inline void notifyProgress(ProgressSink& sink, ProgressState state, std::string_view text = {},
                           std::int32_t port = 0) {
    sink.state = state;
    sink.text = text;
    sink.port = port;
    if (sink.notify) sink.notify(sink);
    sink.text = {};
}

}  // namespace postvane
