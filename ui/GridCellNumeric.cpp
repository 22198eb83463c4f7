#include "GridCellNumeric.h"

#include "CtrlStyles.h"
#include "GridCtrl.h"
#include "InPlaceEdit.h"

IMPLEMENT_DYNCREATE(CGridCellNumeric, CGridCell)

BOOL CGridCellNumeric::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
    if (m_bEditing || !m_pGrid) return m_bEditing;
    m_bEditing = TRUE;
    m_pEditWnd = CGridInPlaceEdit::Open(m_pGrid, rect, ES_NUMBER, nID, nRow, nCol, GetText(), nChar);
    if (!m_pEditWnd) m_bEditing = FALSE;
    return m_bEditing;
}

void CGridCellNumeric::EndEdit() {
    if (auto* pEdit = dynamic_cast<CGridInPlaceEdit*>(m_pEditWnd)) pEdit->EndEdit();
}
