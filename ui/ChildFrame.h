#pragma once
// The frame of every MDI child window of Orvek.
#include "MDIChildWnd.h"

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    CChildFrame();
    ~CChildFrame() override;
    // Tells a map view it was entered (WM_VIEW_ACTIVATE 1) or left (0).
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) override;

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
