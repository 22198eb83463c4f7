// CMainFrame: the alarm bar and its pages, the over-speed alarm and its caption,
// the over-speed and fatigue dialogs, double clicks on alarm rows.
#include "MainFrame.h"

#include "AlarmListGrid.h"
#include "AlarmPageBar.h"
#include "AntiTheftAlarmGrid.h"
#include "CarInfo.h"
#include "ClientMessages.h"
#include "FatigueAlarmDlg.h"
#include "FatigueAlarmGrid.h"
#include "GbkText.h"
#include "IdleAlarmGrid.h"
#include "IllegalDrivingGrid.h"
#include "Log.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "OverSpeedAlarmDlg.h"
#include "OverSpeedAlarmGrid.h"
#include "PagedList.h"
#include "TimeAreaAlarmGrid.h"
#include "Time.h"
#include "TimeText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

namespace {

constexpr UINT IDC_ALARM_BAR = 1130;
constexpr DWORD kGridStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;

}  // namespace

// The report times in pages that never move, found through a table of their
// numbers (open addressing, at most three quarters full): 40 bytes a vehicle and
// 5 to 11 for the table, where a node map took a heap block and a bucket each.
struct CMainFrame::AlarmPages::ReportTimes {
    struct Entry {
        CCompactText id;
        ReportTime time;
    };
    CPagedList<Entry> entries;
    std::vector<std::uint32_t> slots;  // an entry's number + 1; 0: free

    static std::size_t Hash(std::string_view id) { return std::hash<std::string_view>()(id); }
    ReportTime* Find(std::string_view id) {
        if (slots.empty()) return nullptr;
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = Hash(id) & mask;; i = (i + 1) & mask) {
            const std::uint32_t s = slots[i];
            if (s == 0) return nullptr;
            Entry& e = entries[s - 1];
            if (e.id.view() == id) return &e.time;
        }
    }
    // The vehicle's entry, made when it has none.
    ReportTime& Get(std::string_view id) {
        if (ReportTime* t = Find(id)) return *t;
        const std::size_t n = entries.size();
        if ((n + 1) * 4 > slots.size() * 3) {
            slots.assign(std::max<std::size_t>(64, slots.size() * 2), 0);
            for (std::size_t k = 0; k < n; ++k) Place(k);
        }
        entries.GrowTo(n);
        entries[n].id = id;
        Place(n);
        return entries[n].time;
    }
    void Place(std::size_t k) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = Hash(entries[k].id.view()) & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = static_cast<std::uint32_t>(k + 1);
    }
    void clear() {
        entries.clear();
        slots.clear();
    }
};

CMainFrame::AlarmPages::AlarmPages() : reportTimes(std::make_unique<ReportTimes>()) {}
CMainFrame::AlarmPages::~AlarmPages() = default;

