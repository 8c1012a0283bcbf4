#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace postvane {

// The UIDL command (RFC 1939) without an argument: the unique id of every
// message in one multi-line reply.
inline constexpr std::string_view kUidlCommand = "UIDL\r\n";
// A unique id is 1 to 70 characters from 0x21 to 0x7E.
inline constexpr std::size_t kMaxUniqueIdLength = 70;
// The longest line of a UIDL listing: a message number, a space, an id and
// CR LF.
inline constexpr std::size_t kMaxUidlLineLength = 20 + 1 + kMaxUniqueIdLength + 2;

// What was wrong with a UIDL listing, if anything. Each one leaves the
// listing's news unknown or partial; none fails the listing.
enum class UidlProblem {
    None,
    Cut,        // the reply outgrew its buffer: the ids of its lines that fit
    Malformed,  // a line is no "<number> <id>": no id is trusted
    Repeated,   // two lines give one id, or one number twice: no id is trusted
};

// The ids of a UIDL listing, by message number.
struct UniqueIds {
    std::unordered_map<long, std::string> byNumber;
    UidlProblem problem = UidlProblem::None;
    // Every message of the mailbox has its id here: what is not listed is no
    // longer on the server.
    bool complete() const { return problem == UidlProblem::None; }
};

// Reads the data block of a "+OK" reply to UIDL (the lines after the status
// line, dot-stuffing kept, up to and including the terminating dot line).
// A `cut` block is a block's first bytes without its terminator: its last,
// perhaps partial, line is dropped and the rest kept (UidlProblem::Cut). A
// malformed line or a repeated number or id leaves no ids at all.
UniqueIds parseUniqueIds(std::string_view block, bool cut);

}  // namespace postvane
