// The tile manager with its real connector, and the place lookups with their
// sessions, against stand-in tile hosts and place searches on 127.0.0.1.
#include "RefusedPort.h"
#include "SocketTileConnector.h"
#include "TempFolder.h"
#include "TileManager.h"
#include "TileMapSettings.h"
#include "TileServer.h"
#include "TestThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

template <class Pred>
bool WaitFor(Pred pred, int ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

std::int32_t DayLater() { return std::int32_t(std::time(nullptr) + 86400); }

// A view of 4 x 3 tiles at level 3 about tile (11, 5).
constexpr LONG kLeft = 2816, kTop = 1280;
constexpr int kLevel = 3, kWidth = 1024, kHeight = 768;

class TileEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        CTileManager::SetCacheFolder(tmp.Path() + "/cache/");
        CMapTile::SetMinimumFreeMegabytes(0);
        ASSERT_TRUE(good.Start());
    }
    void TearDown() override {
        CMapTile::SetMinimumFreeMegabytes(800);
        CMapTile::SetClockForTest(nullptr);
    }
    // A manager whose only hosts are the given stand-ins.
    std::unique_ptr<CTileManager> Manager(std::vector<unsigned short> ports) {
        auto m = std::make_unique<CTileManager>(std::vector<std::string>{});
        for (unsigned short p : ports) m->AddHost("127.0.0.1", p);
        m->SetConnector(std::make_shared<CSocketTileConnector>());
        return m;
    }
    static bool ViewIs(CTileManager& m, bool (CMapTile::*test)()) {
        for (LONG x = kLeft; x < kLeft + kWidth; x += 256)
            for (LONG y = kTop; y < kTop + kHeight; y += 256) {
                CMapTile* t = m.FindTile(kLevel, x, y);
                if (!t || !(t->*test)()) return false;
            }
        return true;
    }
    static std::vector<std::string> Targets(const CTileServer& s) {
        std::vector<std::string> out;
        for (const std::string& r : s.Requests()) out.push_back(r.substr(0, r.find(" HTTP/")));
        return out;
    }

    TempFolder tmp;
    CTileServer good;
};

}  // namespace

TEST_F(TileEngineTest, ViewIsFetchedOnceThenServedFromTheCache) {
    // Downloaders report ready tiles from their own threads, several at once.
    std::mutex invalidatedLock;
    std::set<std::pair<int, int>> invalidated;
    {
        auto m = Manager({good.GetPort()});
        m->SetInvalidate([&](int x, int y, int, int) {
            std::lock_guard<std::mutex> hold(invalidatedLock);
            invalidated.insert({x, y});
        });
        ASSERT_TRUE(m->Start());
        m->PrepareView(kLeft, kTop, kLevel, kWidth, kHeight);
        ASSERT_TRUE(WaitFor([&] { return ViewIs(*m, &CMapTile::IsFresh); }));
        EXPECT_TRUE(m->PrepareView(kLeft, kTop, kLevel, kWidth, kHeight));
        m->Stop();
    }
    const auto targets = Targets(good);
    ASSERT_EQ(targets.size(), 12u);
    EXPECT_EQ(std::set<std::string>(targets.begin(), targets.end()).size(), 12u);  // each tile once
    EXPECT_LE(good.ConnectionCount(), CTileManager::kDownloaders);              // keep-alive
    EXPECT_EQ(invalidated.size(), 12u);
    EXPECT_TRUE(std::filesystem::exists(tmp.Path() + "/cache/3/3584/1792.tmp"));

    auto again = Manager({good.GetPort()});
    ASSERT_TRUE(again->Start());
    again->PrepareView(kLeft, kTop, kLevel, kWidth, kHeight);
    ASSERT_TRUE(WaitFor([&] { return ViewIs(*again, &CMapTile::IsFresh); }));
    again->Stop();
    EXPECT_EQ(good.Requests().size(), 12u);
}

TEST_F(TileEngineTest, DefaultHostsOfTheSettingsFileReachAHostOnItsOwnPort) {
    // A tile host on a free port instead of 80, named in every host setting.
    const std::string host = "127.0.0.1:" + std::to_string(good.GetPort());
    tmp.Write("TileMap.ini", "[TileMap]\r\nHost1=" + host + "\r\nHost2=" + host + "\r\nHost3=" + host +
                                 "\r\nHost4=" + host + "\r\n");
    CTileManager m(CTileMapSettings::Load(tmp.File("TileMap.ini")).hosts);
    m.SetConnector(std::make_shared<CSocketTileConnector>());
    ASSERT_TRUE(m.Start());
    m.PrepareView(kLeft, kTop, kLevel, kWidth, kHeight);
    EXPECT_TRUE(WaitFor([&] { return ViewIs(m, &CMapTile::IsFresh); }));
    m.Stop();
    EXPECT_EQ(good.RequestCount("/mapabc/maptile"), 12);
}

