/*
 * Scrolls a drawing larger than its window by keeping one position, m_ptPos, and shifting the
 * drawing origin by it. Bar messages go through ScrollBy, which computes a raw target, then
 * ScrollToPosition, which stores it, lets UpdateBars clamp it and repaints. A resize also runs
 * UpdateBars, because the largest allowed position depends on the client size.
 */
#include "ScrollView.h"

#include "DC.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CScrollView::CScrollView() = default;
CScrollView::~CScrollView() = default;

BOOL CScrollView::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_HSCROLL | WS_VSCROLL;
    return CView::PreCreateWindow(cs);
}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
    m_nMapMode = nMapMode;
    m_totalLog = CSize(std::max<int>(0, sizeTotal.cx), std::max<int>(0, sizeTotal.cy));
    // With zero arguments a total of 1000 gives a page of 100 and a line of 10. A default line is
    // at least 1, so the arrows still move in a small document.
    m_pageDev = CSize(sizePage.cx ? sizePage.cx : m_totalLog.cx / 10, sizePage.cy ? sizePage.cy : m_totalLog.cy / 10);
    m_lineDev = CSize(sizeLine.cx ? sizeLine.cx : std::max<int>(1, m_pageDev.cx / 10),
                      sizeLine.cy ? sizeLine.cy : std::max<int>(1, m_pageDev.cy / 10));
    // Before the window exists the sizes are only stored; a later OnSize applies them.
    if (m_hWnd) UpdateBars();
}

void CScrollView::UpdateBars() {
    CRect client;
    GetClientRect(&client);
    // The position stays inside what can be shown.
    m_ptPos.x = std::max(0, std::min<int>(m_ptPos.x, m_totalLog.cx - client.Width()));
    m_ptPos.y = std::max(0, std::min<int>(m_ptPos.y, m_totalLog.cy - client.Height()));
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        // nMax is the last unit, not the count: total 1000 with 300 visible gives nMax 999 and
        // nPage 300, so the bar stops at 700, the same limit as the clamp above.
        si.nMax = (bar == SB_HORZ ? m_totalLog.cx : m_totalLog.cy) - 1;
        si.nPage = static_cast<UINT>(std::max(0, bar == SB_HORZ ? client.Width() : client.Height()));
        si.nPos = bar == SB_HORZ ? m_ptPos.x : m_ptPos.y;
        SetScrollInfo(bar, &si, TRUE);
    }
}

void CScrollView::ScrollToPosition(POINT pt) {
    m_ptPos = CPoint(pt.x, pt.y);
    UpdateBars();
    Invalidate();
}

void CScrollView::OnPrepareDC(CDC* pDC, void* pInfo) {
    if (pDC) pDC->SetViewportOrg(-m_ptPos.x, -m_ptPos.y);
    CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

int CScrollView::ScrollBy(int nBar, UINT nSBCode, int nTrackPos) {
    const int page = nBar == SB_HORZ ? m_pageDev.cx : m_pageDev.cy;
    const int line = nBar == SB_HORZ ? m_lineDev.cx : m_lineDev.cy;
    int pos = nBar == SB_HORZ ? m_ptPos.x : m_ptPos.y;
    switch (nSBCode) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    // This lies past the last position; UpdateBars pulls it back to total minus client size.
    case SB_BOTTOM: pos = nBar == SB_HORZ ? m_totalLog.cx : m_totalLog.cy; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: pos = nTrackPos; break;
    default: return pos;
    }
    return pos;
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CWnd*) {
    ScrollToPosition(CPoint(ScrollBy(SB_HORZ, nSBCode, static_cast<int>(nPos)), m_ptPos.y));
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CWnd*) {
    ScrollToPosition(CPoint(m_ptPos.x, ScrollBy(SB_VERT, nSBCode, static_cast<int>(nPos))));
}
