// Conversion between true GPS and the map control's offset coordinates.
#include "AreaSet.h"
#include "FakeMapWindow.h"
#include "PolygonShape.h"
#include "GbkText.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Equal arguments give equal vertices, so a test calls this again to get the unconverted original.
// Longitude grows by 4 units per vertex and latitude falls by 1, so a swapped axis or a shifted
// index shows up in a comparison.
std::unique_ptr<CPolygonShape> ShapeOf(int vertices, const char* name = "s") {
    auto shape = std::make_unique<CPolygonShape>();
    shape->m_strName = name;
    for (int i = 0; i < vertices; ++i) shape->AddPoint(43200000 + 4 * i, -10800000 - i);
    return shape;
}

// An empty shape succeeds without a call, and a full batch of 1000 is not followed by an empty
// one. The remainder goes in a batch of its own: 2500 vertices give 1000, 1000 and 500.
TEST(GpsConversion, BatchesOfAtMostOneThousandVertices) {
    const std::pair<int, std::vector<int>> cases[] = {
        {0, {}}, {1, {1}}, {1000, {1000}}, {1001, {1000, 1}}, {2500, {1000, 1000, 500}}};
    for (const auto& [count, batches] : cases) {
        CFakeMapWindow map;
        auto shape = ShapeOf(count);
        ASSERT_TRUE(shape->EncryptGps(map)) << count;
        EXPECT_EQ(map.m_batchSizes, batches) << count;
        ASSERT_EQ(shape->m_vertices.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(shape->m_vertices[i],
                      (Vertex{43200000 + 4 * i + CFakeMapWindow::kOffsetX, -10800000 - i + CFakeMapWindow::kOffsetY}))
                << i;
        }
        // Converting back with the same map must restore the exact integers, also across batch
        // borders.
        ASSERT_TRUE(shape->DecryptGps(map));
        EXPECT_EQ(shape->m_vertices, ShapeOf(count)->m_vertices);
    }
}

// A batch gets 21 tries in all. Twenty refusals leave one try that succeeds; with 21 the last try
// fails as well, and there is no 22nd call.
TEST(GpsConversion, TwentyRefusalsAreRetriedTheTwentyFirstFails) {
    CFakeMapWindow map;
    auto shape = ShapeOf(3);
    map.m_nFailuresToCome = 20;
    EXPECT_TRUE(shape->EncryptGps(map));
    EXPECT_EQ(map.m_nCalls, 21);

    CFakeMapWindow refusing;
    auto other = ShapeOf(3);
    refusing.m_nFailuresToCome = 21;
    EXPECT_FALSE(other->EncryptGps(refusing));
    EXPECT_EQ(refusing.m_nCalls, 21);
    EXPECT_EQ(other->m_vertices, ShapeOf(3)->m_vertices);  // nothing lost, nothing half-converted
}

TEST(GpsConversion, AFailedLaterBatchLeavesEveryVertexAsItWas) {
    // Succeeds for the first batch, then refuses 21 times.
    class CFailsSecondBatch : public CFakeMapWindow {
    public:
        BOOL EncryptGPSUseCache(const double* in, double* out, short count) override {
            // One call has been made when the second batch first arrives, so the refusals are set
            // up once. Retries see a higher count and use them up; testing for 1 or more would
            // refill them each time.
            if (m_nCalls == 1) m_nFailuresToCome = 21;
            return CFakeMapWindow::EncryptGPSUseCache(in, out, count);
        }
    } map;
    auto shape = ShapeOf(1500);
    // Batches of 1000 and 500: the first has converted by the time the second is given up, so its
    // results must not have reached the shape yet.
    EXPECT_FALSE(shape->EncryptGps(map));
    EXPECT_EQ(shape->m_vertices, ShapeOf(1500)->m_vertices);
}

// Records the wait dialog's steps.
class CRecordingProgress : public IProgressSink {
public:
    // A new step is logged with its text and range, a later position as a bare number, so the log
    // shows both kinds of call in order.
    void SetStep(const std::string& text, int position, int upper) override {
        m_log.push_back(text + " " + std::to_string(position) + "/" + std::to_string(upper));
    }
    void SetPos(int position) override { m_log.push_back(std::to_string(position)); }
    std::vector<std::string> m_log;
};

