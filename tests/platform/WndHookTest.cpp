// Procedures put in front of a window: plain hooks with SetWindowLongPtr and
// CallWindowProc, and objects watching another object's window (SubclassWindow).
#include "DC.h"
#include "UiTestSupport.h"
#include "Wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <string>
#include <vector>

namespace {

constexpr UINT WM_ASK = WM_USER + 7;

// Paints itself red and answers WM_ASK with 42.
class CPainted : public CWnd {
public:
    int asks = 0;

protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(255, 0, 0));
    }
    LRESULT OnAsk(WPARAM, LPARAM) {
        ++asks;
        return 42;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPainted, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(WM_ASK, OnAsk)
END_MESSAGE_MAP()

// Lets the window paint, then draws a blue square over its top-left corner.
class CPaintWatcher : public CWnd {
public:
    int paints = 0;
    int ncDestroyed = 0;
    void PostNcDestroy() override { ++ncDestroyed; }

protected:
    afx_msg void OnPaint() {
        ++paints;
        Default();
        CClientDC dc(this);
        dc.FillSolidRect(0, 0, 4, 4, RGB(0, 0, 255));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaintWatcher, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

std::vector<std::string> g_trace;
WNDPROC g_prevA = nullptr;
WNDPROC g_prevB = nullptr;

LRESULT CALLBACK HookA(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ASK) g_trace.push_back("A");
    if (m == WM_ASK && w == 99) return 7;  // swallowed: the window never sees it
    return CallWindowProc(g_prevA, h, m, w, l);
}

LRESULT CALLBACK HookB(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ASK) g_trace.push_back("B");
    return CallWindowProc(g_prevB, h, m, w, l) + 1;
}

COLORREF PixelAt(CWnd& w, int x, int y) {
    CClientDC dc(&w);
    return dc.GetPixel(x, y);
}

TEST(WndHook, HooksSeeMessagesFirstChainAndComeOffAgain) {
    EnsureUi();
    CPainted wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "hooked", WS_POPUP, CRect(0, 0, 50, 40), nullptr, 0));
    const HWND h = wnd.m_hWnd;
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));

    g_trace.clear();
    g_prevA = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookA)));
    EXPECT_EQ(g_prevA, &AfxWndProc);
    EXPECT_EQ(wnd.SendMessage(WM_ASK), 42);
    EXPECT_EQ(wnd.SendMessage(WM_ASK, 99), 7);
    EXPECT_EQ(wnd.asks, 1);

    // A second hook goes in front of the first; answers flow back through both.
    g_prevB = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookB)));
    EXPECT_EQ(g_prevB, &HookA);
    g_trace.clear();
    EXPECT_EQ(wnd.SendMessage(WM_ASK), 43);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"B", "A"}));
    // Posted messages and messages from other threads take the same way.
    g_trace.clear();
    std::atomic<LRESULT> fromWorker{0};
    std::thread worker([h, &fromWorker] { fromWorker = ::SendMessage(h, WM_ASK, 0, 0); });
    PumpUntil([&] { return fromWorker.load() != 0; });
    worker.join();
    EXPECT_EQ(fromWorker.load(), 43);
    wnd.PostMessage(WM_ASK);
    PumpUntil([] { return g_trace.size() >= 4; });
    EXPECT_EQ(g_trace, (std::vector<std::string>{"B", "A", "B", "A"}));

    // Putting the earlier procedures back takes the hooks out.
    SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_prevB));
    SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_prevA));
    g_trace.clear();
    EXPECT_EQ(wnd.SendMessage(WM_ASK), 42);
    EXPECT_TRUE(g_trace.empty());

    // The other indexes; a dead window answers 0.
    EXPECT_EQ(SetWindowLongPtr(h, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 1234);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)) & WS_POPUP, WS_POPUP);
    SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_BORDER));
    EXPECT_EQ(wnd.GetStyle() & WS_BORDER, WS_BORDER);
    wnd.DestroyWindow();
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), 0);
    EXPECT_EQ(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookA)), 0);
}

TEST(WndHook, WatcherDrawsOverTheWindowAfterItPaintedAndLetsGo) {
    EnsureUi();
    CPainted wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "map", WS_POPUP | WS_VISIBLE, CRect(10, 10, 60, 50), nullptr, 0));
    wnd.UpdateWindow();
    EXPECT_EQ(PixelAt(wnd, 1, 1), RGB(255, 0, 0));

    auto* watcher = new CPaintWatcher;
    ASSERT_TRUE(watcher->SubclassWindow(wnd.m_hWnd));
    EXPECT_FALSE(watcher->SubclassWindow(wnd.m_hWnd));  // already watching
    EXPECT_EQ(watcher->m_hWnd, wnd.m_hWnd);
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);  // the window stays its owner's
    CRect rc;
    watcher->GetClientRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(50, 40));
    wnd.Invalidate();
    wnd.UpdateWindow();
    EXPECT_EQ(watcher->paints, 1);
    EXPECT_EQ(PixelAt(wnd, 1, 1), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(wnd, 10, 10), RGB(255, 0, 0));
    // What the watcher does not handle reaches the window.
    EXPECT_EQ(wnd.SendMessage(WM_ASK), 42);

    // A hook put in front of the watcher later keeps working after the watcher goes.
    g_trace.clear();
    g_prevA = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(wnd.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookA)));
    EXPECT_EQ(watcher->UnsubclassWindow(), wnd.m_hWnd);
    EXPECT_EQ(watcher->m_hWnd, nullptr);
    delete watcher;  // the window does not go with it
    EXPECT_TRUE(::IsWindow(wnd.m_hWnd));
    EXPECT_EQ(wnd.SendMessage(WM_ASK), 42);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A"}));
    wnd.Invalidate();
    wnd.UpdateWindow();
    EXPECT_EQ(PixelAt(wnd, 1, 1), RGB(255, 0, 0));
    SetWindowLongPtr(wnd.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_prevA));

    // A watcher whose object goes first leaves the window alive; one whose window
    // goes first is let go (PostNcDestroy) and its stale place in a chain is harmless.
    {
        CPaintWatcher scoped;
        ASSERT_TRUE(scoped.SubclassWindow(wnd.m_hWnd));
    }
    EXPECT_TRUE(::IsWindow(wnd.m_hWnd));
    EXPECT_EQ(wnd.SendMessage(WM_ASK), 42);
    CPaintWatcher last;
    ASSERT_TRUE(last.SubclassWindow(wnd.m_hWnd));
    const auto token = reinterpret_cast<WNDPROC>(GetWindowLongPtr(wnd.m_hWnd, GWLP_WNDPROC));
    const HWND h = wnd.m_hWnd;
    wnd.DestroyWindow();
    EXPECT_EQ(last.m_hWnd, nullptr);
    EXPECT_EQ(last.ncDestroyed, 1);
    EXPECT_EQ(CallWindowProc(token, h, WM_ASK, 0, 0), 0);
}

}  // namespace
