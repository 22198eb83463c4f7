// The message and command sockets against the simulated monitoring server: a text
// message to three vehicles, a destination and its driver's answers, anti-theft
// commands done, refused and unanswered, and a server that stays silent.
#include "AntiTheftSocket.h"
#include "ClientMessages.h"
#include "CommandFrame.h"
#include "DesCipher.h"
#include "DestMsgSocket.h"
#include "GprsMsgSocket.h"
#include "MessageHost.h"
#include "MonitorSim.h"
#include "MsgRecord.h"
#include "OrvekApp.h"
#include "SocketManager.h"
#include "Wnd.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Stands for the send dialogs: keeps what the sockets report and deletes a socket
// when its exchange is over, as the dialogs do.
class COwnerWnd : public CWnd {
public:
    // Each status message adds to statuses, but a record is added only when the socket has one.
    // After a timeout there can be a status with no record.
    std::vector<std::string> records, statuses;
    // Tests wait on these counts: done for finished text sockets, finals for finished destination
    // exchanges.
    int done = 0, finals = 0;

protected:
    // The sockets pass their own pointer in wParam. What a test needs is copied out here, because
    // the socket may be gone once the message is handled.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_GPRSMSG_STATUS) {
            auto* s = reinterpret_cast<CGprsMsgSocket*>(wParam);
            if (!s->m_strRecord.empty()) records.push_back(s->m_strRecord);
            statuses.push_back(s->m_strStatusText);
            return 0;
        }
        if (message == WM_GPRSMSG_SOCKET_DONE) {
            ++done;
            // The window ends the life of a socket made with new, so a test must not touch its
            // pointer after waiting for done.
            delete reinterpret_cast<CGprsMsgSocket*>(wParam);
            return 0;
        }
        if (message == WM_DESTMSG_REPLY) {
            auto* s = reinterpret_cast<CDestMsgSocket*>(wParam);
            statuses.push_back(s->m_strStatusText);
            // A destination can be answered more than once. Only a nonzero lParam marks the last
            // answer; deleting earlier would lose the driver's reply.
            if (lParam) {
                ++finals;
                delete s;
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Stands for the application around the sockets: it tells them where the server is and keeps the
// records and texts they hand over.
class CTestHost : public CMessageHost {
public:
    // No test connects this link. It is here for its list of cars, which ties plates to IDs and
    // holds the destination fields.
    CSocketManager link {1, 0x40000};
    HWND main = nullptr;
    WORD port = 0;
    std::vector<std::string> sent, antiTheft;
    HWND GetMainWnd() override { return main; }
    CSocketManager* GetMessageLink() override { return &link; }
    void AddSentMsgRecord(const std::string& record) override { sent.push_back(record); }
    void AddAntiTheftMessage(const std::string& text) override { antiTheft.push_back(text); }
    std::string ServerHost() override { return "127.0.0.1"; }
    UINT ServerPort() override { return port; }
};

// Collects error texts for the test to look at. The list is not owned and must outlive the socket,
// so the test declares it first.
class CQuietAntiTheftSocket : public CAntiTheftSocket {
public:
    explicit CQuietAntiTheftSocket(std::vector<std::string>* boxes) : CAntiTheftSocket(TRUE), m_boxes(boxes) {}

protected:
    void ShowError(const std::string& text) override { m_boxes->push_back(text); }

private:
    std::vector<std::string>* m_boxes;
};

// Each test gets a simulator, window and host of its own, so counts of commands and records start
// from zero.
class MessageSockets : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        SimConfig c;
        c.fleetSize = 40;
        c.intervalMs = 1000;
        // The delay leaves time between sending and answer, in which a test can see that nothing
        // has been reported yet.
        c.answerDelayMs = 150;
        // Both ends must use the same key, or neither could read the other's frames.
        c.key = CDesCipher::GetLinkKey();
        c.users["dispatcher"] = SimUser {"pw-1234", {"VEHICLE_MONITOR"}};
        sim = std::make_unique<CMonitorSim>(c);
        // The log line is added under the lock that Logged also takes, so the simulator may report
        // from a thread of its own.
        sim->SetCommandLog([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            logged.push_back(line);
        });
        ASSERT_TRUE(sim->Start());
        // Name and password have to match the account given to the simulator above.
        app.m_strUserName = "dispatcher";
        app.m_strPassword = "pw-1234";
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        host.main = owner.GetSafeHwnd();
        // The port is asked for only after Start, since the simulator supplies it.
        host.port = sim->GetPort();
        // Files a car for each simulated vehicle, so that the client knows the same IDs and plates
        // as the server.
        for (const SimVehicle& v : sim->Fleet().Vehicles()) {
            auto car = std::make_shared<CCarInfo>();
            car->m_strCarID = v.id;
            car->m_strPlate = v.plate;
            host.link.FileCar(car);
        }
        CMessageHost::Set(&host);
        // The timeouts are static and some tests shorten them, so they are set anew each time. The
        // first is far longer than the 10-second waits and does not run out in a test that keeps
        // it.
        CCommandSocket::SetTimeouts(60000, 5000);
    }
    void TearDown() override {
        // The host is a member of this fixture, so the global pointer to it is taken back before
        // it goes.
        CMessageHost::Set(nullptr);
        owner.DestroyWindow();
        sim->Stop();
    }
    // Gives the first match. Without one the test is marked failed, but a valid reference still
    // has to be returned, so the first vehicle stands in.
    const SimVehicle& Pick(const std::function<bool(const SimVehicle&)>& pred) {
        for (const SimVehicle& v : sim->Fleet().Vehicles())
            if (pred(v)) return v;
        ADD_FAILURE() << "no such vehicle in the simulated fleet";
        return sim->Fleet().Vehicles()[0];
    }
    // Throws when no car is filed under the ID, instead of adding an empty one.
    CCarInfo& Car(const std::string& id) { return *host.link.m_mapCarList.at(id); }

    std::vector<std::string> Logged() {
        std::lock_guard<std::mutex> lock(logMutex);
        return logged;
    }

    COrvekApp app;
    // The mutex and the lines are declared before the simulator and so destroyed after it; its log
    // callback uses both.
    std::mutex logMutex;
    std::vector<std::string> logged;  // the simulator's lines about the commands it got
    std::unique_ptr<CMonitorSim> sim;
    COwnerWnd owner;
    CTestHost host;
};

