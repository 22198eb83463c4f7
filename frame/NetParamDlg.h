#pragma once
// "网络参数设置" (dialog 144): the choice of the monitoring server among the
// configured ones.
#include "Dialog.h"

class CMainFrame;

class CNetParamDlg : public CDialog {
public:
    explicit CNetParamDlg(CMainFrame* pFrame);
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void OnCancel() override;
    afx_msg void OnServerChange();
    DECLARE_MESSAGE_MAP()

private:
    CMainFrame* m_pFrame;
};
