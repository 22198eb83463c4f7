/*
 * Checks the window layer by creating real windows, sending them messages and reading back what
 * their handlers recorded. The probe classes route messages through message maps or an overridden
 * WindowProc and keep counters, logs or preset answers, which the test bodies set beforehand and
 * compare afterwards. Tests built on the Wnd fixture get the UI started and the shared event log
 * emptied before they run; the single-instance test starts the UI itself. Work posted from another
 * thread or left for later is only seen once the test pumps messages, so pumping comes before the
 * matching expectation.
 */
#include "CmdUI.h"
#include "DC.h"
#include "GdiObjects.h"
#include "Process.h"
#include "SysColors.h"
#include "UiTestSupport.h"
#include "Wnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Shared by CFrameLike and CGridLike so that one list shows the order of events across several
// windows. SetUp empties it, so a test sees only its own entries.
std::vector<std::string> g_events;

class CBaseWnd : public CWnd {
public:
    int baseCommands = 0;
    int lastNotifyCode = 0;

protected:
    void OnBaseCommand() { ++baseCommands; }
    LRESULT OnPrivate(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_COMMAND(57664, OnBaseCommand)
    ON_MESSAGE(WM_USER + 1, OnPrivate)
END_MESSAGE_MAP()

class CMiddleWnd : public CBaseWnd {
protected:
    // Answers 2 to the message that CBaseWnd answers with 1, so the reply alone tells which
    // class's map was used.
    LRESULT OnPrivate2(WPARAM, LPARAM) { return 2; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMiddleWnd, CBaseWnd)
    ON_MESSAGE(WM_USER + 1, OnPrivate2)
END_MESSAGE_MAP()

// Names its grandparent's map: the middle class's handlers are skipped.
class CSkippingWnd : public CMiddleWnd {
protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSkippingWnd, CBaseWnd)
END_MESSAGE_MAP()

class CFrameLike : public CBaseWnd {
public:
    std::vector<UINT> commands;
    int notifies = 0;
    // Copied into *result by OnGridDblClk, and so becomes what CGridLike::Notify returns when the
    // parent handles the notification.
    LRESULT notifyAnswer = 0;
    BOOL enable1126 = FALSE;

protected:
    void OnRefresh() { commands.push_back(1126); }
    void OnRange(UINT id) { commands.push_back(id); }
    void OnUpdateRefresh(CCmdUI* ui) { ui->Enable(enable1126); ui->SetCheck(1); }
    // Serves two notification codes of control 1001. The code travels as an unsigned value, so it
    // is cast back to int for a sent -150 to compare equal to -150 again.
    void OnGridDblClk(NMHDR* nm, LRESULT* result) {
        ++notifies;
        lastNotifyCode = static_cast<int>(nm->code);
        *result = notifyAnswer;
    }
    int OnCreate(LPCREATESTRUCT cs) {
        // A window may be created without a name, and building a std::string from a null pointer
        // is undefined, hence the empty text instead.
        g_events.push_back(std::string("create ") + (cs->lpszName ? cs->lpszName : ""));
        return CWnd::OnCreate(cs);
    }
    void OnDestroy() {
        g_events.push_back("destroy frame");
        CWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFrameLike, CBaseWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_COMMAND(1126, OnRefresh)
    ON_COMMAND_RANGE(1230, 1231, OnRange)
    ON_UPDATE_COMMAND_UI(1126, OnUpdateRefresh)
    ON_NOTIFY(NM_DBLCLK, 1001, OnGridDblClk)
    ON_NOTIFY(static_cast<UINT>(-150), 1001, OnGridDblClk)
END_MESSAGE_MAP()

class CGridLike : public CWnd {
public:
    bool reflect = false;
    int reflected = 0;
    std::string name;

    // Notifies the parent synchronously, as the grid does.
    LRESULT Notify(UINT code) {
        // The header lives on this stack frame. That is enough because SendMessage returns only
        // after the parent has handled it; a posted message would carry a dangling pointer.
        NMHDR nm{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), code};
        return GetParent()->SendMessage(WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&nm));
    }

protected:
    // Sets 9 whether or not it takes the notification. With reflect false the parent runs next and
    // its own answer replaces the 9; with reflect true the 9 is final.
    BOOL OnReflectClick(NMHDR*, LRESULT* result) {
        ++reflected;
        *result = 9;
        return reflect;  // FALSE lets the parent see it too
    }
    void OnDestroy() {
        g_events.push_back("destroy " + name);
        CWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CGridLike, CWnd)
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, OnReflectClick)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

class Wnd : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        g_events.clear();
    }
};

TEST_F(Wnd, MessageMapsSearchTheClassThenTheBaseItNames) {
    CBaseWnd base;
    CMiddleWnd middle;
    CSkippingWnd skipping;
    for (CWnd* w : std::vector<CWnd*>{&base, &middle, &skipping})
        ASSERT_TRUE(w->CreateEx(0, nullptr, "w", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(base.SendMessage(WM_USER + 1), 1);
    EXPECT_EQ(middle.SendMessage(WM_USER + 1), 2);
    // The map of CSkippingWnd is empty and names CBaseWnd next, so the search reaches OnPrivate
    // and gets 1. C++ inheritance would have led to CMiddleWnd and 2, which shows that the macro's
    // base decides, not the class's.
    EXPECT_EQ(skipping.SendMessage(WM_USER + 1), 1);
    EXPECT_EQ(base.SendMessage(WM_USER + 2), 0);  // no handler: default processing answers 0
    EXPECT_TRUE(skipping.IsKindOf(RUNTIME_CLASS(CWnd)));
    // A double negative: the comparison with FALSE must itself be false, so this expects that base
    // is a kind of CCmdTarget.
    EXPECT_FALSE(base.IsKindOf(RUNTIME_CLASS(CCmdTarget)) == FALSE);
}

TEST_F(Wnd, CommandsRangesAndUpdateHandlersRouteByMap) {
    CFrameLike frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(1126, 0), 0);
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(1231, 0), 0);
    // The high word is 1 here instead of 0, and the range entry must still match, since the
    // command id is in the low word alone.
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(1230, 1), 0);  // from an accelerator
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(57664, 0), 0);  // the base class's map
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(4242, 0), 0);   // nobody: ignored
    EXPECT_EQ(frame.commands, (std::vector<UINT>{1126, 1231, 1230}));
    EXPECT_EQ(frame.baseCommands, 1);

    CCmdUI ui;
    ui.m_nID = 1126;
    // OnUpdateRefresh runs inside DoUpdate and leaves its verdict in ui: disabled while enable1126
    // is FALSE, but checked either way.
    ui.DoUpdate(&frame, TRUE);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 1);
    frame.enable1126 = TRUE;
    ui.DoUpdate(&frame, TRUE);
    EXPECT_TRUE(ui.m_bEnabled);
    CCmdUI noHandler;
    noHandler.m_nID = 4242;
    noHandler.DoUpdate(&frame, TRUE);
    EXPECT_FALSE(noHandler.m_bEnabled);  // no command handler either: disabled
    CCmdUI commandOnly;
    // This id has a command handler in the base class's map and no update handler. Having someone
    // to carry out the command is enough to enable the item, unlike 4242 above.
    commandOnly.m_nID = 57664;
    commandOnly.DoUpdate(&frame, TRUE);
    EXPECT_TRUE(commandOnly.m_bEnabled);
}

