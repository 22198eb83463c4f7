/*
 * Startup runs as a chain of checks, each of which can end the program: the instance lock, the
 * settings, then the window's resources. Only when all pass does the modal update window open,
 * with the server name and URL read from the settings. A later start reaches this instance through
 * the lock's callback, which raises that window.
 */
#include "UpdaterApp.h"

#include "Log.h"
#include "Paths.h"
#include "Process.h"
#include "ProfileFile.h"
#include "UpdateDlg.h"

#include <fstream>

CUpdaterApp::CUpdaterApp() : CWinApp("Quillon") {}
CUpdaterApp::~CUpdaterApp() = default;

BOOL CUpdaterApp::ReadSettings(const std::string& programFolder, std::string& serverName, std::string& updateURL) {
    const std::string config = paths::Join(programFolder, "config.dat");
    // Opened only to test readability: the reads below fall back to empty defaults, so an
    // unreadable file would otherwise look like one with missing keys.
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
    // A second Quillon of the same program folder brings the running one's window to
    // the front, says why it does not start, and ends.
    m_pInstance = std::make_unique<CSingleInstanceLock>("Quillon");
    if (m_pInstance->AlreadyExists()) {
        CLog::LogString(1, "CUpdaterApp::InitInstance an update is already running");
        if (!m_pInstance->SignalFirst()) CLog::LogString(0, "CUpdaterApp::InitInstance the running one did not answer");
        AfxMessageBox("升级程序已在运行，请在已打开的升级窗口中继续。", MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // Listening begins before the window exists, so RaiseMainWindow must cope with a null
    // m_pMainWnd.
    m_pInstance->ListenForLaterStarts([this] { RaiseMainWindow(); });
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
    // The dialog is a local object; clearing the pointer keeps RaiseMainWindow from using it once
    // it is gone.
    m_pMainWnd = nullptr;
    // FALSE even after a normal run, since the modal dialog was the whole program and no main
    // message loop should follow.
    return FALSE;
}

int CUpdaterApp::ExitInstance() { return CWinApp::ExitInstance(); }

void CUpdaterApp::RaiseMainWindow() {
    CLog::LogString(2, "CUpdaterApp::RaiseMainWindow a second start asks for the window");
    if (!m_pMainWnd || !m_pMainWnd->GetSafeHwnd()) return;
    // A minimized window needs SW_RESTORE, as SW_SHOW would leave it minimized.
    m_pMainWnd->ShowWindow(m_pMainWnd->IsIconic() ? SW_RESTORE : SW_SHOW);
    m_pMainWnd->SetForegroundWindow();
}
