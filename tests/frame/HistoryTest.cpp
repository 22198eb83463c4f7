// History requests of the main frame: the backup reader, the playback dialog's
// checks and the temporary track links against the simulator.
#include "BackupTrackReader.h"
#include "ReportFile.h"
#include "ReportGate.h"
#include "TrackExportProgressDlg.h"
#include "TrackReportJob.h"
#include "CarInfo.h"
#include "ClientMessages.h"
#include "DesCipher.h"
#include "DocManager.h"
#include "FixedClock.h"
#include "GbkText.h"
#include "HttpClient.h"
#include "HistoryPlayDlg.h"
#include "CarClassTree.h"
#include "CheckCarTree.h"
#include "DateTimeCtrl.h"
#include "HistoryView.h"
#include "TrackReportDlg.h"
#include "HistorySockItem.h"
#include "MainFrame.h"
#include "MonitorSim.h"
#include "MapViews.h"
#include "MonitorViews.h"
#include "OrvekView.h"
#include "TGView.h"
#include "VirtualListGrid.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ResourceData.h"
#include "SimBackup.h"
#include "TempFolder.h"
#include "TimeText.h"
#include "WinApp.h"
#include "ListGrid.h"
#include "platform/DialogDriver.h"
#include "platform/ItemViewTestSupport.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Seen {
    std::string time, state, text;
    double lat = 0, lng = 0;
    int speed = 0, direction = 0;
    int mileage = 0;
};

std::vector<Seen> Read(const std::string& text, int start = 0, int end = 86400) {
    std::vector<Seen> out;
    CCarInfo car;
    CBackupTrackReader::ReadPoints(text, start, end, car, [&](const CCarInfo& c) {
        out.push_back({c.m_strGpsTime, c.m_strStateText, c.Dispatch().m_strExtraText, c.m_dRawLat, c.m_dRawLng, c.m_nSpeed,
                       c.m_nDirection, c.m_nListValue});
    });
    return out;
}

SimBackupPoint Point(int tod, BYTE state = 0, bool located = true) {
    SimBackupPoint p;
    p.timeOfDay = tod;
    p.state = state;
    p.located = located;
    p.lat = 31.25;
    p.lng = 121.5;
    p.speed = 42;
    p.direction = 270;
    p.mileage = 0x00012345;
    return p;
}

}  // namespace

TEST(BackupTrackReader, DecodesEveryFieldOfAUsedLine) {
    SimBackupPoint p = Point(9 * 3600 + 5 * 60 + 3);
    p.text = "到达站点";
    const auto seen = Read(SimBackupText({p}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].time, "09:05:03");
    EXPECT_NEAR(seen[0].lat, 31.25, 1e-4);
    EXPECT_NEAR(seen[0].lng, 121.5, 1e-4);
    EXPECT_EQ(seen[0].speed, 42);
    EXPECT_EQ(seen[0].direction, 270);
    EXPECT_EQ(seen[0].mileage, 0x12345);
    EXPECT_EQ(seen[0].state, "正常");
    // The text runs to the end of the line, its terminator included.
    EXPECT_EQ(seen[0].text, "到达站点\r");
}

TEST(BackupTrackReader, StateTextsByLocationAndStateBits) {
    struct Case {
        BYTE state;
        bool located;
        const char* text;
    } cases[] = {{0x00, true, "正常"}, {0x01, true, "熄火"}, {0x10, true, "断电"},
                 {0x11, true, "熄火"}, {0x00, false, "未定位"}, {0x11, false, "未定位"}};
    for (const Case& c : cases) {
        const auto seen = Read(SimBackupText({Point(100, c.state, c.located)}));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].state, c.text) << int(c.state) << c.located;
    }
}

TEST(BackupTrackReader, APositionByte0xFCKeepsThePreviousPosition) {
    SimBackupPoint first = Point(100), second = Point(200);
    std::string text = SimBackupText({first, second});
    // The second line's first position byte (characters 12-13) becomes FC.
    const std::size_t second_line = text.find("\r\n", text.find("\r\n") + 2) + 2;
    text[second_line + 12] = 'F';
    text[second_line + 13] = 'C';
    const auto seen = Read(text);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].state, "未定位");
    EXPECT_DOUBLE_EQ(seen[1].lat, seen[0].lat);
}

TEST(BackupTrackReader, LinesUsedByLengthPositionAndTime) {
    const std::string line = SimBackupLine(Point(3600));  // 48 + separator + CR LF = 51
    ASSERT_EQ(line.size(), 51u);
    struct Case {
        const char* name;
        std::string text;
        int start, end;
        std::size_t points;
    } cases[] = {
        {"header skipped", line + line, 0, 86400, 1},
        {"CR LF: the lone LF lines are skipped", "H\r\n" + line + line, 0, 86400, 2},
        {"LF only", "H\n" + std::string(line, 0, 49) + "\n", 0, 86400, 1},
        // 48 characters counting the terminator: used; 47: skipped.
        {"exactly 48 with its terminator", "H\n" + std::string(line, 0, 47) + "\n", 0, 86400, 1},
        // Its text-flag pair holds the terminator: no text is read beyond the line.
        {"exactly 48, then a short line", "H\n" + std::string(line, 0, 47) + "\nx", 0, 86400, 1},
        {"47 with its terminator", "H\n" + std::string(line, 0, 46) + "\n", 0, 86400, 0},
        {"last line without terminator", "H\r\n" + std::string(line, 0, 49), 0, 86400, 0},
        {"one byte", "H", 0, 86400, 0},
        {"empty", "", 0, 86400, 0},
        {"start time is inside", "H\r\n" + line, 3600, 7200, 1},
        {"end time is outside", "H\r\n" + line, 0, 3600, 0},
        {"non-digit time", "H\r\n" + std::string("ZZ") + line.substr(2), 0, 86400, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text, c.start, c.end).size(), c.points) << c.name;
}

TEST(BackupTrackReader, NonHexPairsReadAsFF) {
    std::string line = SimBackupLine(Point(10));
    line[28] = 'G';  // speed's high byte
    const auto seen = Read("H\r\n" + line);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].speed, static_cast<std::int16_t>(0xFF2A));
}

TEST(BackupTrackReader, TimeOfDayAndSafeNames) {
    EXPECT_EQ(CBackupTrackReader::TimeOfDay("20240301090503"), 9 * 3600 + 5 * 60 + 3);
    EXPECT_EQ(CBackupTrackReader::TimeOfDay("20240301"), -1);
    EXPECT_TRUE(CBackupTrackReader::IsSafeName("13800000001"));
    for (const char* bad : {"", "..", "a/b", "a\\b", "../x", "x\x01", "C:x"})
        EXPECT_FALSE(CBackupTrackReader::IsSafeName(bad)) << bad;
}

TEST(BackupTrackReader, ReadsOnlyTheVehiclesEntryFromTheArchive) {
    TempFolder dir;
    const std::string text = SimBackupText({Point(10), Point(20)});
    ASSERT_TRUE(SimWriteBackupZip(dir.File("V1.zip"), "V1", text));
    std::string loaded;
    ASSERT_TRUE(CBackupTrackReader::LoadEntry(dir.File("V1.zip"), "V1", loaded));
    EXPECT_EQ(loaded, text);
    // An archive whose entry has another name, or climbs out of the folder, gives nothing,
    // and nothing is written beside it.
    ASSERT_TRUE(SimWriteBackupZip(dir.File("V2.zip"), "../V2", text));
    EXPECT_FALSE(CBackupTrackReader::LoadEntry(dir.File("V2.zip"), "V2", loaded));
    EXPECT_FALSE(CBackupTrackReader::LoadEntry(dir.File("V1.zip"), "../V1", loaded));
    EXPECT_FALSE(CBackupTrackReader::LoadEntry(dir.File("none.zip"), "V1", loaded));
    EXPECT_FALSE(std::filesystem::exists(dir.File("V1")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()).parent_path() / "V2"));
}

