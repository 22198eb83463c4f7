#pragma once
// Dialog 147 "回放历史数据": the time range, the playback speed and the data source
// (the server, or a backup folder on disk) of a vehicle's history playback.
#include "DateTimeCtrl.h"
#include "Dialog.h"
#include "Time.h"

#include <string>

class CHistoryPlayDlg : public CDialog {
public:
    explicit CHistoryPlayDlg(CWnd* pParent = nullptr, BOOL exportRight = FALSE);
    ~CHistoryPlayDlg() override;

    void SetPlate(const std::string& plate) { m_strPlate = plate; }
    // Presets the range to first - 300 s .. second + 1 s.
    void SetTimeAround(const CTime& first, const CTime& second);
    // After IDOK: the range as "%d%02d%02d%02d%02d%02d" and the interval in ms (at
    // least 100).
    void GetPlayParams(std::string& start, std::string& end, int& intervalMs) const;

    // The checks of OK on a range (date of the first with the time of the second of
    // each pair), the source (0 server, 1 backup) and points per second: empty when
    // it passes, else the text of the box. The server's hour limit is the
    // application's check, which shows its own box (answered as "-").
    static std::string CheckParams(const CTime& startDate, const CTime& startTime, const CTime& endDate,
                                   const CTime& endTime, int source, int pointsPerSecond);
    static CTime Combine(const CTime& date, const CTime& time);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CTime m_dateStart, m_timeStart, m_dateEnd, m_timeEnd;
    int m_nPointsPerSecond = 2;
    int m_nSpeedButton = 0;
    std::string m_strBackupFolder;
    int m_nDataSource = 0;
    int m_bRememberRange = 0;
    int m_bExportGps = 0;
    std::string m_strPlate;
    int m_nInterval = 250;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnFast();
    afx_msg void OnMedium();
    afx_msg void OnSlow();
    afx_msg void OnLocalSource();
    afx_msg void OnServerSource();
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()

private:
    void SetSpeed(int pointsPerSecond);
    void EnableFolder(BOOL enable);
    void ReadPickers();
    CDateTimeCtrl m_pickers[4];
    BOOL m_bExportRight = FALSE;
};
