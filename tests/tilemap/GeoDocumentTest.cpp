/*
 * Exercises the drawing document without a window: objects are filled with points, then probed by
 * hit tests, merges, deletion, saving and loading. AddAt derives longitude and latitude from pixel
 * positions, so both coordinates of a point agree. The same kind numbers select an object in
 * GetObject and stand in the second field of a saved line. The document's HitTest answers from a
 * canvas, so the tests call DrawHitCanvas again after adding points; HitTestPoint on a single
 * object needs no canvas but may insert a point.
 */
#include "GeoArea.h"
#include "GeoDocument.h"
#include "GeoLabelText.h"
#include "GeoLine.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {
CMapProjection g_projection;

void AddAt(CGeoObject* o, LONG x, LONG y, const std::string& label = "") {
    o->AddPoint(label, x, y, g_projection.getLngbyX(x), g_projection.getLatbyY(y), 0);
}
}  // namespace

TEST(GeoDocument, StartsWithMarksAndMeasurement) {
    CGeoDocument doc;
    // The mark set and the measurement are there from the start at indexes 0 and 1, so the first
    // line or area lands at index 2.
    ASSERT_EQ(doc.GetObjectCount(), 2);
    EXPECT_EQ(doc.GetObjectAt(0)->GetKind(), CGeoObject::kMarkSet);
    EXPECT_EQ(doc.GetObjectAt(1)->GetKind(), CGeoObject::kMeasure);
    EXPECT_FALSE(doc.HasDrawnObjects());
    // Asking for kind 3 or 4 adds an empty object, while the unknown kind 9 yields null and adds
    // nothing: 2 + 2 = 4.
    CGeoObject* line = doc.GetObject(3);
    EXPECT_EQ(line->GetKind(), 3);
    EXPECT_EQ(doc.GetObject(4)->GetKind(), 4);
    EXPECT_EQ(doc.GetObject(9), nullptr);
    EXPECT_EQ(doc.GetObjectCount(), 4);
    // Empty objects do not count as drawn, and neither does a measurement that has points; the
    // first point of the line does.
    EXPECT_FALSE(doc.HasDrawnObjects());
    AddAt(doc.Measure(), 0, 0);
    EXPECT_FALSE(doc.HasDrawnObjects());
    AddAt(line, 0, 0);
    EXPECT_TRUE(doc.HasDrawnObjects());
    // The measurement restarts only when empty.
    doc.Measure()->SetDrawing(false);
    // The measurement still holds a point here, so this call leaves it finished; after Clean has
    // emptied it, the same call sets it drawing again.
    doc.GetObject(1);
    EXPECT_FALSE(doc.Measure()->IsDrawing());
    doc.Clean();
    EXPECT_EQ(doc.GetObjectCount(), 2);
    EXPECT_EQ(doc.Measure()->GetPointCount(), 0);
    doc.GetObject(1);
    EXPECT_TRUE(doc.Measure()->IsDrawing());
}

TEST(GeoDocument, HitCanvasFindsTheObjectUnderAPoint) {
    CGeoDocument doc;
    doc.DrawHitCanvas(400, 300, 0, 0, 0);
    for (int y = 0; y < 300; y += 13)
        for (int x = 0; x < 400; x += 17) ASSERT_EQ(doc.HitTest(x, y), nullptr);
    AddAt(doc.MarkSet(), 50, 100);
    CGeoObject* line = doc.GetObject(3);
    AddAt(line, 200, 100);
    AddAt(line, 300, 100);
    CGeoObject* area = doc.GetObject(4);
    // At zoom 1 map positions halve on the view.
    doc.DrawHitCanvas(400, 300, 0, 0, 1);
    // The mark at 50, 100 now lies at 25, 50, and the probe is ten pixels above it. The next
    // probe, which would hit the pin at zoom 0, misses.
    EXPECT_EQ(doc.HitTest(25, 40), doc.MarkSet());
    EXPECT_EQ(doc.HitTest(50, 80), nullptr);
    doc.DrawHitCanvas(400, 300, 0, 0, 0);
    EXPECT_EQ(doc.HitTest(50, 100 - 20), doc.MarkSet());   // the pin's area above the mark
    EXPECT_EQ(doc.HitTest(50, 100 + 6), nullptr);
    EXPECT_EQ(doc.HitTest(200, 100), line);                // a vertex
    EXPECT_EQ(doc.HitTest(250, 103), line);                // the midpoint handle
    // 225 is 25 pixels from both the vertex at 200 and the midpoint at 250, out of reach of either
    // handle.
    EXPECT_EQ(doc.HitTest(225, 100), nullptr);             // the segment itself is not painted
    AddAt(area, 100, 200);
    AddAt(area, 200, 200);
    AddAt(area, 150, 260);
    doc.DrawHitCanvas(400, 300, 0, 0, 0);
    // The midpoint of the last vertex 150, 260 and the first 100, 200 is 125, 230; a line would
    // have no handle there.
    EXPECT_EQ(doc.HitTest(125, 230), area);  // the closing midpoint of the area
    // Later objects lie over earlier ones.
    AddAt(area, 200, 100);
    doc.DrawHitCanvas(400, 300, 0, 0, 0);
    // The area's new vertex sits exactly on the line's first one, so both paint this pixel and the
    // area, created later, wins.
    EXPECT_EQ(doc.HitTest(200, 100), area);
}