BOOL CMainFrame::CreateAlarmBar() {
    m_alarms = std::make_unique<AlarmPages>();
    AlarmPages& a = *m_alarms;
    a.bar = std::make_unique<CAlarmPageBar>();
    if (!a.bar->Create("TestBar", this, CSize(40, 110), TRUE, IDC_ALARM_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP)) {
        CLog::LogString(0, "CMainFrame::CreateAlarmBar the alarm bar was not made");
        return FALSE;
    }
    a.bar->SetBarStyle(a.bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    a.bar->EnableDocking(CBRS_ALIGN_ANY);
    a.overSpeed = std::make_unique<COverSpeedAlarmGrid>();
    a.idle = std::make_unique<CIdleAlarmGrid>();
    a.antiTheft = std::make_unique<CAntiTheftAlarmGrid>();
    a.illegalDrive = std::make_unique<CIllegalDrivingGrid>();
    a.fatigue = std::make_unique<CFatigueAlarmGrid>();
    a.timeArea = std::make_unique<CTimeAreaAlarmGrid>();
    COrvekApp* app = COrvekApp::GetApp();
    const bool rent = app && app->m_strFunctionType == "RENT";
    struct Page {
        CListGrid* grid;
        UINT id;
        const char* title;
    };
    std::vector<Page> pages = {{a.overSpeed.get(), 1133, "超速报警          "}, {a.idle.get(), 1247, "怠速报警          "}};
    if (rent) {
        a.illegalUse = std::make_unique<AlarmListGrid>();
        pages.push_back({a.illegalUse.get(), 1248, "非法用车报警      "});
    }
    pages.push_back({a.antiTheft.get(), 1336, "防盗器报警      "});
    pages.push_back({a.illegalDrive.get(), 1364, "非法驾驶报警      "});
    pages.push_back({a.fatigue.get(), 99, "疲劳驾驶报警      "});
    // The time and area rules get a page too, so that their alarms are seen; it
    // comes last, and the pages before it keep their places.
    pages.push_back({a.timeArea.get(), 1335, "时间区域报警      "});
    for (const Page& p : pages) {
        if (!p.grid->Create(CRect(0, 0, 0, 0), a.bar.get(), p.id, kGridStyle)) continue;
        // The grids tell their owner of clicks; the bar passes nothing on, so the
        // frame owns them and gets their double clicks.
        p.grid->SetOwner(this);
        a.bar->AddPage(p.grid, p.title);
    }
    a.bar->SetActivePage(0);
    a.handles[IdleGrid] = a.idle->GetSafeHwnd();
    a.handles[IllegalUseGrid] = a.illegalUse ? a.illegalUse->GetSafeHwnd() : nullptr;
    a.handles[AntiTheftList] = a.antiTheft->GetSafeHwnd();
    a.handles[TimeAreaGrid] = a.timeArea->GetSafeHwnd();
    a.handles[IllegalDriveGrid] = a.illegalDrive->GetSafeHwnd();
    a.handles[FatigueGrid] = a.fatigue->GetSafeHwnd();
    return TRUE;
}

void CMainFrame::CreateAlarmDialogs() {
    // Their windows wait for the frame's first paint (MakeAlarmDialogs). The fatigue
    // dialog's list stands from now, as the link's parse thread asks it whether it
    // lists a vehicle and wants a report; until its window is made, the reports it
    // wants come to the frame, which makes the dialogs and hands them on.
    AlarmPages& a = *m_alarms;
    a.overSpeedDlg = std::make_unique<COverSpeedAlarmDlg>(this);
    a.fatigueDlg = std::make_unique<CFatigueAlarmDlg>(this);
    a.handles[FatigueDialogGrid] = m_hWnd;
}

void CMainFrame::MakeAlarmDialogs() {
    if (!m_alarms || m_alarms->dialogsMade || m_bDestroying || !GetSafeHwnd()) return;
    AlarmPages& a = *m_alarms;
    a.dialogsMade = true;
    if (!a.overSpeedDlg->Create(COverSpeedAlarmDlg::kIDD, this)) CLog::LogString(0, "CMainFrame the over-speed dialog was not made");
    // The list shows the vehicles over the limit from the first change of that set on.
    else if (a.overSpeedSetChanged) a.overSpeedDlg->m_grid.LoadCurrentOverSpeed(m_SocketManager);
    if (a.fatigueDlg->Create(CFatigueAlarmDlg::kIDD, this)) {
        a.handles[FatigueDialogGrid] = a.fatigueDlg->m_grid.GetSafeHwnd();
    } else {
        a.handles[FatigueDialogGrid] = nullptr;
        CLog::LogString(0, "CMainFrame the fatigue dialog was not made");
    }
}

LRESULT CMainFrame::OnFatigueDialogReport(WPARAM wParam, LPARAM lParam) {
    MakeAlarmDialogs();
    const HWND grid = m_alarms ? m_alarms->handles[FatigueDialogGrid].load() : nullptr;
    if (grid && grid != m_hWnd) ::SendMessage(grid, WM_CAR_UPLOAD, wParam, lParam);
    return 0;
}

void CMainFrame::ResetAlarmGrids() {
    if (!m_alarms) return;
    AlarmPages& a = *m_alarms;
    a.overSpeed->InitGrid();
    a.idle->InitGrid();
    if (a.illegalUse) a.illegalUse->InitGrid();
    a.antiTheft->InitGrid();
    a.illegalDrive->InitGrid();
}

void CMainFrame::ClearAlarmGrids() {
    if (!m_alarms || !m_alarms->overSpeed->GetSafeHwnd()) return;
    AlarmPages& a = *m_alarms;
    // Captions keep their first titles until an alarm has come.
    const bool filed = a.overSpeed->m_nNextRow > 1 || a.idle->m_nNextRow > 1 ||
                       (a.illegalUse && a.illegalUse->m_nNextRow > 1) || a.antiTheft->m_nNextRow > 1 ||
                       a.timeArea->m_nNextRow > 1 || a.illegalDrive->GetListedCount() > 0 ||
                       a.illegalDrive->m_nNextRow > 1 || a.fatigue->GetListedCount() > 0 ||
                       (a.fatigueDlg && a.fatigueDlg->m_grid.GetListedCount() > 0);
    if (!filed) return;
    a.overSpeed->ClearAll();
    a.idle->ClearRows();
    if (a.illegalUse) a.illegalUse->ClearRows();
    a.antiTheft->ClearRows();
    a.timeArea->ClearRows();
    a.timeArea->InitGrid();
    a.illegalDrive->ClearPending();
    a.illegalDrive->CListGrid::ClearRows();
    a.fatigue->ClearRows();
    if (a.fatigueDlg && a.fatigueDlg->GetSafeHwnd()) a.fatigueDlg->m_grid.ClearRows();
    a.reportTimes->clear();
    ResetAlarmGrids();
    // The captions show the counts of the emptied lists.
    SendMessage(WM_ALARM_OVERSPEED, 0, 0);
    a.idle->SendMessage(WM_ALARM_STOP, 0, 0);
    a.antiTheft->SendMessage(WM_ALARM_BUG, 0, 0);
    a.timeArea->SendMessage(WM_ALARM_TIMEAREA, 0, 0);
    if (a.illegalUse) SetAlarmPageCaption("非法用车", "非法用车报警(0)");
    a.illegalDrive->UpdateTabTitle();
}

CAlarmPageBar* CMainFrame::GetAlarmBar() const { return m_alarms ? m_alarms->bar.get() : nullptr; }

CListGrid* CMainFrame::GetAlarmGrid(UINT id) const {
    if (!m_alarms) return nullptr;
    const AlarmPages& a = *m_alarms;
    switch (id) {
    case 1133: return a.overSpeed.get();
    case 1247: return a.idle.get();
    case 1248: return a.illegalUse.get();
    case 1335: return a.timeArea.get();
    case 1336: return a.antiTheft.get();
    case 1364: return a.illegalDrive.get();
    case 99: return a.fatigue.get();
    default: return nullptr;
    }
}

COverSpeedAlarmDlg* CMainFrame::GetOverSpeedDlg() {
    MakeAlarmDialogs();
    return m_alarms ? m_alarms->overSpeedDlg.get() : nullptr;
}

CFatigueAlarmDlg* CMainFrame::GetFatigueDlg() {
    MakeAlarmDialogs();
    return m_alarms ? m_alarms->fatigueDlg.get() : nullptr;
}

void CMainFrame::SetAlarmPageCaption(const std::string& key, const std::string& caption) {
    CAlarmPageBar* bar = GetAlarmBar();
    if (!bar || !bar->GetSafeHwnd() || key.empty()) return;
    for (int i = 0; i < bar->GetPageCount(); ++i) {
        PageItem* page = bar->GetPageItem(i);
        if (!page || page->title.find(key) == std::string::npos) continue;
        if (page->title != caption) {
            page->title = caption;
            CRect tab = page->tabRect;
            if (!tab.IsRectEmpty()) bar->InvalidateRect(&tab, FALSE);
        }
        if (i == bar->GetActivePage() && bar->GetTitle() != caption) bar->SetTitle(caption.c_str());
        return;
    }
}

std::time_t CMainFrame::NextOverSpeedReportTime(std::time_t kept, std::time_t report) {
    // One continuous run of reports keeps its first time; a gap of more than 35 s
    // starts a new one.
    if (kept == 0 || report == kept || report > kept + 35) return report;
    return kept;
}

std::time_t CMainFrame::GetOverSpeedReportTime(const std::string& carId) const {
    if (!m_alarms) return 0;
    const AlarmPages::ReportTime* t = m_alarms->reportTimes->Find(carId);
    return t ? t->kept : 0;
}

LRESULT CMainFrame::OnAlarmOverSpeed(WPARAM wParam, LPARAM) {
    if (!m_alarms) return 0;
    AlarmPages& a = *m_alarms;
    if (const auto* record = reinterpret_cast<const CCarInfo*>(wParam)) {
        // Posted: the parse thread may be writing the record meanwhile.
        if (!a.fields) a.fields = std::make_unique<AlarmRecordFields>();
        AlarmRecordFields& car = *a.fields;
        CListGrid::ReadFields(m_SocketManager, *record, car);
        AlarmPages::ReportTime& kept = a.reportTimes->Get(car.carId);
        // The next start follows from the report's time alone, and a time given again
        // gives the start it gave: only a new date or time is converted.
        const std::uint64_t gpsTime = COverSpeedAlarmGrid::PackGpsTime(car.gpsDate, car.gpsTime);
        if (gpsTime == 0 || gpsTime != kept.gpsTime) {
            const std::string& d = car.gpsDate;
            int h = 0, mi = 0, s = 0;
            if (!car.gpsTime.empty()) std::sscanf(car.gpsTime.c_str(), "%d:%d:%d", &h, &mi, &s);
            const std::time_t t = d.size() >= 8 ? CTime(std::atoi(d.substr(0, 4).c_str()), std::atoi(d.substr(4, 2).c_str()),
                                                         std::atoi(d.substr(6, 2).c_str()), h, mi, s)
                                                       .GetTime()
                                                 : 0;
            kept.kept = NextOverSpeedReportTime(kept.kept, t);
            kept.gpsTime = gpsTime;
        }
        if (a.overSpeed->GetSafeHwnd()) a.overSpeed->AddAlarm(car, &kept.row);
    }
    // The caption is made again only for a new count: most reports are of vehicles
    // listed already.
    const int count = a.overSpeed->m_nLastRow;
    if (a.overSpeedCaption.empty() || a.overSpeedCaptionCount != count) {
        a.overSpeedCaption = StrFormat("超速报警(%d)", count);
        a.overSpeedCaptionCount = count;
    }
    static const std::string kOverSpeedPage = "超速报警";
    SetAlarmPageCaption(kOverSpeedPage, a.overSpeedCaption);
    return 0;
}

LRESULT CMainFrame::OnOverSpeedDialog(WPARAM, LPARAM) {
    if (!m_alarms) return 0;
    // A dialog not made yet fills its list when it is.
    m_alarms->overSpeedSetChanged = true;
    COverSpeedAlarmDlg* dlg = m_alarms->overSpeedDlg.get();
    if (dlg && dlg->GetSafeHwnd()) dlg->m_grid.LoadCurrentOverSpeed(m_SocketManager);
    return 0;
}

LRESULT CMainFrame::OnShowAlarmDialog(WPARAM wParam, LPARAM) {
    CDialog* dlg = wParam == 0 ? static_cast<CDialog*>(GetOverSpeedDlg()) : static_cast<CDialog*>(GetFatigueDlg());
    if (dlg && dlg->GetSafeHwnd()) dlg->ShowWindow(SW_SHOWNORMAL);
    return 0;
}

std::string CMainFrame::AlarmRowPlate(UINT id, NMHDR* pNMHDR) {
    CListGrid* grid = GetAlarmGrid(id);
    const auto* nm = reinterpret_cast<const GRIDNOTIFY*>(pNMHDR);
    if (!grid || !nm || !m_SocketManager.IsOpen() || !g_bCarListReady) return {};
    if (nm->iRow <= 0 || nm->iRow >= grid->GetRowCount()) return {};
    std::string plate = grid->GetItemText(nm->iRow, 2);
    while (!plate.empty() && plate.back() == ' ') plate.pop_back();
    return plate;
}

void CMainFrame::OnAlarmGridDblClk(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
    if (pResult) *pResult = 0;
    if (id == 1248) {
        COrvekApp* app = COrvekApp::GetApp();
        if (!app || app->m_strFunctionType != "RENT") return;
    }
    const std::string plate = AlarmRowPlate(id, pNMHDR);
    if (plate.empty()) return;
    if (id == 1133) ReplayOverSpeed(plate, reinterpret_cast<const GRIDNOTIFY*>(pNMHDR)->iRow);
    else OpenView(plate, TRUE);
}

void CMainFrame::ReplayOverSpeed(const std::string& rowPlate, int row) {
    COverSpeedAlarmGrid* grid = m_alarms->overSpeed.get();
    const std::string start = grid->GetItemText(row, 7);
    std::string end = grid->GetItemText(row, 8);
    // A period that has not ended yet is replayed up to its start.
    if (end.size() == 1) end = start;
    if (start.size() != 19 || end.size() != 19) {
        ::MessageBox(m_hWnd, "选择回放车辆时间格式有错误！", nullptr, MB_OK);
        return;
    }
    const std::time_t t0 = ParseLocalTime(start), t1 = ParseLocalTime(end);
    if (t0 == -1 || t1 == -1) {
        ::MessageBox(m_hWnd, "选择回放车辆时间格式有错误！", nullptr, MB_OK);
        return;
    }
    COrvekApp* app = COrvekApp::GetApp();
    if (!app || !app->CheckHistoryHours(static_cast<int>((t1 - t0) / 3600))) return;
    const std::string plate = StripTitleCount(rowPlate);
    OpenView(plate, TRUE);
    // The window is listed under its title from the moment it joins the client; it
    // asks for the play-history command a second later, with the period preset.
    auto* view = dynamic_cast<COrvekView*>(FindView(plate));
    if (!view) return;
    m_strCurCarView = plate;
    view->SetReplayRange(t0, t1);
}

HWND CMainFrame::GetAlarmWindow(AlarmWindow which) {
    if (!m_alarms || which < 0 || which >= static_cast<int>(std::size(m_alarms->handles))) return nullptr;
    return m_alarms->handles[which];
}

// The lists that position reports rarely change filter them on the link's thread,
// so the parse thread neither copies nor queues, and the interface thread neither
// wakes nor looks, for the many reports that change nothing.
bool CMainFrame::AlarmWindowWants(AlarmWindow which, const CCarInfo& car) {
    if (!m_alarms || GetAlarmWindow(which) == nullptr) return true;
    AlarmPages& a = *m_alarms;
    switch (which) {
    case IllegalDriveGrid: return a.illegalDrive->WantsReport(car) != FALSE;
    case FatigueGrid: return a.fatigue->WantsReport(car) != FALSE;
    case FatigueDialogGrid: return a.fatigueDlg->m_grid.WantsReport(car) != FALSE;
    default: return true;
    }
}

int CMainFrame::FatigueGridHasCar(const std::string& carId) {
    // The parse thread asks: the dialog's list stands from the frame's creation on,
    // its window may not yet.
    CFatigueAlarmDlg* dlg = m_alarms ? m_alarms->fatigueDlg.get() : nullptr;
    return dlg && dlg->m_grid.FindCar(carId) ? 1 : 0;
}

// The link asks from its parse thread: the dialogs show on the interface thread.
void CMainFrame::ShowFatigueDialog() { ::PostMessage(m_hWnd, WM_SHOW_ALARM_DIALOG, 1, 0); }
void CMainFrame::ShowOverSpeedDialog() { ::PostMessage(m_hWnd, WM_SHOW_ALARM_DIALOG, 0, 0); }

