/*
 * Tests RecordFile against real files in a temporary directory: most cases write fields, close,
 * and compare the raw bytes, or store bytes by hand and read them back in the same order. A writer
 * gathers output in a temporary file, and only a successful close() puts it at the target path, so
 * the failure cases look for unchanged old bytes and no extra directory entry. Later cases fork
 * helper processes to check what a dead process leaves behind. Whether temporary files may be
 * unnamed is a setting shared by the whole process, so whatever changes it here also puts it back.
 */
#include "core/settings/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/directory_entries.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using namespace std::string_literals;
using test::directoryEntries;
using test::readFileBytes;
using test::writeFileBytes;

// Gives each test its own directory and one target path in it. Nothing exists at the path until a
// test or a derived SetUp() creates it.
class RecordFileTest : public ::testing::Test {
protected:
    // Stores the bytes without going through a writer, so reading is tested apart from writing.
    // Each call rewrites the same path, which lets a loop run many cases.
    std::unique_ptr<RecordFile> readerOf(const std::string& bytes) {
        writeFileBytes(path, bytes);
        auto file = RecordFile::openForReading(path);
        EXPECT_NE(file, nullptr);
        return file;
    }

    // Size of the writer's temporary file, the only other entry of the dir.
    std::uintmax_t temporarySize() {
        // Directory order is unspecified, so the file is found by its path differing from the
        // target. This works only with named temporary files; an unnamed one has no entry to find.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path() != path) return entry.file_size();
        }
        // ASSERT macros return void, so a function with a result has to record the failure and
        // return something itself.
        ADD_FAILURE() << "no temporary file";
        return 0;
    }

    // Must stay declared before path, whose initializer calls dir.file(); members are initialized
    // in the order of declaration.
    test::TempDir dir;
    std::string path = dir.file("data.cnf");
};

// Makes writers use named temporary files, which a test can look at, while it
// lives.
class NamedTemporaryFiles {
public:
    // The setter returns the earlier setting, which the destructor puts back, so guards can be
    // nested.
    NamedTemporaryFiles() : previous_(RecordFile::allowUnnamedTemporaryFiles(false)) {}
    ~NamedTemporaryFiles() { RecordFile::allowUnnamedTemporaryFiles(previous_); }
    // A copy would restore the setting a second time, possibly while another guard still needs it
    // changed.
    NamedTemporaryFiles(const NamedTemporaryFiles&) = delete;
    NamedTemporaryFiles& operator=(const NamedTemporaryFiles&) = delete;

private:
    bool previous_;
};

TEST_F(RecordFileTest, WritesFullBuffersBeforeTheByteThatWouldFillThem) {
    NamedTemporaryFiles named;
    auto file = RecordFile::openForWriting(path);
    ASSERT_NE(file, nullptr);
    const std::string first(9999, 'a');
    EXPECT_EQ(file->writeBytes(first.data(), 9999), 9999);
    // All 9999 bytes are still in memory, so the temporary file exists but is empty.
    EXPECT_EQ(temporarySize(), 0u);
    EXPECT_EQ(file->writeBytes("b", 1), 1);
    // Writing "b" first pushes out the 9999 waiting bytes; "b" itself stays buffered until
    // close(), hence 9999 and not 10000.
    EXPECT_EQ(temporarySize(), 9999u);
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing at the target yet
    ASSERT_TRUE(file->close());
    EXPECT_EQ(readFileBytes(path), first + "b");
    EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>{"data.cnf"});
}

TEST_F(RecordFileTest, FieldsLongerThanTheBufferPassWhole) {
    std::string big(25000, '\0');
    // Keeps the low 8 bits, so i = 37 gives 259 - 256 = 3. The pattern repeats only every 256
    // bytes, so a piece lost or doubled at a buffer edge shows up unless its length is a multiple
    // of 256.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    auto writer = RecordFile::openForWriting(path);
    ASSERT_NE(writer, nullptr);
    // One byte goes first so that the big field starts in a buffer already in use, on both the
    // writing and the reading side.
    EXPECT_EQ(writer->writeBytes("x", 1), 1);
    EXPECT_EQ(writer->writeBytes(big.data(), 25000), 25000);
    ASSERT_TRUE(writer->close());

    auto reader = RecordFile::openForReading(path);
    std::string back(25001, '\0');
    EXPECT_EQ(reader->readBytes(back.data(), 1), 1);
    EXPECT_EQ(reader->readBytes(back.data() + 1, 25000), 25000);
    EXPECT_EQ(back, "x" + big);
    // Reading at the end returns 0 and is no error; atEnd() is asked after that read.
    EXPECT_EQ(reader->readBytes(back.data(), 10), 0);
    EXPECT_TRUE(reader->atEnd());
}

