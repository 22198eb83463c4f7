#include "TileManager.h"
#include "GifDecoder.h"
#include "TempFolder.h"
#include "TileMapFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Tile hosts in memory: each request is logged and answered at once with the
// tile picture, a 304 when If-Modified-Since is sent, or not at all (slow).
struct FakeHosts {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> requests;
    std::set<std::string> refused;
    int connects = 0;
    int refusedConnects = 0;
    bool slow = false;
    bool closeEveryReply = false;
    bool notFound = false;
    std::string gif;
    // When each request came, in the order of `requests`.
    std::vector<std::chrono::steady_clock::time_point> times;
};

class FakeConnection : public CTileConnection {
public:
    FakeConnection(FakeHosts& hosts, const std::atomic<bool>& stopping) : m_hosts(hosts), m_stopping(stopping) {}
    int Send(const char* data, int length) override {
        std::lock_guard<std::mutex> lock(m_hosts.mutex);
        const std::string request(data, length);
        m_hosts.requests.push_back(request);
        m_hosts.times.push_back(std::chrono::steady_clock::now());
        if (m_hosts.slow) return length;
        const std::string close = m_hosts.closeEveryReply ? "Connection: close\r\n" : "";
        if (m_hosts.notFound)
            m_pending += "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n" + close + "\r\n";
        else if (request.find("If-Modified-Since:") != std::string::npos)
            m_pending += "HTTP/1.1 304 Not Modified\r\n" + close + "\r\n";
        else
            m_pending += TileReply(m_hosts.gif, "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n" + close);
        m_hosts.changed.notify_all();
        return length;
    }
    int Receive(char* buffer, int length) override {
        std::unique_lock<std::mutex> lock(m_hosts.mutex);
        m_hosts.changed.wait(lock, [&] { return m_shut || !m_pending.empty(); });
        if (m_shut) return -1;
        const int n = std::min<int>(length, int(m_pending.size()));
        std::copy(m_pending.begin(), m_pending.begin() + n, buffer);
        m_pending.erase(0, n);
        return n;
    }
    void SetReceiveTimeout(int) override {}
    bool StopRequested() const override { return m_stopping; }
    void Shutdown() override {
        std::lock_guard<std::mutex> lock(m_hosts.mutex);
        m_shut = true;
        m_hosts.changed.notify_all();
    }

private:
    FakeHosts& m_hosts;
    const std::atomic<bool>& m_stopping;
    std::string m_pending;
    bool m_shut = false;
};

class FakeConnector : public CTileConnector {
public:
    explicit FakeConnector(FakeHosts& hosts) : m_hosts(hosts) {}
    std::unique_ptr<CTileConnection> Connect(std::string_view host, int, const std::atomic<bool>& stopping) override {
        std::lock_guard<std::mutex> lock(m_hosts.mutex);
        if (m_hosts.refused.count(std::string(host))) {
            ++m_hosts.refusedConnects;
            return nullptr;
        }
        ++m_hosts.connects;
        return std::make_unique<FakeConnection>(m_hosts, stopping);
    }

private:
    FakeHosts& m_hosts;
};

template <class Pred>
bool WaitFor(Pred pred, int ms = 5000) {
    for (int i = 0; i < ms / 10; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

class TileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CTileManager::SetCacheFolder(tmp.Path() + "/cache/");
        CMapTile::SetMinimumFreeMegabytes(0);
        hosts.gif = ReadFixture("tile.gif");
    }
    void TearDown() override {
        CMapTile::SetMinimumFreeMegabytes(800);
        CTileManager::SetRetryDelaysForTest(0, 0);
    }
    int Requests() {
        std::lock_guard<std::mutex> lock(hosts.mutex);
        return int(hosts.requests.size());
    }
    // When the requests whose line holds the text came.
    std::vector<std::chrono::steady_clock::time_point> RequestTimes(const std::string& text) {
        std::lock_guard<std::mutex> lock(hosts.mutex);
        std::vector<std::chrono::steady_clock::time_point> out;
        for (std::size_t i = 0; i < hosts.requests.size(); ++i)
            if (hosts.requests[i].find(text) != std::string::npos) out.push_back(hosts.times[i]);
        return out;
    }
    TempFolder tmp;
    FakeHosts hosts;
    std::vector<std::string> defaults{"a.example", "b.example", "c.example", "d.example"};
};

}  // namespace

