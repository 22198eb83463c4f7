#pragma once
// The MDI window tab bar: a control bar along the top (or bottom) of the main frame
// with one tab per open MDI child window, titled with the window's caption and the
// active window's tab selected. A right click opens the window menu.
#include "ControlBar.h"
#include "ImageList.h"
#include "WindowTabCtrl.h"

#include <string>

class CFrameWnd;

class CViewManager : public CControlBar {
    DECLARE_DYNAMIC(CViewManager)
public:
    static constexpr UINT IDC_TABS = 1005;

    CViewManager();
    ~CViewManager() override;

    virtual BOOL Create(const std::string& title, CFrameWnd* pParent, int nWidth, int nHeight, UINT nID,
                        DWORD dwStyle);
    BOOL CreateTabBar(CFrameWnd* pFrame, UINT nID);

    void AddTab(const std::string& text, CWnd* pFrame);
    void RemoveTab(CWnd* pFrame);
    void SetViewName(const std::string& text, CWnd* pFrame);
    int GetWindowNum() const;
    CWnd* GetTabFrame(int nIndex, std::string* pText = nullptr) const;
    CWindowTabCtrl& GetTabCtrl() { return m_tabs; }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    int m_minLength = 32;
    CSize m_floatSize {400, 30};
    int m_vertWidth = 400;
    int m_horzHeight = 32;
    int m_gripperSpace = 10;
    int m_dockBarId = 0;
    BOOL m_singleGripper = TRUE;

protected:
    void LayoutTabs();
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    CWindowTabCtrl m_tabs;
    CImageList m_images;
};
