// The map image against the generated city, the line primitives, the overlap test of
// signs and the geometry of the bus-line diagram.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "BusDiagram.h"
#include "KorbexTestSupport.h"
#include "MapDrawSet.h"

namespace {

struct DrawCity {
    mapgen::City city;
    TempFolder folder;
    KorbexHost k;
    DrawCity() {
        ResetKorbexProcessState();
        mapgen::CityOptions o;
        o.grid = 24;
        o.bend = 0;  // straight blocks: every street piece is a horizontal or vertical line
        city = mapgen::GenerateCity(o);
        std::filesystem::create_directories(folder.Path() + "/Map");
        mapgen::WriteMapFile(city.content, folder.Path() + "/Map/Map.bin");
        k.Create(folder.Path(), 800, 600);
        k.ctrl->SetContantaPHA(255, 255, 255, 0);
        const mapgen::Pt p = city.crossings[12 * 24 + 12];
        k.ctrl->IChangeMap(MapUnitsToDdmm(p.x), MapUnitsToDdmm(p.y));
    }
};

}  // namespace

TEST(KorbexDrawing, RoadOfEachLevelIsPaintedWithItsPenAndTheWhiteCore) {
    DrawCity t;
    CKorbexCtrl& c = *t.k.ctrl;
    ASSERT_FALSE(c.m_lstRoadCells.empty());
    const int W = c.RoadWidth();
    ASSERT_EQ(W, 6);  // level 6 at 4000 x 3000
    std::set<int> seen;
    for (const auto& cell : c.m_lstRoadCells)
        for (const auto& road : cell->roads)
            for (const auto& seg : road.segments) {
                if (seen.count(seg.roadLevel) || seg.vertices.size() < 2) continue;
                const auto& a = seg.vertices[0];
                const auto& b = seg.vertices[1];
                // A horizontal piece well inside the picture, its middle away from crossings.
                if (a.sy != b.sy || std::abs(a.sx - b.sx) < 40) continue;
                const int mx = (a.sx + b.sx) / 2, my = a.sy;
                if (mx < 20 || mx > 780 || my < 20 || my > 580) continue;
                const int w0 = road.roadType >= 1 && road.roadType <= 9 ? W - 1 : W;
                const int w1 = road.roadType >= 1 && road.roadType <= 9 ? W - 3 : W - 2;
                SCOPED_TRACE(seg.roadLevel);
                EXPECT_EQ(c.MapPixel(mx, my), c.m_rgbRoad[0]);                 // the white core of pass 1
                EXPECT_EQ(c.MapPixel(mx, my + w0 / 2), c.m_rgbRoad[seg.roadLevel]);  // the edge of pass 0
                EXPECT_EQ(c.MapPixel(mx, my + w1 / 2 + 1), c.m_rgbRoad[seg.roadLevel]);
                EXPECT_NE(c.MapPixel(mx, my + w0 / 2 + 2), c.m_rgbRoad[seg.roadLevel]);
                seen.insert(seg.roadLevel);
            }
    EXPECT_GE(seen.size(), 3u);
}

TEST(KorbexDrawing, SignIconAndLabelAtItsPlaceAndTheVeil) {
    DrawCity t;
    CKorbexCtrl& c = *t.k.ctrl;
    CMapPoint p;
    c.ScreenToMap(300, 200, &p.x, &p.y);
    AddUserSign(2, "测试标志", p, c.m_listUserSigns);  // category 3
    c.m_bRebuild = 1;
    c.SendRedraw();
    const CMapSign& s = c.m_listUserSigns.front();
    const int size = c.m_nIconSize;
    // The icon's disc of the category colour, left of and below the point.
    EXPECT_EQ(c.MapPixel(s.sx - size + 4, s.sy + size / 2), mapdrawset::SignBrush(3));
    // The label's frame above and to the right.
    bool frame = false;
    for (int x = s.sx + 15; x < s.sx + 40 && !frame; ++x)
        for (int y = s.sy - 60; y < s.sy && !frame; ++y) frame = c.MapPixel(x, y) == RGB(39, 129, 106);
    EXPECT_TRUE(frame);
    // A second sign whose boxes meet the first is left out.
    CMapPoint q;
    c.ScreenToMap(s.sx + 3, s.sy + 3, &q.x, &q.y);
    AddUserSign(5, "第二个", q, c.m_listUserSigns);
    c.m_bRebuild = 1;
    c.SendRedraw();
    EXPECT_NE(c.MapPixel(s.sx + 3 - size + 4, s.sy + 3 + size / 2 + 8), mapdrawset::SignBrush(6));
    // The veil blends its colour at its alpha.
    const COLORREF before = c.MapPixel(5, 5);
    ASSERT_TRUE(c.SetContantaPHA(0, 0, 0, 128));
    const COLORREF after = c.MapPixel(5, 5);
    EXPECT_EQ(GetRValue(after), (GetRValue(before) * 127 + 127) / 255);
}

