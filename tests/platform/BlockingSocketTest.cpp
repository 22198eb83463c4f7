#include "BlockingSocket.h"

#include "Log.h"
#include "LoopbackServer.h"
#include "TempFolder.h"
#include "TestThread.h"
#include "ThreadState.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(NetAddress, ResolvesServicesAndHostsLikeTheOriginal) {
    struct PortCase {
        const char* service;
        int port;
    };
    for (const PortCase& c : std::vector<PortCase>{
             {"8000", 8000}, {"80abc", 80}, {"http", 80}, {"no-such-service", 0}, {"70000", 0}, {"", 0}})
        EXPECT_EQ(net::ResolvePort(c.service), c.port) << c.service;

    struct HostCase {
        const char* host;
        BOOL ok;
        DWORD address;
    };
    for (const HostCase& c : std::vector<HostCase>{{"127.0.0.1", TRUE, 0x7F000001},
                                                   {"255.255.255.255", TRUE, 0xFFFFFFFF},
                                                   {"localhost", TRUE, 0x7F000001},
                                                   {"no-such-host.invalid", FALSE, 0}}) {
        DWORD address = 0;
        EXPECT_EQ(net::ResolveHost(c.host, &address), c.ok) << c.host;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.host;
        }
    }
    DWORD self = 0;
    EXPECT_TRUE(net::ResolveHost(nullptr, &self));
    EXPECT_EQ(net::AddressToText(0x7F000001), "127.0.0.1");
}

// Data, then the peer's orderly close; silence; a reset: three different endings
// that the caller must be able to tell apart.
TEST(BlockingSocket, TellsOrderlyCloseFromTimeOutAndReset) {
    LoopbackServer closer([](int& fd) { LoopbackServer::SendText(fd, "hello"); });
    CBlockingSocket a;
    ASSERT_TRUE(a.Connect("127.0.0.1", std::to_string(closer.Port())));
    char buf[1024];
    int got = 0;
    while (got < 5) {
        int n = a.Receive(buf + got, sizeof(buf) - got, 2000);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(a.Receive(buf, sizeof(buf), 2000), 0);
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAEDISCON);

    LoopbackServer* silentPtr = nullptr;
    LoopbackServer quiet([&](int&) { silentPtr->WaitStop(5000); });
    silentPtr = &quiet;
    CBlockingSocket b;
    ASSERT_TRUE(b.Connect("127.0.0.1", std::to_string(quiet.Port())));
    auto start = Clock::now();
    EXPECT_EQ(b.Receive(buf, sizeof(buf), 300), 0);
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAETIMEDOUT);
    EXPECT_GE(MillisecondsSince(start), 280);
    EXPECT_TRUE(b.IsOpen());

    LoopbackServer resetter([](int& fd) { LoopbackServer::Reset(fd); });
    CBlockingSocket c;
    ASSERT_TRUE(c.Connect("127.0.0.1", std::to_string(resetter.Port())));
    EXPECT_EQ(c.Receive(buf, sizeof(buf), 2000), SOCKET_ERROR);
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAECONNRESET);

    // Reads that do not wait find the close or the reset once it has come, as a
    // waiting read does.
    struct Case {
        const char* name;
        std::function<void(int&)> server;
        int result;
        int error;
    };
    const Case cases[] = {
        {"orderly close", [](int&) {}, 0, WSAEDISCON},
        {"reset", [](int& fd) { LoopbackServer::Reset(fd); }, SOCKET_ERROR, WSAECONNRESET},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LoopbackServer server(k.server);
        CBlockingSocket d;
        ASSERT_TRUE(d.Connect("127.0.0.1", std::to_string(server.Port())));
        int n = 0, error = WSAETIMEDOUT;
        const auto until = Clock::now() + std::chrono::seconds(5);
        while (error == WSAETIMEDOUT && Clock::now() < until) {
            n = d.Receive(buf, sizeof(buf), 0);
            error = CBlockingSocket::GetLastError();
        }
        EXPECT_EQ(n, k.result);
        EXPECT_EQ(error, k.error);
    }
}