// The simulator's archives for the archive server: one per vehicle and day of the
// month, in the day folders the backup tool fetches, each readable as a backup.
TEST(BackupTrackReader, ReadsTheSimulatorsMonthOfArchives) {
    TempFolder dir;
    struct Case {
        int year, month, days;
    };
    for (const Case& c : {Case{2024, 2, 29}, Case{2023, 2, 28}, Case{2026, 11, 30}, Case{2026, 12, 31}}) {
        const std::string folder = dir.File(std::to_string(c.year) + "-" + std::to_string(c.month));
        ASSERT_EQ(SimWriteMonthArchives(folder, {"31A10000", "31A10001"}, c.year, c.month, 3600), 2 * c.days);
        char last[32], after[32];
        std::snprintf(last, sizeof last, "/%04d/%02d/%02d/31A10001.zip", c.year, c.month, c.days);
        std::snprintf(after, sizeof after, "/%04d/%02d/%02d", c.year, c.month, c.days + 1);
        std::string loaded;
        EXPECT_TRUE(CBackupTrackReader::LoadEntry(folder + last, "31A10001", loaded)) << last;
        EXPECT_EQ(std::count(loaded.begin(), loaded.end(), '\n'), 25) << last;  // the header and 24 points
        EXPECT_FALSE(std::filesystem::exists(folder + after)) << after;
    }
    EXPECT_EQ(SimWriteMonthArchives(dir.File("bad"), {"V1"}, 2026, 13, 3600), -1);
}

