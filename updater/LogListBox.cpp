/*
 * Keeps lines of text in a vector and draws the ones that fit, from m_nTopIndex down and shifted
 * left by m_nLeft pixels. Scroll bar, wheel and selection changes go through ScrollTo or
 * ScrollLeftTo, which clamp the new position, move the bar's thumb and ask for a repaint.
 * UpdateScrollBar gives Windows the ranges and must run after the lines, the widest width or the
 * window size change, as AddString, ResetContent and OnSize do. OnPaint then draws the whole
 * client area from this state.
 */
#include "LogListBox.h"

#include "CtrlStyles.h"
#include "DC.h"
#include "SysColors.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CLogListBox, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CLogListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The horizontal bar, which the dialog's list box did not have, shows only while
    // a line is wider than the list.
    if (!CreateEx(0, nullptr, "", dwStyle | WS_CHILD | WS_HSCROLL, rect, pParentWnd, nID)) return FALSE;
    UpdateScrollBar();
    return TRUE;
}

// A null pointer is stored as an empty line. m_nWidest only grows here, and ResetContent sets it
// back to 0. The bars are updated before the caller can select the new line, so the position
// SetCurSel then sets lies within the new range.
int CLogListBox::AddString(LPCTSTR lpszItem) {
    m_lines.emplace_back(lpszItem ? lpszItem : "");
    m_nWidest = std::max(m_nWidest, TextWidth(m_lines.back()));
    UpdateScrollBar();
    Invalidate(FALSE);
    return GetCount() - 1;
}

// Returns the length in bytes, which is 0 for an empty line; a bad index gives LB_ERR and clears
// the string.
int CLogListBox::GetText(int nIndex, std::string& rString) const {
    if (nIndex < 0 || nIndex >= GetCount()) {
        rString.clear();
        return LB_ERR;
    }
    rString = m_lines[static_cast<std::size_t>(nIndex)];
    return static_cast<int>(rString.size());
}

int CLogListBox::SetCurSel(int nSelect) {
    if (nSelect >= GetCount()) return LB_ERR;
    m_nCurSel = nSelect < 0 ? -1 : nSelect;
    if (m_nCurSel >= 0) {
        const int rows = VisibleRows();
        if (m_nCurSel < m_nTopIndex) ScrollTo(m_nCurSel);
        else if (m_nCurSel >= m_nTopIndex + rows) ScrollTo(m_nCurSel - rows + 1);
    }
    Invalidate(FALSE);
    return m_nCurSel < 0 ? LB_ERR : m_nCurSel;
}

void CLogListBox::ResetContent() {
    m_lines.clear();
    m_nCurSel = -1;
    m_nTopIndex = 0;
    m_nLeft = m_nWidest = 0;
    UpdateScrollBar();
    Invalidate(FALSE);
}

// Measured at first use and then kept. The floor of 8 keeps the divisions by this height from
// dividing by zero.
int CLogListBox::ItemHeight() {
    if (m_nItemHeight == 0) {
        CClientDC dc(this);
        CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        if (old) dc.SelectObject(old);
        m_nItemHeight = std::max<int>(tm.tmHeight, 8);
    }
    return m_nItemHeight;
}

int CLogListBox::TextWidth(const std::string& line) {
    // Without a window there is no device context to measure with, so the line counts as width 0.
    if (!GetSafeHwnd()) return 0;
    CClientDC dc(this);
    CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
    const int width = dc.GetTextExtent(line).cx;
    if (old) dc.SelectObject(old);
    // The line's margins: 2 of the frame and 1 before the text on the left, 2 after it.
    return width + 5;
}

// Whole rows between the 2-pixel margins at top and bottom: a client height of 100 with 16-pixel
// lines gives 96 / 16 = 6. At least 1, so that paging moves even in a tiny window.
int CLogListBox::VisibleRows() {
    CRect client;
    GetClientRect(&client);
    return std::max(1, (client.Height() - 4) / ItemHeight());
}

void CLogListBox::ScrollTo(int top) {
    // The last top index that still fills the list: 10 lines in 6 rows give 4. With fewer lines
    // than rows it is 0.
    const int last = std::max(0, GetCount() - VisibleRows());
    top = std::clamp(top, 0, last);
    if (top == m_nTopIndex) return;
    m_nTopIndex = top;
    SetScrollPos(SB_VERT, m_nTopIndex);
    Invalidate(FALSE);
}

void CLogListBox::UpdateScrollBar() {
    if (!GetSafeHwnd()) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // Windows lets the thumb go as far as nMax - nPage + 1. For 10 lines and 6 rows that is 9 - 6
    // + 1 = 4, the same limit ScrollTo uses. A page that covers the whole range hides the bar.
    info.nMax = std::max(0, GetCount() - 1);
    info.nPage = static_cast<UINT>(VisibleRows());
    info.nPos = m_nTopIndex;
    SetScrollInfo(SB_VERT, &info);
    // Lines wider than the list are read by scrolling it sideways.
    CRect client;
    // Read after the vertical bar is set, since that bar coming or going changes the client width.
    GetClientRect(&client);
    info.nMax = std::max(0, m_nWidest - 1);
    info.nPage = static_cast<UINT>(std::max<LONG>(1, client.Width()));
    info.nPos = m_nLeft;
    SetScrollInfo(SB_HORZ, &info);
}

