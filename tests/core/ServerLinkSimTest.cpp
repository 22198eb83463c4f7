// The server link against the monitoring-server stand-in on 127.0.0.1: login, the
// vehicle list and live positions however the stream is cut, the link events, a
// history transfer, the details request and the web services.
#include "CarCoordConvertJob.h"
#include "DesCipher.h"
#include "GeoDataUpdater.h"
#include "HttpJob.h"
#include "LinkTestSupport.h"
#include "LoginFrame.h"
#include "LoginSocket.h"
#include "MonitorSim.h"
#include "OrvekApp.h"
#include "ProfileFile.h"
#include "ServerRequestSocket.h"
#include "SimHttpServer.h"
#include "SimStream.h"
#include "Hex.h"
#include "TcpListener.h"
#include "TestThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

// Vehicle updates a view got from a history or request link (lParam 1).
int HistoryUpdates(CRecordWnd& view) {
    int n = 0;
    for (const Seen& s : view.Messages())
        if (s.message == WM_MONITOR_CAR_UPDATE && s.lParam == 1) ++n;
    return n;
}

SimConfig SmallFleet(int vehicles = 5, int intervalMs = 100) {
    SimConfig c;
    c.fleetSize = vehicles;
    c.intervalMs = intervalMs;
    c.key = CDesCipher::GetLinkKey();
    c.users["dispatcher"] = SimUser{"pw-1234", {"VEHICLE_MONITOR", "HISTORY_PLAY"}};
    return c;
}

