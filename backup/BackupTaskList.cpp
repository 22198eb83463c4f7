/*
 * Draws and scrolls a multi-column list by hand and turns clicks and keys into a set of selected
 * row numbers. Rows exist only as a count, so SetItemCount must follow each change in the number
 * of rows; cell text is fetched through m_source during painting. Vertical movement, by bar,
 * wheel, key or resize, ends in ScrollTo, sideways movement in ScrollXTo, and both clamp the
 * position and refresh the bars. The painter, HitTest and RedrawItems share one geometry: a header
 * of HeaderHeight, then rows of RowHeight counted from m_nTopRow.
 */
#include "BackupTaskList.h"

#include "CtrlStyles.h"
#include "DC.h"
#include "GdiObjects.h"
#include "SysColors.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CBackupTaskList, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CBackupTaskList::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!CreateEx(0, nullptr, "", dwStyle | WS_CHILD | WS_VSCROLL | WS_HSCROLL, rect, pParentWnd, nID)) return FALSE;
    UpdateScrollBars();
    return TRUE;
}

int CBackupTaskList::InsertColumn(int nCol, LPCTSTR lpszHeading, int nWidth) {
    // An index outside the range is pulled in instead of refused: with 3 columns, 99 appends at 3
    // and -1 inserts at 0. The caller gets back the index really used.
    nCol = std::clamp(nCol, 0, GetColumnCount());
    // A null heading becomes an empty title, and a negative width becomes 0 so that TotalWidth
    // can't shrink.
    m_columns.insert(m_columns.begin() + nCol, Column{lpszHeading ? lpszHeading : "", std::max(0, nWidth)});
    UpdateScrollBars();
    if (GetSafeHwnd()) Invalidate(FALSE);
    return nCol;
}

std::string CBackupTaskList::GetColumnTitle(int nCol) const {
    return nCol >= 0 && nCol < GetColumnCount() ? m_columns[static_cast<std::size_t>(nCol)].title : std::string();
}

int CBackupTaskList::GetColumnWidth(int nCol) const {
    return nCol >= 0 && nCol < GetColumnCount() ? m_columns[static_cast<std::size_t>(nCol)].width : 0;
}

int CBackupTaskList::TotalWidth() const {
    int width = 0;
    for (const Column& c : m_columns) width += c.width;
    return width;
}

