/*
 * Runs the backup window: it builds its controls, passes the user's actions to m_run and shows
 * what m_run reports back through the view methods. OnInitDialog prepares the controls and the
 * run, then posts a message so that OnStartup logs in afterwards. The view methods go through
 * OnUi, which moves calls from other threads to the window's thread. The save folder is kept both
 * here and in the run, so the handlers that change it update both. Closing stops the timer,
 * cancels the run and detaches the view before the dialog ends.
 */
#include "BackupDlg.h"

#include "BackupDates.h"
#include "ComboBox.h"
#include "DC.h"
#include "FileDialog.h"
#include "GbkText.h"
#include "Log.h"
#include "Messages.h"
#include "Paths.h"
#include "ResourceData.h"
#include "SysColors.h"
#include "WinApp.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace {

// Start-up runs once the window is up, so the login's wait shows a window.
constexpr UINT WM_BACKUP_STARTUP = WM_USER + 101;
// A call from another thread, run on the window's thread (lParam: the function).
constexpr UINT WM_BACKUP_RUN_ON_UI = WM_USER + 102;

// The position in kColumns is the column number that CellText passes to the run, so a reordering
// here has to be matched by GetCellText.
struct ColumnDef {
    const char* title;
    int width;
};
// Size, done and speed are wide enough for an archive of 4 GB on a fast link, and
// the state for the longest state text, with room for a wider face.
const ColumnDef kColumns[] = {{"序号", 40},   {"车牌号", 80}, {"文件名", 90}, {"状态", 92}, {"大小", 100},
                              {"完成数", 100}, {"百分比", 50}, {"速度", 100}, {"重试", 40}, {"URL", 150}};

// While this is null, Today uses the system clock.
std::atomic<std::time_t (*)()> g_clock {nullptr};

CBackupDates::Date Today() {
    const auto clock = g_clock.load();
    const std::time_t now = clock ? clock() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 1 stand for February 2024.
    return std::chrono::year{local.tm_year + 1900} / std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
           std::chrono::day{static_cast<unsigned>(local.tm_mday)};
}

}  // namespace

void CBackupDlg::SetClockForTest(std::time_t (*clock)()) { g_clock = clock; }

BEGIN_MESSAGE_MAP(CBackupDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_START_PAUSE, OnStartPause)
    ON_BN_CLICKED(IDC_ADD_TASKS, OnAddTasks)
    ON_BN_CLICKED(IDC_DELETE, OnDeleteSelected)
    ON_BN_CLICKED(IDC_RELOGIN, OnRelogin)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowseFolder)
    ON_CBN_SELCHANGE(IDC_COMPANY, OnSelectCompany)
    ON_EN_CHANGE(IDC_USER, OnAccountChanged)
    ON_EN_CHANGE(IDC_PASSWORD, OnAccountChanged)
    ON_EN_CHANGE(IDC_SAVE_FOLDER, OnFolderChanged)
    ON_NOTIFY(DTN_CLOSEUP, IDC_START_DATE, OnStartDateCloseUp)
    ON_NOTIFY(DTN_CLOSEUP, IDC_END_DATE, OnEndDateCloseUp)
    ON_MESSAGE(WM_DOWNLOAD_NOTIFY, OnDownloadNotify)
    ON_MESSAGE(WM_BACKUP_STARTUP, OnStartup)
    ON_MESSAGE(WM_BACKUP_RUN_ON_UI, OnRunOnUi)
END_MESSAGE_MAP()

CBackupDlg::CBackupDlg(CWnd* pParent) : CDialog(IDD_CORVATH_DIALOG, pParent) {}

CBackupDlg::~CBackupDlg() {
    // The build and the download report to this window: they end before it goes.
    m_run.SetView(nullptr);
    // Destroying the window here, while the derived object and its controls are still whole, lets
    // the messages sent during destruction reach valid members.
    if (GetSafeHwnd()) DestroyWindow();
}

std::string CBackupDlg::DefaultResourceFolder() {
    return paths::Join(paths::Join(paths::ProgramFolder(), "resources"), "Corvath");
}

BOOL CBackupDlg::LoadResources(const std::string& folder) {
    // The shared scripts are read first, so that Corvath's own replace what they hold.
    return CResourceData::Get().LoadFile(paths::Join(folder, "Corvath.rc"));
}

