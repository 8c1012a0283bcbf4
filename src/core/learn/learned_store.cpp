/*
 * Opens the learned store's SQLite file, sets it up when it is new, puts a foreign file aside, and
 * reads the counts back as a model. Opening has a fixed order: the file is made private, opened,
 * checked for the format mark, and only then prepared for writing. A LearnedStore owns its
 * connection throughout, so each early return also closes it.
 */
#include "core/learn/learned_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/learn/sqlite_statement.h"

namespace postvane {
namespace {

// The mark that tells this program's store from any other SQLite file.
constexpr std::string_view kFormatKey = "format";
// The mark is compared as a whole, so changing this text makes existing stores count as foreign,
// and a ReadWrite opening then moves them aside.
constexpr std::string_view kFormatMark = "postvane learned store 1";
constexpr mode_t kPrivateFile = 0600;

// Both totals start as rows of 0 because teaching only updates them and never inserts them.
constexpr std::string_view kSchema =
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    "CREATE TABLE tokens(token TEXT PRIMARY KEY, junk INTEGER NOT NULL,"
    " good INTEGER NOT NULL, seen INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE taught(message TEXT PRIMARY KEY, verdict INTEGER NOT NULL,"
    " at INTEGER NOT NULL) WITHOUT ROWID;"
    "INSERT INTO meta(key, value) VALUES ('junk-messages', 0), ('good-messages', 0);";

bool fileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// An empty file counts as no store: makePrivate leaves one before SQLite has written anything, and
// it must then be set up, not moved aside.
bool fileIsEmpty(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && status.st_size == 0;
}

// Makes the file, or narrows an existing one, to the owner's reading and
// writing: what the user taught says a lot about their mail.
bool makePrivate(const std::string& path) {
    // Without O_TRUNC the content of an existing store survives this.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kPrivateFile);
    if (descriptor < 0) return false;
    // The mode given to open applies only to a file it creates, so an existing one needs this
    // call.
    const bool narrowed = ::fchmod(descriptor, kPrivateFile) == 0;
    ::close(descriptor);
    return narrowed;
}

sqlite3* openDatabase(const std::string& path, LearnedAccess access) {
    // Neither mode has SQLITE_OPEN_CREATE, so the file must exist by now; makePrivate sees to that
    // for writing.
    const int flags =
        access == LearnedAccess::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // as well; closing null does nothing.
        sqlite3_close(database);
        return nullptr;
    }
    sqlite3_extended_result_codes(database, 1);
    return database;
}

// True when `database` carries this program's format mark (reading it also
// finds a file that is not SQLite at all).
bool isOurStore(sqlite3* database) {
    SqliteStatement read(database, "SELECT value FROM meta WHERE key = ?1");
    if (!read.ready()) return false;
    read.bind(1, kFormatKey);
    return read.step() && read.text(0) == kFormatMark;
}

bool createSchema(sqlite3* database) {
    // Tables and mark are committed together. Otherwise an interruption could leave tables without
    // a mark, which the next opening would take for another program's file. After a failure the
    // caller closes the connection, which rolls the transaction back.
    if (!runSql(database, "BEGIN") || !runSql(database, kSchema)) return false;
    SqliteStatement mark(database, "INSERT INTO meta(key, value) VALUES (?1, ?2)");
    mark.bind(1, kFormatKey);
    mark.bind(2, kFormatMark);
    return mark.run() && runSql(database, "COMMIT");
}

bool prepareForWriting(sqlite3* database) {
    return runSql(database, "PRAGMA journal_mode=WAL") &&
           runSql(database, "PRAGMA synchronous=NORMAL");
}

void setReason(std::string* reason, std::string text) {
    if (reason != nullptr) *reason = std::move(text);
}

// Moves the file at `path` (and what SQLite keeps beside it) aside.
bool moveAside(const std::string& path, std::string* reason) {
    const std::string backup = path + std::string(kLearnedStoreBackupSuffix);
    // On POSIX, rename replaces an older backup of the same name.
    if (std::rename(path.c_str(), backup.c_str()) != 0) {
        setReason(reason, std::string("cannot keep it as ") + backup);
        return false;
    }
    // These belong to the old database and must not lie beside the new one that takes its name.
    // They are often absent, so the result is not checked.
    for (const char* suffix : {"-wal", "-shm"}) std::remove((path + suffix).c_str());
    return true;
}

}  // namespace

