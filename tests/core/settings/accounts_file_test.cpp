/*
 * Checks the accounts file byte by byte and through its loader and saver. Expected files are put
 * together by hand from a signature, three 16-bit numbers, the account records and a six-byte
 * tail, then compared with what saveSettings writes or fed to loadSettings. The fixture clears the
 * password key variable before a test, so the default key applies unless the test sets another,
 * and puts the old value back afterwards. Loads start from settings unlike the defaults, which
 * tells a value read from the file apart from one left alone.
 */
#include "core/settings/accounts_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/password_key.h"
#include "support/directory_entries.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using test::readFileBytes;
using test::writeFileBytes;

// Thirteen bytes: one control byte and twelve letters. The tests below cut files at 12 and 13 on
// the strength of this.
const std::string kSignature =
    "\x1A"
    "KELDAROWNCnf";
// displayLines 0, currentAccount 0, no accounts, About on, 100 messages, no APOP.
const std::string kDefaultFile = kSignature + "\x00\x00\x00\x00\x00\x00\x01\x64\x00\x00\x00\x00"s;
// An account with empty texts: id 0, four empty texts, port 110.
const std::string kEmptyAccount = "\x00\x00\x00\x00\x00\x00\x6E\x00\x00\x00\x00\x00"s;

// The header of a file holding `count` accounts, then `records`, then the tail.
std::string fileWith(std::string_view count, const std::string& records,
                     const std::string& tail = "\x01\x64\x00\x00\x00\x00"s) {
    // The four zero bytes are displayLines and currentAccount. The count is passed as raw bytes,
    // low byte first, so that a test can also write counts that do not match the records.
    return kSignature + "\x00\x00\x00\x00"s + std::string(count) + records + tail;
}

// Leaves id, port and sign-in method at the defaults of Account; tests that need others set them
// afterwards.
Account account(std::string description, std::string host, std::string user, std::string password) {
    Account a;
    a.description = std::move(description);
    a.host = std::move(host);
    a.userName = std::move(user);
    a.password = std::move(password);
    return a;
}

// Copies the accounts out so that two lists compare by content.
std::vector<Account> accountsOf(const Settings& settings) {
    return std::vector<Account>(settings.accounts.begin(), settings.accounts.end());
}

class AccountsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // savedKey stays empty when the variable was not set, which lets TearDown tell "unset"
        // from "set to an empty text".
        if (const char* key = std::getenv(kPasswordCipherKeyVariable)) savedKey = key;
        ::unsetenv(kPasswordCipherKeyVariable);
    }
    void TearDown() override {
        if (savedKey) {
            ::setenv(kPasswordCipherKeyVariable, savedKey->c_str(), 1);
        } else {
            ::unsetenv(kPasswordCipherKeyVariable);
        }
    }

    // Settings far from the defaults, to show that a refused load touched nothing.
    static Settings marked() {
        Settings s = newSettings();
        s.displayLines = 7;
        s.maxMessages = 3;
        s.useApop = true;
        s.accounts.append(std::make_unique<Account>(account("keep", "h", "u", "p")));
        return s;
    }

    // Writes the bytes to path and loads them over marked(). A result of 1 means loaded, 0 means
    // refused. A value of 7, 3 or "keep" in the returned settings therefore was not taken from the
    // file.
    Settings loaded(const std::string& bytes, int expectedResult = 1) {
        writeFileBytes(path, bytes);
        Settings s = marked();
        EXPECT_EQ(loadSettings(path, s), expectedResult);
        return s;
    }

    test::TempDir dir;
    // Built from dir, so it has to be declared after it.
    std::string path = dir.file("postvane.cnf");
    std::optional<std::string> savedKey;
};

