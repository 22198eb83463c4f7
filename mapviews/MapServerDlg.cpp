/*
 * Fills a combo box with the application's server names, marks the current one and hands a
 * different choice back when the dialog is confirmed.
 */
#include "MapServerDlg.h"

#include "ComboBox.h"
#include "OrvekApp.h"

namespace {

constexpr int IDC_MAP_SERVER = 1376;

}  // namespace

CMapServerDlg::CMapServerDlg(CWnd* pParent) : CDialog(312, pParent) {}

BOOL CMapServerDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    COrvekApp* app = COrvekApp::GetApp();
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_MAP_SERVER));
    if (!app || !combo) return TRUE;
    // Stands when no name matches the current server.
    int selected = 0;
    for (const auto& [name, address] : app->m_mapGisServers) {
        (void)address;
        const int index = combo->AddString(name.c_str());
        if (name == app->m_strGisServerName) selected = index;
    }
    combo->SetCurSel(selected);
    return TRUE;
}

void CMapServerDlg::OnOK() {
    UpdateData(TRUE);
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_MAP_SERVER));
    std::string name;
    // Without a combo box or a selection this is -1, the name stays empty and the current server
    // is kept.
    const int sel = combo ? combo->GetCurSel() : -1;
    if (sel >= 0) combo->GetLBText(sel, name);
    COrvekApp* app = COrvekApp::GetApp();
    if (app && !name.empty() && name != app->m_strGisServerName) app->SetGisServer(name);
    EndDialog(IDOK);
}