TEST(GeoDocument, PickingInsertsAtMidpointsAndMergesOnRelease) {
    CGeoLine line;
    AddAt(&line, 0, 0);
    AddAt(&line, 100, 0);
    AddAt(&line, 200, 0);
    // Near a vertex: the vertex.
    EXPECT_EQ(line.HitTestPoint(105, 3, 0, 0, 0), line.GetPoint(1));
    // Halfway between two vertices: a new point there.
    CGeoPoint* inserted = line.HitTestPoint(50, 2, 0, 1.5, 2.5);
    // This hit test changes the line: the midpoint of 0 and 100 is 50, and a point is inserted
    // there, selected, and given the passed 1.5 as its longitude.
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(line.GetPointCount(), 4);
    EXPECT_EQ(line.GetPoint(1), inserted);
    EXPECT_EQ(line.GetSelectedPoint(), inserted);
    EXPECT_EQ(inserted->longitude, 1.5);
    // Far from everything: none, and the selection stays.
    EXPECT_EQ(line.HitTestPoint(50, 40, 0, 0, 0), nullptr);
    EXPECT_EQ(line.GetSelectedPoint(), inserted);
    // Dropped within 8 pixels of its neighbour: the neighbour goes.
    inserted->X = 95;
    // The release works on the selected point. At 95 it is 5 pixels from the vertex at 100, so
    // that vertex is removed, the dragged one keeps index 1, and the selection moves to the last
    // point.
    line.OnRelease(0);
    EXPECT_EQ(line.GetPointCount(), 3);
    EXPECT_EQ(line.GetPoint(1), inserted);
    EXPECT_EQ(line.GetSelectedPoint(), line.GetLastPoint());

    CGeoArea area;
    AddAt(&area, 0, 0);
    AddAt(&area, 100, 0);
    AddAt(&area, 100, 100);
    AddAt(&area, 50, 200);
    // The closing pair (last, first) inserts at the head.
    CGeoPoint* head = area.HitTestPoint(25, 100, 0, 0, 0);
    // The last vertex 50, 200 and the first 0, 0 meet halfway at 25, 100.
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(area.GetPoint(0), head);
    // The last vertex dragged onto the first: the first goes.
    CGeoArea closing;
    AddAt(&closing, 0, 0);
    AddAt(&closing, 100, 0);
    AddAt(&closing, 100, 100);
    AddAt(&closing, 60, 60);
    // The vertex has to be selected before the release, as a real drag would leave it. Moved to 4,
    // 3 it is 5 pixels from 0, 0, so the old second vertex with X 100 becomes the first.
    closing.SetSelectedPoint(closing.GetLastPoint());
    closing.GetLastPoint()->X = 4;
    closing.GetLastPoint()->Y = 3;
    closing.OnRelease(0);
    EXPECT_EQ(closing.GetPointCount(), 3);
    EXPECT_EQ(closing.GetPoint(0)->X, 100);

    CGeoMarkSet marks;
    AddAt(&marks, 100, 100);
    // A mark is picked by the pin drawn above its position: 20 pixels up hits, 10 pixels down does
    // not.
    EXPECT_EQ(marks.HitTestPoint(100, 80, 0, 0, 0), marks.GetPoint(0));
    EXPECT_EQ(marks.HitTestPoint(100, 110, 0, 0, 0), nullptr);
}

