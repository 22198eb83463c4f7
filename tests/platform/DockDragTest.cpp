// Dragging control bars with the mouse between the sides of a frame and out to
// float, driven by synthetic Qt input: the press goes to the bar, the moves and
// the release wait in the queue for the drag loop.
#include "ControlBar.h"
#include "DockBar.h"
#include "DockContext.h"
#include "FrameWnd.h"
#include "MiniDockFrameWnd.h"
#include "SysColors.h"
#include "UiTestSupport.h"
#include "qt/WndPrivate.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A bar sized as tool bars are: long along its side, turned when vertical.
class CDragBar : public CControlBar {
public:
    BOOL Create(CFrameWnd* frame, UINT id) {
        const RECT r{0, 0, 120, 28};
        if (!CWnd::Create(nullptr, "拖动条", WS_CHILD | WS_VISIBLE, r, frame, id)) return FALSE;
        SetBarStyle(CBRS_TOP | CBRS_SIZE_DYNAMIC);
        return TRUE;
    }
    std::vector<DWORD> modes;
    CSize CalcDynamicLayout(int, DWORD dwMode) override {
        modes.push_back(dwMode);
        if (dwMode & LM_VERTDOCK) return CSize(28, 120);
        return CSize(120, 28);
    }
};

enum class Key { None, Escape, Control };

// Presses the bar at (5, 5) of its client area and drags to the screen point.
void Drag(CControlBar& bar, CPoint to, Key key = Key::None) {
    QWidget* w = WidgetOf(&bar);
    ASSERT_NE(w, nullptr);
    CPoint from(5, 5);
    bar.ClientToScreen(&from);
    const QPointF local(5, 5);
    auto move = [&](CPoint p, Qt::MouseButtons buttons) {
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseMove, local, QPointF(p.x, p.y), Qt::NoButton,
                                                       buttons, Qt::NoModifier));
    };
    if (key == Key::Control)
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier));
    move(CPoint((from.x + to.x) / 2, (from.y + to.y) / 2), Qt::LeftButton);
    move(to, Qt::LeftButton);
    if (key == Key::Escape)
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, local, QPointF(to.x, to.y),
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    if (key == Key::Control)
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier));
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(from.x, from.y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);  // returns when the drag has ended
    PumpFor(5);
}

CPoint ClientPoint(CWnd& w, int x, int y) {
    CPoint p(x, y);
    w.ClientToScreen(&p);
    return p;
}

UINT DockId(const CControlBar& bar) {
    return bar.m_pDockBar != nullptr ? static_cast<UINT>(bar.m_pDockBar->GetDlgCtrlID()) : 0;
}

