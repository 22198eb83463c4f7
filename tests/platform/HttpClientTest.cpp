/*
 * Exercises CHttpClient against small HTTP servers that run inside the test process on 127.0.0.1.
 * A test gives LoopbackServer a handler, which reads the request from the socket and writes the
 * reply by hand, so that a reply can also be cut short, delayed or malformed. The client's side of
 * the result is the return value together with the HttpReply; the server's side is what the
 * handler stored and how many connections were counted. Handlers answer while the test body waits
 * inside its request, so they run on another thread than the request they serve.
 */
#include "HttpClient.h"

#include "BlockingSocket.h"

#include "LoopbackServer.h"
#include "TempFolder.h"
#include "TestThread.h"
#include "../ToolOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a test cannot distort the measured
// span.
long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Builds a reply whose Content-Length is counted from the body, so the two agree. The blank line
// that ends the head is added after extraHeaders, so each header given there must bring its own
// "\r\n".
std::string Reply(int status, const std::string& body, const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// Takes what stands between the first two spaces: "GET /a HTTP/1.1" has them at 3 and 6, which
// gives "/a". An empty request gives an empty path, because a failed search makes a + 1 wrap round
// to 0 and the second search fails as well.
std::string RequestPath(const std::string& request) {
    size_t a = request.find(' ');
    size_t b = request.find(' ', a + 1);
    return a == std::string::npos || b == std::string::npos ? "" : request.substr(a + 1, b - a - 1);
}

// The proxy variables of the machine running the tests must not steer requests to
// 127.0.0.1 through some outside proxy.
class HttpClientTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture. libcurl reads http_proxy in lower case only, so
    // HTTP_PROXY needs no entry in the list.
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY", "no_proxy",
                                 "NO_PROXY"})
            ::unsetenv(name);
    }
};

// Searches Linux's list of the files mapped into this process. The slash in the pattern ties the
// match to the start of a path component. If the list cannot be opened, the loop does not run and
// the answer is false.
bool LibcurlMapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/libcurl") != std::string::npos) return true;
    return false;
}

// Run as the child of the test below, in a process of its own where no request
// has been made yet.
TEST_F(HttpClientTest, ChildMakesItsFirstRequest) {
    // In an ordinary run of all tests the variable is not set and this test skips itself; only the
    // parent test starts it with the variable.
    if (std::getenv("ORVEK_HTTP_FIRST_CHILD") == nullptr) GTEST_SKIP() << "the child of ProgramsLoadLibcurlWithTheirFirstRequest";
    CHttpClient http;
    http.SetUserAgent("first");
    // Printed after the client has been created and configured, so the parent also learns that
    // neither of these steps maps the library. The parent looks for the exact words of both
    // printed lines.
    std::printf("before the request: %s\n", LibcurlMapped() ? "mapped" : "not mapped");
    LoopbackServer server([](int& fd) {
        LoopbackServer::ReadRequest(fd);
        LoopbackServer::SendText(fd, Reply(200, "first reply"));
    });
    HttpReply reply;
    ASSERT_TRUE(http.Get(server.Url("/"), reply));
    EXPECT_EQ(reply.body, "first reply");
    std::printf("after the request: %s\n", LibcurlMapped() ? "mapped" : "not mapped");
}

// libcurl and the libraries it brings are not mapped at the start of a program,
// only with its first request, which then works as any other.
TEST_F(HttpClientTest, ProgramsLoadLibcurlWithTheirFirstRequest) {
    // The link is resolved here and not in the command, because in the shell /proc/self/exe would
    // name the shell instead of the test program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The variable is set for the child alone. Its stderr is joined to the output so that a
    // failure can be shown, and echo adds the exit status, which is 0 when the child's test did
    // not fail.
    const std::string out = ToolOutput("ORVEK_HTTP_FIRST_CHILD=1 '" + self +
                                       "' --gtest_filter=HttpClientTest.ChildMakesItsFirstRequest 2>&1; echo \"status=$?\"");
    // A skipped child would also end with status 0, so it is the two printed lines that prove the
    // request was made. "after the request: mapped" cannot match the "not mapped" variant, since
    // "mapped" has to follow the colon directly.
    EXPECT_NE(out.find("before the request: not mapped"), std::string::npos) << out;
    EXPECT_NE(out.find("after the request: mapped"), std::string::npos) << out;
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
}

