#include "UpgradeDlg.h"

#include "WinApp.h"

CUpgradeDlg::CUpgradeDlg(CWnd* pParent) : CDialog(313, pParent) {}

BOOL CUpgradeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow(AfxGetMainWnd());
    SetDlgItemText(1377, m_strMessage.c_str());
    return TRUE;
}
