// The alarm lists on their own: the rules that decide what a row shows and when a
// vehicle joins or leaves a list, the one-row-per-vehicle filing, the over-speed
// list's address worker and the alarm sound.
#include "AlarmListGrid.h"
#include "AlarmSound.h"
#include "AntiTheftAlarmGrid.h"
#include "CarInfo.h"
#include "ClientMessages.h"
#include "FatigueAlarmGrid.h"
#include "GbkText.h"
#include "IdleAlarmGrid.h"
#include "IllegalDrivingGrid.h"
#include "MainFrame.h"
#include "CarIdTable.h"
#include "ReportBatch.h"
#include "SocketManager.h"
#include "OrvekApp.h"
#include "OverSpeedAlarmGrid.h"
#include "TimeAreaAlarmGrid.h"
#include "SuperSpeedView.h"
#include "CopyrightCarView.h"
#include "DC.h"
#include "GdiObjects.h"
#include "TimeText.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <map>
#include <set>
#include <mutex>
#include <thread>

namespace {

CCarInfo Car(const std::string& id, const std::string& plate) {
    CCarInfo car;
    car.m_strCarID = id;
    car.m_strPlate = plate;
    car.m_strCompanyName = "浦东客运";
    car.m_strBranch = "一队";
    car.m_strStateText = "行驶";
    car.m_nSpeed = 95;
    car.m_strGpsDate = "20261217";
    car.m_strGpsTime = "10:00:00";
    return car;
}

std::time_t At(const char* readable) { return ParseLocalTime(readable); }

// A grid window of its own under a hidden parent, and a sound hook that counts.
class AlarmGridsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureUi(); }
    void SetUp() override {
        m_parent.CreateEx(0, nullptr, "alarms", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 400), nullptr, 0);
        CAlarmSound::SetPlayHook([this](const std::string&) { ++m_sounds; });
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = "/nonexistent";
    }
    void TearDown() override {
        CAlarmSound::SetPlayHook(nullptr);
        m_app.reset();
        m_parent.DestroyWindow();
    }
    template <class Grid>
    void Make(Grid& grid, UINT id = 100) {
        ASSERT_TRUE(grid.Create(CRect(0, 0, 880, 380), &m_parent, id));
        grid.InitGrid();
    }
    static std::vector<std::string> Row(const CGridCtrl& grid, int row) {
        std::vector<std::string> out;
        for (int c = 0; c < grid.GetColumnCount(); ++c) out.push_back(grid.GetItemText(row, c));
        return out;
    }
    CWnd m_parent;
    std::unique_ptr<COrvekApp> m_app;
    int m_sounds = 0;
};

TEST(AlarmRules, OverSpeedReportTimeKeepsTheFirstOfARun) {
    // Reports 1 to 35 s after the kept time belong to the same run.
    struct Case {
        const char* kept;
        const char* report;
        const char* expected;
    } cases[] = {
        {nullptr, "2026-12-17 10:00:00", "2026-12-17 10:00:00"},  // first report
        {"2026-12-17 10:00:00", "2026-12-17 10:00:30", "2026-12-17 10:00:00"},
        {"2026-12-17 10:00:00", "2026-12-17 10:00:35", "2026-12-17 10:00:00"},
        {"2026-12-17 10:00:00", "2026-12-17 10:00:36", "2026-12-17 10:00:36"},
        {"2026-12-17 10:00:00", "2026-12-17 10:01:10", "2026-12-17 10:01:10"},
        {"2026-12-17 10:00:00", "2026-12-17 10:00:00", "2026-12-17 10:00:00"},
        {"2026-12-17 10:00:00", "2026-12-17 09:59:00", "2026-12-17 10:00:00"},  // late report
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMainFrame::NextOverSpeedReportTime(c.kept ? At(c.kept) : 0, At(c.report)), At(c.expected))
            << (c.kept ? c.kept : "unset") << " then " << c.report;
    }
    // The sequence of the three reports of one vehicle.
    std::time_t kept = 0;
    for (const char* report : {"2026-12-17 10:00:00", "2026-12-17 10:00:30"}) kept = CMainFrame::NextOverSpeedReportTime(kept, At(report));
    EXPECT_EQ(kept, At("2026-12-17 10:00:00"));
    kept = CMainFrame::NextOverSpeedReportTime(kept, At("2026-12-17 10:01:10"));
    EXPECT_EQ(kept, At("2026-12-17 10:01:10"));
}

TEST(AlarmRules, OverSpeedEndTimeAndDuration) {
    const std::time_t start = At("2026-12-17 10:00:00");
    struct Case {
        const char* date;
        const char* time;
        const char* end;
        const char* duration;
    } cases[] = {
        {"20261217", "10:00:00", "-", "-"},  // the report that started it
        {"20261217", "10:02:05", "2026-12-17 10:02:05", " 125"},
        {"20261217", "10:00:01", "2026-12-17 10:00:01", "   1"},
        {"20261218", "10:00:00", "2026-12-18 10:00:00", "86400"},
        {"20261217", "", "-", "-"},  // no time: the period has no end yet
    };
    for (const Case& c : cases) {
        std::time_t end = 0;
        const std::string text = COverSpeedAlarmGrid::EndTimeText(c.date, c.time, start, &end);
        EXPECT_EQ(text, c.end) << c.time;
        EXPECT_EQ(text == "-" ? std::string("-") : COverSpeedAlarmGrid::DurationText(start, end), c.duration) << c.time;
    }
}

// Two packed GPS times are equal exactly when both their texts are: over tabled
// texts and random ones of the bytes near digits, every pair compared both ways.
TEST(AlarmRules, PackedGpsTimesAreEqualExactlyForEqualTexts) {
    EXPECT_EQ(COverSpeedAlarmGrid::PackGpsTime("20261217", "10:00:00"), COverSpeedAlarmGrid::PackGpsTime("20261217", "10:00:00"));
    struct Case {
        const char* date;
        const char* time;
        bool packs;
    } cases[] = {
        {"20261217", "10:00:00", true}, {"20261217", "00:00:00", true}, {"00000000", "00:00:00", true},
        {"20261217", "1:00:00", false}, {"2026121", "10:00:00", false}, {"20261217", "", false},
        {"", "", false},                {"2026/217", "10:00:00", false}, {"20261217", "10:00 00", false},
        {"20261217", "10:00:0\x7f", false}, {"202612\xb1\xb7", "10:00:00", false}, {"20261217", "10:00:0A", false},
    };
    std::vector<std::pair<std::string, std::string>> texts;
    for (const Case& c : cases) {
        EXPECT_EQ(COverSpeedAlarmGrid::PackGpsTime(c.date, c.time) != 0, c.packs) << c.date << " " << c.time;
        texts.emplace_back(c.date, c.time);
    }
    std::uint32_t seed = 99;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Bytes '0' .. '?' and the few either side of them, in texts that differ in one
    // or two places from a report's.
    const std::string near = "0123456789:;<=>?/@\x10\xb0";
    for (int i = 0; i < 400; ++i) {
        std::string date = "20261217", time = "10:00:00";
        for (int k = static_cast<int>(next(3)); k > 0; --k) {
            std::string& text = next(2) ? date : time;
            text[next(8)] = near[next(static_cast<std::uint32_t>(near.size()))];
        }
        texts.emplace_back(date, time);
    }
    for (const auto& a : texts)
        for (const auto& b : texts) {
            const std::uint64_t pa = COverSpeedAlarmGrid::PackGpsTime(a.first, a.second);
            const std::uint64_t pb = COverSpeedAlarmGrid::PackGpsTime(b.first, b.second);
            if (pa != 0 && pb != 0) ASSERT_EQ(pa == pb, a == b) << a.first << " " << a.second << " / " << b.first << " " << b.second;
        }
}

TEST(AlarmRules, CellTexts) {
    EXPECT_EQ(CListGrid::ShortTimeText("20240305081502"), "24/03/05 08:15:02");
    EXPECT_EQ(CListGrid::ShortTimeText("20170413091020"), "17/04/13 09:10:20");
    EXPECT_EQ(CListGrid::ShortTimeText("2024030508150"), "");
    EXPECT_EQ(CListGrid::ShortTimeText(""), "");
    const std::pair<int, const char*> theft[] = {{0x80, "解除防盗"}, {0x81, "设定防盗"}, {0x90, "振动报警"},
                                                 {0x91, "车门被开"}, {0x92, "非法启动"}, {0x93, "汽车被抢"},
                                                 {0x99, "紧急求救"}, {0xFF, "无防盗器"}, {0x82, ""},
                                                 {0, ""}};
    for (auto [code, text] : theft) EXPECT_STREQ(CAntiTheftAlarmGrid::CodeText(code), text) << code;
    const std::pair<int, const char*> lawUse[] = {{1, "无合同用车"}, {2, "合同到期用车"}, {3, "修理报警"}, {4, ""}, {0, ""}};
    for (auto [kind, text] : lawUse) EXPECT_STREQ(AlarmListGrid::KindText(kind), text) << kind;
    const std::pair<int, const char*> area[] = {{0, "时间报警"}, {1, "区域报警"}, {2, ""}};
    for (auto [kind, text] : area) EXPECT_STREQ(CTimeAreaAlarmGrid::KindText(kind), text) << kind;
}

