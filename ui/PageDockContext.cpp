/*
 * Follows one drag of a tabbed bar from the press to the drop and carries out the drop. StartDrag
 * prepares four candidate rectangles, docked and floating in both directions. Move shifts them
 * with the cursor and records what lies under it in m_targetBar, m_nOverDockBarId and
 * m_dwOverDockStyle. DrawFocusRect and EndDrag read that state, so a drop lands where the last
 * Move left it; EndDrag takes no point of its own. CancelDrag ends the drag without moving a bar
 * or page.
 */
#include "PageDockContext.h"

#include "DockPageBar.h"
#include "FrameWnd.h"
#include "Log.h"
#include "MiniDockFrameWnd.h"
#include "SysColors.h"

#include <algorithm>

namespace {
// An id that is no dock bar, 0 included, gives 0, which the rest of the class takes as "no side
// here, so float".
DWORD AlignOfDockBar(UINT id) {
    switch (id) {
    case AFX_IDW_DOCKBAR_TOP: return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM: return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT: return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT: return CBRS_ALIGN_RIGHT;
    default: return 0;
    }
}

// Moves r so that the point lies inside it, as the framework keeps drag rectangles
// under the cursor.
void KeepUnder(CRect& r, CPoint pt) {
    // The right and bottom edges lie outside a rectangle, hence the + 1. With left 100, right 200
    // and the point at 250 the shift is 51, giving 151 to 251, so 250 is the last column inside.
    if (pt.x < r.left) r.OffsetRect(pt.x - r.left, 0);
    else if (pt.x >= r.right) r.OffsetRect(pt.x - r.right + 1, 0);
    if (pt.y < r.top) r.OffsetRect(0, pt.y - r.top);
    else if (pt.y >= r.bottom) r.OffsetRect(0, pt.y - r.bottom + 1);
}
}  // namespace

CPageDockContext::CPageDockContext(CDockPageBar* pBar) : m_pBar(pBar) {}

CPageDockContext::~CPageDockContext() {
    // The context owns the bars it made for torn-off pages, so they live as long as it does and
    // must not be deleted elsewhere.
    for (CDockPageBar* b : m_createdBars) delete b;
    m_createdBars.clear();
}

// May return null when the bar has no frame; the callers check for it before docking, floating or
// creating.
CFrameWnd* CPageDockContext::DockSite() const {
    if (m_pBar->m_pDockSite) return m_pBar->m_pDockSite;
    return m_pBar->GetDockingFrame();
}

void CPageDockContext::StartDrag(CPoint pt) {
    m_bDragging = TRUE;
    CRect rect;
    m_pBar->GetWindowRect(&rect);
    const CPoint tl(rect.left, rect.top);
    DWORD style = m_pBar->GetBarStyle();
    CSize horz, vert, floatSize;
    if (style & CBRS_SIZE_DYNAMIC) {
        horz = m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_HORZDOCK);
        vert = m_pBar->CalcDynamicLayout(0, LM_VERTDOCK);
        floatSize = m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_MRUWIDTH);
    } else {
        horz = m_pBar->CalcFixedLayout(FALSE, TRUE);
        vert = m_pBar->CalcFixedLayout(FALSE, FALSE);
        floatSize = horz;
    }
    m_rectDragHorz = CRect(tl, horz);
    m_rectDragVert = CRect(tl, vert);
    m_rectFrameDragHorz = CRect(tl, floatSize);
    // The upright floating frame is the flat one with its sides swapped: 200 by 50 becomes 50 by
    // 200.
    m_rectFrameDragVert = CRect(tl, CSize(floatSize.cy, floatSize.cx));
    // Floating, the bar is inside a mini frame: the frame shown is the whole mini frame.
    CMiniDockFrameWnd::CalcBorders(&m_rectFrameDragHorz);
    CMiniDockFrameWnd::CalcBorders(&m_rectFrameDragVert);
    for (CRect* r : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert}) KeepUnder(*r, pt);
    m_ptLast = pt;
    m_dwOverDockStyle = 0;
    m_targetBar = nullptr;
    // m_ptLast already equals pt, so this first Move shifts nothing: it finds what is under the
    // cursor and shows the frame. Track then takes the capture, or ends the drag and hides the
    // frame if another window holds it.
    Move(pt);
    Track();
}

