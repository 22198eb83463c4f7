/*
 * Shows vehicles in a grid and grades how long each has been at or over a speed limit. Two paths
 * lead to the cells: full rebuilds, which walk the link's vehicle table under its lock and end in
 * ShowRows, and single reports, which UpdateCar writes into the row of that plate. Both go through
 * FillRow and UpdateOverSpeedCells, which measure from a start time held per vehicle in m_state.
 * That start moves forward while the vehicle is under the limit and stands still once it is not,
 * so state outlives the rows. Limits and filters are read from the controls when a rebuild begins.
 */
#include "SuperSpeedView.h"

#include "AlarmSound.h"
#include "Button.h"
#include "CarInfo.h"
#include "ClientMessages.h"
#include "CmdUI.h"
#include "ColumnChoice.h"
#include "ComboBox.h"
#include "DC.h"
#include "Edit.h"
#include "GbkText.h"
#include "GridCtrl.h"
#include "ListGrid.h"
#include "Log.h"
#include "MainFrame.h"
#include "Menu.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "RecordFieldReader.h"
#include "VideoViewRegistry.h"
#include "XTFlatComboBox.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>

IMPLEMENT_DYNCREATE(CSuperSpeedView, CView)

namespace {

// Child control numbers; CreateControls gives them out and the message map ties them to their
// handlers, so both must use the same ones.
constexpr UINT IDC_COMPANY = 131, IDC_MAXSPEED = 132, IDC_DURATION = 133, IDC_REFRESH = 134, IDC_PLATE = 135,
               IDC_QUERY = 136, IDC_TODAY = 137, IDC_OVERSPEED_ONLY = 138, IDC_CLASS = 139;
constexpr UINT ID_OVERSPEED_SEND_MESSAGE = 1353;
constexpr UINT_PTR kTimerId = 202;
// The largest limit or unit taken from the edits: 90 units of it still count in an int.
constexpr long kMaxLimit = 99999;
// The view posts this to itself to go on with a timed rebuild, one slice per message.
constexpr UINT WM_OVERSPEED_REFILL_SLICE = WM_APP + 0x246;
constexpr const char* kSection = "SuperSpeedView";
constexpr COLORREF kCellBack = 0xEEF6F4;

// Names under which the column choices are kept, by column. Column 0 has none: it is shown without
// asking and has no toggle command.
const char* const kKeys[CSuperSpeedView::kColumns] = {nullptr,    "CompanyName", "CarId",      "MonitorStatus",
                                                      "VideoStatus", "Speed",     "NowTime",    "StartTime",
                                                      "OverSpeed",   "DriverName", "DriverPhone"};
// Widths at creation. They differ from kShownWidths in column 2 alone, which starts at 90 and
// comes back at 80 after being hidden and shown again.
const int kStartWidths[CSuperSpeedView::kColumns] = {40, 140, 90, 80, 80, 62, 120, 120, 50, 150, 160};
const int kShownWidths[CSuperSpeedView::kColumns] = {40, 140, 80, 80, 80, 62, 120, 120, 50, 150, 160};
// Column commands, by column 1 to 10.
const UINT kToggleIds[CSuperSpeedView::kColumns] = {0, 1426, 1427, 1428, 1429, 1431, 1439, 1438, 1433, 1435, 1436};

// The command range 1426 to 1439 has gaps (1430, 1432, 1434 and 1437 belong to no column), so the
// table is searched and -1 tells callers to do nothing.
int ColumnOfCommand(UINT nID) {
    for (int c = 1; c < CSuperSpeedView::kColumns; ++c)
        if (kToggleIds[c] == nID) return c;
    return -1;
}

std::string ColumnFile() {
    COrvekApp* app = COrvekApp::GetApp();
    return CColumnChoice::FilePath(app ? app->m_strAppPath : paths::ProgramFolder());
}

// Strips trailing blanks only; a control that does not exist reads as empty text.
std::string Trimmed(const CWnd* w) {
    std::string t = w ? w->GetWindowText() : std::string();
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// The selected entry of a filter combo; empty for its first entry ("全部...").
std::string Selected(const CXTFlatComboBox* box) {
    // Entry 0 and "no selection" (-1) both give empty text, which the filters take as "no
    // restriction".
    std::string text;
    const int sel = box ? box->GetCurSel() : -1;
    if (sel > 0) box->GetLBText(sel, text);
    return text;
}

// A "YY/MM/DD hh:mm:ss" text (17 characters) as a local time, the year after 2000.
// A refill compares two such times for every row and each report of a listed
// vehicle its own two: the link's conversion of report times keeps the start of
// the last hour, which spares most of them the time zone's lock and rules.
std::time_t LocalTimeOf(const std::string& t) {
    // "24/05/06 07:08:09" becomes date "20240506" and time "07:08:09". Shorter text would make
    // append or substr throw, so callers check the length of 17 first.
    std::string date = "20";
    date.append(t, 0, 2).append(t, 3, 2).append(t, 6, 2);
    return CRecordFieldReader::MakeGpsTime(date, t.substr(9));
}

}  // namespace

// The two range entries cover numbers without a column as well; ColumnOfCommand sorts those out.
BEGIN_MESSAGE_MAP(CSuperSpeedView, CView)
    ON_MESSAGE(WM_OVERSPEED_UPDATE, OnOverSpeedUpdate)
    ON_MESSAGE(WM_OVERSPEED_DEVICE_REFRESH, OnDeviceRefresh)
    ON_MESSAGE(WM_OVERSPEED_REFILL_SLICE, OnRefillSlice)
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_REFRESH, OnRefresh)
    ON_BN_CLICKED(IDC_QUERY, OnQuery)
    ON_BN_CLICKED(IDC_TODAY, OnTodayOverSpeed)
    ON_BN_CLICKED(IDC_OVERSPEED_ONLY, OnOverSpeedOnly)
    ON_CBN_SELCHANGE(IDC_COMPANY, OnCompanyChanged)
    ON_NOTIFY(NM_DBLCLK, CSuperSpeedView::kGridId, OnGridDblClk)
    ON_NOTIFY(NM_RCLICK, CSuperSpeedView::kGridId, OnGridRClick)
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_OVERSPEED_SEND_MESSAGE, OnSendMessage)
    ON_COMMAND_RANGE(1426, 1439, OnToggleColumn)
    ON_UPDATE_COMMAND_UI_RANGE(1426, 1439, OnUpdateToggleColumn)