TEST(AlarmRules, NightDrivingRule) {
    EnsureUi();
    CIllegalDrivingGrid grid;
    struct Case {
        const char* time;
        int speed;
        int flag;
        bool meets;
    } cases[] = {
        {"02:00:00", 10, 1, true},  {"05:00:00", 10, 1, true},  {"03:30:00", 80, 1, true},
        {"01:59:59", 90, 1, false}, {"05:00:01", 90, 1, false}, {"03:00:00", 9, 1, false},
        {"03:00:00", 50, 0, false},  // the server did not put the report under the rule
        {"3:00:00", 50, 1, false},
    };
    for (const Case& c : cases) {
        CCarInfo car = Car("1", "沪A1");
        car.m_strGpsTime = c.time;
        car.m_nSpeed = static_cast<std::int16_t>(c.speed);
        car.m_byLiveByte = static_cast<BYTE>(c.flag);
        EXPECT_EQ(grid.MeetsRule(car) != FALSE, c.meets) << c.time << " " << c.speed;
    }
    const std::tuple<const char*, const char*, int> between[] = {
        {"05:00:00", "05:04:59", 299}, {"05:00:00", "05:05:00", 300}, {"04:59:00", "00:10:00", -17340},
        {"05:00:00", "5:05:00", 0},    {"", "05:05:00", 0},
    };
    for (auto [a, b, d] : between) EXPECT_EQ(CIllegalDrivingGrid::SecondsBetween(a, b), d) << a << " " << b;
    EXPECT_EQ(CIllegalDrivingGrid::TimeTextToSeconds("02:00:00"), 7200);
    EXPECT_EQ(CIllegalDrivingGrid::TimeTextToSeconds("02:00"), -1);
}

// A vehicle listed for night driving leaves once it has been out of the rule for
// the linger time (300 s): one second short it stays, at it and past it it goes;
// the gate hands on the report that takes it out and holds those that would not.
TEST_F(AlarmGridsTest, NightDrivingLeavesAtTheLingerTime) {
    struct Case {
        const char* later;
        bool stays;
    } cases[] = {{"03:04:59", true}, {"03:05:00", false}, {"03:05:01", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.later);
        CIllegalDrivingGrid grid;
        Make(grid);
        CCarInfo car = Car("1", "沪A1");
        car.m_strGpsTime = "03:00:00";
        car.m_nSpeed = 40;
        car.m_byLiveByte = 1;
        ASSERT_TRUE(grid.WantsReport(car));
        grid.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&car), 0);
        ASSERT_EQ(grid.GetListedCount(), 1);
        car.m_strGpsTime = c.later;
        car.m_nSpeed = 0;
        EXPECT_EQ(grid.WantsReport(car) != FALSE, !c.stays);
        grid.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&car), 0);
        EXPECT_EQ(grid.GetListedCount(), c.stays ? 1 : 0);
    }
}

TEST_F(AlarmGridsTest, KeyedListFilesOneRowPerPlate) {
    CIdleAlarmGrid grid;
    Make(grid);
    EXPECT_EQ(grid.GetRowCount(), 5);  // header and four empty rows
    EXPECT_EQ(grid.GetColumnCount(), 7);
    m_app->m_nAlarmBeepStop = 1;
    CCarInfo a = Car("1", "沪A1"), b = Car("2", "沪A12");
    a.EditAlarms().m_strStopTime1 = "20261217100000";
    a.EditAlarms().m_strStopTime2 = "2026121710";
    grid.SendMessage(WM_ALARM_STOP, reinterpret_cast<WPARAM>(&a), 0);
    EXPECT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string> {"1", "浦东客运:一队", "沪A1", "26/12/17 10:00:00", "", "", ""}));
    grid.SendMessage(WM_ALARM_STOP, reinterpret_cast<WPARAM>(&b), 0);
    a.EditAlarms().m_strStopTime2 = "20261217101500";
    grid.SendMessage(WM_ALARM_STOP, reinterpret_cast<WPARAM>(&a), 0);
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.m_nNextRow, 3);
    EXPECT_EQ(grid.GetItemText(1, 4), "26/12/17 10:15:00");
    EXPECT_EQ(grid.FindRow("沪A1"), 1);
    EXPECT_EQ(grid.FindRow("沪A12"), 2);
    EXPECT_EQ(m_sounds, 2);  // one for each new vehicle, none for the update
    // No plate: nothing at all.
    CCarInfo none = Car("3", "");
    grid.SendMessage(WM_ALARM_STOP, reinterpret_cast<WPARAM>(&none), 0);
    EXPECT_EQ(grid.GetRowCount(), 3);
    // A header click sorts; the index column stays, the plates find their new rows.
    grid.SendMessage(WM_ALARM_STOP, reinterpret_cast<WPARAM>(&b), 0);
    CCellID header(0, 2);
    grid.OnFixedRowClick(header);
    grid.OnFixedRowClick(header);  // descending: 沪A12 first
    EXPECT_EQ(grid.GetItemText(1, 2), "沪A12");
    EXPECT_EQ(grid.GetItemText(1, 0), "1");
    EXPECT_EQ(grid.FindRow("沪A12"), 1);
    EXPECT_EQ(grid.FindRow("沪A1"), 2);
    grid.ClearRows();
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.FindRow("沪A1"), -1);
    grid.InitGrid();
    EXPECT_EQ(grid.GetItemText(0, 2), "车辆牌号");
}

TEST_F(AlarmGridsTest, AntiTheftRow) {
    CAntiTheftAlarmGrid grid;
    Make(grid);
    m_app->m_nAlarmBeepBug = 1;
    CCarInfo car = Car("1", "沪A1");
    car.EditAlarms().m_strGuardTime = "20170413091020";
    car.EditAlarms().m_byGuardCode = 0x81;
    grid.SendMessage(WM_ALARM_BUG, reinterpret_cast<WPARAM>(&car), 0);
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string> {"1", "浦东客运:一队", "沪A1", "17/04/13 09:10:20", "设定防盗", ""}));
    car.EditAlarms().m_byGuardCode = 0x82;
    grid.SendMessage(WM_ALARM_BUG, reinterpret_cast<WPARAM>(&car), 0);
    EXPECT_EQ(grid.GetItemText(1, 4), "");
    EXPECT_EQ(grid.m_nLastRow, 1);
    EXPECT_EQ(m_sounds, 1);
}

TEST_F(AlarmGridsTest, IllegalDrivingJoinsAndLeaves) {
    CIllegalDrivingGrid grid;
    Make(grid);
    m_app->m_nAlarmBeepDriver = 1;
    CCarInfo cars[3] = {Car("1", "沪A1"), Car("2", "沪A2"), Car("3", "沪A3")};
    for (CCarInfo& c : cars) {
        c.m_byLiveByte = 1;
        c.m_nSpeed = 10;
        c.m_strGpsTime = "05:00:00";
        grid.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&c), 0);
    }
    EXPECT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(m_sounds, 3);
    // Outside the window: 299 s after the last illegal time it stays, at 300 s it goes.
    cars[0].m_strGpsTime = "05:04:59";
    grid.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&cars[0]), 0);
    EXPECT_EQ(grid.GetListedCount(), 3);
    cars[0].m_strGpsTime = "05:05:00";
    grid.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&cars[0]), 0);
    EXPECT_EQ(grid.GetListedCount(), 2);
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(Row(grid, 1)[0], "1");
    EXPECT_EQ(Row(grid, 1)[2], "沪A2");
    EXPECT_EQ(Row(grid, 2)[0], "2");
    EXPECT_EQ(Row(grid, 2)[2], "沪A3");
    EXPECT_EQ(grid.m_nNextRow, 3);
    // Still under the rule (04:59:00 is in the window): the speed follows, the last illegal time too.
    cars[1].m_nSpeed = 33;
    cars[1].m_strGpsTime = "04:59:00";
    cars[1].m_byLiveByte = 1;
    grid.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&cars[1]), 0);
    EXPECT_EQ(grid.GetItemText(1, 3), "33");
    EXPECT_EQ(grid.GetLastIllegalTime("2"), "04:59:00");
    cars[2].m_nSpeed = 44;
    cars[2].m_strGpsTime = "04:59:30";
    grid.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&cars[2]), 0);
    EXPECT_EQ(grid.GetItemText(2, 3), "44");
    EXPECT_EQ(grid.GetLastIllegalTime("3"), "04:59:30");
    // The next night: a negative difference keeps it listed.
    cars[1].m_strGpsTime = "00:10:00";
    grid.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&cars[1]), 0);
    EXPECT_TRUE(grid.FindCar("2"));
    // A vehicle never listed is not touched by a report outside the rule.
    CCarInfo other = Car("9", "沪A9");
    other.m_strGpsTime = "12:00:00";
    grid.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&other), 0);
    EXPECT_EQ(grid.GetListedCount(), 2);
    EXPECT_FALSE(grid.GetHeaderSort());
}

TEST_F(AlarmGridsTest, FatigueListFollowsTheFlagAndRemovesTheRightRow) {
    CFatigueAlarmGrid grid;
    Make(grid);
    // "沪A1" is part of "沪A12": removing it must leave the other vehicle's row.
    CCarInfo cars[3] = {Car("1", "沪A12"), Car("2", "沪A1"), Car("3", "沪A3")};
    for (CCarInfo& c : cars) {
        c.m_nFatigueFlag = 1;
        grid.OnReport(c);
    }
    EXPECT_EQ(grid.GetListedCount(), 3);
    cars[1].m_nFatigueFlag = 0;
    grid.OnReport(cars[1]);
    EXPECT_EQ(grid.GetListedCount(), 2);
    EXPECT_EQ(Row(grid, 1)[2], "沪A12");
    EXPECT_EQ(Row(grid, 2)[2], "沪A3");
    EXPECT_EQ(Row(grid, 2)[0], "2");
    // Removing the first of the rows leaves 1 and 2 ... and offline removes.
    cars[0].m_strStateText = "离线";
    grid.OnReport(cars[0]);
    EXPECT_EQ(grid.GetListedCount(), 1);
    EXPECT_EQ(Row(grid, 1)[2], "沪A3");
    EXPECT_EQ(Row(grid, 1)[0], "1");
    // An offline vehicle with the flag never joins; a listed one's speed follows.
    grid.OnReport(cars[0]);
    EXPECT_EQ(grid.GetListedCount(), 1);
    cars[2].m_nSpeed = 61;
    grid.OnReport(cars[2]);
    EXPECT_EQ(grid.GetItemText(1, 3), "61");
    EXPECT_TRUE(grid.FindCar("3"));
    // Sorted by a header click, rows no longer follow the list: the speed still
    // goes to the vehicle's own row.
    CCarInfo fourth = Car("4", "沪A4");
    fourth.m_nFatigueFlag = 1;
    grid.OnReport(fourth);
    CCellID header(0, 2);
    grid.OnFixedRowClick(header);
    grid.OnFixedRowClick(header);  // descending: 沪A4 first
    ASSERT_EQ(grid.GetItemText(1, 2), "沪A4");
    cars[2].m_nSpeed = 77;
    grid.OnReport(cars[2]);
    EXPECT_EQ(grid.GetItemText(2, 3), "77");
    EXPECT_EQ(grid.GetItemText(1, 3), "95");
    grid.ClearRows();
    EXPECT_EQ(grid.GetListedCount(), 0);
    EXPECT_EQ(grid.GetRowCount(), 1);
}