TEST_F(RecordFileTest, NumbersAreLittleEndianAndReadZeroPastTheEnd) {
    auto writer = RecordFile::openForWriting(path);
    writer->writeByte(0xAB);
    writer->writeInt16(-2);
    writer->writeInt16(110);
    writer->writeInt32(0x01020304);
    writer->writeInt32(-1);
    writer->writeFlag(true);
    writer->writeFlag(false);
    ASSERT_TRUE(writer->close());
    // Lowest byte first: -2 is FFFE and is stored as FE FF, 110 is 6E 00. The s suffix is needed
    // because the text contains zero bytes, where a plain C string would end.
    const std::string expected = "\xAB\xFE\xFF\x6E\x00\x04\x03\x02\x01\xFF\xFF\xFF\xFF\x01\x00"s;
    ASSERT_EQ(readFileBytes(path), expected);

    auto reader = readerOf(expected + "\x07"s);  // a 2-byte number cut after 1 byte
    EXPECT_EQ(reader->readByte(), 0xAB);
    EXPECT_EQ(reader->readInt16(), -2);
    EXPECT_EQ(reader->readInt16(), 110);
    EXPECT_EQ(reader->readInt32(), 0x01020304);
    EXPECT_EQ(reader->readInt32(), -1);
    EXPECT_TRUE(reader->readFlag());
    EXPECT_FALSE(reader->readFlag());
    // The lone 07 must not come back as 7: a number that is not wholly there reads as 0. Every
    // later read then finds nothing and gives 0, false or an empty text.
    EXPECT_EQ(reader->readInt16(), 0);
    EXPECT_EQ(reader->readInt32(), 0);
    EXPECT_FALSE(reader->readFlag());
    EXPECT_EQ(reader->readText(200), "");
}

TEST_F(RecordFileTest, WriteTextStoresLengthThenBytes) {
    auto writer = RecordFile::openForWriting(path);
    EXPECT_TRUE(writer->writeText(""));
    EXPECT_TRUE(writer->writeText("pop"));
    ASSERT_TRUE(writer->close());
    // The empty text still takes its two length bytes, so a reader finds the following field where
    // it expects it.
    EXPECT_EQ(readFileBytes(path), "\x00\x00\x03\x00pop"s);
}

TEST_F(RecordFileTest, ReadTextKeepsMaximumLessOneAndTheNextFieldInPlace) {
    struct Case {
        std::string stored;  // the text field as stored
        int maximum;
        std::string text;
    };
    const std::string t199(199, 'h'), t250(250, 'k'), t4095(4095, 'd');
    // The length prefixes are C7 00 = 199, FA 00 = 250 and FF 0F = 4095. A maximum of 200 yields
    // at most 199 bytes, and a maximum of 1 yields none.
    const Case cases[] = {
        {"\x00\x00"s, 200, ""},
        {"\xC7\x00"s + t199, 200, t199},
        {"\xFA\x00"s + t250, 200, t250.substr(0, 199)},
        {"\xFF\x0F"s + t4095, 4096, t4095},
        {"\x05\x00"s + "hello", 1, ""},
        {"\xFF\xFF"s, 200, ""},  // negative length reads as 0
        {"\x00\x80"s, 200, ""},  // -32768 likewise
    };
    for (const Case& c : cases) {
        // Each field is followed by 2A 00 = 42. The 250-byte text returns 199 bytes, and 42
        // appears next only if the reader also skipped the other 51.
        auto reader = readerOf(c.stored + "\x2A\x00"s);
        EXPECT_EQ(reader->readText(c.maximum), c.text) << c.stored.size();
        EXPECT_EQ(reader->readInt16(), 42) << "next field misplaced, " << c.stored.size();
    }
}

TEST_F(RecordFileTest, TextCutShortByTheEndOfTheFileHoldsWhatArrived) {
    // The prefix promises 10 bytes and 3 follow. The literal is split because a hex escape takes
    // in every hex digit after it, so "\x00abc" would be a single escape.
    auto reader = readerOf(
        "\x0A\x00"
        "abc"s);
    EXPECT_EQ(reader->readText(200), "abc");
    EXPECT_EQ(reader->readText(200), "");

    // A cut cipher text is not deciphered: its bytes come back as stored.
    reader = readerOf(
        "\x0A\x00"
        "abc"s);
    EXPECT_EQ(reader->readCipherText(200, "AB"), "abc");
}