TEST_F(Wnd, NotificationsReachTheParentSynchronouslyWithTheirAnswer) {
    CFrameLike frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    CGridLike grid;
    ASSERT_TRUE(grid.Create(nullptr, "grid", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &frame, 1001));
    frame.notifyAnswer = -1;
    // The grid reflects only NM_DBLCLK, so this code goes straight to the frame: notifies becomes
    // 1 and reflected stays 0.
    EXPECT_EQ(grid.Notify(static_cast<UINT>(-150)), -1);  // a veto comes back to the sender
    EXPECT_EQ(frame.lastNotifyCode, -150);
    // Reflected to the grid first; FALSE from it lets the parent handle it too.
    frame.notifyAnswer = 3;
    // The grid writes 9 first, then the frame overwrites it with 3. The count of 2 below is this
    // notification plus the -150 before it.
    EXPECT_EQ(grid.Notify(NM_DBLCLK), 3);
    EXPECT_EQ(grid.reflected, 1);
    EXPECT_EQ(frame.notifies, 2);
    grid.reflect = true;  // the grid takes it: the parent sees nothing
    EXPECT_EQ(grid.Notify(NM_DBLCLK), 9);
    EXPECT_EQ(frame.notifies, 2);
}

class CRefusingWnd : public CWnd {
protected:
    // Answering -1 to WM_CREATE makes the creation fail, so CreateEx returns FALSE and the object
    // is left with a null handle.
    int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRefusingWnd, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(Wnd, CreateAnsweringMinusOneFailsAndLeavesNoWindow) {
    CRefusingWnd w;
    EXPECT_FALSE(w.CreateEx(0, nullptr, "x", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(w.m_hWnd, nullptr);
    CWnd child;
    // A WS_CHILD window needs a parent, so creation without one must fail.
    EXPECT_FALSE(child.Create(nullptr, "orphan", WS_CHILD, CRect(0, 0, 5, 5), nullptr, 1));
}

// Must be created with new, because it deletes itself in PostNcDestroy, the last call a window
// object gets. The flag belongs to the caller and has to outlive the object, as the destructor
// writes to it.
class CSelfDeleting : public CWnd {
public:
    explicit CSelfDeleting(bool* gone) : m_gone(gone) {}
    ~CSelfDeleting() override { *m_gone = true; }

protected:
    void PostNcDestroy() override { delete this; }

private:
    bool* m_gone;
};

TEST_F(Wnd, DestroyReachesTheWindowBeforeItsChildrenAndSelfDeletingWindowsGo) {
    CFrameLike frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    CGridLike a, b;
    a.name = "a";
    b.name = "b";
    ASSERT_TRUE(a.Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &frame, 1));
    ASSERT_TRUE(b.Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &frame, 2));
    bool gone = false;
    auto* editor = new CSelfDeleting(&gone);
    ASSERT_TRUE(editor->Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &frame, 3));
    // Copied before the destruction, which clears a.m_hWnd; the test needs the old value to ask
    // whether that window still exists.
    const HWND ha = a.m_hWnd;
    EXPECT_TRUE(frame.DestroyWindow());
    // The parent hears of its destruction first, then the children in the order they were created.
    // The editor writes no event; its end shows through gone.
    EXPECT_EQ(g_events, (std::vector<std::string>{"create frame", "destroy frame", "destroy a", "destroy b"}));
    EXPECT_FALSE(IsWindow(ha));
    EXPECT_EQ(a.m_hWnd, nullptr);
    EXPECT_TRUE(gone);
    EXPECT_FALSE(frame.DestroyWindow());
}