// A login dialog as far as the reply goes: it reads WM_LOGIN_REPLY during the send.
class CLoginProbe : public CWnd {
public:
    BOOL CreateTop() { return CreateEx(0, nullptr, "login", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }
    int replies = 0;
    CLoginReply::Result result = CLoginReply::Other;
    CLoginReply reply;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_LOGIN_REPLY) {
            ++replies;
            result = reply.Parse(reinterpret_cast<const BYTE*>(wParam), static_cast<int>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureUi(); }
    void Start(SimConfig config) {
        sim = std::make_unique<CMonitorSim>(config);
        ASSERT_TRUE(sim->Start());
    }
    // Connects the main link and logs in as its frame does (command 0x1A).
    void ConnectMain(CSocketManager& link, const std::string& password = "pw-1234") {
        ASSERT_TRUE(link.ConnectTo("127.0.0.1", std::to_string(sim->GetPort()).c_str()));
        ASSERT_TRUE(link.StartReceiveThread());
        BYTE frame[255];
        BuildLoginPacket(frame, "dispatcher", password, 8, 0, nullptr, 0x1A);
        link.AwaitLoginAnswer();
        ASSERT_EQ(link.WriteData(frame, LOGIN_FRAME_SIZE, INFINITE), LOGIN_FRAME_SIZE);
    }
    // The link connected to a scripted server of the test's own: the server's side.
    static std::unique_ptr<CTcpConnection> ConnectScripted(CSocketManager& link, CTcpListener& server) {
        if (!server.Listen() || !link.ConnectTo("127.0.0.1", std::to_string(server.GetPort()).c_str()) ||
            !link.StartReceiveThread())
            return nullptr;
        return server.Accept(3000);
    }
    // The main link on a small fleet, its multi-vehicle view taking 5 ms a record, once
    // a few records reached it: the parse thread mostly waits in a send to this thread.
    void ConnectSlowly(CSocketManager& link, CTestHost& host, CRecordWnd*& slow) {
        Start(SmallFleet(50, 20));
        link.SetHost(&host);
        slow = &host.View("多选监控");
        slow->m_delayMs = 5;
        ConnectMain(link);
        ASSERT_TRUE(PumpUntil([&] { return slow->Count(WM_CAR_DATA_UPDATE) > 5; }, 8000));
        // Not pumping now: the parse thread blocks in its send.
        ::Sleep(100);
    }
    std::unique_ptr<CMonitorSim> sim;
};

TEST_F(SimTest, LoginDialogExchange) {
    Start(SmallFleet());
    struct Case {
        const char* password;
        CLoginReply::Result result;
        std::vector<std::string> rights;
        const char* message;
    } cases[] = {
        {"pw-1234", CLoginReply::Accepted, {"VEHICLE_MONITOR", "HISTORY_PLAY"}, ""},
        {"wrong", CLoginReply::Refused, {}, "用户名或密码错误!"},
    };
    for (const Case& c : cases) {
        CLoginProbe dialog;
        ASSERT_TRUE(dialog.CreateTop());
        CLoginSocket socket(dialog.m_hWnd);
        ASSERT_TRUE(socket.Create());
        ASSERT_TRUE(socket.ConnectAndWait("127.0.0.1", sim->GetPort(), 3000));
        BYTE frame[255];
        ASSERT_EQ(BuildLoginPacket(frame, "dispatcher", c.password, 8, 0), LOGIN_FRAME_SIZE);
        ASSERT_EQ(socket.Send(frame, LOGIN_FRAME_SIZE), LOGIN_FRAME_SIZE);
        ASSERT_TRUE(PumpUntil([&] { return dialog.replies == 1; }, 20000)) << c.password;
        EXPECT_EQ(dialog.result, c.result) << c.password;
        EXPECT_EQ(dialog.reply.m_arrRights, c.rights);
        EXPECT_EQ(dialog.reply.m_strMessage, c.message);
        dialog.DestroyWindow();
    }
}

// However it is cut and however long the whole list takes, a stream whose every
// frame comes in time is never given up, and the link says once that it is open.
TEST_F(SimTest, MainLinkFillsTheTableHoweverTheStreamIsCut) {
    struct Case {
        const char* name;
        CMonitorSim::SendMode mode;
    } cases[] = {{"normal", CMonitorSim::Normal},
                 {"split at every byte", CMonitorSim::Split},
                 {"merged", CMonitorSim::Merged},
                 {"garbage between frames", CMonitorSim::Garbage}};
    for (const Case& c : cases) {
        Start(SmallFleet(4, 100));
        sim->SetSendMode(c.mode);
        CSocketManager link(0, 1 << 20);
        CTestHost host(&link);
        link.SetHost(&host);
        CRecordWnd& multi = host.View("多选监控");
        // Split at every byte the list takes several times this.
        link.SetAnswerLimit(200);
        ConnectMain(link);
        EXPECT_TRUE(PumpUntil([&] { return link.GetCarCount() == 4 && link.m_mapStatusItems.size() == 4; }, 8000))
            << c.name;
        // Two rounds of positions for every vehicle.
        EXPECT_TRUE(PumpUntil([&] { return multi.Count(WM_CAR_DATA_UPDATE) >= 8; }, 8000)) << c.name;
        EXPECT_EQ(link.m_mapClassName.size(), sim->Fleet().Classes().size()) << c.name;
        const SimVehicle& first = sim->Fleet().Vehicles()[0];
        CarPtr car = link.FindCar(first.id);
        ASSERT_TRUE(car) << c.name;
        EXPECT_EQ(car->m_strPlate, first.plate) << c.name;
        EXPECT_NEAR(car->m_dRawLat, 31.2, 0.2) << c.name;
        EXPECT_NEAR(car->m_dRawLng, 121.5, 0.2) << c.name;
        EXPECT_EQ(g_bCarListReady.load(), 1) << c.name;
        EXPECT_EQ(host.main.Count(WM_LINK_RESET), 0) << c.name;
        EXPECT_EQ(host.main.Count(WM_LINK_READY), 1) << c.name;
        link.StopLink();
        sim->Stop();
    }
}

// A server that keeps the main link open and stops as it opens: the link gives the
// connection up once the bound has passed and reports it lost, marked as stalled.
TEST_F(SimTest, AServerThatStallsAsTheLinkOpensIsGivenUpAfterTheBound) {
    const struct {
        const char* name;
        CMonitorSim::OpeningFault fault;
        std::vector<std::string> logged;  // one of these
    } cases[] = {
        {"login never answered", CMonitorSim::NoAnswer, {"the login was not answered in time"}},
        {"AA BC, then a byte a second", CMonitorSim::Trickle, {"the login was not answered in time"}},
        {"half the first write, then nothing", CMonitorSim::HalfFirstChunk,
         {"a frame begun was not finished in time", "the vehicle list stopped before its end"}},
    };
    constexpr int kLimitMs = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Start(SmallFleet(60, 1000));
        sim->SetOpeningFault(c.fault);
        CSocketManager link;
        CTestHost host(&link);
        link.SetHost(&host);
        link.SetAnswerLimit(kLimitMs);
        const auto start = std::chrono::steady_clock::now();
        ConnectMain(link);
        ASSERT_TRUE(PumpUntil([&] { return host.main.Count(WM_LINK_RESET) == 1; }, kLimitMs + 3000));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(kLimitMs));
        EXPECT_LT(took, std::chrono::milliseconds(kLimitMs + 1500));
        for (const Seen& m : host.main.Messages())
            if (m.message == WM_LINK_RESET) EXPECT_EQ(m.lParam, LINK_RESET_STALLED);
        EXPECT_FALSE(link.IsOpen());
        EXPECT_EQ(host.main.Count(WM_LINK_READY), 0);
        EXPECT_LT(link.GetCarCount(), 60u);
        const std::string text = log.Text();
        EXPECT_TRUE(std::any_of(c.logged.begin(), c.logged.end(),
                                [&](const std::string& t) { return text.find(t) != std::string::npos; }))
            << text;
        link.StopLink();
        sim->Stop();
    }
}

TEST_F(SimTest, RefusedMainLoginEndsTheLink) {
    Start(SmallFleet());
    CSocketManager link;
    CTestHost host(&link);
    link.SetHost(&host);
    ConnectMain(link, "wrong");
    EXPECT_TRUE(PumpUntil([&] { return host.main.Count(WM_LINK_RESET) == 1; }, 20000));
    EXPECT_EQ(link.GetCarCount(), 0u);
    link.StopLink();
}

