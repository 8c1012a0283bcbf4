#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mail/connection.h"
#include "core/mail/host_cache.h"
#include "core/mail/name_resolver.h"
#include "core/mail/progress_sink.h"
#include "core/mail/socket_layer.h"
#include "core/mail/wait_control.h"
#include "support/scripted_peer.h"

namespace postvane::test {

// Counts the sockets the layer opens and closes while it is installed, and
// the closes the system refused (a close of a descriptor that was not open).
class SocketCount : public SocketObserver {
public:
    SocketCount() : previous_(setSocketObserver(this)) {}
    ~SocketCount() override { setSocketObserver(previous_); }
    SocketCount(const SocketCount&) = delete;
    SocketCount& operator=(const SocketCount&) = delete;

    void socketOpened(int) override { ++opened; }
    void socketClosed(int, bool refused) override { ++(refused ? refusedCloses : closed); }

    // Checks that every socket opened so far was closed exactly once.
    void expectAllClosedOnce() const {
        EXPECT_EQ(opened, closed) << "a socket was left open";
        EXPECT_EQ(refusedCloses, 0) << "a socket was closed twice";
    }

    long opened = 0;
    long closed = 0;
    long refusedCloses = 0;

private:
    SocketObserver* previous_;
};

// The socket layer's process-wide state at its start: no cancel, no idle
// routine, no time-out, a fresh host cache, the resolver on a loopback port
// where nobody answers so that no query ever leaves the machine.
inline void resetNetState() {
    setCancelRequested(false);
    setIdleRoutine({});
    setWaitTimeoutSeconds(0);
    destroyHostCache();
    createHostCache(kHostCacheCapacity);
    setResolverServers("127.0.0.1:" + std::to_string(closedLoopbackPort()));
}

// Leaves the process-wide state as a test found it, and checks that every
// socket `sockets` counted was closed exactly once.
inline void endNetTest(const SocketCount& sockets) {
    setCancelRequested(false);
    setIdleRoutine({});
    setWaitTimeoutSeconds(0);
    setResolverServers(std::nullopt);
    destroyHostCache();
    sockets.expectAllClosedOnce();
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
        descriptorsAtStart_ = openDescriptorCount();
    }

    void TearDown() override {
        endNetTest(sockets_);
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
    SocketCount sockets_;

private:
    int descriptorsAtStart_ = 0;
};

}  // namespace postvane::test