// The run gets the account for its login, and the members keep a copy that UpdateData(FALSE) in
// OnInitDialog puts into the edit fields. The call therefore has to come before DoModal.
void CBackupDlg::SetAccount(const std::string& baseUrl, const std::string& user, const std::string& password) {
    m_run.SetAccount(baseUrl, user, password);
    m_strUser = user;
    m_strPassword = password;
}

void CBackupDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SAVE_FOLDER, m_strSaveFolder);
    DDX_Text(pDX, IDC_USER, m_strUser);
    DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
    DDX_CBString(pDX, IDC_COMPANY, m_strCompany);
}

// Swaps a control of the dialog template for one created in code: the template control supplies
// the position and style and is then destroyed. On FALSE the caller creates nothing, which is why
// later code tests GetSafeHwnd before using such a control.
bool CBackupDlg::TakePlace(UINT nID, CRect& rect, DWORD& style) {
    CWnd* holder = GetDlgItem(static_cast<int>(nID));
    if (!holder) {
        CLog::LogFormat(0, "CBackupDlg::TakePlace dialog %u has no control %u", IDD_CORVATH_DIALOG, nID);
        return false;
    }
    holder->GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while a child window is created in its parent's
    // client coordinates.
    ScreenToClient(&rect);
    style = holder->GetStyle() | WS_CHILD;
    // This comes last because position and style are read from the holder. Once it is gone, the ID
    // belongs to the new control alone.
    holder->DestroyWindow();
    return true;
}

void CBackupDlg::SetUpList() {
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        m_list.InsertColumn(i, kColumns[i].title, kColumns[i].width);
    // The list asks for its texts through this callback, so a changed row needs only a redraw and
    // a changed number of rows only SetItemCount.
    m_list.SetCellSource([this](int row, int column) { return CellText(row, column); });
}

std::string CBackupDlg::CellText(int row, int column) { return m_run.GetCellText(row, column); }

BOOL CBackupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CFont* font = GetFont();
    CRect rect;
    DWORD style = 0;
    if (TakePlace(IDC_VEHICLE_TREE, rect, style) && m_tree.Create(style, rect, this, IDC_VEHICLE_TREE) && font)
        m_tree.SetFont(font);
    if (TakePlace(IDC_TASK_LIST, rect, style) && m_list.Create(style, rect, this, IDC_TASK_LIST) && font)
        m_list.SetFont(font);
    if (TakePlace(IDC_PROGRESS, rect, style)) m_progress.Create(style, rect, this, IDC_PROGRESS);
    if (TakePlace(IDC_START_DATE, rect, style) && m_startDate.Create(style, rect, this, IDC_START_DATE) && font)
        m_startDate.SetFont(font);
    if (TakePlace(IDC_END_DATE, rect, style) && m_endDate.Create(style, rect, this, IDC_END_DATE) && font)
        m_endDate.SetFont(font);

    if (m_progress.GetSafeHwnd()) {
        m_progress.SetRange32(0, 0);
        m_progress.SetPos(0);
        m_progress.ShowWindow(SW_HIDE);
    }
    m_tree.Reset();
    Date start, end;
    CBackupDates::DefaultRange(Today(), start, end);
    SetPickerDate(m_startDate, start);
    SetPickerDate(m_endDate, end);
    SetUpList();
    EnableRelogin(false);

    // The start-up of the run: its window property, settings and downloader, then
    // the login once the window shows.
    SetProp("Corvath", 1);
    // A folder set in m_strProgramFolder takes precedence over the program's own folder.
    m_run.SetProgramFolder(m_strProgramFolder.empty() ? paths::ProgramFolder() : m_strProgramFolder);
    m_run.SetView(this);
    m_run.ReadSettings();
    // The folder comes from the settings just read, so it must be fetched after ReadSettings and
    // before UpdateData fills the control.
    m_strSaveFolder = m_run.GetSaveFolder();
    // Filling the edit fields raises the same change notifications as typing. The flag keeps
    // OnAccountChanged from taking them for a new account.
    m_bFillingControls = true;
    UpdateData(FALSE);
    m_bFillingControls = false;
    PostMessage(WM_BACKUP_STARTUP);
    return TRUE;
}

