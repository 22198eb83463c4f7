#pragma once
// A frame: a window with a view pane in the middle and control bars around it,
// docked in the four dock bars or placed directly at an edge. Commands reach the
// active view (and through it its document) first, then the frame, then the
// application object.
#include "ControlBar.h"
#include "Menu.h"
#include "ResourceData.h"
#include "View.h"

#include <memory>
#include <string>
#include <vector>

class CDocument;
class CDockBar;
class CMiniDockFrameWnd;

constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD FWS_PREFIXTITLE = 0x00004000;
constexpr DWORD FWS_SNAPTOBARS = 0x00002000;

// The frame's status line (pane 0 of its status bar): wParam a command id whose
// string's first line is shown (AFX_IDS_IDLEMESSAGE for the idle text), or 0
// with the text in lParam. Tool bars send it for their fly-by texts.
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;  // 57345 "就绪"

constexpr UINT WPF_SETMINPOSITION = 0x0001;
constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 0;  // SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED
    POINT ptMinPosition{-1, -1};
    POINT ptMaxPosition{-1, -1};
    RECT rcNormalPosition{0, 0, 0, 0};  // screen coordinates of the restored window
};

// Sides a frame accepts bars on (EnableDocking) in the dock bars' order.
constexpr DWORD dwDockBarMap[4][2] = {
    {AFX_IDW_DOCKBAR_TOP, CBRS_TOP},
    {AFX_IDW_DOCKBAR_BOTTOM, CBRS_BOTTOM},
    {AFX_IDW_DOCKBAR_LEFT, CBRS_LEFT},
    {AFX_IDW_DOCKBAR_RIGHT, CBRS_RIGHT},
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)

public:
    CFrameWnd();
    ~CFrameWnd() override;

    // A top-level frame (or with WS_CHILD, a child of pParentWnd). pContext, when
    // given, makes the view.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                        DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // Create with the resources of nIDResource: the menu of that id becomes the
    // menu bar, its accelerator table works in the frame, and the first part of
    // its string ("title\n...") is the title when not empty.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    static const RECT rectDefault;  // CW_USEDEFAULT everywhere: the layer picks

    // Views.
    CView* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    virtual CView* GetActiveView() const;
    // Makes the view active; OnActivateView goes to the old and the new one.
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    // The frame whose view is active: this frame, or for an MDI frame its active child.
    virtual CFrameWnd* GetActiveFrame();
    CFrameWnd* GetParentFrame() const;
    // Sends WM_INITIALUPDATE to the views, makes one active and shows the frame.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle ? lpszTitle : ""; }
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void ActivateFrame(int nCmdShow = -1);

    // Layout: control bars at the edges, the pane in what is left.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // A layout at the next idle moment; calls in between are merged.
    void DelayRecalcLayout(BOOL bNotify = TRUE);
    // The client area left for the pane after the last layout (client coordinates).
    void GetPaneRect(LPRECT lpRect) const;

    // Docking.
    void EnableDocking(DWORD dwDockStyle);
    // Docks into the given dock bar (0: the first side the bar accepts); lpRect
    // (screen coordinates) chooses the row and place.
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = nullptr);
    // Puts the bar in a new mini frame at the screen point.
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    CControlBar* GetControlBar(UINT nID) const;
    // The status bar that shows the message line (id 59393), or null.
    CWnd* GetMessageBar() const;
    CDockBar* GetDockBar(UINT nDockBarID) const;
    // The side a bar dragged over rect (screen coordinates) docks on: the first
    // dock bar, of the sides dwDockStyle allows, whose window rectangle (an empty
    // side counted one pixel thick) meets rect; its CBRS_ALIGN_* style, 0 none.
    DWORD CanDock(CRect rect, DWORD dwDockStyle, CDockBar** ppDockBar = nullptr) const;
    // Where a bar dragged to the screen point would dock: the id of the dock bar
    // whose edge strip holds it, or 0 (it would float).
    UINT DockBarAtPoint(CPoint ptScreen, DWORD dwDockStyle) const;
    // Bars placed or docked in this frame; bars add and remove themselves.
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    std::vector<CControlBar*> m_listControlBars;

    // Full screen: the frame covers the screen, its control bars hide; leaving
    // shows again those that were visible.
    virtual void SetFullScreen(BOOL bFullScreen);
    BOOL IsFullScreen() const { return m_bFullScreen; }

    // The menu bar. The frame shows the menu's top-level items; each pop-up is
    // filled when it opens, after WM_INITMENUPOPUP has run the update handlers
    // (OnInitMenuPopup), and a chosen command comes to the frame as WM_COMMAND.
    // SetMenu(nullptr) takes the bar away; the frame does not own a menu given
    // to it. DrawMenuBar shows changes made to the top-level items.
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* pMenu);
    void DrawMenuBar();
    // The update pass over a pop-up that is about to open: each command's update
    // handler, through this frame's routing, sets enable, check and text; with
    // m_bAutoMenuEnable a command nobody handles is disabled.
    virtual void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    HMENU m_hMenuDefault = nullptr;  // the menu LoadFrame loaded, owned
    HACCEL m_hAccelTable = nullptr;

    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;
    // The idle pass: update handlers for the control bars.
    virtual void OnIdleUpdateCmdUI();

    UINT m_nIDHelp = 0;
    BOOL m_bAutoMenuEnable = TRUE;
    // Frames made with new delete themselves when their window is gone.
    BOOL m_bAutoDelete = TRUE;

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    // Places the edge bars and dock bars in rect (client coordinates) and takes
    // their room off it.
    void LayoutBars(RECT& rect);

    std::string m_strTitle;
    CDockBar* m_pDockBars[4] = {nullptr, nullptr, nullptr, nullptr};  // in dwDockBarMap order, owned
    CView* m_pViewActive = nullptr;
    RECT m_rectPane{0, 0, 0, 0};
    BOOL m_bFullScreen = FALSE;
    std::vector<CControlBar*> m_hiddenForFullScreen;
    WINDOWPLACEMENT m_placementBeforeFullScreen;
    bool m_bLayoutPending = false;
    bool m_bInRecalcLayout = false;
    HMENU m_hMenu = nullptr;  // the menu the bar shows
    UINT m_nIDMenuToLoad = 0;
    struct MenuBarHost;
    std::unique_ptr<MenuBarHost> m_pMenuBar;
    void RebuildMenuBar();
    void PlaceMenuBar();
    LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    LRESULT OnIdleUpdateCmdUIMessage(WPARAM, LPARAM);
    LRESULT OnDelayedLayout(WPARAM, LPARAM);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