// Vehicles join, leave and report new speeds in random order, some sharing a
// plate: after every report the rows are the listed vehicles in the order they
// joined, numbered from 1, each with its own last speed.
TEST_F(AlarmGridsTest, FatigueRowsFollowEveryJoinLeaveAndSpeedOfVehiclesSharingPlates) {
    CFatigueAlarmGrid grid, posted;
    Make(grid);
    // The second list gets the reports as the link hands them on: the record's
    // address in a message, read by the list when it runs.
    Make(posted, 101);
    struct Listed {
        std::string id, plate;
        int speed;
    };
    std::vector<Listed> model;
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        const int v = static_cast<int>(next(40));
        CCarInfo car = Car(std::to_string(v), "沪B" + std::to_string(v % 25));  // 15 plates are shared
        car.m_nSpeed = static_cast<std::int16_t>(next(120));
        car.m_nFatigueFlag = next(3) != 0 ? 1 : 0;
        if (next(20) == 0) car.m_strStateText = "离线";
        grid.OnReport(car);
        const int speedRow = [&] {
            for (int r = 1; r < posted.GetRowCount(); ++r)
                if (posted.FindCar(car.m_strCarID) && posted.GetItemText(r, 2) == car.m_strPlate) return r;
            return -1;
        }();
        const std::string speedBefore = speedRow > 0 ? posted.GetItemText(speedRow, 3) : "";
        posted.ValidateRect(nullptr);
        posted.SendMessage(WM_CAR_UPLOAD, reinterpret_cast<WPARAM>(&car), 0);
        // A listed vehicle's report that leaves its speed as shown repaints nothing.
        if (speedRow > 0 && posted.FindCar(car.m_strCarID) && speedBefore == std::to_string(car.m_nSpeed) &&
            posted.GetItemText(speedRow, 2) == car.m_strPlate)
            EXPECT_FALSE(posted.GetUpdateRect(nullptr)) << "step " << step;
        auto it = std::find_if(model.begin(), model.end(), [&](const Listed& l) { return l.id == car.m_strCarID; });
        const bool stays = car.m_nFatigueFlag == 1 && car.m_strStateText != "离线";
        if (!stays && it != model.end()) model.erase(it);
        else if (stays && it != model.end()) it->speed = car.m_nSpeed;
        else if (stays) model.push_back({car.m_strCarID, car.m_strPlate, car.m_nSpeed});
        ASSERT_EQ(grid.GetListedCount(), static_cast<int>(model.size())) << "step " << step;
        for (std::size_t i = 0; i < model.size(); ++i) {
            const std::vector<std::string> row = Row(grid, static_cast<int>(i) + 1);
            ASSERT_EQ(row[0], std::to_string(i + 1)) << "step " << step;
            ASSERT_EQ(row[2], model[i].plate) << "step " << step;
            ASSERT_EQ(row[3], std::to_string(model[i].speed)) << "step " << step << " vehicle " << model[i].id;
            ASSERT_TRUE(grid.FindCar(model[i].id));
            ASSERT_EQ(Row(posted, static_cast<int>(i) + 1), row) << "step " << step;
        }
        ASSERT_EQ(posted.GetListedCount(), static_cast<int>(model.size())) << "step " << step;
    }
}

// A fatigue list that knows its rows are in list order takes a listed vehicle's
// row and shown speed as known; one that looks for the row and reads the speed at
// every report gets the same random reports (plates shared, speeds that mostly
// repeat, joins, leaves, offline), header clicks on every column and emptying,
// and after each step both show the same texts and sort column and repaint the
// same part of the window.
TEST_F(AlarmGridsTest, FatigueSpeedsKnownAsShownLeaveTheListAsReadingEveryRow) {
    CFatigueAlarmGrid fast, plain;
    Make(fast, 100);
    Make(plain, 101);
    plain.m_bPlainRows = true;
    m_parent.ShowWindow(SW_SHOW);
    std::vector<CCarInfo> cars;
    for (int v = 0; v < 30; ++v) {
        CCarInfo car = Car(std::to_string(v), "沪F" + std::to_string(v % 20));  // 10 plates are shared
        car.m_nSpeed = static_cast<std::int16_t>(40 + v);
        cars.push_back(car);
    }
    std::uint32_t seed = 9090;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int quiet = 0;
    for (int step = 0; step < 6000; ++step) {
        const std::string at = "step " + std::to_string(step);
        const std::uint32_t what = next(400);
        fast.ValidateRect(nullptr);
        plain.ValidateRect(nullptr);
        if (what < 3) {
            fast.ClearRows();
            plain.ClearRows();
        } else if (what < 5) {
            CCellID header(0, static_cast<int>(next(7)));
            fast.OnFixedRowClick(header);
            plain.OnFixedRowClick(header);
        } else {
            CCarInfo& car = cars[next(static_cast<std::uint32_t>(cars.size()))];
            switch (next(14)) {
            case 0: case 1: car.m_nSpeed = static_cast<std::int16_t>(60 + next(3)); break;  // back to a speed shown before
            case 2: car.m_nFatigueFlag = next(4) != 0 ? 1 : 0; break;
            case 3: car.m_strStateText = next(8) == 0 ? "离线" : "行驶"; break;
            default: break;
            }
            const bool listed = fast.FindCar(car.m_strCarID) != FALSE;
            fast.SendMessage(WM_CAR_UPLOAD, reinterpret_cast<WPARAM>(&car), 0);
            plain.SendMessage(WM_CAR_UPLOAD, reinterpret_cast<WPARAM>(&car), 0);
            if (listed && fast.FindCar(car.m_strCarID) && !fast.GetUpdateRect(nullptr)) ++quiet;
        }
        ASSERT_EQ(fast.GetListedCount(), plain.GetListedCount()) << at;
        ASSERT_EQ(fast.GetRowCount(), plain.GetRowCount()) << at;
        ASSERT_EQ(fast.GetSortColumn(), plain.GetSortColumn()) << at;
        CRect a, b;
        ASSERT_EQ(fast.GetUpdateRect(&a), plain.GetUpdateRect(&b)) << at;
        ASSERT_EQ(a, b) << at;
        for (int r = 0; r < fast.GetRowCount(); ++r) ASSERT_EQ(Row(fast, r), Row(plain, r)) << at << " row " << r;
    }
    EXPECT_GT(quiet, 1000);
}

// The lists that filter reports on the link's thread: a grid that gets only the
// reports its filter lets through lists what one that gets every report lists,
// after every report, while the many reports that change nothing stay away.
TEST_F(AlarmGridsTest, FilteredReportsLeaveTheListsAsEveryReportWould) {
    struct Step {
        const char* id;
        const char* time;
        int speed;
        int flag;  // the live byte for night driving, the fatigue flag for fatigue
        const char* state;
    };
    // Night driving: 02:00:00 to 05:00:00 at 10 km/h or more with the live byte,
    // 300 s to leave; fatigue: the flag joins, its absence or "离线" leaves.
    const Step steps[] = {
        {"1", "01:59:00", 40, 1, "行驶"}, {"2", "02:10:00", 40, 0, "行驶"}, {"1", "02:00:00", 40, 1, "行驶"},
        {"3", "03:00:00", 9, 1, "行驶"},  {"1", "02:03:00", 0, 1, "停车"},  {"2", "03:00:00", 30, 1, "行驶"},
        {"1", "02:04:59", 0, 1, "停车"},  {"1", "02:05:00", 0, 0, "停车"},  {"1", "02:06:00", 0, 0, "停车"},
        {"1", "02:07:00", 20, 1, "行驶"}, {"3", "04:00:00", 50, 1, "离线"}, {"3", "04:01:00", 50, 1, "离线"},
        {"2", "05:04:00", 20, 1, "行驶"}, {"2", "05:04:10", 20, 0, "行驶"}, {"4", "12:00:00", 0, 0, "行驶"},
        {"1", "12:00:00", 0, 0, "行驶"},  {"4", "12:00:01", 0, 1, "行驶"},
    };
    auto report = [](const Step& s) {
        CCarInfo car = Car(s.id, std::string("沪A") + s.id);
        car.m_strGpsTime = s.time;
        car.m_nSpeed = static_cast<std::int16_t>(s.speed);
        car.m_strStateText = s.state;
        car.m_byLiveByte = static_cast<BYTE>(s.flag);
        car.m_nFatigueFlag = static_cast<BYTE>(s.flag);
        return car;
    };
    auto rows = [](const CGridCtrl& grid) {
        std::vector<std::string> out;
        for (int r = 1; r < grid.GetRowCount(); ++r) out.push_back(Row(grid, r)[2] + "/" + Row(grid, r)[3]);
        return out;
    };
    CIllegalDrivingGrid nightAll, nightGated;
    CFatigueAlarmGrid fatigueAll, fatigueGated;
    Make(nightAll, 101);
    Make(nightGated, 102);
    Make(fatigueAll, 103);
    Make(fatigueGated, 104);
    int nightHeld = 0, fatigueHeld = 0;
    for (const Step& s : steps) {
        const CCarInfo car = report(s);
        const std::string at = std::string(s.id) + " " + s.time;
        nightAll.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&car), 0);
        if (nightGated.WantsReport(car)) nightGated.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&car), 0);
        else ++nightHeld;
        fatigueAll.OnReport(car);
        if (fatigueGated.WantsReport(car)) fatigueGated.OnReport(car);
        else ++fatigueHeld;
        EXPECT_EQ(rows(nightGated), rows(nightAll)) << at;
        for (const char* id : {"1", "2", "3", "4"})
            EXPECT_EQ(nightGated.GetLastIllegalTime(id), nightAll.GetLastIllegalTime(id)) << at << " vehicle " << id;
        EXPECT_EQ(rows(fatigueGated), rows(fatigueAll)) << at;
    }
    EXPECT_EQ(nightAll.GetListedCount(), 1);
    EXPECT_TRUE(nightAll.FindCar("3"));
    EXPECT_EQ(fatigueAll.GetListedCount(), 1);
    EXPECT_TRUE(fatigueAll.FindCar("4"));
    EXPECT_EQ(nightHeld, 9);
    EXPECT_EQ(fatigueHeld, 3);
    // Emptied by the frame (a user switch): a vehicle still within its linger time
    // is held (the emptied list does nothing with it), and its next report under
    // the rule is let through and lists it again, in row 1.
    nightAll.ClearPending();
    nightGated.ClearPending();
    const CCarInfo within = report({"3", "04:03:00", 0, 0, "停车"});
    EXPECT_FALSE(nightGated.WantsReport(within));
    nightAll.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&within), 0);
    const CCarInfo again = report({"3", "04:04:00", 30, 1, "行驶"});
    ASSERT_TRUE(nightGated.WantsReport(again));
    nightAll.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&again), 0);
    nightGated.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&again), 0);
    EXPECT_EQ(rows(nightGated), rows(nightAll));
    EXPECT_EQ(rows(nightGated), (std::vector<std::string> {"沪A3/30"}));
}