TEST_F(TileEngineTest, DayOldCacheIsShownThenRevalidated) {
    {
        auto m = Manager({good.GetPort()});
        ASSERT_TRUE(m->Start());
        m->PrepareView(kLeft, kTop, kLevel, kWidth, kHeight);
        ASSERT_TRUE(WaitFor([&] { return ViewIs(*m, &CMapTile::IsFresh); }));
    }
    good.ClearLog();
    CMapTile::SetClockForTest(DayLater);
    auto m = Manager({good.GetPort()});
    // The cache loads first, on this thread: every tile is shown and waits for
    // its refresh before a downloader runs.
    m->PrepareView(kLeft, kTop, kLevel, kWidth, kHeight);
    std::vector<BYTE> block(CTileManager::kBlockSize);
    while (m->CacheLoadStep(block.data())) {
    }
    EXPECT_TRUE(ViewIs(*m, &CMapTile::IsLoaded));
    EXPECT_FALSE(m->FindTile(kLevel, kLeft, kTop)->IsFresh());
    ASSERT_TRUE(m->Start());
    ASSERT_TRUE(WaitFor([&] { return ViewIs(*m, &CMapTile::IsFresh); }));
    m->Stop();
    // Only conditional requests went out, each answered 304, and the first such
    // answer marked every tile still waiting as fresh: at most one request per
    // downloader was on the wire.
    const auto requests = good.Requests();
    ASSERT_GE(requests.size(), 1u);
    EXPECT_LE(requests.size(), std::size_t(CTileManager::kDownloaders));
    for (const std::string& r : requests)
        EXPECT_NE(r.find("\r\nIf-Modified-Since:Mon, 01 Jan 2024 00:00:00 GMT\r\n"), std::string::npos) << r;
}

TEST_F(TileEngineTest, RefusingFailingAndSilentHostsAreLeftForAGoodOne) {
    CTileServer failing, silent, hangingUp;
    ASSERT_TRUE(failing.Start());
    ASSERT_TRUE(silent.Start());
    ASSERT_TRUE(hangingUp.Start());
    failing.SetFault(CTileServer::kServerError);
    silent.SetFault(CTileServer::kNoReply);
    hangingUp.SetFault(CTileServer::kRefuse);
    RefusedPort gone;
    const unsigned short refused = gone.Port();

    auto m = Manager({refused, hangingUp.GetPort(), failing.GetPort(), silent.GetPort(), good.GetPort()});
    ASSERT_TRUE(m->Start());
    m->PrepareView(kLeft, kTop, kLevel, kWidth, kHeight);
    // A silent host costs a downloader the five-second receive time-out.
    ASSERT_TRUE(WaitFor([&] { return ViewIs(*m, &CMapTile::IsFresh); }, 20000));
    m->Stop();
    EXPECT_EQ(good.Requests().size(), 12u);
}

TEST_F(TileEngineTest, ConnectionsTheHostDropsAreMadeAgain) {
    good.SetFault(CTileServer::kDropAfterReply);
    auto m = Manager({good.GetPort()});
    ASSERT_TRUE(m->Start());
    const auto start = Clock::now();
    m->PrepareView(kLeft, kTop, kLevel, kWidth, kHeight);
    ASSERT_TRUE(WaitFor([&] { return ViewIs(*m, &CMapTile::IsFresh); }));
    m->Stop();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_GE(good.ConnectionCount(), 3);
}

TEST_F(TileEngineTest, CutOffAndUnreadableRepliesAreFetchedAgain) {
    good.SetFault(CTileServer::kCutBody, 3);
    auto m = Manager({good.GetPort()});
    ASSERT_TRUE(m->Start());
    m->PrepareView(kLeft, kTop, kLevel, kWidth, kHeight);
    ASSERT_TRUE(WaitFor([&] { return ViewIs(*m, &CMapTile::IsFresh); }));
    m->Stop();
    EXPECT_EQ(good.Requests().size(), 15u);
}