TEST_F(SimTest, LinkEventsReachTheMainWindow) {
    struct Case {
        const char* name;
        UINT message;
    } cases[] = {{"reset", WM_LINK_RESET}, {"silence", WM_LINK_TIMEOUT}, {"orderly close", WM_LINK_RESET}};
    for (const Case& c : cases) {
        Start(SmallFleet(2, 100));
        CSocketManager link;
        CTestHost host(&link);
        link.SetHost(&host);
        link.SetIdleLimit(1);
        ConnectMain(link);
        ASSERT_TRUE(PumpUntil([&] { return link.GetCarCount() == 2; }, 20000)) << c.name;
        if (c.message == WM_LINK_TIMEOUT) sim->SetSilent(true);
        else if (std::strcmp(c.name, "reset") == 0) sim->ResetLinks();
        else sim->Stop();
        EXPECT_TRUE(PumpUntil([&] { return host.main.Count(c.message) == 1; }, 6000)) << c.name;
        PumpFor(300);
        EXPECT_EQ(host.main.Count(WM_LINK_RESET) + host.main.Count(WM_LINK_TIMEOUT), 1) << c.name;
        EXPECT_FALSE(link.IsOpen()) << c.name;
        link.StopLink();
        // The link connects again after it was stopped.
        if (c.message == WM_LINK_RESET && std::strcmp(c.name, "reset") == 0) {
            sim->SetSilent(false);
            ConnectMain(link);
            EXPECT_TRUE(PumpUntil([&] { return host.main.Count(WM_STATETREE_SETCAR) >= 4; }, 20000));
            link.StopLink();
        }
        sim->Stop();
    }
}

TEST_F(SimTest, HistoryRequestEndsWithTheMarker) {
    Start(SmallFleet(3, 200));
    CSocketManager main;
    CTestHost host(&main);
    main.SetHost(&host);
    host.mainLink = &main;
    ConnectMain(main);
    ASSERT_TRUE(PumpUntil([&] { return main.GetCarCount() == 3; }, 20000));

    const SimVehicle& v = sim->Fleet().Vehicles()[1];
    CSocketManager history(1, 262144);
    history.SetHost(&host);
    history.m_strViewTitle = v.plate;
    CRecordWnd& view = host.View(v.plate);
    ASSERT_TRUE(history.ConnectTo("127.0.0.1", std::to_string(sim->GetPort()).c_str()));
    ASSERT_TRUE(history.StartReceiveThread());
    // The track request: 124 bytes, times at 72 and 86, vehicle at 100, interval at 116.
    BYTE frame[124] = {0xAA, 0xBC, 0x00, 0x78, 0x1B};
    std::memcpy(frame + 5, "dispatcher", 10);
    std::memcpy(frame + 21, "pw-1234", 7);
    std::memcpy(frame + 72, "20240102100000", 14);
    std::memcpy(frame + 86, "20240102100500", 14);
    std::memcpy(frame + 100, v.id.data(), v.id.size());
    frame[117] = 30;
    CDesCipher(CDesCipher::GetLinkKey()).EncryptInPlace(frame + 4, 120);
    ASSERT_EQ(history.WriteData(frame, sizeof frame, INFINITE), 124);
    ASSERT_TRUE(PumpUntil([&] { return view.Count(WM_HISTORY_END) == 1; }, 20000));
    // 10:00:00 to 10:05:00 every 30 s, marked as history. The main link's live
    // positions of the same vehicle reach the view too (unmarked) when the fleet
    // reports while the track comes in.
    EXPECT_EQ(HistoryUpdates(view), 11);
    EXPECT_FALSE(history.IsParsing());
    PumpFor(200);
    EXPECT_EQ(host.main.Count(WM_LINK_RESET), 0);  // a history link's end is no reason to reconnect
    history.StopLink();
    main.StopLink();
}

TEST_F(SimTest, LastPositionRequestEndsWithItsMarker) {
    Start(SmallFleet(3, 200));
    CSocketManager main;
    CTestHost host(&main);
    main.SetHost(&host);
    host.mainLink = &main;
    ConnectMain(main);
    ASSERT_TRUE(PumpUntil([&] { return main.GetCarCount() == 3; }, 20000));
    const SimVehicle& v = sim->Fleet().Vehicles()[0];
    CSocketManager history(1, 262144);
    history.SetHost(&host);
    history.m_strViewTitle = v.plate;
    CRecordWnd& view = host.View(v.plate);
    ASSERT_TRUE(history.ConnectTo("127.0.0.1", std::to_string(sim->GetPort()).c_str()));
    ASSERT_TRUE(history.StartReceiveThread());
    // 92 bytes: the vehicle ID at 72.
    BYTE frame[92] = {0xAA, 0xBC, 0x00, 0x58, 0x3B};
    std::memcpy(frame + 72, v.id.data(), v.id.size());
    CDesCipher(CDesCipher::GetLinkKey()).EncryptInPlace(frame + 4, 88);
    ASSERT_EQ(history.WriteData(frame, sizeof frame, INFINITE), 92);
    ASSERT_TRUE(PumpUntil([&] { return view.Count(WM_REQUEST_DATA_END) == 1; }, 20000));
    EXPECT_EQ(HistoryUpdates(view), 1);
    history.StopLink();
    main.StopLink();
}