// A widest line of 300 in a client width of 200 scrolls by at most 100. Its text then starts at 3
// - 100 = -97 and, being 295 wide, ends at 198, just before the right margin.
void CLogListBox::ScrollLeftTo(int left) {
    CRect client;
    GetClientRect(&client);
    left = std::clamp(left, 0, std::max<int>(0, m_nWidest - client.Width()));
    if (left == m_nLeft) return;
    m_nLeft = left;
    SetScrollPos(SB_HORZ, m_nLeft);
    Invalidate(FALSE);
}

// A larger window can leave the old position past the end: 10 lines with top 4 must go back to 2
// when 8 rows fit. Both positions are clamped first, so UpdateScrollBar passes on valid ones.
void CLogListBox::OnSize(UINT, int, int) {
    ScrollTo(m_nTopIndex);
    ScrollLeftTo(m_nLeft);
    UpdateScrollBar();
}

void CLogListBox::OnVScroll(UINT nSBCode, UINT nPos, CWnd*) {
    const int rows = VisibleRows();
    switch (nSBCode) {
    case SB_LINEUP: ScrollTo(m_nTopIndex - 1); break;
    case SB_LINEDOWN: ScrollTo(m_nTopIndex + 1); break;
    case SB_PAGEUP: ScrollTo(m_nTopIndex - rows); break;
    case SB_PAGEDOWN: ScrollTo(m_nTopIndex + rows); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(static_cast<int>(nPos)); break;
    case SB_TOP: ScrollTo(0); break;
    // The count lies past the last top index; ScrollTo clamps it.
    case SB_BOTTOM: ScrollTo(GetCount()); break;
    default: break;
    }
}

void CLogListBox::OnHScroll(UINT nSBCode, UINT nPos, CWnd*) {
    CRect client;
    GetClientRect(&client);
    const int step = std::max(8, ItemHeight());
    switch (nSBCode) {
    case SB_LINELEFT: ScrollLeftTo(m_nLeft - step); break;
    case SB_LINERIGHT: ScrollLeftTo(m_nLeft + step); break;
    case SB_PAGELEFT: ScrollLeftTo(m_nLeft - client.Width()); break;
    case SB_PAGERIGHT: ScrollLeftTo(m_nLeft + client.Width()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollLeftTo(static_cast<int>(nPos)); break;
    case SB_LEFT: ScrollLeftTo(0); break;
    case SB_RIGHT: ScrollLeftTo(m_nWidest); break;
    default: break;
    }
}

BOOL CLogListBox::OnMouseWheel(UINT, short zDelta, CPoint) {
    // One wheel notch is 120, so it moves three lines; a positive delta scrolls up.
    ScrollTo(m_nTopIndex - zDelta / 120 * 3);
    return TRUE;
}

void CLogListBox::OnLButtonDown(UINT, CPoint point) {
    const int index = m_nTopIndex + (point.y - 2) / ItemHeight();
    // The test for y >= 2 is needed because integer division rounds towards zero: y = 0 would
    // otherwise give the top line. Clicks below the last line keep the selection.
    if (point.y >= 2 && index < GetCount()) SetCurSel(index);
    SetFocus();
}

// OnPaint fills the background itself; erasing it here as well would make the list flicker.
BOOL CLogListBox::OnEraseBkgnd(CDC*) { return TRUE; }

void CLogListBox::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    const int height = ItemHeight();
    const int rows = VisibleRows() + 1;  // a part of the next line shows at the bottom
    for (int i = m_nTopIndex; i < GetCount() && i < m_nTopIndex + rows; ++i) {
        CRect line(client.left + 2, client.top + 2 + (i - m_nTopIndex) * height, client.right - 2,
                   client.top + 2 + (i - m_nTopIndex + 1) * height);
        // The partly visible last line is cut off at the bottom margin, and the loop ends once
        // nothing of a line is left.
        line.bottom = std::min(line.bottom, client.bottom - 2);
        if (line.bottom <= line.top) break;
        const bool selected = i == m_nCurSel;
        if (selected) dc.FillSolidRect(&line, GetSysColor(COLOR_HIGHLIGHT));
        dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        CRect text = line;
        // Only the text moves sideways; the highlight keeps the full row width.
        text.left += 1 - m_nLeft;
        dc.DrawText(m_lines[static_cast<std::size_t>(i)], &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (old) dc.SelectObject(old);
    // The frame and its margin last: a line scrolled sideways starts left of them.
    dc.FillSolidRect(client.left, client.top, 2, client.Height(), GetSysColor(COLOR_WINDOW));
    dc.Draw3dRect(&client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}
