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
    // The window menu (the pop-up holding a window command such as cascade or
    // tile) ends with the list of child frames, the active one checked; choosing
    // one activates it. Nine at most, as on the original.
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;
    static constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;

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