END_MESSAGE_MAP()

CSuperSpeedView::CSuperSpeedView() {
    m_fontCtrl = std::make_unique<CFont>();
    m_fontCtrl->CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    m_fontGrid = std::make_unique<CFont>();
    m_fontGrid->CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    m_arTitles = {"索引", "公司名", "车牌号", "监控状态", "3G视频状态", "速度(km/h)", "当前时间", "开始时间", "超速",
                  "驾驶员", "驾驶员手机"};
    COrvekApp* app = COrvekApp::GetApp();
    if (app) {
        // Settings that are missing or not positive fall back to 90 km/h, 2 minutes and 100
        // tenths, that is a rebuild every 10 seconds.
        m_nMaxSpeed = app->m_nMaxSpeed > 0 ? app->m_nMaxSpeed : 90;
        m_nDurationMinutes = app->m_nAlarmTime > 0 ? app->m_nAlarmTime : 2;
        const int tenths = std::atoi(app->m_strRefreshSeconds.c_str());
        m_nRefreshTenths = tenths > 0 ? tenths : 100;
        // A configured caption replaces the plate title. The same setting also hides columns in
        // ApplyColumnSettings and ShowGridMenu and moves the label in OnDraw.
        if (!app->m_strSpecialCarNum.empty()) m_arTitles[2] = app->m_strSpecialCarNum;
        // The program's warning sound, read once.
        std::ifstream in(paths::ToFsPath(paths::Join(paths::Join(app->m_strAppPath, "res"), "IDW.wav")), std::ios::binary);
        // If the file cannot be opened, m_pWave stays empty.
        if (in) {
            m_pWave = std::make_shared<const std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                                         std::istreambuf_iterator<char>());
        }
    }
}

CSuperSpeedView::~CSuperSpeedView() {
    // Written back in tenths of a second, the unit the constructor reads. The two limits are saved
    // earlier, in OnDestroy.
    if (COrvekApp* app = COrvekApp::GetApp()) app->m_strRefreshSeconds = StrFormat("%d", m_nRefreshTenths);
}

