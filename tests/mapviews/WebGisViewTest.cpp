// The geographic-information view without a page: the bounds grammar, the
// projection, the page events through the event sink, the menu, the label box and
// the layers drawn into a memory DC.
#include "CarInfo.h"
#include "DC.h"
#include "DrawingStamp.h"
#include "GdiObjects.h"
#include "LabelStampCache.h"
#include "MapEventSink.h"
#include "MapViewFixture.h"
#include "Menu.h"
#include "OrvekApp.h"
#include "TrackPoint.h"
#include "WebGisView.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kBounds = "map_w=800&map_h=600&x0=121.3&y0=31.3&x1=121.6&y1=31.1";

using CCountingView = CQuietMapView<CWebGisView>;

class WebGisViewTest : public MapViewFixture<CCountingView> {
protected:
    void TearDown() override {
        MapViewFixture::TearDown();
        CWebGisView::s_bPageReady = FALSE;
        CWebGisView::s_bAreaCarsOnly = TRUE;
        CWebGisView::s_bShowLineCars = TRUE;
        CWebGisView::s_bShowPlates = FALSE;
        CWebGisView::s_bShowLineInfo = FALSE;
        CWebGisView::s_bShowStations = FALSE;
    }
    // The overlay buffer as a memory bitmap, as the view makes it for its window.
    void MakeBuffer(int w, int h) {
        ASSERT_TRUE(m_view->m_dcOverlay->CreateCompatibleDC(nullptr));
        ASSERT_TRUE(m_view->m_bmpOverlay->CreateCompatibleBitmap(nullptr, w, h));
        m_view->m_pOldOverlayBmp = m_view->m_dcOverlay->SelectObject(m_view->m_bmpOverlay.get());
        m_view->m_dcOverlay->FillSolidRect(0, 0, w, h, 0xEEEEEE);
    }
    // The overlay buffer and a second memory DC of the same size (a DC that draws
    // labels itself), both w x h and filled with the key colour.
    void MakeBufferAndAnother(int w, int h) {
        MakeBuffer(w, h);
        m_view->m_rcMap = RECT{0, 0, w, h};
        ASSERT_TRUE(m_other.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(m_otherPicture.CreateCompatibleBitmap(nullptr, w, h));
        m_other.SelectObject(&m_otherPicture);
        m_other.FillSolidRect(0, 0, w, h, 0xEEEEEE);
    }
    int PixelsThatDiffer() {
        BITMAP bm{};
        m_otherPicture.GetBitmap(&bm);
        int differ = 0;
        for (int y = 0; y < bm.bmHeight; ++y)
            for (int x = 0; x < bm.bmWidth; ++x) differ += m_view->m_dcOverlay->GetPixel(x, y) != m_other.GetPixel(x, y);
        return differ;
    }
    CBitmap m_otherPicture;  // before m_other, which holds it selected
    CDC m_other;
};

TEST(WebGisText, GetParamCutsUpToTheNextAmpersand) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"cmd=ready&map_w=800&", "map_w=", "800"},
        {"cmd=ready&map_w=800", "map_w=", ""},  // not terminated
        {"cmd=ready&", "x0=", ""},              // absent
        {"cmd=&", "cmd=", ""},
        {"maptype=satellite&level=4&", "maptype=", "satellite"},
        {"x=1&x0=2&", "x0=", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(CWebGisView::GetParam(c.text, c.key), c.value) << c.text << " " << c.key;
}

TEST(WebGisText, MajorVersionOfTheBrowser) {
    EXPECT_EQ(CWebGisView::MajorVersion("9.11.9600"), 9);
    EXPECT_EQ(CWebGisView::MajorVersion("8.00.6001"), 8);
    EXPECT_EQ(CWebGisView::MajorVersion("11"), 6);
    EXPECT_EQ(CWebGisView::MajorVersion("6.00"), 6);
}

