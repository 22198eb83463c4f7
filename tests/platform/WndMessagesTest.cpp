/*
 * Checks how sent, posted and timed messages reach a window when the callers are the UI thread and
 * worker threads. The fixture makes a new probe window for each test; its handlers note what
 * arrived in public fields, and the test body compares those fields afterwards. Workers reach the
 * window through an HWND copied before they start. A worker's send is answered only while the test
 * thread pumps, serves sends or runs a modal loop, so a test that wants an answer does one of
 * these before joining the worker.
 */
#include "UiTestSupport.h"
#include "Wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_CAR_DATA_UPDATE = 0x9243;  // sent from parse threads with a live record
constexpr UINT WM_CAR_UPLOAD = 0x9263;       // posted with a record
constexpr UINT WM_LINK_RESET = 0x57C;        // posted (0, 0)

// Payload whose address travels in wParam. The handlers cast it back and read it, so it has to
// stay alive until the handler has returned.
struct Record {
    int value = 0;
};

// A window that records what reaches it.
class CProbeWnd : public CWnd {
public:
    std::atomic<int> sends{0};
    std::thread::id handlerThread;
    std::vector<int> posted;
    std::vector<UINT_PTR> ticks;
    // Tick total at which OnTimer ends the modal loop; 0 means it never does. Ticks are counted
    // over the window's whole life, so a value at or below the number already recorded would never
    // match.
    int modalEndAfter = 0;
    bool killInHandler = false;
    int seenValue = 0;

    BOOL CreateTop() { return CreateEx(0, nullptr, "probe", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0); }

protected:
    // Answers lParam + 1, so a handled send with lParam 0 gives 1 and cannot be mistaken for the 0
    // that a dead, dropped or cancelled send gives. A null wParam leaves seenValue as it was.
    LRESULT OnCarData(WPARAM wParam, LPARAM lParam) {
        ++sends;
        handlerThread = std::this_thread::get_id();
        if (wParam) seenValue = reinterpret_cast<Record*>(wParam)->value;
        return static_cast<LRESULT>(lParam) + 1;
    }
    // Stores a copy of the record's value, since an owned record is freed once the handler is
    // done. Without a record, lParam is stored instead.
    LRESULT OnUpload(WPARAM wParam, LPARAM lParam) {
        posted.push_back(wParam ? reinterpret_cast<Record*>(wParam)->value : static_cast<int>(lParam));
        return 0;
    }
    LRESULT OnLinkReset(WPARAM, LPARAM lParam) {
        posted.push_back(static_cast<int>(lParam));
        return 0;
    }
    // The tick is recorded before the checks, so with modalEndAfter at 3 the third tick itself
    // ends the loop.
    void OnTimer(UINT_PTR id) {
        ticks.push_back(id);
        if (killInHandler) KillTimer(id);
        if (modalEndAfter > 0 && static_cast<int>(ticks.size()) == modalEndAfter) EndModalLoop(IDOK);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
    ON_MESSAGE(WM_CAR_DATA_UPDATE, OnCarData)
    ON_MESSAGE(WM_CAR_UPLOAD, OnUpload)
    ON_MESSAGE(WM_LINK_RESET, OnLinkReset)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class WndMessages : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so the tests can rely on a live
    // window.
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(wnd.CreateTop());
    }
    // Also runs after tests that destroyed the window themselves, so a second DestroyWindow has to
    // be harmless.
    void TearDown() override { wnd.DestroyWindow(); }
    CProbeWnd wnd;
};

TEST_F(WndMessages, SendOnTheUiThreadRunsTheHandlerNow) {
    Record r{7};
    EXPECT_EQ(::SendMessage(wnd.m_hWnd, WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(&r), 41), 42);
    EXPECT_EQ(wnd.sends, 1);
    EXPECT_EQ(wnd.seenValue, 7);
    EXPECT_EQ(wnd.handlerThread, std::this_thread::get_id());
}

