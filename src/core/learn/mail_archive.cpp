/*
 * Streams an mbox file or a Maildir directory and hands each message's header block and size to
 * the callback. Both readers gather the header with addLine, which stops storing at the first
 * empty line, so memory use does not grow with the bodies. The callback runs during the read, one
 * message at a time.
 */
#include "core/learn/mail_archive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/learn/header_fields.h"

namespace postvane {
namespace {

namespace fs = std::filesystem;

// One message of an mbox as it streams past: its header until the first
// empty line, and its size.
struct MboxMessage {
    std::string block;
    std::int64_t size = 0;
    bool inHeader = true;
    bool started = false;
};

void addLine(MboxMessage& message, const std::string& line) {
    // getline drops the newline, hence the 1; a carriage return stays in the line and is counted
    // with it.
    message.size += static_cast<std::int64_t>(line.size()) + 1;
    if (!message.inHeader) return;
    if (line.empty() || line == "\r") {
        message.inHeader = false;
        return;
    }
    // The strict comparison leaves room for the newline, so the block never exceeds the limit. A
    // line that does not fit is left out whole, though a shorter one after it may still be added.
    if (message.block.size() + line.size() < kMaxTokenisedBlockBytes) {
        message.block += line;
        message.block += '\n';
    }
}

ArchiveRead readMbox(const std::string& path, const ArchiveMessage& each) {
    ArchiveRead read;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        read.error = "cannot read " + path;
        return read;
    }
    MboxMessage message;
    std::string line;
    // Starts as true so that a "From " on the very first line begins a message.
    bool afterEmpty = true;
    while (std::getline(in, line)) {
        // After a line of text, "From " is ordinary body text. The separator itself enters neither
        // the block nor the size.
        if (afterEmpty && line.starts_with("From ")) {
            if (message.started) {
                each(message.block, message.size);
                ++read.messages;
            }
            message = MboxMessage{};
            message.started = true;
        } else if (message.started) {
            // Lines before the first separator belong to no message and are dropped.
            addLine(message, line);
        }
        afterEmpty = line.empty() || line == "\r";
    }
    // No separator follows the last message, so it is handed on here.
    if (message.started) {
        each(message.block, message.size);
        ++read.messages;
    }
    if (read.messages == 0) read.error = path + " holds no mbox message";
    return read;
}

// The header block of one Maildir file.
bool readMaildirFile(const fs::path& file, const ArchiveMessage& each) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    MboxMessage message;
    std::string line;
    while (message.inHeader && std::getline(in, line)) addLine(message, line);
    std::error_code error;
    // Reading stopped at the end of the header, so the full size comes from the file system; if
    // that fails, the bytes counted so far stand in.
    const auto size = fs::file_size(file, error);
    each(message.block, error ? message.size : static_cast<std::int64_t>(size));
    return true;
}

ArchiveRead readMaildir(const fs::path& directory, const ArchiveMessage& each) {
    ArchiveRead read;
    std::vector<fs::path> files;
    bool isMaildir = false;
    for (const char* folder : {"cur", "new"}) {
        std::error_code error;
        // One of the two folders is enough; the directory is refused only when both are absent.
        if (!fs::is_directory(directory / folder, error)) continue;
        isMaildir = true;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory / folder, error)) {
            if (entry.is_regular_file(error)) files.push_back(entry.path());
        }
    }
    if (!isMaildir) {
        read.error = directory.string() + " is not a Maildir (it has neither cur nor new)";
        return read;
    }
    // Directory iteration has no set order. Sorting whole paths makes the order repeatable and
    // puts cur before new.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        if (readMaildirFile(file, each)) {
            ++read.messages;
        } else {
            ++read.unreadable;
        }
    }
    return read;
}

}  // namespace

ArchiveRead readArchiveHeaders(const std::string& path, const ArchiveMessage& each) {
    std::error_code error;
    // With an error code these tests return false instead of throwing, so a path that does not
    // exist ends at the message below.
    if (fs::is_directory(path, error)) return readMaildir(path, each);
    if (fs::is_regular_file(path, error)) return readMbox(path, each);
    ArchiveRead read;
    read.error = path + " is neither an mbox file nor a Maildir directory";
    return read;
}

}  // namespace postvane
