#include "core/run/wait.h"

#include <gtest/gtest.h>

#include <ctime>

namespace postvane {
namespace {

std::time_t fixedClock() {
    return 784879951;
}

// The idle routine runs first, so that a Cancel pressed while the display
// pumps its events is seen by the very check that pumped them.
TEST(StillWanted, RunsTheIdleRoutineAndThenReadsTheCancelFlag) {
    RunContext context;
    EXPECT_TRUE(stillWanted(context));
    int rounds = 0;
    context.setIdleRoutine([&] {
        if (++rounds == 2) context.setCancelRequested(true);
    });
    EXPECT_TRUE(stillWanted(context));
    EXPECT_FALSE(stillWanted(context));
    EXPECT_EQ(rounds, 2);
    context.setCancelRequested(false);
    EXPECT_TRUE(stillWanted(context));
}

TEST(RunContext, FallsBackToTheSystemClockAndToNoLimit) {
    RunContext context;
    EXPECT_EQ(context.clock(), systemClock);
    context.setClock(fixedClock);
    EXPECT_EQ(context.clock()(), 784879951);
    context.setClock(nullptr);
    EXPECT_EQ(context.clock(), systemClock);

    context.setWaitTimeoutSeconds(-5);
    EXPECT_EQ(context.waitTimeoutSeconds(), 0);
    EXPECT_EQ(replyEndFromNow(context), std::nullopt);
    EXPECT_FALSE(WaitDeadline(context).expired());
}

}  // namespace
}  // namespace postvane
