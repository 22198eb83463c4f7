/*
 * Runs the drag of a control bar as a modal loop and then docks or floats the bar. StartDrag works
 * out one rectangle for each way the bar could land, shows the first frame through Move and blocks
 * in Track. While Track runs, an event filter on the application feeds Move, OnKey and CancelLoop,
 * which shift the rectangles, ask the frame which side they are over and redraw the drag frame. On
 * release EndDrag uses the last answer, m_dwOverDockStyle, to place the bar. It also records the
 * place for ToggleDocking, which works without a drag.
 */
#include "DockContext.h"

#include "ControlBar.h"
#include "DockBar.h"
#include "DragFrame.h"
#include "FrameWnd.h"
#include "MiniDockFrameWnd.h"
#include "Log.h"
#include "SysColors.h"
#include "qt/WndPrivate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

bool Horz(DWORD style) { return (style & CBRS_ORIENT_HORZ) != 0; }
bool Vert(DWORD style) { return (style & CBRS_ORIENT_VERT) != 0; }

// Moves rect so that pt lies inside it.
void AdjustRectangle(CRect& rect, CPoint pt) {
    // The shortest shift on each axis, 0 when pt is already within the edges. With left 100, right
    // 200 and pt.x 250, dx is 50 and the rectangle becomes 150 to 250, its edge on the cursor.
    const int dx = pt.x < rect.left ? pt.x - rect.left : (pt.x > rect.right ? pt.x - rect.right : 0);
    const int dy = pt.y < rect.top ? pt.y - rect.top : (pt.y > rect.bottom ? pt.y - rect.bottom : 0);
    rect.OffsetRect(dx, dy);
}

}  // namespace

// The running drag: the mouse and keys of the whole application come here while
// the loop runs, and are kept from the windows.
struct CDockContext::Loop : public QObject {
    explicit Loop(CDockContext* ctx) : m_ctx(ctx) {}
    CDockContext* m_ctx;
    HWND m_hBar = nullptr;
    bool m_running = false;
    bool m_accepted = false;

    // Ends the loop once: m_running goes false first, so a second call does nothing. That matters
    // because EndDrag calls CancelLoop, which calls Finish(false) after an accepted release, and
    // the accepted result must stand.
    void Finish(bool accepted) {
        if (!m_running) return;
        m_running = false;
        m_accepted = accepted;
        if (CWnd* bar = CWnd::FromHandle(m_hBar)) bar->EndModalLoop(accepted ? 1 : 0);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Outside a running loop events pass through untouched, as they do between Finish and the
        // removal of the filter.
        if (!m_running) return false;
        switch (e->type()) {
        case QEvent::MouseMove: {
            const QPointF g = static_cast<QMouseEvent*>(e)->globalPosition();
            m_ctx->Move(CPoint(static_cast<int>(g.x()), static_cast<int>(g.y())));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            // The place is the last move's, as the original's loop took it.
            if (me->button() == Qt::LeftButton) Finish(true);
            // Releases of other buttons are swallowed too, without ending the drag.
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) m_ctx->CancelLoop();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            const bool down = e->type() == QEvent::KeyPress;
            int vk = 0;
            switch (ke->key()) {
            case Qt::Key_Escape: vk = VK_ESCAPE; break;
            case Qt::Key_Control: vk = VK_CONTROL; break;
            case Qt::Key_Shift: vk = VK_SHIFT; break;
            default: break;
            }
            // Other keys have vk 0 and are dropped here, so typing does not reach a window during
            // the drag.
            if (vk != 0) m_ctx->OnKey(vk, down ? TRUE : FALSE);
            return true;
        }
        default:
            // Paint, timer and other events must still get through, or the windows would freeze
            // while the loop runs.
            return false;
        }
    }
};

CDockContext::CDockContext(CControlBar* pBar) : m_pBar(pBar) {
    if (m_pBar != nullptr) m_pDockSite = m_pBar->GetDockingFrame();
}

