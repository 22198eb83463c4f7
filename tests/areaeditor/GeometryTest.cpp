// Shapes on the map: hit tests, drags and the vertex commands. The fake map window
// shows 100 units per pixel.
#include "AreaSet.h"
#include "FakeMapWindow.h"
#include "PointShape.h"

#include <gtest/gtest.h>

namespace {

using Vertices = std::vector<Vertex>;

// The shape belongs to no area yet, and the caller owns it. Vertices are in map units, so 100 of
// them make one pixel of the fake window.
std::unique_ptr<CPolygonShape> MakeShape(const char* type, Vertices vertices, const char* name = "s") {
    auto shape = std::make_unique<CPolygonShape>(type);
    shape->m_strName = name;
    shape->m_vertices = std::move(vertices);
    return shape;
}

// An area set whose current area holds one current shape.
struct EditFixture {
    CAreaSet set;
    CFakeMapWindow map;
    CPolygonShape* shape = nullptr;

    // The vertex commands reach a shape through the current area and its current shape, so both
    // are set up here. The raw pointer and a copy of the name are taken before the move, because s
    // is null afterwards. The pointer stays usable as long as the set keeps the shape.
    explicit EditFixture(std::unique_ptr<CPolygonShape> s) {
        shape = s.get();
        CArea* area = set.NewArea();
        std::string name = s->m_strName;
        area->AddShape(std::move(s));
        area->SelectShape(name);
    }
    // Hovers the mouse over the view point of a vertex.
    void HoverOver(Vertex v) { set.UpdateVertexHover(map, map.ToView(v.x, v.y)); }
};

// One vertex command on one shape. The hovered value has to match a vertex in the before list, or
// there is nothing for the command to act on.
struct EditCase {
    const char* name;
    const char* type;
    Vertices before;
    Vertex hovered;
    int command;  // 1 after, 2 before, 3 delete
    Vertices after;
};

TEST(VertexCommands, InsertAndDeleteAroundTheHoveredVertex) {
    // An inserted vertex lies halfway between the hovered one and its neighbour. At the ends, a
    // Polygon or Rectangle takes the neighbour across the closing edge: after (1000, 1000) comes
    // (0, 0), which gives (500, 500). A Line has no such edge, and neither has the lower-case
    // "polygon", so those rows expect the list unchanged.
    const EditCase cases[] = {
        {"after, middle", "Polygon", {{0, 0}, {1000, 0}, {1000, 1000}}, {1000, 0}, 1,
         {{0, 0}, {1000, 0}, {1000, 500}, {1000, 1000}}},
        {"after the last of a polygon closes the ring", "Polygon", {{0, 0}, {1000, 0}, {1000, 1000}}, {1000, 1000}, 1,
         {{0, 0}, {1000, 0}, {1000, 1000}, {500, 500}}},
        {"after the last of a line does nothing", "Line", {{0, 0}, {1000, 0}}, {1000, 0}, 1, {{0, 0}, {1000, 0}}},
        {"before the first of a line does nothing", "Line", {{0, 0}, {1000, 0}}, {0, 0}, 2, {{0, 0}, {1000, 0}}},
        {"before the first of a rectangle uses the last", "Rectangle",
         {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}}, {0, 0}, 2,
         {{500, 0}, {0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}}},
        {"type compared exactly around the end", "polygon", {{0, 0}, {1000, 0}}, {1000, 0}, 1, {{0, 0}, {1000, 0}}},
        {"midpoint truncates toward zero", "Polygon", {{-300, -100}, {0, 0}}, {0, 0}, 2,
         {{-300, -100}, {-150, -50}, {0, 0}}},
        {"delete", "Polygon", {{0, 0}, {1000, 0}, {1000, 1000}}, {1000, 0}, 3, {{0, 0}, {1000, 1000}}},
        {"delete the last vertex empties the shape", "Polygon", {{500, 500}}, {500, 500}, 3, {}},
    };
    for (const EditCase& c : cases) {
        EditFixture f(MakeShape(c.type, c.before));
        f.HoverOver(c.hovered);
        // Without a hover the commands do nothing, and the rows that expect no change would pass
        // for the wrong reason.
        ASSERT_TRUE(f.set.IsHovering()) << c.name;
        if (c.command == 1) f.set.InsertVertexAfter(f.map);
        if (c.command == 2) f.set.InsertVertexBefore(f.map);
        if (c.command == 3) f.set.DeleteVertex(f.map);
        EXPECT_EQ(f.shape->m_vertices, c.after) << c.name;
        // The shape's flag goes up only when the vertex list really changed; a refused insert
        // leaves it down.
        EXPECT_EQ(f.shape->m_bModified, c.after != c.before) << c.name;
        // The hover outlasts the command, even a delete that removed the hovered vertex or emptied
        // the shape.
        EXPECT_TRUE(f.set.IsHovering()) << c.name;
        // The commands mark the shape alone; the flag of the whole set is separate and stays down.
        EXPECT_FALSE(f.set.IsModified()) << c.name;
    }
}

