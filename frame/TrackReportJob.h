#pragma once
// One track report job: one vehicle over one day, written as one file.
#include <string>

class CMainFrame;

class CTrackReportJob {
public:
    std::string m_strPlate;
    std::string m_strCarId;
    std::string m_strDayStart;  // 14 digits
    std::string m_strDayEnd;
    std::string m_strFolder;
    int m_nInterval = 0;  // seconds (16 bits on the wire)
    int m_nFormat = 0;    // 0 CSV, 1 HTML
    CMainFrame* m_pOwner = nullptr;
    // Unique in the run; the frame finds the job by it.
    unsigned m_nId = 0;

    // Folder (a backslash added when missing), the plate as one file-name part,
    // "_", the day's date, and ".csv" / ".html" (no extension for another format).
    static std::string ReportFileName(const std::string& folder, const std::string& plate, const std::string& dayStart,
                                      int format);
};