// Between a server's rounds the parse thread sleeps until bytes come: what arrives
// after a quiet spell is parsed at once, not when the sleep would end by itself,
// and a link stopped meanwhile ends without waiting for it.
TEST_F(SimTest, BytesAfterAQuietSpellAreParsedAtOnce) {
    CTcpListener server;
    ASSERT_TRUE(server.Listen());
    CSocketManager link;
    CTestHost host(&link);
    link.SetHost(&host);
    ASSERT_TRUE(link.ConnectTo("127.0.0.1", std::to_string(server.GetPort()).c_str()));
    ASSERT_TRUE(link.StartReceiveThread());
    std::unique_ptr<CTcpConnection> peer = server.Accept(3000);
    ASSERT_TRUE(peer);
    const std::string frame("\xAA\xBC\x00\x02\x7F\x01", 6);  // a command nobody takes
    ASSERT_TRUE(peer->WriteAll(frame, 1000));
    ASSERT_TRUE(PumpUntil([&] { return link.GetFrameCount() == 1; }, 3000));
    // Quiet spells of odd lengths, so that a sleep that ended only by itself would
    // end at another point of each.
    for (int quiet : {130, 210, 170, 290}) {
        PumpFor(quiet);
        const long long before = link.GetFrameCount();
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(peer->WriteAll(frame, 1000));
        ASSERT_TRUE(PumpUntil([&] { return link.GetFrameCount() == before + 1; }, 3000));
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(100)) << quiet;
    }
    PumpFor(100);
    const auto stop = std::chrono::steady_clock::now();
    link.StopLink();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::milliseconds(300));
    EXPECT_FALSE(link.IsParsing());
}

// A frame whose rest came in time is not given up because the parse thread was
// still waiting for a window when the bound passed: the bytes it had not read yet
// held the rest.
TEST_F(SimTest, AFrameFinishedWhileTheParserWaitedForAWindowIsNotGivenUp) {
    CSocketManager link;
    CTestHost host(&link);
    link.SetHost(&host);
    link.SetAnswerLimit(300);
    CRecordWnd& multi = host.View("多选监控");
    CTcpListener server;
    std::unique_ptr<CTcpConnection> peer = ConnectScripted(link, server);
    ASSERT_TRUE(peer);
    auto bytes = [](const std::vector<BYTE>& v) { return std::string(v.begin(), v.end()); };
    const std::string position = bytes(PositionRecord("10000001", "20240102101020", 30, "行驶").Frame(0x51));
    const std::size_t half = position.size() / 2;
    ASSERT_TRUE(peer->WriteAll(bytes(ListRecord("10000001", "沪A00001", "行驶").Frame(0x50)) + bytes(Rec().Frame(0x14)) +
                                   position.substr(0, half),
                               1000));
    ASSERT_TRUE(PumpUntil([&] { return link.GetFrameCount() == 2; }, 3000));
    // The position's window takes longer than the bound: the parser waits for it
    // with the frame done and the bound running.
    multi.m_delayMs = 900;
    ASSERT_TRUE(peer->WriteAll(position.substr(half), 1000));
    ASSERT_TRUE(PumpUntil([&] { return multi.Count(WM_CAR_DATA_UPDATE) == 1; }, 3000));
    multi.m_delayMs = 0;
    PumpFor(600);
    EXPECT_EQ(host.main.Count(WM_LINK_RESET), 0);
    EXPECT_TRUE(link.IsOpen());
    link.StopLink();
}

// A track transfer that trickles inside a frame, a byte every third of the bound,
// ends for its window once the frame has taken longer than the bound, as one cut
// by a reset does; the main window hears nothing of it.
TEST_F(SimTest, ATrackThatTricklesInsideAFrameEndsForItsWindow) {
    CSocketManager main;
    CTestHost host(&main);
    host.mainLink = &main;
    CSocketManager history(1, 262144);
    history.SetHost(&host);
    constexpr int kLimitMs = 300;
    history.SetAnswerLimit(kLimitMs);
    history.m_strViewTitle = "沪A00001";
    CRecordWnd& view = host.View("沪A00001");
    CTcpListener server;
    std::unique_ptr<CTcpConnection> peer = ConnectScripted(history, server);
    ASSERT_TRUE(peer);
    const std::vector<BYTE> point = PositionRecord("10000001", "20240102101020", 30, "行驶").Frame(0x51);
    const std::string track(point.begin(), point.end());
    ASSERT_TRUE(peer->WriteAll(track + track.substr(0, 4), 1000));
    const auto begun = std::chrono::steady_clock::now();
    std::atomic<bool> stop {false};
    CTestThread trickle(
        [&] {
            for (std::size_t i = 4; i < track.size() && !stop; ++i) {
                ::Sleep(kLimitMs / 3);
                if (!peer->WriteAll(track.substr(i, 1), 1000)) return;
            }
        },
        [&] { stop = true; });
    ASSERT_TRUE(PumpUntil([&] { return view.Count(WM_HISTORY_END) == 1; }, 3000));
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(kLimitMs));
    EXPECT_FALSE(history.IsOpen());
    trickle.Join();
    PumpFor(200);
    EXPECT_EQ(host.main.Count(WM_LINK_RESET), 0);
    history.StopLink();
}