TEST(HistoryPlayDlg, ChecksOfOk) {
    EnsureUi();
    auto at = [](int day, int h, int m, int s) { return CTime(2024, 3, day, h, m, s); };
    struct Case {
        const char* name;
        CTime start, end;
        int source, pps;
        const char* message;
    } cases[] = {
        {"end before start", at(1, 10, 0, 0), at(1, 9, 0, 0), 0, 2, "选择回放的时间有错误，请重新设置后再试！"},
        {"local across midnight", at(1, 23, 0, 0), at(2, 1, 0, 0), 1, 2,
         "本地备份的数据历史回放时间范围必须在同一天时间内，请重新设置后再试!"},
        {"local whole day", at(1, 0, 0, 0), at(1, 23, 59, 59), 1, 2, ""},
        {"speed 0", at(1, 9, 0, 0), at(1, 10, 0, 0), 1, 0, "请确认回放速度每秒钟点数在1－10之间!"},
        {"speed 11", at(1, 9, 0, 0), at(1, 10, 0, 0), 1, 11, "请确认回放速度每秒钟点数在1－10之间!"},
        {"speed 10", at(1, 9, 0, 0), at(1, 10, 0, 0), 1, 10, ""},
        {"server without application", at(1, 9, 0, 0), at(3, 10, 0, 0), 0, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CHistoryPlayDlg::CheckParams(c.start, c.start, c.end, c.end, c.source, c.pps), c.message) << c.name;
}

TEST(HistoryPlayDlg, IntervalFromPointsPerSecond) {
    EnsureUi();
    struct Case {
        int pps, ms;
    } cases[] = {{3, 333}, {10, 100}, {1, 1000}};
    for (const Case& c : cases) {
        CHistoryPlayDlg dlg;
        dlg.m_nInterval = 1000 / c.pps;
        std::string start, end;
        int ms = 0;
        dlg.GetPlayParams(start, end, ms);
        EXPECT_EQ(ms, c.ms);
        EXPECT_EQ(start.size(), 14u);
    }
    CHistoryPlayDlg dlg;
    dlg.SetTimeAround(CTime(2024, 3, 1, 9, 0, 0), CTime(2024, 3, 1, 10, 0, 0));
    std::string start, end;
    int ms = 0;
    dlg.m_nInterval = 40;
    dlg.GetPlayParams(start, end, ms);
    EXPECT_EQ(start, "20240301085500");
    EXPECT_EQ(end, "20240301100001");
    EXPECT_EQ(ms, 100);
}

namespace {

class HistoryFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc"));
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/history.rc"));
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/playback.rc"));
        InstallMapViews(nullptr);
        RegisterMonitorViews();
    }
    void SetUp() override {
        SimConfig config;
        config.fleetSize = 3;
        config.intervalMs = 200;
        config.key = CDesCipher::GetLinkKey();
        m_sim = std::make_unique<CMonitorSim>(config);
        ASSERT_TRUE(m_sim->Start());
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = m_dir.Path();
        m_app->m_strConfigFile = "config.dat";
        m_dir.Write("mapabc_60.zip", "");
        m_app->SetUpdateListFetcher([](const std::string&) { return std::string(); });
        auto server = std::make_unique<CServerInfo>();
        server->m_strName = "sim";
        server->m_strIP = "127.0.0.1";
        server->m_nPort = m_sim->GetPort();
        m_app->m_vecServers.push_back(std::move(server));
        m_app->m_arrServerNames = {"sim"};
        m_app->SelectServer("sim", FALSE);
        m_app->m_strFunctionType = "MAIN";
        m_app->m_strUserName = "admin";
        m_app->m_strPassword = "admin";
        m_app->m_nWndCount = 4;
        m_app->RegisterDocTemplates();
        m_frame = new CMainFrame;
        ASSERT_TRUE(m_frame->LoadFrame(129, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_app->m_pMainWnd = m_frame;
        ASSERT_TRUE(PumpUntil([&] { return g_bCarListReady && m_frame->m_SocketManager.GetCarCount() == 3; }, 8000));
    }
    void TearDown() override {
        m_app->m_pMainWnd = nullptr;
        if (m_frame) m_frame->DestroyWindow();
        m_app->JoinAppThread();
        AfxGetDocManager()->RemoveAll();
        m_app.reset();
        AfxSetMessageBoxHook(nullptr);
        m_sim->Stop();
    }
    std::string FirstPlate() { return m_sim->Fleet().Vehicles().front().plate; }
    // The range replayed in the plate's vehicle window as a page's playback link asks
    // for it: the window once its transfer has ended, null when it did not.
    COrvekView* ReplayInVehicleWindow(const std::string& plate, const char* from, const char* to) {
        m_frame->PlaybackVehicle(plate, from, to);
        auto* view = dynamic_cast<COrvekView*>(m_frame->FindView(plate));
        if (!view || !PumpUntil([&] { return view->m_bTrackReady != FALSE; }, 15000)) return nullptr;
        return view;
    }

    // Whether the track playback window's transfer has ended with points in it.
    bool TrackIn(CHistoryView* view) {
        return PumpUntil([&] { return view->GetPointCount() > 0 && !view->IsWaiting(); }, 15000);
    }
    // "轨迹回放窗口" opened for the plate: the window once its track is in, null when
    // it did not come.
    CHistoryView* OpenPlaybackWindow(const std::string& plate) {
        m_frame->SetHistoryPlate(plate);
        m_frame->OpenView("轨迹回放窗口", FALSE);
        auto* view = dynamic_cast<CHistoryView*>(m_frame->FindView("轨迹回放窗口"));
        return view && TrackIn(view) ? view : nullptr;
    }

    // A track report dialog's second step: "取消" once a message box came (the
    // dialog stayed open), or after 5 s without one.
    CDialogDriver::Then CancelAfterABox() {
        return [this, started = std::chrono::steady_clock::now()](CWnd* dlg) {
            if (m_boxes.empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) return false;
            ClickDlgItem(dlg, 1361);
            return true;
        };
    }
    TempFolder m_dir;
    std::unique_ptr<CMonitorSim> m_sim;
    std::unique_ptr<COrvekApp> m_app;
    CMainFrame* m_frame = nullptr;
    std::vector<std::string> m_boxes;
};

}  // namespace

TEST_F(HistoryFrameTest, TrackLinksAreListedUntilTheirWindowIsDone) {
    const std::string plate = FirstPlate();
    EXPECT_EQ(m_frame->GetCarIdByPlate(plate), m_sim->Fleet().Vehicles().front().id);
    // A plate the table does not know opens no link and sends nothing.
    EXPECT_FALSE(m_frame->SendHistoryTrackReq("沪X00000", "20240301000000", "20240301010000", 0));
    EXPECT_EQ(m_frame->m_listHistorySock.size(), 0u);
    ASSERT_TRUE(m_frame->SendHistoryTrackReq(plate, "20240301000000", "20240301010000", 0));
    ASSERT_TRUE(m_frame->SendHistoryTrackReq(plate, "20240302000000", "20240302010000", 60));
    ASSERT_EQ(m_frame->m_listHistorySock.size(), 2u);
    CHistorySockItem* second = m_frame->m_listHistorySock.back().get();
    EXPECT_TRUE(PumpUntil([&] { return m_sim->GetTrackRequests() == 2; }, 5000));
    // The first "done" for the plate frees the older link only.
    EXPECT_EQ(m_frame->FreeHistorySocket(plate, FALSE), 1);
    ASSERT_EQ(m_frame->m_listHistorySock.size(), 1u);
    EXPECT_EQ(m_frame->m_listHistorySock.front().get(), second);
    EXPECT_EQ(second->m_strCarId, m_sim->Fleet().Vehicles().front().id);
    // Disconnecting frees the rest; the main link's loss of a history link never
    // makes the frame reconnect.
    const int logins = m_sim->GetLogins();
    m_frame->SendMessage(WM_COMMAND, ID_DISCONNECT, 0);
    EXPECT_TRUE(m_frame->m_listHistorySock.empty());
    PumpFor(300);
    EXPECT_EQ(m_sim->GetLogins(), logins);
}

TEST_F(HistoryFrameTest, LastPositionLinksAreFreedOnceTheServerClosedThem) {
    ASSERT_TRUE(m_frame->SendHistoryTrackReq(FirstPlate()));
    EXPECT_EQ(m_frame->m_listPositionLinks.size(), 1u);
    EXPECT_TRUE(PumpUntil([&] {
        m_frame->SweepPositionLinks();
        return m_frame->m_listPositionLinks.empty();
    }, 5000));
    EXPECT_FALSE(m_frame->SendHistoryTrackReq("沪X00000"));
    EXPECT_TRUE(m_frame->m_listPositionLinks.empty());
}

TEST_F(HistoryFrameTest, OfflineLinkAnswersNoVehicleId) {
    m_frame->SendMessage(WM_COMMAND, ID_DISCONNECT, 0);
    EXPECT_EQ(m_frame->GetCarIdByPlate(FirstPlate()), "");
    EXPECT_FALSE(m_frame->SendHistoryTrackReq(FirstPlate(), "20240301000000", "20240301010000", 0));
}

TEST(TrackReportJob, FileNames) {
    struct Case {
        const char *folder, *plate;
        int format;
        const char* name;
    } cases[] = {
        {"rep", "P", 0, "rep\\P_20240301.csv"},
        {"rep\\", "P", 1, "rep\\P_20240301.html"},
        {"rep", "P", 2, "rep\\P_20240301"},
        {"/tmp/r/", "沪A1", 0, "/tmp/r/沪A1_20240301.csv"},
        {"rep", "..\\..\\x", 0, "rep\\.._.._x_20240301.csv"},
        {"rep", "a/b", 0, "rep\\a_b_20240301.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTrackReportJob::ReportFileName(c.folder, c.plate, "20240301000000", c.format), c.name) << c.plate;
}

TEST(ReportGate, AnyThreadReleasesAndCancelEndsTheWaits) {
    CReportGate gate;
    ASSERT_TRUE(gate.Acquire());
    std::atomic<int> got {0};
    std::thread waiter([&] { got = gate.Acquire() ? 1 : 2; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(got.load(), 0);
    std::thread([&] { gate.Release(); }).join();
    waiter.join();
    EXPECT_EQ(got.load(), 1);
    std::thread cancelled([&] { got = gate.Acquire() ? 1 : 2; });
    gate.Cancel();
    cancelled.join();
    EXPECT_EQ(got.load(), 2);
}

namespace {

class ReportJobTest : public HistoryFrameTest {
protected:
    void SetUp() override {
        HistoryFrameTest::SetUp();
        CReportFile::SetQuiet(TRUE);
        m_frame->m_nReportFilePauseMs = 0;
        const SimVehicle& v = m_sim->Fleet().Vehicles().front();
        m_vehicle = {v.plate, v.id};
    }
    void TearDown() override {
        CReportFile::SetQuiet(FALSE);
        HistoryFrameTest::TearDown();
    }
    static std::list<std::pair<std::string, std::string>> Days(int count) {
        std::list<std::pair<std::string, std::string>> days;
        for (int d = 1; d <= count; ++d) {
            char day[16];
            std::snprintf(day, sizeof day, "202403%02d", d);
            // Two hours a day keep the transfers short.
            days.emplace_back(std::string(day) + "080000", std::string(day) + "095959");
        }
        return days;
    }
    bool AllDone() { return m_frame->m_nReportDone >= m_frame->m_nReportTotal && m_frame->m_mapReportJobs.empty(); }
    // File names are GBK in the program and UTF-8 on disk.
    std::filesystem::path File(int day, const char* ext = ".csv") {
        char name[16];
        std::snprintf(name, sizeof name, "202403%02d", day);
        return paths::ToFsPath(m_dir.Path() + "/" + m_vehicle.first + "_" + name + ext);
    }
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::filesystem::path Part(std::filesystem::path file) { return file += ".part"; }

    std::pair<std::string, std::string> m_vehicle;
};

}  // namespace

TEST_F(ReportJobTest, ThreeDaysWriteThreeCompleteFiles) {
    m_frame->StartReportJobs({m_vehicle}, Days(3), m_dir.Path(), 0, 60);
    EXPECT_EQ(m_frame->m_nReportTotal, 3);
    ASSERT_TRUE(PumpUntil([&] { return AllDone(); }, 20000));
    EXPECT_EQ(m_frame->m_nReportFailed, 0);
    for (int d = 1; d <= 3; ++d) {
        const std::string text = Read(File(d));
        // Two hours at a point a minute, after the summary and the column line.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7 + 1 + 120) << d;
        EXPECT_NE(text.find(m_vehicle.first), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(Part(File(d))));
    }
    EXPECT_FALSE(m_frame->m_csReport.IsTaken());
    // A second later the window says where the files are, as paths are written
    // here: '/' between the parts, no separator after the folder.
    ASSERT_TRUE(PumpUntil([&] { return m_frame->ReportProgress()->GetStatusText().find("任务已完成") != std::string::npos; }, 3000));
    const std::string status = m_frame->ReportProgress()->GetStatusText();
    const std::string folder = m_dir.Path().back() == '/' ? m_dir.Path().substr(0, m_dir.Path().size() - 1) : m_dir.Path();
    EXPECT_NE(status.find("文件保存到" + folder), std::string::npos) << status;
    EXPECT_EQ(status.find('\\'), std::string::npos) << status;
}

TEST_F(ReportJobTest, AResetMidwayLeavesNoFileClaimingToBeComplete) {
    m_sim->SetTrackResetAfter(20);
    m_frame->StartReportJobs({m_vehicle}, Days(2), m_dir.Path(), 1, 60);
    ASSERT_TRUE(PumpUntil([&] { return AllDone(); }, 20000));
    EXPECT_EQ(m_frame->m_nReportFailed, 2);
    for (int d = 1; d <= 2; ++d) {
        EXPECT_FALSE(std::filesystem::exists(File(d, ".html"))) << d;
        EXPECT_FALSE(std::filesystem::exists(Part(File(d, ".html")))) << d;
    }
    ASSERT_TRUE(PumpUntil([&] { return m_frame->ReportProgress()->GetStatusText().find("2个任务未能导出") != std::string::npos; }, 3000));
    // The gate was given back: the next job runs and writes.
    m_sim->SetTrackResetAfter(0);
    m_frame->StartReportJobs({m_vehicle}, Days(1), m_dir.Path(), 1, 60);
    ASSERT_TRUE(PumpUntil([&] { return AllDone(); }, 20000));
    EXPECT_TRUE(std::filesystem::exists(File(1, ".html")));
}

TEST_F(ReportJobTest, JobsExpandDaysTimesVehiclesAndAServerGoneFailsEachOnce) {
    std::vector<std::pair<std::string, std::string>> vehicles;
    for (const SimVehicle& v : m_sim->Fleet().Vehicles()) vehicles.emplace_back(v.plate, v.id);
    m_sim->Stop();
    m_frame->StartReportJobs(vehicles, Days(2), m_dir.Path(), 0, 300);
    EXPECT_EQ(m_frame->m_nReportTotal, 6);
    ASSERT_TRUE(PumpUntil([&] { return AllDone(); }, 20000));
    EXPECT_EQ(m_frame->m_nReportDone, 6);
    EXPECT_EQ(m_frame->m_nReportFailed, 6);
    EXPECT_TRUE(m_frame->m_listReportSock.empty());
}

// The status bar's "监控" count is the number of vehicle windows open, whatever
// opened or closed them; other windows do not count.
TEST_F(HistoryFrameTest, TheWindowCountFollowsTheVehicleWindowsThatAreOpen) {
    CStatusBar& sb = m_frame->m_wndStatusBar;
    auto shows = [&](const char* count) { return PumpUntil([&] { return sb.GetPaneText(5) == count; }, 3000); };
    const auto& fleet = m_sim->Fleet().Vehicles();
    m_frame->OpenView("运营状况", FALSE);
    m_frame->OpenView("在线地图", FALSE);
    EXPECT_TRUE(shows("0")) << sb.GetPaneText(5);
    m_frame->OpenView(fleet[0].plate, TRUE);
    EXPECT_TRUE(shows("1")) << sb.GetPaneText(5) << (m_boxes.empty() ? "" : " " + m_boxes.back());
    m_frame->OpenView(fleet[1].plate, TRUE);
    m_frame->OpenView(fleet[1].plate, TRUE);  // the open one is activated
    EXPECT_TRUE(shows("2")) << sb.GetPaneText(5);
    EXPECT_EQ(m_app->m_nCarWndCount, 2);
    m_frame->FindFrameByTitle(fleet[0].plate)->SendMessage(WM_CLOSE);
    EXPECT_TRUE(shows("1")) << sb.GetPaneText(5);
    m_frame->SendMessage(WM_COMMAND, 32775, 0);  // "关闭全部窗口"
    EXPECT_TRUE(shows("0")) << sb.GetPaneText(5);
    EXPECT_EQ(m_app->m_nCarWndCount, 0);
}


TEST_F(HistoryFrameTest, ATrackFromTheSimulatorIsListedInTheTrackList) {
    const std::string plate = FirstPlate();
    m_frame->OpenView(plate, TRUE);
    auto* view = dynamic_cast<COrvekView*>(m_frame->FindView(plate));
    ASSERT_NE(view, nullptr) << (m_boxes.empty() ? "" : m_boxes.back());
    // Ten minutes at a point a minute: eleven points.
    ASSERT_TRUE(m_frame->SendHistoryTrackReq(plate, "20240301080000", "20240301081000", 60));
    view->SendMessage(WM_HISTORY_MODE, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return view->m_vecTrack.size() == 11; }, 10000));
    // The places come from the simulator's reverse geocoding of the demo city.
    m_app->m_strGisServerUrl = "http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/v3/geocode/regeo";
    m_app->SetRegeoFetcher([](const std::string& url) {
        CHttpClient http;
        http.SetConnectTimeout(2000);
        http.SetTotalTimeout(5000);
        HttpReply reply;
        return http.Get(url, reply) && reply.status == 200 ? reply.body : std::string();
    });
    ASSERT_TRUE(m_app->OpenTrackGridView(plate + "_列表"));
    CView* found = nullptr;
    ASSERT_TRUE(m_app->IsOpenView(plate + "_列表", &found, nullptr));
    auto* list = dynamic_cast<CTGView*>(found);
    ASSERT_NE(list, nullptr);
    // The rows come in as the places are looked up, then the slider goes.
    EXPECT_TRUE(list->IsShowingProgress());
    ASSERT_TRUE(PumpUntil([&] { return list->GetShownRows() == 11 && !list->IsShowingProgress(); }, 10000));
    const auto first = list->GetGrid()->GetRowCells(1);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0].text, "20240301");
    EXPECT_EQ(first[1].text, "08:00:00");
    EXPECT_EQ(list->GetGrid()->GetRowCells(11)[1].text, "08:10:00");
    EXPECT_EQ(first[6].text.rfind("上海市上海市", 0), 0u) << first[6].text;
    if (const char* shot = std::getenv("ORVEK_TRACK_LIST_SHOT")) {
        // A picture of the window for tools/screenshots/history-screenshots.sh.
        m_frame->MoveWindow(0, 0, 1280, 720);
        m_frame->ShowWindow(SW_SHOW);
        PumpFor(1500);
        CBitmap picture;
        if (m_frame->CaptureClient(picture)) picture.SaveBmp(shot);
    }
    // "保存数据" with the link up: the summary, the column line and eleven rows.
    const std::string saved = m_dir.Path() + "/list";
    ASSERT_TRUE(list->SaveToFile(saved));
    const std::string text = m_dir.Read("list.csv");
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.rfind("公司,", 0), 0u);
    EXPECT_NE(text.find("\r\n\r\n日期,时间,状态,速度(km/h),是否超速,里程(km),地址,路口\r\n20240301,08:00:00,"),
              std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7 + 1 + 11);
    // With the link down there is no summary, and no gap of zero bytes either.
    m_frame->m_SocketManager.StopLink();
    ASSERT_TRUE(list->SaveToFile(saved + ".csv"));
    EXPECT_EQ(m_dir.Read("list.csv").rfind("日期,时间,", 0), 0u);
}

