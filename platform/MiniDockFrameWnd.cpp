#include "MiniDockFrameWnd.h"

#include "FrameWnd.h"
#include "Log.h"

IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CWnd)
    ON_WM_CLOSE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() = default;
CMiniDockFrameWnd::~CMiniDockFrameWnd() = default;

BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle) {
    const RECT r{0, 0, 100, 100};
    // A tool window owned by the frame: it stays above it and has no taskbar entry.
    if (!CreateEx(WS_EX_TOOLWINDOW, nullptr, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, r, pParent, 0)) {
        CLog::LogString(0, "CMiniDockFrameWnd::Create window creation failed");
        return FALSE;
    }
    if (!m_wndDockBar.Create(this, (dwBarStyle & CBRS_ALIGN_ANY) | CBRS_FLOATING, AFX_IDW_DOCKBAR_FLOAT)) {
        CLog::LogString(0, "CMiniDockFrameWnd::Create dock bar creation failed");
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
    if (!m_hWnd || !m_wndDockBar.m_hWnd) return;
    const CSize size = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
    const int cx = size.cx >= AFX_STRETCH_LENGTH ? 0 : size.cx;
    // The caption is the bar's own text; the window is as big as the bar wants.
    for (CControlBar* b : m_wndDockBar.m_arrBars) {
        if (b && b->m_hWnd) {
            SetWindowText(b->GetWindowText().c_str());
            const CSize bs = b->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH);
            CRect rc;
            GetWindowRect(&rc);
            CRect client;
            GetClientRect(&client);
            SetWindowPos(nullptr, 0, 0, std::max<int>(cx, bs.cx) + (rc.Width() - client.Width()),
                         bs.cy + (rc.Height() - client.Height()), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
    }
}

void CMiniDockFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (m_wndDockBar.m_hWnd) {
        m_wndDockBar.MoveWindow(0, 0, cx, cy);
        m_wndDockBar.LayoutBars(cx);
    }
}

void CMiniDockFrameWnd::OnClose() {
    // Closing a floating bar hides it; the bar stays in the frame's list.
    for (CControlBar* b : m_wndDockBar.m_arrBars) {
        if (b && b->m_hWnd) b->ShowWindow(SW_HIDE);
    }
    ShowWindow(SW_HIDE);
}

void CMiniDockFrameWnd::PostNcDestroy() { delete this; }
