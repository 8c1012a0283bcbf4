#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_peer.h"

namespace postvane::test {

// The pieces of a POP3 conversation as a scripted peer plays them, so that a
// test writes out only the part it is about and says the rest by name. Each
// piece is the server's line and the client's command exactly as they go over
// the wire, CR LF included.
using Transcript = std::vector<PeerStep>;

// The greeting of a server that offers no APOP.
inline constexpr std::string_view kReadyGreeting = "+OK ready\r\n";
// The reply of a server that does not know CAPA.
inline constexpr std::string_view kCapaUnknown = "-ERR unknown command\r\n";

// A USER and PASS sign-in as a server without CAPA answers it; each field is
// the whole line the peer sends or expects (replies with their CR LF).
struct Login {
    std::string greeting{kReadyGreeting};
    std::string capaReply{kCapaUnknown};
    std::string user = "bob";
    std::string password = "secret";
    std::string userReply = "+OK\r\n";
    std::string passReply = "+OK\r\n";
};

// S: the greeting.
Transcript greeting(std::string_view text = kReadyGreeting);
// C: CAPA, S: `reply` (a refusal, or a whole capability list).
Transcript capa(std::string_view reply = kCapaUnknown);
// C: USER, S: its reply, C: PASS, S: its reply.
Transcript userAndPass(const Login& how = {});
// The greeting, CAPA and USER and PASS of `login`.
Transcript login(const Login& how = {});
// C: STAT, S: "+OK <count> <octets>".
Transcript stat(std::int64_t count, std::int64_t octets);
// The greeting, CAPA, USER and PASS of `login`, then STAT answered with
// `count` and `octets`.
Transcript loginAndStat(std::int64_t count, std::int64_t octets, const Login& how = {});
// C: LIST n, S: "+OK n <size>", C: TOP n 0, S: "+OK", `header` (lines ending
// in CR LF), a blank line and the end of the block.
Transcript listed(std::int64_t n, std::int64_t size, std::string_view header);
// C: DELE n, S: `reply`.
Transcript dele(std::int64_t n, std::string_view reply = "+OK\r\n");
// C: QUIT, S: `reply`.
Transcript quit(std::string_view reply = "+OK bye\r\n");

// `steps`, then `more`.
Transcript then(Transcript steps, const Transcript& more);
// Every part in order.
Transcript then(const std::vector<Transcript>& parts);

}  // namespace postvane::test