// Null when there is no application object or its main window is not a CMainFrame; callers must
// check before touching the link.
CMainFrame* CSuperSpeedView::Frame() const {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

// ---------------------------------------------------------------- rules

CSuperSpeedView::Band CSuperSpeedView::BandOf(int s, int d, bool atLimit) {
    // The longest band is tested first. With d = 2 minutes, B begins at 120 seconds and C at 180,
    // so 150 seconds gives B. Below 120 the speed decides between A and the plain cell. The two
    // flags drive the warning sound in UpdateOverSpeedCells.
    if (s >= 90 * d) return {"C", 0x0000C6, false, true};
    if (s >= 60 * d) return {"B", 0x0000FF, true, false};
    if (atLimit) return {"A", 0x00FFFF, false, false};
    return {"", kCellBack, false, true};
}

int CSuperSpeedView::SecondsBetween(const std::string& start, const std::string& current) {
    // A missing or odd-length time counts as no elapsed time, so a vehicle without a known start
    // is not put into B or C while the unit is positive. From 10:00:00 to 10:02:30 on one day the
    // result is 150; it is negative if the current time lies before the start.
    if (start.size() != 17 || current.size() != 17) return 0;
    return static_cast<int>(LocalTimeOf(current) - LocalTimeOf(start));
}

std::string CSuperSpeedView::CurrentText(const CCarInfo& car) {
    std::string text;
    // When the report has no eight-character date, the text stays empty and SecondsBetween then
    // returns 0.
    AssignCurrentText(text, car);
    return text;
}

void CSuperSpeedView::AssignCurrentText(std::string& out, const CCarInfo& car) {
    // Written in place: every report of a vehicle under the limit renews its start.
    const std::string& d = car.m_strGpsDate;
    // Without a full date the old text is kept, so a start already known is not wiped by a report
    // that lacks one.
    if (d.size() != 8) return;
    // Drops the century: "20240506" and "07:08:09" become "24/05/06 07:08:09", the 17 characters
    // SecondsBetween asks for.
    out.assign(d, 2, 2);
    out += '/';
    out.append(d, 4, 2);
    out += '/';
    out.append(d, 6, 2);
    out += ' ';
    out += car.m_strGpsTime;
}

std::string CSuperSpeedView::GetStartText(const std::string& carId) const {
    // Looks up without creating an entry, unlike StateOf; an unknown vehicle gives empty text.
    auto it = m_state.find(carId);
    return it == m_state.end() ? std::string() : it->second.startText;
}

// ---------------------------------------------------------------- building

void CSuperSpeedView::CreateControls() {
    auto combo = [this](std::unique_ptr<CXTFlatComboBox>& box, const RECT& rc, UINT id) {
        box = std::make_unique<CXTFlatComboBox>();
        box->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, rc, this, id);
        box->SetFont(m_fontCtrl.get());
    };
    auto edit = [this](std::unique_ptr<CEdit>& e, const RECT& rc, UINT id, DWORD extra, const std::string& text) {
        e = std::make_unique<CEdit>();
        e->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | extra, rc, this, id);
        e->SetFont(m_fontCtrl.get());
        e->SetWindowText(text.c_str());
    };
    auto button = [this](std::unique_ptr<CButton>& b, const char* text, const RECT& rc, UINT id, DWORD style) {
        b = std::make_unique<CButton>();
        b->Create(text, WS_CHILD | WS_VISIBLE | style, rc, this, id);
        b->SetFont(m_fontCtrl.get());
    };
    // For the drop-down combos the bottom edge of 300 is the height with the list open, not of the
    // closed box.
    combo(m_cbCompany, RECT {40, 5, 160, 300}, IDC_COMPANY);
    combo(m_cbClass, RECT {225, 5, 345, 300}, IDC_CLASS);
    edit(m_edtMaxSpeed, RECT {448, 5, 478, 25}, IDC_MAXSPEED, ES_NUMBER, StrFormat("%d", m_nMaxSpeed));
    edit(m_edtDuration, RECT {580, 5, 610, 25}, IDC_DURATION, ES_NUMBER, StrFormat("%d", m_nDurationMinutes));
    button(m_chkOverSpeedOnly, "显示超速车辆", RECT {620, 5, 720, 25}, IDC_OVERSPEED_ONLY, BS_AUTOCHECKBOX);
    m_chkOverSpeedOnly->SetCheck(m_bOverSpeedOnly ? 1 : 0);
    button(m_btnRefresh, "刷新", RECT {720, 5, 770, 25}, IDC_REFRESH, BS_PUSHBUTTON);
    edit(m_edtPlate, RECT {900, 5, 980, 25}, IDC_PLATE, 0, "");
    button(m_btnQuery, "查询", RECT {990, 5, 1040, 25}, IDC_QUERY, BS_PUSHBUTTON);
    button(m_btnToday, "当日超速", RECT {1050, 5, 1110, 25}, IDC_TODAY, BS_PUSHBUTTON);
}

void CSuperSpeedView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // Registers the window for video device changes, which arrive in OnDeviceRefresh; OnDestroy
    // takes the entry out again.
    CVideoViewRegistry::Get().Add(GetSafeHwnd(), WM_OVERSPEED_DEVICE_REFRESH);
    CreateControls();
    if (!m_pGrid) {
        m_pGrid = std::make_unique<CGridCtrl>();
        // Row 0 is the heading, so an empty list has a row count of 1.
        m_nRowCount = 1;
        if (!CListGrid::CreateViewList(*m_pGrid, this, kGridId, m_nStripHeight, *m_fontGrid, kColumns)) {
            CLog::LogString(0, "CSuperSpeedView::OnInitialUpdate grid not created");
            // Without a grid nothing is filled and no timer starts; the other methods test m_pGrid
            // for this case.
            m_pGrid.reset();
            return;
        }
        ApplyColumnSettings();
        // Column 2 holds the plate, by which UpdateCar finds the row of a report.
        m_pGrid->SetKeyColumn(2);
    }
    // The order matters: FillList reads the combos, and with keepStart it shows the start times as
    // they stand, so both must be set up before it.
    FillFilterCombos();
    ResetStartTimes();
    FillList(true);
    // Tenths of a second to milliseconds: 100 tenths give 10000.
    m_nTimer = SetTimer(kTimerId, static_cast<UINT>(m_nRefreshTenths) * 100);
}

void CSuperSpeedView::ApplyColumnSettings() {
    const std::string file = ColumnFile();
    COrvekApp* app = COrvekApp::GetApp();
    const bool plateCaption = app && !app->m_strSpecialCarNum.empty();
    for (int i = 0; i < kColumns; ++i) {
        // The test for column 0 comes first, so its null key is not passed on.
        const bool shown = i == 0 || CColumnChoice::IsShownAtStart(file, kSection, kKeys[i]);
        int width = shown ? kStartWidths[i] : 0;
        // With a configured plate caption both driver columns are hidden whatever choice is
        // stored; width 0 is how a column is hidden here.
        if (plateCaption && (i == 9 || i == 10)) width = 0;
        m_pGrid->SetColumnWidth(i, width);
        m_pGrid->SetItemText(0, i, m_arTitles[i].c_str());
    }
    m_nColumnCount = kColumns;
}

