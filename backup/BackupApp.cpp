/*
 * Starts the program: log settings and sockets first, then the single-instance lock, the command
 * line, the resources and the modal window. InitInstance returns FALSE on every path, because the
 * dialog runs its own message loop and nothing is left to do after it. The lock comes before the
 * command line, so a second start raises the running window whatever its words are.
 */
#include "BackupApp.h"

#include "BackupCommandLine.h"
#include "Log.h"
#include "Paths.h"
#include "Sock.h"

CBackupApp theApp;

BOOL CBackupApp::InitInstance() {
    CLog::SetConfigFilePath(paths::Join(paths::ProgramFolder(), "LogConfigFile.ini"));
    SockStartup();
    // One Corvath per user: a second start brings the running one's window to the
    // front and ends.
    m_pInstance = std::make_unique<CSingleInstanceLock>("Corvath");
    if (m_pInstance->AlreadyExists()) {
        CLog::LogString(1, "CBackupApp::InitInstance already running");
        if (!m_pInstance->SignalFirst()) CLog::LogString(0, "CBackupApp::InitInstance the running one did not answer");
        return FALSE;
    }
    m_pInstance->ListenForLaterStarts([this] { RaiseMainWindow(); });
    CBackupCommandLine line;
    // The first argument is the program name; the size test keeps begin() + 1 within the vector.
    if (m_args.size() < 2 || !line.Parse(std::vector<std::string>(m_args.begin() + 1, m_args.end()))) return FALSE;
    if (!CBackupDlg::LoadResources(CBackupDlg::DefaultResourceFolder())) {
        CLog::LogString(0, "CBackupApp::InitInstance the window's resources are missing");
        return FALSE;
    }
    CBackupDlg dlg;
    dlg.SetAccount(line.m_strBaseUrl, line.m_strUser, line.m_strPassword);
    dlg.SetServer(line.m_strHost, line.m_nPort, line.m_strPath);
    m_pMainWnd = &dlg;
    if (dlg.DoModal() == -1) CLog::LogString(0, "CBackupApp::InitInstance cannot create the window");
    // dlg is a local object, so the pointer is cleared before it goes.
    m_pMainWnd = nullptr;
    // The program ends with its window.
    return FALSE;
}

int CBackupApp::ExitInstance() { return CWinApp::ExitInstance(); }

void CBackupApp::RaiseMainWindow() {
    CLog::LogString(2, "CBackupApp::RaiseMainWindow a second start asks for the window");
    // A later start can ask before the window exists or after it has closed; the request is then
    // dropped.
    if (!m_pMainWnd || !m_pMainWnd->GetSafeHwnd()) return;
    m_pMainWnd->ShowWindow(m_pMainWnd->IsIconic() ? SW_RESTORE : SW_SHOW);
    m_pMainWnd->SetForegroundWindow();
}

int main(int argc, char* argv[]) { return AfxWinMain(argc, argv); }