TEST_F(TileEngineTest, EvictionAboveAThousandKeepsTheView) {
    auto m = Manager({good.GetPort()});
    ASSERT_TRUE(m->Start());
    // 32 x 32 tiles at level 6.
    const LONG left = 256 * 200, top = 256 * 100;
    m->PrepareView(left, top, 6, 256 * 32, 256 * 32);
    auto allFresh = [&] {
        for (LONG x = left; x < left + 256 * 32; x += 256)
            for (LONG y = top; y < top + 256 * 32; y += 256)
                if (!m->FindTile(6, x, y)->IsFresh()) return false;
        return true;
    };
    ASSERT_TRUE(WaitFor(allFresh, 30000));
    EXPECT_EQ(m->TileCount(), 1024u);
    // The view moves to the last corner of that area; what lies more than two
    // view sizes away goes.
    m->PrepareView(left + 256 * 30, top + 256 * 30, 6, 512, 512);
    m->Evict();
    EXPECT_NE(m->FindTile(6, left + 256 * 31, top + 256 * 31), nullptr);
    EXPECT_EQ(m->FindTile(6, left, top), nullptr);
    EXPECT_LT(m->TileCount(), 100u);
    m->Stop();
}

TEST_F(TileEngineTest, StopEndsDownloadsWaitingForSilentHosts) {
    good.SetFault(CTileServer::kNoReply);
    auto m = Manager({good.GetPort()});
    ASSERT_TRUE(m->Start());
    m->PrepareView(kLeft, kTop, kLevel, kWidth, kHeight);
    ASSERT_TRUE(WaitFor([&] { return good.Requests().size() >= 4; }));
    const auto start = Clock::now();
    m->Stop();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(m->OpenConnectionCount(), 0u);
}

// Hosts that fail ---------------------------------------------------------------

namespace {

// The map buffer of a 1200 x 800 view at level 15, where the whole map (1024
// pixels a side, 4 x 4 tiles) is smaller than the view: most of it is off the map.
constexpr LONG kOutLeft = -777, kOutTop = -177;
constexpr int kOutLevel = 15, kOutWidth = 2400, kOutHeight = 1600, kMapTiles = 16;

// The real connector, counting the connects the downloaders make (refused ones too).
class CountingConnector : public CTileConnector {
public:
    std::unique_ptr<CTileConnection> Connect(std::string_view host, int port,
                                             const std::atomic<bool>& stopping) override {
        ++connects;
        return m_real.Connect(host, port, stopping);
    }
    void AbortConnects() override { m_real.AbortConnects(); }
    std::atomic<int> connects{0};

private:
    CSocketTileConnector m_real;
};

long ResidentKB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Requests by target.
std::map<std::string, int> Asked(const CTileServer& s) {
    std::map<std::string, int> asked;
    for (const std::string& r : s.Requests()) ++asked[r.substr(4, r.find(" HTTP/") - 4)];
    return asked;
}

bool MapTilesAre(CTileManager& m, bool (CMapTile::*test)()) {
    for (LONG x = 0; x < 1024; x += 256)
        for (LONG y = 0; y < 1024; y += 256) {
            CMapTile* t = m.FindTile(kOutLevel, x, y);
            if (!t || !(t->*test)()) return false;
        }
    return true;
}

struct FailingHost {
    const char* name;
    CTileServer::Fault fault;
    bool down;   // nothing listens on the port: every connect is refused
    int idleMs;  // a tenth of the 30 s a user leaves the map alone, as the waits are
};

void PrintTo(const FailingHost& c, std::ostream* os) { *os << c.name; }

// Waits shortened tenfold: 100 ms doubling, as 1 s doubling is over 30 s.
constexpr int kFirstRetryMs = 100, kLastRetryMs = 6000;

class FailingHostTest : public TileEngineTest, public ::testing::WithParamInterface<FailingHost> {
protected:
    void SetUp() override {
        TileEngineTest::SetUp();
        CTileManager::SetRetryDelaysForTest(kFirstRetryMs, kLastRetryMs);
    }
    void TearDown() override {
        CTileManager::SetRetryDelaysForTest(0, 0);
        TileEngineTest::TearDown();
    }
};

}  // namespace

TEST_F(TileEngineTest, ZoomedOutPastTheMapOnlyTheMapsTilesAreAskedFor) {
    auto m = Manager({good.GetPort()});
    ASSERT_TRUE(m->Start());
    m->PrepareView(kOutLeft, kOutTop, kOutLevel, kOutWidth, kOutHeight);
    ASSERT_TRUE(WaitFor([&] { return MapTilesAre(*m, &CMapTile::IsFresh); }));
    m->Stop();
    const auto asked = Asked(good);
    EXPECT_EQ(asked.size(), std::size_t(kMapTiles));
    for (const auto& [target, n] : asked) {
        EXPECT_EQ(n, 1) << target;
        EXPECT_EQ(target.find("=-"), std::string::npos) << target;
    }
    EXPECT_EQ(m->TileCount(), std::size_t(kMapTiles)) << "no tile is made for the blank around the map";
}