void CBackupTaskList::SetItemCount(int nItems) {
    m_nRows = std::max(0, nItems);
    // The set is ordered, so everything from the first row number not below the new count can go
    // in one cut: {1, 4, 7} with 5 rows left becomes {1, 4}.
    m_selected.erase(m_selected.lower_bound(m_nRows), m_selected.end());
    // An anchor past the end would let a later Shift click select rows that no longer exist.
    if (m_nAnchor >= m_nRows) m_nAnchor = -1;
    // Passing the current top row looks idle, but it clamps the position to the new count and
    // refreshes the bars.
    ScrollTo(m_nTopRow);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CBackupTaskList::RedrawItems(int nFirst, int nLast) {
    // The row at m_nTopRow + PageRows() still counts as on screen, because PageRows leaves out a
    // row cut off by the bottom edge.
    if (!GetSafeHwnd() || nLast < m_nTopRow || nFirst > m_nTopRow + PageRows()) return;
    CRect client;
    GetClientRect(&client);
    // Rows scrolled off above are skipped, so the area starts no higher than the first row under
    // the header.
    const int top = HeaderHeight() + (std::max(nFirst, m_nTopRow) - m_nTopRow) * RowHeight();
    const int bottom = HeaderHeight() + (nLast - m_nTopRow + 1) * RowHeight();
    CRect rows(client.left, top, client.right, std::min<int>(bottom, client.bottom));
    InvalidateRect(&rows, FALSE);
}

// A row number out of range clears the selection and leaves the anchor and scroll position as they
// were.
void CBackupTaskList::SelectOnly(int nItem) {
    m_selected.clear();
    if (nItem >= 0 && nItem < m_nRows) {
        m_selected.insert(nItem);
        m_nAnchor = nItem;
        EnsureVisible(nItem);
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CBackupTaskList::SetSelected(int nItem, bool selected) {
    if (nItem < 0 || nItem >= m_nRows) return;
    if (selected) m_selected.insert(nItem);
    else m_selected.erase(nItem);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

BOOL CBackupTaskList::EnsureVisible(int nItem) {
    if (nItem < 0 || nItem >= m_nRows) return FALSE;
    if (nItem < m_nTopRow) ScrollTo(nItem);
    else if (nItem >= m_nTopRow + PageRows()) ScrollTo(nItem - PageRows() + 1);
    return TRUE;
}

std::string CBackupTaskList::GetItemText(int nItem, int nSubItem) const {
    if (!m_source || nItem < 0 || nItem >= m_nRows || nSubItem < 0 || nSubItem >= GetColumnCount()) return {};
    return m_source(nItem, nSubItem);
}

int CBackupTaskList::RowHeight() {
    // Zero means not measured yet. The font can be measured only once the window exists, and the
    // result is then kept for later calls.
    if (m_nRowHeight == 0 && GetSafeHwnd()) {
        CClientDC dc(this);
        CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        if (old) dc.SelectObject(old);
        m_nRowHeight = std::max<int>(tm.tmHeight + 3, 14);
    }
    // Before the window exists this returns 14 without storing it, so the real measurement still
    // takes place later.
    return std::max(m_nRowHeight, 14);
}

int CBackupTaskList::PageRows() {
    if (!GetSafeHwnd()) return 1;
    CRect client;
    GetClientRect(&client);
    // Counts whole rows below the header: a client height of 200 with rows of 16 and a header of
    // 18 gives 182 / 16 = 11. The minimum of 1 keeps page moves from standing still in a tiny
    // window.
    return std::max(1, (client.Height() - HeaderHeight()) / RowHeight());
}

int CBackupTaskList::HitTest(CPoint point) {
    if (point.y < HeaderHeight()) return -1;
    const int row = m_nTopRow + (point.y - HeaderHeight()) / RowHeight();
    return row < m_nRows ? row : -1;
}

void CBackupTaskList::ScrollTo(int top) {
    // The largest top row leaves a full last page: 30 rows at 11 a page stop at 19. With fewer
    // rows than a page the list stays at 0, so callers may pass positions out of range.
    top = std::clamp(top, 0, std::max(0, m_nRows - PageRows()));
    if (top != m_nTopRow) {
        m_nTopRow = top;
        if (GetSafeHwnd()) Invalidate(FALSE);
    }
    // Done even if the top row stayed the same, since the row count or the page size may have
    // changed.
    UpdateScrollBars();
}

void CBackupTaskList::ScrollXTo(int x) {
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    x = std::clamp(x, 0, std::max(0, TotalWidth() - client.Width()));
    if (x != m_nScrollX) {
        m_nScrollX = x;
        Invalidate(FALSE);
    }
    UpdateScrollBars();
}

void CBackupTaskList::UpdateScrollBars() {
    if (!GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range is inclusive, and a bar with a page size stops at nMax - nPage + 1. For 30 rows
    // and a page of 11 that is 29 - 11 + 1 = 19, the same limit as in ScrollTo.
    info.nMax = std::max(0, m_nRows - 1);
    info.nPage = static_cast<UINT>(PageRows());
    info.nPos = m_nTopRow;
    SetScrollInfo(SB_VERT, &info);
    info.nMax = std::max(0, TotalWidth() - 1);
    info.nPage = static_cast<UINT>(std::max(1, client.Width()));
    info.nPos = m_nScrollX;
    SetScrollInfo(SB_HORZ, &info);
}

void CBackupTaskList::ResetScrollBars() {
    if (!GetSafeHwnd()) return;
    // An empty range takes both bars away, so that UpdateScrollBars makes them appear afresh.
    SCROLLINFO none{};
    none.cbSize = sizeof none;
    none.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    SetScrollInfo(SB_HORZ, &none);
    SetScrollInfo(SB_VERT, &none);
    UpdateScrollBars();
}

void CBackupTaskList::OnSize(UINT, int, int) {
    // A larger window may leave the old offsets past the new limits; both calls clamp them again
    // and refresh the page sizes.
    ScrollTo(m_nTopRow);
    ScrollXTo(m_nScrollX);
}

void CBackupTaskList::ClickRow(int row, UINT nFlags) {
    // The anchor stays put here, so repeated Shift clicks pivot on it: with the anchor at 3, row 6
    // selects 3 to 6, and then row 1 selects 1 to 3. Ctrl held as well keeps the earlier selection
    // and adds the range. Without an anchor, Shift is ignored.
    if ((nFlags & MK_SHIFT) != 0 && m_nAnchor >= 0) {
        if ((nFlags & MK_CONTROL) == 0) m_selected.clear();
        for (int r = std::min(row, m_nAnchor); r <= std::max(row, m_nAnchor); ++r) m_selected.insert(r);
    } else if ((nFlags & MK_CONTROL) != 0) {
        // erase returns how many entries it removed; 0 means that the row was not selected, so it
        // is added.
        if (!m_selected.erase(row)) m_selected.insert(row);
        m_nAnchor = row;
    } else {
        m_selected.clear();
        m_selected.insert(row);
        m_nAnchor = row;
    }
    EnsureVisible(row);
    Invalidate(FALSE);
}

void CBackupTaskList::OnLButtonDown(UINT nFlags, CPoint point) {
    SetFocus();
    const int row = HitTest(point);
    // A press on the header or below the last row takes the focus but leaves the selection alone.
    if (row >= 0) ClickRow(row, nFlags);
}

// Without this the dialog would use the arrow keys to move the focus between controls.
UINT CBackupTaskList::OnGetDlgCode() { return DLGC_WANTARROWS; }

void CBackupTaskList::OnKeyDown(UINT nChar, UINT, UINT) {
    if (m_nRows == 0) return;
    // The anchor doubles as the keyboard position; with none set, moves count from row 0.
    const int current = m_nAnchor < 0 ? 0 : m_nAnchor;
    int row = current;
    switch (nChar) {
    case VK_UP: row = current - 1; break;
    case VK_DOWN: row = current + 1; break;
    case VK_PRIOR: row = current - PageRows(); break;
    case VK_NEXT: row = current + PageRows(); break;
    case VK_HOME: row = 0; break;
    case VK_END: row = m_nRows - 1; break;
    default: return;
    }
    SelectOnly(std::clamp(row, 0, m_nRows - 1));
}

void CBackupTaskList::OnVScroll(UINT nSBCode, UINT nPos, CWnd*) {
    switch (nSBCode) {
    case SB_LINEUP: ScrollTo(m_nTopRow - 1); break;
    case SB_LINEDOWN: ScrollTo(m_nTopRow + 1); break;
    case SB_PAGEUP: ScrollTo(m_nTopRow - PageRows()); break;
    case SB_PAGEDOWN: ScrollTo(m_nTopRow + PageRows()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(static_cast<int>(nPos)); break;
    case SB_TOP: ScrollTo(0); break;
    // One past the last row is enough, as ScrollTo clamps it to the last full page.
    case SB_BOTTOM: ScrollTo(m_nRows); break;
    default: break;
    }
}

void CBackupTaskList::OnHScroll(UINT nSBCode, UINT nPos, CWnd*) {
    CRect client;
    GetClientRect(&client);
    switch (nSBCode) {
    case SB_LINELEFT: ScrollXTo(m_nScrollX - 20); break;
    case SB_LINERIGHT: ScrollXTo(m_nScrollX + 20); break;
    case SB_PAGELEFT: ScrollXTo(m_nScrollX - client.Width()); break;
    case SB_PAGERIGHT: ScrollXTo(m_nScrollX + client.Width()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollXTo(static_cast<int>(nPos)); break;
    default: break;
    }
}

BOOL CBackupTaskList::OnMouseWheel(UINT, short zDelta, CPoint) {
    // The division comes first, so whole notches of 120 count, three rows each: 240 moves up 6
    // rows, -120 moves down 3.
    ScrollTo(m_nTopRow - zDelta / 120 * 3);
    return TRUE;
}

// OnPaint fills the whole client area, so erasing beforehand would only cause flicker.
BOOL CBackupTaskList::OnEraseBkgnd(CDC*) { return TRUE; }

void CBackupTaskList::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    CFont* oldFont = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    const int height = RowHeight();
    const int header = HeaderHeight();
    const bool focused = GetFocus() == this;
    // Rows first, the header over them.
    for (int row = m_nTopRow; row < m_nRows; ++row) {
        const int top = header + (row - m_nTopRow) * height;
        // Stops at the first row below the window, so the source isn't asked for rows past the
        // bottom edge.
        if (top >= client.bottom) break;
        const bool selected = m_selected.count(row) != 0;
        if (selected) {
            CRect band(client.left, top, client.right, top + height);
            dc.FillSolidRect(&band, focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
        }
        dc.SetTextColor(selected && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
        int x = -m_nScrollX;
        for (int column = 0; column < GetColumnCount(); ++column) {
            const int width = m_columns[static_cast<std::size_t>(column)].width;
            // A column wholly outside the window is skipped without asking the source for its
            // text; x still advances below, to keep the later columns in place.
            if (x + width > 0 && x < client.right) {
                CRect cell(x + 4, top, x + width - 2, top + height);
                dc.DrawText(GetItemText(row, column), &cell,
                            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            }
            x += width;
        }
    }
    CRect band(client.left, client.top, client.right, client.top + header);
    dc.FillSolidRect(&band, GetSysColor(COLOR_BTNFACE));
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    int x = -m_nScrollX;
    for (const Column& column : m_columns) {
        CRect cell(x, client.top, x + column.width, client.top + header);
        dc.Draw3dRect(&cell, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        CRect text(cell.left + 4, cell.top, cell.right - 2, cell.bottom);
        dc.DrawText(column.title, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        x += column.width;
    }
    if (oldFont) dc.SelectObject(oldFont);
}
