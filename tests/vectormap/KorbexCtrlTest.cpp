// The control: its dispatch table and identity, the argument conventions, the lists
// of vehicles and lines, the view and display settings, routes, and what reaches the
// host's picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "KorbexTestSupport.h"
#include "Paths.h"

namespace {

// A city with straight blocks, its control in a 640 x 480 host, the view on the
// city's middle without the veil.
struct CtrlCity {
    mapgen::City city;
    TempFolder folder;
    KorbexHost k;
    explicit CtrlCity(int w = 640, int h = 480) {
        ResetKorbexProcessState();
        mapgen::CityOptions o;
        o.grid = 24;
        o.bend = 0;
        city = mapgen::GenerateCity(o);
        std::filesystem::create_directories(folder.Path() + "/Map");
        mapgen::WriteMapFile(city.content, folder.Path() + "/Map/Map.bin");
        k.Create(folder.Path(), w, h);
        k.ctrl->SetContantaPHA(255, 255, 255, 0);
        Centre(city.crossings[12 * 24 + 12]);
    }
    void Centre(const mapgen::Pt& p) {
        k.ctrl->IChangeMap(MapUnitsToDdmm(p.x), MapUnitsToDdmm(p.y));
        k.ctrl->RecenterAndName(p.x, p.y);
        k.ctrl->m_bRebuild = 1;
        k.ctrl->SendRedraw();
    }
    CKorbexCtrl& c() { return *k.ctrl; }
};

HRESULT Call(CKorbexCtrl& ctrl, DISPID id, std::vector<CVariant> args, CVariant* result = nullptr) {
    return ctrl.Invoke(id, DISPATCH_METHOD, args.data(), static_cast<int>(args.size()), result);
}

}  // namespace

TEST(KorbexCtrl, DispatchTableHasEveryMemberWithItsArgumentCount) {
    TempFolder folder;
    KorbexHost k;
    k.Create(folder.Path());
    // id -> number of arguments; properties take none to read.
    const std::pair<DISPID, int> members[] = {
        {1, 0},  {2, 0},  {3, 0},  {4, 0},  {5, 4},  {6, 0},  {7, 4},  {8, 2},  {9, 0},  {10, 0}, {11, 0},
        {12, 6}, {13, 4}, {14, 4}, {15, 4}, {16, 1}, {17, 6}, {18, 0}, {19, 4}, {20, 4}, {21, 4}, {22, 3},
        {23, 2}, {24, 0}, {25, 0}, {26, 0}, {27, 2}, {28, 3}, {29, 3}, {30, 5}, {31, 6}, {32, 0}, {33, 8},
        {34, 2}, {35, 2}, {36, 0}, {37, 3}, {38, 1}, {39, 0}, {40, 4}, {41, 3}, {42, 2}, {43, 2}, {44, 2},
        {45, 0}, {46, 2}, {47, 0}, {48, 3}, {49, 3}, {50, 3}, {51, 5}, {52, 3}, {53, 0}, {54, 5}, {55, 2},
        {56, 4}, {57, 1}, {58, 1}, {59, 1}, {60, 1}, {61, 5}, {62, 4}, {63, 6}, {64, 1}, {65, 1}, {66, 0},
        {67, 0}, {68, 3}, {69, 4}, {70, 7}, {71, 4}, {72, 12}, {73, 12}, {74, 12}, {75, 12}, {76, 4}, {77, 3},
        {78, 4}, {79, 2}, {80, 8}, {81, 4}, {84, 4}, {85, 4}, {86, 3}, {87, 4}, {DISPID_ABOUTBOX, 0}};
    for (const auto& [id, n] : members) {
        std::vector<CVariant> args(n + 1, CVariant(0));
        EXPECT_EQ(Call(*k.ctrl, id, args), DISP_E_BADPARAMCOUNT) << "member " << id;
    }
    for (DISPID missing : {0, 82, 83, 88, -551}) EXPECT_EQ(Call(*k.ctrl, missing, {}), DISP_E_MEMBERNOTFOUND) << missing;
    // The member Orvek reads for the version, by id with its argument types.
    std::string ctrlVersion, mapVersion;
    CVariant r;
    ASSERT_EQ(Call(*k.ctrl, 34, {CVariant(&ctrlVersion), CVariant(&mapVersion)}, &r), S_OK);
    EXPECT_EQ(ctrlVersion, "V9.0G(R)");
    EXPECT_EQ(mapVersion, "G2.6");  // no map file in the folder
    // 19 is declared void but answers TRUE through its entry.
    ASSERT_EQ(Call(*k.ctrl, 19, {CVariant(11630.5), CVariant(3954.0), CVariant(short(3)), CVariant(0xFF0000)}, &r),
              S_OK);
    EXPECT_EQ(r.lVal, 1);
}

