/*
 * Gathers what a track report shall cover and lets the dialog end with IDOK only when all of it
 * passes. Presets set before the dialog runs go into the controls in OnInitDialog; the handlers
 * then keep the members in step with what the user does. OnExport reads the controls once more,
 * checks folder, format, vehicles, range and interval in that order, and leaves the results in the
 * members. The vehicle tree is a drop-down kept by hand: OnListButton toggles it,
 * PreTranslateMessage closes it. Two globals carry the folder and the coordinate choice beyond the
 * dialog's life.
 */
#include "TrackReportDlg.h"

#include "CarClassTree.h"
#include "GbkText.h"
#include "Log.h"
#include "MainFrame.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "QueryCarDlg.h"
#include "TrackPoint.h"
#include "WinApp.h"

#include <filesystem>

std::string g_strReportFolder;

namespace {

constexpr int IDC_PLATE_LABEL = 1381;
constexpr int IDC_LIST = 1379;
constexpr int IDC_PRESET = 1382;
constexpr int IDC_QUERY = 1378;
constexpr int IDC_START_DATE = 1236, IDC_START_TIME = 1238, IDC_END_DATE = 1240, IDC_END_TIME = 1268;
// The position in this array is the radio's index into the value tables below. The IDs have gaps,
// which is why the message map needs three ranges and OnInterval searches the array.
constexpr int IDC_RADIOS[4] = {1250, 1251, 1327, 1329};
constexpr int IDC_PATH = 1330;
constexpr int IDC_BROWSE = 1321;
constexpr int IDC_EXPORT_LNGLAT = 1422;
constexpr int IDC_CSV = 1358;
constexpr int IDC_EXPORT = 1362;
constexpr int IDC_CANCEL = 1361;

// Each value is five seconds short of the interval sent: 5, 25, 55 and 295 stand for 10, 30, 60
// and 300 seconds.
constexpr int kValues[4] = {5, 25, 55, 295};
// Here too five seconds are added later: 295 becomes 300 seconds, the "5分钟" of the first label,
// and 1795 becomes 1800, the "30分钟" of the last.
constexpr int kRentValues[4] = {295, 595, 1195, 1795};
constexpr const char* kRentLabels[4] = {"5分钟", "10分钟", "20分钟", "30分钟"};

// A time of day kept on a date well after the epoch: a picker holding only a time
// must not fall before 1970 in a zone east of Greenwich.
CTime TimeOfDay(int h, int m, int s) { return CTime(2000, 1, 1, h, m, s); }

// Splits "20200102030405" into the date 2020-01-02 at midnight and the time 03:04:05. Both outputs
// are written only after both halves have parsed, so a failed call leaves them alone.
bool ParseStamp(const std::string& text, CTime& date, CTime& time) {
    if (text.size() != 14) return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(text.substr(0, 8).c_str(), "%4d%2d%2d", &y, &mo, &d) != 3) return false;
    if (std::sscanf(text.substr(8).c_str(), "%2d%2d%2d", &h, &mi, &s) != 3) return false;
    date = CTime(y, mo, d, 0, 0, 0);
    time = TimeOfDay(h, mi, s);
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTrackReportDlg, CDialog)
    ON_BN_CLICKED(IDC_EXPORT, OnExport)
    ON_BN_CLICKED(IDC_CANCEL, OnCancelButton)
    ON_BN_CLICKED(IDC_LIST, OnListButton)
    ON_BN_CLICKED(IDC_QUERY, OnQuery)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
    ON_EN_CHANGE(IDC_PATH, OnPathChanged)
    ON_COMMAND_RANGE(1250, 1251, OnInterval)
    ON_COMMAND_RANGE(1327, 1327, OnInterval)
    ON_COMMAND_RANGE(1329, 1329, OnInterval)
END_MESSAGE_MAP()