// The ID table of the lists that look a vehicle up at every report keeps IDs of
// every length apart, those whose bytes would make the same key if the length were
// not in it too (a shorter ID and one of eight bytes ending in that length, IDs
// with zero bytes), through additions, changes and removals in random order.
TEST(CarIdTable, KeepsEveryIdApart) {
    std::vector<std::string> ids = {"", std::string(1, '\0'), std::string(8, '\0'), "1", "12", std::string("12\0", 3)};
    for (std::size_t n = 1; n <= 12; ++n) ids.push_back(std::string("1380013800012345").substr(0, n));
    for (char last = 0; last <= 9; ++last) ids.push_back(std::string("1234567") + last);
    ids.push_back("1234567");
    ids.push_back(std::string("1234567\0", 8));
    CCarIdTable<int> table;
    std::map<std::string, int> plain;
    std::uint32_t seed = 99;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 20000; ++step) {
        const std::string& id = ids[next(static_cast<std::uint32_t>(ids.size()))];
        const std::string shown = "step " + std::to_string(step) + " ID of " + std::to_string(id.size()) + " bytes";
        if (next(3) == 0) {
            ASSERT_EQ(table.Erase(id), plain.erase(id) > 0) << shown;
        } else {
            const int value = static_cast<int>(next(1000));
            table.Set(id, value);
            plain[id] = value;
        }
        ASSERT_EQ(table.Size(), plain.size()) << shown;
        for (const std::string& other : ids) {
            const int* found = table.Find(other);
            auto it = plain.find(other);
            ASSERT_EQ(found != nullptr, it != plain.end()) << shown << ", looking up one of " << other.size();
            if (found) ASSERT_EQ(*found, it->second) << shown;
        }
    }
}

