#include "core/settings/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

class RecordFileTest : public ::testing::Test {
protected:
    std::unique_ptr<RecordFile> readerOf(const std::string& bytes) {
        writeFileBytes(path, bytes);
        auto file = RecordFile::openForReading(path);
        EXPECT_NE(file, nullptr);
        return file;
    }

    // Size of the writer's temporary file, the only other entry of the dir.
    std::uintmax_t temporarySize() {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path() != path) return entry.file_size();
        }
        ADD_FAILURE() << "no temporary file";
        return 0;
    }

    test::TempDir dir;
    std::string path = dir.file("data.cnf");
};

TEST_F(RecordFileTest, WritesFullBuffersBeforeTheByteThatWouldFillThem) {
    auto file = RecordFile::openForWriting(path);
    ASSERT_NE(file, nullptr);
    const std::string first(9999, 'a');
    EXPECT_EQ(file->writeBytes(first.data(), 9999), 9999);
    EXPECT_EQ(temporarySize(), 0u);
    EXPECT_EQ(file->writeBytes("b", 1), 1);
    EXPECT_EQ(temporarySize(), 9999u);
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing at the target yet
    ASSERT_TRUE(file->close());
    EXPECT_EQ(readFileBytes(path), first + "b");
    EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>{"data.cnf"});
}

TEST_F(RecordFileTest, FieldsLongerThanTheBufferPassWhole) {
    std::string big(25000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    auto writer = RecordFile::openForWriting(path);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->writeBytes("x", 1), 1);
    EXPECT_EQ(writer->writeBytes(big.data(), 25000), 25000);
    ASSERT_TRUE(writer->close());

    auto reader = RecordFile::openForReading(path);
    std::string back(25001, '\0');
    EXPECT_EQ(reader->readBytes(back.data(), 1), 1);
    EXPECT_EQ(reader->readBytes(back.data() + 1, 25000), 25000);
    EXPECT_EQ(back, "x" + big);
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
    EXPECT_EQ(readFileBytes(path), "\x00\x00\x03\x00pop"s);
}

TEST_F(RecordFileTest, ReadTextKeepsMaximumLessOneAndTheNextFieldInPlace) {
    struct Case {
        std::string stored;  // the text field as stored
        int maximum;
        std::string text;
    };
    const std::string t199(199, 'h'), t250(250, 'k'), t4095(4095, 'd');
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
        auto reader = readerOf(c.stored + "\x2A\x00"s);
        EXPECT_EQ(reader->readText(c.maximum), c.text) << c.stored.size();
        EXPECT_EQ(reader->readInt16(), 42) << "next field misplaced, " << c.stored.size();
    }
}

TEST_F(RecordFileTest, TextCutShortByTheEndOfTheFileHoldsWhatArrived) {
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
    EXPECT_EQ(writer->writeSignature(signature), 13);
    ASSERT_TRUE(writer->close());
    EXPECT_EQ(readFileBytes(path), signature);
}

TEST_F(RecordFileTest, OpenFailsForMissingAndNonRegularFiles) {
    EXPECT_EQ(RecordFile::openForReading(dir.file("missing")), nullptr);
    EXPECT_EQ(RecordFile::openForReading(dir.path().string()), nullptr);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(RecordFile::openForReading(dir.file("fifo")), nullptr);  // and does not block
    EXPECT_EQ(RecordFile::openForReading("/dev/zero"), nullptr);
    EXPECT_EQ(RecordFile::openForWriting(dir.file("no/such/dir/file")), nullptr);
}

TEST_F(RecordFileTest, NewFileGetsTheAskedModeAndReplacesAnOlderMode) {
    writeFileBytes(path, "old");
    ::chmod(path.c_str(), 0644);
    const mode_t mask = ::umask(022);
    auto writer = RecordFile::openForWriting(path, kPrivateFileMode);
    writer->writeText("new");
    ASSERT_TRUE(writer->close());
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(RecordFileTest, SavingThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
    std::filesystem::create_directory(dir.file("kept"));
    const std::string target = dir.file("kept/data.cnf");
    writeFileBytes(target, "old");
    std::filesystem::create_symlink("kept/data.cnf", path);
    auto writer = RecordFile::openForWriting(path);
    ASSERT_NE(writer, nullptr);
    writer->writeText("new");
    ASSERT_TRUE(writer->close());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(readFileBytes(target), "\x03\x00new"s);
    EXPECT_EQ(directoryEntries(dir.file("kept")), std::vector<std::string>{"data.cnf"});
}

// Every way a save can fail leaves the old file as it was and no stray file.
class FailedSaveTest : public RecordFileTest {
protected:
    void SetUp() override { writeFileBytes(path, kOldBytes); }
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
        for (int i = 0; i < 5; ++i) writer->writeBytes(chunk.data(), 4000);
        EXPECT_TRUE(writer->failed());
        EXPECT_EQ(writer->writeBytes("x", 1), 0);
        EXPECT_FALSE(writer->close());
    }
    expectOldFileIntact();
}

TEST_F(FailedSaveTest, ErrorInTheLastBufferIsReportedAtClose) {
    test::FileSizeLimit limit(10);
    auto writer = RecordFile::openForWriting(path);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->writeText("more than ten bytes"));  // still only buffered
    EXPECT_FALSE(writer->close());
    expectOldFileIntact();
}

TEST_F(FailedSaveTest, FailedRenameRemovesTheTemporaryFile) {
    const std::string target = dir.file("busy");
    std::filesystem::create_directories(target + "/inside");
    auto writer = RecordFile::openForWriting(target);
    ASSERT_NE(writer, nullptr);
    writer->writeText("x");
    EXPECT_FALSE(writer->close());
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
    EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"busy", "data.cnf"}));
}

TEST_F(FailedSaveTest, WriterDroppedWithoutCloseChangesNothing) {
    {
        auto writer = RecordFile::openForWriting(path);
        writer->writeText("half a save");
    }
    expectOldFileIntact();
}

TEST_F(FailedSaveTest, TextTooLongForItsLengthFailsTheSave) {
    auto writer = RecordFile::openForWriting(path);
    EXPECT_FALSE(writer->writeText(std::string(kMaxStoredTextLength + 1, 'x')));
    EXPECT_FALSE(writer->close());
    expectOldFileIntact();
}

}  // namespace
}  // namespace postvane