TEST_F(TileManagerTest, GridColumnsFollowTheSignOfTheLeftEdge) {
    // Columns west of the map (negative origins) are no tiles: none is made.
    struct {
        LONG left;
        LONG firstX;
    } cases[] = {{-300, -256}, {-100, 0}, {0, 0}, {300, 256}, {256, 256}, {-256, -256}};
    for (const auto& c : cases) {
        CTileManager m(defaults);
        m.PrepareView(c.left, 0, 3, 600, 200);
        EXPECT_EQ(m.FindTile(3, c.firstX, 0) != nullptr, c.firstX >= 0) << c.left;
        EXPECT_NE(m.FindTile(3, c.firstX + 256, 0), nullptr) << c.left;
        EXPECT_EQ(m.FindTile(3, c.firstX - 256, 0), nullptr) << c.left;
    }
    EXPECT_EQ(CTileManager::TileKey(3, -256, 512), "3_-1_2");
}

TEST_F(TileManagerTest, PrepareViewQueuesNewTilesAndAnswersReadiness) {
    CTileManager m(defaults);
    EXPECT_FALSE(m.PrepareView(0, 0, 2, 1024, 768));
    EXPECT_EQ(m.TileCount(), 12u);
    // Queued for the cache loader, newest first.
    CMapTile* t = m.FindTile(2, 512, 256);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->State(), CMapTile::kWaitingCacheLoad);
    // Once the tile near the centre is loaded the view is ready.
    const std::string gif = ReadFixture("tile.gif");
    ASSERT_TRUE(t->Decode(Bytes(gif), int(gif.size())));
    EXPECT_TRUE(m.PrepareView(0, 0, 2, 1024, 768));
    EXPECT_EQ(m.TileCount(), 12u);
}

TEST_F(TileManagerTest, CacheLoaderServesTheViewFirstThenNewestFirst) {
    CTileManager m(defaults);
    m.PrepareView(10 * 256, 0, 5, 512, 512);  // an older picture
    m.PrepareView(0, 0, 5, 1024, 1024);       // the current one
    // The current picture column by column, top to bottom, before the older one
    // whose tiles were queued first.
    EXPECT_EQ(m.NextCacheLoad(), m.FindTile(5, 0, 0));
    EXPECT_EQ(m.NextCacheLoad(), m.FindTile(5, 0, 256));
    for (int i = 0; i < 14; ++i) ASSERT_EQ(m.NextCacheLoad()->Zoom(), 5);
    // Then the rest, newest first: the older picture's last tile.
    EXPECT_EQ(m.NextCacheLoad(), m.FindTile(5, 10 * 256 + 256, 256));
    m.ClearQueues();
    EXPECT_EQ(m.NextCacheLoad(), nullptr);
}

TEST_F(TileManagerTest, CacheLoadStepLoadsOrQueuesForDownload) {
    ASSERT_TRUE(CTileManager::PrepareCacheFolder());
    const std::string gif = ReadFixture("tile.gif");
    std::filesystem::create_directories(tmp.Path() + "/cache/4/256");
    tmp.Write("cache/4/256/0.tmp", "MAP09c" + gif.substr(6) + std::string(40, '\0'));  // time 0: stale
    CTileManager m(defaults);
    std::vector<std::tuple<int, int, int, int>> invalidated;
    m.SetInvalidate([&](int x, int y, int w, int h) { invalidated.emplace_back(x, y, w, h); });
    m.PrepareView(0, 0, 4, 512, 256);
    std::vector<BYTE> block(65536);
    while (m.CacheLoadStep(block.data())) {
    }
    CMapTile* cached = m.FindTile(4, 256, 0);
    CMapTile* missing = m.FindTile(4, 0, 0);
    EXPECT_TRUE(cached->IsLoaded());
    EXPECT_EQ(cached->State(), CMapTile::kWaitingRefresh);
    EXPECT_EQ(missing->State(), CMapTile::kWaitingDownload);
    ASSERT_EQ(invalidated.size(), 1u);
    // tile x - width / 4 - left, tile y - height / 4 - top.
    EXPECT_EQ(invalidated[0], std::make_tuple(256 - 128, -64, 256, 256));
    EXPECT_EQ(m.NextDownload(), missing);
    EXPECT_EQ(m.NextRefresh(), cached);
}