void CSuperSpeedView::FillFilterCombos() {
    CMainFrame* frame = Frame();
    std::vector<std::string> pairs;
    if (frame) {
        // The pairs are copied under the lock, so the table is free again while the combos are
        // filled.
        CCarTableLock lock(frame->m_SocketManager);
        pairs = frame->m_SocketManager.m_arrClassPairs;
    }
    m_cbCompany->ResetContent();
    m_cbCompany->AddString("全部公司");
    m_cbClass->ResetContent();
    m_cbClass->AddString("全部分类");
    for (const std::string& pair : pairs) {
        // A pair reads "company:class" and is split at its first colon; entries without a colon
        // are skipped.
        const std::size_t colon = pair.find(':');
        if (colon == std::string::npos) continue;
        // A result below 1 means the name is not there yet or matched only the "all" entry at
        // index 0. The second pair of a company finds index 1 or higher and adds nothing.
        if (m_cbCompany->FindStringExact(0, pair.substr(0, colon).c_str()) < 1) m_cbCompany->AddString(pair.substr(0, colon).c_str());
        if (m_cbClass->FindStringExact(0, pair.substr(colon + 1).c_str()) < 1) m_cbClass->AddString(pair.substr(colon + 1).c_str());
    }
    m_cbCompany->SetCurSel(0);
    m_cbClass->SetCurSel(0);
}

void CSuperSpeedView::OnCompanyChanged() {
    CMainFrame* frame = Frame();
    std::vector<std::string> pairs;
    if (frame) {
        CCarTableLock lock(frame->m_SocketManager);
        pairs = frame->m_SocketManager.m_arrClassPairs;
    }
    // Narrows the class list to the chosen company, or to all classes when none is chosen. The
    // grid itself is not refilled here; the next rebuild picks up the new selection.
    const std::string company = Selected(m_cbCompany.get());
    m_cbClass->ResetContent();
    m_cbClass->AddString("全部分类");
    for (const std::string& pair : pairs) {
        const std::size_t colon = pair.find(':');
        if (colon == std::string::npos || (!company.empty() && pair.substr(0, colon) != company)) continue;
        if (m_cbClass->FindStringExact(0, pair.substr(colon + 1).c_str()) < 1) m_cbClass->AddString(pair.substr(colon + 1).c_str());
    }
    m_cbClass->SetCurSel(0);
}

void CSuperSpeedView::ResetStartTimes() {
    CMainFrame* frame = Frame();
    if (!frame) return;
    // Moves each start to the vehicle's own last report time, not the clock, so elapsed time
    // counts from zero in the time the reports use. Vehicles without a full date keep what they
    // had.
    CCarTableLock lock(frame->m_SocketManager);
    for (const auto& entry : frame->m_SocketManager.m_mapCarList) {
        const auto& car = entry.second;
        if (car && car->m_strGpsDate.size() == 8) AssignCurrentText(StateOf(*car).startText, *car);
    }
}

bool CSuperSpeedView::TakesRow(const CCarInfo& car, const std::string& company, const std::string& klass) {
    // Decides whether a vehicle gets a row, but also renews the start of one left out for being
    // under the limit. It reads the live record, so its callers hold the table lock.
    if (car.m_strPlate.empty()) return false;
    if (!company.empty() && company != car.m_strCompanyName) return false;
    if (!klass.empty() && klass != car.m_strBranch) return false;
    if (m_bOverSpeedOnly && car.m_nSpeed < m_nMaxSpeed) {
        // Found by the record and written in place: a refill renews the start
        // of every vehicle under the limit, most of a large fleet.
        if (car.m_strGpsDate.size() == 8) AssignCurrentText(StateOf(car).startText, car);
        return false;
    }
    // Only state texts containing one of these two words get a row.
    return car.m_strStateText.find("正常") != std::string::npos || car.m_strStateText.find("行驶") != std::string::npos;
}

void CSuperSpeedView::ShowRows(const std::vector<const CCarInfo*>& cars, bool keepStart) {
    // The caller must hold the table lock: the pointers lead to live records. Three vehicles give
    // a row count of 4 and rows 1 to 3.
    m_nRowCount = 1;
    m_pGrid->SetRowCount(1);
    auto& keys = m_pGrid->GetKeyToRowMap();
    // Old entries would send reports to rows that now belong to other vehicles.
    keys.clear();
    // All rows at once: the grid lays out its scroll range once, not per row.
    m_pGrid->SetRowCount(static_cast<int>(cars.size()) + 1);
    for (const CCarInfo* car : cars) {
        ++m_nRowCount;
        FillRow(*car, m_nRowCount - 1, keepStart);
        // Keyed by the cell's text with the row as decimal text, which UpdateCar turns back into a
        // number. If two vehicles share a plate, the later row gets the reports.
        keys[m_pGrid->GetItemText(m_nRowCount - 1, 2)] = StrFormat("%d", m_nRowCount - 1);
    }
}

