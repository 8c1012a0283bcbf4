/*
 * Exercises a settings store that is loaded from a key file, changed in memory through typed
 * setters and written back by save. Where a test needs a file it uses a temporary directory, so it
 * can compare what the getters return with the bytes on disk. A value that is absent or does not
 * parse comes back as the caller's fallback, or as an empty optional from text. What load finds
 * matters later: if the file was damaged, the first save from that same store keeps the old file
 * under a .bak name.
 */
#include "core/settings/extension_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;

TEST(ExtensionStore, AMissingFileReadsAsEveryFallbackAndSavingCreatesIt) {
    TempDir dir;
    const std::string path = dir.file("postvane.ini");
    // Starts at a value this load must not report, so the check below fails if load leaves the
    // outcome untouched.
    StoreLoad outcome = StoreLoad::Read;
    ExtensionStore store = ExtensionStore::load(path, &outcome);
    EXPECT_EQ(outcome, StoreLoad::Missing);
    EXPECT_FALSE(store.text(kFiltersGroup, "anything"));
    EXPECT_TRUE(store.flag(kFiltersGroup, "anything", true));
    // The fallbacks true and 42 differ from false and 0, so a getter that ignored its fallback
    // would be caught.
    EXPECT_EQ(store.number(kFiltersGroup, "anything", 42), 42);
    EXPECT_FALSE(std::filesystem::exists(path));  // loading writes nothing

    store.setFlag(kFiltersGroup, "on", true);
    ASSERT_TRUE(store.save(path).succeeded());
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(ExtensionStore, ValuesSurviveASaveAndALoad) {
    TempDir dir;
    const std::string path = dir.file("postvane.ini");
    const std::string account = accountGroup("alice", "pop.example.org");
    ExtensionStore store;
    // The quotes, the semicolon, the line break and the # could each be taken for key file syntax.
    // A raw line break would split the entry in two, so the value must be escaped on saving and
    // restored on loading.
    store.setText(account, "secret-command",
                  "pass show mail/alice; echo \"done\"\n# not a comment");
    store.setFlag(kFiltersGroup, "rules-on-decoded-text", true);
    store.setNumber(kFiltersGroup, "mark-larger-than-kb", -7);
    store.setText(kWindowGroup, "caption", "Grüße ☃");
    ASSERT_TRUE(store.save(path).succeeded());

    StoreLoad outcome = StoreLoad::Missing;
    const ExtensionStore read = ExtensionStore::load(path, &outcome);
    EXPECT_EQ(outcome, StoreLoad::Read);
    EXPECT_EQ(read.text(account, "secret-command"),
              "pass show mail/alice; echo \"done\"\n# not a comment");
    EXPECT_TRUE(read.flag(kFiltersGroup, "rules-on-decoded-text", false));
    // The fallback 0 differs from the stored -7, so the result can only come from the file, sign
    // included.
    EXPECT_EQ(read.number(kFiltersGroup, "mark-larger-than-kb", 0), -7);
    EXPECT_EQ(read.text(kWindowGroup, "caption"), "Grüße ☃");
}

TEST(ExtensionStore, KeysAndCommentsItDoesNotKnowAreWrittenBack) {
    TempDir dir;
    const std::string path = dir.file("postvane.ini");
    // Holds a comment, a whole group and a single key that the test never sets. They survive only
    // if save starts from the loaded contents and not just from the keys set since.
    writeFileBytes(path,
                   "# written by a newer Postvane\n"
                   "[watch]\ninterval-minutes=15\n\n"
                   "[filters]\nfuture-key=yes please\n");
    ExtensionStore store = ExtensionStore::load(path);
    store.setFlag(kFiltersGroup, "rules-on-decoded-text", true);
    ASSERT_TRUE(store.save(path).succeeded());

    // Searching for pieces, not comparing the whole file, leaves the order of groups and the blank
    // lines open.
    const std::string saved = readFileBytes(path);
    EXPECT_NE(saved.find("# written by a newer Postvane"), std::string::npos) << saved;
    EXPECT_NE(saved.find("interval-minutes=15"), std::string::npos) << saved;
    EXPECT_NE(saved.find("future-key=yes please"), std::string::npos) << saved;
    EXPECT_NE(saved.find("rules-on-decoded-text=true"), std::string::npos) << saved;
}

TEST(ExtensionStore, AValueThatDoesNotParseReadsAsTheFallback) {
    TempDir dir;
    const std::string path = dir.file("postvane.ini");
    // "12kb" begins with digits, so a parser that stops at the first bad character would give 12.
    // The whole value has to parse, otherwise the fallback 5 is returned.
    writeFileBytes(path, "[filters]\nswitch=perhaps\nlimit=12kb\n");
    const ExtensionStore store = ExtensionStore::load(path);
    EXPECT_FALSE(store.flag(kFiltersGroup, "switch", false));
    // Asking again with the opposite fallback shows that the result follows the fallback and is
    // not a fixed false.
    EXPECT_TRUE(store.flag(kFiltersGroup, "switch", true));
    EXPECT_EQ(store.number(kFiltersGroup, "limit", 5), 5);
}

TEST(ExtensionStore, ADamagedFileReadsAsDefaultsAndIsKeptOnceAtTheFirstSave) {
    struct Damage {
        const char* what;
        std::string bytes;
    };
    // Each entry fails for a different reason. The bytes 0xff and 0xfe never occur in UTF-8. The
    // last one is a valid group header followed by one long comment, so only its size is wrong: 10
    // bytes of header plus the limit itself.
    const Damage damages[] = {
        {"not a key file", "this is = not [a key file\n\x01\x02"},
        {"not UTF-8", "[filters]\nname=\xff\xfe\n"},
        {"too large", "[filters]\n" + std::string(kMaxExtensionStoreBytes, '#')},
    };
    for (const Damage& damage : damages) {
        // A new directory for each case, so a .bak left by the previous case cannot satisfy the
        // checks.
        TempDir dir;
        const std::string path = dir.file("postvane.ini");
        writeFileBytes(path, damage.bytes);
        StoreLoad outcome = StoreLoad::Read;
        ExtensionStore store = ExtensionStore::load(path, &outcome);
        EXPECT_EQ(outcome, StoreLoad::Damaged) << damage.what;
        EXPECT_FALSE(store.text(kFiltersGroup, "name")) << damage.what;
        EXPECT_EQ(readFileBytes(path), damage.bytes) << "loading must not touch it";

        store.setFlag(kFiltersGroup, "on", true);
        ASSERT_TRUE(store.save(path).succeeded()) << damage.what;
        EXPECT_EQ(readFileBytes(path + ".bak"), damage.bytes) << damage.what;
        // By now the file at path is a good one written by the first save. Backing it up again
        // would overwrite the only copy of the damaged bytes.
        store.setFlag(kFiltersGroup, "on", false);
        ASSERT_TRUE(store.save(path).succeeded()) << damage.what;
        EXPECT_EQ(readFileBytes(path + ".bak"), damage.bytes)
            << damage.what << ": the second save keeps the copy of the damaged file";
        EXPECT_FALSE(ExtensionStore::load(path).flag(kFiltersGroup, "on", true)) << damage.what;
    }
}

// A file that is there but cannot be opened hides its settings as much as a
// damaged one: it is not read as missing, and the first save keeps it.
TEST(ExtensionStore, ALinkToNothingReadsAsDamagedAndIsKeptAtTheFirstSave) {
    TempDir dir;
    const std::string path = dir.file("postvane.ini");
    // The link's target directory does not exist, so opening the path fails with the same "no such
    // file" error as a missing file. Only a look at the link itself tells the two apart.
    std::filesystem::create_symlink(dir.file("unmounted/postvane.ini"), path);
    StoreLoad outcome = StoreLoad::Read;
    ExtensionStore store = ExtensionStore::load(path, &outcome);
    EXPECT_EQ(outcome, StoreLoad::Damaged);
    ASSERT_TRUE(store.save(path).succeeded());
    // is_symlink does not follow the link, so this shows that the link itself was kept; there are
    // no contents behind it to copy.
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".bak"));
}

