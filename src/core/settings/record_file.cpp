/*
 * Reads and writes settings files as a plain run of integers, texts and signatures, with one
 * buffer for each open file. A writer gathers fields in the buffer, passes them to a temporary
 * file and puts that file in place in close(). A reader refills its buffer from the file and keeps
 * the bytes not yet delivered between position_ and filled_. Nothing in the file marks where a
 * field starts or what type it has, so fields must be read in the order and widths they were
 * written. A writer's first failure sticks, so a caller can write every field and check only
 * close().
 */
#include "core/settings/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/settings/temporary_files.h"
#include "core/settings/text_cipher.h"

namespace postvane {
namespace {

bool unnamedTemporaryFilesAllowed = true;

// A fresh number for every temporary name this process tries.
unsigned nextAttempt() {
    static unsigned attempt = 0;
    return attempt++;
}

// Writes all `n` bytes, retrying short writes and interruptions; false with
// errno set.
bool writeFully(int descriptor, const char* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t written = ::write(descriptor, bytes, n);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A count of zero sets no errno and would keep the loop going for good, so an error is
        // supplied for the caller to record.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads until `n` bytes arrived or the file ends; -1 on a read error.
ssize_t readFully(int descriptor, char* destination, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(descriptor, destination + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable; a failure here cannot undo the rename, so
// it is not reported.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The file a save replaces: for a symbolic link (a settings file kept in a
// dotfiles repository, say) the file it leads to, so that the rename does not
// put a plain file in the link's place. A dangling link is replaced.
std::string saveTargetOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    // Given a null buffer, realpath allocates the result itself, hence the free below once it is
    // copied.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

}  // namespace

// Takes over the descriptor: close() or the destructor releases it. An empty tempPath on a writer
// means there is no name to unlink yet.
RecordFile::RecordFile(int descriptor, bool writing, std::string targetPath, std::string tempPath)
    : buffer_(static_cast<std::size_t>(kRecordBufferCapacity)),
      writing_(writing),
      descriptor_(descriptor),
      targetPath_(std::move(targetPath)),
      tempPath_(std::move(tempPath)) {}

RecordFile::~RecordFile() {
    // close() has already released the descriptor and settled the temporary file, even when it
    // returned false. Past this line the object is an unclosed reader or an abandoned writer.
    if (closed_) return;
    if (descriptor_ >= 0) ::close(descriptor_);
    if (writing_) discardTemporary();
}

std::unique_ptr<RecordFile> RecordFile::openForReading(const std::string& path) {
    // O_NONBLOCK keeps a FIFO at the path from blocking the open; only a
    // regular file is read, so a device cannot feed endless data either.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat status {};
    // The type is checked on the open descriptor, not on the path, so the file tested is the very
    // file that will be read. O_NONBLOCK was needed only for the open and is taken off again.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<RecordFile>(new RecordFile(fd, false, path, {}));
}

bool RecordFile::allowUnnamedTemporaryFiles(bool allowed) {
    return std::exchange(unnamedTemporaryFilesAllowed, allowed);
}

std::unique_ptr<RecordFile> RecordFile::openForWriting(const std::string& linkOrPath, mode_t mode) {
    // Resolved first, so that the stale-file cleanup, the temporary file and the rename all work
    // in the directory of the real file. A rename cannot cross file systems, so the temporary file
    // has to be created there and not beside the link.
    const std::string path = saveTargetOf(linkOrPath);
    removeStaleTemporaryFiles(path);
    if (unnamedTemporaryFilesAllowed) {
        const int fd = openUnnamedFile(directoryOf(path), mode);
        // Failing to get an unnamed file is not an error yet: control falls through to the named
        // one.
        if (fd >= 0) {
            auto file = std::unique_ptr<RecordFile>(new RecordFile(fd, true, path, {}));
            file->unnamed_ = true;
            return file;
        }
    }
    // O_EXCL with a fresh name per attempt: the temporary file is always ours,
    // and the umask applies to `mode` as for any new file.
    for (int tries = 0; tries < 100; ++tries) {
        std::string temp = temporaryFileName(path, ::getpid(), nextAttempt());
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            return std::unique_ptr<RecordFile>(new RecordFile(fd, true, path, std::move(temp)));
        }
        // Only a name already taken is worth another number; any other error ends the attempt.
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

void RecordFile::discardTemporary() {
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

void RecordFile::fail(int error) {
    // Later errors may be mere consequences of the first, so they do not replace it.
    if (failed_) return;
    failed_ = true;
    error_ = error;
}

// Must run while the descriptor is open. Once tempPath_ is set, the rename and discardTemporary
// treat the file like one that had a name from the start.
bool RecordFile::linkUnnamed() {
    for (int tries = 0; tries < 100; ++tries) {
        std::string temp = temporaryFileName(targetPath_, ::getpid(), nextAttempt());
        if (linkUnnamedFile(descriptor_, temp)) {
            tempPath_ = std::move(temp);
            return true;
        }
        if (errno != EEXIST) break;
    }
    fail(errno);
    return false;
}

// After a failure the buffered bytes are dropped instead of written, since the temporary file will
// be discarded anyway.
bool RecordFile::flushBuffer() {
    if (position_ > 0 && !failed_) {
        if (!writeFully(descriptor_, buffer_.data(), static_cast<std::size_t>(position_))) {
            fail(errno);
        }
    }
    position_ = 0;
    return !failed_;
}

bool RecordFile::close() {
    if (closed_) return false;
    // Set before any work, which also turns the destructor into a no-op. Each path below therefore
    // has to release the descriptor and the temporary file itself.
    closed_ = true;
    if (!writing_) {
        ::close(descriptor_);
        descriptor_ = -1;
        return true;
    }
    bool ok = flushBuffer();
    // The contents must be on disk before the rename. Otherwise a crash could leave the target's
    // name on a file whose data never arrived.
    if (ok && ::fsync(descriptor_) != 0) {
        fail(errno);
        ok = false;
    }
    // An unnamed file gets its name while it is still open: the name is
    // taken from its descriptor.
    ok = ok && (!unnamed_ || linkUnnamed());
    // The descriptor is closed even after an earlier failure, but its error counts only when
    // nothing failed before.
    if (::close(descriptor_) != 0 && ok) {
        fail(errno);
        ok = false;
    }
    descriptor_ = -1;
    if (ok && ::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        fail(errno);
        ok = false;
    }
    if (!ok) {
        discardTemporary();
        return false;
    }
    tempPath_.clear();
    syncDirectory(directoryOf(targetPath_));
    return true;
}

int RecordFile::writeBytes(const void* bytes, int n) {
    if (!writing_ || closed_ || failed_ || n < 0) return 0;
    const char* from = static_cast<const char*>(bytes);
    // A field longer than the buffer goes through it in buffer-sized pieces.
    int left = n;
    while (left > 0) {
        const int piece = std::min(left, capacity_);
        // Flushes when the piece would fill the buffer exactly, not just when it would overflow:
        // at position 9990 a piece of 10 flushes first, a piece of 9 does not. After a flush
        // position_ is 0, so a piece of up to capacity_ bytes fits. Writing 25000 bytes into an
        // empty buffer takes pieces of 10000, 10000 and 5000, and the last 5000 stay buffered.
        if (position_ + piece >= capacity_ && !flushBuffer()) return 0;
        std::memcpy(buffer_.data() + position_, from, static_cast<std::size_t>(piece));
        position_ += piece;
        from += piece;
        left -= piece;
    }
    return n;
}

int RecordFile::readBytes(void* destination, int n) {
    if (writing_ || closed_ || n <= 0) return 0;
    char* to = static_cast<char*>(destination);
    int delivered = 0;
    while (delivered < n) {
        int want = std::min(n - delivered, capacity_);
        // Unread bytes move to the front before the refill, so a field may straddle two reads.
        // With position_ 9998, filled_ 10000 and 4 bytes wanted, the last 2 move to the start and
        // up to 9998 more are read in behind them.
        if (want > filled_ - position_) {
            const int rest = filled_ - position_;
            std::memmove(buffer_.data(), buffer_.data() + position_,
                         static_cast<std::size_t>(rest));
            const ssize_t got = readFully(descriptor_, buffer_.data() + rest,
                                          static_cast<std::size_t>(capacity_ - rest));
            if (got < 0) return -1;
            filled_ = rest + static_cast<int>(got);
            position_ = 0;
            // Near the end of the file fewer bytes may remain than were wanted. They are
            // delivered, and the next round finds none and leaves the loop.
            want = std::min(want, filled_);
        }
        if (want == 0) break;
        std::memcpy(to + delivered, buffer_.data() + position_, static_cast<std::size_t>(want));
        position_ += want;
        delivered += want;
    }
    return delivered;
}

bool RecordFile::atEnd() {
    if (writing_ || closed_) return true;
    if (position_ < filled_) return false;
    // Refills only once every buffered byte has been delivered, so nothing is overwritten. Bytes
    // fetched here stay in the buffer for the next readBytes.
    const ssize_t got = readFully(descriptor_, buffer_.data(), static_cast<std::size_t>(capacity_));
    filled_ = got > 0 ? static_cast<int>(got) : 0;
    position_ = 0;
    return filled_ == 0;
}

// `n` may be at most 4, the size of the local array. Shifting makes the stored order independent
// of the machine: 0x0102 with n = 2 is stored as 02 01.
bool RecordFile::writeLittleEndian(std::uint32_t value, int n) {
    char bytes[4];
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return writeBytes(bytes, n) == n;
}

std::uint32_t RecordFile::readLittleEndian(int n) {
    unsigned char bytes[4] = {};
    // A field cut short gives 0, yet the bytes that did arrive are consumed.
    if (readBytes(bytes, n) != n) return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return value;
}

bool RecordFile::writeByte(std::uint8_t value) {
    return writeLittleEndian(value, 1);
}
bool RecordFile::writeInt16(std::int16_t value) {
    return writeLittleEndian(static_cast<std::uint16_t>(value), 2);
}
bool RecordFile::writeInt32(std::int32_t value) {
    return writeLittleEndian(static_cast<std::uint32_t>(value), 4);
}
bool RecordFile::writeFlag(bool value) {
    return writeByte(value ? 1 : 0);
}

std::uint8_t RecordFile::readByte() {
    return static_cast<std::uint8_t>(readLittleEndian(1));
}
std::int16_t RecordFile::readInt16() {
    // Going through the 16-bit unsigned type brings the sign back: the bytes FE FF give 0xFFFE,
    // which becomes -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(readLittleEndian(2)));
}
std::int32_t RecordFile::readInt32() {
    return static_cast<std::int32_t>(readLittleEndian(4));
}
bool RecordFile::readFlag() {
    return readByte() != 0;
}

bool RecordFile::writeText(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(kMaxStoredTextLength)) {
        // Storing it would corrupt the file; make the whole save fail instead.
        if (writing_) fail(EOVERFLOW);
        return false;
    }
    const int n = static_cast<int>(text.size());
    // The length check above keeps this narrowing lossless. An empty text is stored as its two
    // length bytes alone.
    return writeInt16(static_cast<std::int16_t>(n)) && writeBytes(text.data(), n) == n;
}

bool RecordFile::writeCipherText(std::string_view text, std::string_view key) {
    // Works on a copy, so the caller's text stays in plain.
    std::string enciphered(text);
    applyTextCipher(enciphered, key);
    return writeText(enciphered);
}

std::string RecordFile::readStoredText(int maximum, bool& complete) {
    const int stored = std::max<int>(readInt16(), 0);
    // One less than `maximum` is kept: with maximum 10 and a stored length of 14, 9 bytes are
    // returned and 5 skipped. A maximum of 1 or less keeps nothing but still skips the whole text.
    const int kept = std::min(stored, std::max(maximum - 1, 0));
    std::string text(static_cast<std::size_t>(kept), '\0');
    const int got = std::max(readBytes(text.data(), kept), 0);
    text.resize(static_cast<std::size_t>(got));
    complete = got == kept;
    // Skip the rest of an over-long text so the next field stays in place.
    char discard[256];
    // When the kept bytes did not all arrive, the file ended or could not be read, so there is
    // nothing to skip.
    for (int left = complete ? stored - kept : 0; left > 0;) {
        const int r = readBytes(discard, std::min(left, static_cast<int>(sizeof discard)));
        if (r <= 0) break;
        left -= r;
    }
    return text;
}

std::string RecordFile::readText(int maximum) {
    bool complete = false;
    return readStoredText(maximum, complete);
}

std::string RecordFile::readCipherText(int maximum, std::string_view key) {
    bool complete = false;
    std::string text = readStoredText(maximum, complete);
    // A text shortened only by `maximum` still counts as complete, so its kept part is deciphered.
    if (complete) applyTextCipher(text, key);
    return text;
}

int RecordFile::writeSignature(std::string_view signature) {
    return writeBytes(signature.data(), static_cast<int>(signature.size()));
}

bool RecordFile::checkSignature(std::string_view signature) {
    std::string read(signature.size(), '\0');
    const int n = static_cast<int>(signature.size());
    // The bytes are consumed whether they match or not, so a second signature cannot be tried at
    // the same place.
    return readBytes(read.data(), n) == n && read == signature;
}

}  // namespace postvane