void CSuperSpeedView::FillList(bool keepStart) {
    CMainFrame* frame = Frame();
    if (!m_pGrid || !frame) return;
    // A timed rebuild under way would show an older walk after this one.
    EndTimedRefill();
    const std::string company = Selected(m_cbCompany.get());
    const std::string klass = Selected(m_cbClass.get());
    {
        // Held until the rows are written, because cars holds plain pointers into the table. The
        // repaint waits until the lock is released.
        CCarTableLock lock(frame->m_SocketManager);
        std::vector<const CCarInfo*> cars;
        for (const auto& entry : frame->m_SocketManager.m_mapCarList)
            if (entry.second && TakesRow(*entry.second, company, klass)) cars.push_back(entry.second.get());
        ShowRows(cars, keepStart);
    }
    m_pGrid->Refresh();
}

void CSuperSpeedView::BeginTimedRefill() {
    if (!m_pGrid || !Frame() || !GetSafeHwnd()) return;
    // A tick during a walk lets it finish: with a short period on a busy machine,
    // starting over at every tick would never show a list.
    if (m_refill.running) return;
    // Limits typed since the last tick take effect here, without a press of the refresh button.
    ReadLimits();
    m_refill = Refill {};
    m_refill.running = true;
    // The filters are fixed for the whole walk, so a combo changed between slices cannot mix two
    // selections in one list.
    m_refill.company = Selected(m_cbCompany.get());
    m_refill.klass = Selected(m_cbClass.get());
    // The first slice runs at once; the later ones come through the message queue.
    OnRefillSlice(0, 0);
}

// Also releases the records the walk had collected. A slice message still queued then finds
// running false and does nothing, unless a new walk has begun.
void CSuperSpeedView::EndTimedRefill() { m_refill = Refill {}; }

LRESULT CSuperSpeedView::OnRefillSlice(WPARAM, LPARAM) {
    CMainFrame* frame = Frame();
    if (!m_refill.running) return 0;
    if (!m_pGrid || !frame) {
        EndTimedRefill();
        return 0;
    }
    CSocketManager& link = frame->m_SocketManager;
    if (!m_refill.through) {
        {
            // Locked for one slice at a time, so other users of the table get their turn between
            // slices.
            CCarTableLock lock(link);
            // Resumes after the last ID instead of keeping an iterator, since the table may change
            // between slices; it works even if that vehicle is gone. The walked flag marks the
            // first slice, when there is no last ID yet.
            auto it = m_refill.walked ? link.m_mapCarList.upper_bound(m_refill.lastId) : link.m_mapCarList.begin();
            // With a slice of 100 and 250 vehicles, three calls walk the table and a fourth makes
            // the rows.
            for (int n = 0; it != link.m_mapCarList.end() && n < m_nRefillSlice; ++it, ++n) {
                m_refill.lastId = it->first;
                m_refill.walked = true;
                if (it->second && TakesRow(*it->second, m_refill.company, m_refill.klass))
                    m_refill.found.push_back(it->second);
            }
            // The rows are made in a pass of their own.
            m_refill.through = it == link.m_mapCarList.end();
        }
        // Posted rather than called, so input and reports waiting in the queue are handled between
        // slices.
        PostMessage(WM_OVERSPEED_REFILL_SLICE);
        return 0;
    }
    {
        // What the walk found, as it stands now: a vehicle the table dropped meanwhile
        // is left out, and one whose report since puts it under the limit or out of
        // service is treated as the walk treats it.
        CCarTableLock lock(link);
        std::vector<const CCarInfo*> cars;
        cars.reserve(m_refill.found.size());
        for (const auto& car : m_refill.found) {
            // Compared by record, not just by ID: a vehicle whose record was replaced since the
            // walk is left out too.
            if (link.m_mapCarList.Get(car->m_strCarID) != car) continue;
            if (TakesRow(*car, m_refill.company, m_refill.klass)) cars.push_back(car.get());
        }
        // Start times are kept, since a rebuild is not a new report.
        ShowRows(cars, true);
    }
    EndTimedRefill();
    m_pGrid->Refresh();
    return 0;
}

void CSuperSpeedView::FillRow(const CCarInfo& car, int row, bool keepStart, const CCarInfo* filed) {
    // The row keeps its old cells until a rebuild drops it, because TakesRow turns such a vehicle
    // away.
    if (m_bOverSpeedOnly && car.m_nSpeed < m_nMaxSpeed) return;
    CMainFrame* frame = Frame();
    // Put back at the end, so that filling a row leaves the grid's sort column as it was.
    m_nSavedSortColumn = m_pGrid->GetSortColumn();
    m_pGrid->SetItemText(row, 0, StrFormat("%d", row).c_str());
    m_pGrid->SetItemText(row, 1, (car.m_strCompanyName + ":" + car.m_strBranch).c_str());
    m_pGrid->SetItemText(row, 2, car.m_strPlate.c_str());
    m_pGrid->SetItemText(row, 3, car.m_strStateText.c_str());
    if (frame) {
        m_pGrid->SetItemBkColour(row, 3, frame->m_stateTable.GetStateColor(car.m_strStateText));
        m_pGrid->SetItemText(row, 4, frame->GetVideoStateText(car.m_strDeviceID).c_str());
        m_pGrid->SetItemBkColour(row, 4, frame->GetVideoStateColor(car.m_strDeviceID));
    }
    m_pGrid->SetItemText(row, 5, StrFormat("%d ", car.m_nSpeed).c_str());
    m_pGrid->SetItemText(row, 6, car.GetGpsDateTimeText().c_str());
    UpdateOverSpeedCells(car, row, keepStart, filed);
    std::string names, phones;
    bool first = true;
    for (std::string_view entry : car.m_arrDriverInfo) {
        // "A|1" and "B|2" give names "A|B" and phones "1|2". Entries without a bar or without a
        // name are skipped; an empty phone still gets its separator, so both lists stay in step.
        const std::size_t bar = entry.find('|');
        if (bar == std::string::npos || bar == 0) continue;
        if (!first) {
            names += "|";
            phones += "|";
        }
        first = false;
        names += entry.substr(0, bar);
        phones += entry.substr(bar + 1);
    }
    m_pGrid->SetItemText(row, 9, names.c_str());
    m_pGrid->SetItemText(row, 10, phones.c_str());
    m_pGrid->SetSortColumn(m_nSavedSortColumn);
}