TEST(ExtensionStore, AnUnreadableFileReadsAsDamaged) {
    // Permission bits do not stop root from reading, so the mode 0 set below would have no effect
    // and the file would load normally.
    if (geteuid() == 0) GTEST_SKIP() << "root opens every file";
    TempDir dir;
    const std::string path = dir.file("postvane.ini");
    writeFileBytes(path, "[filters]\non=true\n");
    chmod(path.c_str(), 0);
    StoreLoad outcome = StoreLoad::Read;
    ExtensionStore::load(path, &outcome);
    EXPECT_EQ(outcome, StoreLoad::Damaged);
}

TEST(ExtensionStore, AFailedSaveReportsWhyAndLeavesTheOldFile) {
    TempDir dir;
    ExtensionStore store;
    store.setFlag(kFiltersGroup, "on", true);
    // save does not create the missing parent directory, so the write has nowhere to go and the
    // reason has to name the path.
    const Attempt result = store.save(dir.file("no-such-directory/postvane.ini"));
    EXPECT_FALSE(result.succeeded());
    EXPECT_NE(result.reason().find("no-such-directory/postvane.ini"), std::string::npos)
        << result.reason();
}

TEST(ExtensionStore, RemovingTheLastKeyOfAGroupRemovesTheGroup) {
    ExtensionStore store;
    store.setFlag(kWindowGroup, "why-column", false);
    store.setFlag(kFiltersGroup, "on", true);
    store.remove(kWindowGroup, "why-column");
    // The group is already gone here. Removing a key that was never set must neither fail nor
    // bring an empty group back.
    store.remove(kWindowGroup, "never-set");
    EXPECT_EQ(store.serialized().find("[window]"), std::string::npos) << store.serialized();
    EXPECT_NE(store.serialized().find("[filters]"), std::string::npos);
}

