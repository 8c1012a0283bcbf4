#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/attempt.h"

namespace postvane {

// The settings that the accounts file and the filters file have no room for.
// Those two files keep their formats; everything new lives here, in a key
// file beside them, so a program that knows only the old files still reads
// them unchanged.
inline constexpr std::string_view kExtensionStoreFileName = "postvane.ini";
// Suffix of the copy kept of a store that could not be read.
inline constexpr std::string_view kExtensionStoreBackupSuffix = ".bak";
// A larger file is not one this program wrote: it reads as damaged.
inline constexpr std::size_t kMaxExtensionStoreBytes = std::size_t{1024} * 1024;

// The groups the program's own keys live in. An account's keys are in the
// group accountGroup() names.
inline constexpr std::string_view kFiltersGroup = "filters";
inline constexpr std::string_view kWindowGroup = "window";

// "account <user>@<host>", with the account's user name and host address as
// the accounts file stores them. A group name cannot hold brackets, control
// characters or bytes that are not UTF-8; those are written as %XX (and a
// '%' as %25), so two accounts never share a group.
std::string accountGroup(std::string_view userName, std::string_view host);

// What a load found.
enum class StoreLoad {
    Read,     // the file was read
    Missing,  // no file: every key has its default
    Damaged,  // not a key file (or too large to be one, or not readable):
              // every key has its default, and the first save moves the file
              // to <path>.bak before it writes the new one
};

// A key file (GLib's GKeyFile, UTF-8 text). Keys the program does not know
// are kept as they were read and written back by save(), so a newer
// program's settings survive an older program's save. A key whose value does
// not parse reads as the fallback its reader gives.
class ExtensionStore {
public:
    ExtensionStore();  // empty: every key reads as its fallback
    ~ExtensionStore();
    ExtensionStore(ExtensionStore&&) noexcept;
    ExtensionStore& operator=(ExtensionStore&&) noexcept;
    ExtensionStore(const ExtensionStore&) = delete;
    ExtensionStore& operator=(const ExtensionStore&) = delete;

    // Reads the store at `path`. Never fails and never writes: a missing or
    // damaged file reads as an empty store, and `outcome` (when given) says
    // which.
    static ExtensionStore load(const std::string& path, StoreLoad* outcome = nullptr);

    // Writes every key to `path` atomically (a temporary file renamed over
    // the old one), with permission bits 0600; on failure the old file stays.
    // After a load that found the file damaged, the damaged file is first
    // moved to <path>.bak (replacing an older copy), once.
    Attempt save(const std::string& path);

    std::optional<std::string> text(std::string_view group, std::string_view key) const;
    bool flag(std::string_view group, std::string_view key, bool fallback) const;
    std::int64_t number(std::string_view group, std::string_view key, std::int64_t fallback) const;

    // A value that is not valid UTF-8 is stored with its bad bytes replaced
    // (U+FFFD), since a key file holds only UTF-8.
    void setText(std::string_view group, std::string_view key, std::string_view value);
    void setFlag(std::string_view group, std::string_view key, bool value);
    void setNumber(std::string_view group, std::string_view key, std::int64_t value);
    // Removes the key; a group left empty is removed with it.
    void remove(std::string_view group, std::string_view key);

    bool hasGroup(std::string_view group) const;
    // Every group's name, in the file's order.
    std::vector<std::string> groups() const;
    // Copies every key of `from` (those this program does not know too, each
    // value as it is written) into `to`, replacing a key of the same name.
    void copyGroup(std::string_view from, std::string_view to);
    // Removes `group` with all its keys; nothing when there is none.
    void removeGroup(std::string_view group);

    // The whole store as the text save() writes.
    std::string serialized() const;

private:
    struct KeyFile;
    std::unique_ptr<KeyFile> keys_;
    bool damagedCopyPending_ = false;
};

}  // namespace postvane
