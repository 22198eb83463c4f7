// The two control libraries as a host meets them: made by class id through
// components.ini, called by dispatch id, drawing tiles from the tile stand-in and a
// host's overlay layer, and firing their events into the host's sink map.
#include "ComponentRegistry.h"
#include "platform/ControlModuleChecks.h"
#include "ResourceData.h"
#include "DC.h"
#include "EventSinkMap.h"
#include "OleControl.h"
#include "Tavlin.h"
#include "TavlinVer2.h"
#include "TempFolder.h"
#include "TileServer.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kVer2 = "{C6EB1B52-6DAE-4200-98E0-03C43B2E2131}";
constexpr const char* kFirst = "{6CDD2EFF-4C1C-4EFF-A267-D41F5EFF78E3}";

// The cache of these tests lies in a folder of their own, removed when the program
// ends. Its path, for a test that must see the tile host asked.
std::string UsePrivateCache() {
    static TempFolder folder;
    static const bool set = setenv("XDG_CACHE_HOME", folder.Path().c_str(), 1) == 0;
    (void)set;
    return folder.Path();
}

struct Call {
    DISPID ver2, first;  // 0: the edition has no such member
    std::vector<CVariant> args;
};

HRESULT Invoke(COleControl* c, DISPID id, std::vector<CVariant> args, CVariant* result = nullptr) {
    CVariant out;
    return c->Invoke(id, DISPATCH_METHOD, args.data(), int(args.size()), result ? result : &out);
}

}  // namespace