TEST_F(HistoryFrameTest, PlaybackDialogByClicksAndKeys) {
    m_app->m_nMaxHistoryHours = 48;  // [BACKUPTIME] MAXHOUR's default
    struct Case {
        const char* name;
        std::function<void(CWnd*)> act;
        int expected;
        int interval;
        const char* box;
    } cases[] = {
        {"fast, then a click on 回放",
         [](CWnd* dlg) {
             ClickDlgItem(dlg, 1250);
             EXPECT_EQ(dlg->GetDlgItem(1242)->GetWindowText(), "6");
             ClickDlgItem(dlg, IDOK);
         },
         IDOK, 166, ""},
        {"slow, then Enter",
         [](CWnd* dlg) {
             ClickDlgItem(dlg, 1251);
             ClickDlgItem(dlg, 1327);
             KeyInDlgItem(dlg, 1242, Qt::Key_Return);
         },
         IDOK, 500, ""},
        {"eleven points a second are refused",
         [](CWnd* dlg) {
             dlg->GetDlgItem(1242)->SetWindowText("11");
             ClickDlgItem(dlg, IDOK);
         },
         IDCANCEL, 0, "请确认回放速度每秒钟点数在1－10之间!"},
        {"the backup source opens the folder box",
         [](CWnd* dlg) {
             EXPECT_FALSE(dlg->GetDlgItem(1334)->IsWindowEnabled());
             ClickDlgItem(dlg, 1337);
             EXPECT_TRUE(dlg->GetDlgItem(1334)->IsWindowEnabled());
             EXPECT_TRUE(dlg->GetDlgItem(1335)->IsWindowEnabled());
             ClickDlgItem(dlg, IDCANCEL);
         },
         IDCANCEL, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        CDialogDriver driver("回放历史数据", c.act, [&, started = std::chrono::steady_clock::now()](CWnd* dlg) {
            if (m_boxes.empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) return false;
            dlg->PostMessage(WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        ASSERT_TRUE(driver.Start());
        CHistoryPlayDlg dlg(m_frame);
        dlg.SetPlate("沪A10000");
        EXPECT_EQ(dlg.DoModal(), c.expected);
        EXPECT_TRUE(driver.m_bActed);
        if (c.expected == IDOK) {
            std::string start, end;
            int ms = 0;
            dlg.GetPlayParams(start, end, ms);
            EXPECT_EQ(ms, c.interval);
        }
        if (*c.box) EXPECT_EQ(m_boxes, std::vector<std::string> {c.box});
        else EXPECT_TRUE(m_boxes.empty());
    }
}

// Cancels a report dialog still open 5 s after the act (a box kept it open), so a
// failing case fails instead of waiting for ever.
static std::function<bool(CWnd*)> CancelWhenStuck() {
    return [started = std::chrono::steady_clock::now()](CWnd* dlg) {
        if (std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) return false;
        ClickDlgItem(dlg, 1361);
        return true;
    };
}

// A map view's report is one job over the view's whole range, however many days it
// spans: one file, named after the range's first day, with every point of the range.
TEST_F(ReportJobTest, AMapViewsReportIsOneFileForItsWholeRange) {
    struct Case {
        const char* name;
        std::string from, to;
        int radio;  // the interval chosen in the dialog: 0 keeps the map view's ten seconds
        int points;
    } cases[] = {
        {"within a day", "20240301080000", "20240301095959", 0, 720},
        {"across midnight", "20240301230000", "20240302005959", 0, 720},
        {"three days", "20240301080000", "20240303095959", 1329, 600},  // 50 hours at five minutes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        CDialogDriver driver(
            "轨迹报表",
            [&](CWnd* dlg) {
                dlg->GetDlgItem(1330)->SetWindowText(folder.Path().c_str());
                if (c.radio) ClickDlgItem(dlg, c.radio);
                ClickDlgItem(dlg, 1362);
            },
            CancelWhenStuck());
        ASSERT_TRUE(driver.Start());
        m_frame->ShowTrackReport(m_vehicle.first, m_vehicle.second, c.from, c.to);
        EXPECT_EQ(m_frame->m_nReportTotal, 1);
        ASSERT_TRUE(PumpUntil([&] { return AllDone(); }, 30000));
        EXPECT_EQ(m_frame->m_nReportFailed, 0);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(paths::ToFsPath(folder.Path())))
            files.push_back(entry.path().filename().string());
        const std::string name = gbk::ToUtf8(m_vehicle.first) + "_" + c.from.substr(0, 8) + ".csv";
        EXPECT_EQ(files, std::vector<std::string> {name});
        const std::string text = Read(paths::ToFsPath(folder.Path() + "/" + m_vehicle.first + "_" + c.from.substr(0, 8) + ".csv"));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7 + 1 + c.points);
    }
}

// "轨迹报表" by clicks: the checks of "导出数据" in their order, each keeping the
// dialog open with its box, and what the frame reads after OK.
TEST_F(HistoryFrameTest, TrackReportDialogChecksAndResults) {
    const std::string plate = FirstPlate(), id = m_sim->Fleet().Vehicles().front().id;
    struct Case {
        const char* name;
        std::string preset, start, end;
        std::function<void(CWnd*)> act;  // before the click on "导出数据"
        int expected;
        const char* box;
        int interval;
        std::size_t days;
    };
    auto folder = [this](CWnd* dlg) { dlg->GetDlgItem(1330)->SetWindowText(m_dir.Path().c_str()); };
    const Case cases[] = {
        {"one day, the defaults", plate, "20240301080000", "20240301100000", folder, IDOK, "", 60, 1},
        // Nine days: the end's own day holds nothing.
        {"ten calendar days exactly", plate, "20240501000000", "20240510000000", folder, IDOK, "", 60, 9},
        {"one second more", plate, "20240501000000", "20240510000001", folder, IDCANCEL, "历史数据时间不能超过10天！", 0, 0},
        {"end equal to start", plate, "20240301080000", "20240301080000", folder, IDCANCEL,
         "选择回放的时间有错误，请重新设置后再试！", 0, 0},
        {"a time before eight in the morning", plate, "20240301030000", "20240301040000", folder, IDOK, "", 60, 1},
        {"a folder that is not there", plate, "20240301080000", "20240301100000",
         [this](CWnd* dlg) { dlg->GetDlgItem(1330)->SetWindowText((m_dir.Path() + "/none").c_str()); }, IDCANCEL,
         "保存文件的路径无效,请确认后在试!", 0, 0},
        {"a plate without a vehicle", "沪X00000", "20240301080000", "20240301100000", folder, IDCANCEL,
         "车辆查找失败，Failed Find CarName is:沪X00000,", 0, 0},
        {"nothing ticked", "", "20240301080000", "20240301100000", folder, IDCANCEL,
         "请选择要导出轨迹报表的车辆!", 0, 0},
        {"five minutes and HTML", plate, "20240301080000", "20240301100000",
         [&](CWnd* dlg) {
             folder(dlg);
             ClickDlgItem(dlg, 1329);
             ClickDlgItem(dlg, 1338);
             ClickDlgItem(dlg, 1422);
         },
         IDOK, "", 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        CDialogDriver driver(
            "轨迹报表",
            [&](CWnd* dlg) {
                c.act(dlg);
                ClickDlgItem(dlg, 1362);
            },
            CancelAfterABox());
        ASSERT_TRUE(driver.Start());
        g_bExportLngLat = 0;
        CTrackReportDlg dlg(m_frame);
        dlg.m_strPresetPlate = c.preset;
        dlg.SetTimeRange(c.start, c.end);
        EXPECT_EQ(dlg.DoModal(), c.expected);
        EXPECT_TRUE(driver.m_bActed);
        if (*c.box) EXPECT_EQ(m_boxes, std::vector<std::string>{c.box});
        else EXPECT_TRUE(m_boxes.empty());
        if (c.expected != IDOK) continue;
        EXPECT_EQ(dlg.m_vecVehicles, (std::vector<std::pair<std::string, std::string>>{{plate, id}}));
        EXPECT_EQ(dlg.m_wInterval, c.interval);
        ASSERT_EQ(dlg.GetDays().size(), c.days);
        EXPECT_EQ(dlg.GetDays().front().first, c.start);
        if (c.days == 1) EXPECT_EQ(dlg.GetDays().back().second, c.end);
        EXPECT_EQ(dlg.m_strPath, m_dir.Path());
        EXPECT_EQ(dlg.m_nFormat, c.interval == 300 ? 1 : 0);
        EXPECT_EQ(g_bExportLngLat, c.interval == 300 ? 1 : 0);
    }
}

// The first report proposes a folder of this user that exists (the documents
// folder, made when missing), and the next one proposes the folder the last used.
TEST_F(HistoryFrameTest, TrackReportDialogProposesAnExistingFolderThenTheLastOneUsed) {
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", m_dir.File("home").c_str(), 1);
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    setenv("XDG_CONFIG_HOME", m_dir.File("home/.config").c_str(), 1);
    g_strReportFolder.clear();
    const std::string plate = FirstPlate();
    const std::string typed = m_dir.File("typed");
    std::filesystem::create_directories(typed);
    std::vector<std::string> proposed;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_boxes.clear();
        CDialogDriver driver(
            "轨迹报表",
            [&](CWnd* dlg) {
                proposed.push_back(dlg->GetDlgItem(1330)->GetWindowText());
                if (run == 0) dlg->GetDlgItem(1330)->SetWindowText(typed.c_str());
                ClickDlgItem(dlg, 1362);
            },
            CancelAfterABox());
        ASSERT_TRUE(driver.Start());
        CTrackReportDlg dlg(m_frame);
        dlg.m_strPresetPlate = plate;
        dlg.SetTimeRange("20240301080000", "20240301100000");
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(m_boxes.empty());
    }
    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_EQ(proposed[0], m_dir.File("home/Documents"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.File("home/Documents")));
    EXPECT_EQ(proposed[1], typed);
    g_strReportFolder.clear();
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
    if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(HistoryFrameTest, TrackReportDialogPresetsByEditionAndCaller) {
    // The dialog's range is today from midnight to now: in a day's first second that
    // range is empty and refused, so the day is the test's.
    const FixedClock clock(2026, 12, 17, 23, 59, 58);
    struct Case {
        const char* name;
        const char* edition;
        bool shortInterval;
        std::vector<std::string> labels;
        int interval;
    } cases[] = {
        {"a minute by default", "MAIN", false, {"10秒", "30秒", "1分钟", "5分钟"}, 60},
        {"ten seconds for a map view's report", "MAIN", true, {"10秒", "30秒", "1分钟", "5分钟"}, 10},
        {"five minutes and up in the RENT edition", "RENT", true, {"5分钟", "10分钟", "20分钟", "30分钟"}, 300},
    };
    const std::string plate = FirstPlate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_strFunctionType = c.edition;
        std::vector<std::string> labels;
        bool presetShown = false, treeHidden = false, listHidden = false;
        CDialogDriver driver("轨迹报表", [&](CWnd* dlg) {
            for (int id : {1250, 1251, 1327, 1329}) labels.push_back(dlg->GetDlgItem(id)->GetWindowText());
            presetShown = dlg->GetDlgItem(1382)->GetWindowText() == plate && (dlg->GetDlgItem(1382)->GetStyle() & WS_VISIBLE);
            treeHidden = !(dlg->GetDlgItem(CTrackReportDlg::kTreeId)->GetStyle() & WS_VISIBLE);
            listHidden = !(dlg->GetDlgItem(1379)->GetStyle() & WS_VISIBLE) && !(dlg->GetDlgItem(1378)->GetStyle() & WS_VISIBLE);
            dlg->GetDlgItem(1330)->SetWindowText(m_dir.Path().c_str());
            ClickDlgItem(dlg, 1362);
        }, CancelWhenStuck());
        ASSERT_TRUE(driver.Start());
        CTrackReportDlg dlg(m_frame);
        dlg.m_strPresetPlate = plate;
        dlg.SetTimeRange("2024030108000", "20240301100000");  // 13 characters: no change
        if (c.shortInterval) dlg.SelectShortInterval();
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(labels, c.labels);
        EXPECT_TRUE(presetShown);
        EXPECT_TRUE(treeHidden);
        EXPECT_TRUE(listHidden);
        EXPECT_EQ(dlg.m_wInterval, c.interval);
        // The range is the constructor's: today from midnight to now.
        ASSERT_FALSE(dlg.GetDays().empty());
        EXPECT_EQ(dlg.GetDays().front().first, "20261217000000");
    }
    m_app->m_strFunctionType = "MAIN";
}

// The list drops the copy of the vehicle tree; ticked vehicles are the report's.
TEST_F(HistoryFrameTest, TrackReportDialogReportsTheTickedVehicles) {
    const auto& fleet = m_sim->Fleet().Vehicles();
    // The vehicles reach the classification tree in batches after the list.
    auto leaves = [&] {
        CCarClassTree* tree = m_frame->GetClassTree();
        int n = 0;
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
            for (; item; item = tree->GetNextSiblingItem(item)) {
                const std::string text = tree->GetItemText(item);
                if (text.rfind(fleet[0].plate, 0) == 0 || text.rfind(fleet[1].plate, 0) == 0) ++n;
                walk(tree->GetChildItem(item));
            }
        };
        if (tree && tree->GetSafeHwnd()) walk(tree->GetRootItem());
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return leaves() >= 2; }, 8000));
    std::string shownText;
    bool opened = false, closed = false;
    CDialogDriver driver("轨迹报表", [&](CWnd* dlg) {
        auto* tree = dynamic_cast<CCheckCarTree*>(dlg->GetDlgItem(CTrackReportDlg::kTreeId));
        ASSERT_NE(tree, nullptr);
        ClickDlgItem(dlg, 1379);
        opened = (tree->GetStyle() & WS_VISIBLE) != 0;
        // Tick the first two vehicles wherever they sit in the tree.
        int ticked = 0;
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
            for (; item; item = tree->GetNextSiblingItem(item)) {
                const std::string text = tree->GetItemText(item);
                if (!tree->ItemHasChildren(item) && ticked < 2 &&
                    (text.rfind(fleet[0].plate, 0) == 0 || text.rfind(fleet[1].plate, 0) == 0)) {
                    tree->SetCheck(item, TRUE);
                    ++ticked;
                }
                walk(tree->GetChildItem(item));
            }
        };
        walk(tree->GetRootItem());
        ClickDlgItem(dlg, 1379);
        closed = !(tree->GetStyle() & WS_VISIBLE);
        dlg->GetDlgItem(1330)->SetWindowText(m_dir.Path().c_str());
        ClickDlgItem(dlg, 1362);
    }, CancelWhenStuck());
    ASSERT_TRUE(driver.Start());
    CTrackReportDlg dlg(m_frame);
    dlg.SetTimeRange("20240301000000", "20240302120000");
    ASSERT_EQ(dlg.DoModal(), IDOK) << (m_boxes.empty() ? std::string() : m_boxes.back());
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closed);
    std::set<std::pair<std::string, std::string>> got(dlg.m_vecVehicles.begin(), dlg.m_vecVehicles.end());
    EXPECT_EQ(got, (std::set<std::pair<std::string, std::string>>{{fleet[0].plate, fleet[0].id},
                                                                   {fleet[1].plate, fleet[1].id}}));
    EXPECT_EQ(dlg.GetDays().size(), 2u);
}