TEST_F(AccountsFileTest, DefaultsSaveAsTheTwentyFiveByteFileAndLoadBack) {
    ASSERT_TRUE(saveSettings(path, newSettings()).succeeded());
    EXPECT_EQ(readFileBytes(path), kDefaultFile);
    // 13 bytes of signature, three numbers of 2 bytes, then 1 for About, 4 for the message limit
    // and 1 for APOP: 13 + 6 + 6 = 25.
    ASSERT_EQ(kDefaultFile.size(), 25u);

    Settings s = loaded(kDefaultFile);
    EXPECT_EQ(s.displayLines, 0);
    EXPECT_EQ(s.currentAccount, 0);
    EXPECT_EQ(s.accounts.itemCount(), 0);  // the old accounts are replaced
    EXPECT_TRUE(s.showAboutAtStart);
    EXPECT_EQ(s.maxMessages, 100);
    EXPECT_FALSE(s.useApop);
}

TEST_F(AccountsFileTest, AccountWithEmptyTextsTakesTwelveBytes) {
    Settings s = newSettings();
    s.accounts.append(newAccount());
    ASSERT_TRUE(saveSettings(path, s).succeeded());
    // The twelve bytes are six 16-bit fields: the id, the port and the lengths of four texts that
    // have no bytes of their own.
    EXPECT_EQ(readFileBytes(path), fileWith("\x01\x00"s, kEmptyAccount));
}

// Every number here has bytes that differ, so a swapped byte order or field shows. 0x1234 is
// stored as 34 12, port 995 (0x03E3) as E3 03, and -3 as FD FF.
TEST_F(AccountsFileTest, AccountRecordLayoutWithEncipheredPassword) {
    ::setenv(kPasswordCipherKeyVariable, "AB", 1);  // key stream 41 C1 83 8D 48 58
    Settings s = newSettings();
    s.displayLines = -3;
    s.currentAccount = 1;
    s.showAboutAtStart = false;
    s.maxMessages = 0x01020304;
    s.useApop = true;
    auto home = std::make_unique<Account>(account("Home", "pop.example", "bob", "secret"));
    home->id = 0x1234;
    home->port = 995;
    s.accounts.append(std::move(home));
    // The same password in a second record shows that the key stream starts afresh for each
    // password instead of running on through the file.
    s.accounts.append(std::make_unique<Account>(account("", "", "", "secret")));
    ASSERT_TRUE(saveSettings(path, s).succeeded());

    // Length 6, then password XOR key stream: 's' is 73, and 73 xor 41 gives 32; 'e' is 65, and 65
    // xor C1 gives A4. The length itself is not enciphered.
    const std::string secret = "\x06\x00\x32\xA4\xE0\xFF\x2D\x2C"s;  // same bytes both times
    // "bob" stands in a literal of its own because b is a hex digit: written right after \x00 it
    // would become part of that escape.
    const std::string expected = kSignature + "\xFD\xFF\x01\x00\x02\x00"s +
                                 "\x34\x12\x04\x00Home\x0B\x00pop.example\xE3\x03\x03\x00"
                                 "bob"s +
                                 secret + "\x00\x00\x00\x00\x00\x00\x6E\x00\x00\x00"s + secret +
                                 "\x00\x04\x03\x02\x01\x01"s;
    EXPECT_EQ(readFileBytes(path), expected);

    Settings back = newSettings();
    ASSERT_EQ(loadSettings(path, back), 1);
    EXPECT_EQ(accountsOf(back), accountsOf(s));
    EXPECT_EQ(back.displayLines, -3);
    EXPECT_EQ(back.currentAccount, 1);
    EXPECT_FALSE(back.showAboutAtStart);
    EXPECT_EQ(back.maxMessages, 0x01020304);
    EXPECT_TRUE(back.useApop);

    // A file written elsewhere survives a load and a save byte for byte.
    ASSERT_TRUE(saveSettings(path, back).succeeded());
    EXPECT_EQ(readFileBytes(path), expected);
}

TEST_F(AccountsFileTest, PasswordsNeedTheKeyTheyWereWrittenWith) {
    Settings s = newSettings();
    // A byte above 7F and a control byte show that passwords are handled as raw bytes, not as
    // printable text.
    s.accounts.append(std::make_unique<Account>(account("d", "h", "u", "pa\xffss\x01")));
    ASSERT_TRUE(saveSettings(path, s).succeeded());
    EXPECT_EQ(readFileBytes(path).find("pa\xffss"), std::string::npos);  // never in the clear

    Settings same = newSettings();
    ASSERT_EQ(loadSettings(path, same), 1);
    EXPECT_EQ(same.accounts.itemAt(0)->password, "pa\xffss\x01");

    ::setenv(kPasswordCipherKeyVariable, "another key", 1);
    Settings other = newSettings();
    // A wrong key is not noticed: the load still reports 1, and only the password comes out
    // different.
    ASSERT_EQ(loadSettings(path, other), 1);
    EXPECT_NE(other.accounts.itemAt(0)->password, "pa\xffss\x01");
}