CDockContext::~CDockContext() = default;

// Resets what one drag leaves behind and takes a copy of the bar's styles, so that the whole drag
// is judged by the styles it began with. The remembered dock and float places are left alone.
void CDockContext::InitLoop() {
    m_rectLast.SetRectEmpty();
    m_bFlip = FALSE;
    m_bForceFrame = FALSE;
    m_dwStyle = m_pBar->GetBarStyle();
    m_dwDockStyle = m_pBar->m_dwDockStyle;
    if (m_pDockSite == nullptr) m_pDockSite = m_pBar->GetDockingFrame();
}

void CDockContext::StartDrag(CPoint pt) {
    if (m_pBar == nullptr || !m_pBar->GetSafeHwnd()) return;
    InitLoop();
    if (m_pDockSite == nullptr || !m_pDockSite->GetSafeHwnd()) {
        CLog::LogString(0, "CDockContext::StartDrag the bar has no frame to dock in");
        return;
    }
    // Has to be set before Move below, which returns without drawing when no drag is on.
    m_bDragging = TRUE;
    CRect rect;
    m_pBar->GetWindowRect(&rect);
    m_ptLast = pt;
    if (m_dwStyle & CBRS_SIZE_DYNAMIC) {
        const CSize sizeHorz = m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_HORZDOCK);
        const CSize sizeVert = m_pBar->CalcDynamicLayout(0, LM_VERTDOCK);
        const CSize sizeFloat = m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_MRUWIDTH);
        m_rectDragHorz = CRect(rect.TopLeft(), sizeHorz);
        m_rectDragVert = CRect(rect.TopLeft(), sizeVert);
        // The floating size does not depend on orientation here, so both frame rectangles start
        // out the same.
        m_rectFrameDragHorz = CRect(rect.TopLeft(), sizeFloat);
        m_rectFrameDragVert = CRect(rect.TopLeft(), sizeFloat);
    } else if (m_dwStyle & CBRS_SIZE_FIXED) {
        const CSize sizeHorz = m_pBar->CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
        const CSize sizeVert = m_pBar->CalcDynamicLayout(-1, LM_VERTDOCK);
        m_rectFrameDragHorz = m_rectDragHorz = CRect(rect.TopLeft(), sizeHorz);
        m_rectFrameDragVert = m_rectDragVert = CRect(rect.TopLeft(), sizeVert);
    } else {
        // The bar keeps its size along its side and is turned for the other one,
        // centred on the cursor.
        const bool horz = Horz(m_dwStyle);
        const CSize size = m_pBar->CalcDynamicLayout(-1, horz ? LM_VERTDOCK : (LM_HORZ | LM_HORZDOCK));
        if (horz) {
            m_rectDragHorz = rect;
            // The turned rectangle is placed by half the bar's present height. A bar 200 wide and
            // 30 high grabbed at x 500 gets a vertical rectangle starting at 485, which spans 485
            // to 515 if it is also 30 wide.
            m_rectDragVert = CRect(CPoint(pt.x - rect.Height() / 2, rect.top), size);
        } else {
            m_rectDragVert = rect;
            m_rectDragHorz = CRect(CPoint(pt.x - size.cx / 2, rect.top), size);
        }
        m_rectFrameDragHorz = m_rectDragHorz;
        m_rectFrameDragVert = m_rectDragVert;
    }
    // A floating bar's frame is the mini frame around it, border and caption included.
    CMiniDockFrameWnd::CalcBorders(&m_rectFrameDragHorz);
    CMiniDockFrameWnd::CalcBorders(&m_rectFrameDragVert);
    // The rectangles share the bar's corner or are centred on the cursor but differ in size, so
    // the cursor may lie outside some of them. A bar grabbed near its far end and shown in a
    // shorter shape would otherwise trail away from the mouse.
    AdjustRectangle(m_rectDragHorz, pt);
    AdjustRectangle(m_rectDragVert, pt);
    AdjustRectangle(m_rectFrameDragHorz, pt);
    AdjustRectangle(m_rectFrameDragVert, pt);

    m_dwOverDockStyle = CanDock();
    // The offset is zero, as m_ptLast is already pt; the call is there to show the frame before
    // the mouse first moves.
    Move(pt);
    Track();
}

