#pragma once
// "提示信息" (dialog 195): a new vehicle-window limit takes effect at the next
// login; "重新登录" applies it now by closing the windows.
#include "Dialog.h"

class CMainFrame;

class CWndCountPromptDlg : public CDialog {
public:
    explicit CWndCountPromptDlg(CMainFrame* pFrame);
    afx_msg void OnRelogin();

protected:
    DECLARE_MESSAGE_MAP()

private:
    CMainFrame* m_pFrame;
};
