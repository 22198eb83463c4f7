// The alarm bar of the main frame against the monitoring-server simulator, through
// the real link: every page fills as the simulator raises its alarms, the counts
// in the captions equal the rows, and a new login empties the pages.
#include "AlarmPageBar.h"
#include "AlarmSound.h"
#include "CarInfo.h"
#include "ClientMessages.h"
#include "CopyrightCarView.h"
#include "Edit.h"
#include "FatigueAlarmDlg.h"
#include "FrameWithSim.h"
#include "GbkText.h"
#include "GridCtrl.h"
#include "IllegalDrivingGrid.h"
#include "ListGrid.h"
#include "OverSpeedAlarmDlg.h"
#include "RuntimeClassRegistry.h"
#include "SendGRPSMsgDlg.h"
#include "SuperSpeedView.h"
#include "Time.h"
#include "TimeText.h"
#include "VehicleCheckTree.h"
#include "View.h"
#include "platform/MenuPicker.h"
#include "qt/WndPrivate.h"

#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace {

// The vehicle window is the web map view, which these tests need not load: a plain
// view stands in under its class name.
class CVehicleViewStandIn : public CView {
public:
    void OnDraw(CDC*) override {}
};
const CRuntimeClass kVehicleViewStandIn = {"COrvekView", []() -> CObject* { return new CVehicleViewStandIn; },
                                           []() { return RUNTIME_CLASS(CView); }};

class AlarmPagesTest : public FrameWithSim {
protected:
    static void SetUpTestSuite() {
        FrameWithSim::SetUpTestSuite();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/messages.rc"));
        AfxRegisterRuntimeClass(&kVehicleViewStandIn);
    }
    AlarmPagesTest() {
        m_fleetSize = 30;
        m_startInSetUp = false;
    }
    void ConfigureSim(SimConfig& config) override {
        config.eventsPerRound = 4;
        config.clock = "03:00:00";
    }
    void WriteSettings() override {
        m_dir.Write("config.dat", "[AlarmBeep]\r\nAlarmBeepBug=1\r\n");
        m_app->m_nAlarmBeepBug = 1;
        m_app->m_strKsbjSpeed = m_ksbj;
        m_app->m_strKsbjTire = m_ksbj;
    }
    void Start(const char* edition, const char* ksbj = "0") {
        m_edition = edition;
        m_ksbj = ksbj;
        CAlarmSound::SetPlayHook([this](const std::string&) { ++m_sounds; });
        FrameWithSim::Start();
    }
    void TearDown() override {
        FrameWithSim::TearDown();
        CAlarmSound::SetPlayHook(nullptr);
    }
    std::vector<std::string> PageTitles() {
        std::vector<std::string> titles;
        CAlarmPageBar* bar = m_frame->GetAlarmBar();
        for (int i = 0; bar && i < bar->GetPageCount(); ++i) titles.push_back(bar->GetPageItem(i)->title);
        return titles;
    }
    std::string Title(const char* key) {
        for (const std::string& t : PageTitles())
            if (t.find(key) != std::string::npos) return t;
        return {};
    }
    // The data rows of a page, and whether its caption shows that count.
    static int Rows(CListGrid* grid) { return grid->m_nNextRow - 1; }
    bool CaptionCounts(const char* word, CListGrid* grid) {
        return Title(word) == StrFormat("%s(%d)", word, Rows(grid));
    }

    int m_sounds = 0;
    std::string m_ksbj = "0";
};

TEST_F(AlarmPagesTest, PagesFillFromTheLinkWithTheirCountsInTheCaptions) {
    Start("MAIN");
    // Pages in order, with their padded titles; a page whose first alarms already came
    // (the simulator's rounds run from the login on) shows its count instead.
    const std::vector<std::string> padded = {"超速报警          ", "怠速报警          ", "防盗器报警      ",
                                             "非法驾驶报警      ", "疲劳驾驶报警      ", "时间区域报警      "};
    const std::vector<std::string> titles = PageTitles();
    ASSERT_EQ(titles.size(), padded.size());
    for (std::size_t i = 0; i < padded.size(); ++i) {
        const std::string word = padded[i].substr(0, padded[i].find(' '));
        EXPECT_TRUE(titles[i] == padded[i] || titles[i].rfind(word + "(", 0) == 0) << i << ": " << titles[i];
    }
    EXPECT_EQ(m_frame->GetAlarmGrid(1248), nullptr);  // no illegal-use page outside RENT
    for (const char* kind : {"speed", "idle", "theft", "area", "fatigue", "night", "speed", "theft"})
        m_sim->RaiseAlarm(kind);
    struct Page {
        const char* word;
        UINT id;
    } pages[] = {{"超速报警", 1133}, {"怠速报警", 1247}, {"防盗器报警", 1336}, {"时间区域报警", 1335}, {"非法驾驶报警", 1364}};
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const Page& p : pages)
                if (Rows(m_frame->GetAlarmGrid(p.id)) < 1) return false;
            return Rows(m_frame->GetAlarmGrid(99)) >= 1;
        },
        15000));
    // Let more arrive, then compare each caption with its rows at one moment.
    PumpFor(1500);
    for (const Page& p : pages) {
        CListGrid* grid = m_frame->GetAlarmGrid(p.id);
        EXPECT_TRUE(CaptionCounts(p.word, grid)) << p.word << ": " << Title(p.word) << " rows " << Rows(grid);
        EXPECT_EQ(grid->GetRowCount(), Rows(grid) + 1) << p.word;
        // One row per vehicle: no plate twice.
        std::set<std::string> plates;
        for (int r = 1; r <= Rows(grid); ++r) EXPECT_TRUE(plates.insert(grid->GetItemText(r, 2)).second) << p.word;
    }
    EXPECT_EQ(m_sounds, Rows(m_frame->GetAlarmGrid(1336)));  // only the anti-theft switch is on
    // The active page's title is the bar's too.
    EXPECT_EQ(m_frame->GetAlarmBar()->GetTitle(), Title("超速报警"));
    // Over-speed rows: the start is a time, the plate is a vehicle of the table.
    CListGrid* over = m_frame->GetAlarmGrid(1133);
    EXPECT_EQ(over->GetItemText(1, 7).size(), 19u);
    EXPECT_FALSE(m_frame->m_SocketManager.m_mapPlateToId.find(over->GetItemText(1, 2)) ==
                 m_frame->m_SocketManager.m_mapPlateToId.end());
    EXPECT_NE(m_frame->GetOverSpeedReportTime(m_frame->m_SocketManager.m_mapPlateToId.at(over->GetItemText(1, 2))), 0);
    // Disconnecting empties every page and shows zero counts.
    m_frame->SendMessage(WM_COMMAND, ID_DISCONNECT, 0);
    for (const Page& p : pages) EXPECT_EQ(Title(p.word), StrFormat("%s(0)", p.word)) << p.word;
    EXPECT_EQ(m_frame->GetAlarmGrid(1133)->GetRowCount(), 5);  // the empty layout again
}