CTrackReportDlg::CTrackReportDlg(CWnd* pParent) : CDialog(IDD, pParent) {
    // One reading of the clock serves both halves of the end, so midnight cannot fall between
    // them. The range proposed runs from today at 00:00:00 until now.
    const CTime now = CTime::GetCurrentTime();
    m_tmStartDate = now;
    m_tmStartTime = TimeOfDay(0, 0, 0);
    m_tmEndDate = now;
    m_tmEndTime = TimeOfDay(now.GetHour(), now.GetMinute(), now.GetSecond());
    m_strPath = paths::UserFolderFor(g_strReportFolder.empty() ? std::string("C:\\") : g_strReportFolder);
}

CTrackReportDlg::~CTrackReportDlg() = default;

void CTrackReportDlg::SetTimeRange(const std::string& start, const std::string& end) {
    // Both texts are parsed into locals first: if either is bad, neither end of the range moves.
    CTime sd, st, ed, et;
    if (!ParseStamp(start, sd, st) || !ParseStamp(end, ed, et)) return;
    m_tmStartDate = sd;
    m_tmStartTime = st;
    m_tmEndDate = ed;
    m_tmEndTime = et;
}

CTime CTrackReportDlg::Combine(const CTime& date, const CTime& time) {
    return CTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(), time.GetSecond());
}

std::string CTrackReportDlg::CheckRange(const CTime& start, const CTime& end) {
    // A difference of exactly 777600 seconds passes, 777601 does not. A reversed range gives a
    // negative difference, gets through here and is caught by the next test, which also refuses an
    // empty range.
    if (static_cast<long long>(end.GetTime()) - start.GetTime() > kMaxRangeSeconds) return "历史数据时间不能超过10天！";
    if (end.GetTime() <= start.GetTime()) return "选择回放的时间有错误，请重新设置后再试！";
    return "";
}

int CTrackReportDlg::IntervalValue(int radio, bool rent) {
    // An index outside 0 to 3 counts as the first radio. Index 2 gives 55, or 1195 for rent.
    if (radio < 0 || radio > 3) radio = 0;
    return rent ? kRentValues[radio] : kValues[radio];
}

bool CTrackReportDlg::IsRent() const {
    COrvekApp* app = COrvekApp::GetApp();
    // Without an application object the ordinary intervals apply.
    return app && app->m_strFunctionType == "RENT";
}

void CTrackReportDlg::Box(const std::string& text, const char* caption) { MessageBox(text.c_str(), caption, MB_OK); }

void CTrackReportDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_PATH, m_strPath);
    DDX_Radio(pDX, IDC_CSV, m_nFormat);
    DDX_Check(pDX, IDC_EXPORT_LNGLAT, m_bExportLngLat);
}

