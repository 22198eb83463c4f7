// A tile's request and the judging of every reply kind, over the platform's
// sockets against the stand-in tile host.
#include "BlockingSocket.h"
#include "DemoCity.h"
#include "MapProjection.h"
#include "MapTile.h"
#include "RefusedPort.h"
#include "SocketTileConnector.h"
#include "TcpListener.h"
#include "TempFolder.h"
#include "TestThread.h"
#include "ThreadState.h"
#include "TileServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Exercises one tile's whole exchange with its host: a request written to a loopback connection,
// the reply judged to a result code, and the picture decoded, cached and drawn. A fixture starts a
// local tile host for each test and hands out connections to it. A test first sets how the host
// should behave, then calls SendRequest and ReceiveResponse in that order on one connection, and
// checks the code, the tile's state and the time taken. The last test needs no tile host and works
// on the connector alone.
class TileDownloadTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so the tests may take a
    // listening host and a valid port for granted.
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    std::unique_ptr<CTileConnection> Connect() { return connector.Connect("127.0.0.1", server.GetPort(), stopping); }
    std::string Folder() { return tmp.Path() + "/"; }

    TempFolder tmp;
    CTileServer server;
    CSocketTileConnector connector;
    // Handed by reference to the connector on each connect. It starts false, and a test that
    // raises it does so for the rest of its run.
    std::atomic<bool> stopping{false};
    // Receive buffer shared by the exchanges of a test. Its size goes along with each call, and
    // the "body over the block" case is measured against it.
    std::vector<BYTE> block = std::vector<BYTE>(65536);
};

}  // namespace

// The tile is given by the pixel position of its corner, while the request carries tile numbers:
// 2816 / 256 = 11 and 1280 / 256 = 5. The texts are compared whole, so header order, spacing and
// line ends all count.
TEST_F(TileDownloadTest, RequestGoesOutByteForByte) {
    CMapTile tile(2816, 1280, 3, Folder());
    auto c = Connect();
    ASSERT_TRUE(c);
    const std::string host = "127.0.0.1:" + std::to_string(server.GetPort());
    ASSERT_TRUE(tile.SendRequest(*c, "127.0.0.1", server.GetPort()));
    EXPECT_EQ(tile.ReceiveResponse(*c, block.data(), int(block.size())), 0x00);
    // The second request on the same connection revalidates with the text the
    // host sent, and the host finds the tile unchanged.
    ASSERT_TRUE(tile.SendRequest(*c, "127.0.0.1", server.GetPort()));
    EXPECT_EQ(tile.ReceiveResponse(*c, block.data(), int(block.size())), 0x20);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string common =
        "Accept: image/gif, */*\r\n"
        "Accept-Language: zh-cn\r\n"
        "Accept-Encoding: gzip, deflate\r\n"
        "User-Agent: Mozilla/5.0 \r\n"
        "Host: " + host + "\r\n"
        "Connection: Keep-Alive\r\n"
        "\r\n";
    EXPECT_EQ(requests[0], "GET /mapabc/maptile?v=w3.00&x=11&y=5&zoom=3 HTTP/1.1\r\n" + common);
    EXPECT_EQ(requests[1],
              "GET /mapabc/maptile?v=w3.00&x=11&y=5&zoom=3 HTTP/1.1\r\n"
              "If-Modified-Since:Mon, 01 Jan 2024 00:00:00 GMT\r\n" + common);
    // One connection for both exchanges shows that the first reply was read to its exact end,
    // leaving nothing in front of the second.
    EXPECT_EQ(server.ConnectionCount(), 1);

    // The extra true changes the version in the request from w3.00 to w2.61. Only the start of
    // this third request is compared, up to the end of its first line.
    CMapTile first(2816, 1280, 3, Folder(), true);
    ASSERT_TRUE(first.SendRequest(*c, "127.0.0.1", server.GetPort()));
    EXPECT_EQ(first.ReceiveResponse(*c, block.data(), int(block.size())), 0x00);
    EXPECT_EQ(server.Requests()[2].rfind("GET /mapabc/maptile?v=w2.61&x=11&y=5&zoom=3 HTTP/1.1\r\n", 0), 0u);
}