LRESULT CBackupDlg::OnStartup(WPARAM, LPARAM) {
    // The window shows by now.
    m_list.ResetScrollBars();
    const BOOL ok = m_run.Startup();
    // Startup reads the settings again; a folder the user chose meanwhile stays.
    m_run.SetSaveFolder(m_strSaveFolder);
    m_run.GetDownloader().SetNotify(m_hWnd, WM_DOWNLOAD_NOTIFY, TRUE);
    EnableAccountControls(true);
    // From here on an edit of user or password enables the login button; it is set before the
    // message box, which lets the user's input wait until the login result has been seen.
    m_bStarted = true;
    if (!ok) ShowMessage(m_run.GetLoginMessage(), "连接");
    return 0;
}

// Runs fn at once on the window's thread, or sends it there and waits. Because SendMessage returns
// only after fn has run, the lambdas may capture the caller's locals by reference; with
// PostMessage those references would dangle. Without a window a call from another thread is
// dropped.
void CBackupDlg::OnUi(const std::function<void()>& fn) {
    if (IsUiThread()) {
        fn();
        return;
    }
    if (GetSafeHwnd()) SendMessage(WM_BACKUP_RUN_ON_UI, 0, reinterpret_cast<LPARAM>(&fn));
}

LRESULT CBackupDlg::OnRunOnUi(WPARAM, LPARAM lParam) {
    // The function still belongs to the sender, which is waiting in OnUi, so it is called here but
    // not freed.
    if (auto* fn = reinterpret_cast<const std::function<void()>*>(lParam)) (*fn)();
    return 0;
}

int CBackupDlg::ShowMessage(const std::string& text, const std::string& caption) {
    return MessageBox(text.c_str(), caption.c_str(), MB_OK);
}

// The dialog is opened without a trailing separator and the result always ends in one: "/data/a/"
// is offered as "/data/a", and a choice of "/data/b" comes back as "/data/b/". When the user
// cancels, folder keeps its value.
BOOL CBackupDlg::BrowseForFolder(std::string& folder) {
    std::string initial = folder;
    if (!initial.empty() && (initial.back() == '/' || initial.back() == '\\')) initial.pop_back();
    std::string chosen;
    if (!::BrowseForFolder(this, "保存文件到:", initial.c_str(), chosen)) return FALSE;
    if (chosen.empty()) return FALSE;
    if (chosen.back() != '/') chosen += '/';
    folder = chosen;
    return TRUE;
}

// Copies all exchanged controls into the members and passes the save folder on, so that the run
// works with what the window shows at that moment.
BOOL CBackupDlg::TakeControls() {
    if (!UpdateData(TRUE)) return FALSE;
    m_run.SetSaveFolder(m_strSaveFolder);
    return TRUE;
}

// ---- the buttons ----

void CBackupDlg::OnOK() {
    // Enter presses the default button, 1000.
    OnStartPause();
}

void CBackupDlg::OnStartPause() {
    // The run decides whether this press started or paused the download. Button text and timer
    // follow its answer, so the timer ticks only after a start.
    if (m_run.OnStartPause()) {
        SetDlgItemText(IDC_START_PAUSE, "暂停");
        SetTimer(CBackupRun::kTimerId, CBackupRun::kTimerMs);
    } else {
        SetDlgItemText(IDC_START_PAUSE, "立即下载");
        KillTimer(CBackupRun::kTimerId);
    }
}

void CBackupDlg::OnAddTasks() {
    if (!TakeControls() || !CheckDates()) return;
    CVehicleTickTree& model = m_tree.GetModel();
    // Without ticks made since the last accepted build there is nothing to add, which keeps a
    // second press from queuing the same plates again.
    if (!model.HasNewTicks()) return;
    if (!m_run.OnAddTasks(GetPickerDate(m_startDate), GetPickerDate(m_endDate), model.GetTicked(), true)) return;
    // The build took the ticked plates; ticks made from now on are new again.
    model.SetNewTicks(false);
    // The choice of company stays locked after an accepted build until EnableAccountControls
    // enables it again.
    if (CWnd* combo = GetDlgItem(IDC_COMPANY)) combo->EnableWindow(FALSE);
}

void CBackupDlg::OnDeleteSelected() {
    const int select = m_run.DeleteSelected(m_list.GetSelectedRows());
    // The ticks count as new again, so the deleted tasks can be added once more without ticking
    // anything anew.
    m_tree.GetModel().SetNewTicks(true);
    // The list is shortened before the selection is set, so that the row returned by
    // DeleteSelected is applied to the new row count.
    m_list.SetItemCount(m_run.GetEntryCount());
    m_list.SelectOnly(select);
}

