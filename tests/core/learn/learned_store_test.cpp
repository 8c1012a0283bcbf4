/*
 * Drives LearnedStore on a real SQLite file in a temporary directory: creating it, teaching,
 * pruning, and replacing a file that is no store. Tests open the store through the fixture, teach
 * lessons made of a key and tokens, then read a model and compare its counts, which are written
 * junk first and good second. The later tests reach the same store through Learner, which takes
 * message summaries, and check how lessonOf picks the key by which repeats are recognised.
 */
#include "core/learn/learned_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/learn/learner.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

constexpr std::time_t kDay = std::time_t{24} * 60 * 60;
// A fixed time handed to teach and prune, so the ages in these tests do not depend on the
// machine's clock.
constexpr std::time_t kNow = 1'700'000'000;

Lesson lesson(std::string key, std::vector<std::string> tokens) {
    return Lesson{std::move(key), std::move(tokens)};
}

class LearnedStoreTest : public ::testing::Test {
protected:
    LearnedStore openStore(LearnedAccess access = LearnedAccess::ReadWrite) {
        return LearnedStore::open(path, access, opened, &reason);
    }
    // Must stay above path, whose initialiser calls dir.file: members are initialised in the order
    // they are declared.
    test::TempDir dir;
    std::string path = dir.file("postvane-learned.sqlite");
    // Starts as Failed, so a test that expects another outcome passes only when open has set it.
    LearnedOpen opened = LearnedOpen::Failed;
    std::string reason;
};

TEST_F(LearnedStoreTest, ANewStoreIsPrivateAndInWalMode) {
    LearnedStore store = openStore();
    EXPECT_EQ(opened, LearnedOpen::Created);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask leaves just the permission bits; 0600 is read and write for the owner and nothing
    // for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::vector<Lesson> lessons = {lesson("id:<1@a>", {"s:free"})};
    EXPECT_TRUE(store.teach(lessons, Teaching::Junk, kNow).attempt.succeeded());
    sqlite3* raw = nullptr;
    // A second connection, made without LearnedStore, asks for the mode. WAL mode is recorded in
    // the database file, so it shows here although this connection never set it.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(raw);
}

TEST_F(LearnedStoreTest, TheSameMessageCountsOnceAndTheOtherVerdictMovesIt) {
    LearnedStore store = openStore();
    // The first two lessons share a key, so two are learned and one is skipped, and s:free ends at
    // 2 junk messages, not 3.
    const std::vector<Lesson> first = {lesson("id:<1@a>", {"s:free", "fd:spam.biz"}),
                                       lesson("id:<1@a>", {"s:free", "fd:spam.biz"}),
                                       lesson("id:<2@a>", {"s:free"})};
    const TeachOutcome taught = store.teach(first, Teaching::Junk, kNow);
    EXPECT_EQ(taught.learned, 2);
    EXPECT_EQ(taught.skipped, 1);
    const std::vector<Lesson> again = {lesson("id:<1@a>", {"s:free", "fd:spam.biz"})};
    EXPECT_EQ(store.teach(again, Teaching::Junk, kNow).skipped, 1);
    LearnedModel model = store.readModel();
    EXPECT_EQ(model.messages(), (TokenCounts{2, 0}));
    EXPECT_EQ(model.counts("s:free"), (TokenCounts{2, 0}));

    // The verdict changes for <1@a> alone: its junk counts are taken back and good ones added.
    // Messages go from {2, 0} to {1, 1}, and fd:spam.biz, which no other message held, ends at {0,
    // 1}.
    const TeachOutcome moved = store.teach(again, Teaching::Good, kNow);
    EXPECT_EQ(moved.moved, 1);
    EXPECT_EQ(moved.learned, 0);
    model = store.readModel();
    EXPECT_EQ(model.messages(), (TokenCounts{1, 1}));
    EXPECT_EQ(model.counts("s:free"), (TokenCounts{1, 1}));
    EXPECT_EQ(model.counts("fd:spam.biz"), (TokenCounts{0, 1}));
    EXPECT_TRUE(model.trained());
}

TEST_F(LearnedStoreTest, TokensSeenOnceAndNotForNinetyDaysArePruned) {
    LearnedStore store = openStore();
    // One day beyond the pruning age, while the recent lesson below is one day short of it, so the
    // two lie on either side of the limit.
    const std::time_t old = kNow - kPruneAfterSeconds - kDay;
    const std::vector<Lesson> early = {lesson("id:<1@a>", {"s:once-old", "s:twice-old"}),
                                       lesson("id:<2@a>", {"s:twice-old"})};
    ASSERT_TRUE(store.teach(early, Teaching::Junk, old).attempt.succeeded());
    const std::vector<Lesson> recent = {lesson("id:<3@a>", {"s:once-recent"})};
    ASSERT_TRUE(
        store.teach(recent, Teaching::Good, kNow - kPruneAfterSeconds + kDay).attempt.succeeded());
    ASSERT_TRUE(store.prune(kNow).succeeded());
    const LearnedModel model = store.readModel();
    EXPECT_EQ(model.counts("s:once-old"), TokenCounts{});
    // As old as s:once-old but counted in two messages, so age alone does not remove it.
    EXPECT_EQ(model.counts("s:twice-old"), (TokenCounts{2, 0}));
    EXPECT_EQ(model.counts("s:once-recent"), (TokenCounts{0, 1}));
}