TEST(KorbexCtrl, IdentityPropertiesAndTheirExchange) {
    EXPECT_STREQ(CKorbexCtrl::kClassId, "{5E8F799C-8704-4F60-9ADE-4617E32D3BAE}");
    EXPECT_STREQ(CKorbexCtrl::kProgId, "KORBEX.KorbexCtrl.1");
    EXPECT_EQ(CKorbexCtrl::kMiscStatus, 0x20191u);
    CKorbexCtrl unsited;
    CPropExchange defaults(std::string(""));
    unsited.DoPropExchange(&defaults);
    EXPECT_EQ(unsited.GetPort(), 8089);
    EXPECT_EQ(unsited.GetURL(), "/down.jsp");
    EXPECT_EQ(unsited.GetMapFile(), "Map.bin");
    // The stored form lists the four in their order.
    const std::string stored = unsited.SaveProperties();
    const auto host = stored.find("HostName="), port = stored.find("Port="), url = stored.find("URL="),
               map = stored.find("MapFile=");
    ASSERT_NE(map, std::string::npos);
    EXPECT_TRUE(host < port && port < url && url < map) << stored;

    TempFolder folder;
    KorbexHost k;
    k.Create(folder.Path());
    // Window creation replaced the map path by the current folder's Map\Map.bin.
    CKorbexCtrl fresh;
    fresh.Create(nullptr, "Korbex", WS_CHILD, RECT{0, 0, 10, 10}, &k.host, 2);
    EXPECT_EQ(fresh.GetMapFile(), paths::FromFsPath(std::filesystem::current_path()) + "\\Map\\Map.bin");
    fresh.DestroyWindow();

    struct HostCase {
        const char* name;
        bool accepted;
    } hosts[] = {{"map.example.com", true}, {"example.com", false}, {"a.b.c.d", false}, {"localhost", false}};
    for (const auto& h : hosts) {
        k.dialogs->messages.clear();
        k.ctrl->SetModifiedFlag(FALSE);
        EXPECT_EQ(k.ctrl->Invoke(1, DISPATCH_PROPERTYPUT, std::vector<CVariant>{CVariant(h.name)}.data(), 1, nullptr),
                  S_OK);
        EXPECT_EQ(k.ctrl->GetHostName(), h.name);  // stays set either way
        EXPECT_EQ(k.dialogs->messages.empty(), h.accepted) << h.name;
        EXPECT_EQ(k.ctrl->IsModified() != FALSE, h.accepted) << h.name;
    }
    EXPECT_EQ(k.dialogs->messages.back(), "您输入的主机名称不合法，请输入正确的名称!");
}

TEST(KorbexCtrl, CoordinateConventionsDdmmMapUnitsAndZy) {
    CtrlCity t;
    CKorbexCtrl& c = t.c();
    // ddmm.mmmm doubles in, map units and pixels out, the way back the same.
    const mapgen::Pt p = t.city.crossings[12 * 24 + 12];
    LONG sx = 0, sy = 0;
    ASSERT_TRUE(c.ICalcNE2XY(MapUnitsToDdmm(p.x), MapUnitsToDdmm(p.y), &sx, &sy));
    EXPECT_NEAR(sx, 320, 1);
    EXPECT_NEAR(sy, 240, 1);
    LONG mx = 0, my = 0;
    c.ICalcXYToNE(static_cast<short>(sx), static_cast<short>(sy), &mx, &my);
    EXPECT_NEAR(mx, p.x, 20);
    EXPECT_NEAR(my, p.y, 20);
    double lng = 0, lat = 0;
    c.ICalcXY2NE(sx, sy, &lng, &lat);
    EXPECT_NEAR(DdmmToMapUnits(lng), p.x, 20);
    short ix = 0, iy = 0;
    c.ICalcNEToXY(p.x, p.y, &ix, &iy);
    EXPECT_EQ(ix, sx);
    EXPECT_EQ(iy, sy);
    // ZY: the screen point in ZY form, back through DispSignPoint to the same map point.
    LONG zx = 0, zy = 0;
    c.ICalcXYToNEZY(100, 100, &zx, &zy);
    int ux = 0, uy = 0;
    c.ScreenToMap(100, 100, &ux, &uy);
    EXPECT_NE(zx, ux);
    EXPECT_TRUE(c.DispSignPoint(zx, zy, "标记", 3));
    EXPECT_EQ(c.m_markedSign.x, ux);
    EXPECT_EQ(c.m_markedSign.y, uy);
    EXPECT_EQ(c.m_markedSign.name, "标记");
    // Distances in metres; the same point gives 0.
    EXPECT_EQ(c.ICalcTwoPtDist(11630.0, 3954.0, 11630.0, 3954.0), 0);
    EXPECT_NEAR(c.ICalcTwoPtDist(11630.0, 3954.0, 11631.0, 3954.0), 1425, 15);
}

