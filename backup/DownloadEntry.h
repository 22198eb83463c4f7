#pragma once
// The display record of one row of the task list. The downloader fills it while it
// runs and the list reads it; both under the backup run's task lock.
#include "WinTypes.h"

#include <string>

class CDownloadEntry {
public:
    static constexpr DWORD kSizeUnknown = 0xFFFFFFFF;

    std::string m_strPlate;
    std::string m_strFileName;
    std::string m_strState;
    DWORD m_dwSize = kSizeUnknown;
    DWORD m_dwDone = 0;
    float m_fPercent = 0;
    float m_fSpeed = 0;  // KB per second
    int m_nRetry = 0;
    std::string m_strUrl;
    std::string m_strKey;  // "%Y/%m/%d/" + archive identifier, unique among the entries
    int m_nRow = 0;        // 1-based, refreshed whenever the row is shown
    bool m_bStarted = false;
    bool m_bFinished = false;
};
