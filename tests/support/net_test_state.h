#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mail/host_cache.h"
#include "core/mail/name_resolver.h"
#include "core/mail/progress_sink.h"
#include "core/mail/socket_layer.h"
#include "core/mail/wait_control.h"
#include "support/scripted_peer.h"

namespace postvane::test {

// The socket layer's process-wide state at its start: no cancel, no idle
// routine, no time-out, a fresh host cache, the resolver on a loopback port
// where nobody answers so that no query ever leaves the machine.
inline void resetNetState() {
    setCancelRequested(false);
    setIdleRoutine({});
    setWaitTimeoutSeconds(0);
    clearNetFailure();
    destroyHostCache();
    createHostCache(kHostCacheCapacity);
    setResolverServers("127.0.0.1:" + std::to_string(closedLoopbackPort()));
}

// Leaves the process-wide state as a test found it, and checks that every
// socket opened since `atStart` was closed exactly once.
inline void endNetTest(const SocketTally& atStart) {
    setCancelRequested(false);
    setIdleRoutine({});
    setWaitTimeoutSeconds(0);
    setResolverServers(std::nullopt);
    destroyHostCache();
    const SocketTally tally = socketTally();
    EXPECT_EQ(tally.opened - atStart.opened, tally.closed - atStart.closed)
        << "a socket was left open";
    EXPECT_EQ(tally.refusedCloses, atStart.refusedCloses) << "a socket was closed twice";
}

// Puts the process-wide state of the socket layer back to its start (no
// cancel, no idle routine, no time-out, a fresh host cache, the resolver on a
// loopback port where nobody answers so that no query ever leaves the
// machine) and checks, when the test ends, that every socket the layer opened
// was closed exactly once and no descriptor leaked.
class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetNetState();
        tallyAtStart_ = socketTally();
        descriptorsAtStart_ = openDescriptorCount();
    }

    void TearDown() override {
        endNetTest(tallyAtStart_);
        EXPECT_EQ(openDescriptorCount(), descriptorsAtStart_) << "a descriptor leaked";
    }

    // Sets the cancel flag from the idle routine on its `calls`-th call, the
    // way the desktop's Cancel button reaches a wait; counts the calls.
    void cancelAfterIdleCalls(int calls) {
        setIdleRoutine([this, calls] {
            if (++idleCalls_ >= calls) setCancelRequested(true);
        });
    }

    // A sink that records each event as "state:text:port".
    ProgressSink recordingSink() {
        ProgressSink sink;
        sink.notify = [this](ProgressSink& event) {
            events_.push_back(std::to_string(static_cast<int>(event.state)) + ":" +
                              std::string(event.text) + ":" + std::to_string(event.port));
        };
        return sink;
    }

    int idleCalls_ = 0;
    std::vector<std::string> events_;

private:
    SocketTally tallyAtStart_;
    int descriptorsAtStart_ = 0;
};

}  // namespace postvane::test