TEST_F(TileManagerTest, OneUnchangedReplyMarksEveryWaitingRefreshFresh) {
    CTileManager m(defaults);
    m.PrepareView(0, 0, 13, 768, 256);
    m.ClearQueues();
    std::vector<CMapTile*> stale;
    for (LONG x : {0, 256, 512}) {
        CMapTile* t = m.FindTile(13, x, 0);
        t->MarkCached();
        m.QueueRefresh(t);
        stale.push_back(t);
    }
    EXPECT_EQ(m.NextRefresh(), stale[0]);
    m.MarkRefreshedFresh();
    EXPECT_TRUE(stale[1]->IsFresh());
    EXPECT_TRUE(stale[2]->IsFresh());
    EXPECT_EQ(m.NextRefresh(), nullptr);
}

TEST_F(TileManagerTest, AServerListedTwiceIsDisabledEverywhereItStands) {
    // The default hosts are all "localhost" until set: a downloader resting on the
    // third copy of a dead server must move on to the proxy behind them.
    CTileManager m({"localhost", "localhost", "localhost", "localhost"});
    m.AddHost("127.0.0.1", 8080);
    std::string name;
    int port = 0, cursor = 2;
    ASSERT_TRUE(m.PickHost(cursor, name, port));
    EXPECT_EQ(name, "localhost");
    m.SetHostEnabled(name, port, false);
    ASSERT_TRUE(m.PickHost(cursor, name, port));
    EXPECT_EQ(name, "127.0.0.1");
    EXPECT_EQ(port, 8080);
}

TEST_F(TileManagerTest, HostListHoldsEightyAndPicksEnabledOnes) {
    CTileManager m(defaults);
    EXPECT_EQ(m.HostCount(), 4);
    for (int i = 1; i <= 80; ++i) m.AddHost("proxy" + std::to_string(i), 8000 + i);
    EXPECT_EQ(m.HostCount(), 80);  // calls 77 and later add nothing
    std::string name;
    int port = 0, cursor = 0;
    ASSERT_TRUE(m.PickHost(cursor, name, port));
    EXPECT_EQ(name, "a.example");
    EXPECT_EQ(port, 80);
    m.SetHostEnabled("A.EXAMPLE", 80, false);
    cursor = 0;
    ASSERT_TRUE(m.PickHost(cursor, name, port));
    EXPECT_EQ(name, "b.example");
    EXPECT_EQ(cursor, 1);
    cursor = 79;
    ASSERT_TRUE(m.PickHost(cursor, name, port));
    EXPECT_EQ(name, "proxy76");
    cursor = 80;  // wraps round
    ASSERT_TRUE(m.PickHost(cursor, name, port));
    EXPECT_EQ(name, "b.example");
    CTileManager none({"x"});
    none.SetHostEnabled("x", 80, false);
    cursor = -1;
    name = "kept";
    EXPECT_FALSE(none.PickHost(cursor, name, port));
    EXPECT_EQ(name, "kept");
    none.EnableAllHosts();
    EXPECT_TRUE(none.PickHost(cursor, name, port));
}

TEST_F(TileManagerTest, ATileWhoseCacheFileWasUnreadableIsAskedPlainlyAfterA304) {
    // A cache file with its tail but a cut picture: the tile keeps the file's
    // last-modified text, asks with it, and the host answers 304 for a picture the
    // tile does not have.
    CTileManager::SetRetryDelaysForTest(50, 50);
    ASSERT_TRUE(CTileManager::PrepareCacheFolder());
    std::string tail = "Mon, 01 Jan 2024 00:00:00 GMT";
    tail.resize(40, '\0');
    std::filesystem::create_directories(tmp.Path() + "/cache/9/0");
    tmp.Write("cache/9/0/0.tmp", "MAP09c" + hosts.gif.substr(6, hosts.gif.size() / 2) + tail);
    CTileManager m(defaults);
    m.SetConnector(std::make_shared<FakeConnector>(hosts));
    ASSERT_TRUE(m.Start());
    m.PrepareView(0, 0, 9, 256, 256);
    ASSERT_TRUE(WaitFor([&] { return m.FindTile(9, 0, 0)->IsFresh(); }));
    m.Stop();
    std::lock_guard<std::mutex> lock(hosts.mutex);
    ASSERT_EQ(hosts.requests.size(), 2u);
    EXPECT_NE(hosts.requests[0].find("If-Modified-Since:"), std::string::npos);
    EXPECT_EQ(hosts.requests[1].find("If-Modified-Since:"), std::string::npos);
}