TEST(KorbexCtrl, VehicleAndLineListSemantics) {
    CtrlCity t;
    CKorbexCtrl& c = t.c();
    const double lng = MapUnitsToDdmm(t.city.crossings[12 * 24 + 12].x), lat = MapUnitsToDdmm(t.city.crossings[12 * 24 + 12].y);
    EXPECT_FALSE(c.IMapDrawCar("A1", lng, lat, "", 2));
    EXPECT_TRUE(c.m_lstCars.empty());
    ASSERT_TRUE(c.IMapDrawCar("A12", lng, lat, "", 0));
    ASSERT_TRUE(c.IMapDrawCar("B7(z)", lng, lat, "", 0));
    ASSERT_TRUE(c.IMapDrawCar("A12(x)", lng + 0.01, lat, "", 1));
    ASSERT_EQ(c.m_lstCars.size(), 2u);
    EXPECT_EQ(c.m_lstCars.front().carId, "B7");       // newest first, stored cut
    EXPECT_EQ(c.m_lstCars.back().carId, "A12(x)");    // updated in place, the longer text kept
    EXPECT_EQ(c.m_lstCars.back().x, DdmmToMapUnits(lng + 0.01));
    ASSERT_TRUE(c.IMapDrawCar("A12(y)", lng, lat, "", 0));
    EXPECT_EQ(c.m_lstCars.size(), 2u);
    EXPECT_TRUE(c.IRemoveCar("A12(q)"));
    EXPECT_EQ(c.m_lstCars.size(), 1u);
    EXPECT_FALSE(c.IRemoveCar("A12"));

    // Lines: newest first, colour 0xRRGGBB turned into the platform's value.
    ASSERT_TRUE(c.IMapDrawLine(lng, lat, lng + 0.02, lat, 1, 0xFF0000));
    ASSERT_TRUE(c.IMapDrawLine(lng, lat, lng, lat + 0.02, 2, 0x0000FF));
    ASSERT_EQ(c.m_lstLines.size(), 2u);
    EXPECT_EQ(c.m_lstLines.front().colour, RGB(0, 0, 255));
    EXPECT_EQ(c.m_lstLines.back().colour, RGB(255, 0, 0));
    EXPECT_EQ(c.m_lstLines.front().width, 2);
    EXPECT_TRUE(c.IRemoveLine());
    EXPECT_TRUE(c.m_lstLines.empty());
    // ReleaseSysRm empties both lists and route slot 0 only.
    c.IMapDrawCar("C3", lng, lat, "", 0);
    c.m_slots[0].points.push_back(CRoadVertex{});
    c.m_slots[2].points.push_back(CRoadVertex{});
    EXPECT_TRUE(c.ReleaseSysRm());
    EXPECT_TRUE(c.m_lstCars.empty());
    EXPECT_TRUE(c.m_slots[0].points.empty());
    EXPECT_EQ(c.m_slots[2].points.size(), 1u);
}