TEST_F(SimTest, StopLinkWhileTheParserWaitsForTheUiThread) {
    CSocketManager link;
    CTestHost host(&link);
    CRecordWnd* slow = nullptr;
    ASSERT_NO_FATAL_FAILURE(ConnectSlowly(link, host, slow));
    const DWORD start = GetTickCount();
    link.StopLink();
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_FALSE(link.IsParsing());
    link.ClearCarData();
    EXPECT_EQ(link.GetCarCount(), 0u);
}

// A handler that turns a nested loop (a page call, a message box) while records keep
// coming, and the user's stop runs inside that loop, with another thread's sends
// waiting for the interface thread all the while: the stop ends at once every time,
// the parse thread with it, and the link connects again for the next round.
TEST_F(SimTest, AStopInsideANestedLoopOfAHandlerEndsEveryTime) {
    Start(SmallFleet(10, 2));
    CSocketManager link;
    CTestHost host(&link);
    link.SetHost(&host);
    CRecordWnd& view = host.View("多选监控");
    CRecordWnd busy;
    ASSERT_TRUE(busy.CreateTop("busy"));
    std::atomic<bool> quit {false};
    std::atomic<long> served {0};
    // Its window gone, a send that still comes answers 0 at once.
    CTestThread sender([&] {
        while (!quit) {
            ::SendMessage(busy.m_hWnd, WM_USER + 99, 0, 0);
            ++served;
        }
    }, [&] {
        quit = true;
        busy.DestroyWindow();
    });
    constexpr int kRounds = 1000;
    std::chrono::steady_clock::duration longest {};
    bool inLoop = false, stopped = false;
    int nested = 0;
    view.m_onMessage = [&](UINT message) {
        if (message != WM_CAR_DATA_UPDATE || inLoop || stopped) return;
        inLoop = true;
        ++nested;
        PostToUiThread([&] {
            const auto t0 = std::chrono::steady_clock::now();
            link.StopLink();
            longest = std::max(longest, std::chrono::steady_clock::now() - t0);
            stopped = true;
            view.EndModalLoop(0);
        });
        view.RunModalLoop(0);
        inLoop = false;
    };
    for (int round = 0; round < kRounds; ++round) {
        stopped = false;
        ASSERT_NO_FATAL_FAILURE(ConnectMain(link)) << round;
        ASSERT_TRUE(PumpUntil([&] { return stopped; }, 10000)) << "round " << round;
        ASSERT_FALSE(link.IsParsing()) << round;
        ASSERT_FALSE(link.IsOpen()) << round;
    }
    EXPECT_EQ(nested, kRounds);
    EXPECT_LT(longest, std::chrono::seconds(1));
    EXPECT_GT(served.load(), 0);
    sender.Join();
}

// The state moves of a fleet reach the main window behind few wake-ups: filing the
// moves in the order they arrive leaves every vehicle under the state it has in
// the table, and over-speed alarms come one per record at or above the limit.
// The parse thread finds vehicles without the table lock: emptying the table while it
// still parses (an owner that did not stop the link) ends it first, even while it waits
// in a send to this thread, and what it then parses finds no vehicle.
TEST_F(SimTest, ClearCarDataWhileTheParserRunsEndsItFirst) {
    CSocketManager link;
    CTestHost host(&link);
    CRecordWnd* slow = nullptr;
    ASSERT_NO_FATAL_FAILURE(ConnectSlowly(link, host, slow));
    link.ClearCarData();
    EXPECT_EQ(link.GetCarCount(), 0u);
    const int updates = slow->Count(WM_CAR_DATA_UPDATE);
    PumpFor(300);
    EXPECT_EQ(link.GetCarCount(), 0u);
    EXPECT_EQ(slow->Count(WM_CAR_DATA_UPDATE), updates);
    link.StopLink();
}

