/*
 * Turns an owner-drawn button into a text link. A click, or Enter pressed and released on the
 * link, leads to OpenLink, which builds the address, checks it and passes it to one launcher
 * shared by all links; the parent is told when nothing was opened. Mouse tracking sets the hover
 * flag, which selects the colour and the underline in DrawItem and switches the tip on and off.
 * The tip window is created only when a text or colour is first set while the link has a window.
 */
#include "HyperLink.h"

#include "ControlTip.h"
#include "DC.h"
#include "Log.h"
#include "Process.h"
#include "SysColors.h"
#include "UrlRules.h"

IMPLEMENT_DYNAMIC(CHyperLink, CButton)

BEGIN_MESSAGE_MAP(CHyperLink, CButton)
    ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
    ON_WM_SETCURSOR()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

namespace {
CHyperLink::Launcher& TheLauncher() {
    // A function-local static is built on first use, so the launcher is ready whenever it is first
    // called.
    static CHyperLink::Launcher launcher = [](const std::string& url) -> BOOL { return process::OpenWithDesktop(url); };
    return launcher;
}
}  // namespace

void CHyperLink::SetLauncher(Launcher launcher) {
    // An empty function restores the desktop opener, so OpenLink never calls an empty
    // std::function.
    if (launcher) TheLauncher() = std::move(launcher);
    else TheLauncher() = [](const std::string& url) -> BOOL { return process::OpenWithDesktop(url); };
}

UINT CHyperLink::LinkClickedMessage() {
    // Windows assigns the number at run time and returns the same one for the same string, so a
    // parent has to compare against this value and not a constant.
    static const UINT id = RegisterWindowMessage("WM_LINK_CLICKED");
    return id;
}

CHyperLink::CHyperLink() : m_normalColor(GetSysColor(COLOR_HIGHLIGHT)), m_disabledColor(GetSysColor(COLOR_GRAYTEXT)) {}

CHyperLink::~CHyperLink() = default;

BOOL CHyperLink::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CButton::Create(lpszCaption, (dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, pParentWnd, nID);
}

// The prefix applies to the caption as well: prefix "ab" with no link set and the caption "cd"
// gives "abcd".
std::string CHyperLink::GetFullUrl() const { return m_prefix + (m_link.empty() ? GetWindowText() : m_link); }

void CHyperLink::SetColors(COLORREF normal, COLORREF hover, COLORREF visited) {
    m_normalColor = normal;
    m_hoverColor = hover;
    m_visitedColor = visited;
}

void CHyperLink::SetCaption(LPCTSTR lpszCaption) {
    SetWindowText(lpszCaption);
    FitToText();
    Invalidate();
}

void CHyperLink::FitToText() {
    if (!m_hWnd) return;
    CClientDC dc(this);
    const CSize ext = dc.GetTextExtent(GetWindowText());
    SetWindowPos(nullptr, 0, 0, ext.cx, ext.cy, SWP_NOMOVE | SWP_NOZORDER);
}

void CHyperLink::SetToolTipText(LPCTSTR lpszText) {
    const std::string text = lpszText ? lpszText : "";
    // An empty or null text falls back to the address as it is now; a later change of link, prefix
    // or caption does not update the tip.
    m_tipText = text.empty() ? GetFullUrl() : text;
    if (!EnsureToolTip()) return;
    SetControlTipText(*m_pToolTip, this, m_tipText);
}

BOOL CHyperLink::EnsureToolTip() {
    if (m_pToolTip) return TRUE;
    if (!m_hWnd) return FALSE;
    auto tip = std::make_unique<CToolTipCtrl>();
    // The tip shows only while the mouse hovers the link.
    if (!CreateControlTip(*tip, this)) {
        CLog::LogString(0, "CHyperLink::EnsureToolTip tip window not created");
        return FALSE;
    }
    // The member is set only after creation succeeded, so a non-null m_pToolTip has had its window
    // made, and a failed attempt is tried again on the next call.
    m_pToolTip = std::move(tip);
    return TRUE;
}

void CHyperLink::SetTipTextColor(COLORREF c) {
    if (EnsureToolTip()) m_pToolTip->SetTipTextColor(c);
}

void CHyperLink::SetTipBackColor(COLORREF c) {
    if (EnsureToolTip()) m_pToolTip->SetTipBkColor(c);
}

