/*
 * Exercises the locking and waiting primitives and the two time-text formats through their visible
 * effects. Where blocking matters, a second thread is started and a short sleep gives it time to
 * reach its wait; joining it before the last checks makes the outcome final. Waits with a zero or
 * small timeout act as probes, and on an automatic event or a semaphore a successful probe also
 * uses up the signal.
 */
#include "Sync.h"
#include "TimeText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

TEST(Sync, CriticalSectionCanBeTakenAgainByItsOwner) {
    CCriticalSection cs;
    cs.Lock();
    {
        CAutoLock inner(cs);  // would dead-lock if not recursive
    }
    cs.Lock();
    std::atomic<bool> got{false};
    std::thread other([&] {
        CAutoLock lock(cs);
        got = true;
    });
    Sleep(30);
    EXPECT_FALSE(got);  // held by this thread
    cs.Unlock();        // one level of two: still held
    Sleep(30);
    EXPECT_FALSE(got);
    cs.Unlock();
    other.join();
    EXPECT_TRUE(got);
}

TEST(Sync, AutomaticEventWakesOneWaiterAndResets) {
    CEvent event;
    EXPECT_EQ(event.Wait(10), WAIT_TIMEOUT);
    std::atomic<int> woken{0};
    std::thread a([&] { if (event.Wait(2000) == WAIT_OBJECT_0) ++woken; });
    // Either thread may get the single signal: if a does, b gives up after 300 ms; if b does, a
    // runs out its 2000 ms. Both joins therefore return.
    std::thread b([&] { if (event.Wait(300) == WAIT_OBJECT_0) ++woken; });
    Sleep(50);
    event.SetEvent();
    a.join();
    b.join();
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

TEST(Sync, ManualEventStaysSetUntilReset) {
    CEvent event(true, false);
    event.SetEvent();
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    event.ResetEvent();
    EXPECT_EQ(event.Wait(10), WAIT_TIMEOUT);
    EXPECT_EQ(CEvent(true, true).Wait(0), WAIT_OBJECT_0);
}

TEST(Sync, SemaphoreIsTakenOnOneThreadAndReleasedOnAnother) {
    CSemaphore gate(1, 1);
    ASSERT_EQ(gate.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(gate.Wait(10), WAIT_TIMEOUT);
    std::thread releaser([&] {
        Sleep(30);
        EXPECT_TRUE(gate.Release());
    });
    DWORD start = GetTickCount();
    EXPECT_EQ(gate.Wait(2000), WAIT_OBJECT_0);
    EXPECT_GE(GetTickCount() - start, 20u);
    releaser.join();
    long previous = -1;
    EXPECT_TRUE(gate.Release(1, &previous));
    // The successful wait had brought the count to 0, which is what the release reports before
    // raising it to the maximum of 1.
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(gate.Release());  // past the maximum
    EXPECT_FALSE(gate.Release(0));
}

TEST(TimeText, FormatsAndReadsTheTwoFormatsInLocalTime) {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    const std::time_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(FormatLocalTime(t, kTimeCompact), "20231115061320");
    EXPECT_EQ(FormatLocalTime(t, kTimeReadable), "2023-11-15 06:13:20");
    EXPECT_EQ(ParseLocalTime("20231115061320"), t);
    EXPECT_EQ(ParseLocalTime("2023-11-15 06:13:20"), t);
    // Rejected in turn: empty, date without time, month 23, a letter among the seconds, and 13
    // digits instead of 14.
    for (const char* bad : {"", "2023-11-15", "20231315061320", "2023-11-15 06:13:2x", "2023111506132"})
        EXPECT_EQ(ParseLocalTime(bad), -1) << bad;
    EXPECT_EQ(FormatNow(kTimeCompact).size(), 14u);
    unsetenv("TZ");
    tzset();
}

}  // namespace
