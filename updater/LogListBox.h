#pragma once
// The log list of Quillon's window: an unsorted list box of text lines with a
// vertical scroll bar, a horizontal one for lines wider than the list, and one
// selected line, as the update run fills it (a line
// added at the end and selected, so the list scrolls to it). It takes the place of
// the list box of dialog 102, with the list box's own calls.
#include "GdiObjects.h"
#include "Wnd.h"

#include <string>
#include <vector>

class CLogListBox : public CWnd {
public:
    // Made over the dialog's place holder: same place, id and style.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // The index of the new line.
    int AddString(LPCTSTR lpszItem);
    int GetCount() const { return static_cast<int>(m_lines.size()); }
    int GetText(int nIndex, std::string& rString) const;
    // Selects a line and scrolls it into view; -1 selects none. LB_ERR for an index
    // past the end.
    int SetCurSel(int nSelect);
    int GetCurSel() const { return m_nCurSel; }
    int GetTopIndex() const { return m_nTopIndex; }
    // Pixels the lines are scrolled to the left, and the width of the widest line.
    int GetLeftOffset() const { return m_nLeft; }
    int GetWidestLine() const { return m_nWidest; }
    void ResetContent();

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    int ItemHeight();
    int VisibleRows();
    void ScrollTo(int top);
    void ScrollLeftTo(int left);
    int TextWidth(const std::string& line);
    void UpdateScrollBar();

    std::vector<std::string> m_lines;
    int m_nCurSel = -1;
    int m_nTopIndex = 0;
    int m_nItemHeight = 0;
    int m_nLeft = 0;
    int m_nWidest = 0;
};