TEST_F(TileManagerTest, WaitsAfterFailuresDoubleFromASecondToAMinute) {
    const std::pair<int, int> cases[] = {{1, 1000}, {2, 2000}, {3, 4000}, {6, 32000}, {7, 60000}, {5000, 60000}};
    for (const auto& [failures, ms] : cases) EXPECT_EQ(CTileManager::RetryDelayMs(failures), ms) << failures;
}

TEST_F(TileManagerTest, AnUnreachableHostWaitsAndIsTriedByOneDownloaderAtATime) {
    constexpr int kWaitMs = 300;
    CTileManager::SetRetryDelaysForTest(kWaitMs, 8000);
    CTileManager m({"localhost", "localhost"});  // one server, listed twice
    std::string name;
    int port = 0, cursor = 0, other = 1, waitMs = 0;
    // Two downloaders failed on it at once: one wait, not a doubled one.
    m.HostFailed("localhost", 80);
    m.HostFailed("LOCALHOST", 80);
    EXPECT_FALSE(m.PickHost(cursor, name, port, &waitMs));
    EXPECT_GT(waitMs, 0);
    EXPECT_LE(waitMs, kWaitMs);
    // Once it is over one downloader tries it; the others wait for what it finds.
    ASSERT_TRUE(WaitFor([&] { return m.PickHost(cursor, name, port) == TRUE; }, 3000));
    EXPECT_FALSE(m.PickHost(other, name, port));
    // That try failed too: the next wait is twice as long.
    m.HostFailed("localhost", 80);
    const auto failed = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return m.PickHost(other, name, port) == TRUE; }, 3000));
    EXPECT_GE(std::chrono::steady_clock::now() - failed, std::chrono::milliseconds(2 * kWaitMs - 20));
    // Reached: no wait for anybody.
    m.HostReached("localhost", 80);
    EXPECT_TRUE(m.PickHost(cursor, name, port));
    EXPECT_TRUE(m.PickHost(other, name, port));
}

TEST_F(TileManagerTest, AFailedTileIsAskedAgainAfterItsWaitAndOnlyWhileSeen) {
    constexpr int kWaitMs = 300;
    CTileManager::SetRetryDelaysForTest(kWaitMs, kWaitMs);
    hosts.notFound = true;
    CTileManager m(defaults);
    m.SetConnector(std::make_shared<FakeConnector>(hosts));
    ASSERT_TRUE(m.Start());
    const std::string seen = "x=0&y=0&zoom=8 ", other = "x=100&y=0&zoom=8 ";
    auto asked = [&](const std::string& tile) { return int(RequestTimes(tile).size()); };
    m.PrepareView(0, 0, 8, 256, 256);
    ASSERT_TRUE(WaitFor([&] { return asked(seen) >= 3; }));
    const auto times = RequestTimes(seen);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(kWaitMs - 20)) << i;
    // Out of sight it is asked no more (one try may have been on its way).
    m.PrepareView(256 * 100, 0, 8, 256, 256);
    ASSERT_TRUE(WaitFor([&] { return asked(other) >= 1; }));
    const int before = asked(seen);
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * kWaitMs));
    EXPECT_LE(asked(seen), before + 1);
    EXPECT_GE(asked(other), 2) << "the tile in sight is still asked";
    // Back in sight, it goes again; once the host has it, it is shown.
    const int away = asked(seen);
    m.PrepareView(0, 0, 8, 256, 256);
    ASSERT_TRUE(WaitFor([&] { return asked(seen) > away; }));
    {
        std::lock_guard<std::mutex> lock(hosts.mutex);
        hosts.notFound = false;
    }
    ASSERT_TRUE(WaitFor([&] { return m.FindTile(8, 0, 0)->IsFresh(); }));
    m.Stop();
}

