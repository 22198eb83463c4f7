#pragma once
// Corvath's application object: the command line, one instance per user, the window.
#include "BackupDlg.h"
#include "Process.h"
#include "WinApp.h"

#include <memory>

class CBackupApp : public CWinApp {
public:
    CBackupApp() : CWinApp("Corvath") {}
    BOOL InitInstance() override;
    int ExitInstance() override;
    // A second start asked: the window is shown and brought to the front.
    void RaiseMainWindow();

private:
    std::unique_ptr<CSingleInstanceLock> m_pInstance;
};
