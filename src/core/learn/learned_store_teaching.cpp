// LearnedStore's writing: teaching and pruning.
#include <sqlite3.h>

#include <string>
#include <unordered_map>

#include "core/learn/learned_store.h"
#include "core/learn/sqlite_statement.h"

namespace postvane {
namespace {

// What a teaching changes, gathered before anything is written, so that a
// token in many of the lessons is written once.
struct Changes {
    // Net changes, not totals: they may be negative when messages change sides.
    std::unordered_map<std::string, TokenCounts> tokens;
    TokenCounts messages;
    TeachOutcome outcome;
};

// A negative `count` takes messages back from that side.
TokenCounts one(Teaching teaching, std::int64_t count) {
    return teaching == Teaching::Junk ? TokenCounts{count, 0} : TokenCounts{0, count};
}

void addTo(TokenCounts& counts, const TokenCounts& delta) {
    counts.junk += delta.junk;
    counts.good += delta.good;
}

Teaching opposite(Teaching teaching) {
    return teaching == Teaching::Junk ? Teaching::Good : Teaching::Junk;
}

// Gathers the lessons' changes, looking up what each message was taught
// before; a message twice in the lessons counts once.
bool gather(sqlite3* database, std::span<const Lesson> lessons, Teaching teaching,
            Changes& changes) {
    SqliteStatement before(database, "SELECT verdict FROM taught WHERE message = ?1");
    std::unordered_map<std::string, bool> inThisTeaching;
    for (const Lesson& lesson : lessons) {
        // The taught table is not written until writeMessages, so the lookup below could not
        // notice a repeat within the same lessons.
        if (!inThisTeaching.emplace(lesson.key, true).second) {
            ++changes.outcome.skipped;
            continue;
        }
        before.bind(1, lesson.key);
        const bool known = before.step();
        // The 0 given to an unknown message is also the value of Junk, so `was` means something
        // only together with `known`.
        const auto was = static_cast<Teaching>(known ? before.number(0) : 0);
        if (!before.run()) return false;
        TokenCounts delta = one(teaching, 1);
        if (known && was == teaching) {
            ++changes.outcome.skipped;
            continue;
        }
        if (known) {
            // A message moved from Junk to Good gives {0, 1} + {-1, 0} = {-1, 1}, which goes to
            // the message totals and to each of its tokens.
            addTo(delta, one(opposite(teaching), -1));
            ++changes.outcome.moved;
        } else {
            ++changes.outcome.learned;
        }
        addTo(changes.messages, delta);
        for (const std::string& token : lesson.tokens) addTo(changes.tokens[token], delta);
    }
    return true;
}

bool writeTokens(sqlite3* database, const Changes& changes, std::time_t now) {
    // With {-1, 1}, a row of junk 3, good 0 becomes 2 and 1. A token no longer stored, perhaps
    // because it was pruned, is inserted as 0 and 1: the max keeps the missing count from starting
    // below zero.
    SqliteStatement upsert(database,
                           "INSERT INTO tokens(token, junk, good, seen)"
                           " VALUES (?1, max(?2, 0), max(?3, 0), ?4)"
                           " ON CONFLICT(token) DO UPDATE SET junk = max(junk + ?2, 0),"
                           " good = max(good + ?3, 0), seen = ?4");
    for (const auto& [token, delta] : changes.tokens) {
        upsert.bind(1, token);
        upsert.bind(2, delta.junk);
        upsert.bind(3, delta.good);
        upsert.bind(4, static_cast<std::int64_t>(now));
        if (!upsert.run()) return false;
    }
    // As in the model, a token stays only while one of its counts is above zero.
    return runSql(database, "DELETE FROM tokens WHERE junk = 0 AND good = 0");
}

bool writeMessages(sqlite3* database, std::span<const Lesson> lessons, Teaching teaching,
                   const Changes& changes, std::time_t now) {
    // Relies on the two rows the schema inserted; a missing key would simply update nothing.
    SqliteStatement total(database, "UPDATE meta SET value = max(value + ?2, 0) WHERE key = ?1");
    total.bind(1, std::string_view("junk-messages"));
    total.bind(2, changes.messages.junk);
    if (!total.run()) return false;
    total.bind(1, std::string_view("good-messages"));
    total.bind(2, changes.messages.good);
    if (!total.run()) return false;
    SqliteStatement remember(database,
                             "INSERT INTO taught(message, verdict, at) VALUES (?1, ?2, ?3)"
                             " ON CONFLICT(message) DO UPDATE SET verdict = ?2, at = ?3");
    // Runs over the skipped lessons too, so teaching a message again the same way renews its `at`
    // and it is forgotten later.
    for (const Lesson& lesson : lessons) {
        remember.bind(1, lesson.key);
        remember.bind(2, static_cast<std::int64_t>(teaching));
        remember.bind(3, static_cast<std::int64_t>(now));
        if (!remember.run()) return false;
    }
    return true;
}

bool pruneTokens(sqlite3* database, std::time_t now) {
    // A token's last sighting is its last teaching, so a count of one goes once `seen` is more
    // than 90 days back.
    SqliteStatement stale(database, "DELETE FROM tokens WHERE junk + good <= 1 AND seen < ?1");
    stale.bind(1, static_cast<std::int64_t>(now - kPruneAfterSeconds));
    // With 1,000,250 tokens the limit is 250: the rows with the lowest sums go, the longest unseen
    // first among equals. The max matters because SQLite reads a negative LIMIT as no limit, which
    // would empty a table that is below the cap.
    SqliteStatement tokens(database,
                           "DELETE FROM tokens WHERE token IN (SELECT token FROM tokens"
                           " ORDER BY junk + good, seen LIMIT max((SELECT count(*) FROM tokens)"
                           " - ?1, 0))");
    tokens.bind(1, kMaxStoredTokens);
    // Only the memory of the message goes, while its counts stay. If it is taught again later, it
    // counts as new.
    SqliteStatement messages(database,
                             "DELETE FROM taught WHERE message IN (SELECT message FROM taught"
                             " ORDER BY at LIMIT max((SELECT count(*) FROM taught) - ?1, 0))");
    messages.bind(1, kMaxRememberedMessages);
    // The stale tokens go first, so that the cap is measured on what remains.
    return stale.run() && tokens.run() && messages.run();
}

// The error text is taken before the rollback, which would replace it with its own result.
Attempt failed(sqlite3* database) {
    Attempt attempt = Attempt::failedBecause(sqliteError(database));
    runSql(database, "ROLLBACK");
    return attempt;
}

}  // namespace

TeachOutcome LearnedStore::teach(std::span<const Lesson> lessons, Teaching teaching,
                                 std::time_t now) {
    Changes changes;
    if (database_ == nullptr) {
        changes.outcome.attempt = Attempt::failedBecause("the learned store is not open");
        return changes.outcome;
    }
    // IMMEDIATE takes the write lock at once, so no other connection can change a verdict between
    // gather's lookups and the writes based on them. If it fails, no transaction was begun and
    // there is nothing to roll back.
    if (!runSql(database_, "BEGIN IMMEDIATE")) {
        changes.outcome.attempt = Attempt::failedBecause(sqliteError(database_));
        return changes.outcome;
    }
    // gather has to come before writeMessages, which overwrites the earlier verdicts it looks up.
    // The first step to fail stops the chain, a failed COMMIT included.
    if (!gather(database_, lessons, teaching, changes) || !writeTokens(database_, changes, now) ||
        !writeMessages(database_, lessons, teaching, changes, now) ||
        !pruneTokens(database_, now) || !runSql(database_, "COMMIT")) {
        // A new outcome, since the numbers already gathered describe changes that are being
        // undone.
        TeachOutcome none;
        none.attempt = failed(database_);
        return none;
    }
    return changes.outcome;
}

// Runs the same pruning as teach, in a transaction of its own, so that either all three deletions
// hold or none does.
Attempt LearnedStore::prune(std::time_t now) {
    if (database_ == nullptr) return Attempt::failedBecause("the learned store is not open");
    if (!runSql(database_, "BEGIN IMMEDIATE"))
        return Attempt::failedBecause(sqliteError(database_));
    if (!pruneTokens(database_, now) || !runSql(database_, "COMMIT")) return failed(database_);
    return Attempt::success();
}

}  // namespace postvane