// A handler that turns a nested loop (a page call, a message box) in which its window
// is closed: the object stays until the handler has returned, so what follows the
// loop runs on a living object whose window is gone, and goes then.
class CLoopingWnd : public CWnd {
public:
    CLoopingWnd(bool* gone, std::vector<std::string>* seen, int depth) : m_gone(gone), m_seen(seen), m_depth(depth) {}
    ~CLoopingWnd() override { *m_gone = true; }

protected:
    // wParam: how deep this handler is. The innermost one closes the window inside
    // its loop; the others send the next one from inside theirs.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_USER + 1) return CWnd::WindowProc(message, wParam, lParam);
        // Kept in a local because m_hWnd no longer names the window after the nested loop, while
        // IsWindow below must ask about the original handle.
        const HWND self = m_hWnd;
        const int level = static_cast<int>(wParam);
        bool loopDone = false;
        // The task runs while PumpUntil below turns the loop, so the next message or the
        // DestroyWindow happens inside this handler. With m_depth 2, level 0 sends level 1, level
        // 1 sends level 2, and level 2 destroys the window while all three handlers are still on
        // the stack.
        PostToUiThread([this, self, level, &loopDone] {
            if (level < m_depth) ::SendMessage(self, WM_USER + 1, level + 1, 0);
            else DestroyWindow();
            loopDone = true;
        });
        PumpUntil([&loopDone] { return loopDone; }, 2000);
        // Reading m_seen and m_gone already needs a living object. The innermost handler writes
        // its line first and the outermost last, and each must find the window gone and the object
        // present.
        m_seen->push_back(std::string("after the loop: ") + (IsWindow(self) ? "window" : "no window") + ", " +
                          (*m_gone ? "object gone" : "object here"));
        return 0;
    }
    void PostNcDestroy() override { delete this; }

