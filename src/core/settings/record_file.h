#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// Size of the one buffer every settings file moves through.
inline constexpr int kRecordBufferCapacity = 10000;
// A stored text's length is a 2-byte signed number.
inline constexpr int kMaxStoredTextLength = 32767;
// Mode of a settings file that holds nothing secret.
inline constexpr mode_t kPublicFileMode = 0644;
// Mode of a settings file that holds passwords.
inline constexpr mode_t kPrivateFileMode = 0600;

// One open settings file: a flat sequence of little-endian fields moved
// through one 10000-byte buffer. A RecordFile is either a reader or a writer.
//
// A writer never touches the file at its path until close(): it writes a
// temporary file beside it and close() renames that over the old file only
// after every write and the fsync succeeded. A writer destroyed without a
// successful close() removes its temporary file and leaves the old file as it
// was, so a save that fails half-way never loses the previous settings.
//
// The temporary file has no name while it is written (O_TMPFILE) where the
// file system allows it: a process killed mid-way leaves nothing behind. It
// gets a name (<path>.tmp-<pid>-<n>) only for the moment between linking it
// into the directory and the rename, or for the whole save where unnamed
// files are not available. Every save first removes such files of processes
// that no longer run.
class RecordFile {
public:
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens an existing regular file for reading. Null when it cannot be
    // opened (missing, no access) or is not a regular file (a directory, a
    // FIFO, a device).
    static std::unique_ptr<RecordFile> openForReading(const std::string& path);

    // Starts writing the file at `path` with permission bits `mode` (less the
    // umask) by creating a temporary file in the same directory. When `path`
    // is a symbolic link, the file it leads to is the one written and the link
    // stays. Null when the temporary file cannot be created.
    static std::unique_ptr<RecordFile> openForWriting(const std::string& path,
                                                      mode_t mode = kPublicFileMode);

    // Reader: closes the file; true. Writer: writes the buffered bytes, fsyncs,
    // closes and renames the temporary file over the target; true only when
    // every write since opening, the fsync and the rename succeeded. On false
    // the temporary file is gone, the old file is untouched and error() tells
    // why. Calls after the first return false.
    bool close();

    // Whether writers may use unnamed temporary files where the file system
    // offers them (the default); false makes every writer use a named one.
    // Returns the previous setting. For tests of the named fallback.
    static bool allowUnnamedTemporaryFiles(bool allowed);

    // Takes `n` bytes into the buffer, handing full buffers to the operating
    // system first. Returns n, or 0 once any earlier write has failed.
    int writeBytes(const void* bytes, int n);

    // Copies up to `n` bytes to `destination`, refilling the buffer from the
    // file when it holds too few. Returns the count delivered (fewer than n at
    // the end of the file, 0 there) or -1 on a read error.
    int readBytes(void* destination, int n);

    // True when no byte is left to read (end of file or a read error).
    bool atEnd();

    // A 2-byte length, then the bytes. False (and the writer fails) for a
    // text longer than kMaxStoredTextLength, or once a write failed.
    bool writeText(std::string_view text);

    // Reads a text stored by writeText, keeping at most `maximum` - 1 bytes;
    // the rest of a longer text is skipped so the next field stays in place.
    // A negative stored length reads as 0; a text cut short by the end of the
    // file holds the bytes that arrived.
    std::string readText(int maximum);

    // As writeText, but the stored bytes are enciphered with applyTextCipher
    // under `key`; the length is stored in plain.
    bool writeCipherText(std::string_view text, std::string_view key);

    // As readText, then deciphers under `key` when every kept byte arrived; a
    // text cut short by the end of the file is returned as it came.
    std::string readCipherText(int maximum, std::string_view key);

    // Writes the signature's bytes with no length; returns the count taken.
    int writeSignature(std::string_view signature);

    // True when the next bytes are exactly `signature` (letter case counts);
    // false when they differ or fewer arrive.
    bool checkSignature(std::string_view signature);

    // Little-endian integer and flag fields. A reader that meets the end of the
    // file before all of a field's bytes gives 0 (off for a flag).
    bool writeByte(std::uint8_t value);
    bool writeInt16(std::int16_t value);
    bool writeInt32(std::int32_t value);
    bool writeFlag(bool value);
    std::uint8_t readByte();
    std::int16_t readInt16();
    std::int32_t readInt32();
    bool readFlag();

    // True once a write to the operating system has failed (writer only).
    bool failed() const { return failed_; }
    // The errno value of the first failure of a writer (0 while none): a
    // write, the fsync, the close, the link or the rename; EOVERFLOW for a
    // text too long to store.
    int error() const { return error_; }

private:
    RecordFile(int descriptor, bool writing, std::string targetPath, std::string tempPath);
    bool flushBuffer();
    void discardTemporary();
    // Records the first failure of a writer.
    void fail(int error);
    // Gives an unnamed temporary file its temporary name; false on failure.
    bool linkUnnamed();
    // Reads `n` little-endian bytes; 0 when fewer arrive.
    std::uint32_t readLittleEndian(int n);
    bool writeLittleEndian(std::uint32_t value, int n);
    // Reads a stored text's length and its kept bytes, skipping the rest.
    // `complete` tells whether every kept byte arrived.
    std::string readStoredText(int maximum, bool& complete);

    std::vector<char> buffer_;
    int capacity_ = kRecordBufferCapacity;
    int filled_ = 0;
    int position_ = 0;
    bool writing_ = false;
    bool failed_ = false;
    int error_ = 0;
    bool closed_ = false;
    // The temporary file was opened without a name (tempPath_ is empty until
    // close() links it).
    bool unnamed_ = false;
    int descriptor_ = -1;
    std::string targetPath_;
    std::string tempPath_;
};

}  // namespace postvane