// Half of -3 is -1.5, and integer division drops the fraction to give -1. Rounding down, as a
// right shift does, would give -2.
TEST(VertexCommands, MidpointOfMinusThreeAndZeroIsMinusOne) {
    // Both vertices fall on view pixel (0, 0); the last one hit stays hovered.
    EditFixture f(MakeShape("Line", {{-3, 0}, {0, 0}}));
    f.HoverOver({0, 0});
    // This has to be the second vertex: inserting before the first vertex of a line does nothing.
    EXPECT_EQ(f.set.GetHoveredVertex(), (Vertex{0, 0}));
    f.set.InsertVertexBefore(f.map);
    EXPECT_EQ(f.shape->m_vertices, (Vertices{{-3, 0}, {-1, 0}, {0, 0}}));
}

// The square around a vertex runs from 3 pixels before it up to, but not including, 3 pixels after
// it. The vertex at pixel (10, 10) is therefore hit for x from 7 to 12, while 13 misses.
TEST(VertexCommands, HoverSquareIncludesThreePixelsLeftButNotThreeRight) {
    EditFixture f(MakeShape("Polygon", {{1000, 1000}, {5000, 5000}}));
    f.set.UpdateVertexHover(f.map, {13, 10});
    EXPECT_FALSE(f.set.IsHovering());
    f.set.UpdateVertexHover(f.map, {7, 10});
    EXPECT_TRUE(f.set.IsHovering());
    // The mark is drawn at the vertex's own pixel, not at the mouse position (7, 10).
    EXPECT_EQ(f.map.m_hoverMarks, (std::vector<ViewPoint>{{10, 10}}));
    f.set.UpdateVertexHover(f.map, {12, 12});  // still inside: nothing happens
    EXPECT_EQ(f.map.m_nInvalidated, 0);
    f.set.UpdateVertexHover(f.map, {30, 30});  // left: the mark is erased
    EXPECT_FALSE(f.set.IsHovering());
    EXPECT_EQ(f.map.m_nInvalidated, 1);
    // Without a hover the commands do nothing.
    f.set.DeleteVertex(f.map);
    EXPECT_EQ(f.shape->m_vertices.size(), 2u);
}

// A degree is 360000 map units, so 121.5 becomes 43740000 and -31.25 becomes -11250000. The dialog
// is offered the present position in degrees.
TEST(VertexCommands, EditVertexTakesTheTypedDegrees) {
    EditFixture f(MakeShape("Polygon", {{43200000 / 1000, 0}, {1000, 1000}}));
    f.HoverOver({1000, 1000});
    // A cancelled dialog has still been shown the values, but neither the vertex nor the modified
    // flag changes.
    f.map.m_bInputOk = false;
    f.set.EditVertex(f.map);
    EXPECT_EQ(f.map.m_inputShown, (std::vector<double>{1000 / 360000.0, 1000 / 360000.0}));
    EXPECT_FALSE(f.shape->m_bModified);
    f.map.m_bInputOk = true;
    f.map.m_inputResult[0] = 121.5;
    f.map.m_inputResult[1] = -31.25;
    // No new hover is needed, since the cancelled edit kept the old one.
    f.set.EditVertex(f.map);
    EXPECT_EQ(f.shape->m_vertices[1], (Vertex{43740000, -11250000}));
    EXPECT_TRUE(f.shape->m_bModified);
}