TEST(GeoDocument, DeleteIcons) {
    CGeoDocument doc;
    AddAt(doc.MarkSet(), 100, 100);
    AddAt(doc.MarkSet(), 300, 100);
    CGeoObject* line = doc.GetObject(3);
    AddAt(line, 0, 0);
    AddAt(line, 50, 50);
    AddAt(doc.Measure(), 10, 10);

    std::unique_ptr<CGeoObject> removed;
    // A mark goes through its delete icon only when selected.
    EXPECT_EQ(doc.TryDelete(100, 70, 0, doc.MarkSet(), &removed), nullptr);
    doc.MarkSet()->SetSelectedPoint(doc.MarkSet()->GetPoint(0));
    // The icon is hit 30 pixels above the mark. Only that mark leaves the set, and the selection
    // is cleared because it pointed to the mark just deleted.
    EXPECT_EQ(doc.TryDelete(100, 70, 0, doc.MarkSet(), &removed), doc.MarkSet());
    EXPECT_EQ(doc.MarkSet()->GetPointCount(), 1);
    EXPECT_EQ(doc.MarkSet()->GetSelectedPoint(), nullptr);
    // The measurement stays in the list.
    EXPECT_EQ(doc.TryDelete(10, -5, 0, doc.Measure(), &removed), doc.Measure());
    EXPECT_EQ(doc.GetObjectCount(), 3);
    // A line is taken out and handed over.
    EXPECT_EQ(doc.TryDelete(50, 20, 0, line, &removed), nullptr);
    // For lines the icon sits lower than for marks: 15 pixels above the last point at 50, 50 hits,
    // 30 pixels misses. Ownership passes to removed, which keeps the line pointer valid for the
    // comparison below.
    EXPECT_EQ(doc.TryDelete(50, 35, 0, line, &removed), line);
    EXPECT_EQ(removed.get(), line);
    EXPECT_EQ(doc.GetObjectCount(), 2);
}

TEST(GeoDocument, MeasurementLabels) {
    CGeoMeasure m;
    m.AddPoint("", 0, 0, 121.0, 31.0, 0);
    // About 1500 m east along the parallel.
    m.AddPoint("", 0, 0, 121.0 + 1500.0 / (111319.49 * std::cos(31.0 * 3.14159265358979 / 180)), 31.0, 0);
    // Both pixel positions are 0, so the distance can come only from longitude and latitude. The
    // offset above was divided by the cosine of 31 degrees because a degree of longitude shrinks
    // by that factor.
    m.UpdateDistances();
    EXPECT_EQ(m.GetPoint(0)->label, "0米");
    EXPECT_NEAR(m.GetPoint(1)->distance, 1500, 1);
    EXPECT_EQ(m.GetPoint(1)->label, "1.50公里");
    // 999 is still written in whole metres, while 1500 and 12345 become kilometres with two
    // decimals.
    EXPECT_EQ(CGeoMeasure::DistanceLabel(999), "999米");
    EXPECT_EQ(CGeoMeasure::DistanceLabel(12345), "12.35公里");
}

TEST(GeoDocument, SavesTheStatedLines) {
    TempFolder tmp;
    CGeoDocument doc;
    doc.MarkSet()->AddPoint("甲", 0, 0, 121.5, 31.25, 0);
    doc.MarkSet()->AddPoint("", 0, 0, 121.6, 31.3, 0);
    doc.MarkSet()->AddPoint("C", 0, 0, 120.0, 30.0, 0);
    CGeoObject* line = doc.GetObject(3);
    line->AddPoint("", 0, 0, 116.4, 39.9, 0);
    line->AddPoint("A", 0, 0, 116.5, 40.0, 0);
    doc.Measure()->AddPoint("", 0, 0, 1, 1, 0);
    ASSERT_TRUE(doc.Save(tmp.File("d.geo")));
    // Each row holds the point's index, the kind, longitude, latitude and label. Marks keep their
    // own labels, but both line rows carry the last point's "A", although the first point has
    // none. The measurement is not written.
    EXPECT_EQ(tmp.Read("d.geo"),
              "0,2,121.500000,31.250000,甲\r\n"
              "1,2,121.600000,31.300000,\r\n"
              "2,2,120.000000,30.000000,C\r\n"
              "0,3,116.400000,39.900000,A\r\n"
              "1,3,116.500000,40.000000,A\r\n");
}

