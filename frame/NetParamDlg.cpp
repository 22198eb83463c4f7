/*
 * Lets the user pick one of the configured servers and makes it the current one. OnInitDialog
 * fills the combo from the app's server names and preselects the default, OnServerChange keeps OK
 * enabled only while a name is selected, and OnOK hands that name to the app before it restarts
 * the video. The frame's m_bNetDlgOpen is set while the dialog fills itself and cleared by both
 * OnOK and OnCancel.
 */
#include "NetParamDlg.h"

#include "ComboBox.h"
#include "GbkText.h"
#include "MainFrame.h"
#include "OrvekApp.h"

namespace {

constexpr int IDC_SERVER = 1281;
constexpr int IDC_PORT = 1230;
constexpr int IDC_ADDRESS = 1231;

std::string Selected(CComboBox* combo) {
    std::string name;
    // A missing combo counts as -1, the same as no selection, so both give an empty name.
    int sel = combo ? combo->GetCurSel() : -1;
    if (sel >= 0) combo->GetLBText(sel, name);
    return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(CNetParamDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_SERVER, OnServerChange)
END_MESSAGE_MAP()

CNetParamDlg::CNetParamDlg(CMainFrame* pFrame) : CDialog(144, pFrame), m_pFrame(pFrame) {}

BOOL CNetParamDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return TRUE;
    SetDlgItemText(IDC_PORT, StrFormat("%d", app->m_nServerPort).c_str());
    SetDlgItemText(IDC_ADDRESS, app->m_strServerIP.c_str());
    if (m_pFrame) m_pFrame->m_bNetDlgOpen = 1;
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_SERVER));
    int selected = -1;
    if (combo) {
        for (const std::string& name : app->m_arrServerNames) {
            if (name.empty()) continue;
            // The index comes from AddString because skipped empty names make it differ from the
            // position in m_arrServerNames.
            int index = combo->AddString(name.c_str());
            if (name == app->m_strDefSvrName) selected = index;
        }
        // Without a match this is still -1, which selects nothing, and OK starts disabled.
        combo->SetCurSel(selected);
    }
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(selected >= 0);
    return TRUE;
}

void CNetParamDlg::OnServerChange() {
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!Selected(dynamic_cast<CComboBox*>(GetDlgItem(IDC_SERVER))).empty());
}

void CNetParamDlg::OnOK() {
    if (COrvekApp* app = COrvekApp::GetApp()) {
        app->SelectServer(Selected(dynamic_cast<CComboBox*>(GetDlgItem(IDC_SERVER))), FALSE);
        // The video servers belong to the chosen server.
        if (m_pFrame) m_pFrame->RestartVideo();
    }
    if (m_pFrame) m_pFrame->m_bNetDlgOpen = 0;
    EndDialog(IDOK);
}

void CNetParamDlg::OnCancel() {
    if (m_pFrame) m_pFrame->m_bNetDlgOpen = 0;
    CDialog::OnCancel();
}