private:
    bool* m_gone;
    std::vector<std::string>* m_seen;
    int m_depth;
};

TEST_F(Wnd, AnObjectWhoseWindowGoesInANestedLoopOfItsHandlerGoesWhenTheHandlerReturns) {
    // Depth 0 closes the window in a single handler; depth 2 does so beneath three nested ones.
    // Each handler adds one line, hence depth + 1 of them, and the object may go only when the
    // outermost has returned.
    for (int depth : {0, 2}) {
        SCOPED_TRACE(depth);
        bool gone = false;
        std::vector<std::string> seen;
        auto* w = new CLoopingWnd(&gone, &seen, depth);
        ASSERT_TRUE(w->CreateEx(0, nullptr, "looping", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        const HWND h = w->m_hWnd;
        ::SendMessage(h, WM_USER + 1, 0, 0);
        EXPECT_EQ(seen, std::vector<std::string>(static_cast<std::size_t>(depth + 1),
                                                 "after the loop: no window, object here"));
        EXPECT_TRUE(gone);
        EXPECT_FALSE(IsWindow(h));
    }
}

TEST_F(Wnd, TextPropertiesRelationsAndLookups) {
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "运营状况", WS_POPUP, CRect(10, 10, 310, 210), nullptr, 0));
    EXPECT_EQ(top.GetWindowText(), "运营状况");
    top.SetWindowText("多选监控");
    char buf[5];
    // The buffer of 5 holds 4 bytes and the terminating NUL. The title's characters take two bytes
    // each, so exactly two of the four fit.
    EXPECT_EQ(top.GetWindowText(buf, sizeof buf), 4);  // cut on a character boundary
    EXPECT_STREQ(buf, "多选");
    EXPECT_EQ(CWnd::FindWindow(nullptr, "多选监控"), &top);
    EXPECT_EQ(CWnd::FindWindow(nullptr, "运营状况"), nullptr);

    EXPECT_TRUE(top.SetProp("GPSWEBVER", 1));
    // Property names are found regardless of case, and reading one that has been removed gives 0.
    EXPECT_EQ(top.GetProp("gpswebver"), 1);
    EXPECT_EQ(top.RemoveProp("GPSWEBVER"), 1);
    EXPECT_EQ(top.GetProp("GPSWEBVER"), 0);

    CWnd c1, c2, grand;
    ASSERT_TRUE(c1.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(5, 5, 50, 50), &top, 127));
    ASSERT_TRUE(c2.Create(nullptr, "", WS_CHILD, CRect(60, 5, 80, 50), &top, 128));
    ASSERT_TRUE(grand.Create(nullptr, "", WS_CHILD, CRect(1, 1, 4, 4), &c1, 1));
    EXPECT_EQ(top.GetDlgItem(128), &c2);
    EXPECT_EQ(top.GetWindow(GW_CHILD), &c1);
    EXPECT_EQ(c1.GetWindow(GW_HWNDNEXT), &c2);
    EXPECT_EQ(c2.GetWindow(GW_HWNDNEXT), nullptr);
    EXPECT_EQ(grand.GetParent(), &c1);
    EXPECT_EQ(grand.GetTopLevelParent(), &top);
    EXPECT_TRUE(top.IsChild(&grand));
    EXPECT_FALSE(c2.IsChild(&grand));
    EXPECT_FALSE(c1.IsWindowVisible());  // its parent is hidden
    top.ShowWindow(SW_SHOW);
    EXPECT_TRUE(c1.IsWindowVisible());
    // Showing the parent is not enough: c2 was created without WS_VISIBLE and was not shown
    // itself.
    EXPECT_FALSE(c2.IsWindowVisible());
    EXPECT_TRUE(c2.IsWindowEnabled());
    c2.EnableWindow(FALSE);
    EXPECT_FALSE(c2.IsWindowEnabled());
    EXPECT_TRUE(c2.GetStyle() & WS_DISABLED);
    top.DestroyWindow();
}