// What the caller gives goes out as it stands: method, header texts (odd spacing
// included), the body with its length; and nothing the original never sent.
TEST_F(HttpClientTest, SendsRequestsAsTheCallerWroteThem) {
    std::mutex mutex;
    std::vector<std::string> requests;
    // The request is stored before the reply is sent, so once Post or Get has returned, its text
    // is in the vector.
    LoopbackServer server([&](int& fd) {
        std::string request = LoopbackServer::ReadRequest(fd);
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request);
        }
        LoopbackServer::SendText(fd, Reply(200, "ok", "X-Reply: yes\r\n"));
    });

    CHttpClient http;
    http.AddHeaders("Content-Type:application/json\r\nAccept:   */*\r\n");
    http.SetUserAgent("AutoUpdate - MFC App");
    HttpReply reply;
    // The body is a single zero byte. Its length is given explicitly, since a view made from the
    // literal alone would end at the zero and be empty.
    ASSERT_TRUE(http.Post(server.Url("/status"), std::string_view("\0", 1), reply));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "ok");
    EXPECT_EQ(reply.GetHeader("x-REPLY"), "yes");

    // A second client without headers of its own shows what is sent when the caller asked for
    // nothing.
    CHttpClient plain;
    ASSERT_TRUE(plain.Post(server.Url("/save"), "<a>1</a>", reply));
    ASSERT_TRUE(plain.Get(server.Url("/get?x=1"), reply));

    ASSERT_EQ(requests.size(), 3u);
    const std::string& post = requests[0];
    // The 19 characters end after "HTTP/1", so the minor version of the protocol is left open.
    EXPECT_EQ(post.compare(0, 19, "POST /status HTTP/1"), 0) << post;
    EXPECT_NE(post.find("\r\nContent-Type:application/json\r\n"), std::string::npos) << post;
    EXPECT_NE(post.find("\r\nAccept:   */*\r\n"), std::string::npos) << post;
    EXPECT_NE(post.find("\r\nUser-Agent: AutoUpdate - MFC App\r\n"), std::string::npos) << post;
    EXPECT_NE(post.find("\r\nContent-Length: 1\r\n"), std::string::npos) << post;
    // The last five bytes are the blank line and the zero byte of the body, so nothing was added
    // after the body and the zero did not cut it off.
    EXPECT_EQ(post.substr(post.size() - 5), std::string("\r\n\r\n\0", 5));
    EXPECT_EQ(post.find("Expect:"), std::string::npos) << post;

    // libcurl gives a POST a form Content-Type by default; it must not appear when the caller set
    // none.
    EXPECT_EQ(requests[1].find("Content-Type"), std::string::npos) << requests[1];
    EXPECT_EQ(requests[1].substr(requests[1].size() - 8), "<a>1</a>");
    EXPECT_EQ(RequestPath(requests[2]), "/get?x=1");
}