// The alarm bar shows its header and one whole data row at every main-window size,
// also where the columns are wider than the window and the list shows its
// horizontal scroll bar (at 1100 x 700 the bar kept 110 px and showed 3 px of the row).
TEST_F(AlarmPagesTest, TheAlarmBarShowsAWholeRowAtEveryWindowSize) {
    Start("MAIN");
    m_sim->RaiseAlarm("speed");
    CListGrid* over = m_frame->GetAlarmGrid(1133);
    ASSERT_TRUE(PumpUntil([&] { return Rows(over) >= 1; }, 15000));
    CAlarmPageBar* bar = m_frame->GetAlarmBar();
    bar->SetActivePage(0);
    m_frame->ShowWindow(SW_RESTORE);
    for (const CSize size : {CSize(1600, 900), CSize(1100, 700), CSize(900, 600), CSize(1600, 900)}) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        m_frame->MoveWindow(0, 0, size.cx, size.cy);
        m_frame->RecalcLayout();
        PumpFor(50);
        ASSERT_TRUE(over->IsWindowVisible());
        CRect client;
        over->GetClientRect(&client);
        int scroll = 0;
        for (QScrollBar* sb : WidgetOf(over)->findChildren<QScrollBar*>())
            if (sb->orientation() == Qt::Horizontal && sb->isVisible()) scroll = sb->height();
        // The client area ends above a scroll bar the list shows.
        EXPECT_LE(over->GetRowHeight(0) + over->GetRowHeight(1), client.Height())
            << "the list shows " << client.Height() << " px of rows above a scroll bar of " << scroll;
    }
}

TEST_F(AlarmPagesTest, RentEditionHasTheIllegalUsePageThird) {
    Start("RENT");
    const auto titles = PageTitles();
    ASSERT_GE(titles.size(), 3u);
    // Its word, then the blanks of an empty page or the count of alarms that came first.
    EXPECT_EQ(titles[2].rfind("非法用车报警", 0), 0u) << titles[2];
    m_sim->RaiseAlarm("lawuse");
    CListGrid* grid = m_frame->GetAlarmGrid(1248);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Rows(grid) >= 1 && grid->GetItemText(1, 5) == "无合同用车"; }, 8000));
    // Alarms keep coming: the caption follows its rows within a pass of the loop.
    EXPECT_TRUE(PumpUntil([&] { return CaptionCounts("非法用车报警", grid); }, 5000)) << Title("非法用车");
}

TEST_F(AlarmPagesTest, DoubleClicksOpenTheVehicleWindow) {
    Start("MAIN");
    m_sim->RaiseAlarm("speed");
    m_sim->RaiseAlarm("idle");
    CListGrid* over = m_frame->GetAlarmGrid(1133);
    CListGrid* idle = m_frame->GetAlarmGrid(1247);
    ASSERT_TRUE(PumpUntil([&] { return Rows(over) >= 1 && Rows(idle) >= 1; }, 8000));
    // A double click on the row's plate, through the grid as the mouse gives it.
    auto dblclk = [&](CListGrid* grid, int row) {
        CRect cell;
        ASSERT_TRUE(grid->GetCellRect(row, 2, &cell));
        grid->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y));
    };
    // The header row does nothing.
    dblclk(idle, 0);
    EXPECT_EQ(m_frame->FindView(idle->GetItemText(1, 2)), nullptr);
    const std::string plate = idle->GetItemText(1, 2);
    dblclk(idle, 1);
    EXPECT_NE(m_frame->FindView(plate), nullptr);
    // A period that has not ended replays from its start to its start, in the
    // vehicle's window (the replay itself: tests/frame).
    over->SetItemText(1, 8, "-");
    dblclk(over, 1);
    EXPECT_NE(m_frame->FindView(over->GetItemText(1, 2)), nullptr);
    // A malformed time is refused with a message.
    std::string shown;
    AfxSetMessageBoxHook([&](const std::string& text, const std::string&, UINT) {
        shown = text;
        return IDOK;
    });
    over->SetItemText(1, 7, "2026-12-17");
    dblclk(over, 1);
    EXPECT_EQ(shown, "选择回放车辆时间格式有错误！");
}

