#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace postvane {

// Told the header block of each message of an archive (up to the empty line
// that ends it, at most kMaxTokenisedBlockBytes of it) and the message's size
// in bytes.
using ArchiveMessage = std::function<void(std::string_view block, std::int64_t size)>;

// What reading an archive found; `error` is set (and nothing was read) when
// `path` is neither an mbox file nor a Maildir directory, or cannot be read.
struct ArchiveRead {
    std::string error;
    int messages = 0;
    int unreadable = 0;  // Maildir files that could not be opened
};

// Reads the headers of every message of the archive at `path`: an mbox file
// (messages begin at lines "From " at the start of the file or after an
// empty line), or a Maildir directory (every file of its cur and new
// folders, in name order). Bodies are passed over; only headers are kept.
ArchiveRead readArchiveHeaders(const std::string& path, const ArchiveMessage& each);

}  // namespace postvane