TEST_F(HttpClientTest, HeaderTextsCannotAddLinesAndLaterOnesReplace) {
    CHttpClient http;
    // AddHeader takes one header. The line break inside the text must not let "X-Evil: 1" become a
    // second one, neither in the client's list nor on the wire.
    http.AddHeader("Token: abc\r\nX-Evil: 1");
    // Header names are compared without regard to case, so this meets the "Token" above; the
    // request must carry the later text in its own spelling.
    http.AddHeader("token: def");
    http.AddHeader("no colon here");
    EXPECT_TRUE(http.HasHeader("TOKEN"));
    EXPECT_FALSE(http.HasHeader("X-Evil"));
    EXPECT_FALSE(http.HasHeader("no colon here"));

    std::string request;
    LoopbackServer server([&](int& fd) {
        request = LoopbackServer::ReadRequest(fd);
        LoopbackServer::SendText(fd, Reply(200, ""));
    });
    HttpReply reply;
    ASSERT_TRUE(http.Get(server.Url("/"), reply));
    EXPECT_NE(request.find("\r\ntoken: def\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("\r\nX-Evil"), std::string::npos) << request;
}

TEST_F(HttpClientTest, ChunkedReplyArrivesWholeAndThroughTheSink) {
    LoopbackServer server([](int& fd) {
        LoopbackServer::ReadRequest(fd);
        LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        // Chunk sizes of 5, 1 and 6 bytes add up to the 12 of "Hello, world", and the chunk of
        // size 0 ends the body. Sending them 20 ms apart makes it likely that the client has to
        // put the body together from several reads.
        for (const char* chunk : {"5\r\nHello\r\n", "1\r\n,\r\n", "6\r\n world\r\n", "0\r\n\r\n"}) {
            LoopbackServer::SendText(fd, chunk);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    CHttpClient http;
    HttpReply reply;
    ASSERT_TRUE(http.Get(server.Url("/c"), reply));
    EXPECT_EQ(reply.body, "Hello, world");

    std::string pieces;
    int calls = 0;
    // With a sink the body goes to the function piece by piece and reply.body stays empty, even
    // though the same reply object held a body from the request before. Returning true lets the
    // transfer go on.
    ASSERT_TRUE(http.Get(server.Url("/c"), reply, [&](const char* data, size_t size) {
        pieces.append(data, size);
        ++calls;
        return true;
    }));
    EXPECT_EQ(pieces, "Hello, world");
    EXPECT_TRUE(reply.body.empty());
    // How many pieces arrive depends on how the reads fall, so only the lower bound is fixed.
    EXPECT_GE(calls, 1);
}

TEST_F(HttpClientTest, FollowsRedirectsWithinTheLimit) {
    LoopbackServer server([](int& fd) {
        // A path that is not in the list gets no reply at all, so a wrongly followed redirect
        // shows up as a failed request.
        std::string path = RequestPath(LoopbackServer::ReadRequest(fd));
        if (path == "/a")
            LoopbackServer::SendText(fd, Reply(302, "moved away", "Location: /b\r\n"));
        else if (path == "/b")
            LoopbackServer::SendText(fd, Reply(200, "here", "Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\n"));
        else if (path == "/loop")
            LoopbackServer::SendText(fd, Reply(301, "", "Location: /loop\r\n"));
        else if (path == "/file")
            LoopbackServer::SendText(fd, Reply(302, "", "Location: file:///etc/passwd\r\n"));
    });
    CHttpClient http;
    HttpReply reply;
    ASSERT_TRUE(http.Get(server.Url("/a"), reply));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "here");
    EXPECT_EQ(reply.effectiveUrl, server.Url("/b"));
    // The Last-Modified date of the final reply as seconds since 1970: 16729 days of 86400 seconds
    // plus 26880 seconds for 07:28.
    EXPECT_EQ(reply.fileTime, 1445412480);

    http.SetMaxRedirects(3);
    // The counter runs over the whole life of the server, so the difference is taken. Reply sends
    // "Connection: close", which makes each request a connection of its own: with a limit of 3
    // these are the first request and three followed redirects, 4 in all.
    int before = server.Connections();
    EXPECT_FALSE(http.Get(server.Url("/loop"), reply));
    EXPECT_EQ(reply.error, HTTP_TOO_MANY_REDIRECTS);
    EXPECT_EQ(server.Connections() - before, 4);

    // A server must not be able to send the client to a local file; the redirect fails with the
    // same code as a file URL given by the caller.
    EXPECT_FALSE(http.Get(server.Url("/file"), reply));
    EXPECT_EQ(reply.error, HTTP_BAD_URL);

    // With a limit of 0 the redirect itself is the result and counts as a success, with its
    // Location header and its own body left for the caller.
    http.SetMaxRedirects(0);
    ASSERT_TRUE(http.Get(server.Url("/a"), reply));
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.GetHeader("Location"), "/b");
    EXPECT_EQ(reply.body, "moved away");
}

// Every way a transfer can go wrong is a failure with its own code, never a reply.
TEST_F(HttpClientTest, ReportsBrokenTransfersAsFailures) {
    // The inner scope ends the server before the port is used, which leaves a port number with no
    // listener behind it.
    int closedPort;
    { LoopbackServer gone(nullptr); closedPort = gone.Port(); }
    // The handler has to reach the server it belongs to, which is still being constructed when the
    // lambda is written. The pointer is set before the first request, so no handler meets it as
    // null.
    LoopbackServer* self = nullptr;
    LoopbackServer server([&](int& fd) {
        std::string path = RequestPath(LoopbackServer::ReadRequest(fd));
        if (path == "/cut") {
            // Announces 100 bytes and sends 10. The handler then returns, which ends the
            // connection.
            LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
        } else if (path == "/cutchunked") {
            // A whole chunk, but the closing chunk of size 0 is missing. Without this check the
            // client would take "Hello" for the complete body.
            LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nHello\r\n");
        } else if (path == "/reset") {
            LoopbackServer::Reset(fd);
        } else if (path == "/resetbody") {
            LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
            // Gives the client time to read the head and the first bytes, since a reset can
            // discard data that was received but not yet read.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            LoopbackServer::Reset(fd);
        } else if (path == "/nothing") {
            // closes without a word
        } else if (path == "/silent") {
            // Holds the connection open without sending a byte, for up to 10000 against the
            // client's silence limit of 1000, so it is the client that gives up first.
            self->WaitStop(10000);
        } else if (path == "/silentbody") {
            LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
            self->WaitStop(10000);
        }
    });
    self = &server;

    struct Case {
        std::string url;
        int error;
    };
    // The expected code tells the stages apart: a bad URL, a name that does not resolve (the
    // ending .invalid is reserved for this), a refused connection, a lost one and a silent one. A
    // new client and reply in each round keep one case from colouring the next.
    for (const Case& c : std::vector<Case>{
             {server.Url("/cut"), HTTP_CONNECTION_LOST},
             {server.Url("/cutchunked"), HTTP_CONNECTION_LOST},
             {server.Url("/reset"), HTTP_CONNECTION_LOST},
             {server.Url("/resetbody"), HTTP_CONNECTION_LOST},
             {server.Url("/nothing"), HTTP_CONNECTION_LOST},
             {server.Url("/silent"), HTTP_TIMEOUT},
             {server.Url("/silentbody"), HTTP_TIMEOUT},
             {"http://127.0.0.1:" + std::to_string(closedPort) + "/", HTTP_CONNECT},
             {"http://no-such-host.invalid/", HTTP_RESOLVE},
             {"ftp://127.0.0.1/x", HTTP_BAD_URL},
             {"file:///etc/passwd", HTTP_BAD_URL},
             {"not a url", HTTP_BAD_URL},
         }) {
        CHttpClient http;
        http.SetSilenceTimeout(1000);
        HttpReply reply;
        auto start = Clock::now();
        EXPECT_FALSE(http.Get(c.url, reply)) << c.url;
        EXPECT_EQ(reply.error, c.error) << c.url << ": " << reply.errorText;
        EXPECT_FALSE(reply.errorText.empty()) << c.url;
        EXPECT_LT(MillisecondsSince(start), 5000) << c.url;
    }
}

// A listener that never accepts, its queue full: the connection never comes about.
TEST_F(HttpClientTest, ConnectTimeOutEndsAnUnansweredConnect) {
    LoopbackServer full(nullptr, 0);
    // The fillers take up the room the listener's queue still has. Their results are ignored,
    // because some of them may not get through. The vector keeps the sockets until the end of the
    // test, so the places stay taken while the client tries.
    std::vector<CBlockingSocket> fillers(4);
    for (CBlockingSocket& f : fillers) f.Connect("127.0.0.1", std::to_string(full.Port()), 300);
    CHttpClient http;
    http.SetConnectTimeout(500);
    HttpReply reply;
    auto start = Clock::now();
    EXPECT_FALSE(http.Get(full.Url("/"), reply));
    EXPECT_EQ(reply.error, HTTP_TIMEOUT);
    // The lower bound shows that the client really waited and was not turned away at once; 450
    // instead of 500 leaves some room for timer rounding.
    EXPECT_GE(MillisecondsSince(start), 450);
    EXPECT_LT(MillisecondsSince(start), 3000);
}

TEST_F(HttpClientTest, TotalTimeOutAndStopFlagEndATrickle) {
    LoopbackServer* self = nullptr;
    LoopbackServer server([&](int& fd) {
        LoopbackServer::ReadRequest(fd);
        LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
        // One byte every 50 ms never looks like silence, and all 1000 bytes would take about 50
        // seconds. Only a limit on the whole transfer or a stop from outside ends this early.
        // Checking Stopping() lets the handler leave when the server is shut down.
        for (int i = 0; i < 1000 && !self->Stopping(); ++i) {
            LoopbackServer::SendText(fd, "x");
            self->WaitStop(50);
        }
    });
    self = &server;

    CHttpClient http;
    http.SetTotalTimeout(600);
    HttpReply reply;
    auto start = Clock::now();
    EXPECT_FALSE(http.Get(server.Url("/"), reply));
    EXPECT_EQ(reply.error, HTTP_TIMEOUT);
    EXPECT_LT(MillisecondsSince(start), 3000);

    // Declared before the client and the thread that use its address, so it is destroyed after
    // both.
    std::atomic<bool> stop{false};
    CHttpClient stoppable;
    stoppable.SetStopFlag(&stop);
    // Get blocks this thread, so the flag has to be raised from another one, after 300 ms, when
    // the trickle is under way.
    CTestThread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    start = Clock::now();
    EXPECT_FALSE(stoppable.Get(server.Url("/"), reply));
    EXPECT_EQ(reply.error, HTTP_STOPPED);
    EXPECT_LT(MillisecondsSince(start), 3000);
    stopper.Join();

    CHttpClient refusing;
    // A sink that returns false ends the transfer at its first piece, with the same code as the
    // stop flag.
    EXPECT_FALSE(refusing.Get(server.Url("/"), reply, [](const char*, size_t) { return false; }));
    EXPECT_EQ(reply.error, HTTP_STOPPED);
}

TEST_F(HttpClientTest, RequestsFromManyThreadsAtOnce) {
    LoopbackServer server([](int& fd) {
        std::string path = RequestPath(LoopbackServer::ReadRequest(fd));
        // The delay makes the 16 requests overlap. The body repeats the path, so a reply handed to
        // the wrong thread would not match and would be missing from the count.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        LoopbackServer::SendText(fd, Reply(200, path));
    });
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            CHttpClient http;
            HttpReply reply;
            std::string path = "/item" + std::to_string(i);
            if (http.Get(server.Url(path), reply) && reply.body == path) ++good;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(good, 16);
}

// A finished request leaves its connection open for the next request to that server,
// whichever object and thread sends it; requests at the same time still get
// connections of their own, and a server that closes after every reply is answered
// on a new connection each time.
TEST_F(HttpClientTest, KeepsConnectionsForLaterRequests) {
    std::atomic<bool> holdSlow{true};
    LoopbackServer keeping([&](int& fd) {
        // Serves one request after another on the same connection until ReadRequest returns an
        // empty string. The replies carry no "Connection: close", so under HTTP/1.1 the connection
        // stays open.
        for (std::string request; !(request = LoopbackServer::ReadRequest(fd)).empty();) {
            std::string path = RequestPath(request);
            while (path == "/slow" && holdSlow) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size()) +
                                             "\r\n\r\n" + path);
        }
    });
    CHttpClient http;
    HttpReply reply;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(http.Get(keeping.Url("/one" + std::to_string(i)), reply));
        EXPECT_EQ(reply.body, "/one" + std::to_string(i));
    }
    EXPECT_EQ(keeping.Connections(), 1);
    for (int i = 0; i < 5; ++i) {
        // Each thread is joined before the next one starts. The requests therefore never overlap,
        // and all five can use the connection that the first client opened.
        std::thread([&] {
            CHttpClient other;
            HttpReply r;
            EXPECT_TRUE(other.Get(keeping.Url("/other"), r));
            EXPECT_EQ(r.body, "/other");
        }).join();
    }
    EXPECT_EQ(keeping.Connections(), 1);

    // Holds one connection busy. The second function is the one place that clears holdSlow, so
    // /slow is answered only after it has run.
    CTestThread slow([&] {
        CHttpClient other;
        HttpReply r;
        EXPECT_TRUE(other.Get(keeping.Url("/slow"), r));
        EXPECT_EQ(r.body, "/slow");
    }, [&holdSlow] { holdSlow = false; });
    // It is not known when the slow request gets to the server, so short requests are repeated
    // until a second connection exists. Whichever side finds the first connection in use opens the
    // second one.
    while (keeping.Connections() < 2 && http.Get(keeping.Url("/meanwhile"), reply))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(http.Get(keeping.Url("/meanwhile"), reply));
    EXPECT_EQ(reply.body, "/meanwhile");
    slow.Join();
    // The extra request made during the wait used the connection that was free, so there is still
    // no third.
    EXPECT_EQ(keeping.Connections(), 2);

    // This server does not announce that it closes; the handler just returns after one reply. The
    // client must notice that the kept connection is gone and open a new one, without failing the
    // next request.
    LoopbackServer closing([](int& fd) {
        std::string path = RequestPath(LoopbackServer::ReadRequest(fd));
        LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size()) +
                                         "\r\n\r\n" + path);
    });
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(http.Get(closing.Url("/closed" + std::to_string(i)), reply)) << i;
        EXPECT_EQ(reply.body, "/closed" + std::to_string(i));
    }
    EXPECT_EQ(closing.Connections(), 5);
}

