// The login and the vehicle list against the stand-in web service on 127.0.0.1,
// and the request frame byte for byte.
#include "BackupRun.h"

#include "AreaServiceServer.h"
#include "FakeBackupView.h"
#include "RefusedPort.h"
#include "TcpListener.h"
#include "TempFolder.h"
#include "TestThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// Two companies and two accounts: demo may see 1001 only, boss both. A vehicle line holds company,
// plate, identifier and then its group names, if it has any. The last two vehicles of 1001 carry
// path characters, one in the plate and one in the identifier.
const char* kSeed =
    "corp 1001 第一车队\n"
    "corp 1002 第二车队\n"
    "user demo demo 1001\n"
    "user boss b0ss 1001,1002\n"
    "vehicle 1001 京A-12345 V1 客运 一队\n"
    "vehicle 1001 A88888 V2\n"
    "vehicle 1001 沪C-../x V3\n"
    "vehicle 1001 Z9 ../../etc\n"
    "vehicle 1002 粤B-00001 V9 货运\n";

// The declaration order matters: server is built from service, and run holds a pointer to view, so
// run is declared last and destroyed first. A failed ASSERT in SetUp keeps the test body from
// running.
class Service : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(service.LoadSeed(kSeed, error)) << error;
        ASSERT_TRUE(server.Start());
        run.SetProgramFolder(folder.Path());
        run.SetView(&view);
        // Port and path are asked of the server only after Start.
        run.SetServer("127.0.0.1", server.GetPort(), server.GetPath());
    }

    TempFolder folder;
    CAreaService service;
    CAreaServiceServer server{service};
    CFakeBackupView view;
    CBackupRun run;
};

TEST_F(Service, LogsInAndFilesTheVehiclesUnderTheirArchiveIds) {
    run.SetAccount("http://files/hist", "demo", "demo");
    ASSERT_TRUE(run.Startup()) << run.GetLoginMessage();
    EXPECT_FALSE(view.reloginEnabled);
    // The base address was given without a trailing slash; one is added.
    EXPECT_EQ(run.GetBaseUrl(), "http://files/hist/");
    EXPECT_TRUE(view.SawStatus("正在连接服务器..."));
    EXPECT_TRUE(view.SawStatus("已连接...."));
    EXPECT_EQ(view.statuses.back(), "车辆信息数据下载成功");
    EXPECT_EQ(run.GetCompanyName(), "第一车队");
    // All four vehicles of 1001 are shown, including the two that get no archive. The one of 1002
    // is not.
    EXPECT_EQ(view.plates.size(), 4u);
    auto& request = run.GetVehicleRequest();
    // The province character becomes its number and the hyphen goes: 京A-12345 gives 11A12345. The
    // identifier V1 is not used for such a plate.
    EXPECT_EQ(request.LookupId("京A-12345"), "11A12345");
    // No province character in the plate, so the vehicle's own identifier serves.
    EXPECT_EQ(request.LookupId("A88888"), "V2");
    // Identifiers that would leave the save folder get no archive.
    EXPECT_EQ(request.LookupId("沪C-../x"), "");
    // Z9 falls back to its identifier like A88888, and that one is ../../etc. In the case above it
    // is the plate itself that is refused, although its identifier V3 is plain.
    EXPECT_EQ(request.LookupId("Z9"), "");
    EXPECT_EQ(request.LookupId("not listed"), "");
    // One Startup makes two requests: the login first, then the vehicle list for demo's only
    // company.
    const auto bodies = server.GetRequestBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1],
              "<?xml version=\"1.0\" encoding=\"GBK\"?><root><OPERType>downloadVehicles</OPERType>"
              "<UserName>demo</UserName><Password>demo</Password><CorpId>1001</CorpId></root>");
    const auto it = std::find(view.plates.begin(), view.plates.end(), "京A-12345");
    ASSERT_NE(it, view.plates.end());
    // The groups stand at the same index as the plates; the ASSERT before keeps the index within
    // the list.
    EXPECT_EQ(view.groups[static_cast<std::size_t>(it - view.plates.begin())],
              (std::vector<std::string>{"客运", "一队"}));
}

TEST_F(Service, SeveralCompaniesWaitForTheUsersChoice) {
    run.SetAccount("http://files/", "boss", "b0ss");
    // Startup succeeds here without loading any vehicles; the list is fetched by OnSelectCompany.
    ASSERT_TRUE(run.Startup());
    EXPECT_TRUE(run.GetLogin()->HasManyCompanies());
    EXPECT_EQ(view.companies.size(), 2u);
    EXPECT_EQ(view.statuses.back(), "已登陆,请选择公司...");
    EXPECT_TRUE(view.plates.empty());
    ASSERT_TRUE(run.OnSelectCompany("第二车队"));
    EXPECT_EQ(view.plates, std::vector<std::string>{"粤B-00001"});
    EXPECT_EQ(run.GetVehicleRequest().LookupId("粤B-00001"), "44B00001");
}

