#pragma once
// The request dialog "3G视频下载": channel, start and end of up to five minutes
// of recorded video, and the folder to save it in. On OK the 3G video dialog has
// sent the request to the server that holds the device.
#include "DateTimeCtrl.h"
#include "Dialog.h"
#include "Time.h"

#include <string>
#include <vector>

class C3GVideoDlg;

constexpr UINT IDD_VIDEO_DOWNLOAD = 334;
constexpr UINT IDC_DOWNLOAD_START_DATE = 1236;
constexpr UINT IDC_DOWNLOAD_START_TIME = 1238;
constexpr UINT IDC_DOWNLOAD_END_DATE = 1240;
constexpr UINT IDC_DOWNLOAD_END_TIME = 1268;
constexpr UINT IDC_DOWNLOAD_FOLDER = 1330;
constexpr UINT IDC_DOWNLOAD_BROWSE = 1321;
constexpr UINT IDC_DOWNLOAD_CHANNEL1 = 1827;  // radios 1827..1834

// Shared by the request and progress dialogs for the whole run.
extern std::string g_strVideoDownloadFolder;
extern std::string g_strVideoDownloadChannel;
extern std::string g_strVideoDownloadTimeRange;

class CVideoDownloadDlg : public CDialog {
public:
    CVideoDownloadDlg(C3GVideoDlg* pVideo, CWnd* pParent = nullptr);
    ~CVideoDownloadDlg() override;

    // Empty when the times may be asked for, else the refusal shown to the user.
    static std::string CheckTimes(const CTime& startDate, const CTime& startTime, const CTime& endDate,
                                  const CTime& endTime);
    BOOL ValidateTimes();
    // "1".."8" of the first selected radio; its caption goes to g_strVideoDownloadChannel.
    std::string GetSelectedChannel();
    void FormatTimes(std::string& start, std::string& end) const;
    // 14 digits of local time: date of one value, time of day of the other.
    static std::string Format14(const CTime& date, const CTime& time);

    BOOL OnInitDialog() override;
    void OnOK() override;

    std::vector<std::string> m_arrChannelNames;
    std::string m_strFolder;
    CTime m_timeStart;
    CTime m_timeEnd;
    CTime m_dateStart;
    CTime m_dateEnd;
    std::string m_strDevice;

protected:
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()

private:
    void ReadPickers();
    CDateTimeCtrl m_pickers[4];
    C3GVideoDlg* m_pVideo;
};