TEST_F(Wnd, ClientAreaLiesInsideBordersAndScrollBars) {
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "t", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 300), nullptr, 0));
    CWnd plain, bordered, edged;
    ASSERT_TRUE(plain.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 20, 110, 70), &top, 1));
    ASSERT_TRUE(bordered.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, CRect(0, 0, 100, 50), &top, 2));
    ASSERT_TRUE(edged.CreateEx(WS_EX_CLIENTEDGE, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 50), &top, 3));
    CRect rc;
    plain.GetClientRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 100, 50));
    bordered.GetClientRect(&rc);
    // The border takes one pixel on each side: 100 - 2 = 98 and 50 - 2 = 48.
    EXPECT_EQ(rc, CRect(0, 0, 98, 48));  // no scroll bar until there is something to scroll
    bordered.SetScrollRange(SB_VERT, 0, 100);
    bordered.GetClientRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 98 - GetSystemMetrics(SM_CXVSCROLL), 48));
    EXPECT_EQ(bordered.SetScrollPos(SB_VERT, 40), 0);
    EXPECT_EQ(bordered.GetScrollPos(SB_VERT), 40);
    // SetScrollPos returns the position before the call, so this expects the 40 set above although
    // 500 was asked for.
    EXPECT_EQ(bordered.SetScrollPos(SB_VERT, 500), 40);
    EXPECT_EQ(bordered.GetScrollPos(SB_VERT), 100);  // clamped to the range
    edged.GetClientRect(&rc);
    // The client edge takes two pixels on each side: 100 - 4 = 96 and 50 - 4 = 46.
    EXPECT_EQ(rc, CRect(0, 0, 96, 46));

    CPoint p(0, 0);
    plain.ClientToScreen(&p);
    CPoint q(0, 0);
    top.ClientToScreen(&q);
    EXPECT_EQ(p, q + CPoint(10, 20));
    plain.ScreenToClient(&p);
    EXPECT_EQ(p, CPoint(0, 0));
    plain.MoveWindow(30, 40, 20, 10);
    CRect wr;
    plain.GetWindowRect(&wr);
    top.ScreenToClient(&wr);
    // MoveWindow takes a position and a size, CRect takes edges: 30 + 20 = 50 and 40 + 10 = 50.
    EXPECT_EQ(wr, CRect(30, 40, 50, 50));
    top.DestroyWindow();
}

class CPaintProbe : public CWnd {
public:
    int paints = 0;
    int erases = 0;
    // Belongs to the test and may stay null, in which case sizes are not logged. It has to be set
    // before CreateEx to catch the size reported during creation.
    std::vector<std::string>* log = nullptr;

protected:
    void OnPaint() {
        ++paints;
        CPaintDC dc(this);
        dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
    }
    BOOL OnEraseBkgnd(CDC* pDC) {
        ++erases;
        return CWnd::OnEraseBkgnd(pDC);
    }
    void OnSize(UINT, int cx, int cy) {
        if (log) log->push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaintProbe, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

TEST_F(Wnd, PaintingGoesThroughTheBackBufferAndClientDcsSurviveRepaints) {
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
    EXPECT_STREQ(cls, AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1))));
    std::vector<std::string> log;
    CPaintProbe w;
    w.log = &log;
    ASSERT_TRUE(w.CreateEx(0, cls, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"size 40x30"}));
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(w.erases, 1);
    {
        CClientDC dc(&w);
        EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
        EXPECT_EQ(dc.GetPixel(20, 20), GetSysColor(COLOR_BTNFACE));  // the class brush erased it
        dc.SetPixel(30, 20, RGB(0, 0, 255));  // outside painting: kept in the back buffer
    }
    PumpFor(30);
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 1);  // nothing was invalid: shown again, not repainted
    {
        CClientDC dc(&w);
        EXPECT_EQ(dc.GetPixel(30, 20), RGB(0, 0, 255));
    }
    {
        CClientDC dc(&w);
        // Marks a pixel that OnPaint would turn red, since it lies inside the 10 by 10 square, but
        // that is outside the 5 by 5 area invalidated next. If it is still blue afterwards, the
        // paint was clipped.
        dc.SetPixel(7, 7, RGB(0, 0, 255));
    }
    CRect part(0, 0, 5, 5);
    w.InvalidateRect(&part, FALSE);
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(w.erases, 1);  // asked without erasing
    {
        CClientDC dc(&w);
        EXPECT_EQ(dc.GetPixel(7, 7), RGB(0, 0, 255));  // outside what was invalid: the paint was clipped
        EXPECT_EQ(dc.GetPixel(4, 4), RGB(255, 0, 0));
    }
    w.DestroyWindow();
}