TEST_F(AlarmPagesTest, OverSpeedViewBandsFollowTheReports) {
    Start("MAIN");
    m_app->m_nAlarmBeep = 1;
    Quieten();
    // One vehicle of the table drives at 95 km/h.
    std::string id, plate;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        auto& car = *m_frame->m_SocketManager.m_mapCarList.begin()->second;
        car.m_nSpeed = 95;
        car.m_strStateText = "行驶";
        car.m_strGpsDate = "20261217";
        car.m_strGpsTime = "10:00:00";
        id = car.m_strCarID;
        plate = car.m_strPlate;
    }
    m_frame->OpenView(CSuperSpeedView::kTitle, FALSE);
    auto* view = dynamic_cast<CSuperSpeedView*>(m_frame->FindView(CSuperSpeedView::kTitle));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetListedCount(), 1);  // only vehicles at or over 90 km/h
    CGridCtrl* grid = view->GetGrid();
    EXPECT_EQ(grid->GetItemText(1, 2), plate);
    EXPECT_EQ(view->GetStartText(id), "26/12/17 10:00:00");
    CCarInfo report;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        report = *m_frame->m_SocketManager.m_mapCarList.begin()->second;
    }
    struct Step {
        const char* time;
        const char* band;
        int warnings;
    } steps[] = {{"10:01:59", "A", 0}, {"10:02:00", "B", 1}, {"10:02:30", "B", 1}, {"10:03:00", "C", 1}, {"10:03:10", "C", 1}};
    for (const Step& s : steps) {
        report.m_strGpsTime = s.time;
        view->SendMessage(WM_OVERSPEED_UPDATE, reinterpret_cast<WPARAM>(&report), 0);
        EXPECT_EQ(grid->GetItemText(1, 8), s.band) << s.time;
        EXPECT_EQ(view->GetWarnings(), s.warnings) << s.time;
    }
    // Slower again: the row stays as it is until the next refresh takes it out.
    report.m_nSpeed = 80;
    report.m_strGpsTime = "10:04:00";
    view->SendMessage(WM_OVERSPEED_UPDATE, reinterpret_cast<WPARAM>(&report), 0);
    EXPECT_EQ(grid->GetItemText(1, 8), "C");
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        m_frame->m_SocketManager.m_mapCarList.begin()->second->m_nSpeed = 80;
    }
    view->RefreshList();
    EXPECT_EQ(view->GetListedCount(), 0);
}

TEST_F(AlarmPagesTest, OverSpeedViewTakesTheLimitAndUnitAsTyped) {
    // What the two edits hold is read as a decimal number, 0 for anything else: a
    // limit of 0 lists every vehicle in a listed state (all reach it), a unit of 0
    // puts every listed vehicle into band C. The edits keep what was typed.
    Start("MAIN");
    Quieten();
    int inListedState = 0;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        for (auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) {
            car->m_strGpsDate = "20261217";
            car->m_strGpsTime = "10:00:00";
            car->m_nSpeed = 0;
        }
        auto& first = *m_frame->m_SocketManager.m_mapCarList.begin()->second;
        first.m_nSpeed = 95;
        first.m_strStateText = "行驶";
        for (auto& [id, car] : m_frame->m_SocketManager.m_mapCarList)
            if (car->m_strStateText.find("正常") != std::string::npos || car->m_strStateText.find("行驶") != std::string::npos)
                ++inListedState;
    }
    ASSERT_GT(inListedState, 1);
    m_frame->OpenView(CSuperSpeedView::kTitle, FALSE);
    auto* view = dynamic_cast<CSuperSpeedView*>(m_frame->FindView(CSuperSpeedView::kTitle));
    ASSERT_NE(view, nullptr);
    CWnd* limit = view->GetDlgItem(132);
    CWnd* unit = view->GetDlgItem(133);
    ASSERT_TRUE(limit && unit);
    struct Case {
        const char *limit, *unit;
        int maxSpeed, minutes;
        int listed;        // -1: every vehicle in a listed state
        const char* band;  // of the vehicle at 95 km/h, just listed
    } cases[] = {
        {"90", "2", 90, 2, 1, "A"},    {"0", "2", 0, 2, -1, "A"},     {"abc", "2", 0, 2, -1, "A"},
        {"", "2", 0, 2, -1, "A"},      {"1", "2", 1, 2, 1, "A"},      {"95", "2", 95, 2, 1, "A"},
        {"96", "2", 96, 2, 0, ""},     {"007", "2", 7, 2, 1, "A"},    {"12abc", "2", 0, 2, -1, "A"},
        {"90", "0", 90, 0, 1, "C"},    {"90", "x", 90, 0, 1, "C"},    {"90", "1", 90, 1, 1, "A"},
        {"0", "0", 0, 0, -1, "C"},      {"123456", "123456", 99999, 99999, 0, ""},
        {"95", "123456", 95, 99999, 1, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + " / " + c.unit);
        limit->SetWindowText(c.limit);
        unit->SetWindowText(c.unit);
        view->SendMessage(WM_COMMAND, MAKEWPARAM(134, BN_CLICKED), reinterpret_cast<LPARAM>(view->GetDlgItem(134)->GetSafeHwnd()));
        EXPECT_EQ(view->m_nMaxSpeed, c.maxSpeed);
        EXPECT_EQ(view->m_nDurationMinutes, c.minutes);
        EXPECT_EQ(limit->GetWindowText(), c.limit);
        EXPECT_EQ(unit->GetWindowText(), c.unit);
        EXPECT_EQ(view->GetListedCount(), c.listed < 0 ? inListedState : c.listed);
        if (c.listed != 0) EXPECT_EQ(view->GetGrid()->GetItemText(1, 8), c.band);
        // The timer's rebuild reads them the same way.
        view->RefreshList();
        EXPECT_EQ(view->m_nMaxSpeed, c.maxSpeed);
        EXPECT_EQ(view->m_nDurationMinutes, c.minutes);
    }
}

