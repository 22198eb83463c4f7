/*
 * Paints a button with icon and caption whose look follows the mouse. In flat mode the first move
 * over it takes the mouse capture and sets the hover flag; later moves, seen even outside thanks
 * to the capture, clear the flag and give the capture up. DrawItem reads that flag with the
 * pressed, focused and disabled bits and paints in layers: background, border, icon, caption,
 * focus rectangle. The setters store one property each and can request a repaint. Icon handles are
 * owned here and freed on replacement and destruction.
 */
#include "IconButton.h"

#include "OffscreenDC.h"
#include "DC.h"
#include "SysColors.h"

IMPLEMENT_DYNAMIC(CIconButton, CButton)

BEGIN_MESSAGE_MAP(CIconButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_KILLFOCUS()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETCURSOR()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CIconButton::CIconButton() {
    // The three colour members have no initial value of their own, so these calls must stay in the
    // constructor.
    SetDefaultInactiveBkColor();
    SetDefaultActiveBkColor();
    SetDefaultActiveFgColor();
}

CIconButton::~CIconButton() {
    if (m_hIconHover) DestroyIcon(m_hIconHover);
    // Both members may hold the same handle, and the comparison keeps it from being destroyed
    // twice.
    if (m_hIconNormal && m_hIconNormal != m_hIconHover) DestroyIcon(m_hIconNormal);
    if (m_hCursor) DestroyCursor(m_hCursor);
}

BOOL CIconButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CButton::Create(lpszCaption, (dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, pParentWnd, nID);
}

void CIconButton::Repaint(BOOL bRepaint) {
    if (bRepaint && m_hWnd) Invalidate();
}

void CIconButton::SetIcon(UINT nIconHover, UINT nIconNormal, BYTE cx, BYTE cy) {
    if (m_hIconHover) DestroyIcon(m_hIconHover);
    if (m_hIconNormal && m_hIconNormal != m_hIconHover) DestroyIcon(m_hIconNormal);
    const int size = GetSystemMetrics(SM_CXICON);
    // Loaded at the system icon size; DrawItem scales to cx by cy when drawing.
    m_hIconHover = LoadIconResource(nIconHover, size, size);
    // A normal ID of 0 shares the hover icon's handle, so the picture does not change under the
    // mouse.
    m_hIconNormal = nIconNormal == 0 ? m_hIconHover : LoadIconResource(nIconNormal, size, size);
    m_cxIcon = cx;
    m_cyIcon = cy;
    if (m_hWnd) RedrawWindow();
}

BOOL CIconButton::SetBtnCursor(int nCursorId) {
    if (m_hCursor) DestroyCursor(m_hCursor);
    m_hCursor = nullptr;
    // -1 means no cursor of its own, and OnSetCursor then falls back to the default handling.
    if (nCursorId == -1) return TRUE;
    // Cursors of the program's resources are stand-ins for the standard ones here.
    m_hCursor = LoadStandardCursor(reinterpret_cast<LPCTSTR>(static_cast<std::intptr_t>(nCursorId)));
    return m_hCursor != nullptr;
}

void CIconButton::SetFlat(BOOL bState, BOOL bRepaint) {
    m_bIsFlat = bState;
    Repaint(bRepaint);
}

void CIconButton::SetAlign(int nAlign, BOOL bRepaint) {
    // Other values leave the alignment as it was, though the repaint still takes place.
    if (nAlign == 0 || nAlign == 1) m_nAlign = nAlign;
    Repaint(bRepaint);
}

void CIconButton::SetShowText(BOOL bShow) {
    m_bShowText = bShow;
    Repaint(TRUE);
}

void CIconButton::SetInactiveBkColor(COLORREF c, BOOL bRepaint) {
    m_crInactiveBk = c;
    // Only a value of exactly 1 repaints here, whereas SetFlat, SetAlign and the like accept any
    // nonzero value.
    Repaint(bRepaint == 1);
}
void CIconButton::SetActiveBkColor(COLORREF c, BOOL bRepaint) {
    m_crActiveBk = c;
    Repaint(bRepaint == 1);
}
void CIconButton::SetActiveFgColor(COLORREF c, BOOL bRepaint) {
    m_crActiveFg = c;
    Repaint(bRepaint == 1);
}
void CIconButton::SetFlatFocus(BOOL bDrawFlatFocus, BOOL bRepaint) {
    m_bDrawFlatFocus = bDrawFlatFocus;
    Repaint(bRepaint == 1);
}
void CIconButton::SetDefaultInactiveBkColor(BOOL bRepaint) { SetInactiveBkColor(GetSysColor(COLOR_BTNFACE), bRepaint); }
void CIconButton::SetDefaultActiveBkColor(BOOL bRepaint) { SetActiveBkColor(GetSysColor(COLOR_BTNFACE), bRepaint); }
void CIconButton::SetDefaultActiveFgColor(BOOL bRepaint) { SetActiveFgColor(GetSysColor(COLOR_BTNTEXT), bRepaint); }

void CIconButton::OnSysColorChange() {
    CWnd::OnSysColorChange();
    // Colours set by a caller are replaced too, so a caller with its own has to set them again
    // after a system colour change.
    SetDefaultInactiveBkColor();
    SetDefaultActiveBkColor();
    SetDefaultActiveFgColor();
    Invalidate();
}

void CIconButton::OnMouseMove(UINT nFlags, CPoint point) {
    CWnd::OnMouseMove(nFlags, point);
    // A press that started elsewhere does not light the button up.
    if ((nFlags & MK_LBUTTON) && !m_bMouseOnButton) return;
    if (!m_bIsFlat) return;
    CWnd* owner = GetOwner();
    // Without the capture no move outside the button would arrive, and the highlight would stay on
    // after the mouse left.
    if (GetCapture() != this && owner != nullptr) {
        m_bMouseOnButton = TRUE;
        SetCapture();
        Invalidate();
        return;
    }
    CRect rc;
    GetClientRect(&rc);
    if (!rc.PtInRect(point)) {
        if (m_bMouseOnButton) {
            // Cleared before the capture is released, because ReleaseCapture sends
            // WM_CAPTURECHANGED at once and OnCaptureChanged tests this flag.
            m_bMouseOnButton = FALSE;
            Invalidate();
        }
        // While the left button is down the capture is kept, so the press in progress is not cut
        // short.
        if (!(nFlags & MK_LBUTTON)) ReleaseCapture();
    }
}

void CIconButton::OnKillFocus(CWnd* pNewWnd) {
    CWnd::OnKillFocus(pNewWnd);
    if (m_bMouseOnButton) {
        m_bMouseOnButton = FALSE;
        Invalidate();
    }
}

void CIconButton::OnCaptureChanged(CWnd* pWnd) {
    if (m_bMouseOnButton) {
        ReleaseCapture();
        Invalidate();
    }
    CWnd::OnCaptureChanged(pWnd);
}

BOOL CIconButton::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    if (m_hCursor) {
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CIconButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    CDC* pTarget = lpDIS->hDC;
    const BOOL pressed = (lpDIS->itemState & ODS_SELECTED) != 0;
    const BOOL focused = (lpDIS->itemState & ODS_FOCUS) != 0;
    const BOOL disabled = (lpDIS->itemState & ODS_DISABLED) != 0;
    const BOOL active = m_bMouseOnButton || pressed;
    COffscreenDC dc(pTarget);
    RECT clip;
    dc.GetClipBox(&clip);
    dc.FillSolidRect(&clip, pTarget->GetBkColor());

    CRect item = lpDIS->rcItem;
    CRect frame = item;
    // A raised button with the focus gets a black outline, and its background and bevel move in by
    // one pixel to leave it visible.
    if (!m_bIsFlat && focused) {
        CBrush black(RGB(0, 0, 0));
        dc.FrameRect(&frame, &black);
        frame.DeflateRect(1, 1);
    }
    dc.FillSolidRect(&frame, active ? m_crActiveBk : m_crInactiveBk);

    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF sh = GetSysColor(COLOR_BTNSHADOW);
    // LineTo leaves out its end point, which is why some end coordinates lie one pixel past the
    // last one wanted. The old pen is selected back before the local pen is destroyed.
    auto line = [&](COLORREF c, std::initializer_list<POINT> pts) {
        CPen pen(PS_SOLID, 1, c);
        CPen* old = dc.SelectObject(&pen);
        auto it = pts.begin();
        dc.MoveTo(*it);
        for (++it; it != pts.end(); ++it) dc.LineTo(*it);
        dc.SelectObject(old);
    };
    const CRect& f = frame;
    if (pressed) {
        if (!m_bIsFlat) {
            CBrush b(sh);
            dc.FrameRect(&f, &b);
        } else if (m_bDrawBorder) {
            line(sh, {{f.left, f.bottom - 1}, {f.left, f.top}, {f.right, f.top}});
            line(hi, {{f.left, f.bottom - 1}, {f.right - 1, f.bottom - 1}, {f.right - 1, f.top - 1}});
        }
    } else if (!m_bIsFlat) {
        line(hi, {{f.left, f.bottom - 1}, {f.left, f.top}, {f.right, f.top}});
        line(GetSysColor(COLOR_3DLIGHT), {{f.left + 1, f.bottom - 1}, {f.left + 1, f.top + 1}, {f.right, f.top + 1}});
        line(GetSysColor(COLOR_3DDKSHADOW), {{f.left, f.bottom - 1}, {f.right - 1, f.bottom - 1}, {f.right - 1, f.top - 1}});
        line(sh, {{f.left + 1, f.bottom - 2}, {f.right - 2, f.bottom - 2}, {f.right - 2, f.top}});
    } else if (m_bMouseOnButton && m_bDrawBorder) {
        dc.Draw3dRect(&f, hi, sh);
    }

    CRect textRect = item;
    const std::string caption = m_bShowText ? GetWindowText() : std::string();
    if (m_hIconHover) {
        const int cx = m_cxIcon, cy = m_cyIcon;
        // Centred unless a caption needs room. In a button 100 wide and 24 high, a 16 by 16 icon
        // sits at x = 42, y = 4; with a caption and alignment 0 it moves to x = 3 and the text
        // area starts at 19.
        int x = item.left + (item.Width() - cx) / 2;
        int y = item.top + (item.bottom - cy - item.top) / 2;
        if (m_nAlign == 0 && !caption.empty()) {
            x = item.left + 3;
            textRect.left += cx + 3;
        } else if (m_nAlign == 1 && !caption.empty()) {
            y = item.top;
            textRect.top += cy;
        }
        // Icon and caption shift by the same pixel, so the content moves as one when pressed.
        if (pressed) ++x, ++y;
        HICON h = active ? m_hIconHover : m_hIconNormal;
        if (h) dc.DrawIconEx(x, y, h, cx, cy);
    }
    if (!caption.empty()) {
        if (pressed) textRect.OffsetRect(1, 1);
        // Declared outside the block below because the font must outlive its selection into dc;
        // the old font is restored before this one is destroyed.
        CFont underline;
        CFont* oldFont = nullptr;
        if (CFont* wf = GetFont()) {
            LOGFONT lf;
            wf->GetLogFont(&lf);
            lf.lfUnderline = TRUE;
            underline.CreateFontIndirect(&lf);
            oldFont = dc.SelectObject(&underline);
        }
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(disabled ? GetSysColor(COLOR_GRAYTEXT) : active ? m_crActiveFg : RGB(0, 0, 255));
        CRect measured = textRect;
        // DT_CALCRECT only measures: it resizes the rectangle and draws nothing. A caption 60 wide
        // in a text area of 81 then gets dx = 10, the integer half of 21.
        dc.DrawText(caption, &measured, DT_SINGLELINE | DT_CALCRECT);
        const int dx = (textRect.Width() - measured.Width()) / 2;
        const int dy = (textRect.Height() - measured.Height()) / 2;
        measured.OffsetRect(textRect.left - measured.left + dx, textRect.top - measured.top + dy);
        dc.DrawText(caption, &measured, DT_SINGLELINE);
        if (oldFont) dc.SelectObject(oldFont);
    }
    // A flat button shows the focus only when SetFlatFocus asked for it.
    if (focused && (!m_bIsFlat || m_bDrawFlatFocus)) {
        CRect fr = frame;
        fr.DeflateRect(3, 3);
        dc.DrawFocusRect(&fr);
    }
}
