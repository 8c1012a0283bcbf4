// The command line with a password from the keyring, against scripted
// peers. KeyringSecret runs under tests/support/keyring_session.sh (a
// private bus with a real Secret Service); NoKeyringSecret without any bus.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::accountFor;
using test::CliResult;
using test::CliSettings;
using test::contains;
using test::emptyListingWith;
using test::joined;
using test::runCli;
using test::ScriptedPeer;
using test::Stall;
using test::writeSecretKeys;

constexpr int kSecretUnavailableStatus = 6;

// Nothing the run printed holds `secret`.
void expectSecretAbsent(const CliResult& result, std::string_view secret) {
    EXPECT_FALSE(contains(result.out, secret)) << result.out;
    EXPECT_FALSE(contains(result.err, secret)) << result.err;
}

class KeyringSecret : public ::testing::Test {
protected:
    void SetUp() override {
        if (getenv("POSTVANE_KEYRING_SESSION") == nullptr) {
            GTEST_SKIP() << "needs the session of tests/support/keyring_session.sh";
        }
    }
};

TEST_F(KeyringSecret, ListingSignsInWithWhatSecretToolStored) {
    const std::string secret = "kr-S3cret 7";
    ScriptedPeer peer(emptyListingWith(secret));
    const Account account = accountFor(peer.address(), "bob", "");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "keyring");
    // The host attribute is the server's name without the port.
    const std::string store = "printf %s '" + secret +
                              "' | secret-tool store --label=test service pop3 host 127.0.0.1 "
                              "user bob";
    ASSERT_EQ(system(store.c_str()), 0);
    const CliResult result = runCli(joined(settings.configArguments(), {"--list", "--verbose"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    expectSecretAbsent(result, secret);
}

TEST_F(KeyringSecret, NoItemExitsSixNamingUserAndHostWithoutConnecting) {
    ScriptedPeer peer({Stall()});
    const Account account = accountFor(peer.address(), "nobody", "");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "keyring");
    const CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, kSecretUnavailableStatus) << result.err;
    EXPECT_TRUE(contains(result.err, "no password for user nobody at 127.0.0.1")) << result.err;
    EXPECT_FALSE(peer.accepted());
}

TEST(NoKeyringSecret, WithoutABusTheListingExitsSixSayingTheKeyringCannotBeReached) {
    test::TempDir runtime;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ScriptedPeer peer({Stall()});
    const Account account = accountFor(peer.address(), "bob", "");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "keyring");
    const CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, kSecretUnavailableStatus) << result.err;
    EXPECT_TRUE(contains(result.err, "the keyring could not be reached: ")) << result.err;
    EXPECT_LT(result.elapsed, std::chrono::seconds(10));
    EXPECT_FALSE(peer.accepted());
}

}  // namespace
}  // namespace postvane