TEST_F(RecordFileTest, CipherTextStoresPlainLengthAndEncipheredBytes) {
    const std::string password = "secret";
    auto writer = RecordFile::openForWriting(path);
    EXPECT_TRUE(writer->writeCipherText(password, "AB"));
    ASSERT_TRUE(writer->close());
    EXPECT_EQ(password, "secret");  // the caller's text is unchanged
    // Key stream of "AB": 41 C1 83 8D 48 58 (worked by hand in text_cipher_test).
    EXPECT_EQ(readFileBytes(path), "\x06\x00\x32\xA4\xE0\xFF\x2D\x2C"s);
    auto reader = RecordFile::openForReading(path);
    EXPECT_EQ(reader->readCipherText(200, "AB"), "secret");
}

TEST_F(RecordFileTest, CheckSignatureNeedsEveryByteExactly) {
    const std::string signature =
        "\x1A"
        "KELDAROWNCnf";
    struct Case {
        std::string file;
        bool matches;
    };
    // Bytes after the signature do not matter, but a file one byte short, another letter case or
    // another first byte must all fail.
    const Case cases[] = {
        {signature, true},
        {signature + "\x00\x00"s, true},
        {"", false},
        {signature.substr(0, 12), false},
        {"\x1A"
         "keldarowncnf",
         false},
        {"\x1A"
         "KELDAROWNCnF",
         false},
        {"\x1B"
         "KELDAROWNCnf",
         false},
        {"\x1A"
         "KELDAROWNFilters",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readerOf(c.file)->checkSignature(signature), c.matches) << c.file;
    }
    auto writer = RecordFile::openForWriting(path);
    // The 13 bytes are the marker byte and 12 letters. Unlike writeText, no length is stored in
    // front, as the file's bytes show below.
    EXPECT_EQ(writer->writeSignature(signature), 13);
    ASSERT_TRUE(writer->close());
    EXPECT_EQ(readFileBytes(path), signature);
}

TEST_F(RecordFileTest, OpenFailsForMissingAndNonRegularFiles) {
    EXPECT_EQ(RecordFile::openForReading(dir.file("missing")), nullptr);
    EXPECT_EQ(RecordFile::openForReading(dir.path().string()), nullptr);
    // Opening a FIFO for reading normally waits until some process opens it for writing. None does
    // here, so a blocking open would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(RecordFile::openForReading(dir.file("fifo")), nullptr);  // and does not block
    // A device opens without error and this one never ends, so the refusal has to come from
    // looking at the kind of file.
    EXPECT_EQ(RecordFile::openForReading("/dev/zero"), nullptr);
    EXPECT_EQ(RecordFile::openForWriting(dir.file("no/such/dir/file")), nullptr);
}

TEST_F(RecordFileTest, NewFileGetsTheAskedModeAndReplacesAnOlderMode) {
    writeFileBytes(path, "old");
    ::chmod(path.c_str(), 0644);
    // A fixed mask makes the result independent of the environment. 022 takes nothing from 0600,
    // so the new file must show exactly that and not the old file's 0644.
    const mode_t mask = ::umask(022);
    auto writer = RecordFile::openForWriting(path, kPrivateFileMode);
    writer->writeText("new");
    ASSERT_TRUE(writer->close());
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // 07777 drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(RecordFileTest, SavingThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
    std::filesystem::create_directory(dir.file("kept"));
    const std::string target = dir.file("kept/data.cnf");
    writeFileBytes(target, "old");
    // A relative link is resolved from the directory that holds it, so this points at
    // dir/kept/data.cnf wherever the test is run.
    std::filesystem::create_symlink("kept/data.cnf", path);
    auto writer = RecordFile::openForWriting(path);
    ASSERT_NE(writer, nullptr);
    writer->writeText("new");
    ASSERT_TRUE(writer->close());
    // Renaming onto the link itself would replace it with a regular file and leave "old" in the
    // target.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(readFileBytes(target), "\x03\x00new"s);
    EXPECT_EQ(directoryEntries(dir.file("kept")), std::vector<std::string>{"data.cnf"});
}

// Every way a save can fail leaves the old file as it was and no stray file.
class FailedSaveTest : public RecordFileTest {
protected:
    void SetUp() override { writeFileBytes(path, kOldBytes); }
    // Comparing the whole listing, and not just the old file, is what reveals a leftover temporary
    // file.
    void expectOldFileIntact() {
        EXPECT_EQ(readFileBytes(path), kOldBytes);
        EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>{"data.cnf"});
    }
    static constexpr std::string_view kOldBytes = "previous settings";
};