void CSuperSpeedView::UpdateOverSpeedCells(const CCarInfo& car, int row, bool keepStart, const CCarInfo* filed) {
    CarState& st = StateOf(car, filed);
    const std::string current = CurrentText(car);
    st.atLimit = car.m_nSpeed >= m_nMaxSpeed;
    // In a rebuild the stored start is shown unchanged. For a report under the limit the start
    // moves to this report; at or over it, both the start and its cell stay, which is what lets
    // the elapsed time grow.
    if (keepStart) m_pGrid->SetItemText(row, 7, st.startText.c_str());
    else if (!st.atLimit) {
        st.startText = current;
        m_pGrid->SetItemText(row, 7, current.c_str());
    }
    const Band band = BandOf(SecondsBetween(st.startText, current), m_nDurationMinutes, st.atLimit);
    m_pGrid->SetItemText(row, 8, band.text);
    m_pGrid->SetItemBkColour(row, 8, band.colour);
    // Text and background share one colour, so the band shows as a coloured cell while its letter
    // remains as the cell's text.
    if (*band.text) m_pGrid->SetItemFgColour(row, 8, band.colour);
    // The warned flag allows one sound per vehicle until a band with clearWarned is reached, since
    // reports and rebuilds keep coming here with the same band.
    if (band.clearWarned) st.warned = false;
    COrvekApp* app = COrvekApp::GetApp();
    if (band.warn && app && app->m_nAlarmBeep == 1 && !st.warned && GetSafeHwnd()) {
        ++m_nWarnings;
        CAlarmSound::PlayWave(m_pWave);
        st.warned = true;
    }
}

// ---------------------------------------------------------------- the link's reports

CSuperSpeedView::CarState& CSuperSpeedView::StateOf(const CCarInfo& car, const CCarInfo* filed) {
    // Reports arrive as copies at changing addresses, so the table's own record is the key when it
    // is given. The address is only compared, not read through.
    const auto key = reinterpret_cast<std::uintptr_t>(filed ? filed : &car);
    // The ID is checked too, because memory of a freed record can come back as another vehicle's.
    if (auto* const* known = m_stateOfRecord.Find(key); known && (*known)->first == car.m_strCarID) return (*known)->second;
    // Records the table replaced leave entries behind: they are dropped now and then.
    if (m_stateOfRecord.Size() > 2 * m_state.size() + 64) m_stateOfRecord.Clear();
    // An unknown ID gets a fresh state, a known one keeps its own. The cache stores the entry's
    // address, so entries of m_state must not move or be erased while it is in use.
    auto& entry = *m_state.try_emplace(car.m_strCarID).first;
    m_stateOfRecord.Set(key, &entry);
    return entry.second;
}

void CSuperSpeedView::UpdateCar(const CCarInfo& car, const CCarInfo* filed) {
    if (!m_pGrid) return;
    const auto& keys = m_pGrid->GetKeyToRowMap();
    auto it = keys.find(car.m_strPlate);
    const int row = it == keys.end() ? -1 : std::atoi(it->second.c_str());
    // Row 0 is the heading, and the key map can still name rows that are gone after the grid was
    // cut back to it.
    if (row > 0 && row < m_pGrid->GetRowCount()) {
        FillRow(car, row, false, filed);
        CRect client;
        m_pGrid->GetClientRect(&client);
        const int h = m_pGrid->GetFixedRowHeight();
        const int top = m_pGrid->GetTopleftNonFixedCell().row;
        // Repaints just the changed row, counting rows at the heading's height. With top row 1,
        // row 3 and height 20, the strip runs from 60 to 80: heading, rows 1 and 2 lie above it.
        if ((row - top) * h <= client.Height()) {
            CRect strip(0, (row - top + 1) * h, client.Width(), (row - top + 2) * h);
            m_pGrid->InvalidateRect(&strip, FALSE);
        }
    } else if (car.m_nSpeed < m_nMaxSpeed && car.m_strGpsDate.size() == 8) {
        // A vehicle without a row still has its start renewed, so if it speeds up later, the time
        // counts from its last report under the limit.
        AssignCurrentText(StateOf(car, filed).startText, car);
    }
}

LRESULT CSuperSpeedView::OnOverSpeedUpdate(WPARAM wParam, LPARAM lParam) {
    // A copy of the record at this report, which the message holds; lParam names the
    // table's record of the vehicle, by which the view keeps what it knows of it.
    if (const auto* car = reinterpret_cast<const CCarInfo*>(wParam)) UpdateCar(*car, reinterpret_cast<const CCarInfo*>(lParam));
    return 0;
}

