#pragma once
// One archive to fetch: where from, where to, for which vehicle.
#include <string>

class CDownloadTask {
public:
    int m_nStarted = 0;  // 0 until the timer hands the task to the downloader
    std::string m_strUrl;
    std::string m_strFileName;
    std::string m_strLocalPath;
    std::string m_strPlate;
};
