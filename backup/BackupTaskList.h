#pragma once
// The task list of the backup dialog (control 1008): a report view with a header,
// whose rows are supplied on demand. The list keeps only the number of rows and
// which are selected; each cell's text is asked of its source while the row is
// painted, so rows the downloader changes show their new state at the next paint.
// Selection is always shown, across the whole row; Ctrl adds or removes a row,
// Shift takes the range from the last clicked row.
#include "Wnd.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

class CBackupTaskList : public CWnd {
public:
    // The text of a cell (row, column), asked while the row is painted.
    using CellSource = std::function<std::string(int row, int column)>;

    CBackupTaskList() = default;
    // Made over the dialog's place holder: same place, id and style.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetCellSource(CellSource source) { m_source = std::move(source); }

    int InsertColumn(int nCol, LPCTSTR lpszHeading, int nWidth);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    std::string GetColumnTitle(int nCol) const;
    int GetColumnWidth(int nCol) const;

    // The number of rows; the selection past the new end is dropped.
    void SetItemCount(int nItems);
    int GetItemCount() const { return m_nRows; }
    // Repaints rows first..last (inclusive).
    void RedrawItems(int nFirst, int nLast);
    // The selected rows in ascending order.
    std::vector<int> GetSelectedRows() const { return {m_selected.begin(), m_selected.end()}; }
    void SelectOnly(int nItem);
    void SetSelected(int nItem, bool selected);
    BOOL EnsureVisible(int nItem);
    // The text a cell shows now (asked of the source).
    std::string GetItemText(int nItem, int nSubItem) const;
    int GetTopIndex() const { return m_nTopRow; }
    // Lays the scroll bars out again. The layer places a bar only when it appears
    // in a window on the screen, so bars that appeared while the dialog was still
    // hidden are placed again once it shows.
    void ResetScrollBars();
    // The row under a client point, -1 none.
    int HitTest(CPoint point);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    struct Column {
        std::string title;
        int width;
    };
    std::vector<Column> m_columns;
    CellSource m_source;
    int m_nRows = 0;
    std::set<int> m_selected;
    int m_nAnchor = -1;  // the last row clicked without Shift
    int m_nTopRow = 0;
    int m_nScrollX = 0;
    int m_nRowHeight = 0;

    int RowHeight();
    int HeaderHeight() { return RowHeight() + 2; }
    int PageRows();
    int TotalWidth() const;
    void ScrollTo(int top);
    void ScrollXTo(int x);
    void UpdateScrollBars();
    void ClickRow(int row, UINT nFlags);
};
