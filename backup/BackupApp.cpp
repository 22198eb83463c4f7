#include "BackupApp.h"

#include "BackupCommandLine.h"
#include "Log.h"
#include "Paths.h"
#include "Sock.h"

CBackupApp theApp;

BOOL CBackupApp::InitInstance() {
    CLog::SetConfigFilePath(paths::Join(paths::ProgramFolder(), "LogConfigFile.ini"));
    SockStartup();
    // One Corvath per user: a second start ends at once.
    m_pInstance = std::make_unique<CSingleInstanceLock>("Corvath");
    if (m_pInstance->AlreadyExists()) {
        CLog::LogString(1, "CBackupApp::InitInstance already running");
        return FALSE;
    }
    CBackupCommandLine line;
    if (m_args.size() < 2 || !line.Parse(std::vector<std::string>(m_args.begin() + 1, m_args.end()))) return FALSE;
    m_pDlg = std::make_unique<CBackupDlg>();
    m_pDlg->SetAccount(line.m_strBaseUrl, line.m_strUser, line.m_strPassword);
    m_pDlg->SetServer(line.m_strHost, line.m_nPort, line.m_strPath);
    if (!m_pDlg->CreateMain()) {
        CLog::LogString(0, "CBackupApp::InitInstance cannot create the window");
        return FALSE;
    }
    m_pMainWnd = m_pDlg.get();
    return TRUE;
}

int CBackupApp::ExitInstance() {
    m_pMainWnd = nullptr;
    m_pDlg.reset();
    return CWinApp::ExitInstance();
}

int main(int argc, char* argv[]) { return AfxWinMain(argc, argv); }