TEST_F(TileManagerTest, EvictsOnlyFarFreshTilesAboveAThousand) {
    CTileManager m(defaults);
    const std::string gif = ReadFixture("tile.gif");
    m.PrepareView(0, 0, 6, 512, 512);
    m.ClearQueues();
    // 999 tiles: nothing happens.
    for (int i = 0; m.TileCount() < 999; ++i) m.PrepareView(LONG(100000 + 256 * (i % 40)), LONG(256 * (i / 40)), 6, 256, 256);
    m.ClearQueues();
    m.PrepareView(0, 0, 6, 512, 512);
    CMapTile* far = m.FindTile(6, 100000 / 256 * 256 + 256, 0);
    ASSERT_NE(far, nullptr);
    ASSERT_TRUE(far->Decode(Bytes(gif), int(gif.size())));
    far->MarkFresh();
    m.Evict();
    EXPECT_NE(m.FindTile(6, 100000 / 256 * 256 + 256, 0), nullptr);
    // From 1000 tiles: the far fresh tile goes; a near fresh one and stale ones stay.
    m.PrepareView(256 * 2000, 0, 6, 256, 256);
    m.PrepareView(0, 0, 6, 512, 512);
    ASSERT_GE(m.TileCount(), 1000u);
    CMapTile* near = m.FindTile(6, 256, 256);
    ASSERT_TRUE(near->Decode(Bytes(gif), int(gif.size())));
    near->MarkFresh();
    const std::size_t before = m.TileCount();
    m.Evict();
    EXPECT_EQ(m.TileCount(), before - 1);
    EXPECT_EQ(m.FindTile(6, 100000 / 256 * 256 + 256, 0), nullptr);
    EXPECT_NE(m.FindTile(6, 256, 256), nullptr);
}

TEST_F(TileManagerTest, DrawsPlaceholderAndTiles) {
    CTileManager m(defaults);
    const std::string gif = ReadFixture("tile.gif");
    m.PrepareView(0, 0, 7, 512, 512);
    CMapTile* t = m.FindTile(7, 256, 0);
    ASSERT_TRUE(t->Decode(Bytes(gif), int(gif.size())));
    CPixelBuffer dc(512, 512), alone(256, 256);
    m.DrawTiles(dc, 0, 0, 7, 512, 512, 256, 256, 1);
    t->Draw(alone, 0, 0, 256, 256, 1);
    EXPECT_EQ(dc.Pixel(0, 0), CTileManager::Placeholder().Pixel(0, 0));
    EXPECT_EQ(dc.Pixel(256 + 17, 33), alone.Pixel(17, 33));
    EXPECT_EQ(dc.Pixel(511, 255), alone.Pixel(255, 255));
}

// The whole view as it was drawn before tiles kept converted palettes and the
// placeholder was laid only where no picture lands: the placeholder over all, then
// every decoded tile pixel by pixel through its own (or the grey) palette.
CPixelBuffer ViewDrawnPlainly(const std::map<std::pair<LONG, LONG>, std::vector<BYTE>>& bitmaps, LONG left,
                              LONG top, int width, int height, int mode) {
    CPixelBuffer view(width, height);
    const CPixelBuffer& blank = CTileManager::Placeholder();
    for (int x = int(-(width / 4) % 256) - 256; x < width; x += 256)
        for (int y = int(-(height / 4) % 256) - 256; y < height; y += 256) view.Blit(blank, x, y);
    for (int h = int(-left % 256); h < width; h += 256) {
        for (int m = int(-top % 256); m < height; m += 256) {
            auto it = bitmaps.find({left + h, top + m});
            if (it == bitmaps.end()) continue;
            const BYTE* bmp = it->second.data();
            const int w = CPixelBuffer::Bitmap8Width(bmp), t = CPixelBuffer::Bitmap8Height(bmp);
            for (int r = 0; r < t; ++r) {
                for (int c = 0; c < w; ++c) {
                    const int x = h + c, y = m + r;
                    if (x < 0 || y < 0 || x >= width || y >= height) continue;
                    const BYTE* e = bmp + 54 + 4 * bmp[1078 + std::size_t(t - 1 - r) * ((w + 3) & ~3) + c];
                    std::uint32_t pixel = std::uint32_t(e[0]) | std::uint32_t(e[1]) << 8 | std::uint32_t(e[2]) << 16;
                    if (mode == 0) {
                        const std::uint32_t v = std::max((e[0] + e[1] + e[2]) / 3, 90);
                        pixel = v | v << 8 | v << 16;
                    }
                    view.Row(y)[x] = pixel;
                }
            }
        }
    }
    return view;
}

