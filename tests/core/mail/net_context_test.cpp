// Two sessions in one process, each on a thread of its own under a context
// of its own: a wait limit and a cancel belong to the session whose context
// they are set in, and the other session waits on as if it were alone.
#include "core/mail/net_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/mail/pop3_client.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"

namespace postvane {
namespace {

using namespace std::chrono_literals;
using test::C;
using test::Hold;
using test::PeerStep;
using test::S;
using test::ScriptedPeer;
using test::Stall;
using Clock = std::chrono::steady_clock;

// A peer that logs "bob" in and then, asked for STAT, goes silent: for
// good (Stall), or until the test releases it (Hold) and it answers.
std::vector<PeerStep> silentAfterStat(const PeerStep& silence) {
    return test::then(test::login(), {C("STAT\r\n"), silence, S("+OK 2 320\r\n")});
}

// One session on a thread of its own: it logs in to `peer` under its own
// context, with `waitLimitSeconds`, sends STAT and keeps what STAT gave and
// how long it took.
class SessionOnAThread {
public:
    SessionOnAThread(const ScriptedPeer& peer, int waitLimitSeconds) {
        test::keepLookUpsOnLoopback(context_);
        context_.setWaitTimeoutSeconds(waitLimitSeconds);
        thread_ = std::thread([this, host = peer.address()] {
            ProgressSink sink;
            loggedIn_ = client_.connectAndLogin(host, "bob", "secret", false, sink).result ==
                        LoginResult::LoggedIn;
            const Clock::time_point asked = Clock::now();
            stat_ = client_.stat(sink);
            statTook_ = Clock::now() - asked;
            client_.close();
            done_.store(true);
        });
    }
    ~SessionOnAThread() {
        if (!thread_.joinable()) return;
        context_.setCancelRequested(true);  // a failed test must not hang
        thread_.join();
    }
    SessionOnAThread(const SessionOnAThread&) = delete;
    SessionOnAThread& operator=(const SessionOnAThread&) = delete;

    void cancel() { context_.setCancelRequested(true); }
    bool done() const { return done_.load(); }

    // Waits for the thread to end; then what STAT gave.
    const CommandValue<Pop3Client::MailboxStatus>& finish() {
        thread_.join();
        EXPECT_TRUE(loggedIn_);
        sockets_.expectAllClosedOnce();
        return stat_;
    }
    Clock::duration statTook() const { return statTook_; }

private:
    NetContext context_;
    test::SocketCount sockets_{context_};
    Pop3Client client_{context_};
    bool loggedIn_ = false;
    CommandValue<Pop3Client::MailboxStatus> stat_;
    Clock::duration statTook_{};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(TwoSessions, EachTimesOutAfterItsOwnWaitLimit) {
    const int descriptors = test::openDescriptorCount();
    {
        ScriptedPeer silent(silentAfterStat(Stall()));
        ScriptedPeer held(silentAfterStat(Hold()));
        SessionOnAThread quick(silent, 1);
        SessionOnAThread patient(held, 30);
        ASSERT_TRUE(held.waitUntilWaiting());
        const CommandValue<Pop3Client::MailboxStatus>& timedOut = quick.finish();
        EXPECT_FALSE(timedOut.value);
        EXPECT_EQ(timedOut.failure, NetFailure::TimedOut);
        EXPECT_GE(quick.statTook(), 1s);
        EXPECT_LT(quick.statTook(), 3s);
        EXPECT_FALSE(patient.done()) << "the other session's limit ended this one's wait";
        held.release();
        const CommandValue<Pop3Client::MailboxStatus>& answered = patient.finish();
        ASSERT_TRUE(answered.value) << netFailureText(answered.failure);
        EXPECT_EQ(answered.value->messageCount, 2);
        EXPECT_TRUE(silent.playedToTheEnd()) << silent.failure();
        EXPECT_TRUE(held.playedToTheEnd()) << held.failure();
    }
    EXPECT_EQ(test::openDescriptorCount(), descriptors) << "a descriptor leaked";
}

TEST(TwoSessions, ACancelEndsOnlyTheSessionItIsSetFor) {
    const int descriptors = test::openDescriptorCount();
    {
        ScriptedPeer silent(silentAfterStat(Stall()));
        ScriptedPeer held(silentAfterStat(Hold()));
        SessionOnAThread cancelled(silent, 0);
        SessionOnAThread other(held, 0);
        ASSERT_TRUE(silent.waitUntilWaiting());
        ASSERT_TRUE(held.waitUntilWaiting());
        cancelled.cancel();
        const CommandValue<Pop3Client::MailboxStatus>& stopped = cancelled.finish();
        EXPECT_FALSE(stopped.value);
        EXPECT_EQ(stopped.failure, NetFailure::Cancelled);
        EXPECT_FALSE(other.done()) << "the cancel reached the other session too";
        held.release();
        const CommandValue<Pop3Client::MailboxStatus>& answered = other.finish();
        ASSERT_TRUE(answered.value) << netFailureText(answered.failure);
        EXPECT_EQ(answered.value->messageCount, 2);
        EXPECT_TRUE(held.playedToTheEnd()) << held.failure();
    }
    EXPECT_EQ(test::openDescriptorCount(), descriptors) << "a descriptor leaked";
}

}  // namespace
}  // namespace postvane
