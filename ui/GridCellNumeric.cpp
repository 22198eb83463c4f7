/*
 * Edits its text in a CGridInPlaceEdit opened with ES_NUMBER, which limits typing to digits.
 */
#include "GridCellNumeric.h"

#include "CtrlStyles.h"
#include "GridCtrl.h"
#include "InPlaceEdit.h"

IMPLEMENT_DYNCREATE(CGridCellNumeric, CGridCell)

BOOL CGridCellNumeric::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
    if (CGridCell::IsEditing() || !m_pGrid) return CGridCell::IsEditing();
    SetEditing(TRUE);
    SetEditWnd(CGridInPlaceEdit::Open(m_pGrid, rect, ES_NUMBER, nID, nRow, nCol, GetText(), nChar));
    // If no editor opened, the flag is taken back so that the cell can be edited later.
    if (!CGridCell::GetEditWnd()) SetEditing(FALSE);
    return CGridCell::IsEditing();
}

void CGridCellNumeric::EndEdit() {
    if (auto* pEdit = dynamic_cast<CGridInPlaceEdit*>(CGridCell::GetEditWnd())) pEdit->EndEdit();
}
