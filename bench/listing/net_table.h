#pragma once

#include <string>

namespace postvane::bench {

// Where the benchmark finds the link it runs over (netlink.py, already up)
// and what it lists there.
struct NetRun {
    std::string poplibScript;    // bench-listing.py
    std::string toolsDirectory;  // the folder of netlink.py and mailshapes.py
    std::string linkName;        // the link's name: its namespaces are <name>-c and <name>-s
    double roundTripMs = 0;
    double rateMbit = 0;
    long messages = 1000;           // listed by our pipelined listing
    long oneAtATimeMessages = 100;  // listed by every one-at-a-time client
    int rounds = 3;
};

// The listing over a line with real TCP at both ends: Dovecot in the link's
// server namespace with one mailbox of each shape (mailshapes.py, "small"
// and "rich"), the clients in its client namespace, plain and pop3s. Each
// round runs our pipelined listing, ours one at a time, the minimal client
// (plain only) and poplib, in an order that turns with the round; prints
// their medians, the paired ratios, and the physical limit of each case (the
// bytes the server sends, with their TCP/IP headers, at the line's rate,
// plus the round trips no client can save). At a round trip of 0 it first
// times our pipelined listing over the server side's own loopback (no line
// at all), with its CPU. Exits the process on any failure.
void printNetTable(const NetRun& run);

}  // namespace postvane::bench