BOOL CPageDockContext::Track() {
    CWnd* capture = CWnd::GetCapture();
    if (capture != nullptr && capture != m_pBar) {
        m_bDragging = FALSE;
        DrawFocusRect(TRUE);
        return FALSE;
    }
    m_pBar->SetCapture();
    return TRUE;
}

void CPageDockContext::Move(CPoint pt) {
    m_overOwnBar = FALSE;
    m_targetBar = nullptr;
    CDockPageBar* under = nullptr;
    // The cursor is often over a child of a bar, so the search climbs the parents to the nearest
    // tabbed bar.
    for (CWnd* w = CWnd::WindowFromPoint(pt); w != nullptr; w = w->GetParent()) {
        if (auto* b = DYNAMIC_DOWNCAST(CDockPageBar, w)) {
            under = b;
            break;
        }
    }
    const CPoint delta(pt.x - m_ptLast.x, pt.y - m_ptLast.y);
    bool overCaption = false;
    if (under == m_pBar) {
        m_overOwnBar = TRUE;
    } else if (under != nullptr) {
        CRect wr;
        under->GetWindowRect(&wr);
        // Only the caption strip counts as a merge target. With the top at 300 and a caption
        // height of 16, rows 300 to 315 hit; below that the bar is treated like any other place.
        if (pt.y >= wr.top && pt.y < wr.top + under->m_captionHeight) {
            m_targetBar = under;
            m_targetRect = wr;
            m_dwOverDockStyle = DOCKSTYLE_OVER_CAPTION;
            m_nOverDockBarId = 0;
            overCaption = true;
        }
    }
    if (!overCaption) {
        for (CRect* r : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert})
            r->OffsetRect(delta.x, delta.y);
        m_nOverDockBarId = 0;
        // With Ctrl held no dock bar is looked up, so the id stays 0, the style becomes 0 and the
        // drop floats.
        if (!m_bForceFrame) {
            if (CFrameWnd* frame = DockSite()) m_nOverDockBarId = frame->DockBarAtPoint(pt, m_pBar->m_dwDockStyle);
        }
        m_dwOverDockStyle = AlignOfDockBar(m_nOverDockBarId);
    }
    m_ptLast = pt;
    DrawFocusRect();
}

// A dynamic bar floats flat whatever Shift says. For others Shift turns the direction round: a
// horizontal bar with m_bFlip set gets the upright frame.
BOOL CPageDockContext::FloatsHorizontally() const {
    const DWORD style = m_pBar->GetBarStyle();
    return (style & CBRS_SIZE_DYNAMIC) || ((style & CBRS_ORIENT_HORZ) && !m_bFlip) ||
           ((style & CBRS_ORIENT_VERT) && m_bFlip);
}

void CPageDockContext::DrawFocusRect(BOOL bRemoveRect) {
    if (bRemoveRect || !m_bDragging) {
        m_dragFrame.Hide();
        return;
    }
    // One pixel less than the sizing border but at least 1: a border of 4 gives 3, and a border of
    // 1 still gives 1.
    const int floatingThickness = std::max(1, GetSystemMetrics(SM_CXFRAME) - 1);
    if (m_targetBar != nullptr && m_dwOverDockStyle == DOCKSTYLE_OVER_CAPTION) {
        m_rectLast = m_targetRect;
        m_dragFrame.Show(m_rectLast, floatingThickness, TRUE);
    } else if (m_dwOverDockStyle & CBRS_ALIGN_ANY) {
        m_rectLast = (m_dwOverDockStyle & CBRS_ORIENT_VERT) ? m_rectDragVert : m_rectDragHorz;
        m_dragFrame.Show(m_rectLast, m_overOwnBar ? 0 : 1, FALSE);
    } else {
        m_rectLast = FloatsHorizontally() ? m_rectFrameDragHorz : m_rectFrameDragVert;
        m_dragFrame.Show(m_rectLast, m_overOwnBar ? 0 : floatingThickness, TRUE);
    }
}

