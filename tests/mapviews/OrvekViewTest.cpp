// The vehicle map window without a page: naming the vehicle, the event texts, the
// track list and its window, the distance and the chart's scale, the menu.
#include "CarInfo.h"
#include "DC.h"
#include "GdiObjects.h"
#include "MapEventSink.h"
#include "MapViewFixture.h"
#include "Menu.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "SocketManager.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using CQuietOrvekView = CQuietMapView<COrvekView>;

class OrvekViewTest : public MapViewFixture<CQuietOrvekView> {
protected:
    void TearDown() override {
        MapViewFixture::TearDown();
        COrvekView::g_bBindGeoInfo = FALSE;
    }
    // n history points, the k-th with a mileage counter of 1000 * k metres.
    void AddTrack(int n) {
        for (int k = 0; k < n; ++k) {
            CCarInfo car;
            car.m_strPlate = "沪A1";
            car.m_nSpeed = static_cast<std::int16_t>(k % 80);
            car.m_nListValue = 1000 * k;
            car.m_dLng2 = 121.4 + k * 0.001;
            car.m_dLat2 = 31.2;
            m_view->AddTrackPoint(car);
        }
    }
    std::vector<int> WindowIndexes() const {
        std::vector<int> out;
        for (const auto& p : m_view->m_lstWindow) out.push_back(p->nIndex);
        return out;
    }
};

TEST_F(OrvekViewTest, ConstructionNeedsNoWindowAndCountsNothing) {
    EXPECT_EQ(m_view->m_pMapEventSink->m_nOwnerKind, 1);
    EXPECT_EQ(m_view->m_nWindowSize, 33);
    EXPECT_EQ(m_view->m_nTrackStyle, 2);
    EXPECT_EQ(m_view->GetPlaybackState(), 0);
    EXPECT_EQ(m_view->SaveMapToBitmap("/tmp/x.bmp"), "");
    m_view.reset();
    EXPECT_EQ(GetMonitorViewCount(), 0);
}

TEST_F(OrvekViewTest, SetMonitorCarFindsTheRecordAndStartsLive) {
    m_host->AddCar("10000001", "沪A10000", 121.5, 31.25);
    m_view->m_bHistoryMode = TRUE;
    AddTrack(5);
    m_view->SetMonitorCar("沪A10000");
    EXPECT_FALSE(m_view->m_bHistoryMode);
    EXPECT_TRUE(m_view->m_vecTrack.empty());
    ASSERT_NE(m_view->m_pCarInfo, nullptr);
    EXPECT_EQ(m_view->m_strCarName, "沪A10000");
    EXPECT_DOUBLE_EQ(m_view->m_dCenterLng, 121.5);
    EXPECT_EQ(m_view->m_vecTrail.size(), 1u);
    EXPECT_EQ(m_view->m_lstWindow.size(), 1u);
    // A plate the table does not know: the track is cleared and nothing is shown.
    m_view->SetMonitorCar("沪Z99999");
    EXPECT_EQ(m_view->m_pCarInfo, nullptr);
    EXPECT_TRUE(m_view->m_vecTrail.empty() && m_view->m_lstWindow.empty());
}