BOOL CDockContext::Track() {
    CWnd* capture = CWnd::GetCapture();
    if (capture != nullptr && capture != m_pBar) return FALSE;
    // The loop object is kept for later drags, so its flags and bar handle are set anew each time.
    if (!m_pLoop) m_pLoop = std::make_unique<Loop>(this);
    Loop& loop = *m_pLoop;
    loop.m_hBar = m_pBar->GetSafeHwnd();
    loop.m_running = true;
    loop.m_accepted = false;
    // The filter sits on the application, not the bar, so moves and keys are seen whichever widget
    // they are sent to.
    qApp->installEventFilter(&loop);
    m_pBar->SetCapture();
    const int result = m_pBar->RunModalLoop(0);
    qApp->removeEventFilter(&loop);
    // Given back only if the bar still has it; another window may have taken the capture
    // meanwhile.
    if (::GetCapture() == loop.m_hBar) ReleaseCapture();
    // m_running still set means that the modal loop ended by another way than Finish, which counts
    // as a cancel.
    const bool accepted = loop.m_running ? false : loop.m_accepted;
    loop.m_running = false;
    if (!accepted || result != 1) {
        // Cancelled, or the application is quitting: nothing moves.
        if (m_bDragging) CancelLoop();
        return FALSE;
    }
    // Runs after the filter and capture are gone, so docking or floating the bar happens with
    // normal event handling restored.
    if (m_bDragging) EndDrag();
    return TRUE;
}

void CDockContext::Move(CPoint pt) {
    const CPoint offset = pt - m_ptLast;
    if (!m_bDragging) return;
    // All four rectangles move by the same offset, whichever is showing, so that Ctrl or Shift can
    // switch between them at any moment without recalculating.
    m_rectDragHorz.OffsetRect(offset);
    m_rectFrameDragHorz.OffsetRect(offset);
    m_rectDragVert.OffsetRect(offset);
    m_rectFrameDragVert.OffsetRect(offset);
    m_ptLast = pt;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect();
}

void CDockContext::OnKey(int nChar, BOOL bDown) {
    if (nChar == VK_CONTROL) {
        // A held key repeats its press; a state that has not changed is dropped before the dock
        // sides are tested and the frame drawn again.
        if (m_bForceFrame == bDown) return;
        m_bForceFrame = bDown;
    } else if (nChar == VK_SHIFT) {
        if (m_bFlip == bDown) return;
        m_bFlip = bDown;
    } else {
        if (nChar == VK_ESCAPE && bDown) CancelLoop();
        return;
    }
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect();
}

// Hides the frame and ends the drag state, for a cancel and also as the first step of EndDrag. It
// leaves m_dwOverDockStyle and the rectangles as they are, because EndDrag reads them afterwards.
void CDockContext::CancelLoop() {
    DrawFocusRect(TRUE);
    m_bDragging = FALSE;
    if (m_pLoop) m_pLoop->Finish(false);
}