TEST(TavlinDispatchTest, BothEditionsServeTheirTablesAndRefuseUnusedIds) {
    EnsureUi();
    UsePrivateCache();
    std::unique_ptr<COleControl> ver2(CComponentRegistry::CreateInstance(kVer2));
    std::unique_ptr<COleControl> first(CComponentRegistry::CreateInstance(kFirst));
    ASSERT_TRUE(ver2 && first) << "both libraries registered in components.ini";
    TempFolder tmp;
    double lng = 121.5, lat = 31.25;
    double pairs[4] = {121.5, 31.25, 60.0, 30.0};
    // Every member with arguments of its own types; the ids as each edition has them.
    const std::vector<Call> calls = {
        {1, 1, {CVariant(LONG(28098973)), CVariant(LONG(13710336)), CVariant(short(0))}},
        {2, 2, {CVariant(short(5)), CVariant(short(-5))}},
        {3, 3, {}},
        {4, 4, {}},
        {5, 5, {}},
        {6, 6, {}},
        {7, 7, {}},
        {8, 8, {}},
        {9, 9, {CVariant(121.47)}},
        {10, 10, {CVariant(31.23)}},
        {11, 11, {CVariant(121.47), CVariant(31.23), CVariant(short(2))}},
        {12, 12, {CVariant(LONG(28098973))}},
        {13, 13, {CVariant(LONG(13710336))}},
        {14, 14, {CVariant(121.47), CVariant(31.23)}},
        {15, 15, {CVariant(short(3))}},
        {16, 16, {CVariant(121.47)}},
        {17, 17, {CVariant(31.23)}},
        {18, 18, {CVariant(121.0), CVariant(31.0), CVariant(121.1), CVariant(31.0)}},
        {19, 19, {CVariant("/tmp/ignored")}},
        {20, 20, {CVariant(short(10))}},
        {21, 21, {CVariant(short(10))}},
        {0, 23, {CVariant(pairs), CVariant(pairs), CVariant(short(2))}},
        {0, 24, {CVariant(pairs), CVariant(pairs), CVariant(short(2))}},
        {23, 25, {CVariant(short(1)), CVariant(short(2)), CVariant(short(3)), CVariant(short(4))}},
        {24, 26, {}},
        {25, 27, {CVariant(LONG(0)), CVariant(LONG(0xFFFFFE)), CVariant(LONG(100))}},
        {26, 28, {CVariant(LONG(0xFFFFFF)), CVariant(LONG(0))}},
        {28, 30, {CVariant(121.5), CVariant(31.25), CVariant(LONG(0))}},
        {29, 31, {CVariant(LONG(12))}},
        {30, 32, {CVariant(short(1))}},
        {31, 33, {CVariant(short(0)), CVariant(LONG(0))}},
        {32, 34, {CVariant(short(0))}},
        {33, 35, {}},
        {34, 36, {CVariant(LONG(10)), CVariant(LONG(10)), CVariant(LONG(0)), CVariant(LONG(0)), CVariant(short(0))}},
        {35, 37, {}},
        {36, 0, {CVariant(&lng), CVariant(&lat)}},
        {37, 0, {CVariant((tmp.Path() + "/a.geo").c_str())}},
        {38, 0, {CVariant((tmp.Path() + "/a.geo").c_str())}},
        {39, 0, {CVariant((tmp.Path() + "/a.bmp").c_str())}},
        {40, 0, {}},
        {41, 0, {CVariant(short(0xFF))}},
    };
    for (const Call& call : calls) {
        if (call.ver2) {
            EXPECT_EQ(Invoke(ver2.get(), call.ver2, call.args), S_OK) << "TavlinVer2 id " << call.ver2;
        }
        if (call.first) {
            EXPECT_EQ(Invoke(first.get(), call.first, call.args), S_OK) << "Tavlin id " << call.first;
        }
    }
    for (DISPID unused : {0, 27, 42, 100})
        EXPECT_EQ(Invoke(ver2.get(), unused, {}), DISP_E_MEMBERNOTFOUND) << "TavlinVer2 id " << unused;
    for (DISPID unused : {0, 29, 38, 41})
        EXPECT_EQ(Invoke(first.get(), unused, {}), DISP_E_MEMBERNOTFOUND) << "Tavlin id " << unused;
    EXPECT_EQ(Invoke(ver2.get(), 3, {CVariant(short(1))}), DISP_E_BADPARAMCOUNT);

    CVariant version;
    ASSERT_EQ(Invoke(ver2.get(), 35, {}, &version), S_OK);
    EXPECT_EQ(version.strVal, "Ver 2.2");
    ASSERT_EQ(Invoke(first.get(), 37, {}, &version), S_OK);
    EXPECT_EQ(version.strVal, "Ver 1.2");

    // Arguments are coerced as automation does: a double rounds to the short, a
    // decimal text becomes a number, and a value no short holds is refused.
    CVariant zoom;
    EXPECT_EQ(Invoke(ver2.get(), 15, {CVariant(3.6)}), S_OK);
    ASSERT_EQ(Invoke(ver2.get(), 33, {}, &zoom), S_OK);
    EXPECT_EQ(zoom.lVal, 4);
    EXPECT_EQ(Invoke(first.get(), 15, {CVariant("5")}), S_OK);
    ASSERT_EQ(Invoke(first.get(), 35, {}, &zoom), S_OK);
    EXPECT_EQ(zoom.lVal, 5);
    EXPECT_EQ(Invoke(ver2.get(), 15, {CVariant(LONG(70000))}), DISP_E_OVERFLOW);

    // A file that cannot be written is no longer answered as success.
    CVariant saved;
    ASSERT_EQ(Invoke(ver2.get(), 37, {CVariant("/nonexistent/folder/a.geo")}, &saved), S_OK);
    EXPECT_EQ(saved.lVal, -1);
    ASSERT_EQ(Invoke(ver2.get(), 37, {CVariant((tmp.Path() + "/b.geo").c_str())}, &saved), S_OK);
    EXPECT_EQ(saved.lVal, 0);
}

TEST(TavlinDispatchTest, ANewControlStartsAtTheDemoCityAndLayerCountsClamp) {
    EnsureUi();
    UsePrivateCache();
    std::unique_ptr<COleControl> ver2(CComponentRegistry::CreateInstance(kVer2));
    ASSERT_TRUE(ver2);
    CVariant x, y, z;
    ASSERT_EQ(Invoke(ver2.get(), 7, {}, &x), S_OK);
    ASSERT_EQ(Invoke(ver2.get(), 8, {}, &y), S_OK);
    EXPECT_EQ(x.lVal, 28098973);
    EXPECT_EQ(y.lVal, 13710336);
    ASSERT_EQ(Invoke(ver2.get(), 33, {}, &z), S_OK);
    EXPECT_EQ(z.lVal, 0);
}

namespace {

constexpr UINT kMapId = 100;
constexpr UINT kFirstId = 106;

// A host as the map views are: the wrappers, an overlay layer drawn in
// OnMemDCDraw, and a note of every event.
class CMapHost : public CWnd {
public:
    CTavlinVer2 m_map;
    CTavlin m_first;
    std::thread::id m_uiThread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::vector<DISPID> m_events;
    std::atomic<int> m_layerDraws{0};
    std::atomic<bool> m_drawOnWorker{false};
    std::atomic<COLORREF> m_prefill{0};
    std::atomic<int> m_gisId{0};
    std::string m_gisText;
    double m_markLng = 121.4692, m_markLat = 31.2316;

