/*
 * Keeps a control bar's docking state and answers its mouse, idle and destroy messages.
 * EnableDocking makes the drag context and registers the bar with the nearest parent frame; a
 * press or double click is then handed to that context, provided a dock bar holds the bar. The
 * layout asks for a size through CalcDynamicLayout, which by default turns its mode bits into the
 * two flags of CalcFixedLayout. Destroying the window and deleting the object both ask the dock
 * bar and the frame to let go of the bar.
 */
#include "ControlBar.h"

#include "DockBar.h"
#include "DockContext.h"
#include "FrameWnd.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

CControlBar::~CControlBar() {
    if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
    delete m_pDockContext;
    m_pDockContext = nullptr;
}

BOOL CControlBar::CanStartDrag(CPoint) { return TRUE; }

void CControlBar::OnLButtonDown(UINT nFlags, CPoint point) {
    if (m_pDockContext != nullptr && m_pDockBar != nullptr && CanStartDrag(point)) {
        CPoint screen = point;
        ClientToScreen(&screen);
        m_pDockContext->StartDrag(screen);
        return;
    }
    CWnd::OnLButtonDown(nFlags, point);
}

void CControlBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
    if (m_pDockContext != nullptr && m_pDockBar != nullptr) {
        m_pDockContext->ToggleDocking();
        return;
    }
    CWnd::OnLButtonDblClk(nFlags, point);
}

void CControlBar::OnDestroy() {
    if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite) {
        // The frame is kept in a local, so it can still be reached for the layout whatever the
        // removal does to m_pDockSite.
        CFrameWnd* site = m_pDockSite;
        site->RemoveControlBar(this);
        // A frame whose own window is already gone has no layout left to recalculate.
        if (site->m_hWnd) site->DelayRecalcLayout();
    }
    CWnd::OnDestroy();
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CSize size = m_sizeDefault;
    if (bStretch) {
        if (bHorz) size.cx = AFX_STRETCH_LENGTH;
        else size.cy = AFX_STRETCH_LENGTH;
    }
    return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD dwMode) {
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}
void CControlBar::OnBarStyleChange(DWORD, DWORD) {}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    if (!IsWindowVisible()) return 0;
    CFrameWnd* target = m_pDockSite;
    if (target == nullptr) {
        for (CWnd* w = GetParent(); w; w = w->GetParent()) {
            if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
                target = static_cast<CFrameWnd*>(w);
                break;
            }
        }
    }
    if (target) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
    const DWORD old = m_dwStyle;
    m_dwStyle = dwStyle;
    // The new style is stored before the call, so a handler that reads GetBarStyle sees it.
    // Setting the same style again calls nothing.
    if (old != dwStyle) OnBarStyleChange(old, dwStyle);
}

void CControlBar::EnableDocking(DWORD dwDockStyle) {
    m_dwDockStyle = dwDockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    // A context that is already there is kept, which lets a derived bar put in its own. The
    // destructor deletes whichever one is held.
    if ((m_dwDockStyle & CBRS_ALIGN_ANY) != 0 && m_pDockContext == nullptr) m_pDockContext = new CDockContext(this);
    if (m_dwDockStyle != 0 && m_pDockSite == nullptr) {
        for (CWnd* w = GetParent(); w; w = w->GetParent()) {
            if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
                static_cast<CFrameWnd*>(w)->AddControlBar(this);
                break;
            }
        }
    }
}

BOOL CControlBar::IsFloating() const { return m_pDockBar != nullptr && m_pDockBar->m_bFloating; }

BOOL CControlBar::IsHorzDocked() const {
    return m_pDockBar != nullptr && !m_pDockBar->m_bFloating && m_pDockBar->IsHorz();
}

BOOL CControlBar::IsVertDocked() const {
    return m_pDockBar != nullptr && !m_pDockBar->m_bFloating && !m_pDockBar->IsHorz();
}

BOOL CControlBar::IsVisible() const { return (GetStyle() & WS_VISIBLE) != 0; }

CFrameWnd* CControlBar::GetDockingFrame() const {
    if (m_pDockSite) return m_pDockSite;
    for (CWnd* w = GetParent(); w; w = w->GetParent()) {
        if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
    }
    return nullptr;
}