// A server that answers with redirects, then with a broken status line and a folded
// header line: a transfer handle of the system's libcurl that has served the redirects
// keeps a pointer to a header it has freed and appends the folded text to it when the
// handle is used again (heap corruption from a server's reply; the address sanitizer
// sees it at once). Every request must fail cleanly instead.
TEST_F(HttpClientTest, FoldedFirstHeaderLineAfterRedirects) {
    // Each connection gets one reply, then the end of the stream.
    std::atomic<bool> redirecting{true};
    LoopbackServer server([&](int& fd) {
        LoopbackServer::SendText(fd, redirecting ? "HTTP/1.1 302 Found\r\nLocatioN: /\r\n\r\n"
                                                 : "HTTP/\xff\xff\xff\xffHTTP/1.1 200 OK\r\n textFoun\xc9\xc9\xc9&\xc9e:T\r\n\r\nok");
        // Read although the reply is already out: closing a socket with unread data can reset the
        // connection, and the client might then lose the reply.
        LoopbackServer::ReadRequest(fd);
    });
    for (int i = 0; i < 3; ++i) {
        // The order matters: the redirects have to come first, so that a handle kept for reuse has
        // already served them when the folded line arrives. Three rounds repeat the change in both
        // directions.
        for (bool redirect : {true, false}) {
            redirecting = redirect;
            CHttpClient http;
            // The redirect leads back to the same server, which redirects again, so the limit of 2
            // turns these requests into failures too.
            http.SetMaxRedirects(2);
            HttpReply reply;
            EXPECT_FALSE(http.Get(server.Url("/a"), reply));
            EXPECT_FALSE(http.Get(server.Url("/b"), reply, [](const char*, std::size_t) { return true; }));
        }
    }
}