// Esc or Enter in the open vehicle list closes the list, as a click beside it does;
// the dialog stays with what was set in it, and the next Esc closes the dialog.
TEST_F(HistoryFrameTest, EscAndEnterInTheReportDialogsOpenListCloseOnlyTheList) {
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Enter");
        bool opened = false, listClosed = false, dialogStayed = false;
        std::string folderKept;
        CDialogDriver driver("轨迹报表", [&](CWnd* dlg) {
            auto* tree = dynamic_cast<CCheckCarTree*>(dlg->GetDlgItem(CTrackReportDlg::kTreeId));
            ASSERT_NE(tree, nullptr);
            dlg->GetDlgItem(1330)->SetWindowText(m_dir.Path().c_str());
            ClickDlgItem(dlg, 1379);
            opened = (tree->GetStyle() & WS_VISIBLE) != 0;
            tree->SetFocus();
            KeyInWnd(tree, key);
            PumpFor(50);
            listClosed = !(tree->GetStyle() & WS_VISIBLE);
            dialogStayed = dlg->IsWindowVisible() != FALSE;
            folderKept = dlg->GetDlgItem(1330)->GetWindowText();
            KeyInWnd(dlg->GetFocus() ? dlg->GetFocus() : dlg, Qt::Key_Escape);
        }, CancelWhenStuck());
        ASSERT_TRUE(driver.Start());
        CTrackReportDlg dlg(m_frame);
        dlg.SetTimeRange("20240301000000", "20240302120000");
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(driver.m_bActed);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(listClosed);
        EXPECT_TRUE(dialogStayed);
        EXPECT_EQ(folderKept, m_dir.Path());
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    }
}