// Tries the bar's own orientation first, or the opposite one while Shift is held, masking out the
// sides of the other orientation. A horizontal bar that may dock only left or right goes straight
// to the vertical test. With Shift held there is no second attempt, so the chosen orientation is
// not overruled.
DWORD CDockContext::CanDock() {
    if (m_pDockSite == nullptr) return 0;
    bool styleHorz = Horz(m_dwStyle);
    if (m_bFlip) styleHorz = !styleHorz;
    DWORD dock = 0;
    if (styleHorz && Horz(m_dwDockStyle))
        dock = m_pDockSite->CanDock(m_rectDragHorz, m_dwDockStyle & ~CBRS_ORIENT_VERT);
    else if (Vert(m_dwDockStyle))
        dock = m_pDockSite->CanDock(m_rectDragVert, m_dwDockStyle & ~CBRS_ORIENT_HORZ);
    if (!m_bFlip) {
        // Turned the other way the bar may fit a side its own orientation does
        // not reach; both rectangles must agree on that side.
        if (dock == 0 && Horz(m_dwDockStyle)) {
            const DWORD curr = m_pDockSite->CanDock(m_rectDragVert, m_dwDockStyle & ~CBRS_ORIENT_VERT);
            dock = m_pDockSite->CanDock(m_rectDragHorz, m_dwDockStyle & ~CBRS_ORIENT_VERT);
            dock = dock == curr ? dock : 0;
        }
        if (dock == 0 && Vert(m_dwDockStyle)) {
            const DWORD curr = m_pDockSite->CanDock(m_rectDragHorz, m_dwDockStyle & ~CBRS_ORIENT_HORZ);
            dock = m_pDockSite->CanDock(m_rectDragVert, m_dwDockStyle & ~CBRS_ORIENT_HORZ);
            dock = dock == curr ? dock : 0;
        }
    }
    return dock;
}

// Repeats the frame's CanDock query for the side already found, with the rectangle of that side's
// orientation, this time to obtain the dock bar itself. Null when no dock bar is reported, and
// EndDrag then floats the bar.
CDockBar* CDockContext::GetDockBar(DWORD dwOverDockStyle) {
    CDockBar* bar = nullptr;
    if (m_pDockSite == nullptr) return nullptr;
    if (Horz(dwOverDockStyle)) {
        m_pDockSite->CanDock(m_rectDragHorz, dwOverDockStyle & ~CBRS_ORIENT_VERT, &bar);
    } else if (Vert(dwOverDockStyle)) {
        m_pDockSite->CanDock(m_rectDragVert, dwOverDockStyle & ~CBRS_ORIENT_HORZ, &bar);
    }
    return bar;
}

void CDockContext::EndDrag() {
    CancelLoop();
    if (m_pDockSite == nullptr) return;
    CDockBar* dockBar = m_dwOverDockStyle != 0 ? GetDockBar(m_dwOverDockStyle) : nullptr;
    if (dockBar != nullptr) {
        const CRect rect = (m_dwOverDockStyle & CBRS_ORIENT_VERT) ? m_rectDragVert : m_rectDragHorz;
        const UINT id = static_cast<UINT>(dockBar->GetDlgCtrlID());
        // Only the dock bars along the frame's sides are remembered. Docking in one with another
        // id leaves the earlier place for ToggleDocking unchanged.
        if (id >= AFX_IDW_DOCKBAR_TOP && id <= AFX_IDW_DOCKBAR_BOTTOM) {
            m_uMRUDockID = id;
            m_rectMRUDockPos = rect;
            // Kept in the dock bar's client coordinates, so the place stays right when the frame
            // has moved by the time ToggleDocking converts it back.
            dockBar->ScreenToClient(&m_rectMRUDockPos);
        }
        m_pDockSite->DockControlBar(m_pBar, dockBar, &rect);
        m_pDockSite->RecalcLayout();
    } else if ((m_dwStyle & CBRS_SIZE_DYNAMIC) || (Horz(m_dwStyle) && !m_bFlip) || (Vert(m_dwStyle) && m_bFlip)) {
        // Top alignment stands for a horizontal floating bar, left alignment in the other branch
        // for a vertical one. The multi-float flag is carried over from the bar's dock style.
        m_dwMRUFloatStyle = CBRS_ALIGN_TOP | (m_dwDockStyle & CBRS_FLOAT_MULTI);
        m_ptMRUFloatPos = m_rectFrameDragHorz.TopLeft();
        m_pDockSite->FloatControlBar(m_pBar, m_ptMRUFloatPos, m_dwMRUFloatStyle);
    } else {
        m_dwMRUFloatStyle = CBRS_ALIGN_LEFT | (m_dwDockStyle & CBRS_FLOAT_MULTI);
        m_ptMRUFloatPos = m_rectFrameDragVert.TopLeft();
        m_pDockSite->FloatControlBar(m_pBar, m_ptMRUFloatPos, m_dwMRUFloatStyle);
    }
}