TEST(KorbexDrawing, WidthsEyeTextsAndCallouts) {
    CKorbexCtrl c;
    struct WidthCase {
        int level, halfW, halfH, width;
    } widths[] = {{1, 1, 1, 3},           {2, 9000000, 9000000, 3}, {3, 200000, 150000, 4}, {3, 400000, 300000, 4},
                  {3, 100000, 80000, 0},  {4, 100000, 80000, 4},    {4, 140000, 100000, 0}, {5, 40000, 30000, 5},
                  {5, 20000, 30000, 0},   {6, 20000, 15000, 3},     {6, 10000, 8000, 4},    {6, 5000, 4000, 5},
                  {6, 4000, 3000, 6},     {6, 3000, 2000, 6},       {6, 40000, 30000, 6}};
    for (const auto& w : widths) {
        c.m_nLevel = static_cast<BYTE>(w.level);
        c.m_nHalfWidth = w.halfW;
        c.m_nHalfHeight = w.halfH;
        EXPECT_EQ(c.RoadWidth(), w.width) << w.level << " " << w.halfW << "x" << w.halfH;
    }
    EXPECT_EQ(CKorbexCtrl::EyeText(64, 80), "前方流动测速区,限速80公里,请不要超速");
    EXPECT_EQ(CKorbexCtrl::EyeText(24, 80), "电子眼");
    EXPECT_EQ(CKorbexCtrl::EyeText(47, 60), "前有红绿灯固定照相,限速60公里");
    EXPECT_EQ(CKorbexCtrl::EyeText(47, -1), "前有红绿灯固定照相,限速65535公里");
    EXPECT_EQ(CKorbexCtrl::EyeText(99, 1), "");
}

TEST(KorbexDrawing, CanvasLinePrimitives) {
    CMapCanvas canvas;
    ASSERT_TRUE(canvas.Create(100, 100));
    canvas.Fill(RGB(0, 0, 0));
    const COLORREF red = RGB(255, 0, 0);
    const std::uint32_t r = CMapCanvas::FromColorRef(red);
    // A horizontal thick line of width 5: rows y-2 .. y+2 over x-2 .. end+2.
    canvas.ThickLine(20, 50, 60, 50, 5, red);
    for (int y = 46; y <= 54; ++y) EXPECT_EQ(canvas.Pixel(40, y) == r, y >= 48 && y <= 52) << y;
    EXPECT_EQ(canvas.Pixel(18, 50), r);
    EXPECT_NE(canvas.Pixel(17, 50), r);
    EXPECT_EQ(canvas.Pixel(62, 50), r);
    // Width 0 draws nothing; both ends outside: skipped even across the canvas.
    canvas.Fill(RGB(0, 0, 0));
    canvas.ThickLine(10, 10, 90, 10, 0, red);
    canvas.ThickLine(-10, 30, 110, 30, 3, red);
    for (int x = 0; x < 100; ++x) {
        EXPECT_NE(canvas.Pixel(x, 10), r);
        EXPECT_NE(canvas.Pixel(x, 30), r);
    }
    // ThinLine with extras: a shallow line shifts in y by -1, +1, -2; a vertical one
    // repeats one pixel to the right.
    canvas.ThinLine(10, 70, 90, 72, 3, red);
    int rows = 0;
    for (int y = 60; y < 80; ++y) rows += canvas.Pixel(50, y) == r;
    EXPECT_EQ(rows, 4);
    canvas.Fill(RGB(0, 0, 0));
    canvas.ThinLine(40, 10, 40, 30, 3, red);
    EXPECT_EQ(canvas.Pixel(40, 20), r);
    EXPECT_EQ(canvas.Pixel(41, 20), r);
    EXPECT_NE(canvas.Pixel(42, 20), r);
    EXPECT_NE(canvas.Pixel(39, 20), r);
    // Line ends are excluded.
    canvas.Fill(RGB(0, 0, 0));
    canvas.Line(5, 5, 15, 5, red);
    EXPECT_EQ(canvas.Pixel(14, 5), r);
    EXPECT_NE(canvas.Pixel(15, 5), r);
}