TEST(WebGisText, BusLineColoursCycleEveryFifteen) {
    EXPECT_EQ(CWebGisView::LineColor(0), 0x9C5512u);
    EXPECT_EQ(CWebGisView::LineColor(16), 0x0D0CF8u);
    EXPECT_EQ(GetRValue(CWebGisView::LineColor(16)), 248);
    EXPECT_EQ(CWebGisView::LineColor(15), CWebGisView::LineColor(0));
    EXPECT_EQ(CWebGisView::LineColor(14), 0x7D7D7Du);
}

TEST_F(WebGisViewTest, BoundsReplyNeedsEveryValueTerminated) {
    EXPECT_FALSE(m_view->SetLngLatVal(kBounds));
    EXPECT_EQ(m_view->m_nMapW, 800);  // the values before the refusal are kept
    EXPECT_EQ(m_view->m_rcMap.right, 0);
    ASSERT_TRUE(m_view->SetLngLatVal(std::string(kBounds) + "&"));
    EXPECT_EQ(m_view->m_rcMap.right, 800);
    EXPECT_EQ(m_view->m_rcMap.bottom, 600);
    EXPECT_DOUBLE_EQ(m_view->m_dX0, 121.3 * 10000000);
    EXPECT_NEAR(m_view->m_dSpanX, 3000000, 1e-3);
    EXPECT_NEAR(m_view->m_dSpanY, 2000000, 1e-3);
    EXPECT_EQ(m_view->m_nZoom, 14);  // the application's zoom
}

TEST_F(WebGisViewTest, ProjectionFromThePageCorners) {
    ASSERT_TRUE(m_view->SetLngLatVal(std::string(kBounds) + "&"));
    struct Case {
        double lng, lat;
        LONG x, y;
    } cases[] = {{121.45, 31.2, 400, 300}, {121.3, 31.3, 0, 0}, {121.6, 31.1, 800, 600}, {121.0, 31.4, -800, -300}};
    for (const Case& c : cases) {
        POINT pt{};
        m_view->GeoToScreen(&c.lng, &c.lat, &pt);
        EXPECT_EQ(pt.x, c.x) << c.lng;
        EXPECT_EQ(pt.y, c.y) << c.lat;
    }
    // Spans of 0.1 scaled units or less: nothing is projected.
    ASSERT_TRUE(m_view->SetLngLatVal("map_w=800&map_h=600&x0=121.3&y0=31.3&x1=121.300000005&y1=31.1&"));
    const double lng = 121.3, lat = 31.2;
    POINT pt{};
    m_view->GeoToScreen(&lng, &lat, &pt);
    EXPECT_EQ(pt.x, -1);
    EXPECT_EQ(pt.y, -1);
}

TEST_F(WebGisViewTest, BoundsOfAnySizeProjectWithinWhatDrawingTakes) {
    // The page's texts are any numbers: pixels past a 32-bit integer, infinities and
    // their differences (NaN) are held far off the overlay or put nowhere.
    const struct {
        const char* bounds;
        double lng, lat;
        LONG x, y;
    } cases[] = {
        {"map_w=800&map_h=600&x0=121.3&y0=31.3&x1=121.30001&y1=31.1&", 1e300, -1e300, 1 << 24, 1 << 24},
        {"map_w=800&map_h=600&x0=-1e300&y0=1e300&x1=1e300&y1=-1e300&", 121.45, 31.2, 1 << 24, 1 << 24},
        {"map_w=800&map_h=600&x0=-1e400&y0=1e400&x1=1e400&y1=-1e400&", 121.45, 31.2, -1, -1},
        {"map_w=2147483647&map_h=600&x0=121.3&y0=31.3&x1=121.30001&y1=31.1&", 121.6, 31.1, 1 << 24, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bounds);
        ASSERT_TRUE(m_view->SetLngLatVal(c.bounds));
        POINT pt{};
        m_view->GeoToScreen(&c.lng, &c.lat, &pt);
        EXPECT_EQ(pt.x, c.x);
        EXPECT_EQ(pt.y, c.y);
    }
}