LRESULT CSuperSpeedView::OnDeviceRefresh(WPARAM wParam, LPARAM) {
    const auto* device = reinterpret_cast<const std::string*>(wParam);
    CMainFrame* frame = Frame();
    if (!device || !frame) return 0;
    CCarInfo copy;
    {
        // Goes from device to vehicle ID to record and copies the record under the lock; the grid
        // is then updated without holding it.
        CCarTableLock lock(frame->m_SocketManager);
        auto d = frame->m_SocketManager.m_mapDeviceToCar.find(*device);
        if (d == frame->m_SocketManager.m_mapDeviceToCar.end()) return 0;
        auto c = frame->m_SocketManager.m_mapCarList.find(d->second);
        if (c == frame->m_SocketManager.m_mapCarList.end() || !c->second) return 0;
        copy = *c->second;
    }
    UpdateCar(copy);
    return 0;
}

// ---------------------------------------------------------------- commands

void CSuperSpeedView::ReadLimits() {
    // What is typed is taken as it stands: text that is no number reads as 0, which
    // puts every vehicle at the limit (limit 0) or into band C (unit 0) until the
    // user corrects it. A number beyond what the bands can count in seconds is held
    // at the largest they can.
    auto read = [](CEdit* e, int& value) {
        if (!e) return;
        const std::string text = Trimmed(e);
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        // The whole text must be a number: "80" gives 80, "80x" gives 0, and "1000000" is held at
        // 99999.
        value = !text.empty() && end && *end == '\0' ? static_cast<int>(std::clamp(v, -kMaxLimit, kMaxLimit)) : 0;
    };
    read(m_edtMaxSpeed.get(), m_nMaxSpeed);
    read(m_edtDuration.get(), m_nDurationMinutes);
}

void CSuperSpeedView::OnRefresh() {
    if (m_pGrid) m_pGrid->SetRowCount(1);
    ReadLimits();
    // Unlike RefreshList, the button starts all elapsed times over; the limits are read before the
    // list is built with them.
    ResetStartTimes();
    FillList(true);
}

void CSuperSpeedView::RefreshList() {
    // Keeps the start times, so running overspeed periods go on counting.
    if (m_pGrid) m_pGrid->SetRowCount(1);
    ReadLimits();
    FillList(true);
}

void CSuperSpeedView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kTimerId) BeginTimedRefill();
    CView::OnTimer(nIDEvent);
}

// Sets the flag only. Rows leave or join the list at the next rebuild, while FillRow and TakesRow
// follow the flag from now on.
void CSuperSpeedView::OnOverSpeedOnly() { m_bOverSpeedOnly = m_chkOverSpeedOnly->GetCheck() ? TRUE : FALSE; }

void CSuperSpeedView::OnQuery() {
    if (!m_pGrid) return;
    const std::string text = Trimmed(m_edtPlate.get());
    int row = -1;
    // Takes the first row whose plate contains the text. Empty text skips the loop, which clears
    // the selection and scrolls to the top.
    for (int r = 1; r < m_pGrid->GetRowCount() && !text.empty(); ++r) {
        if (m_pGrid->GetItemText(r, 2).find(text) != std::string::npos) {
            row = r;
            break;
        }
    }
    // Leaves a little room above the hit: row 10 at height 20 gives 139. Rows near the top, and no
    // hit at all (-1), come out negative and are set to 0.
    const int pos = m_pGrid->GetFixedRowHeight() * (row - 3) - 1;
    m_pGrid->SetScrollPos32(SB_VERT, pos < 0 ? 0 : pos);
    if (row > 0) m_pGrid->SetSelectedRange(row, 0, row, m_nColumnCount - 1, TRUE);
    else m_pGrid->ResetSelectedRange();
    m_pGrid->Invalidate();
}

void CSuperSpeedView::OnTodayOverSpeed() {
    CMainFrame* frame = Frame();
    if (!frame || !frame->m_SocketManager.IsOpen()) return;
    frame->ShowOverSpeedPage();
}

void CSuperSpeedView::OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CMainFrame* frame = Frame();
    const auto* nm = reinterpret_cast<const GRIDNOTIFY*>(pNMHDR);
    // The heading and clicks outside the rows are ignored, as is everything while the link is
    // closed.
    if (!frame || !m_pGrid || !frame->m_SocketManager.IsOpen() || nm->iRow <= 0 || nm->iRow >= m_pGrid->GetRowCount())
        return;
    std::string plate = m_pGrid->GetItemText(nm->iRow, 2);
    while (!plate.empty() && plate.back() == ' ') plate.pop_back();
    if (!plate.empty()) frame->OpenView(plate, TRUE);
}

void CSuperSpeedView::OnGridRClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    POINT pt {};
    GetCursorPos(&pt);
    ShowGridMenu(CPoint(pt.x, pt.y));
}

void CSuperSpeedView::OnContextMenu(CWnd* pWnd, CPoint point) {
    // A menu asked for from the keyboard has no useful mouse position, so the grid supplies the
    // point.
    if (m_pGrid && m_pGrid->IsKeyboardMenuRequest(pWnd, point)) ShowGridMenu(m_pGrid->GetKeyboardMenuPoint());
    else CView::OnContextMenu(pWnd, point);
}