// A server of whole files that honours "Range: bytes=N-" unless told otherwise, and
// can cut the first transfer short.
struct FileServer {
    std::string content;
    // Works once: the first transfer of content takes the flag and clears it, so the next one is
    // whole again.
    std::atomic<bool> cutFirst{false};
    std::atomic<bool> honourRange{true};
    std::mutex mutex;
    // One entry for each request except those for /missing, such as "100-", or an empty string
    // when no Range header was sent.
    std::vector<std::string> ranges;
    // Declared last, so the members that Serve uses exist before a connection can arrive and are
    // still there while the server is being destroyed.
    LoopbackServer server{[this](int& fd) { Serve(fd); }};

    void Serve(int& fd) {
        std::string request = LoopbackServer::ReadRequest(fd);
        std::string path = RequestPath(request);
        if (path == "/missing") {
            LoopbackServer::SendText(fd, Reply(404, "not found page"));
            return;
        }
        size_t from = 0;
        size_t r = request.find("\r\nRange: bytes=");
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The searched text "\r\nRange: bytes=" is 15 characters long, so the value starts at
            // r + 15. The search for the end of the line starts at r + 2 to pass over the line
            // break that was matched.
            ranges.push_back(r == std::string::npos ? "" : request.substr(r + 15, request.find("\r\n", r + 2) - r - 15));
        }
        // std::stoul stops at the first character that is not a digit, so "100-" gives 100.
        if (r != std::string::npos && honourRange) from = std::stoul(request.substr(r + 15));
        // No byte is left to send from this offset. The test for from > 0 keeps empty content
        // without a range a normal 200.
        if (from >= content.size() && from > 0) {
            LoopbackServer::SendText(fd, Reply(416, ""));
            return;
        }
        // For an offset of 1000 into 200001 bytes this gives "bytes 1000-200000/200001", since the
        // last position is counted from 0, and a Content-Length of 199001.
        std::string head = from ? "HTTP/1.1 206 Partial\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                                      std::to_string(content.size() - 1) + "/" + std::to_string(content.size()) + "\r\n"
                                : std::string("HTTP/1.1 200 OK\r\n");
        head += "Content-Length: " + std::to_string(content.size() - from) + "\r\n\r\n";
        LoopbackServer::SendText(fd, head);
        // The head has already promised everything from the offset on, so sending half of it and
        // returning looks to the client like a lost connection.
        if (cutFirst.exchange(false)) {
            LoopbackServer::SendText(fd, content.substr(from, (content.size() - from) / 2));
            return;
        }
        LoopbackServer::SendText(fd, content.substr(from));
    }
};