TEST_F(AlarmPagesTest, OverSpeedCountsAVehicleAtItsLimitButNotOneUnder) {
    Start("MAIN");
    Quieten();
    // Three vehicles of the table at one under, at and one over the limit of 90 km/h.
    std::string under, at, over;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        auto it = m_frame->m_SocketManager.m_mapCarList.begin();
        for (auto& [carId, car] : m_frame->m_SocketManager.m_mapCarList) car->m_nSpeed = 0;
        for (auto [speed, id] : {std::pair{89, &under}, std::pair{90, &at}, std::pair{91, &over}}) {
            CCarInfo& car = *(it++)->second;
            car.m_nSpeed = speed;
            car.m_strStateText = "行驶";
            car.m_strGpsDate = "20261217";
            car.m_strGpsTime = "10:00:00";
            *id = car.m_strCarID;
        }
    }
    m_frame->OpenView(CSuperSpeedView::kTitle, FALSE);
    auto* view = dynamic_cast<CSuperSpeedView*>(m_frame->FindView(CSuperSpeedView::kTitle));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_nMaxSpeed, 90);
    EXPECT_EQ(view->GetListedCount(), 2);
    EXPECT_EQ(view->GetStartText(at), "26/12/17 10:00:00");
    EXPECT_EQ(view->GetStartText(over), "26/12/17 10:00:00");
    // At the limit the run goes on: two minutes later it is in band B, as over it.
    CGridCtrl* grid = view->GetGrid();
    for (const std::string& id : {at, over}) {
        CCarInfo report;
        {
            CCarTableLock lock(m_frame->m_SocketManager);
            report = *m_frame->m_SocketManager.m_mapCarList.at(id);
        }
        report.m_strGpsTime = "10:02:00";
        view->SendMessage(WM_OVERSPEED_UPDATE, reinterpret_cast<WPARAM>(&report), 0);
        int row = 1;
        while (row < grid->GetRowCount() && grid->GetItemText(row, 2) != report.m_strPlate) ++row;
        ASSERT_LT(row, grid->GetRowCount()) << id;
        EXPECT_EQ(grid->GetItemText(row, 8), "B") << id;
        EXPECT_EQ(view->GetStartText(id), "26/12/17 10:00:00") << id;
    }
}

TEST(OverSpeedBands, EachBandStartsAtItsMinuteMark) {
    // Band B from 60 times the duration in seconds, band C from 90 times; below B a
    // vehicle at its limit is in band A, one under it in none.
    const struct {
        int seconds, minutes;
        bool atLimit;
        const char* band;
    } cases[] = {
        {0, 1, true, "A"},    {59, 1, true, "A"},   {60, 1, true, "B"},  {89, 1, true, "B"},
        {90, 1, true, "C"},   {59, 1, false, ""},   {60, 1, false, "B"}, {119, 2, true, "A"},
        {120, 2, true, "B"},  {179, 2, true, "B"},  {180, 2, true, "C"}, {179, 2, false, "B"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CSuperSpeedView::BandOf(c.seconds, c.minutes, c.atLimit).text, c.band)
            << c.seconds << " s, " << c.minutes << " min, at limit " << c.atLimit;
}

TEST_F(AlarmPagesTest, OverSpeedViewSendsAMessageToTheVehiclesSelected) {
    Start("MAIN");
    Quieten();
    std::vector<std::string> plates;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        for (auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) {
            if (plates.size() == 2) break;
            car->m_nSpeed = 95;
            car->m_strStateText = "行驶";
            plates.push_back(car->m_strPlate);
        }
    }
    m_frame->m_rights.SendMessage = 1;
    m_frame->OpenView(CSuperSpeedView::kTitle, FALSE);
    auto* view = dynamic_cast<CSuperSpeedView*>(m_frame->FindView(CSuperSpeedView::kTitle));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetListedCount(), 2);
    CGridCtrl* grid = view->GetGrid();
    grid->SetSelectedRange(1, 0, 2, grid->GetColumnCount() - 1);
    // The right click's menu, and its "发送信息" picked as a user picks it.
    CMenuPicker picker;
    ASSERT_TRUE(picker.CreateEx(0, "STATIC", "", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    picker.command = 1353;
    picker.SetTimer(1, 100, nullptr);
    NMHDR click {grid->GetSafeHwnd(), CSuperSpeedView::kGridId, static_cast<UINT>(NM_RCLICK)};
    view->SendMessage(WM_NOTIFY, CSuperSpeedView::kGridId, reinterpret_cast<LPARAM>(&click));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetSendMsgDlg() && m_frame->GetSendMsgDlg()->IsWindowVisible(); }, 5000));
    const auto& ticked = m_frame->GetSendMsgDlg()->GetTree()->GetChecked();
    EXPECT_EQ(ticked.size(), 2u);
    for (const std::string& plate : plates) EXPECT_EQ(ticked.count(plate), 1u) << plate;
    picker.DestroyWindow();
}

