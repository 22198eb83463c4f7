#include "AboutDlg.h"

CAboutDlg::CAboutDlg() : CDialog(100) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(1407, m_strTitle.c_str());
    SetDlgItemText(1409, m_strTips.c_str());
    SetDlgItemText(1354, m_strVersion.c_str());
    SetDlgItemText(1278, m_strRoadVersion.c_str());
    // The dialog closes with its close box or Esc only.
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->ShowWindow(SW_HIDE);
        ok->EnableWindow(FALSE);
    }
    return TRUE;
}
