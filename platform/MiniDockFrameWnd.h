#pragma once
// The small top-level window a floating control bar lives in: a tool window with a
// caption (the bar's text) and a floating dock bar (id 59423) filling it. The layer
// draws its border and caption itself, so the frame sizes the same on every desktop:
// its edges size it, and its corners too once MFS_4THICKFRAME is taken from its
// style (with it, as the class library made it, a corner sizes like the edge it lies
// on). Dragging the caption drags the bar (it may dock again); a right click on the
// caption opens the window menu.
#include "DockBar.h"

// Window styles of mini frames (low word).
constexpr DWORD MFS_SYNCACTIVE = 0x00000100;
constexpr DWORD MFS_4THICKFRAME = 0x00000200;
constexpr DWORD MFS_MOVEFRAME = 0x00000800;

class CMiniDockFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)

public:
    CMiniDockFrameWnd();
    ~CMiniDockFrameWnd() override;

    virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
    // Grows a client rectangle (screen) by the border and caption a mini frame of
    // that style draws around it: the rectangle of the whole frame.
    static void CalcBorders(LPRECT lpClientRect, DWORD dwStyle = WS_THICKFRAME | WS_CAPTION);
    // Sizes the window around its bar (the bar's floating size).
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void PostNcDestroy() override;

    CDockBar m_wndDockBar{TRUE};

protected:
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnEnterSizeMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnExitSizeMove(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CControlBar* FirstBar() const;
    BOOL m_bSizing = FALSE;
};
