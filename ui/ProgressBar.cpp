#include "ProgressBar.h"

#include "DC.h"
#include "FrameWnd.h"
#include "Log.h"
#include "ResourceData.h"
#include "StatusBar.h"
#include "WinApp.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CProgressBar, CProgressCtrl)

namespace {
constexpr COLORREF kDefaultColour = 0xFF000000;
constexpr UINT kIdleText = 57345;  // "就绪"
}  // namespace

CProgressBar::CProgressBar() = default;

CProgressBar::CProgressBar(LPCTSTR lpszMessage, int nSize, int nMaxValue, BOOL bSmooth, int nPane) {
    Create(lpszMessage, nSize, nMaxValue, bSmooth, nPane);
}

CProgressBar::~CProgressBar() { Remove(); }

CStatusBar* CProgressBar::FindStatusBar() const {
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr) return nullptr;
    if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, main)) {
        if (auto* bar = DYNAMIC_DOWNCAST(CStatusBar, frame->GetMessageBar())) return bar;
    }
    return DYNAMIC_DOWNCAST(CStatusBar, main->GetDlgItem(AFX_IDW_STATUS_BAR));
}

BOOL CProgressBar::Create(LPCTSTR lpszMessage, int nSize, int nMaxValue, BOOL bSmooth, int nPane) {
    CStatusBar* bar = FindStatusBar();
    if (bar == nullptr) {
        CLog::LogString(0, "CProgressBar::Create no status bar");
        return FALSE;
    }
    CRect pane;
    bar->GetItemRect(nPane, &pane);
    if (!CProgressCtrl::Create(WS_CHILD | WS_VISIBLE | (bSmooth ? PBS_SMOOTH : 0), pane, bar, 1)) {
        CLog::LogString(0, "CProgressBar::Create window creation failed");
        return FALSE;
    }
    SetRange32(0, nMaxValue);
    CProgressCtrl::SetStep(1);
    m_message = lpszMessage ? lpszMessage : "";
    m_share = nSize;
    m_pane = nPane;
    m_oldText = bar->GetPaneText(nPane);
    m_lastRect = CRect();
    Reposition();
    return TRUE;
}

CRect CProgressBar::CalcBarRect(const CRect& pane, int textWidth, int spaceWidth, BOOL bHasMessage, int nShare) {
    CRect rc = pane;
    if (bHasMessage) rc.left += textWidth + 4 * spaceWidth;
    rc.right -= (100 - nShare) * (rc.right - rc.left) / 100;
    if (rc.right < rc.left) rc.right = rc.left;
    const int cut = rc.Height() / 10;
    rc.top += cut;
    rc.bottom -= cut;
    return rc;
}

BOOL CProgressBar::Reposition() {
    if (!m_hWnd) return FALSE;
    CStatusBar* bar = FindStatusBar();
    if (bar == nullptr) return FALSE;
    if (IsWindowVisible()) {
        bar->SetPaneText(m_pane, m_message.c_str(), TRUE);
        bar->UpdateWindow();
    }
    CClientDC dc(bar);
    CFont* old = bar->GetFont() ? dc.SelectObject(bar->GetFont()) : nullptr;
    const int text = dc.GetTextExtent(m_message).cx;
    const int space = dc.GetTextExtent(" ").cx;
    if (old) dc.SelectObject(old);
    CRect pane;
    bar->GetItemRect(m_pane, &pane);
    const CRect rc = CalcBarRect(pane, text, space, !m_message.empty(), m_share);
    if (rc != m_lastRect) {
        MoveWindow(&rc, TRUE);
        m_lastRect = rc;
    }
    return TRUE;
}

void CProgressBar::Remove() {
    if (!m_hWnd) return;
    ShowWindow(SW_HIDE);
    if (CStatusBar* bar = FindStatusBar()) {
        const std::string text = m_pane != 0 ? m_oldText : AfxLoadString(kIdleText);
        bar->SetPaneText(m_pane, text.c_str(), TRUE);
        bar->UpdateWindow();
    }
}

BOOL CProgressBar::SetLabel(LPCTSTR lpszMessage) {
    m_message = lpszMessage ? lpszMessage : "";
    return Reposition();
}

BOOL CProgressBar::SetWidthShare(int nSize) {
    m_share = nSize;
    return Reposition();
}

BOOL CProgressBar::SetBarRange(int nLower, int nUpper, int nStep) {
    if (!m_hWnd) return FALSE;
    SetRange32(nLower, nUpper);
    CProgressCtrl::SetStep(nStep);
    return TRUE;
}

int CProgressBar::SetBarPos(int nPos) {
    if (!m_hWnd) return 0;
    ShowWindow(SW_SHOW);
    return CProgressCtrl::SetPos(nPos);
}

int CProgressBar::OffsetBarPos(int nPos) {
    if (!m_hWnd) return 0;
    ShowWindow(SW_SHOW);
    return CProgressCtrl::OffsetPos(nPos);
}

int CProgressBar::SetBarStep(int nStep) {
    if (!m_hWnd) return 0;
    ShowWindow(SW_SHOW);
    return CProgressCtrl::SetStep(nStep);
}

int CProgressBar::StepBar() {
    if (!m_hWnd) return 0;
    ShowWindow(SW_SHOW);
    return CProgressCtrl::StepIt();
}

// The native bar keeps the desktop's colours; the values are kept and answered.
COLORREF CProgressBar::SetBarColor(COLORREF clrBar) {
    if (!m_hWnd) return kDefaultColour;
    const COLORREF old = m_barColor;
    m_barColor = clrBar;
    return old;
}

COLORREF CProgressBar::SetBackColor(COLORREF clrBk) {
    if (!m_hWnd) return kDefaultColour;
    const COLORREF old = m_backColor;
    m_backColor = clrBk;
    return old;
}