TEST_F(WebGisViewTest, MapTypeChoosesTheCoordinatePair) {
    ASSERT_TRUE(m_view->SetLngLatVal(std::string(kBounds) + "&"));
    CCarInfo car;
    car.m_dLng2 = 121.45, car.m_dLat2 = 31.2;      // corrected
    car.m_dRawLng = 121.3, car.m_dRawLat = 31.3;   // raw
    car.m_dWebLng = 121.6, car.m_dWebLat = 31.1;   // web-converted
    POINT pt{};
    m_view->CarToScreen(&car, &pt);
    EXPECT_EQ(pt.x, 400);
    m_view->ParseMapType("maptype=Satellite&");
    EXPECT_FALSE(m_view->m_bSatellite);
    m_view->ParseMapType("cmd=ready&maptype=satellite&");
    EXPECT_TRUE(m_view->m_bSatellite);
    m_view->CarToScreen(&car, &pt);
    EXPECT_EQ(pt.x, 0);
    m_view->m_bBaiduMap = TRUE;
    m_view->CarToScreen(&car, &pt);
    EXPECT_EQ(pt.x, 800);
    TrackPoint p;
    p.dLng1 = 121.3, p.dLng2 = 121.45, p.dLng3 = 121.6, p.dLat1 = p.dLat2 = p.dLat3 = 31.2;
    m_view->TrackPointToScreen(&p, &pt);
    EXPECT_EQ(pt.x, 800);
    m_view->SetCenterFromTrackPoint(&p);
    EXPECT_DOUBLE_EQ(m_view->m_dCenterLng, 121.6);
}

TEST_F(WebGisViewTest, ReadyEventTakesTheBoundsWithoutAFinalAmpersand) {
    m_view->OnMapEvent("cmd=ready&map_w=640&map_h=480&x0=121.3&y0=31.3&x1=121.6");
    EXPECT_EQ(m_view->m_nMapW, 640);
    EXPECT_EQ(m_view->m_rcMap.right, 0);  // no y1: no bounds
    // The map type is read from the text as received: a last value has no "&".
    m_view->OnMapEvent(std::string("cmd=ready&") + kBounds + "&maptype=satellite");
    EXPECT_FALSE(m_view->m_bSatellite);
    m_view->OnMapEvent(std::string("cmd=ready&maptype=satellite&") + kBounds);
    EXPECT_EQ(m_view->m_rcMap.right, 800);
    EXPECT_TRUE(m_view->m_bSatellite);
    EXPECT_FALSE(CWebGisView::s_bPageReady);  // no window to hook
}

