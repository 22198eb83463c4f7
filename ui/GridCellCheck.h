#pragma once
// A cell with a check box at its left; a click on the box flips it.
#include "GridCell.h"

class CGridCellCheck : public CGridCell {
    DECLARE_DYNCREATE(CGridCellCheck)

public:
    BOOL SetCheck(BOOL bChecked = TRUE);
    BOOL GetCheck() const { return m_bChecked; }
    // The box in grid client coordinates, from the last drawing.
    CRect GetCheckPlacement() const;

    BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
    BOOL GetTextRect(LPRECT pRect) override;
    CSize GetCellExtent(CDC* pDC) override;
    void OnClick(CPoint PointCellRelative) override;

protected:
    BOOL m_bChecked = FALSE;
    CRect m_Rect;
};
