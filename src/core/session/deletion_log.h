#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "core/headers/message_summary.h"
#include "core/settings/accounts_file.h"
#include "core/text/attempt.h"
#include "core/text/tab_separated_fields.h"

namespace postvane {

// The deletion log: a text file in the settings directory, beside the
// accounts file, with one line per message whose DELE the server accepted on
// a connection then ended with QUIT, written just before that QUIT. It is a
// record, not a setting: nothing reads it back.
//
// A line is six tab-separated fields and a LF:
//   time     local time, ISO 8601 with its offset (2026-12-21T09:10:00+01:00)
//   account  <id> <user name>@<host address>: the account's identity (its
//            id, accountGroup), a space, and its user name and host as the
//            accounts file stores them (a user name may hold '@' itself; the
//            host follows the last one)
//   sender   the From field as the list shows it (decoded), \N when absent
//   subject  the Subject field as the list shows it, \N when absent
//   size     in bytes, as the server's LIST gave it
//   reason   why the message was marked
// Every field is escaped as the command line's --tsv does it (\\ \t \r \n,
// other control bytes and DEL as \xHH), so one message is always one line.
inline constexpr std::string_view kDeletionLogFileName = "deletions.log";
// The log holds senders and subjects: for the user's eyes only.
inline constexpr unsigned kDeletionLogMode = 0600;
// What an absent sender or subject is written as: as in the --tsv listing.
inline constexpr std::string_view kLogAbsentField = kTsvAbsentField;

// What the log keeps of one message whose DELE the server accepted, taken
// while its summary is still listed.
struct DeletionRecord {
    std::string account;
    std::optional<std::string> sender;
    std::optional<std::string> subject;
    std::int32_t size = 0;
    std::string reason;

    bool operator==(const DeletionRecord&) const = default;
};

// Why the message was marked, as the Why column says it (reasonText):
// "marked" for a mark whose summary carries no reason; empty when unmarked.
std::string deletionReason(const MessageSummary& summary);

// The record of `summary`, listed from `account`'s server.
DeletionRecord deletionRecord(const Account& account, const MessageSummary& summary);

// `text` with \ TAB CR LF written \\ \t \r \n and every other byte below
// 0x20, and DEL, written \xHH (lower-case hex); all other bytes as they are:
// escapeTsvField, so that the log reads like the --tsv listing.
std::string escapeLogField(std::string_view text);

// `when` in local time as ISO 8601 with the zone's offset:
// "2026-12-21T09:10:00+01:00". Empty when the C library cannot break it down.
std::string localIsoTime(std::time_t when);

// The record's line, LF included, stamped with `when`.
std::string deletionLogLine(const DeletionRecord& record, std::time_t when);

// Appends `text` to the file at `path` with one write(2) on a descriptor
// opened with O_APPEND (created with kDeletionLogMode when missing), so the
// bytes are with the kernel, not in a buffer of ours, when this returns; a
// short write is continued. Fails on an open, write or close error; what was
// written before the failure stays.
Attempt appendToLog(const std::string& path, std::string_view text);

}  // namespace postvane