TEST_F(WebGisViewTest, EventSinkRules) {
    CMapEventSink* sink = m_view->m_pMapEventSink;
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->m_nOwnerKind, 3);
    DISPID id = 0;
    EXPECT_EQ(sink->GetIDsOfNames("CB_MapEvent", &id), S_OK);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(sink->GetIDsOfNames("cb_mapevent", &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    CVariant result;
    EXPECT_EQ(sink->Invoke(1, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.lVal, 1);
    EXPECT_EQ(sink->Invoke(2, DISPATCH_METHOD, {"cmd=endMove"}, nullptr), S_OK);
    EXPECT_EQ(sink->Invoke(1, DISPATCH_METHOD, {}, nullptr), S_OK);
    EXPECT_EQ(m_view->redraws, 0);

    struct Case {
        const char* method;
        const char* text;
        int redraws;
    } cases[] = {
        {"CB_MapEvent", "cmd=endMove", 1},   {"CB_MapEvent", "cmd=endZoom", 1}, {"CB_MapEvent", "cmd=mapChange", 1},
        {"CB_MapEvent", "cmd=MapChange", 0}, {"CB_MapEvent", "cmd=READY", 0},   {"cb_mapevent", "cmd=endMove", 0},
        {"CB_MapEvent", "endMove", 0},       {"CB_MapEvent", "cmd=sendDest&x=1&y=2", 0},
    };
    for (const Case& c : cases) {
        m_view->redraws = 0;
        sink->Dispatch(c.method, {c.text});
        EXPECT_EQ(m_view->redraws, c.redraws) << c.method << " " << c.text;
    }
    m_view->m_bMapEvents = FALSE;
    m_view->redraws = 0;
    sink->Dispatch("CB_MapEvent", {"cmd=endMove"});
    EXPECT_EQ(m_view->redraws, 0);
}

TEST_F(WebGisViewTest, MenuTextsFollowTheFlags) {
    auto texts = [this] {
        CMenu menu;
        menu.CreatePopupMenu();
        m_view->BuildContextMenu(&menu);
        return MenuTexts(menu);
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"隐藏线路车辆", "显示全部车辆", "显示车辆车牌", "-", "显示线路信息", "-",
                                                 "显示站点名", "-", "隐藏区域名称"}));
    CWebGisView::s_bShowLineCars = FALSE;
    CWebGisView::s_bAreaCarsOnly = FALSE;
    EXPECT_EQ(texts(), (std::vector<std::string>{"显示线路车辆", "显示区域车辆", "-", "显示线路信息", "-", "显示站点名", "-",
                                                 "隐藏区域名称"}));
    // The commands flip their flags; without a ready page nothing is redrawn.
    m_view->SendMessage(WM_COMMAND, 1399);
    m_view->OnCmdMsg(1399, 0, nullptr, nullptr);
    EXPECT_TRUE(CWebGisView::s_bShowPlates);
    m_view->OnCmdMsg(1398, 0, nullptr, nullptr);
    EXPECT_FALSE(CWebGisView::s_bShowAreaNames);
    m_view->OnCmdMsg(1398, 0, nullptr, nullptr);
    EXPECT_EQ(m_view->redraws, 0);
}

TEST_F(WebGisViewTest, MeasureTextAndTheLabelBox) {
    int w = 0;
    EXPECT_EQ(m_view->MeasureText("ab\r\ncdef", &w), 2);
    EXPECT_EQ(w, 26);
    w = 0;
    EXPECT_EQ(m_view->MeasureText("ab\ncd", &w), 1);
    EXPECT_EQ(w, 32);
    w = 32;
    EXPECT_EQ(m_view->MeasureText("", &w), 0);
    EXPECT_EQ(w, 32);

    MakeBuffer(200, 100);
    m_view->m_rcMap = RECT{0, 0, 200, 100};
    CDC* dc = m_view->m_dcOverlay.get();
    // Above the top edge the box hangs below the point: the leader runs to (31, 31).
    m_view->DrawLabelBox(dc, 10, 10, "AB", TRUE);
    EXPECT_EQ(dc->GetPixel(20, 20), RGB(0, 0, 255));
    EXPECT_EQ(dc->GetPixel(30, 30), RGB(0, 0, 255));
    EXPECT_EQ(dc->GetPixel(20, 5), 0xEEEEEEu);  // nothing above the point
    // Near the right edge it stands left of the point.
    m_view->DrawLabelBox(dc, 190, 60, "AB", TRUE);
    EXPECT_EQ(dc->GetPixel(180, 50), RGB(0, 0, 255));
    EXPECT_EQ(dc->GetPixel(195, 50), 0xEEEEEEu);
}

