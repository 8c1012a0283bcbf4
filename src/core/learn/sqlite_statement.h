#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace postvane {

// One prepared SQLite statement, finalised once by the destructor. Values
// only ever reach SQL through bind(), never through the statement's text.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* database, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // False when the statement did not compile (a missing table, say).
    bool ready() const { return statement_ != nullptr; }
    // Binds parameter `index` (from 1).
    void bind(int index, std::int64_t value);
    void bind(int index, std::string_view text);
    // Steps once: true while it gives a row; false at its end or on an error
    // (failed() tells which).
    bool step();
    // Runs the statement to its end and makes it ready to run again with new
    // bindings. False on an error.
    bool run();
    bool failed() const { return failed_; }
    std::int64_t number(int column) const;
    std::string text(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
    bool failed_ = false;
};

// Runs `sql` (statements without parameters). False on an error.
bool runSql(sqlite3* database, std::string_view sql);

// The database's last error in words.
std::string sqliteError(sqlite3* database);

}  // namespace postvane
