// What an account signs in with, and what of it is refused before anything
// is looked up or sent.
#include "core/session/account_secret.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "support/temp_dir.h"

namespace postvane {
namespace {

Account accountWith(std::string userName, std::string host, std::string password) {
    Account account;
    account.userName = std::move(userName);
    account.host = std::move(host);
    account.password = std::move(password);
    return account;
}

// obtainAccountSecret of `account` with its secret taken from `secret`.
ObtainedSecret obtainWith(Account account, SecretSettings secret) {
    account.secret = std::move(secret);
    const RunContext context;
    return obtainAccountSecret(context, account);
}

const std::string kBadTexts[] = {"x\r\nDELE 1", "x\nDELE 1", "x\rDELE 1", "x\r",
                                 std::string("x\0y", 3)};

// Every text of the account that goes into a login command, with every byte
// that would end or split it: refused, saying which field, and for the user
// name and host before any source is asked (the command would leave a file).
TEST(AccountSecret, AUserNameHostOrPasswordWithALineBreakOrNulIsRefused) {
    test::TempDir dir;
    const std::filesystem::path ran = dir.path() / "ran";
    const SecretSettings command{SecretSource::Command, "touch '" + ran.string() + "'; echo pw"};
    struct Field {
        const char* name;
        std::string Account::*text;
        std::string said;
    };
    const Field fields[] = {
        {"user name", &Account::userName, "the user name"},
        {"host", &Account::host, "the host address"},
        {"password", &Account::password, "the stored password"},
    };
    for (const Field& field : fields) {
        for (const std::string& bad : kBadTexts) {
            Account account = accountWith("bob", "pop.example.com", "s3cret");
            account.*(field.text) += bad;
            const ObtainedSecret refused = obtainWith(account, {});
            EXPECT_FALSE(refused.secret.has_value()) << field.name;
            EXPECT_TRUE(refused.unsendable) << field.name;
            EXPECT_EQ(refused.failure.find(unsendableText(field.said)), 0u) << refused.failure;
            EXPECT_EQ(refused.failure.find("DELE"), std::string::npos) << refused.failure;
            if (field.text != &Account::password) {
                EXPECT_FALSE(obtainWith(account, command).secret.has_value());
                EXPECT_FALSE(std::filesystem::exists(ran)) << field.name;
            }
        }
    }
}

TEST(AccountSecret, OneFinalLineEndIsTakenOffWhereverTheSecretComesFrom) {
    for (const char* stored : {"s3cret\n", "s3cret\r\n", "s3cret"}) {
        const ObtainedSecret obtained =
            obtainWith(accountWith("bob", "pop.example.com", stored), {});
        EXPECT_EQ(obtained.secret, "s3cret") << obtained.failure;
    }
    // A command's password is its first line, whatever follows it.
    for (const char* printed : {"printf 'tok\\n'", "printf 'tok\\r\\n'", "printf 'tok\\n\\n'",
                                "printf 'tok\\nDELE 1\\n'"}) {
        const ObtainedSecret obtained = obtainWith(accountWith("bob", "pop.example.com", "stale"),
                                                   {SecretSource::Command, printed});
        EXPECT_EQ(obtained.secret, "tok") << obtained.failure;
    }
    // A CR or NUL left inside that line is refused.
    for (const char* printed : {"printf 'tok\\rDELE 1'", "printf 'tok\\000DELE 1\\n'"}) {
        const ObtainedSecret refused =
            obtainWith(accountWith("bob", "pop.example.com", ""), {SecretSource::Command, printed});
        EXPECT_TRUE(refused.unsendable) << printed;
        EXPECT_EQ(
            refused.failure.find(unsendableText("the first line the password command printed")), 0u)
            << refused.failure;
    }
}

// An empty password that comes from nowhere is never sent as one.
TEST(AccountSecret, AnEmptyStoredPasswordIsNoPasswordStored) {
    for (const char* stored : {"", "\n", "\r\n"}) {
        const ObtainedSecret none = obtainWith(accountWith("bob", "pop.example.com", stored), {});
        EXPECT_FALSE(none.secret.has_value());
        EXPECT_FALSE(none.unsendable);
        EXPECT_EQ(none.failure.find("no password stored for this account"), 0u) << none.failure;
    }
}

}  // namespace
}  // namespace postvane