// Before a save, only shapes without an id or with the modified flag are converted; deleted shapes
// and those in a deleted area are left alone. The other direction takes every live shape, changed
// or not.
TEST(GpsConversion, SetsConvertLiveAreasAndASaveOnlyTheShapesItSends) {
    CAreaSet set;
    CArea* live = set.NewArea();
    live->AddShape(ShapeOf(1, "new"));  // no id: sent
    auto stored = ShapeOf(1, "stored");
    stored->m_strId = "5";
    live->AddShape(std::move(stored));  // unchanged: not sent
    auto changed = ShapeOf(1, "changed");
    changed->m_strId = "6";
    changed->m_bModified = true;
    live->AddShape(std::move(changed));  // sent
    auto deleted = ShapeOf(1, "deleted");
    deleted->m_nDeleted = 1;
    live->AddShape(std::move(deleted));
    CArea* gone = set.NewArea();
    gone->AddShape(ShapeOf(1, "in a deleted area"));
    gone->MarkDeleted();

    CFakeMapWindow map;
    CRecordingProgress progress;
    ASSERT_TRUE(set.DecryptAll(map, &progress));
    EXPECT_EQ(map.m_batchSizes, (std::vector<int>{1, 1}));
    const Vertex original = ShapeOf(1)->m_vertices[0];
    // Decrypting subtracts the offset: 43200000 - 3600 = 43196400 and -10800000 - 7200 =
    // -10807200.
    const Vertex converted{original.x - CFakeMapWindow::kOffsetX, original.y - CFakeMapWindow::kOffsetY};
    EXPECT_EQ(live->FindShape("new")->GetFirstPoint(), converted);
    EXPECT_EQ(live->FindShape("changed")->GetFirstPoint(), converted);
    EXPECT_EQ(live->FindShape("stored")->GetFirstPoint(), original);
    EXPECT_EQ(live->FindShape("deleted")->GetFirstPoint(), original);
    EXPECT_EQ(gone->FindShape("in a deleted area")->GetFirstPoint(), original);
    // The range is 3 although only two shapes are converted, so it is not the number of
    // conversions.
    EXPECT_EQ(progress.m_log, (std::vector<std::string>{"正在处理GPS经纬度，请稍候...... 1/3", "2", "3", "3"}));

    CFakeMapWindow encrypting;
    // A null progress sink is accepted.
    ASSERT_TRUE(set.EncryptAll(encrypting, nullptr));
    EXPECT_EQ(encrypting.m_batchSizes, (std::vector<int>{1, 1, 1}));  // every live shape
}

}  // namespace

// One unit is 1/360000 degree, too coarse for six decimals. The second vertex is sent as
// 121.200124, which is 43632044.64 units; whole units 44 and 45 at the end would print as
// 121.200122 and 121.200125. The text can only match if the shape keeps more than its integers.
TEST(GpsConversion, VerticesNotMovedAreSavedAsTheyWereRead) {
    // A polygon of 500 vertices as the service sends it, converted after the
    // download, a vertex put in before the second, converted back for the save.
    std::string element = "<polygon><polygonID>9</polygonID><polygonName>多边形0</polygonName><Type>Polygon</Type>"
                          "<points><count>500</count>";
    std::vector<std::pair<std::string, std::string>> sent;
    for (int i = 0; i < 500; ++i) {
        char x[32], y[32];
        std::snprintf(x, sizeof x, "%.6f", 121.2 + i * 0.0001237);
        std::snprintf(y, sizeof y, "%.6f", 31.1 + i * 0.0000571);
        sent.emplace_back(x, y);
        element += StrFormat("<p%d_x>%s</p%d_x><p%d_y>%s</p%d_y>", i + 1, x, i + 1, i + 1, y, i + 1);
    }
    element += "</points></polygon>";
    CPolygonShape shape;
    shape.ReadXml(element);
    CFakeMapWindow map;
    ASSERT_TRUE(shape.EncryptGps(map));
    // Every later vertex moves up one place, so whatever the shape remembers of the text read must
    // follow its vertex and not the old index.
    shape.m_vertices.insert(shape.m_vertices.begin() + 1, Vertex{43632000, 11196000});
    shape.m_bModified = true;
    ASSERT_TRUE(shape.DecryptGps(map));
    const std::string written = shape.WriteXml();
    for (int i = 0; i < 500; ++i) {
        // Numbering in the XML starts at 1 and the new vertex takes number 2: vertex 0 stays 1,
        // vertex 1 becomes 3, vertex 499 becomes 501.
        const int at = i == 0 ? 1 : i + 2;
        const std::string line = StrFormat("<p%d_x>%s</p%d_x><p%d_y>%s</p%d_y>\r\n", at, sent[i].first.c_str(), at, at,
                                           sent[i].second.c_str(), at);
        ASSERT_NE(written.find(line), std::string::npos) << "vertex " << i << " was sent as " << sent[i].first << ", "
                                                         << sent[i].second;
    }
    // Converting back takes the new vertex to 43628400 and 11188800 units, about 121.19 and 31.08
    // degrees.
    EXPECT_NE(written.find("<p2_x>121.190001</p2_x><p2_y>31.080000</p2_y>"), std::string::npos)
        << "the new vertex is written from its integers";
}