TEST_F(OrvekViewTest, EventTextsAndBoundsReply) {
    // "ready" in any case; the other commands exactly.
    for (const char* ready : {"cmd=READY", "cmd=Ready", "cmd=ready"}) {
        COrvekView view;
        view.OnMapEvent(std::string(ready) + "&type=baidu&level=12&map_w=800&map_h=600&x0=121.3&y0=31.3&x1=121.6&y1=31.1");
        EXPECT_EQ(view.m_rcMap.right, 800) << ready;
        EXPECT_EQ(view.m_nZoom, 12);
        EXPECT_TRUE(view.m_bBaiduMap);
    }
    m_view->OnMapEvent("cmd=MapChange");
    EXPECT_EQ(m_view->redraws, 0);
    m_view->OnMapEvent("cmd=mapChange");
    m_view->OnMapEvent("cmd=endZoom");
    EXPECT_EQ(m_view->redraws, 2);
    // The same text as a bounds reply needs its last "&".
    const std::string reply = "level=9&map_w=800&map_h=600&x0=121.3&y0=31.3&x1=121.6&y1=31.1";
    EXPECT_FALSE(m_view->SetLngLatVal(reply));
    ASSERT_TRUE(m_view->SetLngLatVal(reply + "&"));
    EXPECT_EQ(m_view->m_nZoom, 9);
    // Zoom stays within 3..17 and asks no page at the ends.
    m_view->m_nZoom = 17;
    m_view->SendMessage(WM_COMMAND, 33000);
    m_view->OnCmdMsg(33000, 0, nullptr, nullptr);
    EXPECT_EQ(m_view->m_nZoom, 17);
    m_view->m_nZoom = 3;
    m_view->OnCmdMsg(32992, 0, nullptr, nullptr);
    EXPECT_EQ(m_view->m_nZoom, 3);
    m_view->m_nZoom = 10;
    m_view->OnCmdMsg(33000, 0, nullptr, nullptr);
    EXPECT_EQ(m_view->m_nZoom, 11);
}

TEST_F(OrvekViewTest, TrackMileageAndDeviceReset) {
    AddTrack(3);
    ASSERT_EQ(m_view->m_vecTrack.size(), 3u);
    EXPECT_EQ(m_view->m_vecTrack[0]->fMileage, 0.0f);
    EXPECT_FLOAT_EQ(m_view->m_vecTrack[2]->fMileage, 2.0f);
    EXPECT_EQ(m_view->m_vecTrack[2]->nIndex, 2);
    // A counter 1500 above the first gives 1.5 km.
    CCarInfo car;
    car.m_nListValue = 1500;
    m_view->ClearTrack();
    m_view->AddTrackPoint(CCarInfo());
    car.m_nListValue = 0;
    CCarInfo second;
    second.m_nListValue = 1500;
    m_view->ClearTrack();
    m_view->AddTrackPoint(car);
    m_view->AddTrackPoint(second);
    EXPECT_FLOAT_EQ(m_view->m_vecTrack[1]->fMileage, 1.5f);
    // A counter that goes back is a reset: the mileage goes on from where it was.
    CCarInfo reset;
    reset.m_nListValue = 200;
    m_view->AddTrackPoint(reset);
    EXPECT_FLOAT_EQ(m_view->m_vecTrack[2]->fMileage, 1.5f);
    CCarInfo later;
    later.m_nListValue = 700;
    m_view->AddTrackPoint(later);
    EXPECT_FLOAT_EQ(m_view->m_vecTrack[3]->fMileage, 2.0f);
    // No counter (0xFF in a high byte): no mileage, not counted.
    CCarInfo none;
    none.m_nListValue = 0x00FF1234;
    const short counted = m_view->m_nMileageCount;
    m_view->AddTrackPoint(none);
    EXPECT_EQ(m_view->m_vecTrack[4]->fMileage, 0.0f);
    EXPECT_EQ(m_view->m_nMileageCount, counted);
}

TEST_F(OrvekViewTest, SeekingFillsTheWindowAroundTheIndex) {
    m_view->m_bHistoryMode = TRUE;
    AddTrack(200);
    m_view->SeekPlayback(100);
    const std::vector<int> w = WindowIndexes();
    ASSERT_EQ(w.size(), 33u);
    EXPECT_EQ(w.front(), 84);
    EXPECT_EQ(w.back(), 116);
    EXPECT_EQ(m_view->m_pCurPoint, m_view->m_vecTrack[100].get());
    EXPECT_EQ(m_view->m_vecTrail.size(), 100u);  // page mode: up to, not including, the index

    m_view->ClearTrack();
    AddTrack(40);
    m_view->SeekPlayback(39);
    const std::vector<int> w2 = WindowIndexes();
    EXPECT_EQ(w2.front(), 23);
    EXPECT_EQ(w2.back(), 39);
    // Pausing at the number of points stands on the last point.
    m_view->PausePlaybackAt(40);
    EXPECT_EQ(m_view->m_nCurIndex, 39);
    EXPECT_EQ(m_view->m_pCurPoint, m_view->m_vecTrack[39].get());
    // A forward add of the window's last index adds nothing in history mode.
    const std::size_t before = m_view->m_lstWindow.size();
    m_view->AddWindowPoint(*m_view->m_vecTrack[39], TRUE);
    EXPECT_EQ(m_view->m_lstWindow.size(), before);
    // A smaller window shrinks by one point per add.
    m_view->m_nWindowSize = 10;
    m_view->ClearTrack();
    AddTrack(60);
    m_view->m_nWindowSize = 60;
    for (int i = 0; i < 60; ++i) m_view->AddWindowPoint(*m_view->m_vecTrack[static_cast<std::size_t>(i)], TRUE);
    m_view->m_nWindowSize = 33;
    m_view->AddWindowPoint(*m_view->m_vecTrack[0], FALSE);
    EXPECT_EQ(m_view->m_lstWindow.size(), 60u);
}