TEST(KorbexCtrl, HostPictureKeepsOverlaysAndColoursAreSwapped) {
    CtrlCity t;
    CKorbexCtrl& c = t.c();
    ASSERT_TRUE(c.IMapDraw());
    // A point of colour 0x0000FF (blue at the interface) at the view's centre.
    double lng = 0, lat = 0;
    c.ICalcXY2NE(100, 100, &lng, &lat);
    c.IMapDrawPoint(lng, lat, 4, 0x0000FF);
    EXPECT_EQ(c.HostPixel(100, 100), RGB(0, 0, 255));
    // The control window shows the picture; an expose does not lose the point.
    c.Invalidate();
    PumpFor(50);
    CClientDC dc(&c);
    EXPECT_EQ(dc.GetPixel(100, 100), RGB(0, 0, 255));
    // The next IMapDraw paints the picture afresh, without the point.
    ASSERT_TRUE(c.IMapDraw());
    EXPECT_NE(c.HostPixel(100, 100), RGB(0, 0, 255));

    // A user line of width 3 is four parallel one-pixel lines (a shallow line shifts
    // in y by -1, +1, -2).
    double l1 = 0, b1 = 0, l2 = 0, b2 = 0;
    c.ICalcXY2NE(50, 300, &l1, &b1);
    c.ICalcXY2NE(400, 300, &l2, &b2);
    ASSERT_TRUE(c.IMapDrawLine(l1, b1, l2, b1, 3, 0xFF00FF));
    const CMapLine& line = c.m_lstLines.front();
    int lit = 0;
    for (int dy = -4; dy <= 4; ++dy) lit += c.HostPixel(200, line.start.sy + dy) == RGB(255, 0, 255);
    EXPECT_EQ(lit, 4);
    // A line with both ends outside is not drawn, even across the area.
    c.ICalcXY2NE(-50, 200, &l1, &b1);
    c.ICalcXY2NE(700, 200, &l2, &b2);
    ASSERT_TRUE(c.IMapDrawLine(l1, b1, l2, b1, 0, 0x00FF00));
    EXPECT_NE(c.HostPixel(320, c.m_lstLines.front().start.sy), RGB(0, 255, 0));

    // The drag preview: shifted by (10, -5), white bands at the left and the bottom.
    ASSERT_TRUE(c.IMapDrawMove(100, 100, 110, 95));
    EXPECT_EQ(c.HostPixel(5, 200), RGB(255, 255, 255));
    EXPECT_EQ(c.HostPixel(300, 477), RGB(255, 255, 255));
    EXPECT_EQ(c.HostPixel(300 + 10, 200 - 5), c.MapPixel(300, 200));
}

