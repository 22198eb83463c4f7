#pragma once
// The MDI client area: the window that holds an MDI frame's child frames, which
// can be cascaded, tiled, minimised and maximised inside it. It is an ordinary
// window of ours: an application paints what shows behind the children in its
// own OnEraseBkgnd / OnPaint by deriving from it (CMDIFrameWnd::NewMDIClient).
#include "Wnd.h"

#include <vector>

class CMDIChildWnd;

// MDI messages, sent to the client window.
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;
constexpr UINT WM_MDISETMENU = 0x0230;
constexpr UINT WM_MDIREFRESHMENU = 0x0234;
constexpr UINT MDITILE_VERTICAL = 0x0000;
constexpr UINT MDITILE_HORIZONTAL = 0x0001;
constexpr UINT MDITILE_SKIPDISABLED = 0x0002;

class CMDIClientWnd : public CWnd {
    DECLARE_DYNAMIC(CMDIClientWnd)

public:
    CMDIClientWnd();
    ~CMDIClientWnd() override;

    BOOL Create(CWnd* pParent, UINT nID);
    // Takes a child frame's window into the area, in a frame with its own title
    // bar, minimise, maximise and close boxes.
    virtual BOOL AddChild(CMDIChildWnd* pChild, const RECT* pRect);
    virtual void RemoveChild(CMDIChildWnd* pChild);
    // The child frames, in creation order (the window list).
    std::vector<CMDIChildWnd*> GetChildren() const;
    CMDIChildWnd* GetActive(BOOL* pbMaximized = nullptr) const;

    void Activate(CMDIChildWnd* pChild);
    void Next(BOOL bPrevious);
    void Maximize(CMDIChildWnd* pChild);
    void Minimize(CMDIChildWnd* pChild);
    void Restore(CMDIChildWnd* pChild);
    BOOL IsChildMaximized(const CMDIChildWnd* pChild) const;
    BOOL IsChildMinimized(const CMDIChildWnd* pChild) const;
    // Each child restored and stepped down-right from the top left by a title
    // bar's height, all the same size.
    void Cascade();
    // MDITILE_HORIZONTAL: one above the other; MDITILE_VERTICAL: side by side;
    // more than three windows make a grid. Minimised children stay where they are.
    void Tile(UINT nType);
    // Minimised children in a row along the bottom.
    void ArrangeIcons();
    // A child's frame rectangle (title bar included) in client coordinates.
    BOOL GetChildFrameRect(const CMDIChildWnd* pChild, LPRECT lpRect) const;
    BOOL SetChildFrameRect(CMDIChildWnd* pChild, const RECT& rect);

    // The window menu: the pop-up named by the last WM_MDISETMENU (the frame hands
    // over the pop-up of its menu bar that holds the window commands). It ends with
    // a separator and the children in creation order, "&1 title" ... "&9 title"
    // (ids AFX_IDM_FIRST_MDICHILD + n), the active one checked; with more than nine,
    // "更多窗口..." (AFX_IDM_MORE_WINDOWS) opens a list of them all. WM_MDIREFRESHMENU
    // rebuilds the list; the client sends it to itself whenever a child comes, goes,
    // is activated or renamed, so a derived client sees every rebuild.
    static constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;
    static constexpr UINT AFX_IDM_MORE_WINDOWS = 0xFF09;
    static constexpr UINT kMaxListedChildren = 9;
    HMENU GetMDIWindowMenu() const;
    // The child a window-list item names, or null.
    CMDIChildWnd* GetListedChild(UINT nID) const;
    // A window-list command: activates the child it names (restoring a minimised
    // one); the more-windows item lets the user choose among all children first.
    void OnWindowListCommand(UINT nID);
    // The list of every child (dialog "选择窗口"); the chosen one, null on cancel.
    virtual CMDIChildWnd* ChooseFromAllChildren();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    struct Area;
    Area* m_pArea = nullptr;

protected:
    // Takes the list out of the window menu and puts the current one in.
    void RebuildWindowList();
    void RefreshWindowMenu();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