BOOL CTrackReportDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The pickers and the list field take the places of their placeholders.
    struct Picker {
        int id;
        CDateTimeCtrl* ctrl;
        CTime value;
        bool time;
    } pickers[4] = {{IDC_START_DATE, &m_dtpStartDate, m_tmStartDate, false},
                    {IDC_START_TIME, &m_dtpStartTime, m_tmStartTime, true},
                    {IDC_END_DATE, &m_dtpEndDate, m_tmEndDate, false},
                    {IDC_END_TIME, &m_dtpEndTime, m_tmEndTime, true}};
    for (Picker& p : pickers) {
        CRect rc(0, 0, 100, 20);
        // Each placeholder gives its place and its ID to the real picker, so it is destroyed
        // before the picker is made; two children with one ID would make GetDlgItem ambiguous.
        if (CWnd* placeholder = GetDlgItem(p.id)) {
            placeholder->GetWindowRect(&rc);
            ScreenToClient(&rc);
            placeholder->DestroyWindow();
        }
        p.ctrl->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | (p.time ? DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT), rc, this,
                       static_cast<UINT>(p.id));
        p.ctrl->SetTime(p.value);
    }
    CRect listRc(0, 0, 120, 20);
    if (CWnd* placeholder = GetDlgItem(IDC_LIST)) {
        placeholder->GetWindowRect(&listRc);
        ScreenToClient(&listRc);
        placeholder->DestroyWindow();
    }
    m_btnList.Create("列表", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, listRc, this, IDC_LIST);
    // The open list hangs from the lower edge of its field, is as wide as the field, and ends at
    // the fixed client height 300.
    const RECT treeRc{listRc.left, listRc.bottom, listRc.right, 300};
    // Of the controls made here only the tree is essential: if it fails, the dialog ends with -1,
    // which is neither IDOK nor IDCANCEL.
    if (!m_treeCar.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | 0x337, treeRc, this, kTreeId)) {
        EndDialog(-1);
        return FALSE;
    }
    m_treeCar.SetLinkedEdit(&m_btnList);
    m_treeCar.ShowWindow(SW_HIDE);
    // Runs after the tree and its button exist, since it copies into the one and, for a preset
    // plate, hides both.
    FillVehicleTree();
    CheckDlgButton(IDC_CSV, BST_CHECKED);
    // The member starts at -1, no format chosen; it is set together with the button so that both
    // say CSV.
    m_nFormat = 0;
    // SelectShortInterval sets mode 2, which picks radio 0 (value 5, 10 seconds sent); otherwise
    // radio 2 is picked (55, so 60 seconds).
    const int preselect = m_nIntervalMode == 2 ? 0 : 2;
    m_nIntervalRadio = preselect;
    m_nIntervalValue = kValues[preselect];
    COrvekApp* app = COrvekApp::GetApp();
    if (app && !app->m_strSpecialCarNum.empty())
        SetDlgItemText(IDC_PLATE_LABEL, (app->m_strSpecialCarNum + ":").c_str());
    // Rent replaces the choice made above, whatever the mode: radio 0 with 295, so 300 seconds.
    if (IsRent()) {
        m_nIntervalRadio = 0;
        m_nIntervalValue = kRentValues[0];
        for (int i = 0; i < 4; ++i) SetDlgItemText(IDC_RADIOS[i], kRentLabels[i]);
    }
    for (int i = 0; i < 4; ++i) CheckDlgButton(IDC_RADIOS[i], i == m_nIntervalRadio ? BST_CHECKED : BST_UNCHECKED);
    m_wInterval = static_cast<WORD>(m_nIntervalValue + 5);
    // From here on OnPathChanged listens. Filling the edit field during the set-up also raises its
    // change message, which must not be taken for typing.
    m_bInitDone = TRUE;
    return TRUE;
}

void CTrackReportDlg::FillVehicleTree() {
    m_vecVehicles.clear();
    // If the frame, its tree or the tree's window is absent, the list simply stays empty.
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        if (CCarClassTree* tree = frame->GetClassTree())
            if (tree->GetSafeHwnd()) m_treeCar.CopyTree(*tree);
    if (m_strPresetPlate.empty()) {
        if (CWnd* w = GetDlgItem(IDC_PRESET)) w->ShowWindow(SW_HIDE);
        return;
    }
    // The ID is left empty because OnExport looks it up for each vehicle, preset or ticked.
    m_vecVehicles.emplace_back(m_strPresetPlate, std::string());
    SetDlgItemText(IDC_PRESET, m_strPresetPlate.c_str());
    for (int id : {IDC_QUERY, IDC_LIST})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    m_treeCar.ShowWindow(SW_HIDE);
}

// The list drops down over the dialog and closes again; the tree lies above the
// other controls while it is open.
void CTrackReportDlg::OnListButton() {
    if (m_treeCar.IsWindowVisible()) {
        m_treeCar.ShowWindow(SW_HIDE);
    } else {
        // A null window to insert after means the top of the Z order; the two flags keep place and
        // size, so only the stacking changes.
        m_treeCar.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_treeCar.ShowWindow(SW_SHOW);
    }
    m_btnList.Invalidate();
    for (int id : {IDC_LIST, IDC_QUERY, IDC_PLATE_LABEL})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_SHOW);
    if (CWnd* w = GetDlgItem(IDC_PRESET)) w->ShowWindow(SW_HIDE);
}

