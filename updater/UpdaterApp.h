#pragma once
// Quillon's application object: reads the update server from "config.dat" and runs
// the update window; the program ends when the window closes.
#include "WinApp.h"

#include <memory>
#include <string>

class CSingleInstanceLock;

class CUpdaterApp : public CWinApp {
public:
    CUpdaterApp();
    ~CUpdaterApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Reads [LiveUpdate] UpdateSvrName and UpdateURL of "config.dat" in the folder.
    // FALSE when the file cannot be read; a missing key leaves its text empty.
    static BOOL ReadSettings(const std::string& programFolder, std::string& serverName, std::string& updateURL);

    std::string m_strUpdateSvrName;
    std::string m_strUpdateURL;

private:
    void RaiseMainWindow();
    // One update at a time per program folder: two would write the same files.
    std::unique_ptr<CSingleInstanceLock> m_pInstance;
};