// A program makes many windows hidden at its start (bars, pages, dialogs nobody has
// opened yet): they take no memory for pictures until something is drawn in them,
// and then draw as any window does, at the size they have by then.
TEST_F(Wnd, HiddenWindowsTakeNoPictureMemoryUntilTheyAreDrawn) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    std::vector<std::unique_ptr<CPaintProbe>> hidden;
    const long long before = process::GetOwnUsage().residentBytes;
    for (int i = 0; i < 20; ++i) {
        hidden.push_back(std::make_unique<CPaintProbe>());
        ASSERT_TRUE(hidden.back()->CreateEx(0, nullptr, "hidden", WS_CHILD, CRect(0, 0, 1000, 1000), &parent, 100 + i));
        // One row taller than at creation, so that a change of size while hidden is covered too
        // and must not allocate a picture either.
        hidden.back()->MoveWindow(0, 0, 1000, 1001);
    }
    const long long after = process::GetOwnUsage().residentBytes;
    // A picture of 1000 by 1000 pixels at 4 bytes each is about 4 MB, so twenty would add some 80
    // MB. The limit of 20 MB leaves room for other growth of the process while still catching
    // them.
    EXPECT_LT(after - before, 20LL << 20) << "20 pictures of 4 MB were made";
    CPaintProbe& shown = *hidden.front();
    shown.MoveWindow(0, 0, 60, 40);
    shown.ShowWindow(SW_SHOW);
    shown.UpdateWindow();
    EXPECT_EQ(shown.paints, 1);
    {
        CClientDC dc(&shown);
        EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
        // The last pixel of the 60 by 40 client area, so the picture has to match the size at the
        // time of showing, not the 1000 by 1001 it had while hidden.
        EXPECT_EQ(dc.GetPixel(59, 39), GetSysColor(COLOR_WINDOW));
    }
    // Drawn outside painting first, a hidden window keeps what was drawn.
    CPaintProbe& drawn = *hidden.back();
    {
        CClientDC dc(&drawn);
        dc.SetPixel(900, 900, RGB(0, 0, 255));
    }
    CClientDC again(&drawn);
    EXPECT_EQ(again.GetPixel(900, 900), RGB(0, 0, 255));
    for (auto& w : hidden) w->DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(Wnd, CaptureShowsWhatTheClientAreaShows) {
    CPaintProbe w;
    ASSERT_TRUE(w.CreateEx(WS_EX_CLIENTEDGE, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
    CBitmap shot;
    // No UpdateWindow comes before this, so the window is still unpainted and the capture has to
    // bring about the painting itself.
    ASSERT_TRUE(w.CaptureClient(shot));
    EXPECT_EQ(shot.GetSize(), CSize(40, 30));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&shot);
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 0, 0));  // painted by OnPaint during the capture
    EXPECT_EQ(dc.GetPixel(20, 20), GetSysColor(COLOR_WINDOW));
    w.DestroyWindow();
    EXPECT_FALSE(w.CaptureClient(shot));
}

