// The event loop's idle pass under a flood of sends from another thread: the
// command states of the bars follow a change at the next pass, also once the flood
// has ended, and the flood does not buy a pass per send.
#include "CmdUI.h"
#include "FrameWnd.h"
#include "Messages.h"
#include "ToolBar.h"
#include "UiTestSupport.h"
#include "WinApp.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr UINT kCmd = 33100;
using Clock = std::chrono::steady_clock;

class CIdleFrame : public CFrameWnd {
public:
    CToolBar m_wndToolBar;
    std::atomic<bool> enabled {false};
    std::atomic<int> passes {0};
    void OnCmd() {}
    void OnUpdateCmd(CCmdUI* pCmdUI) {
        ++passes;
        pCmdUI->Enable(enabled.load());
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CIdleFrame, CFrameWnd)
    ON_COMMAND(kCmd, OnCmd)
    ON_UPDATE_COMMAND_UI(kCmd, OnUpdateCmd)
END_MESSAGE_MAP()

// A window the worker sends to, as the server link sends records to a view.
class CSink : public CWnd {
public:
    std::atomic<int> received {0};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_USER + 1) {
            ++received;
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(IdlePass, FollowsChangesAtTheNextPassAndIsNotBoughtBySends) {
    EnsureUi();
    auto* frame = new CIdleFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Idle", WS_OVERLAPPEDWINDOW, RECT {0, 0, 600, 300}));
    frame->ShowWindow(SW_SHOW);
    CToolBar& tb = frame->m_wndToolBar;
    ASSERT_TRUE(tb.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    const UINT ids[] = {kCmd};
    ASSERT_TRUE(tb.SetButtons(ids, 1));
    frame->RecalcLayout();
    CSink sink;
    ASSERT_TRUE(sink.CreateEx(0, nullptr, "sink", WS_POPUP, RECT {0, 0, 4, 4}, nullptr, 0));
    AfxGetApp()->m_pMainWnd = frame;

    // Each phase: the flag changes, and the time and pass count are noted when the
    // button shows it.
    struct Change {
        std::atomic<long long> atMs {0};  // 0 until the flag changes
        std::atomic<int> passesAt {0};
        std::atomic<long long> seenMs {0};
        std::atomic<int> passesSeen {-1};
    };
    auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    };
    Change inFlood, afterFlood;
    std::atomic<int> phase {0};  // 1 flooding, 2 flood over, 3 done
    std::atomic<int> floodPasses {0};
    std::atomic<long long> floodMs {0};
    std::atomic<int> sends {0};
    // The flood lasts a second and a half and at least this many sends (a loaded
    // machine sends fewer a second), fifteen seconds at the most: the loop gives up
    // twenty seconds after the change.
    constexpr int kFloodSends = 1001;
    const HWND target = sink.m_hWnd;
    std::thread worker;

    // The interface thread looks at the button every few milliseconds (a timer, so
    // the loop keeps waking as an application's timers wake it).
    QTimer poll;
    poll.setInterval(3);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool shown = tb.IsButtonEnabled(kCmd) != FALSE;
        Change* c = phase == 1 ? &inFlood : phase == 2 ? &afterFlood : nullptr;
        if (c && c->atMs != 0 && c->passesSeen < 0 && shown == frame->enabled.load()) {
            c->seenMs = nowMs();
            c->passesSeen = frame->passes.load();
        }
        if (phase == 3 || (inFlood.atMs != 0 && nowMs() - inFlood.atMs > 20000)) PostQuitMessage(0);
    });
    QTimer::singleShot(0, [&] {
        phase = 1;
        worker = std::thread([&] {
            const auto start = Clock::now();
            const int passesBefore = frame->passes;
            bool flipped = false;
            auto flooding = [&] {
                const auto spent = Clock::now() - start;
                return spent < std::chrono::seconds(15) &&
                       (spent < std::chrono::milliseconds(1500) || sends < kFloodSends);
            };
            while (flooding()) {
                if (!flipped && Clock::now() - start > std::chrono::milliseconds(500)) {
                    inFlood.passesAt = frame->passes.load();
                    inFlood.atMs = nowMs();
                    frame->enabled = true;
                    flipped = true;
                }
                ::SendMessage(target, WM_USER + 1, 0, 0);
                ++sends;
            }
            floodPasses = frame->passes - passesBefore;
            floodMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            // Wait for the change to show before the next one.
            for (int i = 0; i < 2000 && inFlood.passesSeen < 0; ++i) ::Sleep(1);
            phase = 2;
            afterFlood.passesAt = frame->passes.load();
            afterFlood.atMs = nowMs();
            frame->enabled = false;
            for (int i = 0; i < 2000 && afterFlood.passesSeen < 0; ++i) ::Sleep(1);
            phase = 3;
        });
        poll.start();
    });
    AfxGetApp()->Run();
    worker.join();
    AfxGetApp()->m_pMainWnd = nullptr;

    EXPECT_GE(sends.load(), kFloodSends);
    EXPECT_EQ(sink.received.load(), sends.load());
    // About four passes a second (six in the shortest flood, a second and a half),
    // never one a send.
    EXPECT_LE(floodPasses.load(), (floodMs.load() * 8 + 999) / 1000)
        << sends.load() << " sends in " << floodMs.load() << " ms";
    for (const Change* c : {&inFlood, &afterFlood}) {
        ASSERT_GE(c->passesSeen, 0) << "the button never followed the change";
        EXPECT_LE(c->passesSeen - c->passesAt, 1);
        EXPECT_LT(c->seenMs - c->atMs, 2000);
    }
    sink.DestroyWindow();
    frame->DestroyWindow();
}

}  // namespace