void CBackupDlg::OnRelogin() {
    if (!TakeControls()) return;
    // The tree is emptied before the login, so a failed attempt does not leave the previous
    // account's vehicles on show.
    m_tree.Reset();
    const BOOL ok = m_run.OnRelogin(m_strUser, m_strPassword);
    if (!ok) ShowMessage(m_run.GetLoginMessage(), "连接");
    // After a failure the button stays enabled for another try; after a success it is disabled
    // until the account fields change.
    EnableRelogin(!ok);
}

void CBackupDlg::OnSelectCompany() {
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_COMPANY));
    // A negative index means that no company is selected, which is the state AddCompany leaves
    // behind.
    if (!combo || combo->GetCurSel() < 0) return;
    std::string name;
    combo->GetLBText(combo->GetCurSel(), name);
    m_strCompany = name;
    m_run.OnSelectCompany(name);
}

void CBackupDlg::OnBrowseFolder() {
    std::string folder = m_strSaveFolder;
    if (!BrowseForFolder(folder)) return;
    m_strSaveFolder = folder;
    m_run.SetSaveFolder(folder);
    m_bFillingControls = true;
    UpdateData(FALSE);
    m_bFillingControls = false;
}

void CBackupDlg::OnAccountChanged() {
    // Changes made by UpdateData, or before OnStartup has finished, do not count as the user's
    // edits.
    if (!m_bFillingControls && m_bStarted) EnableRelogin(true);
}

void CBackupDlg::OnFolderChanged() {
    // Each edit is stored at once, which is how OnStartup can put back a folder typed while the
    // settings were being read again.
    GetDlgItemText(IDC_SAVE_FOLDER, m_strSaveFolder);
    m_run.SetSaveFolder(m_strSaveFolder);
}

void CBackupDlg::OnAbout() {
    CDialog about(IDD_CORVATH_ABOUT, this);
    about.DoModal();
}

void CBackupDlg::OnCancel() {
    // An exchange with the service ends within its time-out; the exit waits for it.
    if (m_run.IsExchanging()) return;
    KillTimer(CBackupRun::kTimerId);
    // The controls are read while the window still exists, so the run has the latest folder before
    // it is cancelled.
    TakeControls();
    m_run.OnCancel();
    m_run.SetView(nullptr);
    EndDialog(IDCANCEL);
}

void CBackupDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == CBackupRun::kTimerId) m_run.OnTimer();
    else CDialog::OnTimer(nIDEvent);
}

LRESULT CBackupDlg::OnDownloadNotify(WPARAM wParam, LPARAM) {
    m_run.OnDownloadNotify(static_cast<int>(wParam));
    return 0;
}

// ---- dates ----

CBackupDlg::Date CBackupDlg::GetPickerDate(const CDateTimeCtrl& picker) const {
    SYSTEMTIME st{};
    // The empty date has month 0 and day 0, so its ok() is false; ClampPicker and CheckDates test
    // for that.
    if (!picker.GetSafeHwnd() || picker.GetTime(&st) != GDT_VALID) return {};
    return std::chrono::year{st.wYear} / std::chrono::month{st.wMonth} / std::chrono::day{st.wDay};
}

void CBackupDlg::SetPickerDate(CDateTimeCtrl& picker, Date day) {
    if (!picker.GetSafeHwnd() || !day.ok()) return;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(static_cast<int>(day.year()));
    st.wMonth = static_cast<WORD>(static_cast<unsigned>(day.month()));
    st.wDay = static_cast<WORD>(static_cast<unsigned>(day.day()));
    // c_encoding counts from Sunday as 0, the same numbering that wDayOfWeek uses: a Wednesday
    // gives 3.
    st.wDayOfWeek = static_cast<WORD>(std::chrono::weekday{std::chrono::sys_days{day}}.c_encoding());
    picker.SetTime(&st);
}

// With today 2024-03-10, a picked 2024-03-12 becomes 2024-03-09. The picker is corrected before
// the message appears, so the valid day already shows behind it.
BOOL CBackupDlg::ClampPicker(CDateTimeCtrl& picker, Date today) {
    Date picked = GetPickerDate(picker);
    std::string warning;
    if (!picked.ok() || !CBackupDates::ClampToYesterday(today, picked, warning)) return FALSE;
    SetPickerDate(picker, picked);
    ShowMessage(warning, "日期错误");
    return TRUE;
}