// Makes content without long runs of one value: it starts 0, 16, 32, 49 and repeats only after
// 2048 bytes. A part that is missing, doubled or moved by any other distance therefore shows in a
// comparison.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131) >> 3);
    return s;
}

TEST_F(HttpClientTest, DownloadWritesTheFileOnlyWhenComplete) {
    FileServer files;
    files.content = Pattern(300000);
    TempFolder folder;
    folder.Write("kept.bin", "old contents");
    CHttpClient http;
    HttpReply reply;

    ASSERT_TRUE(http.DownloadFile(files.server.Url("/f"), folder.File("new.bin"), reply));
    EXPECT_EQ(folder.Read("new.bin"), files.content);
    // The data is collected under the name with ".part" added, and that file is gone once the
    // download has succeeded.
    EXPECT_FALSE(std::filesystem::exists(folder.File("new.bin.part")));

    // Neither an error page nor half a file may take the place of the old one.
    EXPECT_FALSE(http.DownloadFile(files.server.Url("/missing"), folder.File("kept.bin"), reply));
    EXPECT_EQ(reply.error, HTTP_STATUS);
    EXPECT_EQ(reply.status, 404);
    // Without the resume argument the cut transfer must leave no ".part" file behind, in addition
    // to sparing the old contents.
    files.cutFirst = true;
    EXPECT_FALSE(http.DownloadFile(files.server.Url("/f"), folder.File("kept.bin"), reply));
    EXPECT_EQ(reply.error, HTTP_CONNECTION_LOST);
    EXPECT_EQ(folder.Read("kept.bin"), "old contents");
    EXPECT_FALSE(std::filesystem::exists(folder.File("kept.bin.part")));

    EXPECT_FALSE(http.DownloadFile(files.server.Url("/f"), folder.File("no/such/folder/x.bin"), reply));
    EXPECT_EQ(reply.error, HTTP_FILE);
}