// What an idle map may add to the process while a host fails. Under the address
// sanitizer freed blocks stay in its quarantine and its shadow grows with every
// allocation, so there the figure says little; the connection count still does.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kIdleGrowthLimitKB = 64 * 1024;
#else
constexpr long kIdleGrowthLimitKB = 4096;
#endif

TEST_P(FailingHostTest, IsAskedAFewTimesWhileTheMapIsIdleAndServesOnceBack) {
    const FailingHost& c = GetParam();
    CTileServer host;
    std::optional<RefusedPort> gone;
    unsigned short port = 0;
    if (c.down) {
        gone.emplace();
        port = gone->Port();
        ASSERT_NE(port, 0);
    } else {
        ASSERT_TRUE(host.Start());
        port = host.GetPort();
        host.SetFault(c.fault);
        host.SetSlowMs(5500);  // past the five seconds a tile's reply is waited for
    }
    auto connector = std::make_shared<CountingConnector>();
    CTileManager m({});
    m.AddHost("127.0.0.1", port);
    m.SetConnector(connector);
    ASSERT_TRUE(m.Start());
    const long residentBefore = ResidentKB();
    m.PrepareView(kOutLeft, kOutTop, kOutLevel, kOutWidth, kOutHeight);
    // The user leaves the map alone; what the control does meanwhile is counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.idleMs));
    const long grownKB = ResidentKB() - residentBefore;
    const int connects = connector->connects;
    const auto asked = Asked(host);
    for (const auto& [target, n] : asked) {
        EXPECT_LE(n, 6) << target;
        EXPECT_EQ(target.find("=-"), std::string::npos) << target;
    }
    EXPECT_LE(asked.size(), std::size_t(kMapTiles));
    EXPECT_LT(connects, 100);
    EXPECT_LT(grownKB, kIdleGrowthLimitKB);
    EXPECT_FALSE(MapTilesAre(m, &CMapTile::IsLoaded));

    // The host begins to serve: every tile comes once the wait it is in is over.
    // The longest wait that can have begun by now, and for a slow host the five
    // seconds a reply on the way is still waited for.
    int waits = 1, waited = 0;
    while (waited + CTileManager::RetryDelayMs(waits) < c.idleMs) waited += CTileManager::RetryDelayMs(waits++);
    const int boundMs = CTileManager::RetryDelayMs(waits) + 1500 + (c.fault == CTileServer::kSlow ? 5000 : 0);
    if (c.down) {
        gone.reset();
        ASSERT_TRUE(host.Start(port));
    } else {
        host.SetFault(CTileServer::kNone);
    }
    const auto start = Clock::now();
    EXPECT_TRUE(WaitFor([&] { return MapTilesAre(m, &CMapTile::IsFresh); }, boundMs + 2000));
    EXPECT_LE(Clock::now() - start, std::chrono::milliseconds(boundMs));
    m.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingHostTest,
    ::testing::Values(FailingHost{"NotFound", CTileServer::kNotFound, false, 3000},
                      FailingHost{"ServerError", CTileServer::kServerError, false, 3000},
                      FailingHost{"CutAfterHeader", CTileServer::kCutAfterHeader, false, 3000},
                      // Kept alive: the connection stays, the tile still waits.
                      FailingHost{"IncompleteGif", CTileServer::kIncompleteGif, false, 3000},
                      FailingHost{"Slow", CTileServer::kSlow, false, 6000},
                      FailingHost{"Down", CTileServer::kNone, true, 3000}),
    [](const ::testing::TestParamInfo<FailingHost>& info) { return std::string(info.param.name); });

// Place lookups ------------------------------------------------------------------

namespace {
const std::string kKey(80, 'a');
std::string PlaceDocument(const std::string& district, const std::string& road) {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?><spatial_response>"
           "<Province><name>江苏省</name></Province><City><name>苏州市</name></City>" +
           (district.empty() ? "" : "<District><name>" + district + "</name></District>") +
           "<roadList><Road><name>" + road + "</name></Road></roadList>"
           "<crossPoiList><Cross><name>干将路--人民路</name></Cross></crossPoiList></spatial_response>";
}
}  // namespace