TEST(KorbexCtrl, ViewAndDisplaySettings) {
    CtrlCity t;
    CKorbexCtrl& c = t.c();
    // Language, process-wide.
    std::string lg;
    c.SetLG("英文");
    c.GetLG(&lg);
    EXPECT_EQ(lg, "英文");
    c.SetLG("English");
    c.GetLG(&lg);
    EXPECT_EQ(lg, "英文");
    c.SetLG("中文");
    EXPECT_FALSE(c.SetServer(""));
    EXPECT_TRUE(c.SetServer("售后"));
    // Veil.
    EXPECT_FALSE(c.SetContantaPHA(256, 0, 0, 0));
    EXPECT_TRUE(c.SetContantaPHA(255, 255, 255, 255));
    EXPECT_EQ(c.m_nVeilAlpha, 255);
    EXPECT_EQ(c.MapPixel(10, 10), RGB(255, 255, 255));  // covered
    EXPECT_TRUE(c.SetContantaPHA(255, 255, 255, 0));
    // Road colours: Tal 12 sets slots 0 to 8 only; an entry above 255 is skipped.
    short r[12], g[12], b[12];
    for (int i = 0; i < 12; ++i) r[i] = g[i] = b[i] = static_cast<short>(i + 1);
    r[2] = 300;
    const auto before = c.m_rgbRoad;
    EXPECT_TRUE(c.SetRoadColor(12, r, g, b));
    EXPECT_EQ(c.m_rgbRoad[0], RGB(1, 1, 1));
    EXPECT_EQ(c.m_rgbRoad[2], before[2]);
    EXPECT_EQ(c.m_rgbRoad[8], RGB(9, 9, 9));
    short br[20], bg[20], bb[20];
    for (int i = 0; i < 20; ++i) br[i] = bg[i] = bb[i] = static_cast<short>(i + 20);
    EXPECT_TRUE(c.SetbgColor(20, br, bg, bb));
    EXPECT_EQ(c.m_rgbBackground, RGB(20, 20, 20));
    EXPECT_EQ(c.m_rgbArea[13], RGB(33, 33, 33));
    // Sign modes.
    EXPECT_FALSE(c.SetMapIcon(3, 5, 16));
    EXPECT_TRUE(c.SetMapIcon(1, 5, 16));
    EXPECT_EQ(c.m_nIconSize, 32);
    EXPECT_TRUE(c.SetMapIcon(0, 0, 16));
    EXPECT_EQ(c.m_nIconSize, 16);
    // Level lock: three zooms, then back to the view before the lock.
    const ViewRect view = c.m_rcView;
    const BYTE level = c.m_nLevel;
    EXPECT_TRUE(c.SetMapLevel(999));
    EXPECT_TRUE(c.IMapZoomDown());
    EXPECT_TRUE(c.IMapZoomDown());
    EXPECT_TRUE(c.IMapZoomDown());
    EXPECT_EQ(c.GetMapLevel(), level);
    EXPECT_TRUE(c.SetMapLevel(0));
    EXPECT_EQ(c.m_rcView, view);
    EXPECT_FALSE(c.IMapScaling(0, 0, 100, 100, 3));
    EXPECT_EQ(c.m_rcView, view);
    // Strings shorter than the bytes taken are refused instead of read past.
    EXPECT_FALSE(c.IMapNoDispRoad("ABCDEFGH"));
    EXPECT_TRUE(c.IMapNoDispRoad("ABCDEFGHI"));
    EXPECT_FALSE(c.ChangeMapLinkName("ABC"));
    // Toggles answer their new state.
    EXPECT_TRUE(c.DispRoadPoint());
    EXPECT_FALSE(c.DispRoadPoint());
    EXPECT_TRUE(c.DispAdmonishNet());
    EXPECT_TRUE(c.SetRway("x", 1));
    // SetOrigin shows the origin; CateDistAngle measures from it.
    EXPECT_TRUE(c.SetOrigin(0, 0, 0));
    int ox = 0, oy = 0;
    c.ScreenToMap(0, 0, &ox, &oy);
    EXPECT_EQ(t.k.dialogs->messages.back(), std::to_string(ox) + "," + std::to_string(oy));
    double dist = -1, angle = -1;
    EXPECT_TRUE(c.CateDistAngle(0, 0, &dist, &angle));
    EXPECT_EQ(dist, 0);
    EXPECT_TRUE(c.CateDistAngle(640, 0, &dist, &angle));
    EXPECT_EQ(angle, 0);  // the same latitude: bearing 0
    EXPECT_TRUE(c.CateDistAngle(640, 480, &dist, &angle));
    EXPECT_GT(angle, 90);
    EXPECT_LT(angle, 180);
    EXPECT_GT(dist, 0);
}