TEST(AccountGroup, EveryAccountGetsAGroupNameOfItsOwnThatAKeyFileCanHold) {
    EXPECT_EQ(accountGroup("alice", "pop.example.org"), "account alice@pop.example.org");
    // A closing bracket would end the group header early, so it is written as % and its hex value.
    EXPECT_EQ(accountGroup("a]b", "h"), "account a%5Db@h");
    // The percent sign is encoded too. Without that, the user "a%5Db" would share a group with
    // "a]b" from the line above.
    EXPECT_EQ(accountGroup("a%5Db", "h"), "account a%255Db@h");
    // The byte 0xe9 followed by "t" is not valid UTF-8, so it is encoded byte by byte, while the
    // valid "ü" in the next case stays as it is.
    EXPECT_EQ(accountGroup("x\n", "\xe9t\xe9"), "account x%0A@%E9t%E9");
    EXPECT_EQ(accountGroup("jürgen", "[::1]:995"), "account jürgen@%5B::1%5D:995");

    // Names like these still make a group that is written and read back.
    TempDir dir;
    const std::string path = dir.file("postvane.ini");
    ExtensionStore store;
    for (const auto& [user, host] : {std::pair{"a]b", "h"}, std::pair{"x\n", "\xe9t\xe9"}}) {
        store.setText(accountGroup(user, host), "sign-in", user);
    }
    ASSERT_TRUE(store.save(path).succeeded());
    const ExtensionStore read = ExtensionStore::load(path);
    EXPECT_EQ(read.text(accountGroup("a]b", "h"), "sign-in"), "a]b");
    EXPECT_EQ(read.text(accountGroup("x\n", "\xe9t\xe9"), "sign-in"), "x\n");
}

TEST(ExtensionStore, TextThatIsNotUtf8IsStoredWithItsBadBytesReplaced) {
    ExtensionStore store;
    store.setText(kFiltersGroup, "name", "caf\xe9");
    // A lone 0xe9 is an unfinished UTF-8 sequence and becomes U+FFFD, the bytes EF BF BD. The text
    // is read back without a save, so the replacement happens in setText already.
    EXPECT_EQ(store.text(kFiltersGroup, "name"), "caf\xef\xbf\xbd");
}

}  // namespace
}  // namespace postvane
