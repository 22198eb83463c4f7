#pragma once
// The dock context of a tabbed bar: drags the whole bar, or its active page torn
// off the tab strip, and drops it docked on a side, floating, or onto the caption
// of another tabbed bar, whose pages it then joins.
//
// The drag is driven by the bar's own mouse and key messages while it holds the
// capture, so the rest of the interface keeps running as in the original's modal
// loop, and a test can drive it with synthetic messages.
#include "ControlBar.h"
#include "DragFrame.h"

#include <vector>

class CDockPageBar;
class CFrameWnd;

// The dock style under the cursor that means "over another tabbed bar's caption".
constexpr DWORD DOCKSTYLE_OVER_CAPTION = 1;
constexpr UINT ID_NEW_PAGE_BAR = 1131;

class CPageDockContext {
public:
    explicit CPageDockContext(CDockPageBar* pBar);
    virtual ~CPageDockContext();
    CPageDockContext(const CPageDockContext&) = delete;
    CPageDockContext& operator=(const CPageDockContext&) = delete;

    virtual void StartDrag(CPoint pt);
    virtual BOOL Track();
    virtual void Move(CPoint pt);
    virtual void EndDrag();
    void CancelDrag();
    // Ctrl (force floating) and Shift (flip) pressed or released during a drag.
    void OnKey(UINT nChar, BOOL bDown);
    BOOL IsDragging() const { return m_bDragging; }
    // Shows the drag frame for the state of the drag (or erases it): one pixel
    // over a dock side, the halftone band of a floating frame, the target bar's
    // rectangle over its caption, nothing over the dragged bar itself.
    void DrawFocusRect(BOOL bRemoveRect = FALSE);
    const CDragFrame& GetDragFrame() const { return m_dragFrame; }

    BOOL m_overOwnBar = FALSE;
    BOOL m_pageMode = FALSE;
    CDockPageBar* m_targetBar = nullptr;
    std::vector<CDockPageBar*> m_createdBars;
    CRect m_targetRect;

    // Drag state, as the framework's context keeps it.
    CDockPageBar* m_pBar;
    CRect m_rectDragHorz;
    CRect m_rectDragVert;
    CRect m_rectFrameDragHorz;
    CRect m_rectFrameDragVert;
    CRect m_rectLast;
    CPoint m_ptLast;
    DWORD m_dwOverDockStyle = 0;
    UINT m_nOverDockBarId = 0;
    BOOL m_bFlip = FALSE;
    BOOL m_bForceFrame = FALSE;
    BOOL m_bDragging = FALSE;

private:
    CDragFrame m_dragFrame;
    CFrameWnd* DockSite() const;
    BOOL FloatsHorizontally() const;
    CDockPageBar* MakeBarForPage();
    void EndLoop();
};