TEST_F(AccountsFileTest, ForeignOrShortFilesAreNotLoaded) {
    // In order: no bytes, a signature one byte short, a wrong first byte, one letter in the wrong
    // case, all letters in lower case, and a signature with other letters at its end. Where a good
    // remainder follows, substr(13) supplies it, so only the signature can be the reason for the
    // refusal.
    const std::string cases[] = {
        "",
        kSignature.substr(0, 12),
        "\x1B"
        "KELDAROWNCnf" +
            kDefaultFile.substr(13),
        "\x1A"
        "KELDAROWNCnF" +
            kDefaultFile.substr(13),
        "\x1A"
        "keldarowncnf" +
            kDefaultFile.substr(13),
        "\x1A"
        "KELDAROWNFilters\x00\x00\x00\x00\x00\x00\x00\x00\x00"s,
    };
    for (const std::string& bytes : cases) {
        // Expecting 0, the load must leave every marked() value in place, the account included.
        Settings s = loaded(bytes, 0);
        EXPECT_EQ(s.displayLines, 7) << bytes;
        EXPECT_EQ(s.maxMessages, 3);
        ASSERT_EQ(s.accounts.itemCount(), 1);
        EXPECT_EQ(s.accounts.itemAt(0)->description, "keep");
    }
    Settings s = marked();
    EXPECT_EQ(loadSettings(dir.file("missing"), s), 0);
    EXPECT_EQ(s.displayLines, 7);
}

TEST_F(AccountsFileTest, DamagedFilesLoadWithoutMisplacingFields) {
    // Longer than the 199 characters a text keeps. The loader must still step over all 250 bytes,
    // or the host and port would be read from the middle of the L's.
    const std::string long250 = std::string(250, 'L');
    // description of 250 bytes, then host "h"; read with maximum 200.
    const std::string overlong =
        "\x05\x00\xFA\x00"s + long250 + "\x01\x00h\x6E\x00\x00\x00\x00\x00"s;
    // Length FF FF is -1. It counts as an empty text and takes no further bytes, so the host
    // length is read directly after it.
    const std::string negative = "\x05\x00\xFF\xFF\x01\x00h\x6E\x00\x00\x00\x00\x00"s;

    Settings s = loaded(fileWith("\x01\x00"s, overlong));
    ASSERT_EQ(s.accounts.itemCount(), 1);
    EXPECT_EQ(s.accounts.itemAt(0)->id, 5);
    // A maximum of 200 leaves 199 characters.
    EXPECT_EQ(s.accounts.itemAt(0)->description, long250.substr(0, 199));
    EXPECT_EQ(s.accounts.itemAt(0)->host, "h");
    EXPECT_EQ(s.accounts.itemAt(0)->port, 110);
    EXPECT_EQ(s.maxMessages, 100);

    s = loaded(fileWith("\x01\x00"s, negative));
    ASSERT_EQ(s.accounts.itemCount(), 1);
    EXPECT_EQ(s.accounts.itemAt(0)->description, "");
    EXPECT_EQ(s.accounts.itemAt(0)->host, "h");
    EXPECT_EQ(s.maxMessages, 100);

    // A count far beyond what the file holds stops at the end of the file.
    s = loaded(fileWith("\xFF\x7F"s, kEmptyAccount + kEmptyAccount, ""));
    // The count says 32767, but only the two records present become accounts. The tail is missing
    // too, so the fields after them read as zero and not as the defaults.
    EXPECT_EQ(s.accounts.itemCount(), 2);
    EXPECT_FALSE(s.showAboutAtStart);
    EXPECT_EQ(s.maxMessages, 0);

    s = loaded(fileWith("\x00\x80"s, "", ""));  // negative count
    EXPECT_EQ(s.accounts.itemCount(), 0);
}