void CHyperLink::SetTipColors(COLORREF text, COLORREF back) {
    SetTipTextColor(text);
    SetTipBackColor(back);
}

COLORREF CHyperLink::CurrentTextColor() const {
    // The order decides: disabled hides hover, and hover hides visited.
    if (m_hWnd && !IsWindowEnabled()) return m_disabledColor;
    if (m_hover) return m_hoverColor;
    if (m_visited) return m_visitedColor;
    return m_normalColor;
}

void CHyperLink::OpenLink() {
    if (!m_hWnd || !IsWindowEnabled()) return;
    const std::string url = GetFullUrl();
    BOOL opened = FALSE;
    // Links open only as web addresses: local files and other protocol handlers
    // are never started from a click.
    if (IsWebAddress(url)) opened = TheLauncher()(url);
    else CLog::LogString(0, "CHyperLink::OpenLink not a web address");
    // A refused address and a failed launch both end here. The message carries the control's ID,
    // so a parent with several links can tell them apart.
    if (!opened) {
        if (CWnd* parent = GetParent()) parent->SendMessage(LinkClickedMessage(), static_cast<WPARAM>(GetDlgCtrlID()), 0);
    }
    m_visited = TRUE;
    m_hover = FALSE;
    Invalidate();
}

void CHyperLink::OnClicked() { OpenLink(); }

BOOL CHyperLink::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->hwnd == m_hWnd) {
        // Only an Enter whose key-down reached the link opens it; a Space never does.
        if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_SPACE)) {
            m_keyPressed = pMsg->wParam == VK_RETURN;
            return TRUE;
        }
        if (pMsg->message == WM_KEYUP && pMsg->wParam == VK_SPACE) return TRUE;
        if (pMsg->message == WM_KEYUP && pMsg->wParam == VK_RETURN && m_keyPressed) {
            m_keyPressed = FALSE;
            OpenLink();
            return TRUE;
        }
        // Any other message retrieved for this window between press and release cancels the
        // pending Enter.
        m_keyPressed = FALSE;
    }
    if (m_pToolTip) m_pToolTip->RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

void CHyperLink::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_tracking) {
        // One request covers a single stay of the mouse; OnMouseLeave clears the flag so the next
        // entry asks again.
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 1};
        m_tracking = TrackMouseEvent(&tme);
    }
    CWnd::OnMouseMove(nFlags, point);
}

LRESULT CHyperLink::OnMouseHover(WPARAM, LPARAM) {
    m_hover = TRUE;
    Invalidate(TRUE);
    if (ToolTipHasTool()) m_pToolTip->Activate(TRUE);
    return 0;
}

LRESULT CHyperLink::OnMouseLeave(WPARAM, LPARAM) {
    m_tracking = FALSE;
    m_hover = FALSE;
    Invalidate();
    if (ToolTipHasTool()) m_pToolTip->Activate(FALSE);
    return 0;
}

BOOL CHyperLink::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    if (nHitTest == HTCLIENT) {
        ::SetCursor(LoadStandardCursor(IDC_HAND));
        // TRUE ends the processing here; the default handling would put its own cursor back.
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CHyperLink::OnKillFocus(CWnd* pNewWnd) {
    CWnd::OnKillFocus(pNewWnd);
    // Repaints so that the focus rectangle goes away.
    Invalidate();
}

void CHyperLink::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    CDC* dc = lpDIS->hDC;
    CRect rc = lpDIS->rcItem;
    dc->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    if (lpDIS->itemState & ODS_FOCUS) dc->DrawFocusRect(&rc);
    CFont* base = GetFont();
    // Built on the first draw from the control's font, or from the stock GUI font when none is
    // set, and then reused.
    if (!m_underlineFont.GetSafeHandle()) {
        LOGFONT lf{};
        if (base) base->GetLogFont(&lf);
        else CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)))->GetLogFont(&lf);
        lf.lfUnderline = TRUE;
        m_underlineFont.CreateFontIndirect(&lf);
    }
    CFont* old = nullptr;
    if (m_hover) old = dc->SelectObject(&m_underlineFont);
    else if (base) old = dc->SelectObject(base);
    dc->SetTextColor(CurrentTextColor());
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(GetWindowText(), &rc, DT_SINGLELINE | DT_LEFT | DT_TOP);
    // The previous font goes back in, so the DC does not keep holding a font this object owns.
    if (old) dc->SelectObject(old);
}