TEST_F(AlarmPagesTest, OutletViewListsTheFlaggedVehicles) {
    Start("MAIN");
    PumpFor(500);
    m_frame->OpenView(CCopyrightCarView::kTitle, FALSE);
    auto* view = dynamic_cast<CCopyrightCarView*>(m_frame->FindView(CCopyrightCarView::kTitle));
    ASSERT_NE(view, nullptr);
    int flagged = 0;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        for (const auto& [id, car] : m_frame->m_SocketManager.m_mapCarList)
            if (car->m_nUnauthorized && !car->m_strTailText3.empty()) ++flagged;
    }
    ASSERT_GT(flagged, 0);
    EXPECT_EQ(view->GetListedCount(), flagged);
    CGridCtrl* grid = view->GetGrid();
    EXPECT_NE(grid->GetItemText(1, 2).find("服务网点"), std::string::npos);
    // Rows follow the reports without growing: one row per flagged vehicle.
    PumpFor(600);
    EXPECT_EQ(view->GetListedCount(), flagged);
    // A report that changes nothing the row shows draws nothing; one that does draws
    // its row, not the whole list.
    Quieten();
    const std::string plate = grid->GetItemText(1, 1);
    CCarInfo report;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        const auto id = m_frame->m_SocketManager.m_mapPlateToId.find(plate);
        ASSERT_NE(id, m_frame->m_SocketManager.m_mapPlateToId.end());
        report = *m_frame->m_SocketManager.m_mapCarList.Get(id->second);
    }
    grid->UpdateWindow();
    ASSERT_FALSE(grid->GetUpdateRect(nullptr));
    view->SendMessage(WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(&report), 0);
    EXPECT_FALSE(grid->GetUpdateRect(nullptr));
    report.m_strTailText3 = "另一个服务网点";
    view->SendMessage(WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(&report), 0);
    EXPECT_EQ(grid->GetItemText(1, 2), "另一个服务网点");
    // The row is drawn into the window's picture at once; nothing else is asked for.
    CRect update, cell;
    ASSERT_TRUE(grid->GetCellRect(1, 2, &cell));
    if (grid->GetUpdateRect(&update)) EXPECT_LE(update.Height(), cell.Height() + 2);
    // A plate filter lists only the vehicles whose plate contains the text.
    view->GetDlgItem(139)->SetWindowText(plate.substr(plate.size() - 3).c_str());
    view->OnQuery();
    EXPECT_EQ(view->GetListedCount(), 1);
    EXPECT_EQ(grid->GetItemText(1, 1), plate);
}