    void Note(DISPID id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(id);
    }
    int Count(DISPID id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(std::count(m_events.begin(), m_events.end(), id));
    }
    // The overlay: a red square of 21 pixels about the mark.
    void OnMemDCDraw(short, CDC* dc, LONG x0, LONG y0, short zoom, short, short) {
        if (std::this_thread::get_id() != m_uiThread) m_drawOnWorker = true;
        if (dc == nullptr) return;
        m_prefill = dc->GetPixel(0, 0);
        const LONG x = (m_map.getXbyLng(m_markLng) - x0) >> zoom, y = (m_map.getYbyLat(m_markLat) - y0) >> zoom;
        dc->FillSolidRect(int(x) - 10, int(y) - 10, 21, 21, RGB(255, 0, 0));
        ++m_layerDraws;
        Note(12);
    }
    void OnDraw(CDC*) { Note(1); }
    void OnLButtonUp(short, short, short) { Note(2); }
    void OnLButtonDw(short, short, short) { Note(3); }
    void OnRButtonUp(short, short, short) { Note(4); }
    void OnRButtonDw(short, short, short) { Note(5); }
    void OnMouseMove(short, short, short) { Note(6); }
    void OnMouseWheel(short, short, short, short) { Note(7); }
    void OnMapMove(double, double, short) { Note(8); }
    void OnMapZoom(double, double, short) { Note(9); }
    void OnFinishGisInfo(short id, double, double, LPCTSTR text) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gisText = text;
        }
        m_gisId = id;
        Note(13);
    }
    void OnLButtonDblClk(short, short, short) { Note(14); }
    DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CMapHost, CWnd)
ON_EVENT(CMapHost, kMapId, 12, OnMemDCDraw, VTS_I2 VTS_DC VTS_I4 VTS_I4 VTS_I2 VTS_I2 VTS_I2)
ON_EVENT(CMapHost, kMapId, 1, OnDraw, VTS_DC)
ON_EVENT(CMapHost, kMapId, 2, OnLButtonUp, VTS_I2 VTS_I2 VTS_I2)
ON_EVENT(CMapHost, kMapId, 3, OnLButtonDw, VTS_I2 VTS_I2 VTS_I2)
ON_EVENT(CMapHost, kMapId, 4, OnRButtonUp, VTS_I2 VTS_I2 VTS_I2)
ON_EVENT(CMapHost, kMapId, 5, OnRButtonDw, VTS_I2 VTS_I2 VTS_I2)
ON_EVENT(CMapHost, kMapId, 6, OnMouseMove, VTS_I2 VTS_I2 VTS_I2)
ON_EVENT(CMapHost, kMapId, 7, OnMouseWheel, VTS_I2 VTS_I2 VTS_I2 VTS_I2)
ON_EVENT(CMapHost, kMapId, 8, OnMapMove, VTS_R8 VTS_R8 VTS_I2)
ON_EVENT(CMapHost, kMapId, 9, OnMapZoom, VTS_R8 VTS_R8 VTS_I2)
ON_EVENT(CMapHost, kMapId, 13, OnFinishGisInfo, VTS_I2 VTS_R8 VTS_R8 VTS_BSTR)
ON_EVENT(CMapHost, kMapId, 14, OnLButtonDblClk, VTS_I2 VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pixel (x, y) of a 32-bit bottom-up BMP as a COLORREF.
COLORREF BmpPixel(const std::string& bmp, int width, int height, int x, int y) {
    const std::size_t at = 54 + (std::size_t(height - 1 - y) * width + x) * 4;
    if (at + 3 > bmp.size()) return 0xFFFFFFFF;
    return RGB(BYTE(bmp[at + 2]), BYTE(bmp[at + 1]), BYTE(bmp[at]));
}

class TavlinWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        UsePrivateCache();
        ASSERT_TRUE(m_server.Start());
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 520, 340}, nullptr, 0));
        ASSERT_TRUE(m_host.m_map.Create(nullptr, "map", WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 300}, &m_host, kMapId));
        m_host.ShowWindow(SW_SHOW);
        m_host.m_map.AddProxy("127.0.0.1", short(m_server.GetPort()));
    }
    void TearDown() override {
        if (m_host.GetSafeHwnd()) m_host.DestroyWindow();
        m_server.Stop();
    }
    HWND Control() {
        CWnd* child = m_host.m_map.GetWindow(GW_CHILD);
        return child ? child->GetSafeHwnd() : nullptr;
    }
    CTileServer m_server;
    CMapHost m_host;
    TempFolder m_tmp;
};

}  // namespace

