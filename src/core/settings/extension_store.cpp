/*
 * Keeps named groups of keys in a GLib key file held in memory. Loading takes the whole file into
 * a buffer, checks its size and encoding, and only then parses it; getters and setters work on the
 * parsed form until a save turns it back into text. A load that could not use an existing file
 * leaves a mark in the store, and the next save acts on it by moving that file aside. GLib hands
 * out strings and errors that the caller owns, so each method frees what it receives.
 */
#include "core/settings/extension_store.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "core/settings/record_file.h"
#include "core/text/own_texts.h"

namespace postvane {

// Owns the GKeyFile for the life of the store. Copying is deleted because two owners would free
// the same pointer twice.
struct ExtensionStore::KeyFile {
    GKeyFile* file = g_key_file_new();
    ~KeyFile() { g_key_file_free(file); }
    KeyFile() = default;
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;
};

namespace {

constexpr mode_t kStorePermissions = 0600;

// GLib's key file functions want NUL-terminated names.
std::string terminated(std::string_view text) {
    return std::string(text);
}

// Frees a GError and tells whether there was one.
bool failed(GError* error) {
    // Takes the pointer by value, so the caller's copy dangles after a true result: call it once
    // for each error and do not read the error afterwards.
    if (error == nullptr) return false;
    g_error_free(error);
    return true;
}

bool needsEscape(unsigned char byte) {
    // '%' is included to keep escapes unambiguous: '[' becomes %5B, while a literal "%5B" becomes
    // %255B.
    return byte < 0x20 || byte == 0x7F || byte == '[' || byte == ']' || byte == '%';
}

// What a file of at most kMaxExtensionStoreBytes holds; none when there is no
// file, and `tooLarge` when there is more.
std::optional<std::string> readWhole(const std::string& path, bool& tooLarge) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    // One byte more than the limit is asked for, so a file that is too large shows itself without
    // being read to its end. A file of exactly the limit still passes.
    bytes.resize(kMaxExtensionStoreBytes + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    tooLarge = bytes.size() > kMaxExtensionStoreBytes;
    return bytes;
}

}  // namespace

std::string accountGroup(std::string_view userName, std::string_view host) {
    const std::string raw = std::string(userName) + "@" + std::string(host);
    // Validity is judged for the whole name, so one bad byte makes every byte from 0x80 up an
    // escape, those of well-formed characters too. User "a%b" at host "mail" gives "account
    // a%25b@mail".
    const bool valid = g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr);
    std::string group = "account ";
    for (const char character : raw) {
        const auto byte = static_cast<unsigned char>(character);
        if (needsEscape(byte) || (!valid && byte >= 0x80)) {
            // Room for '%', two hex digits and the terminating NUL.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            group += escaped;
        } else {
            group += character;
        }
    }
    return group;
}

// These members are defined here because unique_ptr needs the complete KeyFile to destroy it. A
// store that was moved from holds no key file and may only be assigned to or destroyed.
ExtensionStore::ExtensionStore() : keys_(std::make_unique<KeyFile>()) {}
ExtensionStore::~ExtensionStore() = default;
ExtensionStore::ExtensionStore(ExtensionStore&&) noexcept = default;
ExtensionStore& ExtensionStore::operator=(ExtensionStore&&) noexcept = default;

ExtensionStore ExtensionStore::load(const std::string& path, StoreLoad* outcome) {
    ExtensionStore store;
    bool tooLarge = false;
    const std::optional<std::string> bytes = readWhole(path, tooLarge);
    StoreLoad found = StoreLoad::Read;
    if (!bytes) {
        // A file that is there but cannot be opened hides settings as much
        // as a damaged one does.
        struct stat status {};
        // lstat does not follow links, so a symbolic link to nothing counts as a file that is
        // there, and save() will move the link aside.
        if (lstat(path.c_str(), &status) == 0) {
            store.damagedCopyPending_ = true;
            found = StoreLoad::Damaged;
        } else {
            found = StoreLoad::Missing;
        }
    } else {
        // A key file is UTF-8 throughout; GLib itself would only notice a
        // bad value when it is read.
        const bool text = !tooLarge && g_utf8_validate(bytes->data(),
                                                       static_cast<gssize>(bytes->size()), nullptr);
        // Stays null when the check above already refused the bytes, which is why the result of
        // the read is tested as well.
        GError* error = nullptr;
        const bool read =
            text && g_key_file_load_from_data(store.keys_->file, bytes->data(), bytes->size(),
                                              G_KEY_FILE_KEEP_COMMENTS, &error);
        // failed() stands first so that an error is freed in every case.
        if (failed(error) || !read) {
            // Drops whatever a broken parse left behind. The new store starts with its mark
            // cleared, so the mark must be set after this line.
            store = ExtensionStore();
            store.damagedCopyPending_ = true;
            found = StoreLoad::Damaged;
        }
    }
    if (outcome != nullptr) *outcome = found;
    return store;
}

