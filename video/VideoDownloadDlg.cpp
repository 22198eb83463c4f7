/*
 * Collects the channel, time span and folder of a recorded-video request and sends it through the
 * 3G video dialog. The constructor presets times and folder, OnInitDialog builds the pickers and
 * labels the channel radios, and OnOK reads, checks and sends the choices. The caller has to fill
 * m_arrChannelNames before the dialog opens and m_strDevice before OK. Folder, channel caption and
 * time range also go to globals, because the progress dialog shows them and builds the file name
 * from them.
 */
#include "VideoDownloadDlg.h"

#include "3GVideoDlg.h"
#include "Button.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "WinApp.h"

std::string g_strVideoDownloadFolder;
std::string g_strVideoDownloadChannel;
std::string g_strVideoDownloadTimeRange;

BEGIN_MESSAGE_MAP(CVideoDownloadDlg, CDialog)
    ON_BN_CLICKED(IDC_DOWNLOAD_BROWSE, OnBrowse)
END_MESSAGE_MAP()

namespace {
constexpr const char* kCaption = "3G视频下载";
// Dates sit at even and times at odd indexes, start before end. OnInitDialog and ReadPickers list
// their values in this same order, so the three must change together.
constexpr UINT kPickerIds[4] = {IDC_DOWNLOAD_START_DATE, IDC_DOWNLOAD_START_TIME, IDC_DOWNLOAD_END_DATE,
                                IDC_DOWNLOAD_END_TIME};
}  // namespace

CVideoDownloadDlg::CVideoDownloadDlg(C3GVideoDlg* pVideo, CWnd* pParent)
    : CDialog(IDD_VIDEO_DOWNLOAD, pParent), m_pVideo(pVideo) {
    const CTime now = CTime::GetCurrentTime();
    m_dateStart = m_dateEnd = now;
    m_timeEnd = now;
    m_timeStart = CTime(now.GetTime() - 60);
    // The first use's "C:\\" (or a drive path kept from elsewhere) is no folder of
    // this machine: the user's documents folder stands for it, made when missing.
    const std::string folder =
        paths::UserFolderFor(g_strVideoDownloadFolder.empty() ? std::string("C:\\") : g_strVideoDownloadFolder);
    if (folder != g_strVideoDownloadFolder) g_strVideoDownloadFolder = folder + "/";
    m_strFolder = g_strVideoDownloadFolder;
}

CVideoDownloadDlg::~CVideoDownloadDlg() = default;

BOOL CVideoDownloadDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const CTime values[4] = {m_dateStart, m_timeStart, m_dateEnd, m_timeEnd};
    for (int i = 0; i < 4; ++i) {
        // Used only when the template has no placeholder for this picker.
        CRect rc(0, 0, 100, 20);
        if (CWnd* placeholder = GetDlgItem(static_cast<int>(kPickerIds[i]))) {
            placeholder->GetWindowRect(&rc);
            ScreenToClient(&rc);
            // The picker takes over the placeholder's id, so the placeholder has to go first or
            // GetDlgItem could still find it.
            placeholder->DestroyWindow();
        }
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i % 2 ? DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT);
        m_pickers[i].Create(style, rc, this, kPickerIds[i]);
        m_pickers[i].SetTime(values[i]);
    }
    // There are eight radios, so a ninth name and those after it are not shown.
    const int count = static_cast<int>(std::min<std::size_t>(m_arrChannelNames.size(), 8));
    if (count > 0) CheckRadioButton(IDC_DOWNLOAD_CHANNEL1, IDC_DOWNLOAD_CHANNEL1 + 7, IDC_DOWNLOAD_CHANNEL1);
    for (int i = 0; i < count; ++i) {
        if (CWnd* radio = GetDlgItem(static_cast<int>(IDC_DOWNLOAD_CHANNEL1 + i))) {
            radio->SetWindowText(m_arrChannelNames[i].c_str());
            radio->EnableWindow(TRUE);
        }
    }
    SetDlgItemText(IDC_DOWNLOAD_FOLDER, m_strFolder.c_str());
    return TRUE;
}