// The result code is read as two hex digits. The low one is about the connection: 0 means it can
// carry another exchange, 1 that it must be closed. The high one is about the picture: 0 is a new
// one, 1 none, 2 the old one still valid. So 0x21 is an unchanged tile on a connection to close,
// and 0x10 an unusable picture whose reply was still read to its end.
TEST_F(TileDownloadTest, JudgesEveryReplyKind) {
    struct Case {
        const char* name;
        CTileServer::Fault fault;
        bool revalidate;  // a first exchange gives the tile its last-modified text
        int result;
        bool loaded;
    } cases[] = {
        {"200", CTileServer::kNone, false, 0x00, true},
        {"200 and close", CTileServer::kCloseAfterReply, false, 0x01, true},
        {"304", CTileServer::kNone, true, 0x20, true},
        {"304 and close", CTileServer::kCloseAfterReply, true, 0x21, true},
        {"slow but in time", CTileServer::kSlow, false, 0x00, true},
        {"404", CTileServer::kNotFound, false, 0x11, false},
        {"500", CTileServer::kServerError, false, 0x11, false},
        {"header over 1000 bytes", CTileServer::kLongHeader, false, 0x11, false},
        {"body over the block", CTileServer::kOversizeBody, false, 0x11, false},
        {"cut off", CTileServer::kCutBody, false, 0x11, false},
        {"cut after the header", CTileServer::kCutAfterHeader, false, 0x11, false},
        {"GIF without trailer", CTileServer::kIncompleteGif, false, 0x10, false},
        {"JPEG", CTileServer::kJpeg, false, 0x10, false},
        {"chunked", CTileServer::kChunked, false, 0x11, false},
        {"gzip", CTileServer::kGzip, false, 0x11, false},
        {"not HTTP", CTileServer::kNotHttp, false, 0x11, false},
    };
    // Long enough to be a real delay, yet well inside the two seconds each exchange is allowed
    // below.
    server.SetSlowMs(300);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CMapTile tile(256 * 7, 256 * 9, 4, Folder());
        auto c = Connect();
        ASSERT_TRUE(c);
        // This exchange has to run before the fault is set, because the fault is for one reply
        // only and would be used up here instead of on the exchange being judged.
        if (k.revalidate) {
            ASSERT_TRUE(tile.SendRequest(*c, "127.0.0.1", server.GetPort()));
            ASSERT_EQ(tile.ReceiveResponse(*c, block.data(), int(block.size())), 0x00);
        }
        server.SetFault(k.fault, 1);
        const auto start = Clock::now();
        ASSERT_TRUE(tile.SendRequest(*c, "127.0.0.1", server.GetPort()));
        EXPECT_EQ(tile.ReceiveResponse(*c, block.data(), int(block.size())), k.result);
        // Nothing here waits for a time-out.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(tile.IsLoaded(), k.loaded);
        // Holds for the failing kinds too, since in each of them the host sent at least something.
        // A host that sends nothing is judged differently in the idle connection test.
        EXPECT_TRUE(tile.ReplyArrived());
        // Picks the codes with a low digit of 0, which are 0x00, 0x20 and 0x10. The unusable
        // pictures are thus included: they must not cost the connection.
        if ((k.result & 0x0F) == 0) {
            // The connection is still in step: the next exchange on it works.
            CMapTile next(0, 0, 15, Folder());
            ASSERT_TRUE(next.SendRequest(*c, "127.0.0.1", server.GetPort()));
            EXPECT_EQ(next.ReceiveResponse(*c, block.data(), int(block.size())), 0x00);
        }
    }
}