TEST_F(WebGisViewTest, LabelsInTheOverlayLookAsDrawnAnywhereElse) {
    // The overlay puts labels together from stamps made once; any other DC draws them
    // itself. Both pictures must agree pixel for pixel, at the edges too.
    MakeBufferAndAnother(300, 200);
    CDC& other = m_other;
    struct Label {
        int x, y;
        const char* text;
        BOOL hollow;
    } labels[] = {{60, 60, "沪A12345", FALSE}, {10, 10, "AB", TRUE},       {290, 100, "ab\r\ncdef", FALSE},
                  {150, 195, "7路\r\n配车:3 辆", TRUE}, {100, 120, "", FALSE}, {-5, 150, "边上", FALSE},
                  {60, 60, "沪A12345", TRUE}};
    CDC* overlay = m_view->m_dcOverlay.get();
    for (const Label& l : labels) {
        m_view->DrawLabelBox(overlay, l.x, l.y, l.text, l.hollow);
        m_view->DrawLabelBox(&other, l.x, l.y, l.text, l.hollow);
    }
    int inked = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) inked += overlay->GetPixel(x, y) == RGB(252, 11, 215);  // the label text colour
    EXPECT_EQ(PixelsThatDiffer(), 0);
    EXPECT_GT(inked, 100);
    ASSERT_NE(m_view->m_pLabelStamps, nullptr);  // the overlay's labels did come from stamps
    EXPECT_GE(m_view->m_pLabelStamps->Size(), 5u);
}

TEST_F(WebGisViewTest, LabelsLookTheSameAtEveryRedrawWhateverTheBrushAndBox) {
    // The vehicle windows' boxes reach 2 pixels lower; a label box takes the DC's
    // brush; a hatched one is drawn through the DC. Labels drawn again (from the
    // stamps of the first drawing) must still agree with the DC's own drawing.
    MakeBufferAndAnother(320, 220);
    CDC& other = m_other;
    CBrush yellow(RGB(255, 255, 160)), hatched(HS_DIAGCROSS, RGB(0, 128, 0));
    struct Label {
        int x, y;
        const char* text;
        BOOL hollow;
        int bottomExtra;
        CBrush* brush;  // null: the DC's own
    } labels[] = {
        {60, 60, "沪A12345", FALSE, 2, nullptr},     {200, 60, "沪A12345", FALSE, 0, &yellow},
        {60, 120, "沪B54321", FALSE, 2, &yellow},    {160, 150, "京C1", FALSE, 0, &hatched},
        {315, 100, "边上的车", FALSE, 2, nullptr},   {100, 217, "下边", FALSE, 2, &yellow},
        {3, 30, "左边 W@W", TRUE, 2, nullptr},       {150, 5, "上边", FALSE, 0, nullptr},
        {250, 216, "两行\r\n过底边", FALSE, 2, &yellow}, {40, 212, "两行\r\n斜纹", FALSE, 0, &hatched},
    };
    CDC* overlay = m_view->m_dcOverlay.get();
    for (int round = 0; round < 3; ++round) {
        m_view->ClearOverlay();  // as a redraw starts
        other.FillSolidRect(0, 0, 320, 220, 0xEEEEEE);
        for (const Label& l : labels) {
            for (CDC* dc : {overlay, &other}) {
                CBrush* old = l.brush ? dc->SelectObject(l.brush) : nullptr;
                m_view->PaintLabelBox(dc, l.x, l.y, l.text, l.hollow, l.bottomExtra, false);
                if (old) dc->SelectObject(old);
            }
        }
        EXPECT_EQ(PixelsThatDiffer(), 0) << "round " << round;
    }
}

