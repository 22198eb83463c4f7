#include "CoolBar.h"

#include "DC.h"
#include "GdiObjects.h"
#include "SysColors.h"

IMPLEMENT_DYNAMIC(CCoolBar, CSizingControlBar)

BEGIN_MESSAGE_MAP(CCoolBar, CSizingControlBar)
ON_WM_SIZE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CCoolBar::CCoolBar() = default;

void CCoolBar::CalcClientArea(CRect& rc, UINT nDockBarId) {
    const bool floating = !(nDockBarId >= AFX_IDW_DOCKBAR_TOP && nDockBarId <= AFX_IDW_DOCKBAR_BOTTOM);
    const CRect bar = rc;
    // Pandrel's bar keeps wider margins than the base's: 3, 5, 3 and 3 around the client.
    CSizingControlBar::CalcClientArea(rc, nDockBarId);
    rc.DeflateRect(3, 2, 2, 2);
    if (floating) return;
    if (nDockBarId == AFX_IDW_DOCKBAR_TOP || nDockBarId == AFX_IDW_DOCKBAR_BOTTOM) {
        rc.left += kGripper;
        m_glyph.pos = CPoint(rc.left - 14 - bar.left, rc.top - bar.top);
    } else {
        rc.top += kGripper;
        m_glyph.pos = CPoint(rc.right - 12 - bar.left, rc.top - 14 - bar.top);
    }
}

CSize CCoolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    // A new length of the side (the frame maximised or resized) shares the row again,
    // so that the bar alone on its side reaches the side's end: the dock bar asks for
    // the sizes once more after it took the new length, but not as a relayout.
    if (!bStretch && m_pDockBar && m_pDockBar->m_nLayoutLength > 0 && m_pDockBar->m_nLayoutLength != m_nSharedLength) {
        m_nSharedLength = m_pDockBar->m_nLayoutLength;
        m_relayoutRow = TRUE;
    }
    return CSizingControlBar::CalcFixedLayout(bStretch, bHorz);
}

BOOL CCoolBar::HitsGlyph(CPoint point) const {
    if (!ShowsGripper()) return FALSE;
    return CRect(m_glyph.pos.x, m_glyph.pos.y, m_glyph.pos.x + kGlyph, m_glyph.pos.y + kGlyph).PtInRect(point);
}

void CCoolBar::PaintCaption(CDC* pDC, const CRect& rcClient) { PaintGripper(pDC, rcClient); }

void CCoolBar::PaintGripper(CDC* pDC, CRect client) {
    if (!ShowsGripper()) return;
    client.DeflateRect(1, 1);
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    CRect line;
    const bool horz = IsSizingHorzDocked();
    if (horz) line = CRect(client.left - kGripper, m_glyph.pos.y + 16, client.left - kGripper + 3, client.bottom);
    else line = CRect(client.left, client.top - kGripper, m_glyph.pos.x - 3, client.top - kGripper + 3);
    pDC->Draw3dRect(&line, hi, sh);
    line.OffsetRect(horz ? 3 : 0, horz ? 0 : 3);
    pDC->Draw3dRect(&line, hi, sh);
    PaintGlyph(pDC);
}

void CCoolBar::PaintGlyph(CDC* pDC) {
    const CRect box(m_glyph.pos.x, m_glyph.pos.y, m_glyph.pos.x + kGlyph, m_glyph.pos.y + kGlyph);
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    if (m_glyph.pushed) pDC->Draw3dRect(&box, sh, hi);
    else if (m_glyph.raised) pDC->Draw3dRect(&box, hi, sh);
    // The close cross in the button text colour.
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    CPen* old = pDC->SelectObject(&pen);
    for (int d = 0; d < 2; ++d) {
        pDC->MoveTo(box.left + 3 + d, box.top + 3);
        pDC->LineTo(box.right - 3 + d, box.bottom - 3);
        pDC->MoveTo(box.right - 4 + d, box.top + 3);
        pDC->LineTo(box.left + 2 + d, box.bottom - 3);
    }
    pDC->SelectObject(old);
}

void CCoolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CSizingControlBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
    if (!ShowsGripper() || !GetSafeHwnd()) return;
    CPoint cursor;
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const bool hit = HitsGlyph(cursor) != FALSE;
    const bool down = GetKeyState(VK_LBUTTON) < 0;
    CWnd* focus = CWnd::GetFocus();
    const bool active = focus && (focus == this || IsChild(focus));
    const bool pushed = hit && down, raised = hit && !down;
    if (pushed != m_glyph.pushed || raised != m_glyph.raised || active != m_bActive) {
        m_glyph.pushed = pushed;
        m_glyph.raised = raised;
        m_bActive = active;
        Invalidate(FALSE);
    }
}

void CCoolBar::OnSize(UINT, int, int) {
    // The one child (the tab control) fills the inner area.
    if (CWnd* child = GetWindow(GW_CHILD)) {
        const CRect inner = GetInnerRect();
        child->MoveWindow(inner.left, inner.top, inner.Width(), inner.Height());
    }
    Invalidate();
}

void CCoolBar::OnLButtonUp(UINT nFlags, CPoint point) {
    // A release over the glyph closes nothing: the bar stays.
    if (HitsGlyph(point)) return;
    CSizingControlBar::OnLButtonUp(nFlags, point);
}