TEST_F(TavlinWindowTest, DrawsTilesFromTheTileHostAndTheHostsLayerOverThem) {
    // Tiles an earlier test (or round) left in the cache would spare the tile host
    // the requests counted here.
    std::error_code ec;
    std::filesystem::remove_all(UsePrivateCache() + "/OrvekSuite", ec);
    CTavlinVer2& map = m_host.m_map;
    map.InitMap(121.4692, 31.2316, 2);
    map.setLayerCount(1);
    map.InvalidateMap();
    ASSERT_TRUE(PumpUntil([&] { return m_host.m_layerDraws > 0 && m_server.RequestCount("/mapabc/maptile") >= 4; },
                          8000))
        << "layer draws " << m_host.m_layerDraws << ", tile requests " << m_server.RequestCount("/mapabc/maptile");
    EXPECT_TRUE(m_host.m_drawOnWorker) << "OnMemDCDraw comes on the refresh thread";
    EXPECT_EQ(m_host.m_prefill, COLORREF(0xFFFFFE)) << "the layer's DC is filled with its transparent colour";
    // The snapshot is what the window shows: tiles (no longer the grey placeholder)
    // and the red square about the view's centre.
    const std::string file = m_tmp.Path() + "/snap.bmp";
    std::string bmp;
    const bool shown = PumpUntil(
        [&] {
            if (map.SaveMapAsBMP(file.c_str()) != 0) return false;
            bmp = ReadFile(file);
            const COLORREF corner = BmpPixel(bmp, 500, 300, 400, 250);
            // (243, 143): inside the square, beside the centre mark drawn over it.
            return BmpPixel(bmp, 500, 300, 243, 143) == RGB(255, 0, 0) && corner != RGB(224, 224, 224);
        },
        8000);
    EXPECT_TRUE(shown) << std::hex << BmpPixel(bmp, 500, 300, 243, 143) << " " << BmpPixel(bmp, 500, 300, 400, 250);
    EXPECT_EQ(bmp.size(), 600054u) << "a 500 x 300 snapshot";
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(BYTE(bmp[28]), 32) << "32 bits a pixel";
    EXPECT_GT(m_host.Count(1), 0) << "OnDraw fired by the paint";
}

TEST_F(TavlinWindowTest, APanWithinTheMarginShowsWhatAFreshDrawingShows) {
    CTavlinVer2& map = m_host.m_map;
    map.InitMap(121.4692, 31.2316, 2);
    const std::string file = m_tmp.Path() + "/pan.bmp";
    const auto snapshot = [&] {
        PumpFor(100);
        map.SaveMapAsBMP(file.c_str());
        return ReadFile(file);
    };
    // Every tile of the buffer loaded: the tile host asked for nothing more and the
    // snapshots agreed three times in a row (a tile still on its way, or one tried
    // again on another host, changes the picture later).
    std::string before;
    int requests = -1, stable = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::string a = snapshot();
            const int asked = m_server.RequestCount("/mapabc/maptile");
            const bool same = a == before && asked == requests && BmpPixel(a, 500, 300, 10, 150) != RGB(224, 224, 224);
            stable = same ? stable + 1 : 0;
            before = a;
            requests = asked;
            return stable >= 3;
        },
        15000));
    map.Move(120, -70);
    const std::string moved = snapshot();
    EXPECT_NE(moved, before);
    map.Move(-120, 70);
    // Tiles still arriving for the moved view may repaint a moment later, and the
    // redraw may take longer on a busy machine (as long as the first drawing may); a
    // view copied from the wrong place of the buffer never comes right.
    EXPECT_TRUE(PumpUntil([&] { return snapshot() == before; }, 15000))
        << "the view copied from another place of the map buffer";
}

