#pragma once
// A grid in virtual mode over rows a list view keeps: the view tells the grid its
// titles and how to make the cells of a data row; the grid asks as it paints (one
// row's cells are made once and kept until that row changes), repaints single rows,
// and on a click on a title hands the view the new order of its rows.
#include "CarStateRow.h"
#include "GridCtrl.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CFont;

class CVirtualListGrid : public CGridCtrl {
public:
    static constexpr COLORREF kTitleBack = 0x00DCF2F4;
    static constexpr COLORREF kTitleText = 0x00FF0000;
    static constexpr COLORREF kCellBack = 0x00EEF6F4;

    // Makes the window and sets the lists' common look: the font, list mode, no
    // editing, one title row, sorting by the titles except for the index column.
    BOOL CreateList(const RECT& rect, CWnd* parent, UINT id, CFont* font, const std::vector<std::string>& titles,
                    UINT titleFormat);
    // Rows made from now on are tall enough for the grid's font, CJK glyphs
    // included (call after the font is set, before the rows are made).
    void FitRowHeightToFont();
    void SetDataRowCount(int rows);
    // The cells of a data row (1 up), from the view; row 0 shows the titles.
    std::function<std::vector<CarStateCell>(int)> m_rowCells;
    // Rows in their new order: entry i names the old row (1 up) that becomes row i + 1.
    std::function<void(const std::vector<int>&)> m_onReorder;
    std::vector<CarStateCell> GetRowCells(int row);
    // The row's contents changed: made again and repainted when in view.
    void RepaintRow(int row);
    // All rows changed (a fill, a new order).
    void ForgetCells();
    // The texts of one column of a few texts for every data row, when the view can
    // give them cheaper than whole rows: texts[classes[row]] is the text of data row
    // row (1 up; classes[0] is not read); false leaves sorting to the rows' cells.
    std::function<bool(int column, std::vector<std::uint8_t>& classes, std::vector<std::string>& texts)> m_columnClasses;
    // Orders the rows by a column's texts (through m_onReorder).
    void SortRowsBy(int column, bool ascending);
    // The rows 1..n in the order of their keys (keys[0] is the header's and is not
    // read), stable: rows with equal keys keep their order. A column of a few texts
    // (states, doors) is ordered by counting its rows into the texts.
    static std::vector<int> OrderByKeys(const std::vector<std::string>& keys, bool ascending);
    // The order OrderByKeys gives the rows' texts, from their classes, into order.
    static void OrderByClasses(const std::vector<std::uint8_t>& classes, const std::vector<std::string>& texts,
                               bool ascending, std::vector<int>& order);
    // The same, done with the others asked for meanwhile at most every kSortPeriodMs:
    // for orders asked by a stream of records, which the user sees only when the
    // list is painted. A title click or a new fill drops the order that waits.
    static constexpr UINT kSortPeriodMs = 250;
    void SortRowsByLater(int column, bool ascending);
    bool HasPendingSort() const { return m_nPendingSortColumn >= 0; }
    // Scrolls to a row as "查询" does and selects it whole.
    void ScrollToRow(int row);

    std::vector<std::string> m_titles;

protected:
    void OnFixedRowClick(CCellID& cell) override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    static BOOL Callback(GRIDDISPINFO* info, LPARAM param);
    UINT m_nTitleFormat = 0x801;
    void DropPendingSort();
    int m_nCacheRow = -1;
    int m_nPendingSortColumn = -1;
    bool m_bPendingSortAscending = true;
    std::vector<CarStateCell> m_cache;
    // The room of the orderings by classes, kept: fresh arrays of every row cost
    // more in page faults than the ordering itself.
    std::vector<std::uint8_t> m_sortClasses;
    std::vector<int> m_sortOrder;
};