TEST_F(MessageSockets, TextMessageToThreeVehiclesGetsThreeStatusRows) {
    const auto& vs = sim->Fleet().Vehicles();
    const std::vector<std::string> ids {vs[0].id, vs[1].id, vs[28].id};  // 28 has never been online
    // Made with new because the owner window deletes it when the exchange is over.
    auto* s = new CGprsMsgSocket(&owner);
    s->m_strMsgText = "请回电话";
    ASSERT_TRUE(s->ConnectToServer(host.ServerHost(), host.ServerPort()));
    ASSERT_TRUE(s->SendFrame(CCommandFrame::TextMessage(CCommandFrame::CurrentLogin(), ids, 8, s->m_strMsgText)));
    ASSERT_TRUE(PumpUntil([&] { return owner.done == 1; }, 10000));
    ASSERT_EQ(owner.records.size(), 3u);
    // The rows come in the order in which the vehicles were named, so index 2 is the one that was
    // never online.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto f = CMsgRecord::Split(owner.records[i]);
        ASSERT_EQ(f.size(), 8u) << owner.records[i];
        EXPECT_EQ(f[0], "1");
        EXPECT_EQ(f[1], i == 0 ? vs[0].plate : i == 1 ? vs[1].plate : vs[28].plate);
        EXPECT_EQ(f[2], "请回电话");
        // The stored status has a comma of its own and must arrive whole: only the comma after the
        // vehicle ID divides.
        EXPECT_EQ(f[4], i < 2 ? "发送成功" : "终端不在线,信息已存储");
        EXPECT_EQ(f[5], "");
        EXPECT_EQ(f[7].substr(0, 1), "M");
        EXPECT_NE(owner.statuses[i].find("车牌:" + f[1]), std::string::npos);
    }
    const auto commands = sim->Commands();
    // Three vehicles take one frame, not three, and code 8 arrives as type 0xC0.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].vehicleIds, ids);
    EXPECT_EQ(commands[0].code, 0xC0);
    EXPECT_EQ(commands[0].text, "请回电话");
    EXPECT_EQ(Logged(), std::vector<std::string>{"command 0x08 text message (type 0xC0) to " + ids[0] + "," + ids[1] + "," +
                                                 ids[2] + ": 请回电话"});
}

