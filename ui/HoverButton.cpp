/*
 * Draws one of three equal cells of a copied strip picture, chosen by the owner-draw state and the
 * hover flag. The first mouse move starts tracking, whose hover and leave messages set and clear
 * that flag. For two particular captions a press also starts a timer, and each tick sends the
 * matching playback command to the parent until release or leave. The tip window is made on first
 * need, because it requires the button's own window to exist.
 */
#include "HoverButton.h"

#include "ControlTip.h"
#include "DC.h"
#include "Log.h"
#include "ResourceData.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CHoverButton, CButton)

BEGIN_MESSAGE_MAP(CHoverButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
constexpr UINT_PTR kRepeatTimer = 108;
constexpr UINT kRepeatMs = 200;
}  // namespace

CHoverButton::CHoverButton() = default;
CHoverButton::~CHoverButton() = default;

BOOL CHoverButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The caller's button type bits are replaced, since DrawItem is called only for an owner-drawn
    // button.
    return CButton::Create(lpszCaption, (dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, pParentWnd, nID);
}

BOOL CHoverButton::SetStripBitmap(const CBitmap& strip) {
    const CSize size = strip.GetSize();
    CBitmap copy;
    const std::vector<BYTE> bits = strip.GetBits(32, false);
    if (size.cx <= 0 || size.cy <= 0 || !copy.CreateBitmap(size.cx, size.cy, 1, 32, bits.data())) {
        CLog::LogString(0, "CHoverButton::SetStripBitmap empty picture");
        return FALSE;
    }
    // The old strip is freed only after the copy succeeded, so a failed call keeps the previous
    // picture. Detach hands the new handle to m_strip; otherwise the local copy would delete it on
    // return.
    m_strip.DeleteObject();
    m_strip.Attach(copy.Detach());
    // A strip 72 pixels wide gives cells of 24; a remainder of the division is never drawn.
    m_cellWidth = size.cx / 3;
    m_cellHeight = size.cy;
    if (m_hWnd) SetWindowPos(nullptr, 0, 0, m_cellWidth, m_cellHeight, SWP_NOMOVE | SWP_NOZORDER);
    return TRUE;
}

BOOL CHoverButton::LoadBitmap(UINT nIDBitmap) {
    CBitmap bmp;
    if (!bmp.LoadBitmap(nIDBitmap)) {
        CLog::LogString(0, "CHoverButton::LoadBitmap picture missing");
        return TRUE;
    }
    SetStripBitmap(bmp);
    return TRUE;
}

BOOL CHoverButton::EnsureToolTip() {
    if (m_toolTip.GetSafeHwnd()) return TRUE;
    if (!m_hWnd) return FALSE;
    // A new tip stays quiet until a text is set and activated.
    if (!CreateControlTip(m_toolTip, this)) {
        CLog::LogString(0, "CHoverButton::EnsureToolTip tip window not created");
        return FALSE;
    }
    return TRUE;
}

void CHoverButton::SetToolTipText(const std::string& text, BOOL bActivate) {
    // Kept even when no tip window can be made, so GetToolTipText still reports it.
    m_tipText = text;
    if (!EnsureToolTip()) return;
    SetControlTipText(m_toolTip, this, text);
    m_toolTip.Activate(bActivate);
}

void CHoverButton::SetToolTipText(UINT nId, BOOL bActivate) {
    const std::string text = AfxLoadString(nId);
    if (text.empty()) return;
    SetToolTipText(text, bActivate);
}

void CHoverButton::ActivateToolTip(BOOL bActivate) {
    if (m_toolTip.GetSafeHwnd() && m_toolTip.GetToolCount() > 0) m_toolTip.Activate(bActivate);
}

BOOL CHoverButton::PreTranslateMessage(MSG* pMsg) {
    // Clicks on the native button reach the handlers through here.
    if (pMsg->hwnd == m_hWnd && (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP)) {
        CPoint pt(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
        if (pMsg->message == WM_LBUTTONDOWN) OnLButtonDown(static_cast<UINT>(pMsg->wParam), pt);
        else OnLButtonUp(static_cast<UINT>(pMsg->wParam), pt);
    }
    if (EnsureToolTip()) m_toolTip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

void CHoverButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    if (!m_strip.GetSafeHandle()) return;
    CDC mem;
    mem.CreateCompatibleDC(lpDIS->hDC);
    CBitmap* old = mem.SelectObject(&m_strip);
    int cell = 0;
    // Pressed wins over hover. With 24-pixel cells, hover copies from x = 48.
    if (lpDIS->itemState & ODS_SELECTED) cell = 1;
    else if (m_bHover) cell = 2;
    lpDIS->hDC->BitBlt(0, 0, m_cellWidth, m_cellHeight, &mem, cell * m_cellWidth, 0, SRCCOPY);
    mem.SelectObject(old);
}

void CHoverButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_bTracking) {
        // The hover time of 1 ms lights the button almost at once. Windows drops the leave request
        // once it has been delivered, so OnMouseLeave clears m_bTracking to let the next move ask
        // again.
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, m_hWnd, 1};
        m_bTracking = TrackMouseEvent(&tme);
    }
    CWnd::OnMouseMove(nFlags, point);
}

LRESULT CHoverButton::OnMouseHover(WPARAM, LPARAM) {
    m_bHover = TRUE;
    Invalidate();
    return 0;
}

LRESULT CHoverButton::OnMouseLeave(WPARAM, LPARAM) {
    StopRepeat();
    m_repeatMode = 0;
    m_bTracking = FALSE;
    m_bHover = FALSE;
    Invalidate();
    return 0;
}

void CHoverButton::StopRepeat() {
    if (m_bTimerRunning) {
        KillTimer(kRepeatTimer);
        m_bTimerRunning = FALSE;
    }
}

void CHoverButton::OnLButtonDown(UINT, CPoint) {
    const std::string caption = GetWindowText();
    if (caption == "快进") m_repeatMode = 1;
    else if (caption == "快退") m_repeatMode = 2;
    // The running flag keeps a second call during the same press from setting the timer again.
    if (m_repeatMode != 0 && !m_bTimerRunning) {
        SetTimer(kRepeatTimer, kRepeatMs);
        m_bTimerRunning = TRUE;
    }
}

void CHoverButton::OnLButtonUp(UINT, CPoint) {
    m_repeatMode = 0;
    StopRepeat();
}

void CHoverButton::OnTimer(UINT_PTR nIDEvent) {
    // The panels step through their fast-forward and rewind commands, so any
    // parent that handles 1230 / 1231 repeats, and any other ignores it.
    if (nIDEvent == kRepeatTimer && m_repeatMode != 0) {
        if (CWnd* parent = GetParent()) {
            const UINT id = m_repeatMode == 1 ? ID_PLAYBACK_FASTFORWARD : ID_PLAYBACK_REWIND;
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        }
    }
    CWnd::OnTimer(nIDEvent);
}