TEST_F(SimTest, QueuedStateMovesLeaveEveryVehicleFiledUnderItsState) {
    Start(SmallFleet(400, 20));
    CSocketManager link;
    CTestHost host(&link);
    link.SetHost(&host);
    ConnectMain(link);
    ASSERT_TRUE(PumpUntil([&] { return link.GetCarCount() == 400; }, 20000));
    const long long frames = link.GetFrameCount();
    ASSERT_TRUE(PumpUntil([&] { return link.GetFrameCount() > frames + 8000; }, 20000));
    link.StopLink();  // delivers what the parser queued last
    std::map<std::string, std::string> filed;
    int moves = 0;
    for (const Seen& s : host.main.Messages()) {
        if (s.message == WM_STATETREE_RESETCAR) {
            ASSERT_EQ(filed[s.text1], s.path.front()) << s.text1 << " removed from a state it was not filed under";
            filed.erase(s.text1);
            ++moves;
        } else if (s.message == WM_STATETREE_SETCAR) {
            ASSERT_EQ(filed.count(s.text1), 0u) << s.text1 << " filed twice";
            filed[s.text1] = s.text2;
        }
    }
    EXPECT_GT(moves, 0);
    ASSERT_EQ(filed.size(), 400u);
    CCarTableLock lock(link);
    for (const auto& [id, car] : link.m_mapCarList) EXPECT_EQ(filed[car->m_strPlate], car->m_strStateText) << id;
    EXPECT_LT(2 * link.GetUiQueue().GetWakeUps(), static_cast<long long>(host.main.Messages().size()));
}

class CQuietRequestSocket : public CServerRequestSocket {
public:
    std::vector<std::string> boxes;

protected:
    int ShowMessage(const std::string& text, UINT) override {
        boxes.push_back(text);
        return IDYES;
    }
};

TEST_F(SimTest, DetailsRequestIsAnswered) {
    Start(SmallFleet(3));
    COrvekApp app;
    app.m_strUserName = "dispatcher";
    app.m_strPassword = "pw-1234";
    CRecordWnd frame;
    ASSERT_TRUE(frame.CreateTop());
    const SimVehicle& v = sim->Fleet().Vehicles()[2];
    struct Case {
        std::string subject;
        int accepted;
        std::string text;
    } cases[] = {{v.id, 1, "车牌:" + v.plate}, {"99999999", 0, "出错消息：没有该车辆:99999999"}};
    for (const Case& c : cases) {
        CQuietRequestSocket socket;
        socket.SetNotifyWnd(frame.m_hWnd);
        frame.Clear();
        ASSERT_NE(socket.ConnectServerTo("127.0.0.1", sim->GetPort()), 0);
        socket.SendRequest(c.subject, "extra");
        ASSERT_TRUE(PumpUntil([&] { return socket.IsIdle(); }, 20000));
        EXPECT_EQ(frame.Count(WM_REQUEST_ACCEPTED), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(socket.GetReplyText().rfind(c.text, 0), 0u) << socket.GetReplyText();
            EXPECT_EQ(socket.m_strLastSubject, c.subject);
        } else {
            ASSERT_EQ(socket.boxes.size(), 1u);
            EXPECT_EQ(socket.boxes[0], c.text);
        }
    }
    frame.DestroyWindow();
}

TEST_F(SimTest, DispatchStatusComesFromTheService) {
    Start(SmallFleet(6));
    COrvekApp app;
    app.m_strStatus = "http://127.0.0.1:" + std::to_string(sim->GetHttpPort()) + "/status";
    CSocketManager link;
    EXPECT_EQ(link.QueryDispatchStatus(), 1);
    const auto& vehicles = sim->Fleet().Vehicles();
    EXPECT_EQ(link.GetDispatchStatus(vehicles[0].id), "维修保养");
    EXPECT_EQ(link.GetDispatchStatus(vehicles[2].id), "空闲中");
    EXPECT_EQ(link.GetDispatchStatus(vehicles[4].id), "作业中");
    EXPECT_EQ(link.m_mapDispatchStatus.size(), 6u);
    app.m_strStatus = "http://127.0.0.1:1/status";
    EXPECT_EQ(link.QueryDispatchStatus(), 0);
    EXPECT_TRUE(link.m_mapDispatchStatus.empty());
}

TEST_F(SimTest, CoordinatesAreConvertedByTheService) {
    Start(SmallFleet(1));
    CHttpJob::SetServiceBase("http://127.0.0.1:" + std::to_string(sim->GetHttpPort()));
    CCarInfo a, b;
    a.m_dRawLat = 31.23126;
    a.m_dRawLng = 121.47012;
    b.m_dRawLat = 31.1;
    b.m_dRawLng = 121.6;
    CCarCoordConvertJob job;
    job.AddCar(&a);
    job.AddCar(&b);
    EXPECT_TRUE(job.Run());
    EXPECT_NEAR(a.m_dWebLat, 31.22926, 1e-6);
    EXPECT_NEAR(a.m_dWebLng, 121.47462, 1e-6);
    EXPECT_NEAR(b.m_dWebLat, 31.098, 1e-6);
    CCarCoordConvertJob empty;
    EXPECT_FALSE(empty.Run());
    CHttpJob::SetServiceBase("http://127.0.0.1:8090");
}

