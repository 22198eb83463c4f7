#pragma once
// The main frame of a multiple-document program: control bars around an MDI
// client area that holds child frames. Commands go first to the active child
// frame (and its view and document), then to the main frame.
#include "FrameWnd.h"
#include "MDIClientWnd.h"

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)

public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    HWND m_hWndMDIClient = nullptr;
    CMDIClientWnd* GetMDIClient() const { return m_pMDIClient; }

    void MDIActivate(CWnd* pWndActivate);
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIIconArrange();
    void MDIMaximize(CWnd* pWnd);
    void MDINext();
    void MDIPrev();
    void MDIRestore(CWnd* pWnd);
    BOOL MDICascade();
    BOOL MDITile(int nType = MDITILE_HORIZONTAL);
    // The window list: the child frames in creation order.
    std::vector<CMDIChildWnd*> GetMDIChildren() const;

    CFrameWnd* GetActiveFrame() override;
    CView* GetActiveView() const override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    void RecalcLayout(BOOL bNotify = TRUE) override;
    void OnIdleUpdateCmdUI() override;
    // A child frame has joined the client area (bGone FALSE), changed its caption
    // (bGone FALSE again) or is leaving it (bGone TRUE, its window still whole). On
    // the interface thread; the default does nothing. A frame that keeps its own
    // index of the children (by title, say) keeps it here.
    virtual void OnMDIChildChanged(CMDIChildWnd* pChild, BOOL bGone);
    // The window menu of a menu bar: its last pop-up holding a window command
    // (ID_WINDOW_NEW .. 0xE13F, such as cascade or tile), or null. The frame hands
    // it to the client with WM_MDISETMENU when the client is made; the client then
    // keeps the list of child frames at its end (see CMDIClientWnd).
    HMENU GetWindowMenuPopup(HMENU hMenuBar) const;
    // Hands the menu bar (null: the frame's own) and its window menu to the client.
    void MDISetMenu(HMENU hMenuBar);
    // Opening the window menu rebuilds its list first (titles may have changed).
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;
    static constexpr UINT AFX_IDM_FIRST_MDICHILD = CMDIClientWnd::AFX_IDM_FIRST_MDICHILD;
    static constexpr UINT AFX_IDM_MORE_WINDOWS = CMDIClientWnd::AFX_IDM_MORE_WINDOWS;

    // Window menu commands.
    static constexpr UINT ID_WINDOW_NEW = 0xE130;
    static constexpr UINT ID_WINDOW_ARRANGE = 0xE131;
    static constexpr UINT ID_WINDOW_CASCADE = 0xE132;
    static constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;
    static constexpr UINT ID_WINDOW_TILE_VERT = 0xE134;

protected:
    // The client object; an application that paints behind its children answers
    // its own CMDIClientWnd-derived object here (the frame deletes it).
    virtual CMDIClientWnd* NewMDIClient();
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    CMDIClientWnd* m_pMDIClient = nullptr;

    afx_msg void OnDestroy();
    afx_msg void OnWindowCommand(UINT nID);
    afx_msg void OnWindowListItem(UINT nID);
    DECLARE_MESSAGE_MAP()
};