TEST(VertexCommands, DeletingBelowFourCornersLeavesARectangleDraggableWithoutCrash) {
    EditFixture f(MakeShape("Rectangle", {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}}));
    f.HoverOver({1000, 1000});
    f.set.DeleteVertex(f.map);
    f.HoverOver({1000, 0});
    f.set.DeleteVertex(f.map);
    ASSERT_EQ(f.shape->m_vertices.size(), 2u);
    // Only (0, 0) and (0, 1000) are left, so there is no opposite corner to hold on to. The drag
    // then moves just the selected vertex, to pixel (20, 20), which is (2000, 2000).
    f.shape->m_nSelectedVertex = 1;
    f.shape->DragTo({20, 20}, 1, f.map);
    EXPECT_EQ(f.shape->m_vertices, (Vertices{{0, 0}, {2000, 2000}}));
}

struct DragCase {
    const char* name;
    const char* type;
    Vertices before;
    // Index into the vertex list, or -1 for no selected vertex.
    int selected;
    ViewPoint to;
    // 1 drags the selected vertex, 2 the whole shape.
    int how;
    Vertices after;
};

TEST(Dragging, VertexAndShapeDragsByType) {
    // The rectangle from view points (10, 10) and (50, 40), corners in drawing order.
    const Vertices rect{{1000, 1000}, {1000, 4000}, {5000, 4000}, {5000, 1000}};
    // Dragging rectangle corner 0 to (0, 0) gives corner 1 the new x and corner 3 the new y, while
    // corner 2 stays. In the line row the first vertex moves by (1000, 2000): (0, 1000) shared its
    // x and follows in y to (0, 3000), (1000, 0) shared its y and follows in x to (2000, 0), and
    // (500, 500) shared neither and stays. A whole-shape drag adds the selected vertex's offset to
    // every vertex.
    const DragCase cases[] = {
        {"rectangle corner 0 keeps corner 2", "Rectangle", rect, 0, {0, 0}, 1,
         {{0, 0}, {0, 4000}, {5000, 4000}, {5000, 0}}},
        {"rectangle corner 1", "Rectangle", rect, 1, {0, 60}, 1, {{0, 1000}, {0, 6000}, {5000, 6000}, {5000, 1000}}},
        {"rectangle corner 3", "rectangle", rect, 3, {70, 0}, 1, {{1000, 0}, {1000, 4000}, {7000, 4000}, {7000, 0}}},
        {"rectangle with an inserted fifth vertex uses corners 0 to 3", "Rectangle",
         {{1000, 1000}, {1000, 4000}, {5000, 4000}, {5000, 1000}, {3000, 1000}}, 4, {30, 0}, 1,
         {{5000, 0}, {3000, 4000}, {5000, 4000}, {5000, 0}, {3000, 0}}},
        {"polygon moves only the vertex", "Polygon", {{0, 0}, {1000, 0}, {0, 1000}}, 1, {20, 20}, 1,
         {{0, 0}, {2000, 2000}, {0, 1000}}},
        {"line moves vertices in line with the old position", "Line", {{0, 0}, {0, 1000}, {1000, 0}, {500, 500}}, 0,
         {10, 20}, 1, {{1000, 2000}, {0, 3000}, {2000, 0}, {500, 500}}},
        {"whole shape follows the selected vertex", "Polygon", {{0, 0}, {1000, 0}, {0, 1000}}, 1, {20, 10}, 2,
         {{1000, 1000}, {2000, 1000}, {1000, 2000}}},
        {"no selected vertex: nothing moves", "Polygon", {{0, 0}, {1000, 0}}, -1, {20, 10}, 1, {{0, 0}, {1000, 0}}},
        {"no selected vertex: the shape stays", "Polygon", {{0, 0}, {1000, 0}}, -1, {20, 10}, 2, {{0, 0}, {1000, 0}}},
    };
    CFakeMapWindow map;
    for (const DragCase& c : cases) {
        auto shape = MakeShape(c.type, c.before);
        shape->m_nSelectedVertex = c.selected;
        shape->DragTo(c.to, c.how, map);
        EXPECT_EQ(shape->m_vertices, c.after) << c.name;
        // The flag is expected in every row, including those without a selected vertex, where
        // nothing moves.
        EXPECT_TRUE(shape->m_bModified) << c.name;
    }
    // A point has a single vertex, so both kinds of drag put it at the target: pixel (3, 4) is
    // (300, 400). No vertex is selected beforehand.
    for (int how : {1, 2}) {
        CPointShape point;
        point.AddPoint(5, 5);
        point.DragTo({3, 4}, how, map);
        EXPECT_EQ(point.m_vertices, (Vertices{{300, 400}}));
        EXPECT_TRUE(point.m_bModified);
    }
}

