// The multi-vehicle map's rules without a page: vehicle-type letters, the fence
// test's edges, circle radii by the page's scale, the state switches, the filters
// in their order, the labels and the zoom limits.
#include "CarInfo.h"
#include "ShowMapView.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ShowMapViewTest, VehicleTypeLettersAndOtherBytes) {
    struct Case {
        const char* plate;
        const char* name;
    } cases[] = {
        {"ABCDC123", "叉车"}, {"ABCDQ1", "牵引车"}, {"ABCDG1", "登高车"}, {"ABCDM1", "门机"},
        {"ABCDY1", "液压平板车"}, {"ABCDD1", "吊车"}, {"ABCDJ1", "集卡"}, {"ABCDX1", "X"}, {"ABCD", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CShowMapView::VehicleTypeName(c.plate), c.name) << c.plate;
}

TEST(ShowMapViewTest, PointInPolygonEdgesFollowTheHalfOpenRule) {
    const double square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    EXPECT_TRUE(CShowMapView::IsPointInPolygon(5, 5, square, 4));
    EXPECT_FALSE(CShowMapView::IsPointInPolygon(15, 5, square, 4));
    // On an edge's lower y the edge counts; on its upper y it does not.
    EXPECT_TRUE(CShowMapView::IsPointInPolygon(5, 0, square, 4));
    EXPECT_FALSE(CShowMapView::IsPointInPolygon(5, 10, square, 4));
    const double two[] = {0, 0, 10, 10};
    EXPECT_FALSE(CShowMapView::IsPointInPolygon(5, 5, two, 2));
    EXPECT_FALSE(CShowMapView::IsPointInPolygon(5, 5, nullptr, 4));
    // A concave outline: the notch is outside.
    const double u[] = {0, 0, 9, 0, 9, 9, 6, 9, 6, 3, 3, 3, 3, 9, 0, 9};
    EXPECT_FALSE(CShowMapView::IsPointInPolygon(4.5, 6, u, 8));
    EXPECT_TRUE(CShowMapView::IsPointInPolygon(1.5, 6, u, 8));
}

TEST(ShowMapViewTest, CircleRadiusByPageScale) {
    EXPECT_EQ(CShowMapView::CircleRadius(500, 10), 50);
    EXPECT_EQ(CShowMapView::CircleRadius(505, 10), 50);
    EXPECT_EQ(CShowMapView::CircleRadius(500, 0), 0);
    EXPECT_EQ(CShowMapView::CircleRadius(0, 10), 0);
    EXPECT_EQ(CShowMapView::CircleRadius(-5, 10), 0);
}

namespace {

CCarInfo Car(const std::string& plate, const std::string& state, const std::string& branch, const std::string& task,
             double lng, double lat) {
    CCarInfo car;
    car.m_strPlate = plate;
    car.m_strStateText = state;
    car.m_strBranch = branch;
    car.EditDispatch().m_strDispatchState = task;
    car.m_dLng2 = lng;
    car.m_dLat2 = lat;
    return car;
}

}  // namespace

TEST(ShowMapViewTest, StateSwitchesHideTheirGroupsOnly) {
    auto view = std::make_unique<CShowMapView>();
    view->m_bShowNormal = FALSE;
    EXPECT_FALSE(view->PassesStateSwitches("正常行驶"));
    EXPECT_FALSE(view->PassesStateSwitches("行驶"));
    EXPECT_TRUE(view->PassesStateSwitches("熄火"));
    view->m_bShowOffline = FALSE;
    EXPECT_FALSE(view->PassesStateSwitches("离线"));
    // Any other two characters are always shown.
    EXPECT_TRUE(view->PassesStateSwitches("报警"));
    EXPECT_TRUE(view->PassesStateSwitches(""));
}

TEST(ShowMapViewTest, FiltersInTheirOrder) {
    auto view = std::make_unique<CShowMapView>();
    const CCarInfo car = Car("ABCDC123", "正常行驶", "一分公司", "空闲中", 5, 5);
    EXPECT_TRUE(view->PassesFilters(car));
    struct Case {
        std::array<std::string, 6> texts;  // type, department, state, task, area, plate
        bool passes;
    } cases[] = {
        {{"所有类型", "所有部门", "所有状态", "所有任务", "所有区域", ""}, true},
        {{"叉车", "一分公司", "正常 熄火", "空闲中", "A区", "C12"}, true},
        {{"吊车", "", "", "", "", ""}, false},
        {{"", "二分公司", "", "", "", ""}, false},
        {{"", "", "离线", "", "", ""}, false},
        {{"", "", "", "作业中", "", ""}, false},
        {{"", "", "", "", "B区", ""}, false},  // a fence of two points holds nothing
        {{"", "", "", "", "E区", ""}, true},   // not a fence: no filter
        {{"", "", "", "", "", "X9"}, false},
    };
    std::array<std::vector<double>, kFenceAreas> fences;
    fences[0] = {0, 0, 10, 0, 10, 10, 0, 10};
    fences[1] = {0, 0, 10, 10};
    for (const Case& c : cases) {
        view->SetFilters(c.texts, fences);
        EXPECT_EQ(view->PassesFilters(car) != FALSE, c.passes) << c.texts[0] << c.texts[1] << c.texts[2] << c.texts[3]
                                                                << c.texts[4] << c.texts[5];
    }
    // A plate whose fifth byte is no type letter passes only an open type filter.
    view->SetFilters({"所有类型", "", "", "", "", ""}, fences);
    EXPECT_TRUE(view->PassesFilters(Car("ABCD9", "", "", "", 0, 0)));
    view->SetFilters({"9", "", "", "", "", ""}, fences);
    EXPECT_TRUE(view->PassesFilters(Car("ABCD9", "", "", "", 0, 0)));
    view->SetFilters({"叉车", "", "", "", "", ""}, fences);
    EXPECT_FALSE(view->PassesFilters(Car("ABCD9", "", "", "", 0, 0)));
}

TEST(ShowMapViewTest, LabelsAndZoomLimits) {
    CCarInfo car = Car("沪A1", "", "", "", 0, 0);
    car.m_nSpeed = 42;
    EXPECT_EQ(CShowMapView::LabelText(car, ""), "车牌:沪A1\r\n速度:42 km/h");
    EXPECT_EQ(CShowMapView::LabelText(car, "编号"), "编号:沪A1\r\n速度:42 km/h");
    auto view = std::make_unique<CShowMapView>();
    view->m_nZoom = 16;
    view->OnZoomIn();
    EXPECT_EQ(view->m_nZoom, 17);
    view->OnZoomIn();
    EXPECT_EQ(view->m_nZoom, 17);
    view->m_nZoom = 4;
    view->OnZoomOut();
    EXPECT_EQ(view->m_nZoom, 3);
    view->OnZoomOut();
    EXPECT_EQ(view->m_nZoom, 3);
}