TEST_F(SimTest, GeographicDataIsUpdatedOnlyWhenNewAndComplete) {
    Start(SmallFleet(1));
    TempFolder dir;
    CGeoDataUpdater up;
    up.m_strAppPath = dir.Path();
    up.m_strUserName = "dispatcher";
    up.m_strGisInfoUrl = "http://127.0.0.1:" + std::to_string(sim->GetHttpPort()) + "/gis/";
    std::vector<std::string> boxes;
    up.m_fnMessage = [&](const std::string& t) { boxes.push_back(t); };
    CSimHttpServer& http = *sim->Http();
    const std::string folder = dir.Path() + "/NewGisInfo/dispatcher";
    const std::string log = folder + "/road_log.ini";
    auto recorded = [&] { return GetPrivateProfileStdString("ModifyTime", "Time", "", log); };

    EXPECT_TRUE(up.GetGisInfoLastTime());
    EXPECT_TRUE(std::filesystem::exists(folder + "/busline.txt"));
    EXPECT_EQ(recorded(), "2024-01-01 08:00:00");
    EXPECT_TRUE(IsFileReadOnly(log));

    std::filesystem::remove(folder + "/busline.txt");
    EXPECT_TRUE(up.GetGisInfoLastTime());  // same time: nothing fetched
    EXPECT_FALSE(std::filesystem::exists(folder + "/busline.txt"));
    EXPECT_EQ(http.GetArchiveRequests(), 1);

    // A new archive that cannot be fetched: two attempts, failure, the old time kept
    // so the next connect tries again.
    http.SetArchiveDate("2024-02-01 08:00:00");
    http.SetArchiveMissing(true);
    EXPECT_FALSE(up.GetGisInfoLastTime());
    EXPECT_EQ(http.GetArchiveRequests(), 3);
    EXPECT_EQ(recorded(), "2024-01-01 08:00:00");
    http.SetArchiveMissing(false);
    EXPECT_TRUE(up.GetGisInfoLastTime());
    EXPECT_EQ(recorded(), "2024-02-01 08:00:00");

    http.SetNoArchive(true);
    http.SetArchiveDate("2024-03-01 08:00:00");
    EXPECT_FALSE(up.GetGisInfoLastTime());
    EXPECT_EQ(recorded(), "2024-02-01 08:00:00");
    EXPECT_TRUE(boxes.empty());

    up.m_strGisInfoUrl = "http://127.0.0.1:1/gis/";
    EXPECT_FALSE(up.GetGisInfoLastTime());
    EXPECT_EQ((std::vector<std::string>{"下载地理信息时间戳文件失败！"}), boxes);

    up.m_strUserName = "../escape";  // never a path outside the data folder
    EXPECT_FALSE(up.GetGisInfoLastTime());
}

TEST_F(SimTest, ApplicationKeepsTheGeographicDataNames) {
    Start(SmallFleet(1));
    TempFolder dir;
    COrvekApp app;
    app.m_strAppPath = dir.Path();
    app.m_strUserName = "u1";
    app.m_strGisInfoUrl = "http://127.0.0.1:" + std::to_string(sim->GetHttpPort()) + "/gis/";
    EXPECT_TRUE(app.GetGisInfoLastTime());
    EXPECT_EQ(app.m_strGeoZipFileName, "u1.zip");
    EXPECT_EQ(app.m_strGeoInfoFileName, "busline");
    EXPECT_EQ(app.m_strGeoModifyTime, "2024-01-01 08:00:00");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/NewGisInfo/u1/busline.txt"));
}

}  // namespace

