/*
 * Copies the text members into the controls once, in OnInitDialog, so they must be set before the
 * dialog opens.
 */
#include "AboutDlg.h"

#include "GdiObjects.h"
#include "Static.h"

CAboutDlg::CAboutDlg() : CDialog(100) {}

CAboutDlg::~CAboutDlg() {
    if (m_hIcon) DestroyIcon(m_hIcon);
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(1407, m_strTitle.c_str());
    SetDlgItemText(1409, m_strTips.c_str());
    SetDlgItemText(1354, m_strVersion.c_str());
    SetDlgItemText(1278, m_strRoadVersion.c_str());
    if (auto* icon = dynamic_cast<CStatic*>(GetDlgItem(IDC_ICON))) {
        // Loaded once and kept for later openings; the destructor frees it.
        if (!m_hIcon) m_hIcon = LoadIconResource(128);
        icon->SetIcon(m_hIcon);
    }
    // The dialog closes with its close box or Esc only.
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->ShowWindow(SW_HIDE);
        // Hiding alone would leave the button enabled for Enter.
        ok->EnableWindow(FALSE);
    }
    return TRUE;
}
