/*
 * Asks for the time range, speed and source of a history playback and accepts them only when
 * CheckParams finds nothing wrong. The constructor presets the range, either the last hour or the
 * one remembered in the application, and OnInitDialog loads it into four date and time pickers
 * made in code. OnOK pulls the controls and pickers back into the members, checks them, stores the
 * remembered range and sets the interval that GetPlayParams hands out. A date member supplies only
 * year, month and day and its time member only the time of day; Combine joins the two.
 */
#include "HistoryPlayDlg.h"

#include "GbkText.h"
#include "OrvekApp.h"
#include "WinApp.h"

namespace {

constexpr UINT IDD_HISTORY_PLAY = 147;
// Start date, start time, end date, end time: OnInitDialog and ReadPickers index their value
// arrays in this same order.
constexpr UINT kPickerIds[4] = {1236, 1238, 1240, 1268};
constexpr int IDC_POINTS = 1242;
constexpr int IDC_FAST = 1250;
constexpr int IDC_MEDIUM = 1251;
constexpr int IDC_SLOW = 1327;
constexpr int IDC_FOLDER = 1334;
constexpr int IDC_BROWSE = 1335;
constexpr int IDC_SERVER = 1329;
constexpr int IDC_LOCAL = 1337;
constexpr int IDC_REMEMBER = 1338;
constexpr int IDC_EXPORT = 1339;
constexpr int IDC_PLATE = 1270;
constexpr int IDC_PLATE_LABEL = 1421;

std::string Stamp(const CTime& t) {
    return StrFormat("%04d%02d%02d%02d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(),
                     t.GetSecond());
}

// Reads back what Stamp writes, such as 20240503173000 for 3 May 2024, 17:30:00. Text that is not
// exactly 14 digits is refused first, so std::stoi cannot throw here.
bool ParseStamp(const std::string& text, CTime& out) {
    if (text.size() != 14) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto n = [&](int at, int len) { return std::stoi(text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(len))); };
    out = CTime(n(0, 4), n(4, 2), n(6, 2), n(8, 2), n(10, 2), n(12, 2));
    return out.GetTime() > 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CHistoryPlayDlg, CDialog)
    ON_BN_CLICKED(IDC_FAST, OnFast)
    ON_BN_CLICKED(IDC_MEDIUM, OnMedium)
    ON_BN_CLICKED(IDC_SLOW, OnSlow)
    ON_BN_CLICKED(IDC_LOCAL, OnLocalSource)
    ON_BN_CLICKED(IDC_SERVER, OnServerSource)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CHistoryPlayDlg::CHistoryPlayDlg(CWnd* pParent, BOOL exportRight)
    : CDialog(IDD_HISTORY_PLAY, pParent), m_bExportRight(exportRight) {
    const CTime now = CTime::GetCurrentTime();
    m_dateStart = m_timeStart = CTime(now.GetTime() - 3600);
    m_dateEnd = m_timeEnd = now;
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    m_strBackupFolder = app->m_strBackupPath;
    m_bRememberRange = app->m_nBackupCheck;
    // Both stamps are parsed into locals, so the preset range is replaced whole or not at all.
    CTime start, end;
    if (m_bRememberRange && ParseStamp(app->m_strBackupStart, start) && ParseStamp(app->m_strBackupEnd, end)) {
        m_dateStart = m_timeStart = start;
        m_dateEnd = m_timeEnd = end;
    }
}

CHistoryPlayDlg::~CHistoryPlayDlg() = default;

// Call it before the dialog opens: the pickers take these values only in OnInitDialog, and OnOK
// overwrites the members from the pickers.
void CHistoryPlayDlg::SetTimeAround(const CTime& first, const CTime& second) {
    m_dateStart = m_timeStart = CTime(first.GetTime() - 300);
    m_dateEnd = m_timeEnd = CTime(second.GetTime() + 1);
}

// For example, the date of 3 May 08:00 with the time of 1 May 17:30 gives 3 May 17:30.
CTime CHistoryPlayDlg::Combine(const CTime& date, const CTime& time) {
    return CTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(), time.GetSecond());
}

void CHistoryPlayDlg::GetPlayParams(std::string& start, std::string& end, int& intervalMs) const {
    start = Stamp(Combine(m_dateStart, m_timeStart));
    end = Stamp(Combine(m_dateEnd, m_timeEnd));
    intervalMs = m_nInterval < 100 ? 100 : m_nInterval;
}

std::string CHistoryPlayDlg::CheckParams(const CTime& startDate, const CTime& startTime, const CTime& endDate,
                                         const CTime& endTime, int source, int pointsPerSecond) {
    const CTime start = Combine(startDate, startTime), end = Combine(endDate, endTime);
    const long long span = static_cast<long long>(end.GetTime()) - start.GetTime();
    if (span < 0) return "选择回放的时间有错误，请重新设置后再试！";
    if (source == 1) {
        // GetDay is the day of the month, so both tests are needed: 3 May to 3 June has equal days
        // but spans 744 hours, and 23:00 to 01:00 is only 2 hours but changes the day.
        if (span / 3600 > 24 || startDate.GetDay() != endDate.GetDay())
            return "本地备份的数据历史回放时间范围必须在同一天时间内，请重新设置后再试!";
    } else {
        COrvekApp* app = COrvekApp::GetApp();
        // Whole hours are passed on: a span of 5 h 59 min is checked as 5.
        if (app && !app->CheckHistoryHours(static_cast<int>(span / 3600))) return "-";
    }
    if (pointsPerSecond < 1 || pointsPerSecond > 10) return "请确认回放速度每秒钟点数在1－10之间!";
    return "";
}

void CHistoryPlayDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_POINTS, m_nPointsPerSecond);
    DDX_Radio(pDX, IDC_FAST, m_nSpeedButton);
    DDX_Text(pDX, IDC_FOLDER, m_strBackupFolder);
    DDX_Radio(pDX, IDC_SERVER, m_nDataSource);
    DDX_Check(pDX, IDC_REMEMBER, m_bRememberRange);
    DDX_Check(pDX, IDC_EXPORT, m_bExportGps);
}

BOOL CHistoryPlayDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const CTime values[4] = {m_dateStart, m_timeStart, m_dateEnd, m_timeEnd};
    for (int i = 0; i < 4; ++i) {
        CRect rc(0, 0, 100, 20);
        // The template's placeholder only gives the position. It is destroyed before the picker is
        // created because the picker takes over its control ID; without a placeholder the default
        // rectangle is used.
        if (CWnd* placeholder = GetDlgItem(static_cast<int>(kPickerIds[i]))) {
            placeholder->GetWindowRect(&rc);
            ScreenToClient(&rc);
            placeholder->DestroyWindow();
        }
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i % 2 ? DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT);
        m_pickers[i].Create(style, rc, this, kPickerIds[i]);
        m_pickers[i].SetTime(values[i]);
    }
    COrvekApp* app = COrvekApp::GetApp();
    if (app && !app->m_strSpecialCarNum.empty())
        SetDlgItemText(IDC_PLATE_LABEL, (app->m_strSpecialCarNum + ":").c_str());
    SetDlgItemText(IDC_PLATE, m_strPlate.c_str());
    EnableFolder(m_nDataSource == 1);
    if (CWnd* exportBox = GetDlgItem(IDC_EXPORT)) {
        exportBox->ShowWindow(m_bExportRight ? SW_SHOW : SW_HIDE);
        exportBox->EnableWindow(m_bExportRight);
    }
    return TRUE;
}

void CHistoryPlayDlg::EnableFolder(BOOL enable) {
    if (CWnd* w = GetDlgItem(IDC_FOLDER)) w->EnableWindow(enable);
    if (CWnd* w = GetDlgItem(IDC_BROWSE)) w->EnableWindow(enable);
}

void CHistoryPlayDlg::SetSpeed(int pointsPerSecond) {
    // Member and edit box are set together, because OnOK reads the number back from the box
    // through DoDataExchange.
    m_nPointsPerSecond = pointsPerSecond;
    SetDlgItemText(IDC_POINTS, StrFormat("%d", pointsPerSecond).c_str());
}

void CHistoryPlayDlg::OnFast() { SetSpeed(6); }
void CHistoryPlayDlg::OnMedium() { SetSpeed(4); }
void CHistoryPlayDlg::OnSlow() { SetSpeed(2); }

void CHistoryPlayDlg::OnLocalSource() {
    m_nDataSource = 1;
    EnableFolder(TRUE);
}

void CHistoryPlayDlg::OnServerSource() {
    m_nDataSource = 0;
    EnableFolder(FALSE);
}

void CHistoryPlayDlg::OnBrowse() {
    COrvekApp* app = COrvekApp::GetApp();
    std::string chosen;
    if (!app || !app->BrowseForFolder(&chosen, m_strBackupFolder, TRUE)) return;
    m_strBackupFolder = chosen;
    // Kept in the application at once, so the choice outlasts the dialog even when it is then
    // cancelled.
    app->m_strBackupPath = chosen;
    SetDlgItemText(IDC_FOLDER, chosen.c_str());
}

void CHistoryPlayDlg::ReadPickers() {
    CTime* values[4] = {&m_dateStart, &m_timeStart, &m_dateEnd, &m_timeEnd};
    for (int i = 0; i < 4; ++i)
        if (m_pickers[i].GetSafeHwnd()) m_pickers[i].GetTime(*values[i]);
}

void CHistoryPlayDlg::OnOK() {
    // UpdateData covers only the controls in DoDataExchange. The pickers are read separately, and
    // both must happen before the check.
    if (!UpdateData(TRUE)) return;
    ReadPickers();
    const std::string message =
        CheckParams(m_dateStart, m_timeStart, m_dateEnd, m_timeEnd, m_nDataSource, m_nPointsPerSecond);
    if (message == "-") return;  // the application showed its own box
    if (!message.empty()) {
        // With the local source the order and speed checks can fail too, so the text itself tells
        // whether the same-day rule was broken.
        if (m_nDataSource == 1 && message.find("本地备份") != std::string::npos)
            MessageBox(message.c_str(), "提示信息", MB_OK | MB_ICONWARNING);
        else
            AfxMessageBox(message.c_str());
        return;
    }
    if (COrvekApp* app = COrvekApp::GetApp()) {
        if (m_bRememberRange) {
            app->m_strBackupStart = Stamp(Combine(m_dateStart, m_timeStart));
            app->m_strBackupEnd = Stamp(Combine(m_dateEnd, m_timeEnd));
        }
        // Stored when unticked as well: the next dialog then ignores the old stamps and starts
        // from the last hour.
        app->m_nBackupCheck = m_bRememberRange;
    }
    // CheckParams has limited the divisor to 1..10, so the result lies between 1000 and 100 ms; 6
    // points per second give 166.
    m_nInterval = 1000 / m_nPointsPerSecond;
    EndDialog(IDOK);
}