LearnedStore::LearnedStore(LearnedStore&& other) noexcept
    : database_(std::exchange(other.database_, nullptr)) {}

LearnedStore& LearnedStore::operator=(LearnedStore&& other) noexcept {
    // Without this test a self-move would close the connection and then keep the dead pointer.
    if (this != &other) {
        sqlite3_close(database_);
        database_ = std::exchange(other.database_, nullptr);
    }
    return *this;
}

LearnedStore::~LearnedStore() {
    sqlite3_close(database_);
}

LearnedStore LearnedStore::open(const std::string& path, LearnedAccess access, LearnedOpen& outcome,
                                std::string* reason) {
    const bool readOnly = access == LearnedAccess::ReadOnly;
    // Settled before anything touches the disk, since a ReadOnly opening may not create the file.
    if (readOnly && (!fileExists(path) || fileIsEmpty(path))) {
        outcome = LearnedOpen::Missing;
        return {};
    }
    bool fresh = !fileExists(path) || fileIsEmpty(path);
    if (!readOnly && !makePrivate(path)) {
        outcome = LearnedOpen::Failed;
        setReason(reason, std::string("cannot write ") + path);
        return {};
    }
    LearnedStore store(openDatabase(path, access));
    // A fresh file has no meta table yet, so the mark is asked only of a file that had content.
    if (!fresh && !isOurStore(store.database_)) {
        setReason(reason, store.isOpen() ? "not a learned store of this program"
                                         : "not an SQLite database");
        // Closes the connection before the file beneath it is renamed.
        store = LearnedStore();
        if (readOnly) {
            outcome = LearnedOpen::Unreadable;
            return {};
        }
        // After the move nothing is left at the path, so an empty private file is made again for
        // openDatabase to find.
        if (!moveAside(path, reason) || !makePrivate(path)) {
            outcome = LearnedOpen::Failed;
            return {};
        }
        store = LearnedStore(openDatabase(path, access));
        outcome = LearnedOpen::Replaced;
        fresh = true;
    } else {
        outcome = fresh ? LearnedOpen::Created : LearnedOpen::Opened;
    }
    if (!readOnly && (!store.isOpen() || !prepareForWriting(store.database_) ||
                      (fresh && !createSchema(store.database_)))) {
        // The error is read while the connection is still open; the return below closes it. Failed
        // then overrides the Created or Replaced set above.
        setReason(reason, sqliteError(store.database_));
        outcome = LearnedOpen::Failed;
        return {};
    }
    return store;
}

LearnedModel LearnedStore::readModel() const {
    LearnedModel model;
    SqliteStatement totals(database_,
                           "SELECT key, value FROM meta WHERE key IN"
                           " ('junk-messages', 'good-messages')");
    while (totals.step()) {
        const bool junk = totals.text(0) == "junk-messages";
        model.addMessages(junk ? TokenCounts{totals.number(1), 0}
                               : TokenCounts{0, totals.number(1)});
    }
    SqliteStatement tokens(database_, "SELECT token, junk, good FROM tokens");
    while (tokens.step()) model.addToken(tokens.text(0), {tokens.number(1), tokens.number(2)});
    // The loops end on an error just as they do after the last row, so this check tells the two
    // apart. A half-read model would skew the scores, so an empty, untrained one is returned
    // instead.
    if (totals.failed() || tokens.failed()) return {};
    return model;
}

}  // namespace postvane
