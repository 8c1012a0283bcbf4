#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mail/connection.h"
#include "core/mail/net_context.h"
#include "core/mail/progress_sink.h"
#include "core/mail/socket_layer.h"
#include "support/scripted_peer.h"

namespace postvane::test {

// Counts the sockets the layer opens and closes for `context` while it is
// installed there, and the closes the system refused (a close of a
// descriptor that was not open).
class SocketCount : public SocketObserver {
public:
    explicit SocketCount(NetContext& context)
        : context_(context), previous_(context.setSocketObserver(this)) {}
    ~SocketCount() override { context_.setSocketObserver(previous_); }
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
    NetContext& context_;
    SocketObserver* previous_;
};

// Points the resolver of `context` at a loopback port where nobody answers,
// so that no query ever leaves the machine.
inline void keepLookUpsOnLoopback(NetContext& context) {
    context.setResolverServers("127.0.0.1:" + std::to_string(closedLoopbackPort()));
}

// A context of its own for every test, as a session starts it (no cancel,
// no idle routine, no time-out, an empty host cache) with its resolver kept
// on loopback, and a check, when the test ends, that every socket the layer
// opened for it was closed exactly once and no descriptor leaked. Clients
// and connections of a test are members of the derived fixture or locals,
// so they go before the context.
class NetTest : public ::testing::Test {
protected:
    NetTest() { keepLookUpsOnLoopback(context_); }

    void SetUp() override { descriptorsAtStart_ = openDescriptorCount(); }

    void TearDown() override {
        sockets_.expectAllClosedOnce();
        EXPECT_EQ(openDescriptorCount(), descriptorsAtStart_) << "a descriptor leaked";
    }

    // Sets the cancel flag from the idle routine on its `calls`-th call, the
    // way the desktop's Cancel button reaches a wait; counts the calls.
    void cancelAfterIdleCalls(int calls) {
        context_.setIdleRoutine([this, calls] {
            if (++idleCalls_ >= calls) context_.setCancelRequested(true);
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

    NetContext context_;
    int idleCalls_ = 0;
    std::vector<std::string> events_;
    SocketCount sockets_{context_};

private:
    int descriptorsAtStart_ = 0;
};

}  // namespace postvane::test