// The record sits on the worker's stack and is valid only because the send blocks until the
// handler has answered. Pumping comes before the join: joining first would leave the send unserved
// and both threads waiting.
TEST_F(WndMessages, SendFromAWorkerRunsOnTheUiThreadWhileTheRecordLives) {
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> done{false};
    const HWND h = wnd.m_hWnd;
    std::thread worker([&] {
        Record r{99};  // lives only during the send
        result = ::SendMessage(h, WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(&r), 1);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(wnd.seenValue, 99);
    EXPECT_EQ(wnd.handlerThread, std::this_thread::get_id());
}

TEST_F(WndMessages, SendToADestroyedWindowAnswersZeroAndRunsNothing) {
    const HWND h = wnd.m_hWnd;
    wnd.DestroyWindow();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(CWnd::FromHandle(h), nullptr);
    EXPECT_EQ(::SendMessage(h, WM_CAR_DATA_UPDATE, 0, 5), 0);
    LRESULT fromWorker = -1;
    // Joined without any pumping, so this finishes only if a send to a dead handle returns without
    // waiting for the UI thread. Starting from -1 shows that the 0 was really returned.
    std::thread([&] { fromWorker = ::SendMessage(h, WM_CAR_DATA_UPDATE, 0, 5); }).join();
    EXPECT_EQ(fromWorker, 0);
    EXPECT_EQ(wnd.sends, 0);
    // A new window never takes over the old handle.
    CProbeWnd other;
    ASSERT_TRUE(other.CreateTop());
    EXPECT_NE(other.m_hWnd, h);
    EXPECT_FALSE(IsWindow(h));
}

// Nothing is pumped between DestroyWindow and the join, so destroying the window must itself
// release the sender. The result is 0, where a handler run would have given 2.
TEST_F(WndMessages, WaitingSendIsReleasedWhenTheWindowGoes) {
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> done{false};
    const HWND h = wnd.m_hWnd;
    std::thread worker([&] {
        result = ::SendMessage(h, WM_CAR_DATA_UPDATE, 0, 1);
        done = true;
    });
    Sleep(50);  // a plain wait serves nothing: the send is still waiting
    EXPECT_FALSE(done);
    wnd.DestroyWindow();
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(wnd.sends, 0);
}

TEST_F(WndMessages, CancelledSendAnswersZeroWithoutRunning) {
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> started{false}, done{false};
    std::thread::id workerId;
    const HWND h = wnd.m_hWnd;
    std::thread worker([&] {
        started = true;
        result = ::SendMessage(h, WM_CAR_DATA_UPDATE, 0, 1);
        done = true;
    });
    workerId = worker.get_id();
    while (!started) Sleep(1);
    Sleep(30);
    int cancelled = 0;
    // The started flag is set before the send, so it does not prove that the send is waiting yet.
    // The cancel is therefore retried every 5 ms, up to 100 times, until it finds one.
    for (int i = 0; i < 100 && cancelled == 0; ++i, Sleep(5)) cancelled += CancelPendingSendsFrom(workerId);
    EXPECT_EQ(cancelled, 1);
    worker.join();
    EXPECT_EQ(result, 0);
    PumpFor(20);
    EXPECT_EQ(wnd.sends, 0);
}

TEST_F(WndMessages, SendWithTimeOutGivesUpWhileTheUiThreadIsBusy) {
    LRESULT answer = 0, result = -1;
    const HWND h = wnd.m_hWnd;
    // The return value tells whether the send was served, and the handler's own answer goes to
    // result. Both are plain variables, read only after the join.
    std::thread worker([&] { answer = SendMessageTimeout(h, WM_CAR_DATA_UPDATE, 0, 1, SMTO_NORMAL, 50, &result); });
    worker.join();  // the UI thread handles no events meanwhile
    EXPECT_EQ(answer, 0);
    PumpFor(20);
    EXPECT_EQ(wnd.sends, 0);  // a timed-out send never runs later

    std::atomic<bool> done{false};
    std::thread served([&] {
        answer = SendMessageTimeout(h, WM_CAR_DATA_UPDATE, 0, 4, SMTO_NORMAL, 2000, &result);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    served.join();
    EXPECT_NE(answer, 0);
    EXPECT_EQ(result, 5);
}

// The UI thread stops a link and waits for its parse thread, which is in the
// middle of sending to a window: the wait serves the sends, so both finish.
TEST_F(WndMessages, UiThreadWaitingForAWorkerKeepsServingItsSends) {
    CEvent finished(true, false);
    const HWND h = wnd.m_hWnd;
    std::thread parser([&] {
        // Each send waits for its answer before the next begins, so the records arrive in order
        // and the last value seen is 199.
        for (int i = 0; i < 200; ++i) {
            Record r{i};
            ::SendMessage(h, WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(&r), 0);
        }
        finished.SetEvent();
    });
    EXPECT_EQ(WaitForEventServingSends(finished, 10000), WAIT_OBJECT_0);
    parser.join();
    EXPECT_EQ(wnd.sends, 200);
    EXPECT_EQ(wnd.seenValue, 199);

    std::atomic<bool> flag{false};
    std::thread quick([&] { flag = true; });
    // The same kind of wait with a condition in place of an event: true once the condition holds,
    // false when the bound passes first.
    EXPECT_TRUE(WaitServingSends([&] { return flag.load(); }, 1000));
    quick.join();
    EXPECT_FALSE(WaitServingSends([] { return false; }, 20));
}

// Joining the worker before pumping is fine because a post does not wait. The UI thread queues 0
// to 49 before the worker starts with 50, so the expected order is fixed.
TEST_F(WndMessages, PostedMessagesArriveInOrderFromEveryThread) {
    const HWND h = wnd.m_hWnd;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(::PostMessage(h, WM_LINK_RESET, 0, i));
    std::thread worker([&] {
        for (int i = 50; i < 100; ++i) ::PostMessage(h, WM_LINK_RESET, 0, i);
    });
    worker.join();
    EXPECT_TRUE(wnd.posted.empty());  // nothing runs before the loop does
    EXPECT_TRUE(PumpUntil([&] { return wnd.posted.size() == 100; }));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(wnd.posted[static_cast<std::size_t>(i)], i);
}

// A wait for a reply ends when the reply comes (a message a worker posts, a send it
// makes), not when the wait's bound runs out; with nothing coming it ends at the bound.
TEST_F(WndMessages, WaitingForTheNextEventEndsWhenItComes) {
    const HWND h = wnd.m_hWnd;
    using Clock = std::chrono::steady_clock;
    // Clears messages left over from creating the window, which could otherwise end the waits
    // below early.
    PumpWaitingMessages();
    for (bool send : {false, true}) {
        SCOPED_TRACE(send ? "send" : "post");
        wnd.posted.clear();
        const int sends = wnd.sends;
        std::thread worker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (send) ::SendMessage(h, WM_CAR_DATA_UPDATE, 0, 0);
            else ::PostMessage(h, WM_LINK_RESET, 0, 5);
        });
        const auto begun = Clock::now();
        // A wait may end for some unrelated event, so the loop checks its own condition again. The
        // 5 s cap keeps a lost message from hanging the test.
        while ((send ? wnd.sends == sends : wnd.posted.empty()) && Clock::now() - begun < std::chrono::seconds(5))
            WaitAndPumpMessages(3000);
        // The limit lies below the 3000 ms bound of a single wait, so a wait that slept through to
        // its bound fails here.
        EXPECT_LT(Clock::now() - begun, std::chrono::milliseconds(2000));
        worker.join();
        if (send) EXPECT_EQ(wnd.sends, sends + 1);
        else EXPECT_EQ(wnd.posted, std::vector<int>{5});
    }
    const auto begun = Clock::now();
    WaitAndPumpMessages(30);
    EXPECT_LT(Clock::now() - begun, std::chrono::milliseconds(2000));
}

// Counts its destructions in a counter owned by the test, which must outlive the object.
struct Tracked {
    explicit Tracked(std::atomic<int>& c, int v) : count(c), value(v) {}
    ~Tracked() { ++count; }
    std::atomic<int>& count;
    int value;
};

TEST_F(WndMessages, PostedDataLivesUntilHandledOrDropped) {
    std::atomic<int> freed{0};
    const HWND h = wnd.m_hWnd;
    // Handled: the record is alive in the handler and freed after it.
    auto rec = std::make_unique<Record>();
    rec->value = 5;
    ASSERT_TRUE(PostMessageOwned(h, WM_CAR_UPLOAD, std::move(rec)));
    EXPECT_TRUE(PumpUntil([&] { return wnd.posted.size() == 1; }));
    EXPECT_EQ(wnd.posted[0], 5);

    // Dropped: the window goes before the loop runs; the handler never runs and
    // the data is freed all the same.
    ASSERT_TRUE(PostMessageKeep(h, WM_CAR_UPLOAD, 0, 6, std::make_shared<Tracked>(freed, 6)));
    // Had the handler run, it would have added 6 to posted, as wParam is 0. The size staying at 1
    // and freed reaching 1 show that the data went without it.
    wnd.DestroyWindow();
    PumpFor(30);
    EXPECT_EQ(wnd.posted.size(), 1u);
    EXPECT_EQ(freed, 1);
    // A post to a handle that is already dead fails at once.
    EXPECT_FALSE(::PostMessage(h, WM_LINK_RESET, 0, 1));
}

TEST_F(WndMessages, SettingATimerIdAgainReplacesIt) {
    ASSERT_NE(wnd.SetTimer(101, 60000), 0u);
    ASSERT_NE(wnd.SetTimer(101, 15), 0u);  // replaces the 60 s timer
    // Three ticks within 2 s can only come from the 15 ms period.
    EXPECT_TRUE(PumpUntil([&] { return wnd.ticks.size() >= 3; }, 2000));
    for (UINT_PTR id : wnd.ticks) EXPECT_EQ(id, 101u);
    EXPECT_TRUE(wnd.KillTimer(101));
    EXPECT_FALSE(wnd.KillTimer(101));  // a stopped timer: harmless
    const std::size_t n = wnd.ticks.size();
    PumpFor(60);
    EXPECT_EQ(wnd.ticks.size(), n);
}

TEST_F(WndMessages, OneShotTimerKilledInItsHandlerAndPeriodZero) {
    wnd.killInHandler = true;
    ASSERT_NE(wnd.SetTimer(103, 0), 0u);  // the shortest period
    EXPECT_TRUE(PumpUntil([&] { return !wnd.ticks.empty(); }, 1000));
    // Leaves time for further ticks, which would show if killing the timer inside its own handler
    // had not stopped it.
    PumpFor(60);
    EXPECT_EQ(wnd.ticks.size(), 1u);
}

TEST_F(WndMessages, TimerTicksArriveDuringAModalLoop) {
    wnd.modalEndAfter = 3;
    wnd.SetTimer(999, 10);
    EXPECT_EQ(wnd.RunModalLoop(), IDOK);
    // Exactly three: no further tick is handled between EndModalLoop and the return of
    // RunModalLoop.
    EXPECT_EQ(wnd.ticks.size(), 3u);
    wnd.KillTimer(999);
}

TEST_F(WndMessages, SendsAndPostsAreServedInsideAModalLoop) {
    const HWND h = wnd.m_hWnd;
    std::thread worker([&] {
        ::SendMessage(h, WM_CAR_DATA_UPDATE, 0, 0);
        ::PostMessage(h, WM_LINK_RESET, 0, 77);
    });
    // Five ticks of 20 ms keep the loop running for about 100 ms, time for the worker's send to be
    // answered and its post to follow.
    wnd.modalEndAfter = 5;
    wnd.SetTimer(1, 20);
    EXPECT_EQ(wnd.RunModalLoop(), IDOK);
    worker.join();
    EXPECT_EQ(wnd.sends, 1);
    ASSERT_EQ(wnd.posted.size(), 1u);
    EXPECT_EQ(wnd.posted[0], 77);
}

TEST(RegisteredMessages, SameNameSameIdInTheRegisteredRange) {
    const UINT a = RegisterWindowMessage("WM_LINK_CLICKED");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // Names are compared without regard to case, so this spelling gets the same id.
    EXPECT_EQ(RegisterWindowMessage("wm_link_clicked"), a);
    EXPECT_NE(RegisterWindowMessage("WM_OTHER"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

}  // namespace