Attempt ExtensionStore::save(const std::string& path) {
    if (damagedCopyPending_) {
        const std::string backup = path + std::string(kExtensionStoreBackupSuffix);
        // ENOENT passes because a file that has gone leaves nothing to keep. Any other error stops
        // the save before the unreadable file could be overwritten, and the mark stays for the
        // next try.
        if (std::rename(path.c_str(), backup.c_str()) != 0 && errno != ENOENT) {
            return Attempt::failedBecause(
                ownText(OwnText::StoreBackupFailed, {path, backup, std::strerror(errno)}));
        }
        // Cleared so that a later save does not move a good file over the backup.
        damagedCopyPending_ = false;
    }
    const std::string text = serialized();
    std::unique_ptr<RecordFile> file = RecordFile::openForWriting(path, kStorePermissions);
    if (!file) {
        return Attempt::failedBecause(
            ownText(OwnText::StoreWriteFailed, {path, std::strerror(errno)}));
    }
    const int length = static_cast<int>(text.size());
    const bool written = file->writeBytes(text.data(), length) == length;
    // close() is called first, so it runs even after a short write.
    if (!file->close() || !written) {
        // A short write may leave no error number; EIO then gives the message a cause.
        const int error = file->error() != 0 ? file->error() : EIO;
        return Attempt::failedBecause(
            ownText(OwnText::StoreWriteFailed, {path, std::strerror(error)}));
    }
    return Attempt::success();
}

std::optional<std::string> ExtensionStore::text(std::string_view group,
                                                std::string_view key) const {
    GError* error = nullptr;
    gchar* value = g_key_file_get_string(keys_->file, terminated(group).c_str(),
                                         terminated(key).c_str(), &error);
    // A missing group, a missing key and a value that does not parse all give nullopt; a key with
    // an empty value gives an empty string.
    if (failed(error) || value == nullptr) return std::nullopt;
    std::string result(value);
    g_free(value);
    return result;
}

bool ExtensionStore::flag(std::string_view group, std::string_view key, bool fallback) const {
    GError* error = nullptr;
    const gboolean value = g_key_file_get_boolean(keys_->file, terminated(group).c_str(),
                                                  terminated(key).c_str(), &error);
    // GLib returns FALSE on failure too, so only the error tells a stored false from a missing
    // key.
    return failed(error) ? fallback : value != FALSE;
}

std::int64_t ExtensionStore::number(std::string_view group, std::string_view key,
                                    std::int64_t fallback) const {
    GError* error = nullptr;
    const gint64 value = g_key_file_get_int64(keys_->file, terminated(group).c_str(),
                                              terminated(key).c_str(), &error);
    // A stored 0 and a failed read both return 0; the error separates them.
    return failed(error) ? fallback : value;
}

void ExtensionStore::setText(std::string_view group, std::string_view key, std::string_view value) {
    // The length is passed along because a string_view need not end in NUL.
    gchar* valid = g_utf8_make_valid(value.data(), static_cast<gssize>(value.size()));
    g_key_file_set_string(keys_->file, terminated(group).c_str(), terminated(key).c_str(), valid);
    g_free(valid);
}

void ExtensionStore::setFlag(std::string_view group, std::string_view key, bool value) {
    g_key_file_set_boolean(keys_->file, terminated(group).c_str(), terminated(key).c_str(),
                           value ? TRUE : FALSE);
}

void ExtensionStore::setNumber(std::string_view group, std::string_view key, std::int64_t value) {
    g_key_file_set_int64(keys_->file, terminated(group).c_str(), terminated(key).c_str(), value);
}

void ExtensionStore::remove(std::string_view group, std::string_view key) {
    const std::string groupName = terminated(group);
    GError* error = nullptr;
    g_key_file_remove_key(keys_->file, groupName.c_str(), terminated(key).c_str(), &error);
    // When the key was not there, the group stays as it is, even if it is empty.
    if (failed(error)) return;
    gsize left = 0;
    // Called for the count alone. Comments are not keys, so a group with nothing but comments left
    // is removed along with them.
    gchar** keys = g_key_file_get_keys(keys_->file, groupName.c_str(), &left, nullptr);
    g_strfreev(keys);
    if (left == 0) g_key_file_remove_group(keys_->file, groupName.c_str(), nullptr);
}

bool ExtensionStore::hasGroup(std::string_view group) const {
    return g_key_file_has_group(keys_->file, terminated(group).c_str()) != FALSE;
}

std::vector<std::string> ExtensionStore::groups() const {
    gchar** names = g_key_file_get_groups(keys_->file, nullptr);
    std::vector<std::string> found;
    for (gchar** name = names; name != nullptr && *name != nullptr; ++name)
        found.emplace_back(*name);
    g_strfreev(names);
    return found;
}

void ExtensionStore::copyGroup(std::string_view from, std::string_view to) {
    const std::string source = terminated(from);
    const std::string target = terminated(to);
    // Null when the source group does not exist; the loop then does nothing and the target is not
    // created.
    gchar** keys = g_key_file_get_keys(keys_->file, source.c_str(), nullptr, nullptr);
    for (gchar** key = keys; key != nullptr && *key != nullptr; ++key) {
        // The raw value, so that a key this program does not know moves with
        // its escapes and list separators as they were.
        gchar* value = g_key_file_get_value(keys_->file, source.c_str(), *key, nullptr);
        if (value != nullptr) g_key_file_set_value(keys_->file, target.c_str(), *key, value);
        g_free(value);
    }
    g_strfreev(keys);
}

void ExtensionStore::removeGroup(std::string_view group) {
    g_key_file_remove_group(keys_->file, terminated(group).c_str(), nullptr);
}

std::string ExtensionStore::serialized() const {
    gsize length = 0;
    gchar* data = g_key_file_to_data(keys_->file, &length, nullptr);
    std::string text(data, length);
    g_free(data);
    return text;
}

}  // namespace postvane