TEST_F(AccountsFileTest, FileEndingEarlyGivesZerosAndEmptyTexts) {
    // Cut inside the second account's host text and inside displayLines.
    const std::string full = fileWith("\x02\x00"s,
                                      kEmptyAccount +
                                          "\x09\x00\x04\x00"
                                          "Work\x08\x00po"s,
                                      "");
    // The second record promises a host of 8 bytes and has 2. The account is kept with the part
    // that was there, unlike a record of which no byte exists, which adds no account.
    Settings s = loaded(full);
    ASSERT_EQ(s.accounts.itemCount(), 2);
    const Account& cut = *s.accounts.itemAt(1);
    EXPECT_EQ(cut.id, 9);
    EXPECT_EQ(cut.description, "Work");
    EXPECT_EQ(cut.host, "po");
    // Zero and not the usual 110: the missing bytes count as zeros and override the default port
    // of a new account.
    EXPECT_EQ(cut.port, 0);
    EXPECT_EQ(cut.userName, "");
    EXPECT_EQ(cut.password, "");
    EXPECT_FALSE(s.showAboutAtStart);
    EXPECT_EQ(s.maxMessages, 0);
    EXPECT_FALSE(s.useApop);

    // One byte of a two-byte number. The half is dropped, so the result is 0 and not 5.
    s = loaded(kSignature + "\x05"s);
    EXPECT_EQ(s.displayLines, 0);
    EXPECT_EQ(s.accounts.itemCount(), 0);
    EXPECT_EQ(s.maxMessages, 0);
}

TEST_F(AccountsFileTest, CurrentAccountOutsideTheListIsClampedIntoIt) {
    struct Case {
        std::string_view stored;
        int accounts;
        int current;
    };
    // With two accounts the valid indexes are 0 and 1: 5 becomes 1, -3 becomes 0, and 1 stays. An
    // empty list gives 0, although no account has that index.
    const Case cases[] = {
        {"\x05\x00"sv, 2, 1},
        {"\xFD\xFF"sv, 2, 0},
        {"\x01\x00"sv, 2, 1},
        {"\x03\x00"sv, 0, 0},
    };
    for (auto [stored, accounts, current] : cases) {
        std::string records;
        for (int i = 0; i < accounts; ++i) records += kEmptyAccount;
        // Put together here because fileWith fixes currentAccount at 0. The order is displayLines,
        // the stored index, then the count, whose high byte is the zero appended on the next line.
        std::string bytes = kSignature;
        bytes.append("\x00\x00"s).append(stored).append(1, static_cast<char>(accounts));
        bytes.append("\x00"s).append(records).append("\x01\x64\x00\x00\x00\x00"s);
        EXPECT_EQ(loaded(bytes).currentAccount, current) << accounts;
    }
}

TEST_F(AccountsFileTest, AccountsFileIsPrivate) {
    // The file exists beforehand and is readable by others, so the save has to end with narrower
    // rights than it found.
    writeFileBytes(path, "old");
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(saveSettings(path, newSettings()).succeeded());
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0077, 0u);
}

TEST_F(AccountsFileTest, SaveFailingHalfWayKeepsThePreviousFile) {
    Settings old = newSettings();
    old.accounts.append(std::make_unique<Account>(account("old", "h", "u", "p")));
    ASSERT_TRUE(saveSettings(path, old).succeeded());
    const std::string oldBytes = readFileBytes(path);

    // A record takes 2 + 201 + 201 + 2 + 6 + 10 = 422 bytes, so 200 of them come to 84400, well
    // past the limit of 20000 set below.
    Settings big = newSettings();
    for (int i = 0; i < 200; ++i) {
        big.accounts.append(std::make_unique<Account>(
            account(std::string(199, 'd'), std::string(199, 'h'), "user", "password")));
    }
    {
        // Holds only to the end of this block, so the later saves run without it.
        test::FileSizeLimit limit(20000);  // the disk fills up during the save
        EXPECT_FALSE(saveSettings(path, big).succeeded());
    }
    EXPECT_EQ(readFileBytes(path), oldBytes);
    // The failed save leaves no partial or temporary file beside the old one.
    EXPECT_EQ(test::directoryEntries(dir.path()), std::vector<std::string>{"postvane.cnf"});

    EXPECT_FALSE(saveSettings(dir.file("missing/postvane.cnf"), big).succeeded());
    EXPECT_TRUE(saveSettings(path, big).succeeded());  // with room it goes through
}