void CVideoDownloadDlg::OnBrowse() {
    COrvekApp* app = COrvekApp::GetApp();
    std::string chosen;
    if (app == nullptr || !app->BrowseForFolder(&chosen, m_strFolder, TRUE)) return;
    m_strFolder = chosen;
    // Kept for the whole run, so the next request starts from this folder.
    g_strVideoDownloadFolder = chosen;
    SetDlgItemText(IDC_DOWNLOAD_FOLDER, chosen.c_str());
}

void CVideoDownloadDlg::ReadPickers() {
    CTime* values[4] = {&m_dateStart, &m_timeStart, &m_dateEnd, &m_timeEnd};
    // A picker without a window leaves its value as it was.
    for (int i = 0; i < 4; ++i)
        if (m_pickers[i].GetSafeHwnd()) m_pickers[i].GetTime(*values[i]);
}

// Only the day part of the date values and the time of day of the time values count. Within one
// month both ends become seconds: day 5 23:58:00 is 518280 and day 6 00:02:00 is 518520, so the
// span is 240 seconds and passes although it crosses midnight.
std::string CVideoDownloadDlg::CheckTimes(const CTime& startDate, const CTime& startTime, const CTime& endDate,
                                          const CTime& endTime) {
    if (startDate.GetYear() == endDate.GetYear() && startDate.GetMonth() == endDate.GetMonth()) {
        auto seconds = [](const CTime& d, const CTime& t) {
            return static_cast<long long>(d.GetDay()) * 86400 + t.GetHour() * 3600 + t.GetMinute() * 60 + t.GetSecond();
        };
        const long long start = seconds(startDate, startTime);
        const long long end = seconds(endDate, endTime);
        if (start >= end) return "开始时间不能大于等于结束时间!";
        // Exactly 300 seconds is still allowed.
        if (end - start > 300) return "下载视频时长最长为5分钟!";
        return std::string();
    }
    // The year decides before the month, so December to the following January does not count as
    // running backwards.
    const bool endBefore = endDate.GetYear() != startDate.GetYear() ? endDate.GetYear() < startDate.GetYear()
                                                                     : endDate.GetMonth() < startDate.GetMonth();
    return endBefore ? "开始时间不能大于结束时间!" : "下载视频时长最长为5分钟!";
}

BOOL CVideoDownloadDlg::ValidateTimes() {
    // Refreshes the members that FormatTimes reads later, so OnOK sends exactly the times that
    // were checked.
    ReadPickers();
    const std::string refusal = CheckTimes(m_dateStart, m_timeStart, m_dateEnd, m_timeEnd);
    if (refusal.empty()) return TRUE;
    MessageBox(refusal.c_str(), kCaption);
    return FALSE;
}

std::string CVideoDownloadDlg::GetSelectedChannel() {
    for (int i = 0; i < 8; ++i) {
        if (IsDlgButtonChecked(static_cast<int>(IDC_DOWNLOAD_CHANNEL1 + i)) == BST_CHECKED) {
            GetDlgItemText(static_cast<int>(IDC_DOWNLOAD_CHANNEL1 + i), g_strVideoDownloadChannel);
            return std::to_string(i + 1);
        }
    }
    // With no radio selected, channel 1 stands in, for the caption as well as the number.
    GetDlgItemText(IDC_DOWNLOAD_CHANNEL1, g_strVideoDownloadChannel);
    return "1";
}

std::string CVideoDownloadDlg::Format14(const CTime& date, const CTime& time) {
    char buf[32];
    // The date 2024-03-05 with the time 07:08:09 gives "20240305070809"; the zero padding keeps
    // each field at a fixed width.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", date.GetYear(), date.GetMonth(), date.GetDay(),
                  time.GetHour(), time.GetMinute(), time.GetSecond());
    return buf;
}

void CVideoDownloadDlg::FormatTimes(std::string& start, std::string& end) const {
    start = Format14(m_dateStart, m_timeStart);
    end = Format14(m_dateEnd, m_timeEnd);
}

void CVideoDownloadDlg::OnOK() {
    // Refused times leave the dialog open for the user to correct.
    if (!ValidateTimes()) return;
    const std::string channel = GetSelectedChannel();
    std::string start, end;
    FormatTimes(start, end);
    // 1 goes with a new request; the progress dialog passes 2 with empty fields when it gives one
    // up.
    if (m_pVideo) m_pVideo->SendDownloadRequest(m_strDevice, channel, start, end, 1);
    g_strVideoDownloadTimeRange = start + "-" + end;
    EndDialog(IDOK);
}