TEST_F(TileEngineTest, PlaceLookupAsksTheServiceAndComposesTheText) {
    good.SetAccessKey(kKey);
    good.SetPlaceReply(120.62, 31.3, PlaceDocument("姑苏区", "人民路"));
    good.SetPlaceReply(120.63, 31.3, PlaceDocument("姑苏区", "未命名道路"));
    good.SetPlaceReply(120.64, 31.3, "<html>no place here</html>");
    const std::string base = "http://127.0.0.1:" + std::to_string(good.GetPort());
    CTileManager m({});
    EXPECT_EQ(m.LookupPlace(base, "", kKey, 120.62, 31.3), "江苏省苏州市姑苏区人民路(干将路--人民路)");
    EXPECT_EQ(m.LookupPlace(base, "", kKey, 120.63, 31.3), "江苏省苏州市姑苏区(干将路--人民路)");
    EXPECT_EQ(m.LookupPlace(base, "", kKey, 120.64, 31.3), "");
    // A wrong key is refused by the service: no text.
    EXPECT_EQ(m.LookupPlace(base, "", "0123", 120.62, 31.3), "");
    const auto requests = good.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].rfind("GET /sisserver?config=SPAS&gps=1&enc=GB2312&a_k=" + kKey +
                                    "&spatialXml=%3C%3Fxml%20version%3D%221.0%22",
                                0),
              0u);
    EXPECT_EQ(m.OpenConnectionCount(), 0u);
}

TEST_F(TileEngineTest, PlaceLookupFallsBackToTheDefaultService) {
    CTileServer fallback;
    ASSERT_TRUE(fallback.Start());
    fallback.SetPlaceReply(120.62, 31.3, PlaceDocument("姑苏区", "人民路"));
    good.SetFault(CTileServer::kServerError);
    const std::string base = "http://127.0.0.1:" + std::to_string(good.GetPort());
    const std::string defaultUrl = "http://127.0.0.1:" + std::to_string(fallback.GetPort());
    CTileManager m({});
    EXPECT_EQ(m.LookupPlace(base, defaultUrl, kKey, 120.62, 31.3), "江苏省苏州市姑苏区人民路(干将路--人民路)");
    EXPECT_EQ(good.RequestCount("/sisserver"), 1);
    EXPECT_EQ(fallback.RequestCount("/sisserver"), 1);
    // An empty base URL goes straight to the default.
    EXPECT_EQ(m.LookupPlace("", defaultUrl, kKey, 120.62, 31.3), "江苏省苏州市姑苏区人民路(干将路--人民路)");
    EXPECT_EQ(good.RequestCount("/sisserver"), 1);
}

TEST_F(TileEngineTest, AsynchronousLookupReportsOnItsOwnThread) {
    good.SetSlowMs(200);
    good.SetFault(CTileServer::kSlow, 1);
    good.SetPlaceReply(120.62, 31.3, PlaceDocument("", "人民路"));
    const std::string base = "http://127.0.0.1:" + std::to_string(good.GetPort());
    CTileManager m({});
    std::mutex mutex;
    std::vector<std::tuple<short, double, double, std::string>> finished;
    const auto caller = std::this_thread::get_id();
    std::thread::id reporter;
    ASSERT_TRUE(m.StartPlaceLookup(7, 120.62, 31.3, base, "", kKey, [&](short id, double lng, double lat,
                                                                         const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        finished.emplace_back(id, lng, lat, text);
        reporter = std::this_thread::get_id();
    }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(finished.empty());  // the call came back before the reply
    }
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !finished.empty();
    }));
    std::lock_guard<std::mutex> lock(mutex);
    // A missing district no longer drops the road.
    EXPECT_EQ(finished[0], std::make_tuple(short(7), 120.62, 31.3, std::string("江苏省苏州市人民路(干将路--人民路)")));
    EXPECT_NE(reporter, caller);
}

TEST_F(TileEngineTest, StopEndsLookupsWaitingForTheService) {
    good.SetFault(CTileServer::kNoReply);
    const std::string base = "http://127.0.0.1:" + std::to_string(good.GetPort());
    CTileManager m({});
    std::atomic<int> reports{0};
    for (short id = 1; id <= 3; ++id)
        ASSERT_TRUE(m.StartPlaceLookup(id, 120.62, 31.3, base, base, kKey,
                                       [&](short, double, double, const std::string&) { ++reports; }));
    std::string syncText = "unset";
    CTestThread sync([&] { syncText = m.LookupPlace(base, "", kKey, 120.62, 31.3); }, [&m] { m.Stop(); });
    ASSERT_TRUE(WaitFor([&] { return good.RequestCount("/sisserver") >= 4; }));
    const auto start = Clock::now();
    m.Stop();
    sync.Join();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(syncText, "");
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(good.RequestCount("/sisserver"), 4);  // no fallback after a stop
    EXPECT_FALSE(m.StartPlaceLookup(9, 120.62, 31.3, base, "", kKey, nullptr));
}
