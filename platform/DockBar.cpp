/*
 * Arranges control bars in rows along one side of a frame, or inside a floating frame. The bars
 * and the row breaks share one array, in which a null ends a row, and docking, removal and layout
 * all rely on that form. DockControlBar picks the row and slot from a screen rectangle, while the
 * layout calls measure each bar and let LayoutRows turn the sizes into rectangles. The same
 * measuring serves to report the thickness and to move the windows.
 */
#include "DockBar.h"

#include "FrameWnd.h"
#include "Log.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
END_MESSAGE_MAP()

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating) {
    m_bDockBar = TRUE;
    // The array starts and ends with a null, and rows lie between nulls: null, A, B, null, C, null
    // is two rows. A lone null means no bars.
    m_arrBars.push_back(nullptr);
}

CDockBar::~CDockBar() {
    for (CControlBar* b : m_arrBars) {
        // The bars are not deleted; only those still pointing here are detached.
        if (b && b->m_pDockBar == this) b->m_pDockBar = nullptr;
    }
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // Keeps the side and orientation bits for later layout; the window itself gets the fixed
    // styles below.
    m_dwStyle = dwStyle & CBRS_ALL;
    const RECT r{0, 0, 0, 0};
    // Button face behind the bars, as the rest of the frame's furniture.
    LPCTSTR cls = AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE));
    return CWnd::Create(cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, r, pParentWnd, nID);
}

