/*
 * Loads and saves the set of seen message ids as a small text file per account. Reading goes
 * through a size-limited read and then a strict parse, and one bad line discards the whole set.
 * Saving applies the same id rule and the same limit on their number, so that what it writes can
 * be parsed again.
 */
#include "core/session/seen_ids_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "core/settings/record_file.h"

namespace postvane {
namespace {

bool validId(std::string_view id) {
    // Excluding LF keeps an id on its own line. A byte above 0x7E fails whether char is signed
    // (negative) or unsigned (too large).
    return !id.empty() && id.size() <= kMaxUniqueIdLength &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '!' && c <= '~'; });
}

// The bytes of a regular file of at most kMaxSeenIdsFileBytes; none when
// there is no such file. `present` says whether anything is at `path`.
std::optional<std::string> readSmallFile(const std::string& path, bool& present) {
    struct stat status {};
    present = ::stat(path.c_str(), &status) == 0;
    // Checked before opening, since opening a FIFO could block.
    if (!present || !S_ISREG(status.st_mode)) return std::nullopt;
    if (static_cast<std::size_t>(status.st_size) > kMaxSeenIdsFileBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more than the limit, so a file that grew past it shows as too large instead of
    // being cut silently.
    std::string bytes(kMaxSeenIdsFileBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // It may have grown since stat.
    if (bytes.size() > kMaxSeenIdsFileBytes) return std::nullopt;
    return bytes;
}

// The ids of the whole text, or none when any of it is not this format.
std::optional<SeenIds> parseSeenIds(std::string_view text) {
    if (!text.starts_with(kSeenIdsHeader)) return std::nullopt;
    text.remove_prefix(kSeenIdsHeader.size());
    SeenIds ids;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // The last line needs its LF too: after the header, "A1\nB2\n" gives two ids, "A1\nB2"
        // none at all. The header alone is a valid, empty set.
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view id = text.substr(0, end);
        if (!validId(id) || ids.size() >= kMaxSeenIds) return std::nullopt;
        ids.emplace(id);
        text.remove_prefix(end + 1);
    }
    return ids;
}

}  // namespace

std::string seenIdsPath(const std::string& accountsPath, int accountId) {
    const std::string name = std::string(kSeenIdsFilePrefix) + std::to_string(accountId) +
                             std::string(kSeenIdsFileSuffix);
    // With id 7, "/home/u/accounts" gives "/home/u/postvane-seen-7.txt".
    return std::filesystem::path(accountsPath).replace_filename(name).string();
}

SeenIdsLoad readSeenIds(const std::string& path) {
    bool present = false;
    const std::optional<std::string> bytes = readSmallFile(path, present);
    // Missing and unusable files both come back without bytes; only `present` tells them apart.
    if (!present) return {};
    std::optional<SeenIds> ids = bytes ? parseSeenIds(*bytes) : std::nullopt;
    if (!ids) return {{}, SeenRead::Unreadable};
    return {std::move(*ids), SeenRead::Read};
}

Attempt saveSeenIds(const std::string& path, const SeenIds& ids) {
    std::vector<std::string_view> sorted;
    sorted.reserve(ids.size());
    for (const std::string& id : ids) {
        if (validId(id)) sorted.push_back(id);
    }
    // The set has no order of its own, so sorting first makes the cut below repeatable. The order
    // is by bytes: "10" comes before "9".
    std::sort(sorted.begin(), sorted.end());
    if (sorted.size() > kMaxSeenIds) sorted.resize(kMaxSeenIds);
    std::string text(kSeenIdsHeader);
    for (std::string_view id : sorted) {
        text += id;
        text += '\n';
    }
    std::unique_ptr<RecordFile> file = RecordFile::openForWriting(path, kPrivateFileMode);
    if (!file) return Attempt::failedWithError(errno);
    const int length = static_cast<int>(text.size());
    const bool written = file->writeBytes(text.data(), length) == length;
    // close() stands first so that it runs even after a short write. A failure that left no error
    // code is reported as EIO.
    if (!file->close() || !written) {
        return Attempt::failedWithError(file->error() != 0 ? file->error() : EIO);
    }
    return Attempt::success();
}

}  // namespace postvane