TEST_F(OrvekViewTest, DistanceDestinationAndChartScale) {
    EXPECT_NEAR(COrvekView::GetDistanceKm(0, 0, 0, 1), 111.3195, 1e-4);
    EXPECT_EQ(COrvekView::GetDistanceKm(121.5, 31.2, 121.5, 31.2), 0.0);
    int d = 0, m = 0;
    float s = 0;
    COrvekView::SplitDegrees(121.47012, &d, &m, &s);
    EXPECT_EQ(d, 121);
    EXPECT_EQ(m, 28);
    EXPECT_NEAR(s, 12.43f, 0.005f);
    COrvekView::SplitDegrees(31.23126, &d, &m, &s);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(m, 13);
    EXPECT_NEAR(s, 52.53f, 0.005f);
    EXPECT_EQ(COrvekView::ChartHeight(15), 10);
    EXPECT_EQ(COrvekView::ChartHeight(180), 120);
    EXPECT_EQ(COrvekView::ChartHeight(22), 14);
}

TEST_F(OrvekViewTest, LivePositionsMoveTheVehicleAndFillTheWindow) {
    auto car = m_host->AddCar("10000001", "沪A10000", 121.45, 31.2);
    m_view->SetMonitorCar("沪A10000");
    ASSERT_TRUE(m_view->SetLngLatVal("level=14&map_w=800&map_h=600&x0=121.3&y0=31.3&x1=121.6&y1=31.1&"));
    for (int k = 0; k < 40; ++k) {
        car->m_dLng2 = 121.45 + k * 0.0005;
        m_view->MonitorCarUpdate(*car, FALSE);
    }
    EXPECT_EQ(m_view->m_lstWindow.size(), 33u);  // the newest 33
    EXPECT_DOUBLE_EQ(m_view->m_dCenterLng, car->m_dLng2);
    EXPECT_EQ(m_view->m_vecTrail.size(), 41u);
    // A position without coordinates is not followed.
    CCarInfo lost = *car;
    lost.m_dLat2 = 0;
    m_view->MonitorCarUpdate(lost, FALSE);
    EXPECT_EQ(m_view->m_vecTrail.size(), 41u);
    // In history mode a live record is ignored; a history record is a track point.
    m_view->m_bHistoryMode = TRUE;
    m_view->MonitorCarUpdate(*car, FALSE);
    EXPECT_TRUE(m_view->m_vecTrack.empty());
    m_view->MonitorCarUpdate(*car, TRUE);
    EXPECT_EQ(m_view->m_vecTrack.size(), 1u);
}

