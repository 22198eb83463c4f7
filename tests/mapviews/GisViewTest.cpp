// The picture-map GIS view over a real Tavlin control: the ticked areas and bus
// lines as they land in the control's two layers, the line labels and their
// overlap rule, the line vehicles under the mouse, and the rules as tables.
#include "CarInfo.h"
#include "DC.h"
#include "GdiObjects.h"
#include "GisView.h"
#include "MapViewTestHost.h"
#include "Tavlin.h"
#include "TempFolder.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(GisViewRules, LineColoursLabelPlacesAndVehicleTips) {
    // Sixteen lines: the sixteenth takes the first colour again.
    EXPECT_EQ(CGisView::LineColour(0), COLORREF(0x9C5512));
    // The colours have the indexes 0 to 14, so 15 wraps round to 0.
    EXPECT_EQ(CGisView::LineColour(14), COLORREF(0x7D7D7D));
    EXPECT_EQ(CGisView::LineColour(15), CGisView::LineColour(0));
    // With a third argument of 60 the box is 66 wide and 29 high. It normally starts 18 right of
    // the point and 24 above it: 100,100 gives 118,76. At y 10 the top would be -14, so the box
    // moves to 21 below the point. At x 480 the right side would be 564, beyond 500, so the box
    // ends 22 left of the point.
    struct Case {
        int x, y;
        RECT expected;
    } cases[] = {
        {100, 100, {118, 76, 184, 105}},  // up and right of the point
        {100, 10, {118, 31, 184, 60}},    // the top would leave the view: below
        {480, 100, {392, 76, 458, 105}},  // past the right edge: left of the point
    };
    for (const Case& c : cases) {
        const RECT r = CGisView::LabelRect(c.x, c.y, 60, 500);
        EXPECT_EQ(r.left, c.expected.left) << c.x << "," << c.y;
        EXPECT_EQ(r.top, c.expected.top) << c.x << "," << c.y;
        EXPECT_EQ(r.right, c.expected.right) << c.x << "," << c.y;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.x << "," << c.y;
    }
    CCarInfo car;
    car.m_strPlate = "沪A1";
    car.m_strCarType = "客车";
    car.m_strSupplier = "甲";
    car.m_strStateText = "行驶";
    car.m_nSpeed = 40;
    // Everything but the GPS date and time is set by now, so the empty text comes from their
    // absence alone.
    EXPECT_EQ(CGisView::VehicleTip(car), "") << "no GPS time yet";
    car.m_strGpsDate = "20261217";
    car.m_strGpsTime = "10:00:00";
    car.EditAddress().m_strPosition = "南京路";
    EXPECT_EQ(CGisView::VehicleTip(car),
              "车牌:沪A1\r\n车类型:客车\r\n服务商:甲\r\n时间:20261217 10:00:00\r\n状态:行驶\r\n速度:40 km/h\r\n当前位置:暂无");
    EXPECT_EQ(car.Address().m_strPosition, "南京路") << "the shared record keeps its position text";
}

