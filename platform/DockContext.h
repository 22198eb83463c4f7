#pragma once
// Dragging a control bar with the mouse: from a press on the bar (StartDrag) to
// the release, a frame follows the cursor showing where the bar would go (a thin
// frame over a dock side, a thick halftone frame when it would float); the
// release docks it on that side at the frame's place, or floats it in a mini
// frame. Ctrl held forces floating, Shift flips the bar's orientation; Esc or
// the right button cancel and leave the bar where it was. A double click on a
// bar (ToggleDocking) docks it back where it was last docked, or floats it where
// it last floated.
//
// The rectangles follow the bar's size style: a CBRS_SIZE_DYNAMIC bar is asked
// with CalcDynamicLayout(0, LM_HORZ|LM_HORZDOCK), (0, LM_VERTDOCK) and
// (0, LM_HORZ|LM_MRUWIDTH) for floating; a CBRS_SIZE_FIXED bar with length -1;
// any other bar keeps its size along its side and is turned for the other one.
#include "DragFrame.h"
#include "GdiTypes.h"
#include "WinMessages.h"

#include <memory>

class CControlBar;
class CDockBar;
class CFrameWnd;

class CDockContext {
public:
    explicit CDockContext(CControlBar* pBar);
    virtual ~CDockContext();
    CDockContext(const CDockContext&) = delete;
    CDockContext& operator=(const CDockContext&) = delete;

    // pt in screen coordinates; returns when the drag has ended.
    virtual void StartDrag(CPoint pt);
    virtual void ToggleDocking();

    // The drag loop: the bar takes the mouse and the loop runs until the button
    // is released (TRUE, the bar placed by EndDrag) or the drag is cancelled
    // (FALSE). FALSE at once when another window holds the mouse capture.
    virtual BOOL Track();
    virtual void Move(CPoint pt);
    virtual void EndDrag();
    virtual void CancelLoop();
    virtual void OnKey(int nChar, BOOL bDown);

    // Which side the drag rectangles are over (CBRS_ALIGN_* of that dock bar, 0
    // none), and that side's dock bar.
    DWORD CanDock();
    CDockBar* GetDockBar(DWORD dwOverDockStyle);

    // The frame shown during the drag: the docking rectangle drawn one pixel
    // thick, or the floating one drawn with the halftone brush as thick as a
    // window frame less one. Derived contexts show another rectangle through
    // ShowDragFrame; a thickness of 0 shows nothing.
    virtual void DrawFocusRect(BOOL bRemoveRect = FALSE);
    void ShowDragFrame(const CRect& rect, int nThickness, BOOL bHalftone);
    // The frame as it shows now.
    const CDragFrame& GetDragFrame() const { return m_dragFrame; }

    // The state of a drag.
    CPoint m_ptLast{0, 0};
    CRect m_rectLast{0, 0, 0, 0};
    CRect m_rectDragHorz{0, 0, 0, 0};
    CRect m_rectDragVert{0, 0, 0, 0};
    CRect m_rectFrameDragHorz{0, 0, 0, 0};
    CRect m_rectFrameDragVert{0, 0, 0, 0};
    DWORD m_dwOverDockStyle = 0;
    DWORD m_dwStyle = 0;      // the bar's style when the drag began
    DWORD m_dwDockStyle = 0;  // the sides it may dock on
    BOOL m_bFlip = FALSE;
    BOOL m_bForceFrame = FALSE;
    BOOL m_bDragging = FALSE;

    CControlBar* m_pBar;
    CFrameWnd* m_pDockSite = nullptr;

    // Where the bar was last docked (dock bar id, rectangle in that dock bar's
    // client coordinates) and last floated (screen point, alignment style).
    UINT m_uMRUDockID = 0;
    CRect m_rectMRUDockPos{0, 0, 0, 0};
    DWORD m_dwMRUFloatStyle = 0;
    CPoint m_ptMRUFloatPos{-1, -1};

protected:
    void InitLoop();

private:
    CDragFrame m_dragFrame;
    struct Loop;
    std::unique_ptr<Loop> m_pLoop;
};