void CPageDockContext::OnKey(UINT nChar, BOOL bDown) {
    if (!m_bDragging) return;
    if (nChar == VK_CONTROL) {
        // A held key repeats its key-down message; an unchanged state returns here, so the frame
        // is not worked out again for each repeat.
        if (m_bForceFrame == bDown) return;
        m_bForceFrame = bDown;
    } else if (nChar == VK_SHIFT) {
        if (m_bFlip == bDown) return;
        m_bFlip = bDown;
    } else {
        return;
    }
    Move(m_ptLast);  // the side under the cursor and the frame again, for the new keys
}

// Leaves m_targetBar and the dock style as they are, because EndDrag still needs them after this
// call. CancelDrag clears the target as well.
void CPageDockContext::EndLoop() {
    m_bDragging = FALSE;
    DrawFocusRect(TRUE);
    if (CWnd::GetCapture() == m_pBar) ReleaseCapture();
}

void CPageDockContext::CancelDrag() {
    m_bDragging = FALSE;
    DrawFocusRect(TRUE);
    m_pageMode = FALSE;
    m_targetBar = nullptr;
    if (CWnd::GetCapture() == m_pBar) ReleaseCapture();
}

CDockPageBar* CPageDockContext::MakeBarForPage() {
    CFrameWnd* frame = DockSite();
    if (frame == nullptr) return nullptr;
    auto* bar = new CDockPageBar;
    if (!bar->Create("New Bar", frame, ID_NEW_PAGE_BAR, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)) {
        CLog::LogString(0, "CPageDockContext::EndDrag the bar for a torn-off page could not be created");
        delete bar;
        return nullptr;
    }
    bar->SetBarStyle(m_pBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    return bar;
}

void CPageDockContext::EndDrag() {
    EndLoop();
    // The flag is copied and cleared first, so whichever way this method returns, the next drag
    // starts as a drag of the whole bar.
    const BOOL pageMode = m_pageMode;
    m_pageMode = FALSE;
    if (m_targetBar != nullptr && m_dwOverDockStyle == DOCKSTYLE_OVER_CAPTION) {
        CDockPageBar* target = m_targetBar;
        m_targetBar = nullptr;
        if (pageMode) target->AddPageRecord(m_pBar->RemoveActivePage());
        else target->MergeBar(m_pBar);
        return;
    }
    CFrameWnd* frame = DockSite();
    if (frame == nullptr) return;
    CDockPageBar* bar = m_pBar;
    if (pageMode) {
        // The new bar is made before the page leaves its bar, so a failure loses nothing.
        bar = MakeBarForPage();
        if (bar == nullptr) return;
        PageItem* page = m_pBar->RemoveActivePage();
        // With no page to move, the new bar is not yet in m_createdBars and has to be deleted
        // here.
        if (page == nullptr) {
            delete bar;
            return;
        }
        bar->AddPageRecord(page);
        m_createdBars.push_back(bar);
    }
    if (m_nOverDockBarId != 0) {
        // Left and right sides take the upright rectangle, top and bottom the flat one, as in the
        // frame that was drawn.
        const bool vert = (m_dwOverDockStyle & CBRS_ORIENT_VERT) != 0;
        CRect rc = vert ? m_rectDragVert : m_rectDragHorz;
        frame->DockControlBar(bar, m_nOverDockBarId, &rc);
        frame->RecalcLayout();
        return;
    }
    const DWORD style = bar->GetBarStyle();
    // The same rule as FloatsHorizontally, but asked of the bar being dropped, which for a
    // torn-off page is the new one and not m_pBar.
    const bool useHorz = (style & CBRS_SIZE_DYNAMIC) || ((style & CBRS_ORIENT_HORZ) && !m_bFlip) ||
                         ((style & CBRS_ORIENT_VERT) && m_bFlip);
    const CRect rc = useHorz ? m_rectFrameDragHorz : m_rectFrameDragVert;
    const DWORD floatStyle = (useHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT) | (bar->m_dwDockStyle & CBRS_FLOAT_MULTI);
    frame->FloatControlBar(bar, CPoint(rc.left, rc.top), floatStyle);
}
