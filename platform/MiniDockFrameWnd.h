#pragma once
// The small top-level window a floating control bar lives in: a tool window with
// a caption (the bar's text) and a floating dock bar (id 59423) filling it.
#include "DockBar.h"

constexpr DWORD MFS_4THICKFRAME = 0x00000200;
constexpr DWORD MFS_SYNCACTIVE = 0x00000100;
constexpr DWORD MFS_MOVEFRAME = 0x00000800;

class CMiniDockFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)

public:
    CMiniDockFrameWnd();
    ~CMiniDockFrameWnd() override;

    virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
    // Sizes the window around its bar (the bar's floating size).
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void PostNcDestroy() override;

    CDockBar m_wndDockBar{TRUE};
    DWORD m_dwMiniStyle = MFS_4THICKFRAME;

protected:
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
