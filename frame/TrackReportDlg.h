#pragma once
// Dialog 261 "轨迹报表": what a track report covers. The user ticks vehicles in a
// copy of the classification tree (or a caller presets one plate), picks a range
// of at most ten calendar days, the interval between points, the folder, the
// format and whether the coordinates are exported. On "导出数据" the checks run in
// order; the first that fails says so and keeps the dialog open. The dialog sends
// nothing: the frame reads the vehicles, the days, the folder, the format and the
// interval after IDOK.
#include "Button.h"
#include "CheckCarTree.h"
#include "DateTimeCtrl.h"
#include "Dialog.h"
#include "DropDownButton.h"
#include "HistoryDaySplitter.h"
#include "Time.h"

#include <string>
#include <utility>
#include <vector>

// The folder of the last report, or the one last chosen with "..."; empty at start
// (the dialog then proposes the user's documents folder, for the original's "C:\").
extern std::string g_strReportFolder;

class CTrackReportDlg : public CDialog {
public:
    static constexpr UINT IDD = 261;
    static constexpr UINT kTreeId = 2258;
    // The longest range: nine days, so that at most ten calendar days are touched.
    static constexpr long long kMaxRangeSeconds = 777600;

    explicit CTrackReportDlg(CWnd* pParent = nullptr);
    ~CTrackReportDlg() override;

    // The caller's presets, before the dialog runs.
    void SelectShortInterval() { m_nIntervalMode = 2; }
    // Two 14-digit texts (YYYYMMDDhhmmss); anything else changes nothing.
    void SetTimeRange(const std::string& start, const std::string& end);

    // The date of the first with the time of day of the second.
    static CTime Combine(const CTime& date, const CTime& time);
    // The range checks of "导出数据": empty when the range passes, else the box text.
    static std::string CheckRange(const CTime& start, const CTime& end);
    // The interval radios' values (the interval sent is the value plus 5 seconds),
    // by edition.
    static int IntervalValue(int radio, bool rent);

    BOOL OnInitDialog() override;
    // A press anywhere in the dialog but the open list and its field closes the list;
    // so do Esc and Enter.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Results after IDOK.
    std::vector<std::pair<std::string, std::string>> m_vecVehicles;  // plate, vehicle ID
    const std::list<std::pair<std::string, std::string>>& GetDays() const { return m_DaySplitter.m_listDays; }

    CButton m_chkExportLngLat;
    CCheckCarTree m_treeCar;
    CDropDownButton m_btnList;
    CDateTimeCtrl m_dtpEndDate, m_dtpStartTime, m_dtpStartDate, m_dtpEndTime;
    CTime m_tmStartDate, m_tmStartTime, m_tmEndDate, m_tmEndTime;
    int m_nIntervalValue = 55;
    int m_nIntervalRadio = 0;
    std::string m_strPath;
    int m_nFormat = -1;
    WORD m_wInterval = 0;
    std::string m_strPresetPlate;
    std::string m_strFormatName;
    CHistoryDaySplitter m_DaySplitter;
    int m_nIntervalMode = 1;
    int m_bExportLngLat = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnExport();
    afx_msg void OnCancelButton();
    afx_msg void OnListButton();
    afx_msg void OnQuery();
    afx_msg void OnBrowse();
    afx_msg void OnPathChanged();
    afx_msg void OnInterval(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    bool IsRent() const;
    void FillVehicleTree();
    void ReadPickers();
    void Box(const std::string& text, const char* caption = nullptr);
    BOOL m_bInitDone = FALSE;
};