TEST_F(TavlinWindowTest, ZoomedOutOverAFailingHostTilesAreAskedAFewTimesAndComeOnceItServes) {
    std::error_code ec;
    std::filesystem::remove_all(UsePrivateCache() + "/OrvekSuite", ec);
    m_server.SetFault(CTileServer::kServerError);
    CTavlinVer2& map = m_host.m_map;
    // The north-west corner of the whole map (level 15, 1024 pixels a side): the map
    // buffer reaches west of it and above it, where there are no tiles.
    map.InitMap(-179.0, 80.0, 15);
    const std::string file = m_tmp.Path() + "/out.bmp";
    const auto pixel = [&] {
        map.SaveMapAsBMP(file.c_str());
        return BmpPixel(ReadFile(file), 500, 300, 300, 200);
    };
    const auto placeholder = [](COLORREF c) { return c == RGB(216, 216, 216) || c == RGB(224, 224, 224); };
    ASSERT_TRUE(PumpUntil([&] { return m_server.RequestCount("/mapabc/maptile") > 0; }, 8000));
    // Left alone for four seconds: with waits of 1, 2 and 4 s, three tries a tile.
    PumpFor(4000);
    std::map<std::string, int> asked;
    for (const std::string& r : m_server.Requests()) ++asked[r.substr(4, r.find(" HTTP/") - 4)];
    for (const auto& [target, n] : asked) {
        EXPECT_LE(n, 4) << target;
        EXPECT_EQ(target.find("=-"), std::string::npos) << target;
    }
    EXPECT_LT(m_server.ConnectionCount(), 100);
    EXPECT_TRUE(placeholder(pixel())) << std::hex << pixel();
    // The host serves again: the tiles come within the wait they are in (4 s).
    m_server.SetFault(CTileServer::kNone);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(PumpUntil([&] { return !placeholder(pixel()); }, 8000));
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5500));
}

// A tile that comes after the view was drawn is drawn where it shows, and only it
// comes: the one tile of the view in the cache, the host failing every other.
TEST_F(TavlinWindowTest, ATileThatComesAfterThePaintIsDrawnWhereItShows) {
    const std::string cache = UsePrivateCache() + "/OrvekSuite";
    std::error_code ec;
    std::filesystem::remove_all(cache, ec);
    const std::string file = m_tmp.Path() + "/late.bmp";
    const auto pixel = [&] {
        m_host.m_map.SaveMapAsBMP(file.c_str());
        return BmpPixel(ReadFile(file), 500, 300, 300, 200);
    };
    const auto placeholder = [](COLORREF c) { return c == RGB(216, 216, 216) || c == RGB(224, 224, 224); };
    const auto cached = [&] {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(cache, ec))
            if (e.path().extension() == ".tmp") files.push_back(e.path());
        return files;
    };
    // The north-west corner of level 15: its six tiles fetched and cached.
    m_host.m_map.InitMap(-179.0, 80.0, 15);
    ASSERT_TRUE(PumpUntil([&] { return !placeholder(pixel()) && cached().size() >= 6; }, 15000));
    const COLORREF shown = pixel();
    // A new control over the same place, with only the tile under (300, 200) (its
    // x 256, y 0) in the cache.
    for (const auto& f : cached())
        if (f.filename() != "0.tmp" || f.parent_path().filename() != "256") std::filesystem::remove(f, ec);
    ASSERT_EQ(cached().size(), 1u);
    m_server.SetFault(CTileServer::kServerError);
    m_host.m_map.DestroyWindow();
    ASSERT_TRUE(m_host.m_map.Create(nullptr, "map", WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 300}, &m_host, kMapId));
    m_host.m_map.AddProxy("127.0.0.1", short(m_server.GetPort()));
    m_host.m_map.InitMap(-179.0, 80.0, 15);
    EXPECT_TRUE(PumpUntil([&] { return pixel() == shown; }, 5000))
        << "the tile from the cache is not drawn where it shows: " << std::hex << pixel() << " for " << shown;
}