// A vehicle menu's plate holds for the one command the menu sent. The page link's
// report dialog names the vehicle its job exports, and "轨迹报表" of the menu bar
// opens alike each time, whatever plate a menu chose before.
TEST_F(HistoryFrameTest, TheReportDialogNamesTheVehicleItsJobExports) {
    const auto& fleet = m_sim->Fleet().Vehicles();
    ASSERT_GE(fleet.size(), 2u);
    const std::string menuPlate = fleet[0].plate, linkPlate = fleet[1].plate;
    // What the dialog shows: its preset plate, or "" while the user picks vehicles.
    auto shown = [&](const std::function<void()>& open) {
        std::string preset = "(no dialog)";
        CDialogDriver driver("轨迹报表", [&](CWnd* dlg) {
            CWnd* label = dlg->GetDlgItem(1382);
            preset = label && label->IsWindowVisible() ? label->GetWindowText() : std::string();
            ClickDlgItem(dlg, 1361);
        });
        EXPECT_TRUE(driver.Start());
        open();
        return preset;
    };
    struct Case {
        const char* name;
        std::function<void()> before;  // what the user did after the menu was built
        std::function<void()> open;
        std::string expected;
    } cases[] = {
        {"the page link after a menu", [] {},
         [&] { m_frame->ShowTrackReport(linkPlate, fleet[1].id, "20240301000000", "20240301235959"); }, linkPlate},
        {"the menu's own command", [] {}, [&] { m_frame->SendMessage(WM_COMMAND, 33047, 0); }, menuPlate},
        {"the menu bar after another command of the menu",
         [&] { m_frame->SendMessage(WM_COMMAND, 33014, 0); }, [&] { m_frame->SendMessage(WM_COMMAND, 33047, 0); }, ""},
        {"the menu bar a second time", [] {}, [&] { m_frame->SendMessage(WM_COMMAND, 33047, 0); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) != "the menu bar a second time") m_frame->SetReportPlate(menuPlate);
        c.before();
        EXPECT_EQ(shown(c.open), c.expected);
        EXPECT_TRUE(m_frame->m_strReportPlate.empty());
    }
}