// The illegal-driving list as the link drives it: the filter on the parse thread,
// then the handler on batches of copies of the fields the link copies, of random
// sizes, one batch written over again and again as the link's pool does. After
// every report of a random night (for the batched list, after every batch), rows,
// counts, last illegal times and sounds are those of the plain rule applied to
// every report, and those of a list that gets every report as it is. The night
// crosses the window's edges and midnight, speeds lie around the minimum, times
// arrive out of order and malformed, vehicles join and leave many times, and the
// frame empties the list now and then.
TEST_F(AlarmGridsTest, IllegalDrivingFilterAndCopiesListAsThePlainRule) {
    // The plain rule on every report, rows kept as the user sees them.
    struct PlainList {
        struct Car {
            std::string id, last;
        };
        std::vector<Car> cars;  // in row order
        std::vector<std::vector<std::string>> rows;
        int joins = 0;
        static int Seconds(const std::string& t) {
            if (t.size() != 8) return -1;
            return std::atoi(t.substr(0, 2).c_str()) * 3600 + std::atoi(t.substr(3, 2).c_str()) * 60 +
                   std::atoi(t.substr(6, 2).c_str());
        }
        void Report(const CCarInfo& car) {
            const std::string time = car.m_strGpsTime.str(), speed = std::to_string(car.m_nSpeed);
            const bool meets = car.m_byLiveByte != 0 && time >= "02:00:00" && time <= "05:00:00" && car.m_nSpeed >= 10;
            std::size_t at = 0;
            while (at < cars.size() && cars[at].id != car.m_strCarID) ++at;
            if (meets && at < cars.size()) {
                cars[at].last = time;
                rows[at][3] = speed;
            } else if (meets) {
                cars.push_back({car.m_strCarID, time});
                rows.resize(cars.size());
                rows.back() = {std::to_string(cars.size()), car.m_strCompanyName + ":" + car.m_strBranch, car.m_strPlate,
                               speed, time, car.GetDriverListText()};
                ++joins;
            } else if (at < cars.size()) {
                const int a = Seconds(cars[at].last), b = Seconds(time);
                if (a == -1 || b == -1 || b - a < 300) return;
                cars.erase(cars.begin() + static_cast<std::ptrdiff_t>(at));
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
                for (std::size_t r = at; r < rows.size(); ++r) rows[r][0] = std::to_string(r + 1);
            }
        }
        std::string LastOf(const std::string& id) const {
            for (const Car& c : cars)
                if (c.id == id) return c.last;
            return {};
        }
    };
    // IDs the ID table keeps in its flat part and in its node map, and two whose
    // bytes differ only where a shorter ID keeps its length.
    const std::vector<std::string> ids = {"10000001", "10000002", "7", "", "1380013800012345", "1234567",
                                          std::string("1234567\x07", 8), "10000003", "10000004", "88",
                                          "10000005", "A1000000000000000000000000"};
    struct Vehicle {
        CCarInfo car;
        bool night = false;
    };
    std::vector<Vehicle> fleet(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        fleet[i].car = Car(ids[i], "沪A" + std::to_string(i + 1));
        fleet[i].car.m_strBranch = i % 2 ? "二队" : "一队";
        fleet[i].car.m_arrDriverInfo = {"张三|1390000000" + std::to_string(i), "李四|"};
    }
    CIllegalDrivingGrid gated, every;
    Make(gated, 101);
    Make(every, 102);
    m_app->m_nAlarmBeepDriver = 1;
    PlainList plain;
    plain.rows.assign(4, std::vector<std::string>(6));  // a new grid's empty rows
    CReportBatch batch;  // the link's batch, used again and again as the link's pool does
    bool waiting = false;
    auto deliver = [&] {
        if (!waiting) return;
        gated.SendMessage(WM_ALARM_ILLEGALDRIVE, 0, reinterpret_cast<LPARAM>(&batch));
        waiting = false;
    };
    std::uint32_t seed = 2026;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto text = [](int seconds) {
        seconds = (seconds % 86400 + 86400) % 86400;
        return StrFormat("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    };
    auto shown = [](const CGridCtrl& grid) {
        std::vector<std::vector<std::string>> out;
        for (int r = 1; r < grid.GetRowCount(); ++r) out.push_back(Row(grid, r));
        return out;
    };
    int held = 0, clock = 1 * 3600 + 50 * 60;  // 01:50:00 of the first night
    const int reports = 6000;
    for (int step = 0; step < reports; ++step) {
        // The second night begins at the half: the clock goes back to 00:30:00, so
        // vehicles still listed see negative differences until the time of day passes.
        if (step == reports / 2) clock = 30 * 60;
        clock += static_cast<int>(next(9));
        Vehicle& v = fleet[next(static_cast<std::uint32_t>(fleet.size()))];
        if (next(40) == 0) v.night = !v.night;
        CCarInfo& car = v.car;
        car.m_nSpeed = static_cast<std::int16_t>(v.night ? 8 + next(30) : next(3) == 0 ? 10 + next(3) : next(11));
        car.m_byLiveByte = static_cast<BYTE>(v.night ? next(12) != 0 : next(4) == 0);
        switch (next(60)) {
        case 0: car.m_strGpsTime = "3:00:00"; break;
        case 1: car.m_strGpsTime = ""; break;
        case 2: car.m_strGpsTime = "02:5a:1x"; break;  // in the window as a text; read as atoi reads it
        case 3: car.m_strGpsTime = "00:00:-1"; break;  // reads as -1, which is no time
        case 4: car.m_strGpsTime = "04: 9:+7"; break;
        default: car.m_strGpsTime = text(clock - static_cast<int>(next(40))); break;  // a little late
        }
        if (next(7) == 0) car.m_strPlate = "沪B" + std::to_string(next(100));
        if (next(500) == 0) {
            // The frame empties the list (a user switch, a new connection), after the
            // reports queued before.
            deliver();
            gated.ClearPending();
            every.ClearPending();
            plain.cars.clear();
        }
        const std::string at = "step " + std::to_string(step) + " vehicle " + car.m_strCarID + " at " +
                               car.m_strGpsTime.str() + " speed " + std::to_string(car.m_nSpeed) + " flag " +
                               std::to_string(car.m_byLiveByte);
        plain.Report(car);
        every.SendMessage(WM_ALARM_ILLEGALDRIVE, reinterpret_cast<WPARAM>(&car), 0);
        auto fill = [&car](CCarInfo& copy) { CSocketManager::CopyReportFields(car, copy); };
        if (gated.WantsReport(car)) {
            if (!waiting) batch.Reset();
            waiting = true;
            ASSERT_TRUE(batch.Append(fill)) << at;
        } else {
            ++held;
        }
        if (waiting && (step == reports - 1 || next(3) == 0)) {
            deliver();
            ASSERT_FALSE(batch.Append(fill)) << at;  // taken: the next report starts a new batch
        }
        ASSERT_EQ(shown(every), plain.rows) << at;
        ASSERT_EQ(every.GetListedCount(), static_cast<int>(plain.cars.size())) << at;
        for (const std::string& id : ids)
            ASSERT_EQ(every.GetLastIllegalTime(id), plain.LastOf(id)) << at << ", last time of " << id;
        if (waiting) continue;
        ASSERT_EQ(shown(gated), plain.rows) << at;
        ASSERT_EQ(gated.GetListedCount(), static_cast<int>(plain.cars.size())) << at;
        ASSERT_EQ(gated.m_nNextRow, every.m_nNextRow) << at;
        for (const std::string& id : ids)
            ASSERT_EQ(gated.GetLastIllegalTime(id), plain.LastOf(id)) << at << ", last time of " << id;
        ASSERT_EQ(m_sounds, 2 * plain.joins) << at;
    }
    // The run did what it is for: many joins and leaves, most reports held.
    EXPECT_GT(plain.joins, 150);
    EXPECT_GT(held, reports / 3);
}

// The fatigue filter answers as its plain rule does (the flag, or the last report
// it let through for the vehicle was flagged) for every report of a large fleet in
// random order, many vehicles sharing the slots of its quick answer.
TEST_F(AlarmGridsTest, FatigueFilterAnswersAsItsRuleOverAWholeFleet) {
    CFatigueAlarmGrid grid;
    std::set<std::string> flaggedLast;
    std::uint32_t seed = 4242;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    CCarInfo car;
    int let = 0;
    for (int step = 0; step < 200000; ++step) {
        car.m_strCarID = StrFormat("%08u", 10000000 + next(30000));
        car.m_nFatigueFlag = next(10) == 0 ? 1 : 0;
        const bool want = car.m_nFatigueFlag == 1 || flaggedLast.count(car.m_strCarID) > 0;
        if (car.m_nFatigueFlag == 1) flaggedLast.insert(car.m_strCarID);
        else flaggedLast.erase(car.m_strCarID);
        ASSERT_EQ(grid.WantsReport(car) != FALSE, want) << "step " << step << " vehicle " << car.m_strCarID;
        let += want;
    }
    EXPECT_GT(let, 30000);
}

// The same rule for IDs of every length (the quick answer keeps short ones only),
// for a fleet so large that most slots of the quick answer are shared, and asked
// from two threads at once about vehicles of their own: each thread's answers
// follow its own reports.
TEST_F(AlarmGridsTest, FatigueFilterAnswersAsItsRuleForAnyIdAndFromTwoThreads) {
    CFatigueAlarmGrid grid;
    auto run = [&grid](std::uint32_t seed, const std::string& tag, int vehicles, int steps, std::string& fault) {
        auto next = [&seed](std::uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        std::set<std::string> flaggedLast;
        CCarInfo car;
        for (int step = 0; step < steps && fault.empty(); ++step) {
            const std::uint32_t v = next(static_cast<std::uint32_t>(vehicles));
            // Lengths from 1 to 40 bytes, and now and then the empty ID.
            car.m_strCarID = v % 97 == 0 ? tag : tag + std::string(v % 23, '0' + v % 10) + std::to_string(v);
            car.m_nFatigueFlag = next(3) == 0 ? 1 : 0;
            const bool want = car.m_nFatigueFlag == 1 || flaggedLast.count(car.m_strCarID) > 0;
            if (car.m_nFatigueFlag == 1) flaggedLast.insert(car.m_strCarID);
            else flaggedLast.erase(car.m_strCarID);
            if ((grid.WantsReport(car) != FALSE) != want)
                fault = tag + " step " + std::to_string(step) + " vehicle " + car.m_strCarID;
        }
    };
    std::string fault;
    run(11, "", 200000, 400000, fault);  // most slots shared
    EXPECT_EQ(fault, "");
    std::string faultA, faultB;
    std::thread a([&] { run(21, "A", 5000, 300000, faultA); });
    std::thread b([&] { run(31, "B", 5000, 300000, faultB); });
    a.join();
    b.join();
    EXPECT_EQ(faultA, "");
    EXPECT_EQ(faultB, "");
}

TEST_F(AlarmGridsTest, OverSpeedRowAndItsAddress) {
    // The lookup waits until the test lets it go, so a second report of the same
    // vehicle arrives while its address is pending.
    std::mutex lock;
    std::condition_variable cond;
    bool release = false;
    std::atomic<int> asked {0};
    m_app->m_strGisServerUrl = "http://127.0.0.1:9/regeo";
    m_app->SetRegeoFetcher([&](const std::string&) {
        ++asked;
        std::unique_lock<std::mutex> g(lock);
        cond.wait_for(g, std::chrono::seconds(5), [&] { return release; });
        return gbk::ToUtf8(R"({"formatted_address":"南京东路","province":"上海市","first_name":"河南路","second_name":"九江路"})");
    });
    m_app->m_nAlarmBeep = 1;
    {
        COverSpeedAlarmGrid grid;
        Make(grid);
        EXPECT_EQ(grid.GetColumnCount(), 13);
        CCarInfo car = Car("1", "沪A1");
        car.m_tmOverSpeedStart = At("2026-12-17 10:00:00");
        car.m_strGpsTime = "10:02:05";
        car.m_strLngText = "121°28'";
        car.m_strLatText = "31°14'";
        car.m_dLat2 = 31.23;
        car.m_dLng2 = 121.47;
        grid.AddAlarm(car);
        ASSERT_TRUE(PumpUntil([&] { return asked >= 1; }));
        car.m_dLat2 = 31.24;
        grid.AddAlarm(car);
        grid.AddAlarm(car);
        EXPECT_EQ(grid.GetQueuedCount(), 1);
        EXPECT_EQ(m_sounds, 1);
        const auto row = Row(grid, 1);
        EXPECT_EQ(row[7], "2026-12-17 10:00:00");
        EXPECT_EQ(row[8], "2026-12-17 10:02:05");
        EXPECT_EQ(row[9], " 125");
        EXPECT_EQ(row[10], "121°28'");
        // The newest row is painted as such once another row was newest before it.
        CCarInfo second = Car("3", "沪A3");
        grid.AddAlarm(second);
        EXPECT_EQ(grid.GetItemBkColour(2, 0), 0x808080u);
        EXPECT_EQ(grid.GetItemBkColour(1, 0), 0xEEF6F4u);
        {
            std::lock_guard<std::mutex> g(lock);
            release = true;
        }
        cond.notify_all();
        // The first answer lands; the newer position is looked up again and the queue empties.
        ASSERT_TRUE(PumpUntil([&] { return grid.GetItemText(1, 5) == "南京东路" && grid.GetQueuedCount() == 0 && asked >= 3; }));
        EXPECT_EQ(grid.GetItemText(1, 4), "上海市");
        EXPECT_EQ(grid.GetItemText(1, 6), "河南路—九江路");
        // An emptied grid gets nothing from a lookup that was under way.
        release = false;
        CCarInfo other = Car("2", "沪A2");
        grid.AddAlarm(other);
        ASSERT_TRUE(PumpUntil([&] { return asked >= 4; }));
        grid.ClearAll();
        grid.InitGrid();
        {
            std::lock_guard<std::mutex> g(lock);
            release = true;
        }
        cond.notify_all();
        PumpFor(300);
        EXPECT_EQ(grid.GetRowCount(), 5);
        EXPECT_EQ(grid.GetItemText(1, 5), "");
        grid.DestroyWindow();  // joins the worker
    }
    m_app->SetRegeoFetcher(nullptr);
}

// Without an address service the rows' addresses are emptied and the queue does
// not grow; once a service is chosen again, new positions are looked up.
TEST_F(AlarmGridsTest, OverSpeedAddressesWithoutAServiceAreEmptiedUntilOneIsChosen) {
    std::atomic<int> asked {0};
    m_app->m_strGisServerUrl = "http://127.0.0.1:9/regeo";
    m_app->SetRegeoFetcher([&](const std::string&) {
        ++asked;
        return gbk::ToUtf8(R"({"formatted_address":"南京东路","province":"上海市"})");
    });
    {
        COverSpeedAlarmGrid grid;
        Make(grid);
        CCarInfo cars[3] = {Car("1", "沪A1"), Car("2", "沪A2"), Car("3", "沪A3")};
        grid.AddAlarm(cars[0]);
        ASSERT_TRUE(PumpUntil([&] { return grid.GetItemText(1, 5) == "南京东路"; }));
        // The worker reads the address setting only while rows wait: none does now.
        ASSERT_EQ(grid.GetQueuedCount(), 0);
        m_app->m_strGisServerUrl.clear();
        cars[0].m_dLat2 = 31.3;
        grid.AddAlarm(cars[0]);
        ASSERT_TRUE(PumpUntil([&] { return grid.GetItemText(1, 5).empty() && grid.GetQueuedCount() == 0; }));
        for (int round = 0; round < 50; ++round)
            for (CCarInfo& car : cars) {
                car.m_dLng2 = 121 + round / 100.0;
                grid.AddAlarm(car);
            }
        ASSERT_TRUE(PumpUntil([&] { return grid.GetQueuedCount() == 0; }));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(grid.GetRowCount(), 4);
        for (int r = 1; r <= 3; ++r) EXPECT_EQ(grid.GetItemText(r, 4), "") << r;
        m_app->m_strGisServerUrl = "http://127.0.0.1:9/regeo";
        grid.AddAlarm(cars[1]);
        ASSERT_TRUE(PumpUntil([&] { return grid.GetItemText(2, 5) == "南京东路"; }));
        EXPECT_EQ(grid.GetItemText(2, 4), "上海市");
        EXPECT_EQ(asked, 2);
        grid.DestroyWindow();  // joins the worker
    }
    m_app->SetRegeoFetcher(nullptr);
}

// After a row is deleted the rows below take their new numbers: column 0 ends as
// the plain rule leaves it (from the row on, each number v read is written, less
// one, into row v - 1, until an empty text), for lists long enough to carry a
// number over into more digits and for numbers a sort or a hand left elsewhere.
TEST_F(AlarmGridsTest, RowsBelowADeletedOneTakeTheirNewNumbers) {
    struct Renumbering : CListGrid {
        using CListGrid::RenumberFrom;
    };
    struct Case {
        const char* name;
        int rows;      // data rows, numbered 1 .. rows
        int deleted;   // the row deleted
        std::vector<std::pair<int, std::string>> odd;  // rows showing another text
    };
    const Case cases[] = {
        {"short", 6, 2, {}},
        {"into two digits", 14, 3, {}},
        {"into three digits", 130, 5, {}},
        {"the last row", 12, 12, {}},
        {"the first row", 101, 1, {}},
        {"a leading zero and a word", 20, 4, {{6, "07"}, {9, "x"}}},
        {"swapped by a sort", 15, 2, {{5, "9"}, {9, "5"}}},
        {"a number past the end", 10, 2, {{7, "40"}}},
        {"an empty row stops it", 12, 3, {{8, ""}}},
    };
    for (const Case& c : cases) {
        Renumbering grid;
        Make(grid);
        grid.SetRowCount(c.rows + 1);
        std::vector<std::string> want(static_cast<std::size_t>(c.rows) + 1);
        for (int r = 1; r <= c.rows; ++r) want[static_cast<std::size_t>(r)] = std::to_string(r);
        for (const auto& [r, text] : c.odd) want[static_cast<std::size_t>(r)] = text;
        for (int r = 1; r <= c.rows; ++r) grid.SetItemText(r, 0, want[static_cast<std::size_t>(r)].c_str());
        grid.DeleteRow(c.deleted);
        want.erase(want.begin() + c.deleted);
        const int rows = static_cast<int>(want.size());
        std::vector<std::string> plain = want;
        for (int p = c.deleted; p < rows && !plain[static_cast<std::size_t>(p)].empty(); ++p) {
            const int v = std::atoi(plain[static_cast<std::size_t>(p)].c_str());
            if (v - 1 >= 1 && v - 1 < rows) plain[static_cast<std::size_t>(v - 1)] = std::to_string(v - 1);
        }
        grid.RenumberFrom(c.deleted);
        for (int r = 1; r < rows; ++r) EXPECT_EQ(grid.GetItemText(r, 0), plain[static_cast<std::size_t>(r)]) << c.name << " row " << r;
        grid.DestroyWindow();
    }
}

// A long list whose vehicles join at the end and leave anywhere: the grid may
// renumber the rows below a deleted one later, but every reader of column 0 (a
// text, a modified mark, painting) finds what renumbering at once leaves, through
// hands writing numbers, header sorts, plain deletions, cut-off rows and marks
// cleared between them.
TEST_F(AlarmGridsTest, NumbersBelowLeavingRowsReadAsIfRenumberedAtOnce) {
    struct Listed : CListGrid {
        using CGridCtrl::IsNumberedRow;
        using CListGrid::DeleteListedRow;
        using CListGrid::WriteListedRow;
    };
    Listed grid;
    Make(grid);
    // What every row shows in column 0 and whether it is marked modified, kept
    // by the plain rules: a write marks, a deletion renumbers at once.
    std::vector<std::string> text(static_cast<std::size_t>(grid.GetRowCount()));
    std::vector<bool> marked(text.size(), false);
    auto write = [&](int r, const std::string& t) {
        text[static_cast<std::size_t>(r)] = t;
        marked[static_cast<std::size_t>(r)] = true;
    };
    auto resize = [&](int rows) {
        text.resize(static_cast<std::size_t>(rows));
        marked.resize(static_cast<std::size_t>(rows), false);
    };
    auto erase = [&](int r) {
        text.erase(text.begin() + r);
        marked.erase(marked.begin() + r);
    };
    auto renumber = [&](int from) {
        const int rows = static_cast<int>(text.size());
        for (int p = from; p < rows && !text[static_cast<std::size_t>(p)].empty(); ++p) {
            const int v = std::atoi(text[static_cast<std::size_t>(p)].c_str());
            if (v - 1 >= 1 && v - 1 < rows) write(v - 1, std::to_string(v - 1));
        }
    };
    auto checkRow = [&](int r, const std::string& at) {
        ASSERT_EQ(grid.GetItemText(r, 0), text[static_cast<std::size_t>(r)]) << at << " row " << r;
        ASSERT_EQ(grid.GetModified(r, 0) != FALSE, marked[static_cast<std::size_t>(r)]) << at << " row " << r;
    };
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(880, 380, 1, 32, nullptr);
    CBitmap* oldBmp = dc.SelectObject(&bmp);

    AlarmRecordFields fields;
    fields.company = "浦东客运";
    fields.branch = "一队";
    std::uint32_t seed = 2026;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int listed = 0, deferred = 0;
    for (int step = 0; step < 6000; ++step) {
        const std::string at = "step " + std::to_string(step);
        const int rows = grid.GetRowCount();
        ASSERT_EQ(rows, static_cast<int>(text.size())) << at;
        const std::uint32_t what = next(1000);
        if (what < 430 || rows < 3) {
            // A vehicle joins: its row is the list's next.
            const int n = listed + 1;
            fields.plate = "沪A" + std::to_string(step);
            fields.speed = static_cast<std::int16_t>(next(120));
            grid.WriteListedRow(n, fields);
            resize(n + 1);
            if (text[static_cast<std::size_t>(n)] != std::to_string(n)) write(n, std::to_string(n));
            listed = n;
        } else if (what < 900) {
            // A vehicle leaves.
            const int r = 1 + static_cast<int>(next(static_cast<std::uint32_t>(rows - 1)));
            if (grid.IsNumberedRow(1)) ++deferred;
            grid.DeleteListedRow(r);
            erase(r);
            renumber(r);
            listed = std::max(0, listed - 1);
        } else if (what < 940) {
            checkRow(1 + static_cast<int>(next(static_cast<std::uint32_t>(rows - 1))), at);
        } else if (what < 950) {
            grid.OnDraw(&dc);
        } else if (what < 960) {
            for (int r = 1; r < rows; ++r) checkRow(r, at);
        } else if (what < 966) {
            // A hand writes column 0: a number, an odd text or nothing.
            const int r = 1 + static_cast<int>(next(static_cast<std::uint32_t>(rows - 1)));
            static const char* const kTexts[] = {"", "x", "07", "1", "3", "40"};
            const std::string t = next(2) ? std::to_string(r) : kTexts[next(6)];
            grid.SetItemText(r, 0, t.c_str());
            write(r, t);
        } else if (what < 972) {
            grid.SortItems(2, next(2) == 0);  // column 0 stays where it is
        } else if (what < 978) {
            grid.SetModified(FALSE);
            std::fill(marked.begin(), marked.end(), false);
        } else if (what < 984) {
            const int r = 1 + static_cast<int>(next(static_cast<std::uint32_t>(rows - 1)));
            grid.SetModified(FALSE, r, 0);
            marked[static_cast<std::size_t>(r)] = false;
        } else if (what < 990) {
            const int r = 1 + static_cast<int>(next(static_cast<std::uint32_t>(rows - 1)));
            grid.DeleteRow(r);  // no renumbering
            erase(r);
            listed = std::max(0, listed - 1);
        } else {
            const int keep = 2 + static_cast<int>(next(static_cast<std::uint32_t>(rows - 1)));
            grid.SetRowCount(keep);
            resize(keep);
            listed = std::min(listed, keep - 1);
        }
    }
    for (int r = 1; r < grid.GetRowCount(); ++r) checkRow(r, "the end");
    EXPECT_GT(deferred, 500);
    dc.SelectObject(oldBmp);
    grid.DestroyWindow();
}

// Reports of a few vehicles, many repeating the last one's time, start or texts,
// with header sorts and emptyings between them: after every report each row shows
// what its vehicle's last report makes of it, and the grid is repainted when a
// report changed a row it shows or moved the highlight, not for one that did not.
TEST_F(AlarmGridsTest, OverSpeedRowsFollowEveryReportAndRepaintOnlyForAChange) {
    COverSpeedAlarmGrid grid;
    Make(grid);
    m_parent.ShowWindow(SW_SHOW);
    struct Shown {
        std::string cls, speed, start, end, duration, lng, lat, tail;
    };
    auto shown = [](const CCarInfo& car) {
        std::time_t end = -1;
        const std::string endText =
            COverSpeedAlarmGrid::EndTimeText(car.m_strGpsDate, car.m_strGpsTime, car.m_tmOverSpeedStart, &end);
        return Shown {CListGrid::ClassText(car), std::to_string(car.m_nSpeed),
                      FormatLocalTime(car.m_tmOverSpeedStart, kTimeReadable), endText,
                      endText == "-" ? "-" : COverSpeedAlarmGrid::DurationText(car.m_tmOverSpeedStart, end),
                      car.m_strLngText, car.m_strLatText, car.m_strTailText1};
    };
    auto rowOf = [&grid](int r) {
        return Shown {grid.GetItemText(r, 1), grid.GetItemText(r, 3), grid.GetItemText(r, 7), grid.GetItemText(r, 8),
                      grid.GetItemText(r, 9), grid.GetItemText(r, 10), grid.GetItemText(r, 11), grid.GetItemText(r, 12)};
    };
    auto same = [](const Shown& a, const Shown& b) {
        return a.cls == b.cls && a.speed == b.speed && a.start == b.start && a.end == b.end && a.duration == b.duration &&
               a.lng == b.lng && a.lat == b.lat && a.tail == b.tail;
    };
    std::vector<CCarInfo> cars;
    for (int v = 0; v < 6; ++v) {
        CCarInfo car = Car(std::to_string(v), "沪C" + std::to_string(v));
        car.m_tmOverSpeedStart = At("2026-12-17 09:59:00") + v;
        cars.push_back(car);
    }
    std::map<std::string, Shown> model;  // by plate
    std::uint32_t seed = 777;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int repaints = 0, quiet = 0;
    std::uint32_t last = 0;
    for (int step = 0; step < 1500; ++step) {
        const std::string at = "step " + std::to_string(step);
        const std::uint32_t what = next(100);
        if (what < 3) {
            grid.ClearAll();
            grid.InitGrid();
            model.clear();
            continue;
        }
        if (what < 7) {
            CCellID header(0, static_cast<int>(1 + next(12)));
            grid.OnFixedRowClick(header);
            continue;
        }
        // A vehicle reports several times running (the newest row stays the same),
        // most reports repeating the time (whole seconds) and the texts.
        if (next(3) == 0) last = next(static_cast<std::uint32_t>(cars.size()));
        CCarInfo& car = cars[last];
        switch (next(16)) {
        case 0: car.m_nSpeed = static_cast<std::int16_t>(80 + next(40)); break;
        case 1: case 2: car.m_strGpsTime = StrFormat("10:%02u:%02u", next(3), next(60)); break;
        case 3: car.m_tmOverSpeedStart = At("2026-12-17 09:58:00") + next(200); break;
        case 4: car.m_strLngText = StrFormat("121°%02u'", next(60)); break;
        case 5: car.m_strLatText = StrFormat("31°%02u'", next(60)); break;
        case 6: car.m_strTailText1 = next(2) ? "" : "备注" + std::to_string(next(5)); break;
        case 7: car.m_strBranch = next(2) ? "一队" : "二队"; break;
        case 8: car.m_strGpsTime = StrFormat("%s", car.m_strTailText1.c_str()); break;  // no time at all
        default: break;
        }
        const int before = grid.FindRow(car.m_strPlate);
        const bool moves = before < 0 || grid.m_nHighlightRow != before;
        const Shown want = shown(car);
        const bool changes = moves || !same(model[car.m_strPlate], want);
        grid.ValidateRect(nullptr);
        grid.AddAlarm(car);
        model[car.m_strPlate] = want;
        CRect update;
        const BOOL invalid = grid.GetUpdateRect(&update);
        const int row = grid.FindRow(car.m_strPlate);
        ASSERT_GT(row, 0) << at;
        // A sorted grid repaints its header's arrow for every write, as it always did.
        if (changes) {
            EXPECT_TRUE(invalid && update.bottom > grid.GetFixedRowHeight()) << at;
            ++repaints;
        } else {
            EXPECT_TRUE(!invalid || update.bottom <= grid.GetFixedRowHeight()) << at;
            ++quiet;
        }
        ASSERT_EQ(grid.GetRowCount(), static_cast<int>(model.size()) + 1) << at;
        for (int r = 1; r < grid.GetRowCount(); ++r) {
            const std::string plate = grid.GetItemText(r, 2);
            ASSERT_EQ(grid.GetItemText(r, 0), std::to_string(r)) << at;
            ASSERT_EQ(grid.FindRow(plate), r) << at << " " << plate;
            ASSERT_TRUE(model.count(plate)) << at << " " << plate;
            const Shown& m = model[plate];
            const Shown got = rowOf(r);
            ASSERT_TRUE(same(got, m)) << at << " row " << r << " " << plate << ": speed " << got.speed << "/" << m.speed
                                      << " end " << got.end << "/" << m.end << " duration " << got.duration << "/"
                                      << m.duration << " start " << got.start << "/" << m.start << " class " << got.cls
                                      << "/" << m.cls << " tail " << got.tail << "/" << m.tail;
        }
    }
    // Both kinds of report came often enough to mean something.
    EXPECT_GT(repaints, 300);
    EXPECT_GT(quiet, 300);
    grid.DestroyWindow();
}

// A list that knows a row shows a report already leaves it as one that compares
// every cell would: two lists, one comparing the cells of every report, get the
// same random reports (vehicles sharing a plate, texts of odd lengths, a time that
// is none), header clicks on every column, emptying and initialising, and after
// each step show the same texts, colours, sort column and newest row and repaint
// the same part of the window.
TEST_F(AlarmGridsTest, OverSpeedRowsKnownAsShownLeaveTheListAsComparingEveryCell) {
    COverSpeedAlarmGrid fast, plain;
    Make(fast, 100);
    Make(plain, 101);
    plain.m_bPlainRows = true;
    m_parent.ShowWindow(SW_SHOW);
    std::vector<CCarInfo> cars;
    for (int v = 0; v < 8; ++v) {
        // Vehicles 6 and 7 share the plates of 0 and 1.
        CCarInfo car = Car(std::to_string(v), "沪D" + std::to_string(v % 6));
        car.m_tmOverSpeedStart = At("2026-12-17 09:59:00") + v;
        car.m_strLngText = "121°28′30″";
        car.m_strLatText = "31°14′05″";
        cars.push_back(car);
    }
    std::uint32_t seed = 4242;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int skipped = 0;
    std::uint32_t last = 0;
    std::map<std::string, int> hints;  // by vehicle ID
    for (int step = 0; step < 4000; ++step) {
        const std::string at = "step " + std::to_string(step);
        const std::uint32_t what = next(200);
        fast.ValidateRect(nullptr);
        plain.ValidateRect(nullptr);
        if (what < 3) {
            fast.ClearAll();
            plain.ClearAll();
            fast.InitGrid();
            plain.InitGrid();
        } else if (what < 4) {
            // Initialised again with rows filed: the rows beyond the first four go.
            fast.InitGrid();
            plain.InitGrid();
        } else if (what < 12) {
            CCellID header(0, static_cast<int>(next(13)));
            fast.OnFixedRowClick(header);
            plain.OnFixedRowClick(header);
        } else {
            if (next(4) == 0) last = next(static_cast<std::uint32_t>(cars.size()));
            CCarInfo& car = cars[last];
            switch (next(24)) {
            case 0: car.m_nSpeed = static_cast<std::int16_t>(80 + next(40)); break;
            case 1: case 2: case 3: car.m_strGpsTime = StrFormat("10:%02u:%02u", next(3), next(60)); break;
            case 4: car.m_tmOverSpeedStart = At("2026-12-17 09:58:00") + next(200); break;
            case 5: car.m_strLngText = StrFormat("121°%02u′%02u″", next(60), next(3)); break;
            case 6: car.m_strLatText = StrFormat("31°%02u′%02u″", next(60), next(3)); break;
            case 7: car.m_strTailText1 = next(2) ? "" : "备注" + std::to_string(next(5)); break;
            case 8: car.m_strBranch = next(2) ? "一队" : "二队"; break;
            case 9: car.m_strCompanyName = next(2) ? "浦东客运" : "浦东客运一"; break;
            case 10: car.m_strGpsTime = next(2) ? "" : "1:00:00"; break;  // no time, or one of another length
            case 11: car.m_strGpsDate = next(2) ? "20261217" : (next(2) ? "2026121" : "20261218"); break;
            default: break;
            }
            AlarmRecordFields fields;
            fields.Assign(car);
            const int row = fast.FindRow(car.m_strPlate);
            const bool known = row > 0 && fast.m_nHighlightRow == row && fast.GetSortColumn() < 0;
            // The fast list is told each vehicle's last row, as the frame tells it.
            fast.AddAlarm(fields, &hints[car.m_strCarID]);
            plain.AddAlarm(fields);
            if (known && !fast.GetUpdateRect(nullptr)) ++skipped;
        }
        ASSERT_EQ(fast.GetRowCount(), plain.GetRowCount()) << at;
        ASSERT_EQ(fast.GetSortColumn(), plain.GetSortColumn()) << at;
        ASSERT_EQ(fast.m_nHighlightRow, plain.m_nHighlightRow) << at;
        CRect a, b;
        ASSERT_EQ(fast.GetUpdateRect(&a), plain.GetUpdateRect(&b)) << at;
        ASSERT_EQ(a, b) << at;
        for (int r = 0; r < fast.GetRowCount(); ++r) {
            ASSERT_EQ(Row(fast, r), Row(plain, r)) << at << " row " << r;
            for (int c = 0; c < fast.GetColumnCount(); ++c)
                ASSERT_EQ(fast.GetItemBkColour(r, c), plain.GetItemBkColour(r, c)) << at << " " << r << "," << c;
        }
    }
    // Reports that showed nothing new came often enough to mean something.
    EXPECT_GT(skipped, 500);
    fast.DestroyWindow();
    plain.DestroyWindow();
}

// A list longer than the pages its rows' facts are kept in (512 rows): two lists,
// one comparing every cell, get rounds of reports of 1,300 vehicles with header
// clicks between them and show the same rows; then every row is looked up and
// shows its own vehicle's address, and without the service again every row is
// emptied.
TEST_F(AlarmGridsTest, OverSpeedRowsAndAddressesAcrossALongList) {
    m_app->m_strGisServerUrl.clear();
    m_app->SetRegeoFetcher([](const std::string& url) {
        // The longitude is the vehicle's number: the address names it.
        const std::size_t at = url.find(".000000,31.000000");
        std::size_t from = at;
        while (from > 0 && std::isdigit(static_cast<unsigned char>(url[from - 1]))) --from;
        const std::string number = at == std::string::npos ? "?" : url.substr(from, at - from);
        return R"({"formatted_address":"road )" + number + R"(","province":"p"})";
    });
    {
        COverSpeedAlarmGrid fast, plain;
        Make(fast, 100);
        Make(plain, 101);
        plain.m_bPlainRows = true;
        constexpr int kCars = 1300;
        std::vector<CCarInfo> cars;
        for (int v = 0; v < kCars; ++v) {
            cars.push_back(Car(std::to_string(v), "沪E" + std::to_string(v)));
            cars.back().m_tmOverSpeedStart = At("2026-12-17 09:59:00") + v % 50;
            cars.back().m_dLng2 = v;
            cars.back().m_dLat2 = 31;
        }
        std::vector<int> hints(kCars);
        std::uint32_t seed = 31337;
        auto next = [&seed](std::uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        for (int round = 0; round < 6; ++round) {
            if (round % 2 == 1) {
                CCellID header(0, static_cast<int>(next(13)));
                fast.OnFixedRowClick(header);
                plain.OnFixedRowClick(header);
            }
            for (int v = 0; v < kCars; ++v) {
                CCarInfo& car = cars[static_cast<std::size_t>(v)];
                switch (next(6)) {
                case 0: car.m_strGpsTime = StrFormat("10:%02u:%02u", next(3), next(60)); break;
                case 1: car.m_nSpeed = static_cast<std::int16_t>(80 + next(40)); break;
                case 2: car.m_strLngText = StrFormat("121°%02u'", next(60)); break;
                default: break;
                }
                AlarmRecordFields fields;
                fields.Assign(car);
                fast.AddAlarm(fields, &hints[static_cast<std::size_t>(v)]);
                plain.AddAlarm(fields);
            }
            ASSERT_EQ(fast.GetRowCount(), kCars + 1);
            ASSERT_EQ(fast.GetSortColumn(), plain.GetSortColumn()) << round;
            for (int r = 0; r < fast.GetRowCount(); ++r) ASSERT_EQ(Row(fast, r), Row(plain, r)) << round << " row " << r;
        }
        plain.DestroyWindow();
        // Rows without an address service were emptied; with one, each row is
        // looked up at its vehicle's position.
        ASSERT_TRUE(PumpUntil([&] { return fast.GetQueuedCount() == 0; }));
        m_app->m_strGisServerUrl = "http://127.0.0.1:9/regeo";
        for (int v = 0; v < kCars; ++v) fast.AddAlarm(cars[static_cast<std::size_t>(v)]);
        auto looked = [&] {
            for (int r = 1; r < fast.GetRowCount(); ++r)
                if (fast.GetItemText(r, 5).empty()) return false;
            return fast.GetQueuedCount() == 0;
        };
        ASSERT_TRUE(PumpUntil(looked, 20000));
        std::map<std::string, int> byPlate;
        for (int v = 0; v < kCars; ++v) byPlate[cars[static_cast<std::size_t>(v)].m_strPlate] = v;
        for (int r = 1; r < fast.GetRowCount(); ++r)
            ASSERT_EQ(fast.GetItemText(r, 5), "road " + std::to_string(byPlate.at(fast.GetItemText(r, 2)))) << r;
        // Without the service again, every row reported is emptied.
        m_app->m_strGisServerUrl.clear();
        for (int v = 0; v < kCars; ++v) fast.AddAlarm(cars[static_cast<std::size_t>(v)]);
        auto emptied = [&] {
            for (int r = 1; r < fast.GetRowCount(); ++r)
                if (!fast.GetItemText(r, 4).empty() || !fast.GetItemText(r, 5).empty()) return false;
            return fast.GetQueuedCount() == 0;
        };
        ASSERT_TRUE(PumpUntil(emptied, 20000));
        fast.DestroyWindow();
    }
    m_app->SetRegeoFetcher(nullptr);
}

// The address worker takes the waiting rows lowest first after the one it took
// last, from the lowest again past the highest; a row reported again while its
// lookup runs is looked up again in its turn.
TEST_F(AlarmGridsTest, OverSpeedAddressesAreLookedUpInRowOrderAroundTheList) {
    std::mutex lock;
    std::condition_variable cond;
    int allowed = 1;
    std::vector<int> asked;  // the rows, by the latitude each position carries
    m_app->m_strGisServerUrl = "http://127.0.0.1:9/regeo";
    m_app->SetRegeoFetcher([&](const std::string& url) {
        std::unique_lock<std::mutex> g(lock);
        for (int row = 1; row <= 9; ++row)
            if (url.find(StrFormat(",%d.000000", 30 + row)) != std::string::npos) asked.push_back(row);
        cond.notify_all();
        cond.wait_for(g, std::chrono::seconds(5), [&] { return allowed > 0; });
        --allowed;
        return gbk::ToUtf8(R"({"formatted_address":"南京东路","province":"上海市"})");
    });
    auto askedCount = [&] {
        std::lock_guard<std::mutex> g(lock);
        return asked.size();
    };
    auto allow = [&](int n) {
        std::lock_guard<std::mutex> g(lock);
        allowed += n;
        cond.notify_all();
    };
    {
        COverSpeedAlarmGrid grid;
        Make(grid);
        std::vector<CCarInfo> cars;
        for (int v = 1; v <= 5; ++v) {
            cars.push_back(Car(std::to_string(v), "沪D" + std::to_string(v)));
            cars.back().m_dLat2 = 30 + v;  // row v
        }
        grid.AddAlarm(cars[0]);
        // Row 1's lookup is let through; rows 2 to 5 queue after it, and row 2's
        // lookup waits.
        ASSERT_TRUE(PumpUntil([&] { return askedCount() >= 1 && grid.GetQueuedCount() == 0; }));
        for (int v : {2, 3, 4, 5}) grid.AddAlarm(cars[static_cast<std::size_t>(v - 1)]);
        ASSERT_TRUE(PumpUntil([&] { return askedCount() >= 2; }));
        // While row 2 is looked up, rows 1 and 2 are reported again.
        grid.AddAlarm(cars[0]);
        grid.AddAlarm(cars[1]);
        allow(10);
        ASSERT_TRUE(PumpUntil([&] { return grid.GetQueuedCount() == 0 && askedCount() >= 7; }));
        {
            std::lock_guard<std::mutex> g(lock);
            // Row 2 again right after itself: its newer position was queued meanwhile.
            EXPECT_EQ(asked, (std::vector<int> {1, 2, 2, 3, 4, 5, 1}));
        }
        grid.DestroyWindow();
    }
    m_app->SetRegeoFetcher(nullptr);
}

TEST_F(AlarmGridsTest, MissingSoundFileIsNoFault) {
    CAlarmSound::SetPlayHook(nullptr);
    CAlarmSound sound;
    sound.m_strFolder = "/nonexistent/sound/";
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) sound.Play();
    // A play that waited for a device or read the folder again each time would
    // take seconds; the bound leaves room for a sanitized build on a busy machine
    // (100 plays took 52 ms there).
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    CAlarmSound::Shutdown();
}

}  // namespace

namespace {

TEST(AlarmViewRules, OverSpeedBands) {
    // Limit 90, unit 2 minutes: A below 120 s, B from 120 s (the warning), C from 180 s.
    struct Case {
        int seconds;
        bool atLimit;
        const char* text;
        COLORREF colour;
        bool warn;
    } cases[] = {
        {0, true, "A", 0x00FFFF, false},    {119, true, "A", 0x00FFFF, false}, {120, true, "B", 0x0000FF, true},
        {179, true, "B", 0x0000FF, true},   {180, true, "C", 0x0000C6, false}, {5000, false, "C", 0x0000C6, false},
        {30, false, "", 0xEEF6F4, false},
    };
    for (const Case& c : cases) {
        const auto band = CSuperSpeedView::BandOf(c.seconds, 2, c.atLimit);
        EXPECT_STREQ(band.text, c.text) << c.seconds;
        EXPECT_EQ(band.colour, c.colour) << c.seconds;
        EXPECT_EQ(band.warn, c.warn) << c.seconds;
    }
    const std::tuple<const char*, const char*, int> between[] = {
        {"26/12/17 10:00:00", "26/12/17 10:02:00", 120}, {"26/12/17 23:59:00", "26/12/18 00:01:00", 120},
        {"26/12/17 10:00:00", "26/12/17 10:00:00", 0},   {"26/12/17 10:00:00", "26/12/17 9:02:00", 0},
        {"", "26/12/17 10:02:00", 0},
    };
    for (auto [a, b, s] : between) EXPECT_EQ(CSuperSpeedView::SecondsBetween(a, b), s) << a << " " << b;
    CCarInfo car;
    car.m_strGpsDate = "20261217";
    car.m_strGpsTime = "10:02:00";
    EXPECT_EQ(CSuperSpeedView::CurrentText(car), "26/12/17 10:02:00");
    // Written over a kept start: nothing of a longer old text is left; a report
    // without a whole date leaves the start as it was.
    std::string kept = "25/01/01 23:59:59 and more of an older text";
    CSuperSpeedView::AssignCurrentText(kept, car);
    EXPECT_EQ(kept, "26/12/17 10:02:00");
    car.m_strGpsDate = "2026121";
    EXPECT_EQ(CSuperSpeedView::CurrentText(car), "");
    CSuperSpeedView::AssignCurrentText(kept, car);
    EXPECT_EQ(kept, "26/12/17 10:02:00");
}

TEST(AlarmViewRules, OutletDistance) {
    // 0.01 degree of latitude is about 1113.19 m: 1 km; a vehicle at the outlet: 0.
    EXPECT_NEAR(CCopyrightCarView::DistanceCentimetres(31.23, 121.47, 31.24, 121.47) / 100.0, 1113.19, 0.01);
    struct Case {
        double lat, lng, outletLat, outletLng;
        int km;
    } cases[] = {
        {31.23, 121.47, 31.23, 121.47, 0},   {31.23, 121.47, 31.24, 121.47, 1},
        {31.23, 121.47, 31.2479, 121.47, 1},  // 1.99 km
        {31.23, 121.47, 31.2481, 121.47, 2},  {31.23, 121.47, 0, 121.47, 0},  // an outlet without a position
    };
    for (const Case& c : cases) {
        CCarInfo car;
        car.m_dRawLat = c.lat;
        car.m_dRawLng = c.lng;
        car.m_dLat4 = c.outletLat;
        car.m_dLng4 = c.outletLng;
        EXPECT_EQ(CCopyrightCarView::DistanceKm(car), c.km) << c.outletLat;
    }
}

}  // namespace