TEST(LabelStamps, StayWithinTheirBoundAndKeepWhatRecentDrawingsUse) {
    EnsureUi();
    CLabelStampCache cache(100);
    cache.SetLook(nullptr, 0, 0);
    int made = 0;
    auto add = [&](const std::string& key) {
        return cache.Add(key, [&](CDrawingStamp& stamp) {
            ++made;
            return stamp.Record(4, 4, [](CDC& dc) { dc.FillSolidRect(0, 0, 4, 4, RGB(1, 2, 3)); });
        });
    };
    // A drawing of more labels than the bound keeps the first ones and refuses the
    // rest (they are drawn through the DC) instead of making every stamp anew.
    for (int round = 0; round < 3; ++round) {
        cache.NextDrawing();
        int kept = 0;
        for (int i = 0; i < 1000; ++i) {
            const std::string key = "plate" + std::to_string(i);
            if (cache.Find(key) || add(key)) ++kept;
        }
        EXPECT_EQ(kept, 100) << "round " << round;
        EXPECT_EQ(cache.Size(), 100u);
    }
    EXPECT_EQ(made, 100);
    // Vehicles that left the view make room once two drawings went without them.
    cache.NextDrawing();
    EXPECT_EQ(add("new0"), nullptr);  // the last drawing still used every stamp
    cache.NextDrawing();
    EXPECT_NE(add("new1"), nullptr);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_NE(cache.Find("new1"), nullptr);
    EXPECT_EQ(cache.Find("plate0"), nullptr);
    // Another font or pair of colours starts afresh.
    int font = 0;
    cache.SetLook(&font, 0, 0);
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_NE(add("new1"), nullptr);
    cache.SetLook(&font, 0, RGB(255, 0, 0));
    EXPECT_EQ(cache.Find("new1"), nullptr);
    // A stamp that cannot be made is not kept.
    EXPECT_EQ(cache.Add("tall", [](CDrawingStamp& stamp) { return stamp.Record(4, 1000, [](CDC&) {}); }), nullptr);
    EXPECT_EQ(cache.Find("tall"), nullptr);
    // A label whose text changes at every drawing (a watched vehicle's time and
    // speed) keeps the cache near what the drawings use, far below its bound.
    CLabelStampCache roomy(16384);
    roomy.SetLook(nullptr, 0, 0);
    std::size_t most = 0;
    for (int drawing = 0; drawing < 5000; ++drawing) {
        roomy.NextDrawing();
        ASSERT_NE(roomy.Add("沪A10000 " + std::to_string(drawing) + "km/h", [](CDrawingStamp& stamp) {
            return stamp.Record(4, 4, [](CDC& dc) { dc.FillSolidRect(0, 0, 4, 4, RGB(1, 2, 3)); });
        }), nullptr);
        most = std::max(most, roomy.Size());
    }
    EXPECT_LE(most, 64u);
}

TEST_F(WebGisViewTest, AreaVehiclesAndHitTest) {
    ASSERT_TRUE(m_view->SetLngLatVal(std::string(kBounds) + "&"));
    MakeBuffer(800, 600);
    CWebGisView::s_bPageReady = TRUE;
    m_host->AddTickedArea("A1", {{121.4, 31.25}, {121.5, 31.25}, {121.5, 31.15}, {121.4, 31.15}});
    m_host->AddCar("1", "沪A00001", 121.45, 31.2);  // inside the area: (400, 300)
    m_host->AddCar("2", "沪A00002", 121.35, 31.2);  // outside it, on the map
    m_host->AddCar("3", "沪A00003", 122.5, 31.2);   // off the map
    CDC* dc = m_view->m_dcOverlay.get();
    m_view->DrawAreas(dc);
    EXPECT_EQ(dc->GetPixel(400, 150), RGB(255, 0, 0));  // the area's top edge, y = 0.05 / 0.2 * 600
    m_view->ClearDrawnCars();
    m_view->DrawAreaCars(dc);
    ASSERT_EQ(m_view->m_vecCars.size(), 1u);
    EXPECT_EQ(m_view->m_vecCars[0]->m_strPlate, "沪A00001");
    EXPECT_NE(dc->GetPixel(400, 300), 0xEEEEEEu);
    // A hit finds the vehicle within 4 pixels and leaves its point as the tip's.
    EXPECT_EQ(m_view->HitTestCar(403, 297), m_view->m_vecCars[0]);
    EXPECT_EQ(m_view->m_ptTip.x, 400);
    EXPECT_EQ(m_view->HitTestCar(405, 300), nullptr);
    EXPECT_EQ(m_view->HitTestCar(267, 300), nullptr);  // not drawn, so never hit
    // Every vehicle on the map once the flag is off.
    CWebGisView::s_bAreaCarsOnly = FALSE;
    m_view->ClearDrawnCars();
    m_view->DrawAreaCars(dc);
    EXPECT_EQ(m_view->m_vecCars.size(), 2u);
    // A double click on a drawn vehicle opens its window.
    m_view->OnCmdMsg(0, 0, nullptr, nullptr);
}