TEST_F(Service, RefusedAndUnansweredLoginsSayWhy) {
    run.SetAccount("http://files/", "demo", "wrong");
    EXPECT_FALSE(run.Startup());
    // The reason for the refusal is in the login message, while the status line shows a more
    // general text.
    EXPECT_EQ(run.GetLoginMessage(), "用户名或密码错误");
    EXPECT_EQ(view.statuses.back(), "服务器返回数据格式错误");
    EXPECT_TRUE(view.reloginEnabled);
    ASSERT_TRUE(run.OnRelogin("demo", "demo"));
    EXPECT_FALSE(view.reloginEnabled);

    // Affects the next request, so it must be queued before the login it is to break.
    server.QueueDroppedConnection();
    EXPECT_FALSE(run.OnRelogin("demo", "demo"));
    EXPECT_EQ(run.GetLoginMessage(), "无法连接到服务器");
    EXPECT_EQ(view.statuses.back(), "无法连接到服务器");

    // "SUCCESS" in capitals is success; a reply without vehicles lists none.
    server.QueueCannedReply("<root><Command>SUCCESS</Command><count>1</count><CorpId>7</CorpId>"
                            "<CorpName>七</CorpName></root>");
    // Replies are used in the order queued: the first answers the login, this one the vehicle list
    // that follows it.
    server.QueueCannedReply("<root><Command>SUCCESS</Command><count>0</count></root>");
    EXPECT_TRUE(run.OnRelogin("demo", "demo"));
    EXPECT_EQ(run.GetCompanyName(), "七");
}

TEST_F(Service, AServiceThatNeverAnswersEndsWithTheTimeOut) {
    CTcpListener silent;  // listens, never accepts: the connection stands, no reply comes
    ASSERT_TRUE(silent.Listen(0));
    run.SetServer("127.0.0.1", silent.GetPort(), "/svc");
    run.SetServiceTimeout(300);
    run.SetAccount("http://files/", "demo", "demo");
    const DWORD start = GetTickCount();
    EXPECT_FALSE(run.Startup());
    // The limit is far above the 300 ms so that a slow machine passes. The unsigned difference
    // stays right when the tick count wraps to zero.
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_EQ(run.GetLoginMessage(), "无法连接到服务器");

    RefusedPort closed;
    run.SetServer("127.0.0.1", closed.Port(), "/svc");
    EXPECT_FALSE(run.OnRelogin("demo", "demo"));
    EXPECT_EQ(run.GetLoginMessage(), "无法连接到服务器");
}

TEST(XmlPostSocket, SendsTheHandWrittenFrameAndReadsAKeptOpenReply) {
    CTcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    std::string received;
    const std::string reply = "<?xml version=\"1.0\"?><root><Command>success</Command><count>0</count></root>";
    CTestThread peer([&] {
        auto c = listener.Accept(5000);
        if (!c) return;
        char b[4096];
        // The peer finds the end of the request by its closing tag, not by its length header, and
        // gives up when a read brings nothing.
        while (received.find("</root>") == std::string::npos) {
            const int n = c->Read(b, sizeof(b), 2000);
            if (n <= 0) return;
            received.append(b, static_cast<std::size_t>(n));
        }
        c->WriteAll("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply.size()) + "\r\n\r\n" + reply, 2000);
        // Post must finish within 2 s, so it has to stop at Content-Length; waiting for the close
        // would take 3 s.
        Sleep(3000);  // Keep-Alive: the connection stays open
    });
    CXmlPostSocket socket;
    const std::string body = "<root><OPERType>login</OPERType></root>";
    int status = 0;
    std::string got;
    const DWORD start = GetTickCount();
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.GetPort()) + "/svc/Area";
    ASSERT_TRUE(socket.Post(url, body, status, got));
    EXPECT_LT(GetTickCount() - start, 2000u);
    // The peer's thread writes received without a lock, so it must have ended before the text is
    // compared.
    peer.Join();
    // The request line carries the full address, and no blank follows "Content-Length:".
    EXPECT_EQ(received, "POST http://127.0.0.1:" + std::to_string(listener.GetPort()) +
                            "/svc/Area HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length:" +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(got, reply);
    EXPECT_FALSE(socket.Post("https://127.0.0.1:1/x", body, status, got));
}

}  // namespace
