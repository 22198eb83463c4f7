#pragma once
// Quillon's application object: reads the update server from "config.dat" and runs
// the update window; the program ends when the window closes.
#include "WinApp.h"

#include <string>

class CUpdaterApp : public CWinApp {
public:
    CUpdaterApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Reads [LiveUpdate] UpdateSvrName and UpdateURL of "config.dat" in the folder.
    // FALSE when the file cannot be read; a missing key leaves its text empty.
    static BOOL ReadSettings(const std::string& programFolder, std::string& serverName, std::string& updateURL);

    std::string m_strUpdateSvrName;
    std::string m_strUpdateURL;
};