// What the simulator prints of each command it is sent, one line per frame.
TEST(MonitorSimCommandLog, TellsKindVehiclesAndText) {
    using Command = CMonitorSim::Command;
    // The values are the command byte, vehicle IDs, code, text and phone numbers. An empty list
    // and a single empty ID both print as (none), a code of -1 prints as its low byte 0xFF, and a
    // command of no known kind gives only its number.
    struct Case {
        Command command;
        std::string line;
    } cases[] = {
        {{0x08, {"10000001", "10000002"}, 0x20, "请回电", {}}, "command 0x08 text message (type 0x20) to 10000001,10000002: 请回电"},
        {{0x08, {}, 0x00, "", {}}, "command 0x08 text message (type 0x00) to (none): "},
        {{0x09, {"10000003"}, 0, "人民广场", {}}, "command 0x09 destination to 10000003: 人民广场"},
        {{0x0C, {"10000004"}, 0x21, "", {}}, "command 0x0C anti-theft lock (0x21) to 10000004"},
        {{0x0C, {"10000004"}, 0x00, "", {}}, "command 0x0C anti-theft guard state query (0x00) to 10000004"},
        {{0x0C, {""}, -1, "", {}}, "command 0x0C anti-theft unknown (0xFF) to (none)"},
        {{0x07, {}, 0, "明天见", {"13800000001", "13900000002"}}, "command 0x07 phone text to 13800000001,13900000002: 明天见"},
        {{0x2F, {}, 0, "", {}}, "command 0x2F"},
    };
    for (const Case& c : cases) EXPECT_EQ(CMonitorSim::Describe(c.command), c.line);
}

// The exchange has two steps: the server accepts the destination, then the driver answers. Each
// step adds a record, and the driver's answer settles the car's flag.
TEST_F(MessageSockets, DestinationAnswerSetsAndClearsTheFlag) {
    const SimVehicle& v = Pick([](const SimVehicle& x) { return !x.neverOnline; });
    struct Case {
        std::string text;
        int flag;
        std::string answer;
    } cases[] = {{"到人民广场接客", 1, "驾驶员已确认,前往目的地"}, {"取消上一个目的地", 0, "驾驶员已取消目的地"}};
    // 7 is neither of the expected flags, so the first case shows that 1 is really written. The
    // second then starts from 1 and must come to 0.
    Car(v.id).m_bDestination = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Records and count are emptied for each case; otherwise the wait below would end at once
        // on the earlier exchange.
        host.sent.clear();
        owner.finals = 0;
        auto* s = new CDestMsgSocket;
        s->SetOwner(&owner);
        s->m_nLngDegrees = 121;
        s->m_nLngMinutes = 28;
        s->m_fLngSeconds = 30.0f;
        s->m_nLatDegrees = 31;
        s->m_nLatMinutes = 13;
        s->m_fLatSeconds = 6.0f;
        ASSERT_TRUE(s->SendDest(v.plate, v.id, c.text));
        ASSERT_TRUE(PumpUntil([&] { return owner.finals == 1; }, 10000));
        ASSERT_EQ(host.sent.size(), 2u);
        // A destination row has five fields and starts with 0, where a text message row has eight
        // and starts with 1.
        auto first = CMsgRecord::Split(host.sent[0]);
        ASSERT_EQ(first.size(), 5u);
        EXPECT_EQ(first[0], "0");
        EXPECT_EQ(first[1], v.plate);
        EXPECT_EQ(first[2], c.text);
        EXPECT_EQ(first[4], "发送成功，等待确认");
        auto answer = CMsgRecord::Split(host.sent[1]);
        ASSERT_EQ(answer.size(), 5u);
        EXPECT_EQ(answer[3], first[3]);  // the time of the acceptance
        EXPECT_EQ(answer[4], c.answer);
        EXPECT_EQ(Car(v.id).m_bDestination, c.flag);
        // The car keeps degrees * 100 + minutes with the seconds as a fraction: 121 degrees 28
        // minutes 30 seconds is 12100 + 28 + 0.5, and 31 degrees 13 minutes 6 seconds is 3100 + 13
        // + 0.1.
        EXPECT_DOUBLE_EQ(Car(v.id).m_dDestLng, 12128.5);
        EXPECT_DOUBLE_EQ(Car(v.id).m_dDestLat, 3113.1);
    }
    // A vehicle that never reported: the server's final answer, and the flag untouched.
    const SimVehicle& silent = Pick([](const SimVehicle& x) { return x.neverOnline; });
    host.sent.clear();
    owner.finals = 0;
    auto* s = new CDestMsgSocket;
    s->SetOwner(&owner);
    ASSERT_TRUE(s->SendDest(silent.plate, silent.id, "x"));
    ASSERT_TRUE(PumpUntil([&] { return owner.finals == 1; }, 10000));
    // One record only: the server's first answer is already the last, with no driver to wait for.
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(CMsgRecord::Split(host.sent[0])[4], "终端不在线,目的地未发送");
    // No vehicle ID: nothing goes out.
    CDestMsgSocket unknown;
    // This socket can live on the stack: it has no owner window that would delete it, and the call
    // fails before an exchange begins.
    EXPECT_FALSE(unknown.SendDest("沪Z99999", "", "x"));
    EXPECT_NE(unknown.m_strStatusText.find("沪Z99999"), std::string::npos);
    // Two answered destinations and the one to the silent vehicle; the refused call adds none.
    EXPECT_EQ(sim->Commands().size(), 3u);
}