TEST_F(WebGisViewTest, AreaVehiclesAreDrawnOncePerAreaThatHoldsThem) {
    // Pixel positions on the 800 x 600 map of kBounds, taken to the middle of the pixel.
    auto lng = [](double x) { return 121.3 + (x + 0.5) * 0.3 / 800; };
    auto lat = [](double y) { return 31.3 - (y + 0.5) * 0.2 / 600; };
    auto area = [&](const char* id, std::vector<std::pair<int, int>> px) {
        std::vector<std::pair<double, double>> pts;
        for (auto [x, y] : px) pts.emplace_back(lng(x), lat(y));
        m_host->AddTickedArea(id, pts);
    };
    ASSERT_TRUE(m_view->SetLngLatVal(std::string(kBounds) + "&"));
    MakeBuffer(800, 600);
    CWebGisView::s_bPageReady = TRUE;
    area("A", {{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    area("B", {{250, 250}, {400, 250}, {400, 400}, {250, 400}});  // overlaps A
    area("C", {{500, 100}, {700, 100}, {700, 150}, {550, 150}, {550, 300}, {500, 300}});  // an L
    area("D", {{600, 500}});  // one point: no shape to hold anything
    struct Car {
        const char* id;
        int x, y;
    } cars[] = {{"1", 150, 150}, {"2", 275, 275}, {"3", 650, 250}, {"4", 520, 250}, {"5", 192, 128}, {"6", 780, 580}};
    for (const Car& c : cars) m_host->AddCar(c.id, c.id, lng(c.x), lat(c.y));
    CDC* dc = m_view->m_dcOverlay.get();
    struct Expect {
        BOOL areaCarsOnly;
        std::vector<std::string> drawn;  // plates in drawing order
    } expects[] = {
        // Table order, and within a vehicle the areas' order; 3 sits in the L's notch.
        {TRUE, {"1", "2", "2", "4", "5"}},
        // Every vehicle on the map once for each area with a shape (A, B, C).
        {FALSE, {"1", "1", "1", "2", "2", "2", "3", "3", "3", "4", "4", "4", "5", "5", "5", "6", "6", "6"}},
    };
    for (const Expect& e : expects) {
        CWebGisView::s_bAreaCarsOnly = e.areaCarsOnly;
        m_view->ClearDrawnCars();
        m_view->DrawAreaCars(dc);
        std::vector<std::string> drawn;
        for (const auto& car : m_view->m_vecCars) drawn.push_back(car->m_strPlate);
        EXPECT_EQ(drawn, e.drawn) << e.areaCarsOnly;
        ASSERT_EQ(m_view->m_vecCarPoints.size(), drawn.size());
        EXPECT_EQ(m_view->m_vecCarPoints[0].x, 150);
        EXPECT_EQ(m_view->m_vecCarPoints[0].y, 150);
    }
}

TEST_F(WebGisViewTest, BusLinesTakeColoursInTurnAndLabelsAvoidEachOther) {
    auto at = [](int x, int y) {
        const double lng = 121.3 + (x + 0.5) * 0.3 / 800, lat = 31.3 - (y + 0.5) * 0.2 / 600;
        return GisPoint{lng, lat, lng, lat};
    };
    auto line = [&](const std::string& id, std::vector<std::pair<int, int>> px) {
        GisBusLine& l = m_host->data.m_mapBusLine[id];
        l.LineId = id;
        l.LineName = id;
        for (auto [x, y] : px) {
            GisLinePoint p;
            static_cast<GisPoint&>(p) = at(x, y);
            l.points.push_back(p);
        }
        m_host->ticks.m_arrCheckedLines.push_back(id);
        return &l;
    };
    ASSERT_TRUE(m_view->SetLngLatVal(std::string(kBounds) + "&"));
    MakeBuffer(800, 600);
    CWebGisView::s_bPageReady = TRUE;
    CWebGisView::s_bShowLineInfo = TRUE;
    CWebGisView::s_bShowStations = TRUE;
    // Two lines whose first labels would overlap: the second moves on to its next point.
    GisBusLine* x = line("X", {{100, 300}, {200, 300}, {300, 300}});
    line("Y", {{100, 310}, {200, 310}, {400, 310}});
    m_host->ticks.m_arrCheckedLines.push_back("no such line");  // skipped, takes no colour
    // Fourteen more lines, one row each; the 17th line drawn takes the second colour again.
    for (int k = 2; k < 17; ++k) line("L" + std::to_string(k), {{500, 30 * k}, {600, 30 * k}});
    x->stations = {{0, "S1", "站一"}, {1, "S9", "无位置"}};
    x->stationPositions["S1"] = at(150, 200);
    CDC* dc = m_view->m_dcOverlay.get();
    m_view->DrawLines(dc);
    ASSERT_EQ(m_view->m_arrLabelRects.size(), 17u);
    EXPECT_EQ(m_view->m_arrLabelRects[0].left, 218);  // at (200, 300): the leader's end 221, less 3
    EXPECT_EQ(m_view->m_arrLabelRects[1].left, 418);  // at (400, 310), not (200, 310)
    EXPECT_EQ(dc->GetPixel(550, 30 * 2), 0x279CFFu);   // the third line drawn, third colour
    EXPECT_EQ(dc->GetPixel(550, 30 * 16), 0x0D0CF8u);  // the 17th: colour 1
    EXPECT_EQ(dc->GetPixel(550, 30 * 15), 0x9C5512u);  // the 16th: colour 0
    // The station's square (146..153, 196..203), where the name, written from the
    // station's point on, does not reach: which font the name gets depends on what
    // the process loaded before, and its glyphs may touch the point itself.
    EXPECT_EQ(dc->GetPixel(147, 197), 0xFF0080u);
}

TEST_F(WebGisViewTest, PulseRingsGrowAndOnlyOverSpeedersPulse) {
    std::vector<int> sizes;
    for (int i = 0; i < 8; ++i) {
        m_view->NextPulse();
        sizes.push_back(m_view->m_nPulseW);
        EXPECT_EQ(m_view->m_nPulseH, m_view->m_nPulseW);
        EXPECT_EQ(m_view->m_nPulseIndex, -1);
    }
    EXPECT_EQ(sizes, (std::vector<int>{4, 8, 12, 16, 20, 24, 4, 8}));

    MakeBuffer(100, 100);
    CDC* dc = m_view->m_dcOverlay.get();
    for (int speed : {59, 60}) {
        dc->FillSolidRect(0, 0, 100, 100, 0xEEEEEE);
        auto car = std::make_shared<CCarInfo>();
        car->m_nSpeed = static_cast<std::int16_t>(speed);
        car->m_bySpeedLimit = 60;
        m_view->ClearDrawnCars();
        m_view->AddDrawnCar(car, POINT{50, 50});
        m_view->m_nPulseW = m_view->m_nPulseH = 20;
        m_view->m_nPulseIndex = -1;
        m_view->PulseCars();
        const bool drawn = dc->GetPixel(50, 50) != 0xEEEEEEu;
        EXPECT_EQ(drawn, speed >= 60) << speed;
    }
}

}  // namespace