BOOL CBackupDlg::CheckDates() {
    std::string warning;
    const Date start = GetPickerDate(m_startDate), end = GetPickerDate(m_endDate);
    // A picker without a valid date refuses the range silently; only an end before the start
    // brings a message and moves the focus to the end date.
    if (!start.ok() || !end.ok()) return FALSE;
    if (CBackupDates::CheckDates(start, end, warning)) return TRUE;
    ShowMessage(warning, "日期错误");
    m_endDate.SetFocus();
    return FALSE;
}

void CBackupDlg::OnStartDateCloseUp(NMHDR*, LRESULT* pResult) {
    ClampPicker(m_startDate, Today());
    *pResult = 0;
}

void CBackupDlg::OnEndDateCloseUp(NMHDR*, LRESULT* pResult) {
    ClampPicker(m_endDate, Today());
    *pResult = 0;
}

void CBackupDlg::OnPaint() {
    // CPaintDC validates the update region; without it WM_PAINT would keep coming back.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
}

// ---- IBackupView ----

void CBackupDlg::SetStatusText(const std::string& text) {
    OnUi([&] { SetDlgItemText(IDC_STATUS, text.c_str()); });
}

void CBackupDlg::ShowProgress(bool show) {
    OnUi([&] {
        if (m_progress.GetSafeHwnd()) m_progress.ShowWindow(show ? SW_SHOW : SW_HIDE);
    });
}

void CBackupDlg::SetProgressRange(int lower, int upper) {
    OnUi([&] {
        if (m_progress.GetSafeHwnd()) m_progress.SetRange32(lower, upper);
    });
}

void CBackupDlg::SetProgressPos(int position) {
    OnUi([&] {
        if (m_progress.GetSafeHwnd()) m_progress.SetPos(position);
    });
}

void CBackupDlg::SetRowCount(int rows) {
    OnUi([&] {
        if (m_list.GetSafeHwnd()) m_list.SetItemCount(rows);
    });
}

void CBackupDlg::RedrawRow(int row) {
    OnUi([&] {
        // First and last row are the same, so one changed task does not repaint the whole list.
        if (m_list.GetSafeHwnd()) m_list.RedrawItems(row, row);
    });
}

void CBackupDlg::EnableAccountControls(bool enable) {
    OnUi([&] {
        for (UINT id : {IDC_USER, IDC_PASSWORD, IDC_COMPANY})
            if (CWnd* item = GetDlgItem(static_cast<int>(id))) item->EnableWindow(enable ? TRUE : FALSE);
    });
}

void CBackupDlg::EnableRelogin(bool enable) {
    OnUi([&] {
        if (CWnd* button = GetDlgItem(IDC_RELOGIN)) button->EnableWindow(enable ? TRUE : FALSE);
    });
}

void CBackupDlg::ClearCompanies() {
    OnUi([&] {
        if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_COMPANY))) combo->ResetContent();
    });
}

void CBackupDlg::AddCompany(const std::string& name) {
    OnUi([&] {
        auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_COMPANY));
        if (!combo) return;
        combo->AddString(name.c_str());
        // The companies are offered, none is chosen: the combo shows none until the
        // user picks the one whose vehicles the tree then shows (the list would
        // otherwise show its first entry over an empty tree).
        combo->SetCurSel(-1);
    });
}

// The whole fill is one OnUi call: a calling thread waits until the tree is complete, and vehicles
// stays valid meanwhile. The bar runs from 0 to the number of plates.
void CBackupDlg::FillVehicles(CVehicleList& vehicles) {
    OnUi([&] {
        m_tree.Reset();
        SetDlgItemText(IDC_STATUS, "正在初始化车辆列表...");
        if (m_progress.GetSafeHwnd()) {
            m_progress.SetRange32(0, static_cast<int>(vehicles.GetIdsByPlate().size()));
            m_progress.SetPos(0);
            m_progress.ShowWindow(SW_SHOW);
        }
        m_tree.FillVehicles(vehicles, [this](int done) {
            // The position is set directly, since the fill already runs on the window's thread.
            if (m_progress.GetSafeHwnd()) m_progress.SetPos(done);
        });
        SetDlgItemText(IDC_STATUS, "");
        if (m_progress.GetSafeHwnd()) {
            // The bar goes back to the hidden, empty state that OnInitDialog gave it.
            m_progress.ShowWindow(SW_HIDE);
            m_progress.SetRange32(0, 0);
            m_progress.SetPos(0);
        }
    });
}
