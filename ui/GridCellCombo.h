#pragma once
// A cell edited by choosing from a list: a drop-down button at its right while it
// can be edited, and an in-place drop-down list as its editor.
#include "GridCell.h"

#include <string>
#include <vector>

class CGridCellCombo : public CGridCell {
    DECLARE_DYNCREATE(CGridCellCombo)

public:
    CGridCellCombo();

    void SetOptions(const std::vector<std::string>& ar) { m_Strings = ar; }
    const std::vector<std::string>& GetOptions() const { return m_Strings; }
    void SetStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    DWORD GetStyle() const { return m_dwStyle; }

    BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
    CWnd* GetEditWnd() const override;
    void EndEdit() override;
    BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
    CSize GetCellExtent(CDC* pDC) override;

protected:
    std::vector<std::string> m_Strings;
    DWORD m_dwStyle;
};