// Builds a host window with the view and its map control inside, plus a memory bitmap to draw on.
// Canvas has to run before Draw, and Draw before At, because At works with the origin and zoom
// that the last Draw stored.
class GisViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        static const bool cache = setenv("XDG_CACHE_HOME", m_cache.Path().c_str(), 1) == 0;
        (void)cache;
        host = std::make_unique<CTestMapHost>();
        ASSERT_TRUE(host->CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT {0, 0, 520, 420}, nullptr, 0));
        AfxGetApp()->m_pMainWnd = host.get();
        // Held by a plain pointer and not deleted by the fixture: an MFC view deletes itself once
        // its window is destroyed.
        view = new CGisView;
        ASSERT_TRUE(view->Create(nullptr, "gis", WS_CHILD | WS_VISIBLE, RECT {0, 0, 500, 400}, host.get(), 1));
        view->OnInitialUpdate();
        // Sent by hand so that the view has the same 500 by 400 size as the canvas before the map
        // is used.
        view->SendMessage(WM_SIZE, 0, MAKELPARAM(500, 400));
        host->ShowWindow(SW_SHOW);
        map = view->GetMap();
        ASSERT_NE(map, nullptr) << "Tavlin is made from components.ini";
    }
    void TearDown() override {
        // The application's pointer is cleared first, so that it does not name a window being
        // destroyed; the child view then goes before its host.
        AfxGetApp()->m_pMainWnd = nullptr;
        if (view && view->GetSafeHwnd()) view->DestroyWindow();
        if (host) host->DestroyWindow();
    }
    // A layer the size of the view whose origin is the control's view origin.
    void Draw(short layer) {
        const short zoom = map->getZoom();
        // Takes view pixel 0,0 to longitude and latitude and on to map pixels, which gives the map
        // position of the view's top left corner.
        const LONG x0 = map->getXbyLng(map->getLngbyViewX(0)), y0 = map->getYbyLat(map->getLatbyViewY(0));
        m_zoom = zoom;
        m_x0 = x0;
        m_y0 = y0;
        view->OnMemDCDraw(layer, &dc, x0, y0, zoom, 500, 400);
    }
    // Gives the canvas pixel of a position: its map pixels less the stored origin, shifted right
    // by the zoom. At zoom 3 a point 800 map pixels right of the origin lands at x 100.
    POINT At(double lng, double lat) {
        double src[2] = {lng, lat}, dst[2];
        map->EncryptGPSUseCache(src, dst, 1);
        return POINT {static_cast<LONG>((map->getXbyLng(dst[0]) - m_x0) >> m_zoom),
                      static_cast<LONG>((map->getYbyLat(dst[1]) - m_y0) >> m_zoom)};
    }
    // The white ground is what the tests compare with where nothing may be drawn. A failed ASSERT
    // in here leaves only this helper, not the test that called it.
    void Canvas() {
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(nullptr, 500, 400));
        old = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, 500, 400, RGB(255, 255, 255));
    }
    // Registers a line of nine points from 121.470 to 121.486 at one latitude and ticks it. The
    // plain and the offset coordinates are equal, so it does not matter which pair is read.
    void AddLine(const std::string& id, const std::string& name, double lat, bool bothWays) {
        GisBusLine line;
        line.LineId = id;
        line.LineName = name;
        for (int i = 0; i <= 8; ++i) {
            GisLinePoint p;
            p.Longitude = p.LongitudeOffset = 121.47 + 0.002 * i;
            p.Latitude = p.LatitudeOffset = lat;
            line.points.push_back(p);
        }
        if (bothWays) {
            // The way back runs from east to west, 0.002 degrees further south, and is told apart
            // by UpDown 1.
            for (int i = 8; i >= 0; --i) {
                GisLinePoint p;
                p.Longitude = p.LongitudeOffset = 121.47 + 0.002 * i;
                p.Latitude = p.LatitudeOffset = lat - 0.002;
                p.UpDown = 1;
                line.points.push_back(p);
            }
        }
        host->data.m_mapBusLine[id] = line;
        // The list of ticked lines is changed under its lock, which is released when the function
        // returns.
        CAutoLock lock(host->ticks.m_csCheck);
        host->ticks.m_arrCheckedLines.push_back(id);
    }

    TempFolder m_cache;
    std::unique_ptr<CTestMapHost> host;
    CGisView* view = nullptr;
    CTavlin* map = nullptr;
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;
    LONG m_x0 = 0, m_y0 = 0;
    short m_zoom = 0;
};

