#include "UpdaterApp.h"

#include "Log.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "UpdateDlg.h"

#include <fstream>

CUpdaterApp::CUpdaterApp() : CWinApp("Quillon") {}

BOOL CUpdaterApp::ReadSettings(const std::string& programFolder, std::string& serverName, std::string& updateURL) {
    const std::string config = paths::Join(programFolder, "config.dat");
    std::ifstream probe(paths::ToFsPath(config), std::ios::binary);
    if (!probe) {
        CLog::LogFormat(0, "CUpdaterApp::ReadSettings cannot read %s", config.c_str());
        return FALSE;
    }
    // URLs outgrow the usual 256-byte settings buffer.
    serverName = GetPrivateProfileStdString("LiveUpdate", "UpdateSvrName", "", config, 1024);
    updateURL = GetPrivateProfileStdString("LiveUpdate", "UpdateURL", "", config, 4096);
    return TRUE;
}

BOOL CUpdaterApp::InitInstance() {
    const std::string folder = paths::ProgramFolder();
    CLog::SetConfigFilePath(paths::Join(folder, "LogConfigFile.ini").c_str());
    if (!ReadSettings(folder, m_strUpdateSvrName, m_strUpdateURL)) {
        AfxMessageBox("配置文件错误，升级程序将关闭!", MB_OK);
        return FALSE;
    }
    if (!CUpdateDlg::LoadResources(CUpdateDlg::DefaultResourceFolder())) {
        CLog::LogString(0, "CUpdaterApp::InitInstance the window's resources are missing");
        return FALSE;
    }
    CUpdateDlg dlg(m_strUpdateURL, m_strUpdateSvrName);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CUpdaterApp::ExitInstance() { return CWinApp::ExitInstance(); }