BOOL CTrackReportDlg::PreTranslateMessage(MSG* pMsg) {
    const UINT m = pMsg->message;
    if (m == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN) && m_treeCar.GetSafeHwnd() &&
        m_treeCar.IsWindowVisible()) {
        // Esc and Enter close the open list, as they do a list's: the dialog, with
        // what the user has set in it, stays.
        m_treeCar.ShowWindow(SW_HIDE);
        m_btnList.Invalidate();
        m_btnList.SetFocus();
        // The key ends here. Passed on, Esc would cancel the dialog and Enter would press its
        // default button.
        return TRUE;
    }
    if ((m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_LBUTTONDBLCLK) && m_treeCar.GetSafeHwnd() &&
        m_treeCar.IsWindowVisible()) {
        // A drop-down closes when the user turns to anything else, as a list does.
        const HWND at = pMsg->hwnd;
        const bool inList = at == m_treeCar.GetSafeHwnd() || ::IsChild(m_treeCar.GetSafeHwnd(), at);
        // A press on the field is left to OnListButton. If the list were closed here, the click
        // that follows would find it hidden and open it again.
        const bool onField = at == m_btnList.GetSafeHwnd();
        if (!inList && !onField && (at == GetSafeHwnd() || ::IsChild(GetSafeHwnd(), at))) {
            m_treeCar.ShowWindow(SW_HIDE);
            m_btnList.Invalidate();
        }
    }
    // The mouse press goes on to its control even when it closed the list, so one click does both.
    return CDialog::PreTranslateMessage(pMsg);
}

void CTrackReportDlg::OnQuery() {
    // The list is closed first because OnListButton toggles: after a hit the call below must find
    // it hidden in order to open it.
    if (m_treeCar.IsWindowVisible()) OnListButton();
    CQueryCarDlg query(this);
    if (query.DoModal() != IDOK) {
        m_btnList.Invalidate();
        return;
    }
    m_treeCar.SetFindText(query.m_strPlate);
    m_treeCar.ExpandFound(FALSE);
    if (m_treeCar.CollectChecked()) {
        m_treeCar.ExpandFound(TRUE);
        OnListButton();
    } else {
        Box("查找车辆不存在，请重新查找");
    }
}

void CTrackReportDlg::OnBrowse() {
    COrvekApp* app = COrvekApp::GetApp();
    std::string chosen;
    // A cancelled choice leaves both the field and the remembered folder as they were.
    if (!app || !app->BrowseForFolder(&chosen, m_strPath, TRUE)) return;
    m_strPath = chosen;
    // Remembered at once, so the next dialog proposes this folder even if this one is cancelled.
    g_strReportFolder = chosen;
    SetDlgItemText(IDC_PATH, chosen.c_str());
}

void CTrackReportDlg::OnPathChanged() {
    if (!m_bInitDone) return;
    if (CWnd* edit = GetDlgItem(IDC_PATH)) m_strPath = edit->GetWindowText();
}

// Takes the radio's index, its value and the interval together: ID 1327 is index 2, which without
// rent gives 55 and an interval of 60. UpdateData then fetches the path, the format and the check
// box as well.
void CTrackReportDlg::OnInterval(UINT nID) {
    for (int i = 0; i < 4; ++i) {
        if (IDC_RADIOS[i] != static_cast<int>(nID)) continue;
        m_nIntervalRadio = i;
        m_nIntervalValue = IntervalValue(i, IsRent());
        m_wInterval = static_cast<WORD>(m_nIntervalValue + 5);
    }
    UpdateData(TRUE);
}

