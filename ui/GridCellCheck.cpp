/*
 * Shows a two-state check box at the left of an ordinary grid cell. Draw records the cell's
 * rectangle in m_Rect, paints the base cell, then the box and its tick over it. GetCheckPlacement
 * works the box out from m_Rect, so both drawing and OnClick's hit test depend on the last
 * drawing. GetTextRect and GetCellExtent leave room for the box.
 */
#include "GridCellCheck.h"

#include "DC.h"
#include "GdiObjects.h"
#include "GridCtrl.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CGridCellCheck, CGridCell)

BOOL CGridCellCheck::SetCheck(BOOL bChecked) {
    // The old value is returned. The repaint is skipped until the cell has been drawn once, since
    // m_Rect is empty before that.
    const BOOL old = m_bChecked;
    m_bChecked = bChecked;
    if (!m_Rect.IsRectEmpty() && m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->InvalidateRect(&m_Rect);
    return old;
}

CRect CGridCellCheck::GetCheckPlacement() const {
    const int side = GetSystemMetrics(SM_CXHSCROLL);
    const int margin = static_cast<int>(GetMargin());
    CRect box(m_Rect.left + margin, m_Rect.top + margin, m_Rect.left + margin + side, m_Rect.top + margin + side);
    // A row too low for the box and its margins gets the box centred instead.
    if (m_Rect.Height() < side + 2 * margin) {
        // A row 20 high with a box of 17 and margins of 3 needs 23, so the box starts (20 - 17) /
        // 2 = 1 below the row's top.
        box.top = m_Rect.top + (m_Rect.Height() - side) / 2;
        box.bottom = box.top + side;
    }
    return box;
}

BOOL CGridCellCheck::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
    m_Rect = rect;
    const BOOL result = CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
    if (!result) return result;
    const CRect box = GetCheckPlacement();
    CBrush face(GetSysColor(COLOR_WINDOW));
    pDC->FillRect(&box, &face);
    CBrush frame(GetSysColor(COLOR_WINDOWTEXT));
    pDC->FrameRect(&box, &frame);
    if (m_bChecked) {
        CPen pen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
        CPen* old = pDC->SelectObject(&pen);
        pDC->MoveTo(box.left + 2, box.top + box.Height() / 2);
        pDC->LineTo(box.left + box.Width() / 2 - 1, box.bottom - 3);
        pDC->LineTo(box.right - 2, box.top + 2);
        pDC->SelectObject(old);
    }
    return result;
}

BOOL CGridCellCheck::GetTextRect(LPRECT pRect) {
    const BOOL result = CGridCell::GetTextRect(pRect);
    if (result) {
        const int side = GetSystemMetrics(SM_CXHSCROLL);
        // Capped at the right edge, so a narrow cell gives an empty text rectangle rather than an
        // inverted one.
        pRect->left = std::min<LONG>(pRect->left + side + 2 * static_cast<int>(GetMargin()), pRect->right);
    }
    return result;
}

CSize CGridCellCheck::GetCellExtent(CDC* pDC) {
    CSize size = CGridCell::GetCellExtent(pDC);
    const int side = GetSystemMetrics(SM_CXHSCROLL);
    size.cx += side + 2 * static_cast<int>(GetMargin());
    size.cy = std::max<LONG>(size.cy, side + 2 * static_cast<int>(GetMargin()));
    return size;
}

void CGridCellCheck::OnClick(CPoint PointCellRelative) {
    // The click arrives relative to the cell; adding m_Rect's corner makes it comparable with the
    // box.
    CPoint pt = PointCellRelative + m_Rect.TopLeft();
    if (!m_pGrid) return;
    CCellID cell = m_pGrid->GetCellFromPt(pt);
    if (!m_pGrid->IsCellEditable(cell)) return;
    const CRect box = GetCheckPlacement();
    if (pt.x >= box.left && pt.x < box.right && pt.y >= box.top && pt.y < box.bottom) SetCheck(!m_bChecked);
}
