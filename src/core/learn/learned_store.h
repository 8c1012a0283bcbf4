#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "core/learn/learned_model.h"
#include "core/learn/lesson.h"
#include "core/text/attempt.h"

struct sqlite3;

namespace postvane {

// The learned store: an SQLite database beside the accounts file.
inline constexpr std::string_view kLearnedStoreFileName = "postvane-learned.sqlite";
inline constexpr std::string_view kLearnedStoreBackupSuffix = ".bak";
// Tokens seen in one message only, and not for this long, are forgotten.
inline constexpr std::time_t kPruneAfterSeconds = std::time_t{90} * 24 * 60 * 60;
// Beyond these the least used tokens and the oldest remembered messages go.
inline constexpr std::int64_t kMaxStoredTokens = 1'000'000;
inline constexpr std::int64_t kMaxRememberedMessages = 500'000;

enum class LearnedAccess : std::uint8_t {
    ReadOnly,   // the command line's listing: never writes or moves the file
    ReadWrite,  // the window, and --learn-junk / --learn-good
};

// What opening found.
enum class LearnedOpen : std::uint8_t {
    Opened,      // the store was there and read
    Created,     // there was none: a new, empty one (ReadWrite)
    Missing,     // there was none, and ReadOnly creates nothing: nothing learned
    Replaced,    // damaged or another program's: moved to <path>.bak, and a
                 // new, empty one made (ReadWrite)
    Unreadable,  // damaged or another program's, left as it is (ReadOnly)
    Failed,      // could not be opened or made at all (`reason` says why)
};

// What one teaching did: messages learned for the first time, moved from
// the other verdict, and skipped (already taught the same); `attempt` says
// whether it was written (on failure nothing of it was).
struct TeachOutcome {
    int learned = 0;
    int moved = 0;
    int skipped = 0;
    Attempt attempt = Attempt::success();
};

// One open connection to the learned store; closed, once, by the
// destructor. Every statement is a prepared one with bound parameters.
class LearnedStore {
public:
    LearnedStore() = default;
    LearnedStore(LearnedStore&& other) noexcept;
    LearnedStore& operator=(LearnedStore&& other) noexcept;
    LearnedStore(const LearnedStore&) = delete;
    LearnedStore& operator=(const LearnedStore&) = delete;
    ~LearnedStore();

    // Opens the store at `path`. A new file is made with permission bits
    // 0600, in WAL mode. A file that is not this program's store (not
    // SQLite, damaged, or without its format mark) is moved to
    // <path>.bak (replacing an older copy) and learning starts afresh
    // (Replaced), unless `access` is ReadOnly (Unreadable). Never throws;
    // `reason` (when given) says what went wrong for Replaced, Unreadable and
    // Failed.
    static LearnedStore open(const std::string& path, LearnedAccess access, LearnedOpen& outcome,
                             std::string* reason = nullptr);

    bool isOpen() const { return database_ != nullptr; }

    // Everything taught, read into memory. An empty model when closed or on
    // a read error.
    LearnedModel readModel() const;

    // Teaches `lessons` as `teaching`, all in one transaction: a message not
    // taught before counts once; one taught the other way is moved; one
    // taught the same way is skipped. Then prunes (as prune says). `now` is
    // the time the tokens are seen at.
    TeachOutcome teach(std::span<const Lesson> lessons, Teaching teaching, std::time_t now);

    // Forgets tokens held by one message and not seen since now -
    // kPruneAfterSeconds, then the least used tokens beyond kMaxStoredTokens
    // and the oldest remembered messages beyond kMaxRememberedMessages.
    Attempt prune(std::time_t now);

private:
    explicit LearnedStore(sqlite3* database) : database_(database) {}
    sqlite3* database_ = nullptr;
};

}  // namespace postvane