void CSuperSpeedView::ShowGridMenu(CPoint screen) {
    // Cleared before the early returns, so an ID from an earlier menu is not used again. It stays
    // empty when several rows are selected or the plate is unknown.
    m_strMenuCarId.clear();
    CMainFrame* frame = Frame();
    if (!frame || !m_pGrid || !frame->m_SocketManager.IsOpen()) return;
    // These plates outlive the menu: OnSendMessage uses them when its command arrives.
    m_arSelPlates.clear();
    const int n = m_pGrid->GetSelectedColumnText(2, m_arSelPlates);
    if (n <= 0) return;
    if (n == 1) {
        CCarTableLock lock(frame->m_SocketManager);
        auto it = frame->m_SocketManager.m_mapPlateToId.find(m_arSelPlates[0]);
        if (it != frame->m_SocketManager.m_mapPlateToId.end()) m_strMenuCarId = it->second;
    }
    COrvekApp* app = COrvekApp::GetApp();
    const bool plateCaption = app && !app->m_strSpecialCarNum.empty();
    CMenu columns;
    columns.CreatePopupMenu();
    for (int c = 1; c < kColumns; ++c) {
        // Columns 4, 9 and 10 cannot be switched while a plate caption is configured.
        if (plateCaption && (c == 4 || c == 9 || c == 10)) continue;
        std::string text = c == 5 ? std::string("速度") : m_arTitles[c];
        columns.AppendMenu(MF_STRING, kToggleIds[c], text.c_str());
    }
    CMenu menu;
    menu.CreatePopupMenu();
    frame->Append3GVideoMenu(&menu, m_strMenuCarId);
    if (frame->m_rights.SendMessage)
        menu.AppendMenu(MF_STRING, ID_OVERSPEED_SEND_MESSAGE, StrFormat("发送%s信息", app ? app->m_strGprsType.c_str() : "").c_str());
    // Detach hands the submenu to the menu it is appended to, which destroys it with itself;
    // otherwise the local object would destroy it as well.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(columns.Detach()), "设置显示列");
    // The frame owns the menu, so the commands reach this view's handlers through the frame's
    // command routing.
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, frame);
}

void CSuperSpeedView::OnSendMessage() {
    if (CMainFrame* frame = Frame()) frame->ShowSendMessageToPlates(m_arSelPlates);
}

void CSuperSpeedView::OnToggleColumn(UINT nID) {
    const int c = ColumnOfCommand(nID);
    if (c < 1 || !m_pGrid) return;
    // Stores the new choice first, then sets the width to match it; width 0 hides the column.
    const bool shown = CColumnChoice::Toggle(ColumnFile(), kSection, kKeys[c]);
    m_pGrid->SetColumnWidth(c, shown ? kShownWidths[c] : 0);
    m_pGrid->Invalidate();
}

void CSuperSpeedView::OnUpdateToggleColumn(CCmdUI* pCmdUI) {
    const int c = ColumnOfCommand(pCmdUI->m_nID);
    if (c < 1) return;
    pCmdUI->SetCheck(CColumnChoice::IsShown(ColumnFile(), kSection, kKeys[c]) ? 1 : 0);
}

// ---------------------------------------------------------------- window

void CSuperSpeedView::OnDraw(CDC* pDC) {
    // The captions are painted on the view, not made as controls, so their positions must be kept
    // in step with the rectangles in CreateControls.
    CFont* old = pDC->SelectObject(m_fontCtrl.get());
    pDC->SetTextColor(0xFF0000);
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(5, 10, "公司:");
    pDC->TextOut(190, 10, "分类:");
    pDC->TextOut(355, 10, "最高速度(km/h):");
    pDC->TextOut(488, 10, "持续时间(分钟):");
    COrvekApp* app = COrvekApp::GetApp();
    // A configured caption may be longer, so it starts further left, at 810 instead of 857, before
    // the edit at 900.
    if (app && !app->m_strSpecialCarNum.empty()) pDC->TextOut(810, 10, (app->m_strSpecialCarNum + ":").c_str());
    else pDC->TextOut(857, 10, "车牌号:");
    pDC->SelectObject(old);
}

void CSuperSpeedView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // Sizes can arrive before OnInitialUpdate has made the grid. A window lower than the strip
    // gives the grid height 0, not a negative one.
    if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->MoveWindow(0, m_nStripHeight, cx, std::max(0, cy - m_nStripHeight));
}

void CSuperSpeedView::OnDestroy() {
    // Removed while the window handle is still valid, since the registry knows the view by it.
    CVideoViewRegistry::Get().Remove(GetSafeHwnd());
    CView::OnDestroy();
    if (COrvekApp* app = COrvekApp::GetApp()) {
        // Kept in the application object for the next view. A limit of 0 or less is stored as it
        // is, and the constructor then replaces it with its default.
        app->m_nAlarmTime = m_nDurationMinutes;
        app->m_nMaxSpeed = m_nMaxSpeed;
    }
    if (m_nTimer) KillTimer(kTimerId);
    m_nTimer = 0;
    // Gives up an unfinished walk and the records it holds.
    EndTimedRefill();
}
