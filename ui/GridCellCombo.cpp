/*
 * Lets a cell be edited by picking from a list of strings. Edit opens a CGridInPlaceList over the
 * cell and keeps it as the edit window; EndEdit closes that list. While the cell is editable and
 * not being edited, Draw gives up the right end of the cell to a drop-down button. GetCellExtent
 * reserves the same width, so an autosized column fits text and button.
 */
#include "GridCellCombo.h"

#include "CtrlStyles.h"
#include "DC.h"
#include "GdiObjects.h"
#include "GridCtrl.h"
#include "InPlaceList.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CGridCellCombo, CGridCell)

CGridCellCombo::CGridCellCombo() : m_dwStyle(CBS_DROPDOWN) {}

BOOL CGridCellCombo::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
    // An edit already running is left alone, and without a grid there is no window to open the
    // list in.
    if (CGridCell::IsEditing() || !m_pGrid) return CGridCell::IsEditing();
    // The editing flag goes up before Open and comes down again if no window resulted.
    SetEditing(TRUE);
    SetEditWnd(CGridInPlaceList::Open(m_pGrid, rect, m_dwStyle, nID, nRow, nCol, GetTextClr(), GetBackClr(), m_Strings,
                                      GetText(), nChar));
    if (!CGridCell::GetEditWnd()) SetEditing(FALSE);
    return CGridCell::IsEditing();
}

CWnd* CGridCellCombo::GetEditWnd() const {
    // Only an editable box has text to paste into; the layer's combo takes it itself.
    if (CGridCell::GetEditWnd() && (m_dwStyle & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST) return CGridCell::GetEditWnd();
    return nullptr;
}

void CGridCellCombo::EndEdit() {
    if (auto* pList = dynamic_cast<CGridInPlaceList*>(CGridCell::GetEditWnd())) pList->EndEdit();
}

CSize CGridCellCombo::GetCellExtent(CDC* pDC) {
    CSize size = CGridCell::GetCellExtent(pDC);
    size.cx += GetSystemMetrics(SM_CXVSCROLL);
    size.cy = std::max<LONG>(size.cy, GetSystemMetrics(SM_CYHSCROLL));
    return size;
}

BOOL CGridCellCombo::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
    const int cxButton = GetSystemMetrics(SM_CXVSCROLL);
    const int cyButton = GetSystemMetrics(SM_CYHSCROLL);
    // A cell no larger than the button, in either direction, is drawn without it.
    if (m_pGrid && m_pGrid->IsCellEditable(nRow, nCol) && !CGridCell::IsEditing() && rect.Height() > cyButton &&
        rect.Width() > cyButton) {
        CRect ScrollRect(rect.right - cxButton, rect.top, rect.right, rect.top + cyButton);
        CRect TextRect = rect;
        // The text stops one pixel short of the button.
        TextRect.right = ScrollRect.left - 1;
        const BOOL result = CGridCell::Draw(pDC, nRow, nCol, TextRect, bEraseBkgnd);
        // The drop-down button: a raised face with a down arrow.
        CBrush face(GetSysColor(COLOR_3DFACE));
        pDC->FillRect(&ScrollRect, &face);
        pDC->DrawEdge(&ScrollRect, EDGE_RAISED, BF_RECT);
        CBrush arrowBrush(GetSysColor(COLOR_BTNTEXT));
        CPen arrowPen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
        CBrush* pOldBrush = pDC->SelectObject(&arrowBrush);
        CPen* pOldPen = pDC->SelectObject(&arrowPen);
        const CPoint c = ScrollRect.CenterPoint();
        const POINT arrow[3] = {{c.x - 3, c.y - 1}, {c.x + 3, c.y - 1}, {c.x, c.y + 2}};
        pDC->Polygon(arrow, 3);
        pDC->SelectObject(pOldPen);
        pDC->SelectObject(pOldBrush);
        return result;
    }
    if (CGridCell::IsEditing()) {
        // The editor shows the text; the cell only paints its background.
        const std::string text = m_strText.c_str();
        // The text is emptied only for the base drawing and put back from the copy. The copy is
        // needed because Clear frees the bytes c_str pointed to.
        m_strText.Clear();
        const BOOL result = CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
        m_strText.Assign(text.c_str());
        return result;
    }
    return CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
}
