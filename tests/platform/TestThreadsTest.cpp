// The tests' own thread guard and wait: a failed ASSERT while a thread runs is
// reported and the thread is stopped and joined, so the program goes on to the
// next test; a wait ends as soon as the event comes, or fails at its deadline.
#include "TestThreads.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

std::atomic<bool> g_stopAsked {false}, g_threadEnded {false};

void FailWhileAThreadRuns() {
    ScopedThread worker([] {
        while (!g_stopAsked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_threadEnded = true;
    }, [] { g_stopAsked = true; });
    ASSERT_TRUE(false) << "a planted failure";
}

TEST(TestThreads, AFailedAssertWhileAThreadRunsIsReportedAndTheThreadJoined) {
    EXPECT_FATAL_FAILURE(FailWhileAThreadRuns(), "a planted failure");
    EXPECT_TRUE(g_stopAsked);
    EXPECT_TRUE(g_threadEnded);
}

TEST(TestThreads, AThreadThatEndsByItselfIsJoinedWithoutItsStop) {
    std::atomic<bool> stopped {false}, ran {false};
    {
        ScopedThread worker([&] { ran = true; }, [&] { stopped = true; });
        worker.join();
    }
    EXPECT_TRUE(ran);
    EXPECT_FALSE(stopped);
}

TEST(TestThreads, WaitUntilEndsWithTheEventOrAtItsDeadline) {
    std::atomic<bool> flag {false};
    ScopedThread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        flag = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil([&] { return flag.load(); }, 10000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const auto late = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitUntil([] { return false; }, 50));
    EXPECT_GE(std::chrono::steady_clock::now() - late, std::chrono::milliseconds(50));
}

}  // namespace