// The timer's rebuild of the over-speed list walks the table a slice at a time: the
// old rows stay as they are until the walk is through, then the new ones come at
// once, as the rebuild done in one go would make them at that moment, changes that
// came meanwhile included; a refresh by hand meanwhile ends the walk.
TEST_F(AlarmPagesTest, OverSpeedTimedRebuildShowsTheWholeNewListAtOnceWithTheChangesOfTheWalk) {
    Start("MAIN");
    m_frame->OpenView(CSuperSpeedView::kTitle, FALSE);
    auto* view = dynamic_cast<CSuperSpeedView*>(m_frame->FindView(CSuperSpeedView::kTitle));
    ASSERT_NE(view, nullptr);
    Quieten();
    CGridCtrl* grid = view->GetGrid();
    auto rows = [&] {
        std::vector<std::vector<std::string>> texts;
        for (int r = 1; r < grid->GetRowCount(); ++r) {
            texts.emplace_back();
            for (int c = 0; c < CSuperSpeedView::kColumns; ++c) texts.back().push_back(grid->GetItemText(r, c));
        }
        return texts;
    };
    auto plates = [&] {
        std::set<std::string> listed;
        for (int r = 1; r < grid->GetRowCount(); ++r) listed.insert(grid->GetItemText(r, 2));
        return listed;
    };
    std::vector<CarPtr> cars;  // in the table's order, which the walk follows
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        for (const auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) cars.push_back(car);
    }
    ASSERT_GE(cars.size(), 30u);
    auto drive = [&](const CarPtr& car, int speed, const char* time) {
        CCarTableLock lock(m_frame->m_SocketManager);
        car->m_nSpeed = static_cast<std::int16_t>(speed);
        car->m_strStateText = "行驶";
        car->m_strGpsDate = "20261218";
        car->m_strGpsTime = time;
    };
    const CarPtr &walkedFirst = cars[2], &dropped = cars[4], &walkedLast = cars[20], &changed = cars[25];
    for (const CarPtr& car : {walkedFirst, dropped, changed}) drive(car, 95, "10:00:00");
    view->RefreshList();
    const auto before = rows();
    ASSERT_EQ(before.size(), 3u);

    view->m_nRefillSlice = 7;
    view->SendMessage(WM_TIMER, 202);
    ASSERT_TRUE(view->IsRefilling());
    // Meanwhile: a vehicle the walk has passed slows down, one it has yet to reach
    // speeds up, a listed one reports a new speed, and the table drops one.
    drive(walkedFirst, 30, "10:00:20");
    drive(walkedLast, 99, "10:00:20");
    drive(changed, 97, "10:00:20");
    EXPECT_EQ(rows(), before) << "the old rows stay until the walk is through";
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        m_frame->m_SocketManager.m_mapCarList.erase(dropped->m_strCarID);
    }
    ASSERT_TRUE(PumpUntil([&] { return !view->IsRefilling(); }, 5000));
    EXPECT_EQ(plates(), (std::set<std::string> {walkedLast->m_strPlate, changed->m_strPlate}));
    EXPECT_EQ(grid->GetItemText(grid->GetKeyToRowMap().count(changed->m_strPlate)
                                    ? std::atoi(grid->GetKeyToRowMap().at(changed->m_strPlate).c_str())
                                    : -1,
                                5),
              "97 ");
    EXPECT_EQ(view->GetStartText(walkedFirst->m_strCarID), "26/12/18 10:00:20");
    // The same as the rebuild in one go gives now.
    const auto sliced = rows();
    view->RefreshList();
    EXPECT_EQ(rows(), sliced);

    // A tick during a walk lets it go on: a vehicle it has passed comes with the next.
    view->SendMessage(WM_TIMER, 202);
    ASSERT_TRUE(view->IsRefilling());
    drive(cars[1], 93, "10:00:25");
    view->SendMessage(WM_TIMER, 202);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsRefilling(); }, 5000));
    EXPECT_EQ(plates().count(cars[1]->m_strPlate), 0u);
    view->SendMessage(WM_TIMER, 202);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsRefilling(); }, 5000));
    EXPECT_EQ(plates().count(cars[1]->m_strPlate), 1u);

    // A refresh by hand during the walk shows its own list; the walk ends unseen.
    view->SendMessage(WM_TIMER, 202);
    ASSERT_TRUE(view->IsRefilling());
    drive(cars[28], 91, "10:00:30");
    view->SendMessage(WM_COMMAND, MAKEWPARAM(134, BN_CLICKED), reinterpret_cast<LPARAM>(view->GetDlgItem(134)->GetSafeHwnd()));
    EXPECT_FALSE(view->IsRefilling());
    EXPECT_EQ(plates(), (std::set<std::string> {cars[1]->m_strPlate, walkedLast->m_strPlate, changed->m_strPlate,
                                                cars[28]->m_strPlate}));
    const auto byHand = rows();
    PumpFor(200);
    EXPECT_EQ(rows(), byHand);

    // Closed during a walk: the slices still waiting find no view.
    view->SendMessage(WM_TIMER, 202);
    ASSERT_TRUE(view->IsRefilling());
    CFrameWnd* child = m_frame->FindFrameByTitle(CSuperSpeedView::kTitle);
    ASSERT_NE(child, nullptr);
    child->SendMessage(WM_CLOSE);
    PumpFor(200);
    EXPECT_EQ(m_frame->FindView(CSuperSpeedView::kTitle), nullptr);
}

// The over-speed view keeps each vehicle's start (the last report under the limit)
// by its ID, also when one record's place in memory serves another vehicle later,
// as a record the table dropped may leave its place to a new one.
TEST_F(AlarmPagesTest, OverSpeedStartsFollowEachVehicleWhateverRecordCarriesIt) {
    Start("MAIN");
    m_frame->OpenView(CSuperSpeedView::kTitle, FALSE);
    auto* view = dynamic_cast<CSuperSpeedView*>(m_frame->FindView(CSuperSpeedView::kTitle));
    ASSERT_NE(view, nullptr);
    Quieten();
    struct Report {
        int record;  // which of two record places carries it
        const char* id;
        const char* time;
        int speed;
    };
    const Report reports[] = {
        {0, "s1", "10:00:00", 10}, {0, "s2", "10:00:05", 20}, {1, "s1", "10:00:10", 200}, {0, "s3", "10:00:15", 30},
        {1, "s2", "10:00:20", 200}, {0, "s1", "10:00:25", 40}, {1, "s3", "10:00:30", 50},  {0, "s2", "10:00:35", 60},
    };
    CCarInfo records[2];
    std::map<std::string, std::string> starts;
    for (const Report& r : reports) {
        CCarInfo& car = records[r.record];
        car.m_strCarID = r.id;
        car.m_strPlate = std::string("测S") + r.id;  // listed nowhere: only the start moves
        car.m_strGpsDate = "20261218";
        car.m_strGpsTime = r.time;
        car.m_nSpeed = static_cast<std::int16_t>(r.speed);
        view->SendMessage(WM_OVERSPEED_UPDATE, reinterpret_cast<WPARAM>(&car));
        if (r.speed < view->m_nMaxSpeed) starts[r.id] = std::string("26/12/18 ") + r.time;
        for (const auto& [id, start] : starts) EXPECT_EQ(view->GetStartText(id), start) << id << " after " << r.id << " " << r.time;
    }
}