TEST_F(HttpClientTest, DownloadResumesWithARangeRequest) {
    FileServer files;
    files.content = Pattern(200001);
    TempFolder folder;
    CHttpClient http;
    HttpReply reply;

    files.cutFirst = true;
    // The last argument turns resuming on, and the partial file then survives the failure. The
    // server sends 100000 of the 200001 bytes here.
    EXPECT_FALSE(http.DownloadFile(files.server.Url("/f"), folder.File("r.bin"), reply, true));
    ASSERT_TRUE(std::filesystem::exists(folder.File("r.bin.part")));
    // Read before the second download, which uses the file up. The size must come back as the
    // start of the range the server was asked for.
    size_t have = std::filesystem::file_size(folder.File("r.bin.part"));
    EXPECT_GT(have, 0u);
    EXPECT_FALSE(std::filesystem::exists(folder.File("r.bin")));

    ASSERT_TRUE(http.DownloadFile(files.server.Url("/f"), folder.File("r.bin"), reply, true));
    EXPECT_EQ(reply.status, 206);
    EXPECT_EQ(folder.Read("r.bin"), files.content);
    EXPECT_EQ(files.ranges.back(), std::to_string(have) + "-");

    // A server that ignores the range sends everything again: written from the start.
    folder.Write("s.bin.part", files.content.substr(0, 1000));
    // The 1000 bytes already there are correct ones, so appending the full reply to them would
    // give 201001 bytes instead of 200001.
    files.honourRange = false;
    ASSERT_TRUE(http.DownloadFile(files.server.Url("/f"), folder.File("s.bin"), reply, true));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(folder.Read("s.bin"), files.content);

    // Nothing beyond our bytes (416): start over instead of trusting them.
    files.honourRange = true;
    // As long as the real content but filled with "z", so the server answers the range with 416,
    // and any byte kept from the old part would show in the comparison.
    folder.Write("t.bin.part", std::string(files.content.size(), 'z'));
    ASSERT_TRUE(http.DownloadFile(files.server.Url("/f"), folder.File("t.bin"), reply, true));
    EXPECT_EQ(folder.Read("t.bin"), files.content);
}

