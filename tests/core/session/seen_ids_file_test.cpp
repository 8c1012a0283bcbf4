// The file of an account's seen message ids: what it reads, what it refuses,
// and how it is replaced.

#include "core/session/seen_ids_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace postvane {
namespace {

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class SeenIdsFileTest : public ::testing::Test {
protected:
    test::TempDir dir_;
    std::string path_ = (dir_.path() / "postvane-seen-1.txt").string();
};

TEST_F(SeenIdsFileTest, SavesSortedPrivatelyAndReadsBack) {
    ASSERT_TRUE(saveSeenIds(path_, {"b-2", "a-1", "c:3"}).succeeded());
    EXPECT_EQ(contentsOf(path_), std::string(kSeenIdsHeader) + "a-1\nb-2\nc:3\n");
    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const SeenIdsLoad read = readSeenIds(path_);
    EXPECT_EQ(read.outcome, SeenRead::Read);
    EXPECT_EQ(read.ids, (SeenIds{"a-1", "b-2", "c:3"}));
    EXPECT_EQ(readSeenIds((dir_.path() / "none").string()).outcome, SeenRead::Missing);
}

TEST_F(SeenIdsFileTest, ADamagedForeignOrHugeFileReadsAsEmpty) {
    const std::string header(kSeenIdsHeader);
    const std::string kUnreadable[] = {
        "",                                   // not even the first line
        "some other program's notes\nabc\n",  // another program's file
        "postvane seen ids 2\nabc\n",         // a later format
        header + "abc",                       // a last line cut short
        header + "abc\n\ndef\n",              // an empty line
        header + "ab c\n",                    // no id
        header + "abc\r\n",                   // a CR inside
        header + std::string(kMaxUniqueIdLength + 1, 'x') + "\n",
        header + std::string(kMaxSeenIdsFileBytes, 'x'),  // too large to read
    };
    for (const std::string& text : kUnreadable) {
        writeFile(path_, text);
        const SeenIdsLoad read = readSeenIds(path_);
        EXPECT_EQ(read.outcome, SeenRead::Unreadable) << text.substr(0, 40);
        EXPECT_TRUE(read.ids.empty()) << text.substr(0, 40);
    }
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    EXPECT_EQ(readSeenIds(path_).outcome, SeenRead::Unreadable);
}

// A save replaces the file whole: another name for the old file keeps the
// old ids, so nothing ever reads a half-written list.
TEST_F(SeenIdsFileTest, ASaveReplacesTheFileAndAFailedOneLeavesItAsItWas) {
    ASSERT_TRUE(saveSeenIds(path_, {"old"}).succeeded());
    const std::string other = (dir_.path() / "other-name").string();
    ASSERT_EQ(::link(path_.c_str(), other.c_str()), 0);
    ASSERT_TRUE(saveSeenIds(path_, {"new"}).succeeded());
    EXPECT_EQ(readSeenIds(path_).ids, SeenIds{"new"});
    EXPECT_EQ(readSeenIds(other).ids, SeenIds{"old"});
    const std::string nowhere = (dir_.path() / "no-such-dir" / "seen.txt").string();
    EXPECT_FALSE(saveSeenIds(nowhere, {"x"}).succeeded());
    // Nothing of the saves is left beside the file.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

TEST_F(SeenIdsFileTest, KeepsAtMostItsLimitAndNoIdItCannotHold) {
    SeenIds many;
    for (std::size_t n = 0; n < kMaxSeenIds + 5; ++n) many.insert("id" + std::to_string(n));
    many.insert("bad id");
    ASSERT_TRUE(saveSeenIds(path_, many).succeeded());
    const SeenIdsLoad read = readSeenIds(path_);
    ASSERT_EQ(read.outcome, SeenRead::Read);
    EXPECT_EQ(read.ids.size(), kMaxSeenIds);
    EXPECT_EQ(read.ids.count("bad id"), 0u);
    // The first in sorted order stay.
    EXPECT_EQ(read.ids.count("id0"), 1u);
    EXPECT_EQ(read.ids.count("id99999"), 0u);
}

}  // namespace
}  // namespace postvane
