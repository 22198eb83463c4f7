#include "VirtualListGrid.h"

#include "DC.h"
#include "GdiObjects.h"
#include "GridDefaultCell.h"

void CVirtualListGrid::OnFixedRowClick(CCellID& cell) {
    CGridCtrl::OnFixedRowClick(cell);
    // The base sets the sort column only when the click sorts.
    if (m_onSort && GetSortColumn() == cell.col) m_onSort(cell.col, GetSortAscending() != 0);
}

void CVirtualListGrid::FitRowHeightToFont() {
    CDC* dc = GetDC();
    if (!dc) return;
    CFont* font = GetDefaultCell(FALSE, FALSE)->GetFontObject();
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    // Glyphs taken from a CJK fallback font stand taller than the face itself says.
    const int height = dc->GetTextExtent("国Ag").cy * 3 / 2 + 4;
    if (old) dc->SelectObject(old);
    ReleaseDC(dc);
    for (BOOL fixedRow : {FALSE, TRUE}) {
        for (BOOL fixedCol : {FALSE, TRUE}) {
            CGridDefaultCell* cell = GetDefaultCell(fixedRow, fixedCol);
            if (cell && cell->GetHeight() < height) cell->SetHeight(height);
        }
    }
}