// Command 33047 from the menu: the dialog, then one job per vehicle and day, written
// by the report link from the simulator.
TEST_F(HistoryFrameTest, TrackReportCommandWritesTheChosenDays) {
    CReportFile::SetQuiet(TRUE);
    const std::string plate = FirstPlate();
    m_frame->SetReportPlate(plate);
    CDialogDriver driver("轨迹报表", [&](CWnd* dlg) {
        auto* start = dynamic_cast<CDateTimeCtrl*>(dlg->GetDlgItem(1236));
        auto* startTime = dynamic_cast<CDateTimeCtrl*>(dlg->GetDlgItem(1238));
        auto* end = dynamic_cast<CDateTimeCtrl*>(dlg->GetDlgItem(1240));
        auto* endTime = dynamic_cast<CDateTimeCtrl*>(dlg->GetDlgItem(1268));
        ASSERT_TRUE(start && startTime && end && endTime);
        start->SetTime(CTime(2024, 3, 1, 0, 0, 0));
        startTime->SetTime(CTime(2024, 3, 1, 22, 0, 0));
        end->SetTime(CTime(2024, 3, 2, 0, 0, 0));
        endTime->SetTime(CTime(2024, 3, 2, 1, 0, 0));
        dlg->GetDlgItem(1330)->SetWindowText(m_dir.Path().c_str());
        ClickDlgItem(dlg, 1362);
    }, CancelWhenStuck());
    ASSERT_TRUE(driver.Start());
    m_frame->SendMessage(WM_COMMAND, 33047, 0);
    EXPECT_TRUE(driver.m_bActed);
    EXPECT_EQ(m_frame->m_nReportTotal, 2);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_nReportDone >= 2 && m_frame->m_mapReportJobs.empty(); }, 20000));
    EXPECT_EQ(m_frame->m_nReportFailed, 0);
    for (const char* day : {"20240301", "20240302"}) {
        const auto file = paths::ToFsPath(m_dir.Path() + "/" + plate + "_" + day + ".csv");
        EXPECT_TRUE(std::filesystem::exists(file)) << day;
    }
    EXPECT_TRUE(m_frame->m_strReportPlate.empty());
    if (m_frame->m_pReportProgressDlg) m_frame->m_pReportProgressDlg->ShowWindow(SW_HIDE);
    CReportFile::SetQuiet(FALSE);
}

// A whole day at ten seconds (8,640 points) is written with the link as it comes,
// well inside the frame's answer limit for a job.
TEST_F(HistoryFrameTest, ADayAtTenSecondsIsReportedWithinSeconds) {
    CReportFile::SetQuiet(TRUE);
    const SimVehicle& v = m_sim->Fleet().Vehicles().front();
    const auto started = std::chrono::steady_clock::now();
    m_frame->StartReportJobs({{v.plate, v.id}}, {{"20240301000000", "20240301235959"}}, m_dir.Path(), 0, 10);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_nReportDone >= 1 && m_frame->m_mapReportJobs.empty(); }, 60000));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(m_frame->m_nReportFailed, 0);
    EXPECT_LT(took, std::chrono::seconds(30));
    std::ifstream in(paths::ToFsPath(m_dir.Path() + "/" + v.plate + "_20240301.csv"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7 + 1 + 8640);
    if (m_frame->m_pReportProgressDlg) m_frame->m_pReportProgressDlg->ShowWindow(SW_HIDE);
    CReportFile::SetQuiet(FALSE);
}

// Double-clicking a vehicle with [HistoryView] flag "1" opens "轨迹回放窗口" for it:
// the link routes today's points of that plate to the window and ends the transfer
// there; opening it again for another vehicle asks afresh. Today is the test's: two
// seconds before midnight, the whole day at the simulator's ten seconds a point.
TEST_F(HistoryFrameTest, PlaybackWindowReceivesTodaysTrackOfTheChosenVehicle) {
    const FixedClock clock(2026, 12, 17, 23, 59, 58);
    const auto& fleet = m_sim->Fleet().Vehicles();
    auto* view = OpenPlaybackWindow(fleet[0].plate);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetTrackSize(), 8640u);
    EXPECT_EQ(view->m_vecTrack.front()->strGpsDate + " " + view->m_vecTrack.front()->strGpsTime, "20261217 00:00:00");
    EXPECT_EQ(view->m_vecTrack.back()->strGpsDate + " " + view->m_vecTrack.back()->strGpsTime, "20261217 23:59:50");
    EXPECT_EQ(view->PlaybackBar().GetRangeMax(), view->GetPointCount() - 1);
    EXPECT_TRUE(view->PlaybackBar().GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(m_boxes.empty());
    m_frame->SetHistoryPlate(fleet[1].plate);
    m_frame->OpenView("轨迹回放窗口", FALSE);
    EXPECT_EQ(m_frame->FindView("轨迹回放窗口"), view);  // the same window, asked again
    EXPECT_EQ(view->GetTrackSize(), 0u);
    ASSERT_TRUE(TrackIn(view));
    EXPECT_EQ(view->m_vecTrack.front()->strPlate, fleet[1].plate);
}