void CDockContext::ToggleDocking() {
    if (m_pBar == nullptr || !m_pBar->GetSafeHwnd()) return;
    if (m_pDockSite == nullptr) m_pDockSite = m_pBar->GetDockingFrame();
    if (m_pDockSite == nullptr) return;
    if (m_pBar->IsFloating()) {
        // A bar that may not dock on any side stays floating.
        if ((m_pBar->m_dwDockStyle & CBRS_ALIGN_ANY) == 0) return;
        CDockBar* dockBar = m_uMRUDockID != 0 ? m_pDockSite->GetDockBar(m_uMRUDockID) : nullptr;
        if (dockBar == nullptr) {
            // No drag has docked the bar on a side yet, or that dock bar is not found: the bar's
            // own last dock id decides, without a rectangle.
            m_pDockSite->DockControlBar(m_pBar, static_cast<UINT>(m_pBar->m_nLastDockID));
        } else {
            CRect rect = m_rectMRUDockPos;
            dockBar->ClientToScreen(&rect);
            m_pDockSite->DockControlBar(m_pBar, dockBar, &rect);
        }
        m_pDockSite->RecalcLayout();
    } else {
        CPoint ptFloat = m_ptMRUFloatPos;
        if (ptFloat.x < 0 || ptFloat.y < 0) {
            // Without a remembered float point, initially (-1, -1), the bar floats where it was
            // docked. With a stored corner of (40, 2) and the parent's client area starting at
            // screen (100, 200), that is (140, 202).
            ptFloat = m_rectMRUDockPos.TopLeft();
            if (CWnd* parent = m_pBar->GetParent()) parent->ClientToScreen(&ptFloat);
        }
        const DWORD style = m_dwMRUFloatStyle != 0 ? m_dwMRUFloatStyle : CBRS_ALIGN_TOP;
        m_pDockSite->FloatControlBar(m_pBar, ptFloat, style);
    }
}

void CDockContext::DrawFocusRect(BOOL bRemoveRect) {
    if (bRemoveRect) {
        ShowDragFrame(CRect(0, 0, 0, 0), 0, FALSE);
        return;
    }
    if (m_bForceFrame || m_dwOverDockStyle == 0) {
        // The same choice as in EndDrag, so the frame shown is the one whose corner the bar floats
        // at. The two conditions must be changed together.
        const bool horz = (m_dwStyle & CBRS_SIZE_DYNAMIC) || (Horz(m_dwStyle) && !m_bFlip) ||
                          (Vert(m_dwStyle) && m_bFlip);
        // A system frame width of 4 gives 3; the lower limit of 1 keeps the frame visible, since a
        // thickness of 0 would hide it.
        ShowDragFrame(horz ? m_rectFrameDragHorz : m_rectFrameDragVert,
                      std::max(1, GetSystemMetrics(SM_CXFRAME) - 1), TRUE);
    } else {
        ShowDragFrame((m_dwOverDockStyle & CBRS_ORIENT_HORZ) ? m_rectDragHorz : m_rectDragVert, 1, FALSE);
    }
}

void CDockContext::ShowDragFrame(const CRect& rect, int nThickness, BOOL bHalftone) {
    // m_rectLast holds what is on screen, empty when the frame is hidden.
    m_rectLast = nThickness > 0 ? rect : CRect(0, 0, 0, 0);
    m_dragFrame.Show(rect, nThickness, bHalftone);
}
