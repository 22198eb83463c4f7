/*
 * Draws a flat border over a combo box, changes it with mouse and focus, and completes typed text
 * from the list. Mouse and focus handlers set flags; UpdateBorder, run by the timer, turns them
 * into a border state, and DrawBorderIn does the painting. m_raisedShown remembers whether the
 * raised border is up, so that a tick without a change draws nothing. For completion,
 * PreTranslateMessage notes Delete and Backspace before the edit sees them, and OnEditUpdate reads
 * that note.
 */
#include "XTFlatComboBox.h"

#include "DC.h"
#include "SysColors.h"

IMPLEMENT_DYNAMIC(CXTFlatComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CXTFlatComboBox, CComboBox)
    ON_CONTROL_REFLECT(CBN_EDITUPDATE, OnEditUpdate)
    ON_CONTROL_REFLECT(CBN_SETFOCUS, OnSetFocusNotify)
    ON_CONTROL_REFLECT(CBN_KILLFOCUS, OnKillFocusNotify)
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CXTFlatComboBox::CXTFlatComboBox()
    : m_thumbWidth(GetSystemMetrics(SM_CXHTHUMB)),
      m_highlight(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_shadow(GetSysColor(COLOR_BTNSHADOW)),
      m_face(GetSysColor(COLOR_BTNFACE)) {}

CXTFlatComboBox::~CXTFlatComboBox() = default;

// The colours are cached at construction, so they must be read again here or the border would keep
// the old scheme.
void CXTFlatComboBox::OnSysColorChange() {
    CWnd::OnSysColorChange();
    m_highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_shadow = GetSysColor(COLOR_BTNSHADOW);
    m_face = GetSysColor(COLOR_BTNFACE);
}

// Compares in screen coordinates and looks at the rectangle only, so the cursor also counts as
// over the control where another window covers it.
BOOL CXTFlatComboBox::IsCursorOver() const {
    CPoint pt;
    GetCursorPos(&pt);
    CRect rc;
    GetWindowRect(&rc);
    return rc.PtInRect(pt);
}

// Works inwards: an outer frame in the given colours, an inner frame, then the drop button's edge
// at the right. For a client of 100 by 20 and a thumb width of 17, two deflations leave 2,2 to
// 98,18 and the button spans x 81 to 98.
void CXTFlatComboBox::DrawBorderIn(CDC* pDC, const CRect& client, int nState, COLORREF tl, COLORREF br) {
    CRect rc = client;
    pDC->Draw3dRect(&rc, tl, br);
    rc.DeflateRect(1, 1);
    // Without a window the control counts as enabled, so the border can be drawn on any device
    // context.
    const BOOL enabled = !m_hWnd || IsWindowEnabled();
    const COLORREF inner = enabled ? m_face : m_highlight;
    pDC->Draw3dRect(&rc, inner, inner);
    rc.DeflateRect(1, 1);
    CRect drop(rc.right - m_thumbWidth, rc.top, rc.right, rc.bottom);
    pDC->Draw3dRect(&drop, m_face, m_face);
    drop.DeflateRect(1, 1);
    pDC->Draw3dRect(&drop, m_face, m_face);
    if (!enabled) return;
    // Gives back the height but not the width: in the example the state's edge covers x 82 to 97
    // and y 2 to 18.
    drop.InflateRect(0, 1);
    switch (nState) {
    case Flat: {
        pDC->Draw3dRect(&drop, m_highlight, m_highlight);
        CRect wider = drop;
        wider.left -= 1;
        pDC->Draw3dRect(&wider, m_highlight, m_highlight);
        break;
    }
    case Raised: pDC->Draw3dRect(&drop, m_highlight, m_shadow); break;
    case Pressed:
        // The one-pixel shift together with the swapped colours makes the button look pushed in.
        drop.OffsetRect(1, 1);
        pDC->Draw3dRect(&drop, m_shadow, m_highlight);
        break;
    default: break;
    }
}

void CXTFlatComboBox::DrawBorder(CDC* pDC, int nState, COLORREF tl, COLORREF br) {
    CRect client;
    GetClientRect(&client);
    DrawBorderIn(pDC, client, nState, tl, br);
}

void CXTFlatComboBox::Draw(int nState, COLORREF tl, COLORREF br) {
    if (!m_hWnd) return;
    CClientDC dc(this);
    DrawBorder(&dc, nState, tl, br);
}

// A press outranks hover and focus.
void CXTFlatComboBox::UpdateBorder() {
    if (!m_flat) return;
    if (m_pressed) {
        KillTimer(1);
        if (m_raisedShown) {
            Draw(Pressed, m_shadow, m_highlight);
            // Cleared so that the raised border is drawn anew once the button is up and the mouse
            // or focus still holds.
            m_raisedShown = FALSE;
        }
    } else if (IsCursorOver() || m_focused) {
        if (!m_raisedShown) {
            m_raisedShown = TRUE;
            Draw(Raised, m_shadow, m_highlight);
        }
    } else {
        KillTimer(1);
        if (m_raisedShown) {
            Draw(Flat, m_face, m_face);
            m_raisedShown = FALSE;
        }
    }
}

void CXTFlatComboBox::OnTimer(UINT_PTR) { UpdateBorder(); }

void CXTFlatComboBox::OnLButtonDown(UINT nFlags, CPoint point) {
    // Set before the base handler, so a border update during its work already sees the press.
    m_pressed = TRUE;
    CWnd::OnLButtonDown(nFlags, point);
}

void CXTFlatComboBox::OnLButtonUp(UINT nFlags, CPoint point) {
    m_pressed = FALSE;
    Invalidate();
    CWnd::OnLButtonUp(nFlags, point);
}

void CXTFlatComboBox::OnSetFocusNotify() {
    m_focused = TRUE;
    Draw(Raised, m_shadow, m_highlight);
}

void CXTFlatComboBox::OnKillFocusNotify() {
    m_focused = FALSE;
    Draw(Flat, m_face, m_face);
}

// Holds m_suppress from key down to key up. The edit's update notice arrives in between, and
// completing then would put back the text just deleted.
BOOL CXTFlatComboBox::PreTranslateMessage(MSG* pMsg) {
    // Delete and Backspace never complete; the keys themselves go on to the edit.
    if (m_autoComplete && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) &&
        (pMsg->wParam == VK_DELETE || pMsg->wParam == VK_BACK))
        m_suppress = pMsg->message == WM_KEYDOWN;
    return CComboBox::PreTranslateMessage(pMsg);
}

void CXTFlatComboBox::OnEditUpdate() {
    if (!m_autoComplete || m_suppress) return;
    // Read before SelectString, which replaces the edit's text with the entry it finds.
    const std::string typed = GetWindowText();
    if (typed.empty()) return;
    const DWORD sel = GetEditSel();
    const bool valid = static_cast<LONG>(sel) != CB_ERR;
    const int start = LOWORD(sel), end = HIWORD(sel);
    // Searches the whole list for an entry that begins with the typed text. Without a match the
    // text and caret are put back as they were.
    if (SelectString(-1, typed.c_str()) == CB_ERR) {
        SetWindowText(typed.c_str());
        if (valid) SetEditSel(start, end);
    }
    // With the caret inside the text, only its position is restored. At the end, the completed
    // part is selected so the next key overwrites it: typing "ab" with "abcd" in the list leaves
    // "cd" selected.
    if (valid && end < static_cast<int>(typed.size())) SetEditSel(start, end);
    else SetEditSel(static_cast<int>(typed.size()), -1);
}