TEST(GeoDocument, RoundTripKeepsEverythingIncludingAwkwardLabels) {
    TempFolder tmp;
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that was
    // returned.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where it exists, "%f" would write commas
    CGeoDocument doc;
    // "\x95\x5C" is a GBK character whose second byte is a backslash.
    const std::string labels[] = {"a,b", "line\r\nbreak", "back\\slash", "\x95\x5C,x", "\\c"};
    for (const std::string& l : labels) doc.MarkSet()->AddPoint(l, 0, 0, 121.25, 31.125, 0);
    CGeoObject* area = doc.GetObject(4);
    area->AddPoint("", 0, 0, 100.5, 25.5, 0);
    area->AddPoint("", 0, 0, 101.5, 25.5, 0);
    area->AddPoint("区,域", 0, 0, 101.0, 26.5, 0);
    ASSERT_TRUE(doc.Save(tmp.File("r.geo")));
    ASSERT_TRUE(doc.Save(tmp.File("r.geo")));  // replacing an existing file

    CGeoDocument back;
    // The foreign locale is still set here, so reading numbers is covered as well as writing them.
    ASSERT_TRUE(back.Load(tmp.File("r.geo"), g_projection));
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(back.MarkSet()->GetPointCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(back.MarkSet()->GetPoint(i)->label, labels[i]) << i;
        EXPECT_DOUBLE_EQ(back.MarkSet()->GetPoint(i)->longitude, 121.25);
        EXPECT_EQ(back.MarkSet()->GetPoint(i)->X, g_projection.getXbyLng(121.25));
        EXPECT_EQ(back.MarkSet()->GetPoint(i)->Y, g_projection.getYbyLat(31.125));
    }
    ASSERT_EQ(back.GetObjectCount(), 3);
    CGeoObject* a = back.GetObjectAt(2);
    EXPECT_EQ(a->GetKind(), 4);
    EXPECT_EQ(a->GetPointCount(), 3);
    EXPECT_FALSE(a->IsDrawing());
    EXPECT_EQ(a->GetLastPoint()->label, "区,域");
    // Only the last point was labelled before saving; the first has the label now because it was
    // written on every row of the area.
    EXPECT_EQ(a->GetPoint(0)->label, "区,域");
}

TEST(GeoDocument, LoadFollowsTheLineRules) {
    CGeoDocument doc;
    const std::string text =
        "1,3,116.0,40.0,ignored: nothing started yet\r\n"
        "0,3,116.1,40.1,L\r\n"
        "1,3,116.2,40.2,L\r\n"
        "0,1,116.3,40.3,a measurement line joins the object being read\r\n"
        "0,2,120.0,30.0,mark\r\n"
        "1,3,116.4,40.4,L\r\n"
        "short,line\r\n"
        "\r\n"
        "0,4,abc,xyz,no numbers read as 0\r\n" +
        std::string(1500, 'x') + "\r\n";
    // The first row is dropped. The line then collects 116.1, 116.2, 116.3 and 116.4: the mark row
    // in between goes to the mark set without ending the line. The short, empty and overlong rows
    // add nothing.
    ASSERT_TRUE(doc.LoadText(text, g_projection));
    ASSERT_EQ(doc.GetObjectCount(), 4);
    CGeoObject* line = doc.GetObjectAt(2);
    EXPECT_EQ(line->GetKind(), 3);
    EXPECT_EQ(line->GetPointCount(), 4);
    EXPECT_DOUBLE_EQ(line->GetPoint(0)->longitude, 116.1);
    EXPECT_EQ(doc.MarkSet()->GetPointCount(), 1);
    CGeoObject* area = doc.GetObjectAt(3);
    EXPECT_EQ(area->GetPointCount(), 1);
    EXPECT_EQ(area->GetPoint(0)->longitude, 0.0);
    CGeoDocument none;
    EXPECT_FALSE(none.Load("/nonexistent/x.geo", g_projection));
}

TEST(GeoLabelText, EscapesStepOverDoubleByteCharacters) {
    EXPECT_EQ(geolabel::Escape("a,b\\c\r\n"), "a\\cb\\\\c\\r\\n");
    EXPECT_EQ(geolabel::Escape("\x95\x5C"), "\x95\x5C");
    // The literal is split because a "c" directly after \x5C would be read as another hex digit.
    EXPECT_EQ(geolabel::Unescape("\x95\x5C" "c"), "\x95\x5C" "c");
    const auto f = geolabel::SplitFields("1,2,\x95\x5C,\\c\r\n");
    // Six entries come back although the row has four values, and they are still escaped, as f[3]
    // shows.
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[2], "\x95\x5C");
    EXPECT_EQ(f[3], "\\c");
}
