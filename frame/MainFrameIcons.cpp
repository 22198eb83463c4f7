// CMainFrame: the vehicle icon sets and the vehicle icon dialog's command.
#include "MainFrame.h"

#include "CarIconDlg.h"
#include "OrvekApp.h"

void CMainFrame::SetupIconFolders() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    const std::string& root = app->m_strAppPath;
    if (app->m_strServerFlag == "1" && !app->m_strBigScreenUrl.empty()) m_stateTable.LoadTaxiIcons(root + "\\GpsIcon2\\");
    else m_stateTable.LoadCarIcons(root + "\\GpsIcon\\GpsCar\\");
    m_stateTable.LoadDirectionIcons(root + "\\GpsIcon\\WayIco\\");
}

void CMainFrame::OnCarIcon() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    CCarIconDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    // With no sample icon to choose from, the kind stays what it was.
    if (dlg.m_nChosen >= 0) app->m_nDefIcon = dlg.m_nChosen;
    app->m_nDirIcon = dlg.m_nDirFlag;
    app->m_nIconSizeMode = dlg.m_nSizeMode;
}
