/*
 * Pops up a one-line window over text too wide for its rectangle and passes on the input that
 * reaches it. Show measures the text, keeps string, font and colours in members and places the
 * window; OnPaint draws later from those members, so they must be set before the window appears.
 * The mouse handlers hide the tip first and forward afterwards, because a visible tip would itself
 * be the window found under the pointer. Keys go straight to the parent, and without a parent Show
 * does nothing.
 */
#include "TitleTip.h"

#include "DC.h"
#include "Log.h"
#include "Messages.h"
#include "Sync.h"
#include "SysColors.h"

IMPLEMENT_DYNAMIC(CGridTitleTip, CWnd)

BEGIN_MESSAGE_MAP(CGridTitleTip, CWnd)
    ON_WM_MOUSEMOVE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {
constexpr LPCTSTR kTitleTipClassName = "ZTitleTip";
}  // namespace

// The double-click time is read once, so a later change of the system setting does not reach a tip
// that already exists.
CGridTitleTip::CGridTitleTip() : m_dwDblClickMsecs(GetDoubleClickTime()) {
    WNDCLASS wc{};
    // Once a tip has registered the class, later ones find it by name; registering the same name
    // twice would fail.
    if (!GetClassInfo(kTitleTipClassName, &wc)) {
        wc.style = CS_SAVEBITS;
        wc.hCursor = LoadStandardCursor(IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
        wc.lpszClassName = kTitleTipClassName;
        if (!RegisterClass(&wc)) CLog::LogString(0, "CGridTitleTip::CGridTitleTip RegisterClass failed");
    }
}

CGridTitleTip::~CGridTitleTip() {
    if (m_hWnd) DestroyWindow();
}

BOOL CGridTitleTip::Create(CWnd* pParentWnd) {
    // While the window exists, a further call keeps it and its present parent, even if another
    // parent is passed.
    if (m_bCreated && m_hWnd) return TRUE;
    m_pParentWnd = pParentWnd;
    m_bCreated = CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTitleTipClassName, nullptr, WS_BORDER | WS_POPUP,
                          CRect(0, 0, 1, 1), pParentWnd, 0);
    return m_bCreated;
}

BOOL CGridTitleTip::DestroyWindow() {
    m_bCreated = FALSE;
    return CWnd::DestroyWindow();
}