// The sample was written by a separate script with the default key.
TEST_F(AccountsFileTest, SampleFileWithTheDefaultKeyLoads) {
    const char* data = std::getenv("POSTVANE_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const std::string sample = std::string(data) + "/settings/two-accounts.cnf";
    Settings s = newSettings();
    ASSERT_EQ(loadSettings(sample, s), 1);
    // Keeps the default id and port, while the second account has its own of both.
    Account home = account("Home", "pop.example.org", "mrose", "tanstaaf");
    Account work = account("Work", "127.0.0.1", "bob", "p\xe4ss word");
    work.id = 4;
    work.port = 1110;
    EXPECT_EQ(accountsOf(s), (std::vector<Account>{home, work}));
    EXPECT_EQ(s.displayLines, 20);
    EXPECT_EQ(s.currentAccount, 1);
    EXPECT_FALSE(s.showAboutAtStart);
    EXPECT_EQ(s.maxMessages, 250);
    EXPECT_TRUE(s.useApop);

    // The default key and the same values must give back the sample exactly, so the saver is
    // checked against bytes it did not write.
    ASSERT_TRUE(saveSettings(path, s).succeeded());
    EXPECT_EQ(readFileBytes(path), readFileBytes(sample));
}

TEST_F(AccountsFileTest, AccountCopies) {
    Account source = account(std::string(250, 'd'), "host", "user", std::string(200, 'p'));
    source.id = 3;
    source.port = 2110;
    source.signInMethod = SignInMethod::OAuth2;
    // A duplicate is exact: the 250 and 200 character texts stay uncut.
    EXPECT_EQ(*duplicateAccount(source), source);

    auto target = newAccount();
    EXPECT_EQ(target->port, 110);
    // Assigning, unlike duplicating, cuts texts to 199 characters: the description loses 51 and
    // the password 1. Id, port and sign-in method are taken over as they are.
    assignAccount(*target, source);
    EXPECT_EQ(target->id, 3);
    EXPECT_EQ(target->port, 2110);
    EXPECT_EQ(target->description, std::string(199, 'd'));
    EXPECT_EQ(target->host, "host");
    EXPECT_EQ(target->userName, "user");
    EXPECT_EQ(target->password, std::string(199, 'p'));
    EXPECT_EQ(target->signInMethod, SignInMethod::OAuth2);
}

// The sign-in method lives in the extension store: an account record is the
// same bytes whatever the method.
TEST_F(AccountsFileTest, TheSignInMethodIsNotInTheRecord) {
    Account automatic = account("d", "host", "user", "pw");
    Account oauth = automatic;
    oauth.signInMethod = SignInMethod::OAuth2;
    Settings settings = newSettings();
    settings.accounts.insertAt(0, duplicateAccount(automatic));
    const std::string first = dir.file("first.cfg");
    ASSERT_TRUE(saveSettings(first, settings).succeeded());
    // Replaces the account in the same place, so the two saves differ in the sign-in method alone.
    settings.accounts.replaceAt(0, duplicateAccount(oauth));
    const std::string second = dir.file("second.cfg");
    ASSERT_TRUE(saveSettings(second, settings).succeeded());
    EXPECT_EQ(readFileBytes(first), readFileBytes(second));
    // Loaded over settings that still hold the OAuth2 account. Automatic afterwards shows that the
    // load makes new accounts and does not carry the old method over.
    ASSERT_EQ(loadSettings(second, settings), 1);
    EXPECT_EQ(settings.accounts.itemAt(0)->signInMethod, SignInMethod::Automatic);
}

}  // namespace
}  // namespace postvane