TEST(KorbexCtrl, RoutesGoToTheirSlotsWithWeightsAndCapacities) {
    CtrlCity t;
    CKorbexCtrl& c = t.c();
    const mapgen::Pt a = t.city.crossings[10 * 24 + 10], b = t.city.crossings[14 * 24 + 13];
    const double sl = MapUnitsToDdmm(a.x), sb = MapUnitsToDdmm(a.y), el = MapUnitsToDdmm(b.x), eb = MapUnitsToDdmm(b.y);
    std::string names[64];
    short total = 64;
    ASSERT_TRUE(c.IMapCalcRoute(sl, sb, el, eb, names, &total));
    EXPECT_GT(total, 0);
    EXPECT_EQ(c.m_slots[0].width, 4);
    EXPECT_EQ(c.m_slots[0].colour, 6);
    EXPECT_FALSE(c.m_slots[0].points.empty());
    const short all = total;
    // A capacity of one: one name written, the count says so, nothing beyond.
    std::string two[2] = {"", "untouched"};
    total = 1;
    ASSERT_TRUE(c.IMapCalcRoute(sl, sb, el, eb, two, &total));
    EXPECT_EQ(total, all > 0 ? 1 : 0);
    EXPECT_EQ(two[1], "untouched");

    struct NavCase {
        short cale, with, colour;
        BYTE slotWidth, slotColour;
    } cases[] = {{1, 9, 0, 4, 6}, {1, 3, 2, 3, 2}, {0, 3, 2, 0, 0}};
    for (const auto& n : cases) {
        LONG dist = 0, points[4000];
        short pointTotal = 4000, nameTotal = 64;
        ASSERT_TRUE(c.CalcRouteNavF(sl, sb, el, eb, n.cale, n.with, n.colour, &dist, points, &pointTotal, names,
                                    &nameTotal));
        EXPECT_EQ(c.m_slots[1].width, n.slotWidth);
        EXPECT_EQ(c.m_slots[1].colour, n.slotColour);
        EXPECT_GT(dist, 0);
        EXPECT_GT(pointTotal, 0);
        EXPECT_EQ(pointTotal % 2, 0);
    }
    // After any search the weights are plain again.
    ASSERT_TRUE(c.CalcRouteNavT(sl, sb, el, eb, 1, 4, 6, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(c.m_nClassWeight, (std::array<int, 7>{20, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(c.m_bWeightsOn, 0);
    // The route is in the host's picture in colour 6 (blue) after IMapDraw.
    c.m_slots[1].points.clear();
    ASSERT_TRUE(c.IMapDraw());
    const CRoadVertex& mid = *std::next(c.m_slots[0].points.begin(), c.m_slots[0].points.size() / 2);
    EXPECT_EQ(c.HostPixel(mid.sx, mid.sy), RGB(0, 0, 255));
    EXPECT_TRUE(c.ICancelDrawRoute());
    for (const auto& s : c.m_slots) EXPECT_TRUE(s.points.empty());
}

TEST(KorbexCtrl, MapNaviVisitsPairsWithoutFreezingTheWindow) {
    CtrlCity t;
    CCountingKorbex& c = *t.k.ctrl;
    c.m_nNaviPauseMs = 10;
    LONG pts[5];
    int x = 0, y = 0;
    c.ScreenToMap(300, 200, &x, &y);
    int zx = 0, zy = 0;
    ScrambleZY(x, y, &zx, &zy, true);
    pts[0] = pts[2] = zx;
    pts[1] = pts[3] = zy;
    pts[4] = 12345;
    c.redraws = 0;
    t.k.dialogs->messages.clear();
    EXPECT_TRUE(c.MapNavi(pts, 5, "car", "icon"));
    ASSERT_FALSE(t.k.dialogs->messages.empty());
    EXPECT_EQ(t.k.dialogs->messages.front(), "导航摸似开始");
    EXPECT_EQ(c.redraws, 2);  // one per point, both in view
    // NaviCar in view draws without moving the view.
    const ViewRect view = c.m_rcView;
    EXPECT_TRUE(c.NaviCar("粤A1", zx, zy, "missing.ico"));
    EXPECT_EQ(c.m_rcView, view);
}

TEST(KorbexCtrl, SearchesOfTheHostsAnswerFromTheCity) {
    CtrlCity t;
    CKorbexCtrl& c = t.c();
    const mapgen::Pt p = t.city.crossings[12 * 24 + 12];
    short level = 0;
    const std::string road = c.IMapFindRoad(MapUnitsToDdmm(p.x), MapUnitsToDdmm(p.y + 30), &level);
    EXPECT_FALSE(road.empty());
    EXPECT_GE(level, 1);
    EXPECT_EQ(c.IMapFindRoad(MapUnitsToDdmm(p.x + 5000000), MapUnitsToDdmm(p.y), &level), "");
    EXPECT_EQ(level, 3);
    std::string prov, city, county;
    EXPECT_TRUE(c.IGetRegionByNE(MapUnitsToDdmm(p.x), MapUnitsToDdmm(p.y), &prov, &city, &county));
    EXPECT_FALSE(county.empty());
    t.k.dialogs->messages.clear();
    EXPECT_EQ(c.IMapFindPlace(11630.0, 3954.0), "");
    EXPECT_EQ(t.k.dialogs->messages.back(), "尚没有实现!");
    LONG zx = 7, zy = 7;
    const std::string none = c.IMapFindNearSignZY(MapUnitsToDdmm(p.x), MapUnitsToDdmm(p.y), &zx, &zy, 99);
    EXPECT_EQ(none, "");
    EXPECT_EQ(zx, 0);
    EXPECT_EQ(zy, 0);
    std::string lines[64];
    short lineTotal = 64;
    EXPECT_EQ(c.IGetAllBusLine(lines, &lineTotal) != FALSE, lineTotal > 0);
    EXPECT_EQ(c.IGetBusStaion(lines[0].c_str(), 2, 1), "");
}
