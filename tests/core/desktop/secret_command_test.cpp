// The password command: what it gives, how it fails, and that it leaves no
// process, zombie or descriptor behind.

#include "core/desktop/secret_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/run/run_context.h"
#include "support/scripted_peer.h"

namespace postvane {
namespace {

using namespace std::chrono_literals;

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Every test runs under a context of its own (no cancel, no idle routine)
// and ends with as many descriptors open as before.
class SecretCommandTest : public ::testing::Test {
protected:
    void SetUp() override { descriptors_ = test::openDescriptorCount(); }
    void TearDown() override {
        EXPECT_EQ(test::openDescriptorCount(), descriptors_) << "a descriptor leaked";
        // Every command was waited for: no child of ours is left, zombie or not.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    RunContext context_;

private:
    int descriptors_ = 0;
};

struct GoodCase {
    const char* command;
    const char* secret;
};
constexpr GoodCase kGoodCases[] = {
    {"printf 'tok-123\\nsecond line\\n'", "tok-123"},  // only the first line
    {"printf 'crlf-pass\\r\\n'", "crlf-pass"},         // a CR before the LF goes too
    {"printf 'no line end'", "no line end"},
    {"printf ' spaced  out \\n'", " spaced  out "},  // blanks are part of a password
    {"echo 'a warning' >&2; echo pw", "pw"},         // standard error does not matter on success
    {"cat; echo read-nothing", "read-nothing"},      // standard input is at its end at once
};

TEST_F(SecretCommandTest, FirstLineOfStandardOutputIsTheSecret) {
    for (const GoodCase& c : kGoodCases) {
        const ObtainedSecret result = runSecretCommand(context_, c.command);
        ASSERT_TRUE(result.secret.has_value()) << c.command << ": " << result.failure;
        EXPECT_EQ(*result.secret, c.secret) << c.command;
        EXPECT_FALSE(result.cancelled);
    }
}

TEST_F(SecretCommandTest, ALongTokenIsTakenWholeAndAnOverlongLineRefused) {
    const std::string token(8000, 't');
    const ObtainedSecret taken = runSecretCommand(context_, "printf '%s\\n' " + token);
    ASSERT_TRUE(taken.secret.has_value()) << taken.failure;
    EXPECT_EQ(*taken.secret, token);

    // More than a pipe holds: the command must not block on a full pipe.
    const ObtainedSecret refused =
        runSecretCommand(context_, "head -c 200000 /dev/zero | tr '\\0' x; echo", 10s);
    EXPECT_FALSE(refused.secret.has_value());
    EXPECT_TRUE(contains(refused.failure, "longer than 16384 bytes")) << refused.failure;
}

struct FailingCase {
    const char* command;
    std::vector<std::string_view> said;  // parts the failure names
};

TEST_F(SecretCommandTest, FailureNamesTheStatusAndTheFirstErrorLine) {
    const FailingCase cases[] = {
        {"echo 'gpg: decryption failed: No secret key' >&2; echo 2nd >&2; exit 2",
         {"exited with status 2", ": gpg: decryption failed: No secret key"}},
        {"echo 'leaked-secret'; exit 1", {"exited with status 1"}},
        {"true", {"exited with status 0 but printed no password"}},
        {"echo; echo pw-on-line-two", {"printed no password"}},
        {"echo 'not signed in' >&2", {"printed no password: not signed in"}},
        {"printf 'bad\\033[31m\\n' >&2; exit 3", {"status 3: bad?[31m"}},
        {"kill -TERM $$", {"ended by signal 15"}},
        {"no-such-program-here", {"status 127", "not found"}},
    };
    for (const FailingCase& c : cases) {
        const ObtainedSecret result = runSecretCommand(context_, c.command);
        EXPECT_FALSE(result.secret.has_value()) << c.command;
        EXPECT_FALSE(result.cancelled) << c.command;
        EXPECT_TRUE(contains(result.failure, "the password command")) << result.failure;
        for (std::string_view part : c.said) {
            EXPECT_TRUE(contains(result.failure, part)) << c.command << " -> " << result.failure;
        }
        EXPECT_FALSE(contains(result.failure, "leaked-secret")) << result.failure;
        EXPECT_FALSE(contains(result.failure, "2nd")) << result.failure;
    }
}

TEST_F(SecretCommandTest, BlankCommandFailsWithoutRunningAnything) {
    for (const char* blank : {"", "  \t "}) {
        const ObtainedSecret result = runSecretCommand(context_, blank);
        EXPECT_FALSE(result.secret.has_value());
        EXPECT_EQ(result.failure, "no password command is set for this account");
    }
}

// The command prints its process id on standard error first; the failure
// repeats that line, so the test can look for what is left of its group.
// A killed process stays in its group until its new parent (init) has
// reaped it, which takes a moment.
bool groupIsGone(const std::string& failure) {
    const std::size_t colon = failure.rfind(": ");
    if (colon == std::string::npos) return false;
    const pid_t group = static_cast<pid_t>(std::stol(failure.substr(colon + 2)));
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < limit) {
        if (kill(-group, 0) == -1 && errno == ESRCH) return true;
        usleep(10000);
    }
    return false;
}

TEST_F(SecretCommandTest, HangingCommandIsStoppedWithItsWholeGroupAtTheTimeLimit) {
    // A child of the shell that would outlive it unless the group is killed.
    const auto start = std::chrono::steady_clock::now();
    const ObtainedSecret result =
        runSecretCommand(context_, "echo $$ >&2; sleep 30 & sleep 30", 300ms);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.secret.has_value());
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(contains(result.failure, "did not finish within 300 ms and was stopped"))
        << result.failure;
    EXPECT_LT(took, 5s);
    EXPECT_TRUE(groupIsGone(result.failure)) << result.failure;
}

TEST_F(SecretCommandTest, ConfirmedCancelStopsTheCommandAndSaysCancelled) {
    int rounds = 0;
    context_.setIdleRoutine([this, &rounds] {
        if (++rounds == 5) context_.setCancelRequested(true);
    });
    const ObtainedSecret result = runSecretCommand(context_, "sleep 30");
    EXPECT_FALSE(result.secret.has_value());
    EXPECT_TRUE(result.cancelled);
    EXPECT_GE(rounds, 5);
}

TEST_F(SecretCommandTest, ABackgroundProcessHoldingThePipesIsNotWaitedFor) {
    const auto start = std::chrono::steady_clock::now();
    const ObtainedSecret result = runSecretCommand(context_, "sleep 5 & echo quick", 20s);
    ASSERT_TRUE(result.secret.has_value()) << result.failure;
    EXPECT_EQ(*result.secret, "quick");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST_F(SecretCommandTest, RunsInItsOwnSessionWithNothingOfOursOpen) {
    // A descriptor of ours without close-on-exec, as a library might leave one.
    const int ours = open("/dev/null", O_RDONLY);
    ASSERT_GE(ours, 3);
    const std::string probe =
        "s=$(cut -d' ' -f6 /proc/$$/stat); "
        "[ \"$s\" = \"$$\" ] && printf own-session || printf shared-session; "
        "printf ' stdin=%s' \"$(readlink /proc/$$/fd/0)\"; "
        "printf ' fd" +
        std::to_string(ours) + "=%s\\n' \"$(test -e /proc/$$/fd/" + std::to_string(ours) +
        " && echo open || echo closed)\"";
    const ObtainedSecret result = runSecretCommand(context_, probe);
    close(ours);
    ASSERT_TRUE(result.secret.has_value()) << result.failure;
    EXPECT_EQ(*result.secret, "own-session stdin=/dev/null fd" + std::to_string(ours) + "=closed");
}

}  // namespace
}  // namespace postvane