// The vehicle window and the track playback window of the same vehicle each get
// their own transfer: the day the playback window asks for leaves the vehicle
// window's replay as it was, and a replay the vehicle window asks for later (here a
// page's playback link) reaches that window and ends there, leaving the playback
// window's track alone.
TEST_F(HistoryFrameTest, TheVehicleWindowAndThePlaybackWindowOfOneVehicleKeepTheirOwnTracks) {
    const FixedClock clock(2026, 12, 17, 23, 59, 58);
    const std::string plate = FirstPlate();
    auto* vehicle = ReplayInVehicleWindow(plate, "20261217100000", "20261217100500");
    ASSERT_NE(vehicle, nullptr);
    ASSERT_EQ(vehicle->m_vecTrack.size(), 31u);

    auto* playback = OpenPlaybackWindow(plate);
    ASSERT_NE(playback, nullptr);
    PumpFor(200);
    EXPECT_EQ(playback->GetTrackSize(), 8640u);
    EXPECT_TRUE(playback->PlaybackBar().GetStyle() & WS_VISIBLE);
    EXPECT_EQ(vehicle->m_vecTrack.size(), 31u);
    EXPECT_EQ(vehicle->m_vecTrack.back()->strGpsTime, "10:05:00");

    m_frame->PlaybackVehicle(plate, "20261217110000", "20261217110100");
    ASSERT_TRUE(PumpUntil([&] { return vehicle->m_bTrackReady != FALSE; }, 15000)) << "the replay's end went elsewhere";
    EXPECT_EQ(vehicle->m_vecTrack.size(), 7u);
    EXPECT_EQ(vehicle->m_vecTrack.front()->strGpsTime, "11:00:00");
    PumpFor(200);
    EXPECT_EQ(playback->GetTrackSize(), 8640u);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

// The track playback window shows one track: a new request (another vehicle, or the
// same again) ends the transfer before it, and closing the window ends its last, so
// a day of replays leaves no link, thread or connection of that window behind.
TEST_F(HistoryFrameTest, ThePlaybackWindowKeepsNoLinkBeyondItsOneTrack) {
    const FixedClock clock(2026, 12, 17, 23, 59, 58);
    const std::string plate = FirstPlate();
    auto playbackLinks = [&] {
        int n = 0;
        for (const auto& item : m_frame->m_listHistorySock)
            if (item->m_pLink && item->m_pLink->HistoryRequester() == 1) ++n;
        return n;
    };
    auto* playback = OpenPlaybackWindow(plate);
    ASSERT_NE(playback, nullptr);
    EXPECT_LE(playbackLinks(), 1);
    for (int round = 0; round < 3; ++round) {
        playback->RestartHistory();
        ASSERT_TRUE(TrackIn(playback));
        PumpFor(100);
        EXPECT_EQ(playback->GetTrackSize(), 8640u) << "round " << round;
        EXPECT_LE(playbackLinks(), 1) << "round " << round;
    }
    // Asked again while a transfer runs: nothing of the first lands in the second.
    playback->RestartHistory();
    ASSERT_TRUE(PumpUntil([&] { return playback->GetPointCount() > 0; }, 15000));
    playback->RestartHistory();
    ASSERT_TRUE(TrackIn(playback));
    PumpFor(200);
    EXPECT_EQ(playback->GetTrackSize(), 8640u);
    EXPECT_LE(playbackLinks(), 1);
    m_frame->FindFrameByTitle("轨迹回放窗口")->SendMessage(WM_CLOSE);
    PumpFor(100);
    EXPECT_EQ(m_frame->FindView("轨迹回放窗口"), nullptr);
    EXPECT_EQ(playbackLinks(), 0);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

// A vehicle window done with its replay ends its own link of the plate, not the
// track playback window's of the same vehicle, listed before it.
TEST_F(HistoryFrameTest, AVehicleWindowDoneWithItsReplayLeavesThePlaybackWindowsLink) {
    const FixedClock clock(2026, 12, 17, 23, 59, 58);
    const std::string plate = FirstPlate();
    ASSERT_NE(OpenPlaybackWindow(plate), nullptr);
    auto* vehicle = ReplayInVehicleWindow(plate, "20261217100000", "20261217100500");
    ASSERT_NE(vehicle, nullptr);
    ASSERT_EQ(m_frame->m_listHistorySock.size(), 2u);
    m_frame->SendMessage(WM_HISTORY_SOCKET_DONE, reinterpret_cast<WPARAM>(vehicle), 0);
    ASSERT_EQ(m_frame->m_listHistorySock.size(), 1u);
    EXPECT_EQ(m_frame->m_listHistorySock.front()->m_pLink->HistoryRequester(), 1);
}

// "取消历史回放" ends the transfer of the replay it cancels, the vehicle window's
// newest, not an older one of the same plate that has long ended: nothing of the
// cancelled transfer comes back to the window, which stays live.
TEST_F(HistoryFrameTest, CancellingAReplayEndsItsOwnTransferNotAnEarlierOne) {
    const FixedClock clock(2026, 12, 17, 23, 59, 58);
    const std::string plate = FirstPlate();
    auto* vehicle = ReplayInVehicleWindow(plate, "20261217100000", "20261217100500");
    ASSERT_NE(vehicle, nullptr);
    ASSERT_EQ(m_frame->m_listHistorySock.size(), 1u);

    // The whole day, cancelled before any of it reached the window.
    m_frame->PlaybackVehicle(plate, "20261217000000", "20261217235950");
    ASSERT_EQ(m_frame->m_listHistorySock.size(), 2u);
    CSocketManager* cancelled = m_frame->m_listHistorySock.back()->m_pLink.get();
    m_frame->m_strCurCarView = plate;
    m_frame->SendMessage(WM_COMMAND, 33003, 0);
    ASSERT_EQ(m_frame->m_listHistorySock.size(), 1u);
    EXPECT_NE(m_frame->m_listHistorySock.front()->m_pLink.get(), cancelled);
    PumpFor(1500);
    EXPECT_FALSE(vehicle->m_bHistoryMode);
    EXPECT_FALSE(vehicle->m_bTrackReady) << "the cancelled day came in";
    EXPECT_FALSE(vehicle->m_PlaybackBar.GetSafeHwnd() && (vehicle->m_PlaybackBar.GetStyle() & WS_VISIBLE));
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

namespace {

std::time_t PickedTime(CWnd* dlg, int dateId, int timeId) {
    auto* date = dynamic_cast<CDateTimeCtrl*>(dlg->GetDlgItem(dateId));
    auto* time = dynamic_cast<CDateTimeCtrl*>(dlg->GetDlgItem(timeId));
    if (!date || !time) return -1;
    CTime d, t;
    date->GetTime(d);
    time->GetTime(t);
    return CHistoryPlayDlg::Combine(d, t).GetTime();
}

}  // namespace

// A double click on an over-speed alarm replays its period in the vehicle's window:
// the window opens, a second later the play-history dialog comes preset to five
// minutes before the period to a second after it, and "回放" brings the simulator's
// points of that range into the window, which plays them. "取消历史回放" then ends
// the replay, its track list and its link, also while the list is the active window.
TEST_F(HistoryFrameTest, AnOverSpeedAlarmDoubleClickedReplaysItsPeriodInTheVehiclesWindow) {
    m_frame->MoveWindow(0, 0, 1280, 720);
    m_frame->ShowWindow(SW_SHOW);
    m_sim->RaiseAlarm("speed");
    CListGrid* over = m_frame->GetAlarmGrid(1133);
    ASSERT_NE(over, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return over->m_nNextRow > 1 && over->GetItemText(1, 7).size() == 19; }, 10000));
    const std::string plate = over->GetItemText(1, 2);
    // The period has not ended: it replays from its start to its start.
    over->SetItemText(1, 8, "-");
    const std::time_t start = ParseLocalTime(over->GetItemText(1, 7));
    ASSERT_NE(start, -1);

    std::time_t shownStart = 0, shownEnd = 0;
    std::string shownPlate;
    CDialogDriver driver("回放历史数据", [&](CWnd* dlg) {
        shownStart = PickedTime(dlg, 1236, 1238);
        shownEnd = PickedTime(dlg, 1240, 1268);
        shownPlate = dlg->GetDlgItem(1270)->GetWindowText();
        ClickDlgItem(dlg, IDOK);
    });
    ASSERT_TRUE(driver.Start());
    CRect cell;
    ASSERT_TRUE(over->GetCellRect(1, 2, &cell));
    MouseAt(over, cell.CenterPoint().x, cell.CenterPoint().y, Qt::LeftButton, Qt::NoModifier, true);
    auto* view = dynamic_cast<COrvekView*>(m_frame->FindView(plate));
    ASSERT_NE(view, nullptr) << (m_boxes.empty() ? "" : m_boxes.back());
    EXPECT_EQ(m_frame->m_strCurCarView, plate);
    // The window's timers run once its map page is ready; here it never loads.
    view->m_bPageReady = TRUE;
    ASSERT_TRUE(PumpUntil([&] { return driver.m_bActed; }, 5000)) << "no playback dialog";
    EXPECT_EQ(shownPlate, plate);
    EXPECT_EQ(shownStart, start - 300);
    EXPECT_EQ(shownEnd, start + 1);
    // The simulator answers a point every ten seconds of the range.
    ASSERT_TRUE(PumpUntil([&] { return view->m_bTrackReady != FALSE; }, 15000));
    ASSERT_EQ(view->m_vecTrack.size(), 31u);
    EXPECT_EQ(view->m_vecTrack.front()->strGpsTime, FormatLocalTime(start - 300, "%H:%M:%S"));
    EXPECT_EQ(view->m_vecTrack.back()->strGpsTime, FormatLocalTime(start, "%H:%M:%S"));
    EXPECT_EQ(view->m_vecTrack.front()->strPlate, plate);
    EXPECT_TRUE(view->m_bHistoryMode);
    EXPECT_TRUE(PumpUntil([&] { return view->m_nPlayIndex > 1; }, 5000)) << "the replay does not play";
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    // A second dialog is not preset again: the period was taken.
    std::time_t first = 0, second = 0;
    EXPECT_FALSE(view->TakeReplayRange(&first, &second));

    // The track list is the active window; the cancel acts on the replaying vehicle.
    ASSERT_TRUE(m_app->OpenTrackGridView(plate + "_列表"));
    ASSERT_NE(m_frame->FindView(plate + "_列表"), nullptr);
    ASSERT_EQ(m_frame->m_listHistorySock.size(), 1u);
    m_frame->SendMessage(WM_COMMAND, 33003, 0);
    EXPECT_FALSE(view->m_bHistoryMode);
    EXPECT_TRUE(m_frame->m_listHistorySock.empty());
    EXPECT_TRUE(PumpUntil([&] { return m_frame->FindView(plate + "_列表") == nullptr; }, 3000));
}

// "历史数据回放" of a vehicle's menu in the trees acts on the vehicle the menu was
// opened for (m_strCurCarView): its window opens when it is not open, and the dialog
// names it; without a chosen vehicle the status bar says what is missing.
TEST_F(HistoryFrameTest, PlayHistoryOpensTheChosenVehiclesWindowAndDialog) {
    const auto& fleet = m_sim->Fleet().Vehicles();
    m_frame->OpenView(fleet[0].plate, TRUE);
    ASSERT_NE(m_frame->FindView(fleet[0].plate), nullptr);
    std::string shownPlate;
    CDialogDriver driver("回放历史数据", [&](CWnd* dlg) {
        shownPlate = dlg->GetDlgItem(1270)->GetWindowText();
        ClickDlgItem(dlg, IDCANCEL);
    });
    ASSERT_TRUE(driver.Start());
    m_frame->m_strCurCarView = fleet[1].plate;
    m_frame->SendMessage(WM_COMMAND, 33002, 0);
    EXPECT_TRUE(driver.m_bActed);
    EXPECT_EQ(shownPlate, fleet[1].plate);
    EXPECT_NE(dynamic_cast<COrvekView*>(m_frame->FindView(fleet[1].plate)), nullptr);
    m_frame->m_strCurCarView.clear();
    m_frame->SendMessage(WM_COMMAND, 33002, 0);
    EXPECT_EQ(m_frame->GetPaneText(0), "请先选择要回放的车辆");
}