void CTrackReportDlg::ReadPickers() {
    // A picker without a window leaves its member at the value it had.
    if (m_dtpStartDate.GetSafeHwnd()) m_dtpStartDate.GetTime(m_tmStartDate);
    if (m_dtpStartTime.GetSafeHwnd()) m_dtpStartTime.GetTime(m_tmStartTime);
    if (m_dtpEndDate.GetSafeHwnd()) m_dtpEndDate.GetTime(m_tmEndDate);
    if (m_dtpEndTime.GetSafeHwnd()) m_dtpEndTime.GetTime(m_tmEndTime);
}

void CTrackReportDlg::OnExport() {
    if (!UpdateData(TRUE)) return;
    ReadPickers();
    std::error_code ec;
    // With the error code the test does not throw for a path that cannot be examined; it yields
    // false and the user gets the box.
    if (m_strPath.empty() || !std::filesystem::is_directory(paths::ToFsPath(paths::MapWindowsPath(m_strPath)), ec)) {
        Box("保存文件的路径无效,请确认后在试!", "文件路径");
        return;
    }
    if (m_nFormat == 0) {
        m_strFormatName = "CSV_FORMAT";
    } else if (m_nFormat == 1) {
        m_strFormatName = "HTML_FORMAT";
    } else {
        CLog::LogFormat(1, "没有找到导出报告类型: %s", m_strFormatName.c_str());
        Box("获取文件类型失败,请检查!", "提示");
        return;
    }
    // The ticked vehicles (or the preset one), each with its vehicle ID.
    if (m_strPresetPlate.empty()) {
        m_treeCar.CollectChecked();
        m_vecVehicles = m_treeCar.GetChecked();
    }
    std::string missing;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    // Goes through the whole list before refusing, so that one box names all the plates without an
    // ID. A single one stops the export for the rest too.
    for (auto& [plate, id] : m_vecVehicles) {
        id = frame ? frame->PlateToVehicleId(plate) : std::string();
        if (id.empty()) missing += plate + ",";
    }
    if (!missing.empty()) {
        Box("车辆查找失败，Failed Find CarName is:" + missing, "提示");
        return;
    }
    if (m_vecVehicles.empty()) {
        // Nothing ticked would start no job at all and say nothing.
        Box("请选择要导出轨迹报表的车辆!", "提示");
        return;
    }
    // The pickers hold date and time apart; only the date of the first and the clock time of the
    // second count.
    const CTime start = Combine(m_tmStartDate, m_tmStartTime), end = Combine(m_tmEndDate, m_tmEndTime);
    const std::string range = CheckRange(start, end);
    if (!range.empty()) {
        Box(range);
        return;
    }
    // A confirm after a refused one cuts the range afresh, not on top of the old days.
    m_DaySplitter.m_listDays.clear();
    m_DaySplitter.SetRange(start.GetTime(), end.GetTime());
    m_DaySplitter.Split();
    const bool rent = IsRent();
    // The limits apply to the value before the five seconds are added: 295 to 1795 is the 5 to 30
    // minutes of the text, and 5 to 295 below is its 10 to 300 seconds.
    if (rent && (m_nIntervalValue < 295 || m_nIntervalValue > 1795)) {
        Box("请确认轨迹点时间间隔数在5－30分钟值之间!");
        return;
    }
    if (!rent && (m_nIntervalValue < 5 || m_nIntervalValue > 295)) {
        Box("请确认轨迹点时间间隔数在10－300秒值之间!");
        return;
    }
    // The checks are over, so nothing from here on can be left half done by a refusal. The largest
    // interval, 1800, fits the 16 bits.
    m_wInterval = static_cast<WORD>(m_nIntervalValue + 5);
    g_bExportLngLat = m_bExportLngLat;
    // A folder typed into the field is kept for the next report as one chosen with
    // "..." is: the user should not have to type it again.
    g_strReportFolder = m_strPath;
    EndDialog(IDOK);
}

void CTrackReportDlg::OnCancelButton() { EndDialog(IDCANCEL); }