TEST(DockDrag, DraggedBarDocksOnEachSideFloatsAndToggles) {
    EnsureUi();
    CFrameWnd frame;
    frame.m_bAutoDelete = FALSE;
    ASSERT_TRUE(frame.Create(nullptr, "Drag", WS_OVERLAPPEDWINDOW, CRect(20, 20, 820, 620)));
    frame.ShowWindow(SW_SHOW);
    frame.EnableDocking(CBRS_ALIGN_ANY);
    CDragBar bar;
    ASSERT_TRUE(bar.Create(&frame, 1129));
    bar.EnableDocking(CBRS_ALIGN_ANY);
    ASSERT_NE(bar.m_pDockContext, nullptr);
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    CRect client;
    frame.GetClientRect(&client);
    const int midX = client.Width() / 2;
    const int midY = client.Height() / 2;

    // The left edge: the bar turns vertical and remembers the side.
    Drag(bar, ClientPoint(frame, 3, midY));
    EXPECT_EQ(DockId(bar), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_TRUE(bar.IsVertDocked());
    EXPECT_EQ(bar.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT);
    CRect r;
    bar.GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(28, 120));
    EXPECT_EQ(bar.m_pDockContext->m_uMRUDockID, AFX_IDW_DOCKBAR_LEFT);
    // The rectangles were asked for in the docking and floating modes.
    EXPECT_NE(std::find(bar.modes.begin(), bar.modes.end(), LM_VERTDOCK), bar.modes.end());
    EXPECT_NE(std::find(bar.modes.begin(), bar.modes.end(), LM_HORZ | LM_MRUWIDTH), bar.modes.end());

    Drag(bar, ClientPoint(frame, client.right - 3, midY));
    EXPECT_EQ(DockId(bar), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(frame.GetDockBar(AFX_IDW_DOCKBAR_LEFT)->GetDockedCount(), 0);

    Drag(bar, ClientPoint(frame, midX, client.bottom - 3));
    EXPECT_EQ(DockId(bar), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_TRUE(bar.IsHorzDocked());

    Drag(bar, ClientPoint(frame, midX, 3));
    EXPECT_EQ(DockId(bar), AFX_IDW_DOCKBAR_TOP);
    bar.GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(120, 28));

    // Esc leaves the bar where it was.
    Drag(bar, ClientPoint(frame, midX, midY), Key::Escape);
    EXPECT_EQ(DockId(bar), AFX_IDW_DOCKBAR_TOP);

    // The middle of the frame: the bar floats in a mini frame at the drag frame.
    const CPoint dropAt = ClientPoint(frame, midX, midY);
    Drag(bar, dropAt);
    ASSERT_TRUE(bar.IsFloating());
    EXPECT_EQ(DockId(bar), AFX_IDW_DOCKBAR_FLOAT);
    // The point is the mini frame's: the bar's place less the border and caption around it.
    const int f = GetSystemMetrics(SM_CXFRAME), c = GetSystemMetrics(SM_CYSMCAPTION);
    EXPECT_EQ(bar.m_pDockContext->m_ptMRUFloatPos, CPoint(dropAt.x - 5 - f, dropAt.y - 5 - f - c));
    CRect barRect;
    bar.GetWindowRect(&barRect);
    EXPECT_EQ(barRect.TopLeft(), CPoint(dropAt.x - 5, dropAt.y - 5));
    EXPECT_EQ(bar.m_pDockContext->m_dwMRUFloatStyle & CBRS_ALIGN_ANY, CBRS_ALIGN_TOP);
    CWnd* mini = bar.m_pDockBar->GetParent();
    ASSERT_TRUE(mini != nullptr && mini->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
    const HWND miniHwnd = mini->m_hWnd;

    // Ctrl held over a side keeps it floating, at the new place.
    const CPoint edge = ClientPoint(frame, 3, midY);
    Drag(bar, edge, Key::Control);
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_EQ(bar.m_pDockContext->m_ptMRUFloatPos, CPoint(edge.x - 5 - f, edge.y - 5 - f - c));

    // A double click docks it where it was last docked; another floats it again.
    bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    PumpFor(5);
    EXPECT_EQ(DockId(bar), AFX_IDW_DOCKBAR_TOP);
    EXPECT_FALSE(::IsWindow(miniHwnd));
    bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    PumpFor(5);
    EXPECT_TRUE(bar.IsFloating());

    // Dragged from its mini frame onto a side, it docks and the mini frame goes.
    const HWND mini2 = bar.m_pDockBar->GetParent()->m_hWnd;
    Drag(bar, ClientPoint(frame, client.right - 3, midY));
    EXPECT_EQ(DockId(bar), AFX_IDW_DOCKBAR_RIGHT);
    PumpFor(5);
    EXPECT_FALSE(::IsWindow(mini2));

    bar.DestroyWindow();
    frame.DestroyWindow();
}

TEST(DockDrag, BarThatMayNotDockOnASideFloatsThere) {
    EnsureUi();
    CFrameWnd frame;
    frame.m_bAutoDelete = FALSE;
    ASSERT_TRUE(frame.Create(nullptr, "Drag2", WS_OVERLAPPEDWINDOW, CRect(40, 40, 640, 480)));
    frame.ShowWindow(SW_SHOW);
    frame.EnableDocking(CBRS_ALIGN_ANY);
    CDragBar bar;
    ASSERT_TRUE(bar.Create(&frame, 123));
    bar.EnableDocking(CBRS_ALIGN_RIGHT);  // the side bar docks on the right only
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT);
    CRect client;
    frame.GetClientRect(&client);
    Drag(bar, ClientPoint(frame, 3, client.Height() / 2));
    EXPECT_TRUE(bar.IsFloating());
    Drag(bar, ClientPoint(frame, client.right - 3, client.Height() / 2));
    EXPECT_EQ(DockId(bar), AFX_IDW_DOCKBAR_RIGHT);
    // A bar that holds the capture elsewhere cannot start a drag.
    CWnd other;
    ASSERT_TRUE(other.Create(nullptr, "x", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &frame, 5));
    CDockContext ctx(&bar);
    other.SetCapture();
    if (CWnd::GetCapture() == &other) {
        EXPECT_FALSE(ctx.Track());
    }
    ReleaseCapture();
    other.DestroyWindow();
    bar.DestroyWindow();
    frame.DestroyWindow();
}

// A bar of plain size: turned for the other orientation, so Shift flips its frame.
class CPlainBar : public CControlBar {
public:
    BOOL Create(CFrameWnd* frame, UINT id) {
        const RECT r{0, 0, 120, 28};
        if (!CWnd::Create(nullptr, "平条", WS_CHILD | WS_VISIBLE, r, frame, id)) return FALSE;
        SetBarStyle(CBRS_TOP);
        return TRUE;
    }
    CSize CalcDynamicLayout(int, DWORD dwMode) override {
        return (dwMode & LM_VERTDOCK) ? CSize(28, 120) : CSize(120, 28);
    }
    CSize CalcFixedLayout(BOOL, BOOL bHorz) override { return bHorz ? CSize(120, 28) : CSize(28, 120); }
};

// Notes the drag frame as it shows after each move and key.
class CRecordingContext : public CDockContext {
public:
    using CDockContext::CDockContext;
    struct Shot {
        BOOL shown;
        CRect rect;
        int thickness;
        BOOL halftone;
        CPoint at;
    };
    std::vector<Shot> shots;
    void Move(CPoint pt) override {
        CDockContext::Move(pt);
        Note();
    }
    void OnKey(int nChar, BOOL bDown) override {
        CDockContext::OnKey(nChar, bDown);
        Note();
    }
    void Note() {
        const CDragFrame& f = GetDragFrame();
        shots.push_back({f.IsShown(), f.GetRect(), f.GetThickness(), f.IsHalftone(), m_ptLast});
    }
};

TEST(DockDrag, TheDragFrameFollowsThePointerFlipsWithShiftAndGoesAtTheEnd) {
    EnsureUi();
    CFrameWnd frame;
    frame.m_bAutoDelete = FALSE;
    ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(30, 30, 830, 630)));
    frame.ShowWindow(SW_SHOW);
    frame.EnableDocking(CBRS_ALIGN_ANY);
    CPlainBar bar;
    ASSERT_TRUE(bar.Create(&frame, 1130));
    auto* ctx = new CRecordingContext(&bar);  // the bar owns it
    bar.m_pDockContext = ctx;
    bar.EnableDocking(CBRS_ALIGN_ANY);
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    CRect client;
    frame.GetClientRect(&client);
    const CPoint mid = ClientPoint(frame, client.Width() / 2, client.Height() / 2);
    const CPoint left = ClientPoint(frame, 3, client.Height() / 2);

    // The drag runs in the bar's loop; the pointer and the keys come from a timer
    // inside it, so each step is seen as it happens.
    QWidget* w = WidgetOf(&bar);
    CPoint from(5, 5);
    bar.ClientToScreen(&from);
    QTimer::singleShot(0, [&] {
        ctx->Move(mid);
        ctx->OnKey(VK_SHIFT, TRUE);
        ctx->OnKey(VK_SHIFT, FALSE);
        ctx->Move(CPoint(mid.x + 40, mid.y + 10));
        ctx->OnKey(VK_CONTROL, TRUE);
        ctx->OnKey(VK_CONTROL, FALSE);
        ctx->Move(left);
        ctx->OnKey(VK_ESCAPE, TRUE);
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(from.x, from.y), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    PumpFor(5);

    // The press, the move to the middle, Shift down and up, the second move, Ctrl
    // down and up, the move to the left side, Esc.
    ASSERT_EQ(ctx->shots.size(), 9u);
    const int thick = GetSystemMetrics(SM_CXFRAME) - 1;
    EXPECT_TRUE(ctx->shots[0].shown);  // over the top dock bar it starts on
    EXPECT_EQ(ctx->shots[0].thickness, 1);
    const auto& atMid = ctx->shots[1];
    EXPECT_TRUE(atMid.shown);
    EXPECT_TRUE(atMid.halftone);
    EXPECT_EQ(atMid.thickness, thick);
    EXPECT_TRUE(atMid.rect.PtInRect(mid));
    const int f = GetSystemMetrics(SM_CXFRAME), c = GetSystemMetrics(SM_CYSMCAPTION);
    EXPECT_EQ(atMid.rect.Size(), CSize(120 + 2 * f, 28 + 2 * f + c));  // the mini frame around the bar
    const auto& flipped = ctx->shots[2];
    EXPECT_TRUE(flipped.shown);
    EXPECT_EQ(flipped.rect.Size(), CSize(28 + 2 * f, 120 + 2 * f + c));
    EXPECT_TRUE(flipped.rect.PtInRect(mid));
    EXPECT_EQ(ctx->shots[3].rect, atMid.rect);
    CRect expect = atMid.rect;
    expect.OffsetRect(40, 10);
    EXPECT_EQ(ctx->shots[4].rect, expect);
    EXPECT_EQ(ctx->shots[5].rect, expect);  // Ctrl over the middle: still floating
    EXPECT_TRUE(ctx->shots[5].halftone);
    const auto& side = ctx->shots[7];
    EXPECT_TRUE(side.shown);
    EXPECT_FALSE(side.halftone);
    EXPECT_EQ(side.thickness, 1);
    EXPECT_EQ(side.rect.Size(), CSize(28, 120));
    EXPECT_TRUE(side.rect.PtInRect(left));
    EXPECT_FALSE(ctx->shots[8].shown);
    // Esc: the frame is gone and the bar stays where it was.
    EXPECT_FALSE(ctx->GetDragFrame().IsShown());
    EXPECT_EQ(DockId(bar), AFX_IDW_DOCKBAR_TOP);

    // A drop takes the frame away as well.
    Drag(bar, mid);
    EXPECT_FALSE(ctx->GetDragFrame().IsShown());
    EXPECT_TRUE(bar.IsFloating());
    bar.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