TEST(HttpClientEscape, EncodesWhatCannotStandInAUrl) {
    struct Case {
        std::string in;
        std::string url;
        std::string component;
    };
    // EscapeUrl leaves the characters that give a URL its structure, such as ":", "/", "?", "&"
    // and "=", while EscapeComponent encodes them too. A space becomes %20 in both, and bytes
    // above 127 are encoded one at a time without any change of character set.
    for (const Case& c : std::vector<Case>{
             {"http://h/p?t= 9: 5: 3", "http://h/p?t=%209:%205:%203", "http%3A%2F%2Fh%2Fp%3Ft%3D%209%3A%205%3A%203"},
             {"a-b_c.d~e", "a-b_c.d~e", "a-b_c.d~e"},
             {"\xC9\xCF\xBA\xA3", "%C9%CF%BA%A3", "%C9%CF%BA%A3"},
             {"x|y\"z<>", "x%7Cy%22z%3C%3E", "x%7Cy%22z%3C%3E"},
             {"a=1&b=2", "a=1&b=2", "a%3D1%26b%3D2"},
         }) {
        EXPECT_EQ(CHttpClient::EscapeUrl(c.in), c.url) << c.in;
        EXPECT_EQ(CHttpClient::EscapeComponent(c.in), c.component) << c.in;
    }
}

}  // namespace