TEST(BlockingSocket, RefusesBadArgumentsAndSecondConnect) {
    LoopbackServer server([](int& fd) { LoopbackServer::ReadRequest(fd); });
    CBlockingSocket s;
    char buf[8];
    EXPECT_EQ(s.Receive(buf, sizeof(buf), 10), SOCKET_ERROR);  // never opened
    ASSERT_TRUE(s.Connect("127.0.0.1", std::to_string(server.Port())));
    SOCKET first = s.GetSocket();
    EXPECT_FALSE(s.Connect("127.0.0.1", std::to_string(server.Port())));
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAEISCONN);
    EXPECT_EQ(s.GetSocket(), first);
    EXPECT_EQ(s.Send(nullptr, 5, 100), 0);
    EXPECT_EQ(s.Receive(nullptr, 5, 100), 0);
    EXPECT_EQ(s.Receive(buf, 0, 100), 0);
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAEINVAL);

    std::string address;
    UINT port = 0;
    ASSERT_TRUE(s.GetPeerName(address, port));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, static_cast<UINT>(server.Port()));
    unsigned char raw[16];
    ASSERT_TRUE(s.GetPeerName(raw));
    EXPECT_EQ(raw[2] * 256 + raw[3], server.Port());
    EXPECT_EQ(raw[4], 127);

    s.Close();
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.GetSocket(), INVALID_SOCKET);
    EXPECT_FALSE(s.GetPeerName(address, port));
}

TEST(BlockingSocket, ConnectFailuresLeaveTheSocketClosed) {
    int freePort;
    { LoopbackServer gone(nullptr); freePort = gone.Port(); }
    CBlockingSocket s;
    EXPECT_FALSE(s.Connect("127.0.0.1", std::to_string(freePort), 2000));
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAECONNREFUSED);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_FALSE(s.Connect("no-such-host.invalid", "80", 2000));
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAHOST_NOT_FOUND);
}

// A listener that never accepts, with its queue full: the system drops further
// connection requests, so a connect hangs until our time-out ends it.
// A peer that does not answer, tried again and again (a tile host, four times a
// second), is one line in the log and a count when it answers at last.
TEST(BlockingSocket, RepeatedConnectFailuresAreLoggedOnceAndCounted) {
    TempFolder dir;
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=net.log\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    // Bound and not listening: refused, until it listens.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const int port = ntohs(a.sin_port);
    for (int i = 0; i < 20; ++i) {
        CBlockingSocket s;
        EXPECT_FALSE(s.Connect("127.0.0.1", std::to_string(port), 1000));
        EXPECT_EQ(CBlockingSocket::GetLastError(), WSAECONNREFUSED);
    }
    ASSERT_EQ(::listen(fd, 4), 0);
    CBlockingSocket s;
    EXPECT_TRUE(s.Connect("127.0.0.1", std::to_string(port), 1000));
    s.Close();
    ::close(fd);
    CLog::Flush();
    const std::string text = dir.Read("net.log");
    const std::string line = "CBlockingSocket::Connect 127.0.0.1:" + std::to_string(port) + " failed: " +
                             std::to_string(WSAECONNREFUSED);
    std::size_t lines = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << text;
    EXPECT_NE(text.find(line + " (19 more times)"), std::string::npos) << text;
}

TEST(BlockingSocket, ConnectTimesOutAndShutdownEndsAConnectInProgress) {
    LoopbackServer full(nullptr, 0);
    std::vector<CBlockingSocket> fillers(4);
    for (CBlockingSocket& f : fillers) f.Connect("127.0.0.1", std::to_string(full.Port()), 300);

    CBlockingSocket s;
    auto start = Clock::now();
    EXPECT_FALSE(s.Connect("127.0.0.1", std::to_string(full.Port()), 400));
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAETIMEDOUT);
    EXPECT_GE(MillisecondsSince(start), 380);
    EXPECT_LT(MillisecondsSince(start), 3000);
    EXPECT_FALSE(s.IsOpen());

    // A Shutdown before the connect has a socket does nothing, so the stopper
    // repeats it until the connect is over, however late that thread starts it.
    CBlockingSocket t;
    std::atomic<bool> connectOver {false};
    CTestThread stopper([&] {
        while (!connectOver) {
            t.Shutdown();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }, [&] { connectOver = true; });
    start = Clock::now();
    EXPECT_FALSE(t.Connect("127.0.0.1", std::to_string(full.Port()), INFINITE));
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAESHUTDOWN);
    EXPECT_LT(MillisecondsSince(start), 3000);
}

