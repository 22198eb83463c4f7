#include "MiniDockFrameWnd.h"

#include "DockContext.h"
#include "FrameWnd.h"
#include "Log.h"
#include "SysColors.h"
#include "qt/WndPrivate.h"

IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CWnd)
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
    ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
    ON_MESSAGE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
    ON_MESSAGE(WM_ENTERSIZEMOVE, OnEnterSizeMove)
    ON_MESSAGE(WM_EXITSIZEMOVE, OnExitSizeMove)
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() = default;
CMiniDockFrameWnd::~CMiniDockFrameWnd() = default;

BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle) {
    const RECT r{0, 0, 100, 100};
    // A tool window owned by the frame: it stays above it and has no taskbar entry.
    if (!CreateEx(WS_EX_TOOLWINDOW, nullptr, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | MFS_4THICKFRAME,
                  r, pParent, 0)) {
        CLog::LogString(0, "CMiniDockFrameWnd::Create window creation failed");
        return FALSE;
    }
    AfxUseOwnFrame(this);
    if (!m_wndDockBar.Create(this, (dwBarStyle & CBRS_ALIGN_ANY) | CBRS_FLOATING, AFX_IDW_DOCKBAR_FLOAT)) {
        CLog::LogString(0, "CMiniDockFrameWnd::Create dock bar creation failed");
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CMiniDockFrameWnd::CalcBorders(LPRECT lpClientRect, DWORD dwStyle) {
    if (lpClientRect == nullptr) return;
    const int f = (dwStyle & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : 0;
    lpClientRect->left -= f;
    lpClientRect->right += f;
    lpClientRect->bottom += f;
    lpClientRect->top -= f + ((dwStyle & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYSMCAPTION) : 0);
}

CControlBar* CMiniDockFrameWnd::FirstBar() const {
    for (CControlBar* b : m_wndDockBar.m_arrBars) {
        if (b != nullptr && b->m_hWnd) return b;
    }
    return nullptr;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
    if (!m_hWnd || !m_wndDockBar.m_hWnd) return;
    const CSize size = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
    const int cx = size.cx >= AFX_STRETCH_LENGTH ? 0 : size.cx;
    // The caption is the bar's own text; the window is as big as the bar wants.
    if (CControlBar* b = FirstBar()) {
        SetWindowText(b->GetWindowText().c_str());
        const CSize bs = b->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH);
        CRect rc;
        GetWindowRect(&rc);
        CRect client;
        GetClientRect(&client);
        SetWindowPos(nullptr, 0, 0, std::max<int>(cx, bs.cx) + (rc.Width() - client.Width()),
                     bs.cy + (rc.Height() - client.Height()), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CMiniDockFrameWnd::OnNcHitTest(WPARAM wParam, LPARAM lParam) {
    const auto hit = static_cast<int>(CWnd::DefWindowProc(WM_NCHITTEST, wParam, lParam));
    if (!(GetStyle() & MFS_4THICKFRAME)) return hit;
    if (hit != HTTOPLEFT && hit != HTTOPRIGHT && hit != HTBOTTOMLEFT && hit != HTBOTTOMRIGHT) return hit;
    // Four sides only: a corner sizes as the edge the point lies on, the side edge
    // where it lies on both.
    CRect rc;
    GetWindowRect(&rc);
    const int x = GET_X_LPARAM(lParam), f = GetSystemMetrics(SM_CXFRAME);
    if (x < rc.left + f) return HTLEFT;
    if (x >= rc.right - f) return HTRIGHT;
    return (hit == HTTOPLEFT || hit == HTTOPRIGHT) ? HTTOP : HTBOTTOM;
}

LRESULT CMiniDockFrameWnd::OnNcLButtonDown(WPARAM wParam, LPARAM lParam) {
    // The caption drags the bar itself, which may dock again on the way.
    if (static_cast<int>(wParam) == HTCAPTION) {
        CControlBar* bar = FirstBar();
        if (bar != nullptr && bar->m_pDockContext != nullptr) {
            bar->m_pDockContext->StartDrag(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            return 0;
        }
    }
    return CWnd::DefWindowProc(WM_NCLBUTTONDOWN, wParam, lParam);
}

LRESULT CMiniDockFrameWnd::OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam) {
    // A double click on the caption docks the bar where it was last docked.
    if (static_cast<int>(wParam) == HTCAPTION) {
        CControlBar* bar = FirstBar();
        if (bar != nullptr && bar->m_pDockContext != nullptr) {
            bar->m_pDockContext->ToggleDocking();
            return 0;
        }
    }
    return CWnd::DefWindowProc(WM_NCLBUTTONDBLCLK, wParam, lParam);
}

LRESULT CMiniDockFrameWnd::OnEnterSizeMove(WPARAM, LPARAM) {
    m_bSizing = TRUE;
    return 0;
}

LRESULT CMiniDockFrameWnd::OnExitSizeMove(WPARAM, LPARAM) {
    m_bSizing = FALSE;
    // The bar may not go below its own minimum: the frame fits it again.
    RecalcLayout();
    return 0;
}

void CMiniDockFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (!m_wndDockBar.m_hWnd) return;
    // While the user sizes the frame, a bar of dynamic size takes the new size as
    // its floating size, in both directions (one of them unchanged at an edge).
    if (m_bSizing) {
        CControlBar* b = FirstBar();
        if (b != nullptr && (b->GetBarStyle() & CBRS_SIZE_DYNAMIC)) {
            b->CalcDynamicLayout(cx, LM_HORZ);
            b->CalcDynamicLayout(cy, LM_HORZ | LM_LENGTHY);
        }
    }
    m_wndDockBar.MoveWindow(0, 0, cx, cy);
    m_wndDockBar.LayoutBars(cx);
}

void CMiniDockFrameWnd::OnClose() {
    // Closing a floating bar hides it; the bar stays in the frame's list.
    for (CControlBar* b : m_wndDockBar.m_arrBars) {
        if (b && b->m_hWnd) b->ShowWindow(SW_HIDE);
    }
    ShowWindow(SW_HIDE);
}

void CMiniDockFrameWnd::PostNcDestroy() { delete this; }
