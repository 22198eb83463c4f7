#include "AlarmPageBar.h"

#include "GridCtrl.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CAlarmPageBar, CDockPageBar)

int CAlarmPageBar::RowsShownHeight() const {
    if (!m_hWnd || GetActivePage() < 0 || GetActivePage() >= GetPageCount()) return 0;
    const PageItem* page = GetPageItem(GetActivePage());
    auto* grid = page ? dynamic_cast<CGridCtrl*>(page->window) : nullptr;
    if (!grid || !grid->GetSafeHwnd() || grid->GetRowCount() < 1) return 0;
    CRect bar;
    GetWindowRect(&bar);
    const CRect area = GetPageArea();
    // What the bar spends around its page (caption, tabs, edges), and the list
    // around its rows: its edges, and the horizontal scroll bar while the columns
    // are wider than what the page leaves them (it comes and goes with the main
    // window's width), beside the vertical one of a list longer than it shows.
    const int around = bar.Height() - area.Height();
    const DWORD style = grid->GetStyle(), exStyle = grid->GetExStyle();
    int edge = (style & WS_BORDER) ? 1 : 0;
    if (exStyle & WS_EX_CLIENTEDGE) edge += 2;
    if (exStyle & WS_EX_STATICEDGE) edge += 1;
    const int vscroll = grid->GetRowCount() > 2 ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    // The frame may be laying out a new width that the bar has not taken yet: the
    // page's width is what the frame's width leaves it.
    int width = area.Width();
    if (m_pDockBar != nullptr)
        if (CWnd* frame = m_pDockBar->GetParent()) {
            CRect client;
            frame->GetClientRect(&client);
            if (client.Width() > 0) width += client.Width() - bar.Width();
        }
    const bool hscroll = grid->GetVirtualWidth() > width - 2 * edge - vscroll;
    // Room for the first data row before it comes, as high as the header.
    const int rows = grid->GetRowHeight(0) + (grid->GetRowCount() > 1 ? grid->GetRowHeight(1) : grid->GetRowHeight(0));
    const int need = around + 2 * edge + rows + (hscroll ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    return need;
}

CSize CAlarmPageBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CSize size = CDockPageBar::CalcFixedLayout(bStretch, bHorz);
    if (!IsSizingHorzDocked()) return size;
    const int need = RowsShownHeight();
    if (size.cy < need) {
        size.cy = need;
        m_sizeHorz.cy = need;
    }
    return size;
}
