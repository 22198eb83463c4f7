#pragma once
// Control bars: windows that sit along a frame's edges (tool bars, status bars,
// sizing bars), either placed directly at an edge or docked in one of the frame's
// dock bars, or floating in a mini frame. A bar tells the layout its size through
// CalcFixedLayout / CalcDynamicLayout; the dock bar arranges bars in rows.
#include "GdiTypes.h"
#include "Wnd.h"

class CFrameWnd;
class CDockBar;
class CDockContext;

// Bar styles.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
constexpr DWORD CBRS_BORDER_3D = 0x0080;
constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
constexpr DWORD CBRS_FLOATING = 0x0001;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_ORIENT_ANY = CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT;
constexpr DWORD CBRS_ALL = 0x0040FFFF;
constexpr DWORD CBRS_NOALIGN = 0x00000000;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// Layout modes of CalcDynamicLayout.
constexpr DWORD LM_STRETCH = 0x01;
constexpr DWORD LM_HORZ = 0x02;
constexpr DWORD LM_MRUWIDTH = 0x04;
constexpr DWORD LM_HORZDOCK = 0x08;
constexpr DWORD LM_VERTDOCK = 0x10;
constexpr DWORD LM_LENGTHY = 0x20;
constexpr DWORD LM_COMMIT = 0x40;

// Ids of the dock bars and of the frame's standard bars.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;     // 59419
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;    // 59420
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;   // 59421
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;  // 59422
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;   // 59423
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;         // 59392
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;      // 59393
// The length a stretched bar reports along its dock side.
constexpr int AFX_STRETCH_LENGTH = 32767;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)

public:
    CControlBar();
    ~CControlBar() override;

    // Size along a side: bStretch asks for the whole length (answered as 32767);
    // the default answers m_sizeDefault.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // nLength -1: the frame is laying out the dock bar, answer the docked size for
    // dwMode (LM_HORZDOCK / LM_VERTDOCK, LM_MRUWIDTH when floating).
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    // Idle-time update of the bar's items from the frame's command handlers.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    virtual void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle);

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle);
    // Which sides the bar may dock on (CBRS_ALIGN_*, and CBRS_FLOAT_MULTI); 0
    // keeps it where it is. The first call with sides gives the bar its dock
    // context (a derived bar may put its own in m_pDockContext first).
    void EnableDocking(DWORD dwDockStyle);
    // Whether a left-button press at this client point starts dragging the bar
    // (a bar with buttons answers FALSE over them). The default: everywhere.
    virtual BOOL CanStartDrag(CPoint ptClient);
    BOOL IsFloating() const;
    BOOL IsHorzDocked() const;
    BOOL IsVertDocked() const;
    BOOL IsDockBar() const { return m_bDockBar; }
    virtual BOOL IsVisible() const;
    CFrameWnd* GetDockingFrame() const;

    // Sizes a bar was last given in each state; the layout keeps them.
    CSize m_sizeDefault{0, 0};
    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;  // the frame the bar docks in
    CDockBar* m_pDockBar = nullptr;    // the dock bar holding it, null when placed directly
    // Where it was last docked and last floated.
    UINT m_nLastDockID = 0;
    CPoint m_ptLastFloat{-1, -1};
    // Drags the bar with the mouse; owned by the bar.
    CDockContext* m_pDockContext = nullptr;

protected:
    BOOL m_bDockBar = FALSE;
    afx_msg void OnDestroy();
    // A press on a bar that belongs to a dock bar starts a drag; a double click
    // docks a floating bar back or floats a docked one.
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