TEST_F(MessageSockets, AntiTheftResultsComeOnlyFromTheReply) {
    // The two speeds give the two outcomes: above 40 the simulator's vehicle refuses to lock or
    // cut fuel, at or below it the lock is carried out.
    const SimVehicle& fast = Pick([](const SimVehicle& x) { return !x.neverOnline && x.speed > 40; });
    const SimVehicle& slow = Pick([](const SimVehicle& x) { return !x.neverOnline && x.speed <= 40; });
    const SimVehicle& silent = Pick([](const SimVehicle& x) { return x.neverOnline; });
    // 1500 ms is well above the simulator's 150 ms delay, so answered commands do not time out,
    // and well below the 10-second wait, so the unanswered one does.
    CCommandSocket::SetTimeouts(1500, 5000);
    std::vector<std::string> boxes;
    struct Case {
        std::string plate;
        BYTE code;
        std::string result;
    } cases[] = {
        {fast.plate, CAntiTheftSocket::kLock, "车辆行驶中,拒绝执行上锁指令"},
        {slow.plate, CAntiTheftSocket::kLock, "上锁成功"},
        {fast.plate, CAntiTheftSocket::kCutFuel, "车辆行驶中,拒绝执行断油指令"},
        {slow.plate, CAntiTheftSocket::kUnlock, "解锁成功"},
        {slow.plate, CAntiTheftSocket::kQuery, "已设防"},
        {silent.plate, CAntiTheftSocket::kLock, "等待应答超时，执行结果未知"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // Emptied for each case because the wait below ends on the first text that arrives.
        host.antiTheft.clear();
        auto* s = new CQuietAntiTheftSocket(&boxes);
        ASSERT_TRUE(s->SendCommand(c.plate, c.code));
        // Nothing is reported before the reply (or the deadline) says so.
        EXPECT_TRUE(host.antiTheft.empty());
        ASSERT_TRUE(PumpUntil(
            [&] {
                // Deadlines run out only when they are checked, so the loop checks them on each
                // turn. Without this the silent vehicle's case would wait in vain.
                CCommandSocket::CheckDeadlines();
                return !host.antiTheft.empty();
            },
            10000));
        const std::string& text = host.antiTheft[0];
        // The report is the command's line, the plate and then the result, with nothing after it.
        EXPECT_EQ(text.substr(0, CAntiTheftSocket::CommandText(c.code).size()), CAntiTheftSocket::CommandText(c.code));
        EXPECT_NE(text.find("\r\n车辆牌照：" + c.plate + "\r\n返回结果：" + c.result), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with(c.result));
    }
    // Refusals by the vehicle and the timeout are results, not errors, so none of them reaches
    // ShowError.
    EXPECT_TRUE(boxes.empty());
    // An unknown plate sends nothing and says so.
    const std::size_t before = sim->Commands().size();
    CQuietAntiTheftSocket unknown(&boxes);
    EXPECT_FALSE(unknown.SendCommand("沪Z99999", CAntiTheftSocket::kCutFuel));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("沪Z99999"), std::string::npos);
    // An unknown plate must be stopped on the client's side; the server's count shows that no
    // frame went out.
    EXPECT_EQ(sim->Commands().size(), before);
}

TEST_F(MessageSockets, SilentServerEndsTheTextMessageWithAStatus) {
    // Muting stops only the answers. Connecting and sending still succeed, so the test reaches the
    // wait for a reply.
    sim->SetCommandsMuted(true);
    CCommandSocket::SetTimeouts(800, 5000);
    auto* s = new CGprsMsgSocket(&owner);
    s->m_strMsgText = "hello";
    ASSERT_TRUE(s->ConnectToServer(host.ServerHost(), host.ServerPort()));
    ASSERT_TRUE(s->SendFrame(
        CCommandFrame::TextMessage(CCommandFrame::CurrentLogin(), {sim->Fleet().Vehicles()[0].id}, 7, "hello")));
    ASSERT_TRUE(PumpUntil(
        [&] {
            CCommandSocket::CheckDeadlines();
            return owner.done == 1;
        },
        10000));
    // Without a reply the outcome is unknown, so no record may claim one. The owner gets one
    // status and the done message, which lets it delete the socket.
    EXPECT_TRUE(owner.records.empty());
    ASSERT_EQ(owner.statuses.size(), 1u);
    EXPECT_EQ(owner.statuses[0], "等待回复超时，发送结果未知!");
}

}  // namespace