TEST_F(FailedSaveTest, WriteErrorMidwayIsReportedAtClose) {
    const std::string chunk(4000, 'z');
    {
        test::FileSizeLimit limit(6000);  // as if the disk filled up at 6000 bytes
        auto writer = RecordFile::openForWriting(path);
        ASSERT_NE(writer, nullptr);
        // Five chunks make 20000 bytes, far over the limit, so a buffer written out inside the
        // loop already fails. The return values are ignored on purpose: the failure has to be
        // remembered.
        for (int i = 0; i < 5; ++i) writer->writeBytes(chunk.data(), 4000);
        EXPECT_TRUE(writer->failed());
        // After a failure the writer accepts nothing more, and error() keeps the cause through
        // close().
        EXPECT_EQ(writer->writeBytes("x", 1), 0);
        EXPECT_FALSE(writer->close());
        EXPECT_EQ(writer->error(), EFBIG);
    }
    expectOldFileIntact();
}

TEST_F(FailedSaveTest, ErrorInTheLastBufferIsReportedAtClose) {
    test::FileSizeLimit limit(10);
    auto writer = RecordFile::openForWriting(path);
    ASSERT_NE(writer, nullptr);
    // 2 length bytes and 19 of text make 21, over the limit of 10 but far less than a buffer, so
    // the first real write happens in close().
    EXPECT_TRUE(writer->writeText("more than ten bytes"));  // still only buffered
    EXPECT_EQ(writer->error(), 0);
    EXPECT_FALSE(writer->close());
    EXPECT_EQ(writer->error(), EFBIG);
    // The writer is still alive here, so the cleanup must be done by close() and cannot be left to
    // the destructor.
    expectOldFileIntact();
}

TEST_F(FailedSaveTest, FailedRenameRemovesTheTemporaryFile) {
    const std::string target = dir.file("busy");
    // A file cannot be renamed over a directory. Opening and writing still succeed, so the error
    // first appears in close().
    std::filesystem::create_directories(target + "/inside");
    auto writer = RecordFile::openForWriting(target);
    ASSERT_NE(writer, nullptr);
    writer->writeText("x");
    EXPECT_FALSE(writer->close());
    EXPECT_EQ(writer->error(), EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
    EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"busy", "data.cnf"}));
}

TEST_F(FailedSaveTest, WriterDroppedWithoutCloseChangesNothing) {
    {
        auto writer = RecordFile::openForWriting(path);
        // The writer is destroyed at the end of this block without close(), which must discard the
        // buffered text.
        writer->writeText("half a save");
    }
    expectOldFileIntact();
}

TEST_F(FailedSaveTest, TextTooLongForItsLengthFailsTheSave) {
    auto writer = RecordFile::openForWriting(path);
    // One byte over the maximum. The refusal also marks the whole save as failed, so a caller that
    // ignores this result still learns of it from close().
    EXPECT_FALSE(writer->writeText(std::string(kMaxStoredTextLength + 1, 'x')));
    EXPECT_FALSE(writer->close());
    EXPECT_EQ(writer->error(), EOVERFLOW);
    expectOldFileIntact();
}