// The start of a vehicle's run of over-speed reports follows every report the frame
// gets, also when reports repeat a time (most do: the time has whole seconds) or
// another vehicle's reports come between; the row shows each vehicle's last report.
TEST_F(AlarmPagesTest, OverSpeedRunStartFollowsEveryReportOfEachVehicle) {
    Start("MAIN");
    Quieten();
    struct Report {
        const char* id;
        const char* time;
    };
    const Report reports[] = {
        {"r1", "10:00:00"}, {"r1", "10:00:00"}, {"r2", "10:00:10"}, {"r1", "10:00:30"}, {"r1", "10:00:30"},
        {"r2", "10:00:10"}, {"r1", "10:01:10"}, {"r1", "10:01:10"}, {"r2", "10:00:50"}, {"r2", "10:00:46"},
        {"r1", "10:01:20"}, {"r2", "10:00:46"}, {"r2", "10:02:00"}, {"r1", "10:00:30"}, {"r1", "10:00:30"},
    };
    std::map<std::string, CCarInfo> cars;
    std::map<std::string, std::time_t> kept;
    for (const Report& r : reports) {
        CCarInfo& car = cars[r.id];
        car.m_strCarID = r.id;
        car.m_strPlate = std::string("测T") + r.id;
        car.m_strGpsDate = "20261218";
        car.m_strGpsTime = r.time;
        car.m_nSpeed = 120;
        car.m_tmOverSpeedStart = ParseLocalTime("2026-12-18 09:59:00");
        m_frame->SendMessage(WM_ALARM_OVERSPEED, reinterpret_cast<WPARAM>(&car), 0);
        kept[r.id] = CMainFrame::NextOverSpeedReportTime(kept[r.id], ParseLocalTime(std::string("2026-12-18 ") + r.time));
        for (const auto& [id, start] : kept)
            EXPECT_EQ(m_frame->GetOverSpeedReportTime(id), start) << id << " after " << r.id << " " << r.time;
        CListGrid* over = m_frame->GetAlarmGrid(1133);
        const int row = over->FindRow(car.m_strPlate);
        ASSERT_GT(row, 0);
        EXPECT_EQ(over->GetItemText(row, 8), std::string("2026-12-18 ") + r.time);
    }
}

// The run starts of a fleet's vehicles are kept apart: rounds of reports of 1,300
// vehicles (IDs short and long, times repeated, given anew, of another form or
// none) in a shuffled order leave each vehicle's start as its own reports give it;
// emptying the alarm lists forgets them all.
TEST_F(AlarmPagesTest, OverSpeedRunStartsOfAWholeFleetStayApart) {
    Start("MAIN");
    Quieten();
    constexpr int kCars = 1300;
    std::vector<CCarInfo> cars(kCars);
    std::vector<std::time_t> kept(kCars, 0);
    std::vector<int> order(kCars);
    for (int v = 0; v < kCars; ++v) {
        CCarInfo& car = cars[static_cast<std::size_t>(v)];
        car.m_strCarID = v % 3 ? std::to_string(v) : "vehicle-with-a-long-id-" + std::to_string(v);
        car.m_strPlate = "测F" + std::to_string(v);
        car.m_strGpsDate = "20261218";
        car.m_nSpeed = 120;
        order[static_cast<std::size_t>(v)] = v;
    }
    std::uint32_t seed = 2718;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 6; ++round) {
        if (round == 4) {
            m_frame->ClearAlarmGrids();
            for (int v = 0; v < kCars; ++v) {
                ASSERT_EQ(m_frame->GetOverSpeedReportTime(cars[static_cast<std::size_t>(v)].m_strCarID), 0) << v;
                kept[static_cast<std::size_t>(v)] = 0;
            }
        }
        for (int i = kCars - 1; i > 0; --i) std::swap(order[static_cast<std::size_t>(i)], order[next(static_cast<std::uint32_t>(i + 1))]);
        for (int v : order) {
            CCarInfo& car = cars[static_cast<std::size_t>(v)];
            switch (next(8)) {
            case 0: car.m_strGpsTime = ""; break;
            case 1: car.m_strGpsTime = StrFormat("1%u:0%u:00", next(2), next(10)).substr(1); break;  // "0:0m:00"
            default: car.m_strGpsTime = StrFormat("10:%02u:%02u", round * 9 + next(10), next(3) * 10); break;
            }
            m_frame->SendMessage(WM_ALARM_OVERSPEED, reinterpret_cast<WPARAM>(&car), 0);
            const std::string& d = car.m_strGpsDate;
            int h = 0, mi = 0, sec = 0;
            if (!car.m_strGpsTime.empty()) std::sscanf(car.m_strGpsTime.c_str(), "%d:%d:%d", &h, &mi, &sec);
            const std::time_t t = CTime(std::atoi(d.substr(0, 4).c_str()), std::atoi(d.substr(4, 2).c_str()),
                                        std::atoi(d.substr(6, 2).c_str()), h, mi, sec)
                                      .GetTime();
            std::time_t& k = kept[static_cast<std::size_t>(v)];
            k = CMainFrame::NextOverSpeedReportTime(k, t);
        }
        for (int v = 0; v < kCars; ++v)
            ASSERT_EQ(m_frame->GetOverSpeedReportTime(cars[static_cast<std::size_t>(v)].m_strCarID), kept[static_cast<std::size_t>(v)])
                << "round " << round << " vehicle " << v;
        EXPECT_EQ(m_frame->GetOverSpeedReportTime("none"), 0);
    }
}