// Takes a picture through the cache and back: a second tile object with the same position and
// folder must find what the first one saved, and draw the same pixels.
TEST_F(TileDownloadTest, NewTileIsCachedAndComesBackAsGif87a) {
    CMapTile tile(2816, 1280, 3, Folder());
    auto c = Connect();
    ASSERT_TRUE(tile.SendRequest(*c, "127.0.0.1", server.GetPort()));
    ASSERT_EQ(tile.ReceiveResponse(*c, block.data(), int(block.size())), 0x00);
    // The limit is static and so shared by all tiles. Zero keeps the save from depending on the
    // free space of the machine, and 800 is put back afterwards for later tests.
    CMapTile::SetMinimumFreeMegabytes(0);
    ASSERT_TRUE(tile.SaveToCache(block.data()));
    CMapTile::SetMinimumFreeMegabytes(800);
    CPixelBuffer fetched(256, 256), cached(256, 256);
    tile.Draw(fetched, 0, 0, 256, 256, 1);

    CMapTile again(2816, 1280, 3, Folder());
    // A buffer of its own, so that the signature checked below can only have come from the cache
    // and not be left over from the download.
    std::vector<BYTE> work(65536);
    ASSERT_TRUE(again.LoadFromCache(work.data(), int(work.size())));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(work.data()), 6), "GIF87a");
    EXPECT_EQ(again.LastModified(), "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_TRUE(again.IsFresh());
    again.Draw(cached, 0, 0, 256, 256, 1);
    // Steps of 5 and 3 sample 52 rows of 86 pixels, 4472 in all, spread over the whole tile.
    for (int y = 0; y < 256; y += 5)
        for (int x = 0; x < 256; x += 3) ASSERT_EQ(cached.Pixel(x, y), fetched.Pixel(x, y)) << x << "," << y;
}

TEST_F(TileDownloadTest, CityTilesShowTheDemoCityWhereTheControlPutsIt) {
    // A crossing of two main roads and the middle of a block beside it, at level 2
    // (the web map's level 15), placed by the control's own projection.
    server.SetCityTiles(true);
    const CMapProjection projection;
    constexpr int kZoom = 2;
    auto colourAt = [&](double lng, double lat) -> std::uint32_t {
        // The projection gives pixels at the finest level, and each level up halves them, so level
        // 2 divides by 4. Rounding down to 256 then finds the tile: x = 1000 lies in the tile at
        // 768, at its pixel 232.
        const LONG x = projection.getXbyLng(lng) >> kZoom, y = projection.getYbyLat(lat) >> kZoom;
        CMapTile tile(x / 256 * 256, y / 256 * 256, kZoom, Folder());
        auto c = Connect();
        if (!c || !tile.SendRequest(*c, "127.0.0.1", server.GetPort()) ||
            tile.ReceiveResponse(*c, block.data(), int(block.size())) != 0x00)
            return 0xFFFFFFFF;
        CPixelBuffer pixels(256, 256);
        tile.Draw(pixels, 0, 0, 256, 256, 1);
        return pixels.Pixel(int(x % 256), int(y % 256)) & 0xFFFFFF;
    };
    const double lng = CDemoCity::NorthSouthLng(20), lat = CDemoCity::EastWestLat(24);
    // Checks the premise of the test: both streets must be main ones for the crossing to have the
    // main road colour.
    ASSERT_TRUE(CDemoCity::IsMainStreet(20) && CDemoCity::IsMainStreet(24));
    EXPECT_EQ(colourAt(lng, lat), CDemoCity::kPalette[CDemoCity::kMainRoad]);
    // Half a block away in both directions lands in the middle of a block, clear of the streets.
    // Either filling is accepted there.
    const std::uint32_t inside = colourAt(lng + CDemoCity::kBlock / 2, lat + CDemoCity::kBlock / 2);
    EXPECT_TRUE(inside == CDemoCity::kPalette[CDemoCity::kLand] || inside == CDemoCity::kPalette[CDemoCity::kPark])
        << std::hex << inside;
}

TEST_F(TileDownloadTest, ServerClosingAnIdleConnectionFailsAtOnce) {
    server.SetFault(CTileServer::kDropAfterReply, 1);
    CMapTile tile(0, 0, 15, Folder());
    auto c = Connect();
    ASSERT_TRUE(tile.SendRequest(*c, "127.0.0.1", server.GetPort()));
    ASSERT_EQ(tile.ReceiveResponse(*c, block.data(), int(block.size())), 0x00);
    // Without this wait the next request could reach the host before it has closed, and the test
    // would depend on timing.
    ASSERT_TRUE(server.WaitForClosedConnections(1, 5000));
    // The host has closed the connection: the next exchange ends at once and tells
    // the downloader to close it, instead of spinning on the end of the stream.
    CMapTile next(256, 0, 15, Folder());
    const auto start = Clock::now();
    // The result is ignored on purpose: TCP may accept bytes for a peer that has already closed,
    // so only the receive can tell.
    next.SendRequest(*c, "127.0.0.1", server.GetPort());  // may still go out
    EXPECT_EQ(next.ReceiveResponse(*c, block.data(), int(block.size())), 0x11);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    // Not a word of a reply: the tile is not to blame for it.
    EXPECT_FALSE(next.ReplyArrived());
}