TEST_F(TileManagerTest, WholeViewsMatchThePlainPixelLoop) {
    const std::string pictures[] = {ReadFixture("maplike.gif"), ReadFixture("tile.gif"), ReadFixture("colors16.gif"),
                                    ReadFixture("wide.gif")};
    struct Case {
        LONG left, top;
        int width, height, mode;
        const char* what;
    } cases[] = {
        {0, 0, 512, 512, 1, "tiles on the grid"},
        {100, 37, 700, 500, 1, "off the grid"},
        {-300, -100, 640, 480, 1, "left of the map: strips no tile covers"},
        {256 * 3 + 5, 256 * 2 + 200, 1000, 600, 0, "grey"},
        {256 * 40 - 3, 256 * 9 + 250, 333, 211, 1, "small odd view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTileManager m(defaults);
        CPixelBuffer view(c.width, c.height);
        m.DrawTiles(view, c.left, c.top, 5, c.width, c.height, 256, 256, c.mode);  // makes the tiles
        // Every third cell stays missing; the others get the pictures in turn, a small
        // one and one wider and taller than a cell among them.
        std::map<std::pair<LONG, LONG>, std::vector<BYTE>> bitmaps;
        int n = 0;
        for (LONG x = c.left - c.left % 256 - 256; x < c.left + c.width; x += 256) {
            for (LONG y = c.top - c.top % 256 - 256; y < c.top + c.height; y += 256) {
                CMapTile* tile = m.FindTile(5, x, y);
                if (tile == nullptr || n++ % 3 == 2) continue;
                const std::string& gif = pictures[n % 4];
                ASSERT_TRUE(tile->Decode(Bytes(gif), int(gif.size())));
                std::vector<BYTE> bmp(CGifDecoder::kTileCapacity);
                ASSERT_GT(CGifDecoder().Decode(Bytes(gif), gif.size(), bmp.data(), bmp.size()), 0u);
                bitmaps[{x, y}] = std::move(bmp);
            }
        }
        ASSERT_GE(bitmaps.size(), 3u);
        ASSERT_LT(bitmaps.size(), std::size_t(n));
        view.Fill(0x123456);
        m.DrawTiles(view, c.left, c.top, 5, c.width, c.height, 256, 256, c.mode);
        const CPixelBuffer expected = ViewDrawnPlainly(bitmaps, c.left, c.top, c.width, c.height, c.mode);
        int differing = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) differing += view.Pixel(x, y) != expected.Pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(TileManagerTest, DownloadsAViewOnceThenServesItFromTheCache) {
    auto connector = std::make_shared<FakeConnector>(hosts);
    {
        CTileManager m(defaults);
        m.SetConnector(connector);
        ASSERT_TRUE(m.Start());
        m.PrepareView(0, 0, 8, 768, 512);
        ASSERT_TRUE(WaitFor([&] {
            for (LONG x = 0; x < 768; x += 256)
                for (LONG y = 0; y < 512; y += 256)
                    if (!m.FindTile(8, x, y)->IsFresh()) return false;
            return true;
        }));
        m.Stop();
    }
    EXPECT_EQ(Requests(), 6);
    // Keep-alive: four downloaders, at most four connections for six tiles.
    EXPECT_LE(hosts.connects, 4);
    EXPECT_TRUE(std::filesystem::exists(tmp.Path() + "/cache/8/512/256.tmp"));
    // The cache folder is the user's alone.
    const auto perms = std::filesystem::status(tmp.Path() + "/cache").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    CTileManager again(defaults);
    again.SetConnector(connector);
    ASSERT_TRUE(again.Start());
    again.PrepareView(0, 0, 8, 768, 512);
    ASSERT_TRUE(WaitFor([&] { return again.FindTile(8, 512, 256)->IsFresh(); }));
    again.Stop();
    EXPECT_EQ(Requests(), 6);
}

TEST_F(TileManagerTest, StaleTilesAreRevalidated) {
    ASSERT_TRUE(CTileManager::PrepareCacheFolder());
    const std::string gif = ReadFixture("tile.gif");
    std::filesystem::create_directories(tmp.Path() + "/cache/9/0");
    std::string tail = "Mon, 01 Jan 2024 00:00:00 GMT";
    tail.resize(40, '\0');  // time 0: a day old long ago
    tmp.Write("cache/9/0/0.tmp", "MAP09c" + gif.substr(6) + tail);
    auto connector = std::make_shared<FakeConnector>(hosts);
    CTileManager m(defaults);
    m.SetConnector(connector);
    ASSERT_TRUE(m.Start());
    m.PrepareView(0, 0, 9, 256, 256);
    ASSERT_TRUE(WaitFor([&] { return m.FindTile(9, 0, 0)->IsFresh(); }));
    m.Stop();
    ASSERT_EQ(Requests(), 1);
    EXPECT_NE(hosts.requests[0].find("If-Modified-Since:Mon, 01 Jan 2024 00:00:00 GMT\r\n"), std::string::npos);
}

TEST_F(TileManagerTest, ConnectionClosedAfterEveryReplyStillGetsEveryTile) {
    hosts.closeEveryReply = true;
    auto connector = std::make_shared<FakeConnector>(hosts);
    CTileManager m(defaults);
    m.SetConnector(connector);
    ASSERT_TRUE(m.Start());
    m.PrepareView(0, 0, 10, 512, 512);
    // All four tiles, not only the last asked for: the downloaders finish in any order.
    ASSERT_TRUE(WaitFor([&] {
        for (int x : {0, 256})
            for (int y : {0, 256})
                if (!m.FindTile(10, x, y) || !m.FindTile(10, x, y)->IsFresh()) return false;
        return true;
    }));
    m.Stop();
    EXPECT_EQ(Requests(), 4);
    EXPECT_GE(hosts.connects, 4);
}

TEST_F(TileManagerTest, StopEndsDownloadsThatWaitForTheServer) {
    hosts.slow = true;
    auto connector = std::make_shared<FakeConnector>(hosts);
    CTileManager m(defaults);
    m.SetConnector(connector);
    ASSERT_TRUE(m.Start());
    m.PrepareView(0, 0, 11, 1024, 1024);
    ASSERT_TRUE(WaitFor([&] { return Requests() >= 4; }));
    const auto start = std::chrono::steady_clock::now();
    m.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(TileManagerTest, WithEveryHostDownDownloadersWaitInsteadOfSpinning) {
    for (const std::string& h : defaults) hosts.refused.insert(h);
    auto connector = std::make_shared<FakeConnector>(hosts);
    CTileManager m(defaults);
    m.SetConnector(connector);
    ASSERT_TRUE(m.Start());
    m.PrepareView(0, 0, 12, 1024, 1024);
    auto refusals = [&] {
        std::lock_guard<std::mutex> lock(hosts.mutex);
        return hosts.refusedConnects;
    };
    // Every downloader tried, however late a loaded machine ran it; then a spell of
    // 1.5 s that waiting downloaders fill with few tries.
    ASSERT_TRUE(WaitFor([&] { return refusals() >= 4; }, 9000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int attempts;
    {
        std::lock_guard<std::mutex> lock(hosts.mutex);
        attempts = hosts.refusedConnects;
        hosts.refused.clear();
    }
    // Four downloaders backing off from 0.2 s to 1 s make a few dozen tries at most.
    EXPECT_LE(attempts, 60);
    // Once the hosts are back (the housekeeping pass enables them) the tiles come.
    ASSERT_TRUE(WaitFor([&] { return m.FindTile(12, 0, 0)->IsFresh(); }, 9000));
    m.Stop();
}
