#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/mail/unique_ids.h"
#include "core/text/attempt.h"

namespace postvane {

// The unique ids of the messages an account's listings have seen, kept in a
// file of its own per account beside the accounts file: a first line that
// names the format, then one id per line, sorted.
inline constexpr std::string_view kSeenIdsFilePrefix = "postvane-seen-";
inline constexpr std::string_view kSeenIdsFileSuffix = ".txt";
inline constexpr std::string_view kSeenIdsHeader = "postvane seen ids 1\n";
// Most ids kept, and so the largest file read: far more than a mailbox that
// is checked holds, small enough that a stray file cannot take the memory.
inline constexpr std::size_t kMaxSeenIds = 100000;
inline constexpr std::size_t kMaxSeenIdsFileBytes =
    kSeenIdsHeader.size() + kMaxSeenIds * (kMaxUniqueIdLength + 1);

using SeenIds = std::unordered_set<std::string>;

// How reading the file went.
enum class SeenRead {
    Missing,     // no file: nothing was seen yet
    Read,        // the ids are the file's
    Unreadable,  // damaged, too large, another program's or no regular file
};

struct SeenIdsLoad {
    SeenIds ids;
    SeenRead outcome = SeenRead::Missing;
};

// The file of the account with the stable id `accountId`, in the directory
// of `accountsPath`.
std::string seenIdsPath(const std::string& accountsPath, int accountId);

// The ids in the file at `path`. Anything but a whole file of this format
// (its first line, then lines of 1 to kMaxUniqueIdLength characters from 0x21
// to 0x7E, each ended by LF, at most kMaxSeenIdsFileBytes in all) reads as
// no ids at all, Unreadable: everything shows as new once, and a listing
// never stops for it.
SeenIdsLoad readSeenIds(const std::string& path);

// Replaces the file at `path` with `ids` (sorted; past kMaxSeenIds the first
// ones in that order), atomically and with mode 0600 (a list of a mailbox's
// ids says when mail came): on failure the old file stays as it was. An id
// the format cannot hold is left out.
Attempt saveSeenIds(const std::string& path, const SeenIds& ids);

}  // namespace postvane
