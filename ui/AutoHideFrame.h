#pragma once
// The base of Orvek's main frame: an MDI frame that docks bars on its sides. The
// child frames report to it when they close, so the frame can forget the views
// that were open.
#include "MDIFrameWnd.h"

#include <string>

class CAutoHideFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CAutoHideFrame)
public:
    CAutoHideFrame();
    ~CAutoHideFrame() override;

    void EnableDocking(DWORD dwDockStyle);
    // Shows the frame at start-up; the main frame restores its saved placement.
    virtual void ShowAtStart(int nCmdShow);
    // A child frame whose document had this title has been destroyed.
    virtual void OnChildFrameClosed(const std::string& title);
    // The window tab bar has activated the child of the selected tab.
    virtual void OnTabSelChanged();

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