TEST_F(Wnd, ButtonStateCanBeReadFromAnyThread) {
    // Starts at -1 so that the 0 expected below can only have come from the worker.
    short fromWorker = -1;
    std::thread([&] { fromWorker = GetAsyncKeyState(VK_LBUTTON); }).join();
    EXPECT_EQ(fromWorker, 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // no key is held in a test
    // One bit per pixel: a row of 16 takes 2 bytes, and 16 rows take 32. Bytes not listed are
    // zero.
    const BYTE andMask[32] = {0xFF, 0xFF}, xorMask[32] = {0x80, 0x00};
    HCURSOR cursor = CreateCursor(0, 15, 16, 16, andMask, xorMask);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(GetIconSize(cursor), CSize(16, 16));
    EXPECT_TRUE(DestroyCursor(cursor));
}

TEST_F(Wnd, InvalidationsFromWorkersAreMergedOntoTheUiThread) {
    CPaintProbe w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
    // Gets the first paint out of the way, so that the count taken next covers only the workers'
    // invalidations.
    w.UpdateWindow();
    const int before = w.paints;
    const HWND h = w.m_hWnd;
    std::thread worker([h] {
        for (int i = 0; i < 200; ++i) {
            CRect r(i % 40, 0, i % 40 + 1, 1);
            ::InvalidateRect(h, &r, TRUE);
        }
    });
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return w.paints > before; }));
    PumpFor(50);
    // The worker made 200 requests, five passes over 40 one-pixel columns. A few paints are
    // allowed because merging depends on timing; one for each request is not.
    EXPECT_LE(w.paints - before, 3);
    w.DestroyWindow();
    std::thread late([h] { ::InvalidateRect(h, nullptr, TRUE); });  // a dead handle: nothing
    late.join();
    PumpFor(10);
}

class CHoverProbe : public CWnd {
public:
    int hovers = 0;

protected:
    LRESULT OnHover(WPARAM, LPARAM) {
        ++hovers;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHoverProbe, CWnd)
    ON_MESSAGE(WM_MOUSEHOVER, OnHover)
END_MESSAGE_MAP()

TEST_F(Wnd, HoverIsReportedOncePerRequest) {
    CHoverProbe w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "h", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
    TRACKMOUSEEVENT t{sizeof t, TME_HOVER | TME_LEAVE, w.m_hWnd, 1};
    ASSERT_TRUE(TrackMouseEvent(&t));
    EXPECT_TRUE(PumpUntil([&] { return w.hovers == 1; }, 1000));
    // Keeps pumping past the 1 ms hover time, so that a second, unrequested report would have the
    // chance to arrive and be counted.
    PumpFor(30);
    EXPECT_EQ(w.hovers, 1);
    ASSERT_TRUE(TrackMouseEvent(&t));
    // The request just made is withdrawn before any message is pumped, so its hover must not
    // arrive and the count stays at 1.
    t.dwFlags = TME_HOVER | TME_CANCEL;
    ASSERT_TRUE(TrackMouseEvent(&t));
    PumpFor(30);
    EXPECT_EQ(w.hovers, 1);
    TRACKMOUSEEVENT dead{sizeof dead, TME_HOVER, reinterpret_cast<HWND>(0x4), 1};
    EXPECT_FALSE(TrackMouseEvent(&dead));
    w.DestroyWindow();
}

}  // namespace

TEST(SingleInstance, ALaterStartBringsTheFirstWindowToTheFront) {
    EnsureUi();
    // The process id keeps test runs going on at the same time from finding each other's lock.
    const std::string name = "raise-test-" + std::to_string(::getpid());
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "first", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    // Minimized first, so that the later IsIconic check shows that the callback really restored
    // the window.
    window.ShowWindow(SW_MINIMIZE);
    CSingleInstanceLock first(name);
    ASSERT_FALSE(first.AlreadyExists());
    int signals = 0;
    ASSERT_TRUE(first.ListenForLaterStarts([&] {
        ++signals;
        window.ShowWindow(SW_RESTORE);
        window.SetForegroundWindow();
    }));
    // Two rounds show that the first instance goes on listening after a signal, and that a later
    // lock going out of scope does not free the name.
    for (int start = 1; start <= 2; ++start) {
        CSingleInstanceLock later(name);
        ASSERT_TRUE(later.AlreadyExists());
        EXPECT_TRUE(later.SignalFirst());
        // SignalFirst only delivers the request. The callback is waited for by pumping, and the
        // count must reach this round's number.
        EXPECT_TRUE(PumpUntil([&] { return signals == start; }));
    }
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_FALSE(window.IsIconic());
    window.DestroyWindow();
    // Nobody listens once the first has gone.
    {
        CSingleInstanceLock holder(name);
    }
    CSingleInstanceLock alone(name + "-none");
    EXPECT_FALSE(alone.SignalFirst());
}