TEST(HitTests, RectanglesAreNormalisedAndHalfOpen) {
    CFakeMapWindow map;
    auto shape = MakeShape("Polygon", {{1000, 1000}, {2000, 2000}});
    shape->HitTestRect({23, 23, 17, 17}, map);  // reversed corners around (20, 20)
    EXPECT_EQ(shape->m_nSelected, 1);
    EXPECT_EQ(shape->m_nSelectedVertex, 1);
    shape->HitTestRect({0, 0, 10, 10}, map);  // (10, 10) lies on the open edge
    EXPECT_EQ(shape->m_nSelected, 0);
    EXPECT_EQ(shape->m_nSelectedVertex, 1);  // kept by a miss
    shape->HitTestVertex({0, 0, 10, 10}, map);
    EXPECT_EQ(shape->m_nSelectedVertex, -1);  // cleared by a vertex test

    CPointShape point;
    point.AddPoint(1000, 1000);
    point.HitTestRect({7, 7, 13, 13}, map);
    EXPECT_EQ(point.m_nSelected, 1);
    // The left edge at 11 already lies past the point's pixel 10.
    point.HitTestRect({11, 11, 13, 13}, map);
    EXPECT_EQ(point.m_nSelected, 0);
}

TEST(HitTests, AreaPicksShapesThatAreNotDeleted) {
    CFakeMapWindow map;
    CArea area;
    area.AddShape(MakeShape("Polygon", {{1000, 1000}}, "a"));
    area.AddShape(MakeShape("Polygon", {{1000, 1000}}, "b"));
    // Both shapes lie under the same pixel, so only the deleted mark can decide between them.
    area.FindShape("a")->m_nDeleted = 1;
    EXPECT_TRUE(area.HitTestShapes(7, 7, 13, 13, map));
    EXPECT_EQ(area.GetCurrentShape(), area.FindShape("b"));
    EXPECT_TRUE(area.HitTestVertices({7, 7, 13, 13}, map));
    EXPECT_EQ(area.GetDraggedShape(), area.FindShape("b"));
    EXPECT_FALSE(area.HitTestShapes(50, 50, 60, 60, map));
    EXPECT_EQ(area.GetCurrentShape(), nullptr);
    EXPECT_EQ(area.GetDraggedShape(), area.FindShape("b"));  // the last vertex hit stays
    // Delete key: the selected shapes are marked deleted.
    area.HitTestShapes(7, 7, 13, 13, map);
    area.DeleteSelectedShapes();
    // Deleting only marks the shape: it can still be found by name.
    EXPECT_EQ(area.FindShape("b")->m_nDeleted, 1);
}

TEST(HitTests, EmptyShapeHasOriginAsFirstPoint) {
    CPolygonShape shape;
    // With no vertices there is nothing to read, so both getters fall back to the origin. The
    // result looks the same as for a shape that really starts at (0, 0).
    EXPECT_EQ(shape.GetFirstPoint(), (Vertex{0, 0}));
    EXPECT_EQ(shape.GetLastPoint(), (Vertex{0, 0}));
}

}  // namespace