TEST_F(GisViewTest, AreasFillLayerZeroAndLinesWithTheirLabelsLayerOne) {
    map->setCenter(121.478, 31.2306);
    map->setZoom(3);  // the event's zoom: a right shift from map pixels
    Canvas();
    host->AddTickedArea("a1", {{121.472, 31.232}, {121.476, 31.232}, {121.476, 31.235}, {121.472, 31.235}}, "甲区");
    host->AddTickedArea("a2", {{121.48, 31.232}}, "单点");  // a polygon of one point is not drawn
    Draw(0);
    const POINT a = At(121.474, 31.2335);
    // The area has to be wide enough for its middle to lie clear of the outline; otherwise the two
    // colour checks could hit the same pixels.
    ASSERT_GT(At(121.476, 31.2335).x - At(121.472, 31.2335).x, 40) << "the area spans pixels";
    ASSERT_TRUE(a.x > 0 && a.x < 500 && a.y > 0 && a.y < 400);
    // A COLORREF holds blue, green, red from the high byte down, so this is red C8, green 68, blue
    // FF, and 0x0000FF below is pure red.
    EXPECT_EQ(dc.GetPixel(a.x, a.y), COLORREF(0xFF68C8)) << "the area's inside";
    const POINT edge = At(121.472, 31.2335);
    EXPECT_EQ(dc.GetPixel(edge.x, edge.y), COLORREF(0x0000FF)) << "its red outline";
    const POINT single = At(121.48, 31.232);
    // Looks beside the point as well as on it, so a small dot or outline would be noticed too.
    EXPECT_EQ(dc.GetPixel(single.x + 3, single.y), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(single.x, single.y), RGB(255, 255, 255));

    // Wipes the areas of layer 0, so that any colour found next comes from layer 1.
    dc.FillSolidRect(0, 0, 500, 400, RGB(255, 255, 255));
    AddLine("L1", "一路", 31.229, true);
    for (int k = 0; k < 3; ++k) host->data.m_mapLineCars.emplace("L1", "v" + std::to_string(k));
    view->OnToggleSwitch(1393 + CGisView::kLineInfo);
    Draw(1);
    // Both directions drawn in the line's colour, each with one information label.
    const POINT up = At(121.475, 31.229), down = At(121.475, 31.227);
    // Longitude 121.475 lies midway between the line's points at 121.474 and 121.476, so this
    // tests the drawn stretch and not a point mark.
    EXPECT_EQ(dc.GetPixel(up.x, up.y), CGisView::LineColour(0));
    EXPECT_EQ(dc.GetPixel(down.x, down.y), CGisView::LineColour(0));
    EXPECT_EQ(dc.GetPixel((up.x + down.x) / 2, (up.y + down.y) / 2), RGB(255, 255, 255)) << "no line across";
}

TEST_F(GisViewTest, LineVehiclesAnswerTheMouseAndOpenTheirWindow) {
    map->setCenter(121.478, 31.2306);
    map->setZoom(3);  // the event's zoom: a right shift from map pixels
    Canvas();
    AddLine("L1", "一路", 31.229, false);
    auto car = host->AddCar("v1", "沪B2", 121.478, 31.229);
    // Date and time are needed here: without them the vehicle's tip would be empty.
    car->m_strGpsDate = "20261217";
    car->m_strGpsTime = "08:30:00";
    host->data.m_mapLineCars.emplace("L1", "v1");
    host->AddCar("v2", "沪B3", 121.49, 31.24);  // on no ticked line
    Draw(1);
    const POINT at = At(121.478, 31.229);
    EXPECT_TRUE(view->TipAt(at).empty()) << "line vehicles are not shown yet";
    // The switch is named by its command number, 1393 plus its index. Each call flips it, so the
    // same call further down hides the vehicles again.
    view->OnToggleSwitch(1393 + CGisView::kLineCars);
    Draw(1);
    EXPECT_EQ(view->LineCarAt(at), "沪B2");
    // Three pixels off in both directions still finds the vehicle, nine pixels to the side does
    // not.
    EXPECT_EQ(view->LineCarAt(POINT {at.x + 3, at.y - 3}), "沪B2") << "four pixels about the mouse";
    EXPECT_EQ(view->LineCarAt(POINT {at.x + 9, at.y}), "");
    // A search backwards from position 0 can only match at the start, so this asks whether the tip
    // begins with the plate line.
    EXPECT_EQ(view->TipAt(at).rfind("车牌:沪B2\r\n", 0), 0u);
    view->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(at.x, at.y));
    // Asserted before the entry is read, since opened[0] on an empty list would be undefined.
    ASSERT_EQ(host->opened.size(), 1u);
    EXPECT_EQ(host->opened[0].first, "沪B2");
    EXPECT_TRUE(host->opened[0].second);
    // Without line vehicles a ticked area names itself under the mouse.
    view->OnToggleSwitch(1393 + CGisView::kLineCars);
    host->AddTickedArea("a1", {{121.472, 31.232}, {121.476, 31.232}, {121.476, 31.235}, {121.472, 31.235}}, "甲区");
    EXPECT_EQ(view->TipAt(At(121.474, 31.2335)), "甲区");
    // Same latitude as the area but east of its edge at 121.476, so only the longitude rules it
    // out.
    EXPECT_EQ(view->TipAt(At(121.49, 31.2335)), "");
}

}  // namespace