void CGridTitleTip::Show(CRect rectTitle, LPCTSTR lpszTitleText, int xoffset, LPRECT lpHoverRect,
                         const LOGFONT* lpLogFont, COLORREF crTextClr, COLORREF crBackClr) {
    if (!m_pParentWnd || !m_pParentWnd->GetSafeHwnd()) return;
    if (!m_hWnd && !Create(m_pParentWnd)) return;
    // A visible tip is left as it is, so showing another text needs a Hide first.
    if (rectTitle.IsRectEmpty() || IsWindowVisible()) return;

    m_rectHoverParent = lpHoverRect ? CRect(*lpHoverRect) : rectTitle;
    // PtInRect leaves out the right and bottom edges, so both grow by one: with a right edge of
    // 100 moved to 101, x = 100 still counts as inside.
    m_rectHoverParent.right++;
    m_rectHoverParent.bottom++;
    // A tip of a window that is not in use would pop up over whatever the user does now.
    if (!CWnd::GetFocus()) return;

    m_strText = std::string(" ") + (lpszTitleText ? lpszTitleText : "") + " ";
    if (m_bOwnFont) {
        m_font.DeleteObject();
        m_bOwnFont = FALSE;
    }
    if (lpLogFont) m_bOwnFont = m_font.CreateFontIndirect(lpLogFont);

    CClientDC dc(m_pParentWnd);
    CFont* pFont = m_bOwnFont ? &m_font : m_pParentWnd->GetFont();
    CFont* pOld = pFont ? dc.SelectObject(pFont) : nullptr;
    const CSize size = dc.GetTextExtent(m_strText);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    if (pOld) dc.SelectObject(pOld);
    const int overhang = static_cast<int>(tm.tmOverhang);
    // For a title from 0 to 100, xoffset 4 and no overhang, a text 88 wide fits (96 >= 96) and one
    // 89 wide gets a tip. The width includes the two added spaces.
    if (rectTitle.right - xoffset >= rectTitle.left + 2 * xoffset + size.cx + overhang) return;  // it fits

    m_crText = crTextClr;
    m_crBack = crBackClr;
    CRect rectDisplay = rectTitle;
    m_pParentWnd->ClientToScreen(&rectDisplay);
    rectDisplay.left += xoffset;
    rectDisplay.right = rectDisplay.left + size.cx + overhang + xoffset;
    // The hover area in the tip's own coordinates, for the pointer that rests on the tip.
    CRect hoverScreen = m_rectHoverParent;
    m_pParentWnd->ClientToScreen(&hoverScreen);
    m_rectHover = hoverScreen;
    // With no hover rectangle given and xoffset 4, the left edge becomes -4, as the tip starts 4
    // pixels inside the title.
    m_rectHover.OffsetRect(-rectDisplay.left, -rectDisplay.top);
    SetWindowPos(nullptr, rectDisplay.left, rectDisplay.top, rectDisplay.Width(), rectDisplay.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // SW_SHOWNA, like SWP_NOACTIVATE above, shows the tip without activating it, so the keyboard
    // focus stays where it was.
    ShowWindow(SW_SHOWNA);
    Invalidate();
}

void CGridTitleTip::Hide() {
    if (!m_hWnd) return;
    if (CWnd::GetCapture() == this) ReleaseCapture();
    ShowWindow(SW_HIDE);
}

void CGridTitleTip::OnPaint() {
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    CBrush back(m_crBack != CLR_DEFAULT ? m_crBack : GetSysColor(COLOR_INFOBK));
    dc.FillRect(&rect, &back);
    // Must be the same choice of font as in Show, or the text would not match the width measured
    // there.
    CFont* pFont = m_bOwnFont ? &m_font : (m_pParentWnd ? m_pParentWnd->GetFont() : nullptr);
    CFont* pOld = pFont ? dc.SelectObject(pFont) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText != CLR_DEFAULT ? m_crText : GetSysColor(COLOR_INFOTEXT));
    dc.TextOut(0, 0, m_strText);
    if (pOld) dc.SelectObject(pOld);
}

void CGridTitleTip::ForwardToWindowBelow(UINT message, WPARAM wParam, CPoint ptScreen) {
    CWnd* pWnd = CWnd::WindowFromPoint(ptScreen);
    if (!pWnd || pWnd == this) pWnd = m_pParentWnd;
    if (!pWnd || !pWnd->GetSafeHwnd()) return;
    CPoint pt = ptScreen;
    pWnd->ScreenToClient(&pt);
    pWnd->PostMessage(message, wParam, MAKELPARAM(pt.x, pt.y));
}

void CGridTitleTip::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_rectHover.PtInRect(point)) return;
    Hide();
    // Hiding does not destroy the window, so its coordinates can still be converted here.
    ClientToScreen(&point);
    ForwardToWindowBelow(WM_MOUSEMOVE, nFlags, point);
}

BOOL CGridTitleTip::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->hwnd != m_hWnd) return CWnd::PreTranslateMessage(pMsg);
    switch (pMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        Hide();
        if (m_pParentWnd) m_pParentWnd->PostMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        Hide();
        UINT message = pMsg->message;
        if (message != WM_RBUTTONDOWN && message != WM_MBUTTONDOWN) {
            // Two presses on the tip within the double-click time reach the cell as a double click.
            const DWORD now = GetTickCount();
            // With a limit of 500 ms, presses at 1000 and 1300 give a single and a double click.
            // The stored time is then reset to 0xFFFFFFFF, so a third press at 1500 starts afresh.
            message = (m_dwLastLButtonDown != 0xFFFFFFFF && now - m_dwLastLButtonDown < m_dwDblClickMsecs)
                          ? WM_LBUTTONDBLCLK
                          : WM_LBUTTONDOWN;
            m_dwLastLButtonDown = message == WM_LBUTTONDBLCLK ? 0xFFFFFFFF : now;
        }
        CPoint pt(LOWORD(pMsg->lParam), HIWORD(pMsg->lParam));
        ClientToScreen(&pt);
        ForwardToWindowBelow(message, pMsg->wParam, pt);
        return TRUE;
    }
    default: break;
    }
    return CWnd::PreTranslateMessage(pMsg);
}
