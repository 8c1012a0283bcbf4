#include "core/session/application_state.h"

#include <gtest/gtest.h>

namespace postvane {
namespace {

TEST(SocketLayerFlag, StartsOnceAndOnlyWhenTheStartSucceeds) {
    int starts = 0;
    bool succeed = false;
    SocketLayerStarter previous = setSocketLayerStarter([&] {
        ++starts;
        return succeed;
    });
    ApplicationState state;
    StartWinsock(state);
    EXPECT_FALSE(state.WinsockStarted);  // a failed start leaves the flag clear, silently
    succeed = true;
    StartWinsock(state);
    StartWinsock(state);  // already started: not started again
    EXPECT_TRUE(state.WinsockStarted);
    EXPECT_EQ(starts, 2);
    StopWinsock(state);
    StopWinsock(state);
    EXPECT_FALSE(state.WinsockStarted);
    setSocketLayerStarter(std::move(previous));
    StartWinsock(state);  // the real start always succeeds
    EXPECT_TRUE(state.WinsockStarted);
}

}  // namespace
}  // namespace postvane