TEST_F(OrvekViewTest, ContextMenuFollowsModeAndRights) {
    m_host->AddCar("10000001", "沪A10000", 121.45, 31.2);
    m_view->SetMonitorCar("沪A10000");
    auto texts = [this] {
        CMenu menu;
        menu.CreatePopupMenu();
        m_view->BuildCarMenu(&menu);
        return MenuTexts(menu);
    };
    m_host->curCarView = "沪A10000";
    EXPECT_EQ(texts(), (std::vector<std::string>{"显示速度图", "显示其它车辆", "隐藏车辆车牌", "-", "历史数据回放",
                                                 "设置轨迹速度颜色表", "-", "轨迹报表", "显示交通流量", "绑定地理信息"}));
    EXPECT_EQ(m_host->reportPlate, "沪A10000");
    m_host->rights.SendMessage = 1;
    m_host->rights.LockCar = 1;
    m_host->rights.SendDestAddress = 1;
    m_app->m_strGprsType = "短";
    m_app->m_strSpecialCarNum = "编号";  // the short menu
    EXPECT_EQ(texts(), (std::vector<std::string>{"-", "历史数据回放", "-", "轨迹报表", "发送短信息", "显示交通流量",
                                                 "绑定地理信息"}));
    m_app->m_strSpecialCarNum.clear();
    m_view->m_bHistoryMode = TRUE;
    EXPECT_EQ(texts(), (std::vector<std::string>{"显示速度图", "设置轨迹速度颜色表", "-", "取消历史回放"}));
    // Binding without ticked information says so and changes nothing.
    m_view->m_bHistoryMode = FALSE;
    std::vector<std::string> boxes;
    AfxSetMessageBoxHook([&boxes](const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    m_view->OnCmdMsg(1357, 0, nullptr, nullptr);
    AfxSetMessageBoxHook(nullptr);
    EXPECT_FALSE(COrvekView::g_bBindGeoInfo);
    ASSERT_EQ(boxes.size(), 1u);
    m_host->AddTickedArea("A1", {{121.4, 31.2}, {121.5, 31.2}, {121.5, 31.1}});
    m_view->OnCmdMsg(1357, 0, nullptr, nullptr);
    EXPECT_TRUE(COrvekView::g_bBindGeoInfo);
    // Sending a destination needs one picked on the page first.
    m_view->OnCmdMsg(1355, 0, nullptr, nullptr);
    EXPECT_TRUE(m_host->status.empty());
}

TEST_F(OrvekViewTest, TrailCrossingOrLeavingTheMapIsDrawnWhereItIsOnIt) {
    ASSERT_TRUE(m_view->SetLngLatVal("level=14&map_w=800&map_h=600&x0=121.3&y0=31.3&x1=121.6&y1=31.1&"));
    CDC memory;
    CBitmap picture;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(picture.CreateCompatibleBitmap(nullptr, 800, 600));
    CBitmap* oldPicture = memory.SelectObject(&picture);
    CDC* dc = &memory;
    dc->FillSolidRect(0, 0, 800, 600, RGB(238, 238, 238));
    auto at = [](double lng, double lat) { return TrailPoint{lat, lng, lat, lng, lat, lng, 0}; };
    const COLORREF blue = RGB(0, 90, 255);
    // West of the map to east of it along 31.2: one segment with both ends off the map.
    m_view->m_vecTrail = {at(121.0, 31.2), at(121.9, 31.2)};
    // Then up and off the map, and a stretch wholly north of it.
    m_view->m_vecTrail.push_back(at(121.9, 31.5));
    m_view->m_vecTrail.push_back(at(121.0, 31.5));
    // Many positions on one pixel, then on south: a line still.
    for (int k = 0; k < 50; ++k) m_view->m_vecTrail.push_back(at(121.45, 31.25 + k * 1e-7));
    m_view->m_vecTrail.push_back(at(121.45, 31.15));
    m_view->DrawTrail(dc);
    POINT mid;
    TrailPoint crossing = at(121.45, 31.2);
    m_view->TrailPointToScreen(&crossing, &mid);
    EXPECT_EQ(dc->GetPixel(200, mid.y), blue);
    EXPECT_EQ(dc->GetPixel(600, mid.y), blue);
    TrailPoint south = at(121.45, 31.17);
    POINT down;
    m_view->TrailPointToScreen(&south, &down);
    EXPECT_EQ(dc->GetPixel(down.x, down.y), blue);
    EXPECT_EQ(dc->GetPixel(down.x + 20, down.y), RGB(238, 238, 238));
    memory.SelectObject(oldPicture);
}

}  // namespace