// The receive thread blocks without a limit; the owner stops the link from another
// thread. Shutdown alone must end the wait, and Close must not hand the descriptor
// back while the reader still uses it.
TEST(BlockingSocket, ShutdownAndCloseWakeABlockedReader) {
    for (bool useClose : {false, true}) {
        LoopbackServer* self = nullptr;
        LoopbackServer quiet([&](int&) { self->WaitStop(10000); });
        self = &quiet;
        CBlockingSocket s;
        ASSERT_TRUE(s.Connect("127.0.0.1", std::to_string(quiet.Port())));
        int result = 99;
        int error = 0;
        std::atomic<pid_t> readerId {0};
        CTestThread reader([&] {
            char buf[64];
            readerId = gettid();
            result = s.Receive(buf, sizeof(buf), INFINITE);
            error = CBlockingSocket::GetLastError();
        }, [&] { s.Shutdown(); });
        // The wake-up is for a reader already waiting in the kernel.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (readerId == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(readerId != 0 && WaitUntilAsleep(readerId, std::chrono::seconds(5))) << useClose;
        auto start = Clock::now();
        if (useClose)
            s.Close();
        else
            s.Shutdown();
        reader.Join();
        EXPECT_LT(MillisecondsSince(start), 1000) << useClose;
        EXPECT_EQ(result, 0) << useClose;
        EXPECT_EQ(error, WSAESHUTDOWN) << useClose;
        EXPECT_FALSE(s.IsOpen());
        char buf[4];
        EXPECT_EQ(s.Receive(buf, sizeof(buf), 100), 0);
        // The link connects again with the same object.
        EXPECT_TRUE(s.Connect("127.0.0.1", std::to_string(quiet.Port())));
        EXPECT_TRUE(s.IsOpen());
    }
}

// One send call per Send: a peer that reads nothing lets the buffers fill, the
// count comes back short, and at last nothing is writable within the time-out.
TEST(BlockingSocket, SendReturnsPartialCountsAndTimesOutWhenThePeerStopsReading) {
    LoopbackServer* self = nullptr;
    LoopbackServer sink([&](int&) { self->WaitStop(10000); });
    self = &sink;
    CBlockingSocket s;
    ASSERT_TRUE(s.Connect("127.0.0.1", std::to_string(sink.Port())));
    std::vector<char> block(16 * 1024 * 1024, 'x');
    bool sawPartial = false;
    int n = 0;
    for (int i = 0; i < 64; ++i) {
        n = s.Send(block.data(), static_cast<int>(block.size()), 300);
        if (n > 0 && n < static_cast<int>(block.size())) sawPartial = true;
        if (n == 0) break;
    }
    EXPECT_TRUE(sawPartial);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAETIMEDOUT);
    EXPECT_FALSE(s.SendAll(block.data(), 1024, 200));
}

// A send into a reset connection must fail with an error and never raise SIGPIPE,
// which would end the whole program.
TEST(BlockingSocket, SendIntoAResetConnectionFailsWithoutASignal) {
    LoopbackServer resetter([](int& fd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        LoopbackServer::Reset(fd);
    });
    CBlockingSocket s;
    ASSERT_TRUE(s.Connect("127.0.0.1", std::to_string(resetter.Port())));
    // Sends go out until the reset has arrived, whenever the peer's thread gets to it.
    int n = 0;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         n >= 0 && std::chrono::steady_clock::now() < deadline;) {
        n = s.Send("abcdef", 6, 1000);
        if (n >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(n, SOCKET_ERROR);
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAECONNRESET);
}

// The client says it has no more to send; the server sees the end of the request,
// answers, closes; the client drains the answer to the orderly close.
TEST(BlockingSocket, ShutdownSendLetsTheReplyBeDrained) {
    LoopbackServer echo([](int& fd) {
        std::string request;
        char buf[256];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0) request.append(buf, static_cast<size_t>(n));
        LoopbackServer::SendText(fd, "got " + request);
    });
    CBlockingSocket s;
    ASSERT_TRUE(s.Connect("127.0.0.1", std::to_string(echo.Port())));
    ASSERT_TRUE(s.SendAll("abc", 3, 1000));
    ASSERT_TRUE(s.ShutdownSend());
    EXPECT_EQ(s.Send("x", 1, 100), SOCKET_ERROR);
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAESHUTDOWN);
    std::string reply;
    char buf[256];
    int n;
    while ((n = s.Receive(buf, sizeof(buf), 4000)) > 0) reply.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(CBlockingSocket::GetLastError(), WSAEDISCON);
    EXPECT_EQ(reply, "got abc");
}

TEST(BlockingSocket, SendAllDeliversEveryByte) {
    std::string received;
    LoopbackServer reader([&](int& fd) {
        char buf[65536];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0) received.append(buf, static_cast<size_t>(n));
    });
    std::string payload(3 * 1024 * 1024, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    {
        CBlockingSocket s;
        ASSERT_TRUE(s.Connect("127.0.0.1", std::to_string(reader.Port())));
        EXPECT_TRUE(s.SendAll(payload.data(), static_cast<int>(payload.size()), 5000));
    }
    for (int i = 0; i < 200 && received.size() < payload.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(received, payload);
}

}  // namespace