BOOL CDockBar::IsHorz() const {
    // A floating dock bar lays out its rows horizontally whatever its style says.
    if (m_bFloating) return TRUE;
    return (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
}

int CDockBar::FindBar(const CControlBar* pBar) const {
    for (size_t i = 0; i < m_arrBars.size(); ++i) {
        // Searching for null finds the leading row break at index 0, so index 0 is never a real
        // bar.
        if (m_arrBars[i] == pBar) return static_cast<int>(i);
    }
    return -1;
}

int CDockBar::GetDockedCount() const {
    return static_cast<int>(std::count_if(m_arrBars.begin(), m_arrBars.end(), [](CControlBar* b) { return b != nullptr; }));
}

int CDockBar::GetDockedVisibleCount() const {
    int n = 0;
    for (CControlBar* b : m_arrBars) {
        // Hidden bars keep their place in the array but are not counted.
        if (b && b->m_hWnd && b->IsVisible()) ++n;
    }
    return n;
}

void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect) {
    if (pBar == nullptr || pBar == this) return;
    // Leaves its former dock bar first, so that a bar is listed in one array only.
    if (pBar->m_pDockBar && pBar->m_pDockBar != this) pBar->m_pDockBar->RemoveControlBar(pBar);
    // Docking again on the same side is a move: the old slot goes before the new one is chosen.
    if (FindBar(pBar) >= 0) RemoveControlBar(pBar);
    if (pBar->m_hWnd && pBar->GetParent() != this) pBar->SetParent(this);
    pBar->m_pDockBar = this;
    // Floating does not overwrite the id, so the last real side stays on record.
    if (!m_bFloating) pBar->m_nLastDockID = static_cast<UINT>(GetDlgCtrlID());
    // Orientation follows the side: the bar's alignment becomes this side's.
    const DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
    if (!m_bFloating && align) pBar->SetBarStyle((pBar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | align);
    if (m_bFloating) pBar->SetBarStyle(pBar->GetBarStyle() | CBRS_FLOATING);

    // Without a rectangle, other bars or a window there is nothing to compare positions with, so
    // the bar gets a row of its own at the end.
    if (lpRect == nullptr || m_arrBars.size() <= 1 || !m_hWnd) {
        m_arrBars.push_back(pBar);
        m_arrBars.push_back(nullptr);
        return;
    }
    // Find the row the rectangle's top (or left) falls in, by the bars' positions.
    CRect rc(*lpRect);
    // The rectangle comes in screen coordinates, while the row offsets count from this window's
    // edge.
    ScreenToClient(&rc);
    const bool horz = IsHorz();
    const int across = horz ? rc.top : rc.left;
    const int along = horz ? rc.left : rc.top;
    size_t rowStart = 0;
    int rowOffset = 0;
    for (size_t i = 1; i <= m_arrBars.size(); ++i) {
        if (i < m_arrBars.size() && m_arrBars[i] != nullptr) continue;
        // A row runs from rowStart+1 to i-1.
        int thick = 0;
        for (size_t j = rowStart + 1; j < i; ++j) {
            CRect br;
            m_arrBars[j]->GetWindowRect(&br);
            thick = std::max(thick, static_cast<int>(horz ? br.Height() : br.Width()));
        }
        if (i == m_arrBars.size()) break;
        // Rows 26 and 30 thick cover 0 to 25 and 26 to 55, so a top of 40 fails 40 < 26 and then
        // joins the second row by 40 < 56. A negative top lands in the first row.
        if (across < rowOffset + thick && i > rowStart + 1) {
            size_t at = rowStart + 1;
            while (at < i) {
                CRect br;
                m_arrBars[at]->GetWindowRect(&br);
                ScreenToClient(&br);
                // The bar goes in front of the first one that starts further along, or at the end
                // of the row.
                if ((horz ? br.left : br.top) > along) break;
                ++at;
            }
            m_arrBars.insert(m_arrBars.begin() + static_cast<long>(at), pBar);
            return;
        }
        rowOffset += thick;
        rowStart = i;
    }
    // The point lies beyond the last row, so a new row is opened there.
    m_arrBars.push_back(pBar);
    m_arrBars.push_back(nullptr);
}

BOOL CDockBar::RemoveControlBar(CControlBar* pBar) {
    const int i = FindBar(pBar);
    // Covers both -1 for a bar not docked here and 0 for the leading null, which must stay.
    if (i <= 0) return FALSE;
    // Removing A from null, A, null, B, null leaves two nulls in front of B; one of them is
    // dropped below so that no empty row remains.
    m_arrBars.erase(m_arrBars.begin() + i);
    // Two nulls in a row mean the row is now empty.
    if (m_arrBars[static_cast<size_t>(i) - 1] == nullptr && static_cast<size_t>(i) < m_arrBars.size() &&
        m_arrBars[static_cast<size_t>(i)] == nullptr)
        m_arrBars.erase(m_arrBars.begin() + i);
    if (pBar->m_pDockBar == this) pBar->m_pDockBar = nullptr;
    return TRUE;
}

CSize CDockBar::BarSize(CControlBar* pBar) const {
    // A zero size makes LayoutRows skip the bar, so a hidden one takes no room.
    if (pBar == nullptr || !pBar->m_hWnd || !pBar->IsVisible()) return CSize(0, 0);
    const bool horz = IsHorz();
    if (pBar->GetBarStyle() & CBRS_SIZE_DYNAMIC) {
        DWORD mode = horz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK;
        // A floating bar keeps the width it last had instead of taking a docked shape.
        if (m_bFloating) mode = LM_HORZ | LM_MRUWIDTH;
        return pBar->CalcDynamicLayout(-1, mode);
    }
    return pBar->CalcFixedLayout(FALSE, horz);
}

// Works from its arguments alone. A size of (-1, -1) ends a row, and out keeps one rectangle per
// input entry, left empty for row ends and skipped bars. Horizontally, a row of 100 by 20 and a
// stretching bar 26 thick, with nLength 300, gives x ranges 0 to 100 and 100 to 300, and the next
// row starts at 26.
std::vector<RECT> CDockBar::LayoutRows(const std::vector<CSize>& sizes, BOOL bHorz, int nLength, int* pThickness) {
    std::vector<RECT> out(sizes.size(), RECT{0, 0, 0, 0});
    int offset = 0;
    size_t rowStart = 0;
    auto isEnd = [&](size_t i) { return sizes[i].cx == -1 && sizes[i].cy == -1; };
    for (size_t i = 0; i <= sizes.size(); ++i) {
        if (i < sizes.size() && !isEnd(i)) continue;
        // Bars of the row: rowStart .. i-1 (rowStart may be a row end itself).
        size_t first = rowStart;
        if (first < sizes.size() && isEnd(first)) ++first;
        int thick = 0;
        int fixedLength = 0;
        int stretchCount = 0;
        for (size_t j = first; j < i; ++j) {
            const int a = bHorz ? sizes[j].cx : sizes[j].cy;
            const int t = bHorz ? sizes[j].cy : sizes[j].cx;
            if (a <= 0 || t <= 0) continue;
            thick = std::max(thick, t);
            if (a >= AFX_STRETCH_LENGTH) ++stretchCount;
            else fixedLength += a;
        }
        // Stretching bars share what the fixed ones leave. With 305 in all, 100 fixed and two
        // stretching, each gets 102 and one pixel stays unused.
        const int stretchShare = stretchCount ? std::max(0, nLength - fixedLength) / stretchCount : 0;
        int pos = 0;
        for (size_t j = first; j < i; ++j) {
            int a = bHorz ? sizes[j].cx : sizes[j].cy;
            const int t = bHorz ? sizes[j].cy : sizes[j].cx;
            if (a <= 0 || t <= 0) continue;
            if (a >= AFX_STRETCH_LENGTH) a = stretchShare;
            // With a length of 300, bars of 200 and 150 get 200 and 100; later ones in that row
            // get zero length.
            a = std::max(0, std::min(a, nLength - pos));  // cut at the end of the side
            out[j] = bHorz ? RECT{pos, offset, pos + a, offset + t} : RECT{offset, pos, offset + t, pos + a};
            pos += a;
        }
        offset += thick;
        rowStart = i;
    }
    if (pThickness) *pThickness = offset;
    return out;
}

CSize CDockBar::CalcFixedLayout(BOOL, BOOL) {
    std::vector<CSize> sizes;
    sizes.reserve(m_arrBars.size());
    for (CControlBar* b : m_arrBars) sizes.push_back(b ? BarSize(b) : CSize(-1, -1));
    int thick = 0;
    // The thickness depends only on the bar sizes, so the length passed here does not affect it.
    LayoutRows(sizes, IsHorz(), AFX_STRETCH_LENGTH, &thick);
    return IsHorz() ? CSize(AFX_STRETCH_LENGTH, thick) : CSize(thick, AFX_STRETCH_LENGTH);
}

void CDockBar::LayoutBars(int nLength) {
    m_nLayoutLength = nLength;
    std::vector<CSize> sizes;
    sizes.reserve(m_arrBars.size());
    // Nulls get an entry too, so the rectangles below line up with m_arrBars index by index.
    for (CControlBar* b : m_arrBars) sizes.push_back(b ? BarSize(b) : CSize(-1, -1));
    int thick = 0;
    const std::vector<RECT> rects = LayoutRows(sizes, IsHorz(), nLength, &thick);
    for (size_t i = 0; i < m_arrBars.size(); ++i) {
        CControlBar* b = m_arrBars[i];
        // Hidden bars keep their old window rectangle, as theirs here is empty.
        if (b == nullptr || !b->m_hWnd || !b->IsVisible()) continue;
        const RECT& r = rects[i];
        b->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

// Takes no part in this message; the bars inside are placed by LayoutBars.
LRESULT CDockBar::OnSizeParent(WPARAM, LPARAM) { return 0; }
