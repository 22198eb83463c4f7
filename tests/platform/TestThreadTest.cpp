// The tests' own thread: a failed ASSERT while it runs is reported, and the thread
// is asked to stop and joined, so the program goes on to the next test.
#include "TestThread.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

std::atomic<bool> g_stopAsked {false}, g_threadEnded {false};

void FailWhileAThreadRuns() {
    CTestThread worker([] {
        while (!g_stopAsked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_threadEnded = true;
    }, [] { g_stopAsked = true; });
    ASSERT_TRUE(false) << "a planted failure";
}

TEST(TestThread, AFailedAssertWhileAThreadRunsIsReportedAndTheThreadJoined) {
    g_stopAsked = false;
    g_threadEnded = false;
    EXPECT_FATAL_FAILURE(FailWhileAThreadRuns(), "a planted failure");
    EXPECT_TRUE(g_stopAsked);
    EXPECT_TRUE(g_threadEnded);
}

}  // namespace
