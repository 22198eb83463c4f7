#pragma once
// A docking control bar whose size the user sets by dragging its edges. It keeps a
// size per orientation, and the sizing bars of one dock row share the row's length.
// The platform has no non-client area, so the bar draws its borders inside its own
// window and takes edge drags from its ordinary mouse messages; the pages or child
// windows a derived bar holds live in GetInnerRect().
#include "ControlBar.h"
#include "DockBar.h"
#include "FrameWnd.h"

#include <vector>

// Hit codes of the bar's parts, the system's values.
constexpr UINT HT_BAR_CLIENT = 1;
constexpr UINT HT_BAR_LEFT = 10;
constexpr UINT HT_BAR_RIGHT = 11;
constexpr UINT HT_BAR_TOP = 12;
constexpr UINT HT_BAR_TOPLEFT = 13;
constexpr UINT HT_BAR_TOPRIGHT = 14;
constexpr UINT HT_BAR_BOTTOM = 15;
constexpr UINT HT_BAR_BOTTOMLEFT = 16;
constexpr UINT HT_BAR_BOTTOMRIGHT = 17;

class CSizingControlBar : public CControlBar {
    DECLARE_DYNAMIC(CSizingControlBar)

public:
    CSizingControlBar();
    ~CSizingControlBar() override;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    virtual BOOL Create(LPCTSTR lpszWindowName, CWnd* pParentWnd, UINT nID,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP);
    virtual BOOL Create(LPCTSTR lpszWindowName, CWnd* pParentWnd, CSize sizeDefault, BOOL bHasGripper, UINT nID,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP);
    virtual void BeginEdgeDrag(UINT nHitTest, CPoint ptScreen);
    virtual void EndEdgeDrag();
    virtual void MoveEdgeDrag(CPoint ptScreen);
    virtual void DrawDragTracker();
    // Draws the caption band; rcClient is the inner rectangle in window coordinates.
    virtual void PaintCaption(CDC* pDC, const CRect& rcClient);
    // What shows the window's text is repainted (the bar's caption, here the whole bar).
    virtual void InvalidateCaption();
    // In: the window rectangle; out: the inner rectangle, for the dock bar id.
    virtual void CalcClientArea(CRect& rc, UINT nDockBarId);
    virtual void AlignRow();

    // The docking state from the id of the dock bar that holds the bar.
    UINT GetDockBarId() const;
    BOOL IsSizingFloating() const;
    BOOL IsSizingHorzDocked() const;
    BOOL IsSizingVertDocked() const;
    // The inner rectangle, in the bar's window (client) coordinates; pages go here.
    CRect GetInnerRect() const;
    // The edge under a point of the bar's window, or HT_BAR_CLIENT.
    UINT HitTest(CPoint point) const;
    // The strip of one edge, or an empty rectangle when that edge cannot be dragged.
    CRect EdgeRect(const CRect& rcWindow, UINT nHitTest) const;
    // Works out which edges may be dragged from the bar's place in its row.
    void UpdateEdges();
    // The visible sizing bars of the bar's row, in row order; *pThis gets the bar's index.
    std::vector<CSizingControlBar*> GetRowSizingBars(int* pThis = nullptr) const;
    // Shares the row's length among its sizing bars; FALSE when the row was split
    // before this bar and the frame must lay out again.
    BOOL ShareRowLength(int nLength, BOOL bHorz);

    int GetLength() const;
    int GetMinLength() const;
    void SetLength(int nLength);
    int GetBarWidth() const;
    int GetMinWidth() const;
    void SetBarWidth(int nWidth);

    DWORD m_edgeStyle = 0;
    UINT m_dragHitCode = 0;
    CSize m_sizeHorz{200, 200};
    CSize m_sizeVert{200, 200};
    CSize m_sizeFloat{200, 200};
    CSize m_sizeMinHorz{33, 32};
    CSize m_sizeMinVert{33, 32};
    CSize m_sizeMinFloat{37, 32};
    int m_dragMin = 0;
    int m_dragMax = 0;
    int m_dragPos = 0;
    int m_dragOffset = 0;
    BOOL m_dragging = FALSE;
    BOOL m_keepSize = FALSE;
    BOOL m_relayoutRow = FALSE;
    BOOL m_fullDrag = TRUE;
    UINT m_dockBarId = 0;
    int m_edgeWidth = 5;

protected:
    // Starts a drag of the whole bar at the screen point (the tabbed bar drags
    // through its own dock context).
    virtual void StartBarDrag(CPoint ptScreen);
    // Docks a floating bar again, or floats a docked one.
    void ToggleDocking();
    // Takes MFS_4THICKFRAME (so the corners size it) and the close box from the
    // mini frame the bar floats in.
    void AdjustFloatingFrame();
    void PaintFrame(CDC* pDC);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    afx_msg void OnClose();
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CRect DragStripScreen() const;
    void RequestRelayout();
};