// The outlet view finds a reported vehicle's row through the plates it noted: after
// any mix of reports (new plates, listed ones, plates two vehicles share), header
// clicks and queries, it answers as reading the rows from the first would, and
// each report lands in that row.
TEST_F(AlarmPagesTest, OutletViewFindsThePlatesRowAsReadingTheRowsWould) {
    Start("MAIN");
    PumpFor(500);
    m_frame->OpenView(CCopyrightCarView::kTitle, FALSE);
    auto* view = dynamic_cast<CCopyrightCarView*>(m_frame->FindView(CCopyrightCarView::kTitle));
    ASSERT_NE(view, nullptr);
    Quieten();
    CGridCtrl* grid = view->GetGrid();
    auto firstRow = [grid](const std::string& plate) {
        for (int r = 1; r < grid->GetRowCount(); ++r)
            if (grid->GetItemText(r, 1) == plate) return r;
        return -1;
    };
    std::vector<std::string> plates;
    for (int r = 1; r < grid->GetRowCount(); ++r) plates.push_back(grid->GetItemText(r, 1));
    ASSERT_FALSE(plates.empty());
    std::string firstId;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        firstId = m_frame->m_SocketManager.m_mapPlateToId.at(plates[0]);
    }
    for (int k = 0; k < 12; ++k) plates.push_back("测Q" + std::to_string(k));
    std::uint32_t seed = 2024;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 400; ++step) {
        const std::uint32_t what = next(12);
        if (what <= 1) {
            CCellID header(0, 1 + static_cast<int>(next(3)));
            grid->OnFixedRowClick(header);
        } else if (what == 2) {
            // The table's vehicles again, the reported ones gone; every other time
            // with a second vehicle of the first plate, so two rows show it.
            {
                CCarTableLock lock(m_frame->m_SocketManager);
                auto& table = m_frame->m_SocketManager.m_mapCarList;
                if (table.erase("twin") == 0) {
                    auto twin = std::make_shared<CCarInfo>(*table.at(firstId));
                    twin->m_strCarID = "twin";
                    twin->m_dRawLat = twin->m_dLat4 + 0.5;  // further from the outlet
                    twin->m_dRawLng = twin->m_dLng4;
                    table["twin"] = twin;
                }
            }
            view->OnQuery();
        } else {
            // Reports of vehicles with a listed plate or a new one.
            CCarInfo car;
            const std::size_t k = next(static_cast<std::uint32_t>(plates.size()));
            car.m_strPlate = plates[k];
            car.m_nUnauthorized = 1;
            car.m_strTailText3 = "测试网点";
            car.m_dLat4 = 31.0;
            car.m_dLng4 = 121.0;
            car.m_dRawLat = 31.0 + 0.01 * next(50);
            car.m_dRawLng = 121.0;
            const int before = firstRow(car.m_strPlate);
            const int rows = grid->GetRowCount();
            view->SendMessage(WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(&car));
            const int row = before > 0 ? before : rows;
            ASSERT_EQ(grid->GetRowCount(), before > 0 ? rows : rows + 1) << "step " << step;
            ASSERT_EQ(grid->GetItemText(row, 1), car.m_strPlate) << "step " << step;
            ASSERT_EQ(grid->GetItemText(row, 3), std::to_string(CCopyrightCarView::DistanceKm(car))) << "step " << step;
        }
        for (const std::string& plate : plates) ASSERT_EQ(view->FindRow(plate), firstRow(plate)) << plate << " step " << step;
    }
}

TEST_F(AlarmPagesTest, AlarmDialogsShowTheVehiclesOverTheLimitAndInFatigue) {
    Start("MAIN", "1");
    m_sim->RaiseAlarm("speed");
    m_sim->RaiseAlarm("fatigue");
    COverSpeedAlarmDlg* over = m_frame->GetOverSpeedDlg();
    CFatigueAlarmDlg* fatigue = m_frame->GetFatigueDlg();
    ASSERT_NE(over, nullptr);
    ASSERT_NE(fatigue, nullptr);
    // The link shows each dialog when a vehicle enters its set; the lists follow.
    ASSERT_TRUE(PumpUntil([&] { return over->IsWindowVisible() && over->m_grid.GetRowCount() > 1; }, 8000));
    EXPECT_EQ(over->m_grid.GetColumnCount(), 7);
    EXPECT_EQ(over->m_grid.GetItemText(1, 5), "-");
    // The list is the set as the frame last took it; the set moves on with every
    // report, so the first row names a vehicle of the set once the frame has taken
    // the latest change (a loaded machine may be a few changes behind).
    auto firstRowOverLimit = [&] {
        if (over->m_grid.GetRowCount() < 2) return false;
        const std::string plate = over->m_grid.GetItemText(1, 2);
        CCarTableLock lock(m_frame->m_SocketManager);
        for (const auto& [id, car] : m_frame->m_SocketManager.m_mapOverSpeed)
            if (car && car->m_strPlate == plate) return true;
        return false;
    };
    EXPECT_TRUE(PumpUntil(firstRowOverLimit, 8000)) << over->m_grid.GetItemText(1, 2);
    ASSERT_TRUE(PumpUntil([&] { return fatigue->IsWindowVisible() && fatigue->m_grid.GetListedCount() > 0; }, 8000));
    std::string fatigueId;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        const auto& ids = m_frame->m_SocketManager.m_mapPlateToId;
        const auto it = ids.find(fatigue->m_grid.GetItemText(1, 2));
        if (it != ids.end()) fatigueId = it->second;
    }
    EXPECT_EQ(m_frame->FatigueGridHasCar(fatigueId), 1) << fatigue->m_grid.GetItemText(1, 2);
}

}  // namespace
