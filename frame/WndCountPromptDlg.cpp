/*
 * Has the frame close its windows, then gives it the application's limit and ends with IDOK.
 */
#include "WndCountPromptDlg.h"

#include "MainFrame.h"
#include "OrvekApp.h"

BEGIN_MESSAGE_MAP(CWndCountPromptDlg, CDialog)
    ON_BN_CLICKED(1276, OnRelogin)
END_MESSAGE_MAP()

CWndCountPromptDlg::CWndCountPromptDlg(CMainFrame* pFrame) : CDialog(195, pFrame), m_pFrame(pFrame) {}

void CWndCountPromptDlg::OnRelogin() {
    if (m_pFrame) {
        // SendMessage returns after the frame has handled the command, so the limit changes
        // afterwards.
        m_pFrame->SendMessage(WM_COMMAND, ID_CLOSE_ALL_WINDOWS, 0);
        if (COrvekApp* app = COrvekApp::GetApp()) m_pFrame->m_nMaxCarWnd = app->m_nWndCount;
    }
    EndDialog(IDOK);
}
