// The keyring against a real Secret Service. KeyringSession and
// LockedKeyring run under tests/support/keyring_session.sh (a private bus
// with GNOME Keyring on it, one session per test program run); NoKeyring
// runs without any bus.

#include "core/desktop/keyring.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace postvane {
namespace {

using namespace std::chrono_literals;

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// What `command` prints on standard output (run by the shell).
std::string outputOf(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        output += buffer.data();
    }
    pclose(pipe);
    return output;
}

// Stores `secret` the way a user does by hand.
void storeWithSecretTool(std::string_view host, std::string_view user, std::string_view secret) {
    const std::string command = "printf %s '" + std::string(secret) +
                                "' | secret-tool store --label=test service pop3 host " +
                                std::string(host) + " user " + std::string(user);
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

class KeyringSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (getenv("POSTVANE_KEYRING_SESSION") == nullptr) {
            GTEST_SKIP() << "needs the session of tests/support/keyring_session.sh";
        }
    }
};

TEST_F(KeyringSession, FindsWhatSecretToolStoredByServiceHostAndUser) {
    storeWithSecretTool("mail.example", "bob", "s3cret with spaces!");
    storeWithSecretTool("mail.example", "carol", "carols");
    storeWithSecretTool("other.example", "bob", "others");

    const ObtainedSecret found = lookUpKeyringSecret("mail.example", "bob");
    ASSERT_TRUE(found.secret.has_value()) << found.failure;
    EXPECT_EQ(*found.secret, "s3cret with spaces!");
    EXPECT_EQ(lookUpKeyringSecret("other.example", "bob").secret, "others");

    const ObtainedSecret missing = lookUpKeyringSecret("mail.example", "dave");
    EXPECT_FALSE(missing.secret.has_value());
    EXPECT_FALSE(missing.cancelled);
    EXPECT_TRUE(contains(missing.failure, "no password for user dave at mail.example"))
        << missing.failure;
    EXPECT_TRUE(contains(missing.failure,
                         "secret-tool store --label=Postvane service pop3 host mail.example "
                         "user dave"))
        << missing.failure;
}

TEST_F(KeyringSession, StoredPasswordIsWhatSecretToolLooksUpAndAStoreReplacesIt) {
    const KeyringStore first = storeKeyringSecret("pop.example", "bob", "first-pw");
    ASSERT_TRUE(first.stored) << first.failure;
    const KeyringStore second = storeKeyringSecret("pop.example", "bob", "second-pw");
    ASSERT_TRUE(second.stored) << second.failure;
    EXPECT_EQ(outputOf("secret-tool lookup service pop3 host pop.example user bob"), "second-pw");
    // One item, not two: the second store replaced the first.
    const std::string listed =
        outputOf("secret-tool search --all service pop3 host pop.example user bob 2>&1");
    EXPECT_EQ(listed.find("label = "), listed.rfind("label = ")) << listed;
    EXPECT_TRUE(contains(listed, "label = Postvane: bob@pop.example")) << listed;
}

// Locks the default collection, as a screen lock or a keyring manager does.
void lockDefaultCollection() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error != nullptr ? error->message : "no Secret Service");
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(collection, nullptr) << (error != nullptr ? error->message : "no default collection");
    GList* objects = g_list_append(nullptr, collection);
    const int locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    ASSERT_TRUE(locked > 0) << (error != nullptr ? error->message : "nothing locked");
}

class LockedKeyring : public KeyringSession {};

TEST_F(LockedKeyring, LookupFailsSayingSoWhenNoOneUnlocksIt) {
    storeWithSecretTool("mail.example", "bob", "s3cret");
    lockDefaultCollection();
    // Without a display the keyring's unlock prompt cannot be shown.
    const auto start = std::chrono::steady_clock::now();
    const ObtainedSecret result = lookUpKeyringSecret("mail.example", "bob", 20s);
    EXPECT_FALSE(result.secret.has_value());
    EXPECT_TRUE(contains(result.failure, "the keyring is locked")) << result.failure;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

// No bus at all: no address, no display to start one for, no runtime
// directory where a bus of the user's session would be found.
class NoKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    test::TempDir runtime_;
};

TEST_F(NoKeyring, LookupAndStoreFailPromptlySayingTheKeyringCannotBeReached) {
    const auto start = std::chrono::steady_clock::now();
    const ObtainedSecret lookup = lookUpKeyringSecret("mail.example", "bob");
    EXPECT_FALSE(lookup.secret.has_value());
    EXPECT_FALSE(lookup.cancelled);
    EXPECT_TRUE(contains(lookup.failure, "the keyring could not be reached: ")) << lookup.failure;
    const KeyringStore store = storeKeyringSecret("mail.example", "bob", "Xy9-secret-Zq");
    EXPECT_FALSE(store.stored);
    EXPECT_FALSE(store.failure.empty());
    EXPECT_FALSE(contains(store.failure, "Xy9-secret-Zq")) << store.failure;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(KeyringHost, IsTheServersNameWithoutSchemeOrPort) {
    EXPECT_EQ(keyringHost("mail.example"), "mail.example");
    EXPECT_EQ(keyringHost("mail.example:1110"), "mail.example");
    EXPECT_EQ(keyringHost("pop3s://pop.gmail.com:995"), "pop.gmail.com");
    EXPECT_EQ(keyringHost("pop3+starttls://mail.example/"), "mail.example");
    EXPECT_EQ(keyringHost("ftp://odd"), "ftp://odd");  // not a host text: taken as it stands
}

}  // namespace
}  // namespace postvane