struct DamagedCase {
    const char* what;
    // A std::string rather than a C string, because a database file holds zero bytes.
    std::string bytes;
};

TEST_F(LearnedStoreTest, ADamagedOrForeignFileIsKeptAsBakAndLearningStartsAfresh) {
    // Another program's SQLite database, and bytes that are no database.
    std::string foreign;
    {
        sqlite3* raw = nullptr;
        const std::string other = dir.file("other.sqlite");
        sqlite3_open(other.c_str(), &raw);
        // A sound SQLite database with a table and a row of its own: that SQLite can read a file
        // is not enough for the store to accept it.
        sqlite3_exec(raw, "CREATE TABLE meta(key, value); INSERT INTO meta VALUES ('format', 'x')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        foreign = test::readFileBytes(other);
    }
    // SQLite's file header is 100 bytes long, so the cut file begins like a database and then
    // ends.
    const DamagedCase cases[] = {{"foreign", foreign},
                                 {"garbage", std::string(5000, '\x5a')},
                                 {"cut", foreign.substr(0, 100)}};
    for (const DamagedCase& each : cases) {
        // Removes the backup of the round before, so the one compared below must come from this
        // round; in the first round there is none, which remove accepts.
        std::filesystem::remove(path + ".bak");
        { std::ofstream(path, std::ios::binary) << each.bytes; }

        // Reading alone leaves the file as it is.
        EXPECT_FALSE(openStore(LearnedAccess::ReadOnly).isOpen()) << each.what;
        EXPECT_EQ(opened, LearnedOpen::Unreadable) << each.what;
        EXPECT_EQ(test::readFileBytes(path), each.bytes) << each.what;

        // Opening for writing keeps the unreadable bytes under .bak and puts a new store at path,
        // which the lesson taught below shows to be usable.
        LearnedStore store = openStore();
        EXPECT_EQ(opened, LearnedOpen::Replaced) << each.what;
        EXPECT_FALSE(reason.empty()) << each.what;
        EXPECT_EQ(test::readFileBytes(path + ".bak"), each.bytes) << each.what;
        const std::vector<Lesson> lessons = {lesson("id:<1@a>", {"s:x"})};
        EXPECT_EQ(store.teach(lessons, Teaching::Junk, kNow).learned, 1) << each.what;
    }
}

TEST_F(LearnedStoreTest, ReadingAMissingStoreCreatesNothing) {
    EXPECT_FALSE(openStore(LearnedAccess::ReadOnly).isOpen());
    EXPECT_EQ(opened, LearnedOpen::Missing);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LearnedStoreTest, TheLearnerTeachesSummariesByTheirHeaderAndRefusesWhenReadOnly) {
    {
        // The block destroys the writing learner before the reader opens the same path, so the
        // reader's counts come from the file and not from a shared model.
        Learner learner;
        learner.open(path, LearnedAccess::ReadWrite);
        MessageSummary junk;
        junk.headerText = "Message-ID: <9@spam.biz>\r\nSubject: free\r\n";
        // With no header text there is nothing to teach, so this summary is counted as skipped and
        // does not make the whole call fail.
        MessageSummary noHeader;
        const std::vector<const MessageSummary*> summaries = {&junk, &noHeader};
        const TeachOutcome outcome = learner.teach(summaries, Teaching::Junk, kNow);
        EXPECT_EQ(outcome.learned, 1);
        EXPECT_EQ(outcome.skipped, 1);
        // The shared model follows the teaching.
        EXPECT_EQ(learner.model()->counts("s:free"), (TokenCounts{1, 0}));
    }
    Learner reader;
    EXPECT_EQ(reader.open(path, LearnedAccess::ReadOnly), LearnedOpen::Opened);
    EXPECT_EQ(reader.model()->messages(), (TokenCounts{1, 0}));
    const std::vector<Lesson> lessons = {lesson("id:<2@a>", {"s:x"})};
    EXPECT_FALSE(reader.teach(lessons, Teaching::Good, kNow).attempt.succeeded());
}

TEST(Lesson, KeyedByMessageIdElseByADigestOfTheBlock) {
    EXPECT_EQ(lessonOf("Message-ID: <a@b>\nSubject: x\n", 0).key, "id:<a@b>");
    // Without a Message-ID the key comes from the text, so the same block taught again is still
    // known as a repeat, while a changed subject gives another key.
    const std::string one = lessonOf("Subject: x\r\n", 0).key;
    EXPECT_TRUE(one.starts_with("sha256:")) << one;
    EXPECT_EQ(one, lessonOf("Subject: x\r\n", 0).key);
    EXPECT_NE(one, lessonOf("Subject: y\r\n", 0).key);
}

}  // namespace
}  // namespace postvane
