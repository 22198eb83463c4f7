// The lock of the hidden vector map: re-entrant for its owner, and a waiting
// interface thread keeps handling its messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Messages.h"
#include "VirMapLock.h"
#include "WinApp.h"
#include "Wnd.h"

namespace {

void EnsureApp() {
    static CWinApp app("VirMapLockTest");
    static const BOOL started = [] {
        char arg0[] = "frame_tests";
        char* argv[] = {arg0, nullptr};
        return AfxWinInit(1, argv);
    }();
    (void)started;
}

class CFlagWnd : public CWnd {
public:
    std::atomic<int> handled{0};
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_USER + 77) {
            ++handled;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST(VirMapLock, ReentrantForItsOwnerAndAliveWhileWaiting) {
    EnsureApp();
    CVirMapLock lock;
    lock.Lock();
    lock.Lock();  // the owner again
    EXPECT_TRUE(lock.IsOwnedByCaller());
    lock.Unlock();
    EXPECT_TRUE(lock.IsOwnedByCaller());
    lock.Unlock();
    EXPECT_FALSE(lock.IsOwnedByCaller());

    CFlagWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "lock", WS_OVERLAPPEDWINDOW, RECT{0, 0, 10, 10}, nullptr, 0));
    std::atomic<bool> held{false}, release{false};
    std::thread worker([&] {
        lock.Lock();
        held = true;
        for (int i = 0; i < 300 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lock.Unlock();
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // While the interface thread waits, a message posted to its window is handled;
    // the worker lets go once it has been.
    wnd.PostMessage(WM_USER + 77);
    std::thread watcher([&] {
        for (int i = 0; i < 300 && wnd.handled == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        release = true;
    });
    const auto start = std::chrono::steady_clock::now();
    lock.Lock();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(wnd.handled, 1);
    EXPECT_LT(waited, std::chrono::seconds(2));
    lock.Unlock();
    worker.join();
    watcher.join();
    wnd.DestroyWindow();
}
