// The loopback listener and connection the stand-ins and the tests' client run on.
#include "RefusedPort.h"
#include "TcpListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(LoopbackTcp, WaitsEndAfterTheirTimeAndBytesGoBothWays) {
    CTcpListener listener;
    // Port 0 lets the system pick a free port, which GetPort then reports.
    ASSERT_TRUE(listener.Listen(0));
    ASSERT_NE(listener.GetPort(), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(listener.Accept(50), nullptr);
    // The bound sits 10 ms below the requested wait, so a timer that ends slightly early still
    // passes.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));

    CTcpConnection client;
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.GetPort(), 1000));
    std::unique_ptr<CTcpConnection> server = listener.Accept(1000);
    ASSERT_NE(server, nullptr);
    char buffer[16];
    EXPECT_EQ(server->Read(buffer, sizeof(buffer), 50), -1);  // nothing yet: time-out

    ASSERT_TRUE(client.WriteAll("中文 bytes", 1000));
    // Ends only the client's sending side: the server's read loop sees the end of the data, while
    // the reply can still come back.
    client.ShutdownSend();
    std::string got;
    for (int n; (n = server->Read(buffer, sizeof(buffer), 1000)) > 0;) got.append(buffer, n);
    EXPECT_EQ(got, "中文 bytes");
    ASSERT_TRUE(server->WriteAll("reply", 1000));
    server->Close();
    got.clear();
    for (int n; (n = client.Read(buffer, sizeof(buffer), 1000)) > 0;) got.append(buffer, n);
    EXPECT_EQ(got, "reply");
}

TEST(LoopbackTcp, WritingToAClosedPeerFailsInsteadOfEndingTheProgram) {
    CTcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    CTcpConnection client;
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.GetPort(), 1000));
    listener.Accept(1000).reset();  // accepted and closed at once
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string block(1 << 16, 'x');
    BOOL ok = TRUE;
    // The first writes may succeed, because they only fill the socket buffers before the peer's
    // reset is noticed. Up to 64 blocks of 64 KiB leave room for the failure to show. By default,
    // such a write on a POSIX system raises SIGPIPE, which would end the test program.
    for (int i = 0; i < 64 && ok; ++i) ok = client.WriteAll(block, 1000);
    EXPECT_FALSE(ok);

    listener.Close();
    RefusedPort closed;
    CTcpConnection refused;
    EXPECT_FALSE(refused.Connect("127.0.0.1", closed.Port(), 1000));
    EXPECT_FALSE(refused.IsOpen());
}

}  // namespace
