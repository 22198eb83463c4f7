/*
 * Paints a button as a sunken field with its caption at the left and an arrow box at the right.
 * Create forces the owner-draw type, so painting arrives at DrawItem, which passes it to the
 * static DrawDropDownField. That routine keeps no state: it works from the window and the draw
 * request alone.
 */
#include "DropDownButton.h"

#include "DC.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDropDownButton, CButton)

BOOL CDropDownButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The type bits hold one number, not flags, so the old type is cleared first: BS_AUTO3STATE
    // (6) ORed with BS_OWNERDRAW (0xB) would give 0xF.
    return CButton::Create(lpszCaption, (dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, pParentWnd, nID);
}

void CDropDownButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) { DrawDropDownField(this, lpDIS); }

void CDropDownButton::DrawDropDownField(CWnd* pWnd, LPDRAWITEMSTRUCT lpDIS) {
    CDC* dc = lpDIS->hDC;
    const BOOL disabled = !pWnd->IsWindowEnabled() || (lpDIS->itemState & ODS_DISABLED);
    const BOOL pressed = (lpDIS->itemState & ODS_SELECTED) != 0;
    CRect rc = lpDIS->rcItem;
    dc->DrawEdge(&rc, EDGE_SUNKEN, BF_RECT);
    rc.DeflateRect(2, 2);
    const COLORREF field = GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW);
    dc->FillSolidRect(&rc, field);

    CRect arrow = rc;
    // A field narrower than 16 pixels gives all its width to the arrow box.
    arrow.left = std::max(rc.left, rc.right - 16);
    CRect text(rc.left, rc.top, arrow.left - 1, rc.bottom);
    text.DeflateRect(1, 1);
    if (lpDIS->itemState & ODS_FOCUS) dc->DrawFocusRect(&text);
    text.DeflateRect(2, 1);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkColor(field);
    dc->SetBkMode(OPAQUE);
    if (CFont* f = pWnd->GetFont()) dc->SelectObject(f);
    dc->DrawText(pWnd->GetWindowText(), &text, DT_SINGLELINE | DT_VCENTER);

    if (pressed) {
        CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
        dc->FrameRect(&arrow, &shadow);
        arrow.DeflateRect(1, 1);
        dc->FillSolidRect(&arrow, GetSysColor(COLOR_BTNFACE));
        // With the box's edges already drawn in by 1, these offsets move the arrow one pixel right
        // and down from its raised place: in a box 20 high its middle row is 11 instead of 10.
        arrow.left += 1;
        arrow.top += 3;
    } else {
        CBrush face(GetSysColor(COLOR_BTNFACE));
        dc->FrameRect(&arrow, &face);
        arrow.left += 1;
        arrow.top += 1;
        // The system's push-button frame: a raised edge around a button-face field.
        CRect push = arrow;
        dc->DrawEdge(&push, EDGE_RAISED, BF_RECT);
        push.DeflateRect(2, 2);
        dc->FillSolidRect(&push, GetSysColor(COLOR_BTNFACE));
    }
    const int L = arrow.left;
    const int M = arrow.top + (arrow.bottom - arrow.top) / 2;
    CPen pen(PS_SOLID, 1, disabled ? GetSysColor(COLOR_BTNSHADOW) : RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    // LineTo leaves out its end point, so the four rows are 7, 5, 3 and 1 pixels wide.
    for (int i = 0; i < 4; ++i) {
        dc->MoveTo(L + 3 + i, M + i - 2);
        dc->LineTo(L + 10 - i, M + i - 2);
        if (disabled) dc->SetPixel(L + 10 - i, M + i - 1, RGB(255, 255, 255));
    }
    dc->SelectObject(old);
}