TEST(KorbexDrawing, OverlapTestAgainstABruteForceScanOf2000Boxes) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(-100, 1900), size(2, 60);
    CSignPlacer placer;
    placer.Reset(1920, 1080);
    std::vector<RECT> placed;
    auto meet = [](const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    int refusedFull = 0;
    for (int i = 0; i < 2000 * 4; ++i) {
        const int x = pos(rng), y = pos(rng) % 1100;
        const RECT label{x, y, x + size(rng), y + size(rng) / 2};
        const RECT mark{x - 8, y, x, y + 8};
        bool expectHit = false;
        for (const auto& r : placed) expectHit = expectHit || meet(r, label) || meet(r, mark);
        const auto result = placer.Place(label, mark);
        if (expectHit) {
            EXPECT_EQ(result, CSignPlacer::Overlaps) << i;
        } else if (static_cast<int>(placed.size()) / 2 >= CSignPlacer::kMaxBoxes - 1) {
            EXPECT_EQ(result, CSignPlacer::Full);
            ++refusedFull;
        } else {
            ASSERT_EQ(result, CSignPlacer::Placed) << i;
            placed.push_back(label);
            placed.push_back(mark);
        }
    }
    EXPECT_EQ(placer.Count(), static_cast<int>(placed.size() / 2));
    // Boxes that touch by one pixel meet.
    CSignPlacer touch;
    touch.Reset(100, 100);
    EXPECT_EQ(touch.Place(RECT{10, 10, 20, 20}, RECT{0, 0, 1, 1}), CSignPlacer::Placed);
    EXPECT_EQ(touch.Place(RECT{19, 19, 30, 30}, RECT{90, 90, 91, 91}), CSignPlacer::Overlaps);
    EXPECT_EQ(touch.Place(RECT{20, 10, 30, 20}, RECT{90, 90, 91, 91}), CSignPlacer::Placed);
    // The 2000th sign of a paint is refused: 1999 are placed.
    CSignPlacer full;
    full.Reset(4000, 4000);
    int ok = 0;
    for (int i = 0; i < 2100; ++i) {
        const int x = (i % 60) * 60, y = (i / 60) * 60;
        ok += full.Place(RECT{x, y, x + 20, y + 20}, RECT{x + 30, y, x + 40, y + 10}) == CSignPlacer::Placed;
    }
    EXPECT_EQ(ok, CSignPlacer::kMaxBoxes - 1);
}

TEST(KorbexDrawing, BusDiagramArchStopsAndPlacement) {
    const BusDiagram::Geometry g{1040, 500, 1};
    const auto up = BusDiagram::Arch(g, true), down = BusDiagram::Arch(g, false);
    ASSERT_EQ(up.size(), 1000u);
    const int h = ((500 / 5) - 20) / 2;  // 40
    EXPECT_EQ(up[0].x, 20);
    EXPECT_EQ(up[0].y, h + 100 + 10);
    EXPECT_EQ(up[500].x, 500 * 1000 / 1000 + 20);
    EXPECT_EQ(up[500].y, static_cast<int>(h * (1 - std::sin(500 * 3.1415927 * 0.001))) + 110);
    EXPECT_EQ(down[500].y, static_cast<int>(h * (1 + std::sin(500 * 3.1415927 * 0.001))) + 110);

    auto course = [](std::vector<int> stopFlags) {
        std::vector<CBusStation> pts;
        int i = 0;
        for (int f : stopFlags) {
            CBusStation s;
            s.stopFlag = static_cast<BYTE>(f);
            s.name = "站" + std::to_string(i);
            s.x = 40000000 + 3000 * i;
            s.y = 8000000;
            ++i;
            pts.push_back(s);
        }
        return pts;
    };
    // Up: stops counted without the last point; 4 stops -> step 250 from 999 back.
    auto marks = BusDiagram::StopMarks(course({1, 0, 1, 1, 1, 0}), true);
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[0].point, 4u);
    EXPECT_EQ(marks[0].arch, 999);
    EXPECT_EQ(marks[3].arch, 999 - 3 * 250);
    // No stops to count: no marks and no division by zero.
    EXPECT_TRUE(BusDiagram::StopMarks(course({0, 0, 1}), true).empty());
    EXPECT_TRUE(BusDiagram::StopMarks(course({0, 0}), false).empty());
    // Down: the mark that comes to r = 1000 mod count + step - 1 goes to point 1.
    auto downMarks = BusDiagram::StopMarks(course({1, 1, 1}), false);
    ASSERT_EQ(downMarks.size(), 3u);
    EXPECT_EQ(downMarks[0].arch, 999);
    EXPECT_EQ(downMarks[1].arch, 666);
    EXPECT_EQ(downMarks[2].arch, 1);

    // Placement: stops as the diagram paint lists them (from the last backwards).
    std::vector<CBusStation> stops;
    const auto pts = course({1, 1, 1});
    for (const auto& m : BusDiagram::StopMarks(pts, false)) {
        CBusStation s = pts[m.point];
        s.diagramIndex = m.arch;
        stops.push_back(s);
    }
    int point = -1;
    const double d = DistanceMeters(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
    const int e = 1000 / 2;
    EXPECT_TRUE(BusDiagram::PlaceBus(stops, true, 0, static_cast<int>(d / 2), &point));
    EXPECT_EQ(point, stops[2].diagramIndex + e - static_cast<int>(static_cast<int>(d / 2) / d * e));
    EXPECT_NEAR(point, stops[2].diagramIndex + e / 2, 1);
    EXPECT_TRUE(BusDiagram::PlaceBus(stops, true, 1, -1, &point));
    EXPECT_EQ(point, stops[1].diagramIndex);
    EXPECT_FALSE(BusDiagram::PlaceBus(stops, true, 3, -1, &point));   // index = number of stops
    EXPECT_FALSE(BusDiagram::PlaceBus(stops, true, 2, 100, &point));  // no next stop
    std::vector<CBusStation> one(stops.begin(), stops.begin() + 1);
    EXPECT_FALSE(BusDiagram::PlaceBus(one, true, 0, 10, &point));  // one stop: no spacing
    EXPECT_TRUE(BusDiagram::PlaceBus(one, true, 0, -1, &point));
}
