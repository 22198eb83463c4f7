#pragma once
// A grid in virtual mode whose rows a list view keeps: a click on a title sorts
// nothing in the grid itself but tells the view, which orders its rows.
#include "GridCtrl.h"

#include <functional>

class CVirtualListGrid : public CGridCtrl {
public:
    // Column and direction of the sort the user asked for.
    std::function<void(int, bool)> m_onSort;
    // Rows made from now on are tall enough for the grid's font, CJK glyphs
    // included (call after the font is set, before the rows are made).
    void FitRowHeightToFont();

protected:
    void OnFixedRowClick(CCellID& cell) override;
};