TEST_F(TavlinWindowTest, MouseDragWheelAndButtonsReachTheHost) {
    CTavlinVer2& map = m_host.m_map;
    map.InitMap(121.4692, 31.2316, 4);
    const HWND ctrl = Control();
    ASSERT_NE(ctrl, nullptr);
    const LONG x0 = map.getCenterX();
    ::SendMessage(ctrl, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    ::SendMessage(ctrl, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(130, 110));
    ::SendMessage(ctrl, WM_LBUTTONUP, 0, MAKELPARAM(133, 112));
    EXPECT_EQ(map.getCenterX(), x0 - (30 << 4)) << "the last 3 pixels of the drag are not applied";
    EXPECT_EQ(m_host.Count(3), 1);
    EXPECT_EQ(m_host.Count(6), 1);
    EXPECT_EQ(m_host.Count(2), 1);
    EXPECT_EQ(m_host.Count(8), 1) << "OnMapMove after the pan";
    ::SendMessage(ctrl, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    ::SendMessage(ctrl, WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(m_host.Count(5), 1);
    EXPECT_EQ(m_host.Count(4), 1);
    POINT screen{250, 150};
    CWnd::FromHandle(ctrl)->ClientToScreen(&screen);
    ::SendMessage(ctrl, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(map.getZoom(), 3);
    EXPECT_EQ(m_host.Count(7), 1);
    EXPECT_EQ(m_host.Count(9), 1);
    // With the move tool the double-click reaches the host.
    ::SendMessage(ctrl, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(200, 200));
    EXPECT_EQ(m_host.Count(14), 1);
}

TEST_F(TavlinWindowTest, AsynchronousPlaceLookupAnswersThroughItsEvent) {
    CTavlinVer2& map = m_host.m_map;
    EXPECT_EQ(map.getGisInfo(121.5, 31.25, 7), "");
    ASSERT_TRUE(PumpUntil([&] { return m_host.m_gisId == 7; }, 8000));
    std::lock_guard<std::mutex> lock(m_host.m_mutex);
    EXPECT_FALSE(m_host.m_gisText.empty());
}

TEST_F(TavlinWindowTest, FirstEditionAnswersItsOwnTable) {
    ASSERT_TRUE(m_host.m_first.Create(nullptr, "GisTavlin", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &m_host,
                                      kFirstId));
    EXPECT_EQ(m_host.m_first.getVersion(), "Ver 1.2");
    EXPECT_EQ(m_host.m_map.getVersion(), "Ver 2.2");
    m_host.m_first.setZoom(6);
    EXPECT_EQ(m_host.m_first.getZoom(), 6);
    double points[4] = {60.0, 30.0, 60.5, 30.5};
    double out[4] = {};
    EXPECT_TRUE(m_host.m_first.EncryptGPSUseCache(points, out, 2));
    EXPECT_NEAR(out[0], 60.0, 1.0 / 360000);
    EXPECT_NEAR(out[3], 30.5, 1.0 / 360000);
}

// Each edition's property page, made by its own library under the page's class id,
// in the platform's property frame over the control: it names the control.
TEST_F(TavlinWindowTest, EachEditionShowsItsOwnPropertyPageInTheFrame) {
    ASSERT_TRUE(CResourceData::Get().LoadFile(TAVLIN_RC));
    ASSERT_TRUE(m_host.m_first.Create(nullptr, "GisTavlin", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &m_host,
                                      kFirstId));
    const struct {
        CWnd* site;
        const char* caption;
        const char* name;
    } cases[] = {{&m_host.m_map, "TavlinVer2", "TavlinVer2 Control  Ver 2.2"},
                 {&m_host.m_first, "Tavlin", "Tavlin Control  Ver 1.2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        std::string shown, tab;
        EXPECT_EQ(RunPropertyFrame(c.site, c.caption,
                                   [&](COlePropertyPage* page) {
                                       page->GetDlgItemText(5201, shown);
                                       tab = page->GetCaption();
                                   }),
                  IDOK);
        EXPECT_EQ(shown, c.name);
        EXPECT_EQ(tab, "General");
    }
}

TEST(TavlinModuleTest, BothEditionsRegisterAndUnregisterTheirClassesThroughTheirExports) {
    EnsureUi();
    {
        SCOPED_TRACE("TavlinVer2");
        ExpectRegistrationExports("libTavlinVer2.so", "{C6EB1B52-6DAE-4200-98E0-03C43B2E2131}",
                                  "{00321824-F97C-45C5-8611-B5545AE96FA4}");
    }
    {
        SCOPED_TRACE("Tavlin");
        ExpectRegistrationExports("libTavlin.so", "{6CDD2EFF-4C1C-4EFF-A267-D41F5EFF78E3}",
                                  "{096F8315-0426-4F64-A983-59A5E36716A8}");
    }
}
