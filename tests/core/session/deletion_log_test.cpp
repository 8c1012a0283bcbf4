/*
 * Follows a deletion from the message list into the log file. deletionRecord gathers the texts
 * from an account and a summary, deletionLogLine turns the record and a time into one escaped
 * line, and appendToLog adds that line to the file. The expected times hold on any machine because
 * TimeZone fixes TZ for the length of a scope; TZ belongs to the whole process, so it has to be
 * put back.
 */
#include "core/session/deletion_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/filters/reason_text.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using namespace std::string_literals;
using test::readFileBytes;
using test::TempDir;

// Runs with TZ set to `zone`, and puts the old value back afterwards.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // Copied into a string before setenv runs, because changing the variable may invalidate
        // the pointer getenv returned.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (previous_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", previous_.c_str(), 1);
        }
        tzset();
    }
    // A copy would restore TZ a second time, at the end of its own life.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::string previous_;
};

TEST(LogField, EscapesWhatWouldBreakTheLineOrDriveATerminal) {
    struct Case {
        std::string text;
        std::string field;
    };
    // Tab, CR and LF get short escapes, other control bytes and DEL become \x with two hex digits,
    // and a backslash is doubled so that it can't be taken for the start of an escape. The s
    // suffix on the NUL case keeps the bytes after the NUL, which a plain literal would lose on
    // conversion.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"tab\there", "tab\\there"},
        {"two\r\nlines", "two\\r\\nlines"},
        {"back\\slash", "back\\\\slash"},
        {"nul\0byte"s, "nul\\x00byte"},
        {"esc\x1b[31m", "esc\\x1b[31m"},
        {"del\x7f", "del\\x7f"},
        {"bell\x07\x1f", "bell\\x07\\x1f"},
        {"Grüße \xe2\x82\xac", "Grüße \xe2\x82\xac"},  // UTF-8 stays
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(escapeLogField(c.text), c.field) << c.field;
}

TEST(LogTime, IsLocalIso8601WithTheZonesOffset) {
    constexpr std::time_t kBillennium = 1000000000;  // 2001-09-09 01:46:40 UTC
    struct Case {
        const char* zone;
        const char* shown;
    };
    // POSIX zone strings count hours west of Greenwich as positive, the reverse of the ISO offset.
    // "ABC3" is therefore -03:00, and 01:46:40 UTC becomes 22:46:40 on the day before; "XYZ-5:30"
    // is +05:30 and gives 07:16:40.
    const Case cases[] = {
        {"UTC0", "2001-09-09T01:46:40+00:00"},
        {"ABC3", "2001-09-08T22:46:40-03:00"},
        {"XYZ-5:30", "2001-09-09T07:16:40+05:30"},
        {"NPT-5:45", "2001-09-09T07:31:40+05:45"},
    };
    for (const Case& c : cases) {
        TimeZone zone(c.zone);
        EXPECT_EQ(localIsoTime(kBillennium), c.shown) << c.zone;
    }
}

TEST(LogLine, IsSixTabSeparatedFieldsOnOneLineWhateverTheHeadersHold) {
    TimeZone zone("UTC0");
    DeletionRecord record{"bob@pop3s://mail.example.com:995", "Eve\t<eve@spam.biz>",
                          "line\r\nbreak\x1b]0;x\x07", 1523, "marked"};
    EXPECT_EQ(deletionLogLine(record, 0),
              "1970-01-01T00:00:00+00:00\tbob@pop3s://mail.example.com:995\t"
              "Eve\\t<eve@spam.biz>\tline\\r\\nbreak\\x1b]0;x\\x07\t1523\tmarked\n");

    // A missing sender is written as \N, while an empty subject leaves its field empty, so a
    // reader of the log can tell the two apart. The count of fields stays at six in both cases.
    record.sender.reset();
    record.subject = "";
    EXPECT_EQ(deletionLogLine(record, 0),
              "1970-01-01T00:00:00+00:00\tbob@pop3s://mail.example.com:995\t\\N\t\t1523\tmarked\n");
}

TEST(LogRecord, TakesTheAccountAndTheTextsTheListShows) {
    Account account;
    account.id = 7;
    account.userName = "bob";
    account.host = "pop.example.com:1110";
    MessageSummary summary;
    summary.size = 4242;
    summary.mark = DeletionMark::MarkedForDeletion;
    summary.sender = "=?utf-8?q?J=C3=BCrgen?= <j@spam.biz>";
    summary.displaySender = "Jürgen <j@spam.biz>";
    summary.subject = "raw only";  // a summary made by hand has no display text
    EXPECT_EQ(deletionRecord(account, summary),
              (DeletionRecord{"7 bob@pop.example.com:1110", "Jürgen <j@spam.biz>", "raw only", 4242,
                              "marked"}));
    // The display text and the raw one both go, and the subject never had a display text, so
    // nothing is left to fall back on and the record holds no value for either.
    summary.sender.reset();
    summary.displaySender.reset();
    summary.subject.reset();
    const DeletionRecord bare = deletionRecord(account, summary);
    EXPECT_FALSE(bare.sender);
    EXPECT_FALSE(bare.subject);

    // The reason is the one the Why column shows.
    summary.reason = reasonOf(MarkCause::BannedDomain, "spam.biz");
    EXPECT_EQ(deletionRecord(account, summary).reason, reasonText(summary.reason));
    // Comparing with reasonText alone would also pass if that text left the domain out.
    EXPECT_NE(deletionRecord(account, summary).reason.find("spam.biz"), std::string::npos);
}

TEST(AppendToLog, CreatesThePrivateFileAndAppendsToWhatIsThere) {
    TempDir dir;
    const std::string path = dir.file(std::string(kDeletionLogFileName));
    const mode_t previousMask = umask(0);  // the mode must not depend on the umask
    const Attempt first = appendToLog(path, "one\n");
    // Put back before the first check, since the umask belongs to the whole process and a failing
    // ASSERT leaves the test at once.
    umask(previousMask);
    EXPECT_TRUE(first.succeeded());
    EXPECT_EQ(first.error(), 0);
    EXPECT_TRUE(appendToLog(path, "two\nthree\n").succeeded());
    EXPECT_EQ(readFileBytes(path), "one\ntwo\nthree\n");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // st_mode also holds the file type, so the permission bits are cut out before comparing.
    EXPECT_EQ(status.st_mode & 0777, kDeletionLogMode);
}

TEST(AppendToLog, FailsWithTheReasonWhenTheFileCannotBeOpened) {
    TempDir dir;
    const std::string aDirectory = dir.file("deletions.log");
    std::filesystem::create_directory(aDirectory);
    const Attempt onDirectory = appendToLog(aDirectory, "x\n");
    EXPECT_FALSE(onDirectory.succeeded());
    EXPECT_EQ(onDirectory.error(), EISDIR);
    // The log file is created when absent, but a missing directory above it is not: the open fails
    // with ENOENT.
    const Attempt nowhere = appendToLog(dir.file("missing/deletions.log"), "x\n");
    EXPECT_FALSE(nowhere.succeeded());
    EXPECT_EQ(nowhere.error(), ENOENT);
}

}  // namespace
}  // namespace postvane
