#pragma once
// The main frame's MDI client area as Orvek has it: the background (a colour, or a
// picture tiled, centred or stretched), the window tab bar kept in step with the
// child windows, the remembered "children maximised" state, the window commands
// (next, previous, close all, save all, close active, the Windows dialog, the tab
// bar toggle) and full-screen mode. Settings live in the profile section "Settings".
//
// The class library's own client window has the name CMDIClientWnd, so this one
// carries the suffix Ex; the frame makes it through CMDIFrameWnd::NewMDIClient.
#include "GdiObjects.h"
#include "MDIClientWnd.h"

#include <string>

class CMDIFrameWnd;
class CViewManager;

class CMDIClientWndEx : public CMDIClientWnd {
public:
    enum DispType { DISP_TILE = 0, DISP_CENTER = 1, DISP_STRETCH = 2 };

    // Defaults, then the profile's values.
    CMDIClientWndEx();
    ~CMDIClientWndEx() override;

    // Makes the tab bar (unless one is given) on the frame with the control id.
    BOOL SubclassMDIClient(CMDIFrameWnd* pFrame, CViewManager* pTabBar, UINT nID);
    BOOL SetBkBitmapFile(const std::string& file, UINT nFlags = 0);
    void SetBackColor(COLORREF color);
    void SetDispType(int type);
    void ResetDefaults(int bkBitmapFlag, BOOL bDropBitmap);
    // Shows the frame: the placement saved under "TVWindowPos" when it reads whole.
    void RestoreWindowPlacement(int nCmdShow);
    void EnterFullScreen();
    void LeaveFullScreen();
    BOOL IsFullScreen() const { return m_bFullScreen; }
    // Esc in full screen leaves it; the frame passes its messages here first.
    BOOL PreTranslateFrameMessage(MSG* pMsg);

    CViewManager* GetTabBar() const { return m_pTabBar; }
    BOOL m_bChildMaximized = FALSE;
    COLORREF GetBackColor() const { return m_crBack; }
    int GetDispType() const { return m_nDispType; }
    BOOL HasBkBitmap() const { return m_bmpBack.GetSafeHandle() != nullptr; }

    BOOL AddChild(CMDIChildWnd* pChild, const RECT* pRect) override;
    void RemoveChild(CMDIChildWnd* pChild) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // WM_MDISETMENU remembers the window menu and refreshes it; WM_MDIREFRESHMENU
    // takes the more-windows entry and the Windows dialog's command out of it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HMENU GetWindowMenu() const { return m_hWindowMenu; }

    afx_msg void OnToggleTabBar();
    afx_msg void OnUpdateToggleTabBar(CCmdUI* pCmdUI);
    afx_msg void OnToggleFullScreen();
    afx_msg void OnUpdateToggleFullScreen(CCmdUI* pCmdUI);
    afx_msg void OnNextWindow();
    afx_msg void OnPrevWindow();
    afx_msg void OnCloseAllWindows();
    afx_msg void OnSaveAll();
    afx_msg void OnWindowsDialog();
    afx_msg void OnCloseActive();
    afx_msg void OnCloseAffairs();
    afx_msg void OnUpdateNeedsTabs(CCmdUI* pCmdUI);

protected:
    void DrawBackground(CDC* pDC);
    void DrawLogo(CDC* pDC);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // The first pop-up of the main window's menu bar, at the click.
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    void RemoveHiddenWindowItems();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CMDIFrameWnd* m_pFrame = nullptr;
    HMENU m_hWindowMenu = nullptr;
    CViewManager* m_pTabBar = nullptr;
    bool m_bOwnTabBar = false;
    BOOL m_bFullScreen = FALSE;
    int m_nBkBitmap = 1;
    COLORREF m_crBack = 0;
    COLORREF m_crLogo = 0;
    CBitmap m_bmpBack;
    std::string m_strFileName;
    int m_nBitmapWidth = 0;
    int m_nBitmapHeight = 0;
    int m_nDispType = DISP_CENTER;
    LOGFONT m_lfLogo {};
    CSize m_lastSize {0, 0};
};