namespace {

// Replies a scripted server gives to the details request, checked byte by byte.
// The stand-in's pre-made stream through the link frame by frame: every record is
// taken with the time it was played with, and the rounds come forth and back.
TEST(SimStream, EveryRecordIsTakenWithItsStampAndTheRoundsTurnAtTheEnds) {
    EnsureUi();
    constexpr int kVehicles = 4;
    const std::string clock = "10:00:00";
    CSimStream stream(kVehicles, 1, clock, 3 * kVehicles);
    ASSERT_EQ(stream.GetRounds(), 3u);
    ASSERT_EQ(stream.GetRecordsPerRound(), static_cast<std::size_t>(kVehicles));
    // Where each vehicle stands in each round, from a fleet of the same seed driven
    // alongside, a tenth of a second a round.
    CSimFleet fleet(kVehicles, 1, clock);
    std::vector<std::vector<std::pair<double, double>>> places;
    for (int r = 0; r < 3; ++r) {
        fleet.Advance(0.1);
        places.emplace_back();
        for (const SimVehicle& v : fleet.Vehicles()) places.back().emplace_back(v.lat, v.lng);
    }
    bool moved = false;
    for (int v = 0; v < kVehicles; ++v) moved = moved || std::abs(places[2][v].first - places[1][v].first) +
                                                           std::abs(places[2][v].second - places[1][v].second) > 1e-5;
    ASSERT_TRUE(moved) << "no vehicle moves from round to round: the order could not be told";

    CSocketManager link(0, 1 << 20);
    CTestHost host(&link);
    link.SetHost(&host);
    link.SetParsing(TRUE);
    const CSimFleet listed(kVehicles, 1, clock);
    for (const SimVehicle& v : listed.Vehicles()) {
        const std::string r = listed.ListRecord(v);
        ASSERT_EQ(link.SaveCarLastInfo_0x50(reinterpret_cast<const BYTE*>(r.data()), static_cast<int>(r.size())), 1);
    }
    // Two slices, a second and two after the list; each holds many turns of the rounds.
    const int kOrder[] = {0, 1, 2, 1};
    CSimStream::Cursor at;
    long long record = 0;
    for (const std::string& stamp : {listed.Now(1), listed.Now(2)}) {
        std::string slice;
        const int frames = stream.Fill(at, stamp, slice);
        ASSERT_GT(frames, 4 * kVehicles);
        ASSERT_LE(slice.size(), CSimStream::kSliceBytes);
        std::size_t p = 0;
        for (int f = 0; f < frames; ++f, ++record) {
            ASSERT_LE(p + 4, slice.size());
            ASSERT_EQ(static_cast<BYTE>(slice[p]), 0xAA);
            ASSERT_EQ(static_cast<BYTE>(slice[p + 1]), 0xBC);
            const std::size_t size = 4 + (static_cast<BYTE>(slice[p + 2]) << 8 | static_cast<BYTE>(slice[p + 3]));
            ASSERT_LE(p + size, slice.size());
            const long long before = link.GetFrameCount();
            link.ProcRcvTCPData(reinterpret_cast<const BYTE*>(slice.data() + p), static_cast<int>(size));
            ASSERT_EQ(link.GetFrameCount(), before + 1);
            p += size;
            const int vehicle = static_cast<int>(record % kVehicles);
            const auto& place = places[kOrder[record / kVehicles % 4]][vehicle];
            CarPtr car = link.FindCar(fleet.Vehicles()[vehicle].id);
            ASSERT_TRUE(car);
            EXPECT_EQ(car->m_strGpsDate, stamp.substr(0, 8)) << record;
            EXPECT_EQ(car->m_strGpsTime, stamp.substr(8, 2) + ":" + stamp.substr(10, 2) + ":" + stamp.substr(12, 2))
                << record;
            EXPECT_NEAR(car->m_dRawLat, place.first, 1e-6) << record;
            EXPECT_NEAR(car->m_dRawLng, place.second, 1e-6) << record;
        }
        EXPECT_EQ(p, slice.size());
    }
    link.SetHost(nullptr);
}

TEST(ServerRequestSocket, ReplyCases) {
    EnsureUi();
    CRecordWnd frame;
    ASSERT_TRUE(frame.CreateTop());
    struct Case {
        const char* name;
        std::vector<BYTE> reply;
        int accepted;
        std::string text;  // the reply text afterwards, "OLD" when unchanged
    } cases[] = {
        {"accepted", Hex("AA BC 00 08 16 4F 4B 00"), 1, "OK"},
        {"accepted without text", Hex("AA BC 00 01 16"), 1, "OLD"},
        {"four bytes", Hex("AA BC 00 01"), 0, "OLD"},
    };
    for (const Case& c : cases) {
        CTcpListener server;
        ASSERT_TRUE(server.Listen());
        CQuietRequestSocket socket;
        socket.SetNotifyWnd(frame.m_hWnd);
        frame.Clear();
        // A first exchange leaves "OLD" as the reply text.
        CTestThread peer([&] {
            for (const std::vector<BYTE>& reply : {Hex("AA BC 00 05 16 4F 4C 44 00"), c.reply}) {
                auto conn = server.Accept(3000);
                if (!conn) return;
                char request[92];
                int got = 0;
                while (got < 92) {
                    int n = conn->Read(request + got, 92 - got, 3000);
                    if (n <= 0) return;
                    got += n;
                }
                conn->WriteAll(std::string(reply.begin(), reply.end()), 1000);
                conn->Read(request, 1, 3000);  // until the client goes
            }
        });
        for (int round = 0; round < 2; ++round) {
            socket.Close();
            ASSERT_NE(socket.ConnectServerTo("127.0.0.1", server.GetPort()), 0) << c.name;
            socket.SendRequest("10000001", "x");
            ASSERT_TRUE(PumpUntil([&] { return socket.IsIdle(); }, 3000)) << c.name;
        }
        socket.Close();
        peer.Join();
        EXPECT_EQ(frame.Count(WM_REQUEST_ACCEPTED), 1 + c.accepted) << c.name;
        EXPECT_EQ(socket.GetReplyText(), c.text) << c.name;
        EXPECT_TRUE(socket.boxes.empty()) << c.name;
    }
    frame.DestroyWindow();
}

}  // namespace
