#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// The CAPA command (RFC 2449) and the room its reply gets: the status line
// and the list of capabilities after it must together fit this buffer. Real
// servers send a few hundred bytes; a reply that outgrows it is no list we
// can trust.
inline constexpr std::string_view kCapaCommand = "CAPA\r\n";
inline constexpr std::size_t kCapaBufferSize = 8192;
// At most this many capability lines are kept; the rest are ignored.
inline constexpr std::size_t kMaxCapabilityLines = 64;
// At most this many SASL mechanisms are kept.
inline constexpr std::size_t kMaxSaslMechanisms = 32;
// A longer LOGIN-DELAY is read as this one (a week): beyond it a number is
// more likely a server's mistake than a pace anyone keeps.
inline constexpr std::int64_t kMaxLoginDelaySeconds = std::int64_t{7} * 24 * 60 * 60;

// What a server said it can do, from its answer to CAPA. A server that
// refused CAPA, or did not answer it, has no capabilities: `listed` is false
// and everything else empty, which is how the session behaved before it
// asked.
struct Capabilities {
    // The server answered CAPA with a list (it may be empty).
    bool listed = false;
    // Each capability line as sent, without its line end and with
    // dot-stuffing undone, in the server's order (at most
    // kMaxCapabilityLines).
    std::vector<std::string> lines;
    // The server takes several commands before it answers the first (RFC
    // 2449 "PIPELINING").
    bool pipelining = false;
    // The mechanisms of the "SASL" line, in the server's order, each as sent
    // (at most kMaxSaslMechanisms).
    std::vector<std::string> saslMechanisms;
    // The seconds the server wants between two logins (RFC 2449
    // "LOGIN-DELAY n", the first such line; at most kMaxLoginDelaySeconds);
    // 0 when it names none or its argument is no number.
    std::int64_t loginDelaySeconds = 0;

    // True when a line's first word is `tag`, compared without regard to
    // case (capability tags are case-insensitive).
    bool has(std::string_view tag) const;
    // The capability lines joined by single spaces: "TOP UIDL PIPELINING ...".
    std::string summary() const;
};

// Reads the data block of a "+OK" reply to CAPA (from the first capability
// line up to and including the terminating dot line). Lines that are empty
// or hold control bytes other than tab are skipped; the bytes after the
// terminator, if any, are ignored. The result is `listed`.
Capabilities parseCapabilities(std::string_view block);

}  // namespace postvane