// A pid that no process has any more: a child that has ended and been reaped.
pid_t pidOfAnEndedProcess() {
    const pid_t child = ::fork();
    // _exit ends the child without running the exit handlers or flushing the output buffers it
    // inherited from the test program.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Saves `bytes` at `path`; false when any step failed.
bool saveBytes(const std::string& path, const std::string& bytes) {
    // The steps stop at the first failure. A writer that failed before close() is then destroyed
    // unclosed, which leaves the target as it was.
    auto writer = RecordFile::openForWriting(path);
    return writer &&
           writer->writeBytes(bytes.data(), static_cast<int>(bytes.size())) ==
               static_cast<int>(bytes.size()) &&
           writer->close();
}

// Each case runs with unnamed temporary files allowed or not.
class TemporaryFileTest : public RecordFileTest, public ::testing::WithParamInterface<bool> {
protected:
    // The setting outlives a single test, so TearDown() must restore it or later tests would run
    // with this case's kind.
    void SetUp() override { previous_ = RecordFile::allowUnnamedTemporaryFiles(GetParam()); }
    void TearDown() override { RecordFile::allowUnnamedTemporaryFiles(previous_); }

private:
    bool previous_ = true;
};

INSTANTIATE_TEST_SUITE_P(Kinds, TemporaryFileTest, ::testing::Values(true, false),
                         [](const auto& kind) { return kind.param ? "Unnamed" : "Named"; });

TEST_P(TemporaryFileTest, ASaveRemovesTheTemporaryFilesOfEndedProcessesOnly) {
    const std::string ended = std::to_string(pidOfAnEndedProcess());
    // The parent process serves as another process that is surely alive during the test.
    const std::string running = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    const std::vector<std::string> kept = {
        "data.cnf.tmp-" + running + "-0",  // its process still runs
        "data.cnf.tmp-" + own + "-7",      // this process's own
        "data.cnf.tmp-" + ended + "-x",    // not a temporary name
        "data.cnf.tmp-" + ended,           // nor this
        "other.cnf.tmp-" + ended + "-0",   // another file's
    };
    for (const std::string& name : kept) writeFileBytes(dir.file(name), "kept");
    // Only these two match in full: the target's name, the pid of an ended process and a number,
    // of one digit or more.
    writeFileBytes(dir.file("data.cnf.tmp-" + ended + "-0"), "stale");
    writeFileBytes(dir.file("data.cnf.tmp-" + ended + "-12"), "stale");
    ASSERT_TRUE(saveBytes(path, "new"));
    std::vector<std::string> expected = kept;
    expected.emplace_back("data.cnf");
    // The listing is compared as a whole vector, so the expected names must be in sorted order
    // too.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(dir.path()), expected);
    EXPECT_EQ(readFileBytes(path), "new");
}

// A helper process saves two versions in turn, as fast as it can, and tells
// the test after each save; the test kills it at a different point each time
// (after 0, 1, 2, ... saves it was told of). The file always holds one whole
// version, and the next save leaves no temporary file behind.
TEST_P(TemporaryFileTest, AKillDuringASaveLeavesTheOldOrTheNewFileAndTheNextSaveNoTemporary) {
    // Several buffers long, so that a kill can land between two writes.
    const std::string versions[] = {std::string(3 * kRecordBufferCapacity + 17, 'a'),
                                    std::string(2 * kRecordBufferCapacity + 5, 'b')};
    const std::string old = "the file before";
    writeFileBytes(path, old);
    constexpr int kKills = 30;
    for (int kill = 0; kill < kKills; ++kill) {
        int saves[2];
        ASSERT_EQ(::pipe(saves), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(saves[0]);
            // The helper never leaves this loop except by the kill or by _exit(1), so it cannot
            // run on into the test's own code.
            for (unsigned round = 0;; ++round) {
                if (!saveBytes(path, versions[round % 2])) ::_exit(1);
                if (::write(saves[1], "s", 1) != 1) ::_exit(1);
            }
        }
        ::close(saves[1]);
        char told = 0;
        // Each read waits for one more finished save: kill 13 waits for 3. The parent has closed
        // its own writing end, so if the helper dies early the read returns 0 and the test fails
        // instead of hanging.
        for (int seen = 0; seen < kill % 10; ++seen) ASSERT_EQ(::read(saves[0], &told, 1), 1);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A helper that gave up by itself exited with 1 and was not ended by a signal.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the helper's saves failed";
        ::close(saves[0]);
        const std::string now = readFileBytes(path);
        // Without waiting for a report, the kill may come before the first save is done, so the
        // old text is allowed. After a report it no longer is.
        EXPECT_TRUE(now == versions[0] || now == versions[1] || (now == old && kill % 10 == 0))
            << "kill " << kill << ": " << now.size() << " bytes";
    }
    // All helpers have been reaped by now, so this save can recognize their temporary files as
    // abandoned.
    ASSERT_TRUE(saveBytes(path, "last"));
    EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>{"data.cnf"});
}

TEST_F(RecordFileTest, AnUnnamedTemporaryFileLeavesNoNameWhileItIsWritten) {
    writeFileBytes(path, "old");
    auto writer = RecordFile::openForWriting(path);
    ASSERT_NE(writer, nullptr);
    // Two full buffers force real writes before the directory is listed; a short text would still
    // be only in memory.
    constexpr int kTwoBuffers = 2 * kRecordBufferCapacity;
    const std::string bytes(kTwoBuffers, 'x');
    writer->writeBytes(bytes.data(), kTwoBuffers);
    const std::vector<std::string> during = directoryEntries(dir.path());
    ASSERT_TRUE(writer->close());
    EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>{"data.cnf"});
    EXPECT_EQ(readFileBytes(path), bytes);
    // Where the file system offers unnamed files; else the named one shows.
    const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    // The listing was taken before close() but can be judged only where such files exist. Skipping
    // here drops just that last check.
    if (probe < 0) GTEST_SKIP() << "no unnamed files here";
    ::close(probe);
    EXPECT_EQ(during, std::vector<std::string>{"data.cnf"});
}

}  // namespace
}  // namespace postvane
