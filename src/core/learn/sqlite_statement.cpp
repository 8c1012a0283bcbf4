/*
 * Carries a SQLite statement from compiling through binding and stepping to reading its columns.
 * One that did not compile stays null, and later calls on it do nothing or give false, 0 or an
 * empty string. Columns are read after a step() that returned true; run() is for statements whose
 * rows are not wanted.
 */
#include "core/learn/sqlite_statement.h"

#include <sqlite3.h>

namespace postvane {

SqliteStatement::SqliteStatement(sqlite3* database, std::string_view sql) {
    if (database == nullptr ||
        sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &statement_,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        failed_ = true;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

void SqliteStatement::bind(int index, std::int64_t value) {
    if (statement_ != nullptr) sqlite3_bind_int64(statement_, index, value);
}

void SqliteStatement::bind(int index, std::string_view text) {
    if (statement_ == nullptr) return;
    // SQLITE_TRANSIENT has SQLite copy the bytes during the call, so the caller's buffer need not
    // outlive it.
    sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

bool SqliteStatement::step() {
    if (statement_ == nullptr) return false;
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) failed_ = true;
    return false;
}

bool SqliteStatement::run() {
    if (statement_ == nullptr) return false;
    failed_ = false;
    while (step()) {
    }
    // A reset keeps the bindings: a parameter that is not bound again has its last value in the
    // next run.
    sqlite3_reset(statement_);
    return !failed_;
}

std::int64_t SqliteStatement::number(int column) const {
    return statement_ == nullptr ? 0 : sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::text(int column) const {
    if (statement_ == nullptr) return {};
    // The text is asked for before its size, as this call may convert the value and the size must
    // be that of the converted bytes.
    const auto* bytes = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

bool runSql(sqlite3* database, std::string_view sql) {
    // sqlite3_exec needs a terminating zero, which a view does not promise.
    const std::string text(sql);
    return sqlite3_exec(database, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string sqliteError(sqlite3* database) {
    return database == nullptr ? std::string("no database") : std::string(sqlite3_errmsg(database));
}

}  // namespace postvane