TEST_F(TileDownloadTest, SilentHostTimesOutAfterFiveSeconds) {
    server.SetFault(CTileServer::kNoReply, 1);
    CMapTile tile(0, 0, 15, Folder());
    auto c = Connect();
    ASSERT_TRUE(tile.SendRequest(*c, "127.0.0.1", server.GetPort()));
    const auto start = Clock::now();
    EXPECT_EQ(tile.ReceiveResponse(*c, block.data(), int(block.size())), 0x11);
    const auto waited = Clock::now() - start;
    // The lower bound shows that the receive really waited and did not fail early. The upper one
    // leaves two seconds for a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::milliseconds(7000));
}

TEST_F(TileDownloadTest, ShutdownWakesAReceiveWaitingForTheHost) {
    server.SetFault(CTileServer::kNoReply, 1);
    CMapTile tile(0, 0, 15, Folder());
    auto c = Connect();
    ASSERT_TRUE(tile.SendRequest(*c, "127.0.0.1", server.GetPort()));
    // The wake-up is for a receive already waiting in the kernel; it is timed from
    // the shutdown, however late a loaded machine runs the stopper.
    const pid_t receiver = CurrentThreadId();
    Clock::time_point stoppedAt;  // read after the join
    CTestThread stopper([&] {
        WaitUntilAsleep(receiver, std::chrono::seconds(3));
        stoppedAt = Clock::now();
        // Raised before the shutdown, so that the woken receive finds it already set. The expected
        // 0x12 tells a stop from the 0x11 of a host that hung up or kept silent.
        stopping = true;
        c->Shutdown();
    });
    EXPECT_EQ(tile.ReceiveResponse(*c, block.data(), int(block.size())), 0x12);
    // Read before the join, so that the time the stopper takes to finish is not counted.
    const auto woke = Clock::now();
    stopper.Join();
    EXPECT_LT(woke - stoppedAt, std::chrono::seconds(1));
}

TEST_F(TileDownloadTest, ConnectorFailsOnRefusedOrUnknownHosts) {
    RefusedPort closed;
    server.Stop();
    const auto start = Clock::now();
    EXPECT_FALSE(connector.Connect("127.0.0.1", closed.Port(), stopping));
    EXPECT_FALSE(connector.Connect("no-such-host.invalid", 80, stopping));
    EXPECT_FALSE(connector.Connect("127.0.0.1", 0, stopping));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    // With the host listening again, the refusal below can only come from the raised flag.
    ASSERT_TRUE(server.Start());
    stopping = true;
    EXPECT_FALSE(connector.Connect("127.0.0.1", server.GetPort(), stopping));
}

TEST(TileConnector, AbortEndsAConnectInProgress) {
    // A host that never accepts: once its queue is full, connects wait.
    CTcpListener deaf;
    ASSERT_TRUE(deaf.Listen());
    std::vector<std::unique_ptr<CBlockingSocket>> queued;
    bool waiting = false;
    for (int i = 0; i < 64 && !waiting; ++i) {
        auto s = std::make_unique<CBlockingSocket>();
        if (s->Connect(0x7F000001, deaf.GetPort(), 300))
            queued.push_back(std::move(s));
        else
            waiting = CBlockingSocket::GetLastError() == WSAETIMEDOUT;
    }
    if (!waiting) GTEST_SKIP() << "this system does not hold back connects to a full queue";
    CSocketTileConnector connector;
    std::atomic<bool> stopping{false};
    const pid_t connecting = CurrentThreadId();
    Clock::time_point abortedAt;  // read after the join
    CTestThread stopper([&] {
        WaitUntilAsleep(connecting, std::chrono::seconds(3));
        abortedAt = Clock::now();
        stopping = true;
        connector.AbortConnects();
    });
    // Runs on the test's own thread and blocks until the stopper aborts it. The flag is raised
    // before the abort, so it is already set when the connect returns.
    EXPECT_FALSE(connector.Connect("127.0.0.1", deaf.GetPort(), stopping));
    const auto ended = Clock::now();
    stopper.Join();
    // Not the 5 s time-out.
    EXPECT_LT(ended - abortedAt, std::chrono::seconds(2));
}
