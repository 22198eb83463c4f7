/*
 * Feeds mouse and key events to an edit state, then checks which shapes reached the area set and
 * what was asked of the window. The fake host takes coordinates and conversions from
 * CFakeMapWindow and notes the calls the tests count, such as pans, menus and redraws. At 1 pixel
 * for 100 units, a press at (200, 150) has to give the vertex (20000, 15000). A shape that is
 * filed puts the state back into select mode, so a test that draws again must set the mode first.
 */
#include "AreaEditState.h"
#include "AreaSet.h"
#include "FakeMapWindow.h"
#include "PolygonShape.h"
#include "WinMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The window's side over the tests' transform (1 pixel = 100 units): what was panned,
// drawn on the window, and asked of the tree and the menu.
class CFakeEditHost : public CFakeMapWindow, public IAreaEditHost {
public:
    // A function inherited from CFakeMapWindow cannot override one declared by the other base, so
    // these calls are forwarded by hand. The qualified name matters: without it the override would
    // call itself without end.
    ViewPoint ToView(int x, int y) override { return CFakeMapWindow::ToView(x, y); }
    Vertex FromView(int vx, int vy) override { return CFakeMapWindow::FromView(vx, vy); }
    BOOL EncryptGPSUseCache(const double* in, double* out, short n) override {
        return CFakeMapWindow::EncryptGPSUseCache(in, out, n);
    }
    BOOL DecryptGPSUseCache(const double* in, double* out, short n) override {
        return CFakeMapWindow::DecryptGPSUseCache(in, out, n);
    }
    void Invalidate() override { CFakeMapWindow::Invalidate(); }
    void DrawHoverMark(ViewPoint c) override { CFakeMapWindow::DrawHoverMark(c); }
    BOOL InputCoordinate(double& lng, double& lat) override { return CFakeMapWindow::InputCoordinate(lng, lat); }

    void Move(short dx, short dy) override { moves.push_back({dx, dy}); }
    // Begin and follow-up share one counter, so a test sees only their sum.
    void BeginDragRect(ViewPoint) override { ++dragRects; }
    void DragRectTo(ViewPoint, ViewPoint) override { ++dragRects; }
    void InvertLine(ViewPoint, ViewPoint) override { ++invertedLines; }
    void DrawShapeNow(CPolygonShape&, bool close) override { ++(close ? closedDraws : openDraws); }
    void SetCursor(Cursor) override {}
    void RefreshAreaTree() override { ++treeRefreshes; }
    void ShowContextMenu(ViewPoint at) override { menus.push_back(at); }

    std::vector<ViewPoint> moves, menus;
    int dragRects = 0, invertedLines = 0, openDraws = 0, closedDraws = 0, treeRefreshes = 0;
};

class AreaEditStateTest : public ::testing::Test {
protected:
    void SetUp() override { edit.OnSizeChanged(800, 600); }
    // Press and release fall on the same pixel with no move between them, so nothing is dragged
    // and the hover mark gets no mouse move to follow.
    void Click(int x, int y) {
        edit.OnLButtonDown(MK_LBUTTON, x, y);
        edit.OnLButtonUp(0, x, y);
    }
    // Null unless there is a current area with exactly one shape in it, so tests assert on the
    // result before using it. A shape marked deleted still counts, because it stays in the area's
    // list. The area owns the shape; the caller only looks at it.
    const CPolygonShape* OnlyShape() {
        CArea* area = areas.GetCurrentArea();
        if (!area || area->GetShapes().size() != 1) return nullptr;
        return dynamic_cast<const CPolygonShape*>(area->GetShapes().begin()->second.get());
    }
    CFakeEditHost host;
    CAreaSet areas;
    // Declared last because it is built from the two members above: members are constructed in
    // this order and destroyed in reverse, so host and areas outlive it.
    CAreaEditState edit{host, &areas};
};

}  // namespace

// The limit applies to the larger side: 7 x 7 pixels is refused and leaves the mode alone, while 7
// x 30 passes on its height although the width is the same.
TEST_F(AreaEditStateTest, RectangleNeedsEightPixelsOneWayAndSwitchesToSelect) {
    edit.SetEditMode(CAreaEditState::kRectangle);
    edit.OnLButtonDown(MK_LBUTTON, 100, 100);
    edit.OnMouseMove(MK_LBUTTON, 107, 107);
    edit.OnLButtonUp(0, 107, 107);
    EXPECT_EQ(areas.GetCurrentArea(), nullptr) << "7 x 7 makes nothing";
    EXPECT_EQ(edit.GetEditMode(), CAreaEditState::kRectangle);

    edit.OnLButtonDown(MK_LBUTTON, 100, 100);
    edit.OnMouseMove(MK_LBUTTON, 107, 130);
    edit.OnLButtonUp(0, 107, 130);
    const CPolygonShape* rect = OnlyShape();
    ASSERT_NE(rect, nullptr) << "7 x 30 makes a rectangle, in a new area";
    EXPECT_EQ(rect->m_strType, "Rectangle");
    // The corners run from the press point along y first, so index 2 is the corner where the mouse
    // was released. The drag tests below rely on that index.
    const std::vector<Vertex> expected = {{10000, 10000}, {10000, 13000}, {10700, 13000}, {10700, 10000}};
    EXPECT_EQ(rect->m_vertices, expected);
    EXPECT_EQ(rect->m_strName.rfind("矩形", 0), 0u);
    EXPECT_TRUE(areas.IsModified());
    EXPECT_EQ(edit.GetEditMode(), CAreaEditState::kSelect);
    // Both drags count, the refused one too: each has at least a begin and one move, which makes
    // four.
    EXPECT_GE(host.dragRects, 4);
}

// A double click arrives as press, release, double click, and each plain press adds a vertex. The
// polygon gets 1 + 1 + 1 = 3 and is filed, even though the last two coincide; the line gets 1 + 1
// = 2 and is dropped.
TEST_F(AreaEditStateTest, PolygonEndsAtTheDoubleClickOnlyWithMoreThanTwoVertices) {
    edit.SetEditMode(CAreaEditState::kPolygon);
    Click(10, 10);
    Click(50, 10);
    edit.OnLButtonDown(MK_LBUTTON, 50, 10);  // the double click's first press
    edit.OnLButtonUp(0, 50, 10);
    edit.OnLButtonDblClk(MK_LBUTTON, 50, 10);
    // Three presses: the third vertex came with the double click.
    const CPolygonShape* polygon = OnlyShape();
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->m_vertices.size(), 3u);
    EXPECT_EQ(polygon->m_strType, "Polygon");
    EXPECT_EQ(host.closedDraws, 1);
    EXPECT_EQ(edit.GetEditMode(), CAreaEditState::kSelect);
    EXPECT_EQ(edit.ShapeInProgress(), nullptr);

    // Two single clicks and a double click on the second point: two vertices, discarded.
    edit.SetEditMode(CAreaEditState::kLine);
    Click(100, 100);
    edit.OnLButtonDown(MK_LBUTTON, 100, 100);
    edit.OnLButtonUp(0, 100, 100);
    edit.OnLButtonDblClk(MK_LBUTTON, 100, 100);
    // The one shape is the polygon from the first half, still in the same area.
    EXPECT_EQ(areas.GetCurrentArea()->GetShapes().size(), 1u) << "the line is not filed";
    EXPECT_EQ(edit.GetEditMode(), CAreaEditState::kSelect);
}

// Inverting the same line twice restores the pixels, so a move costs two calls: 2 moves x 2 = 4.
// An exact count also shows that the click itself inverts nothing.
TEST_F(AreaEditStateTest, RubberLineFollowsTheMouseWhileAShapeIsDrawn) {
    edit.SetEditMode(CAreaEditState::kLine);
    Click(10, 10);
    edit.OnMouseMove(0, 40, 40);
    edit.OnMouseMove(0, 60, 40);
    EXPECT_EQ(host.invertedLines, 4) << "each move erases the old line and draws the new";
}

// No mode is set here, so this also fixes that a new state starts out panning.
TEST_F(AreaEditStateTest, MoveModePansOnlyBeyondOnePixelAtTheRelease) {
    edit.OnLButtonDown(MK_LBUTTON, 100, 100);
    edit.OnLButtonUp(0, 101, 100);
    EXPECT_TRUE(host.moves.empty());
    edit.OnLButtonDown(MK_LBUTTON, 100, 100);
    edit.OnLButtonUp(0, 102, 99);
    ASSERT_EQ(host.moves.size(), 1u);
    // The pan is press minus release: 100 - 102 = -2 and 100 - 99 = 1. It comes as one call,
    // although no mouse move was sent.
    EXPECT_EQ(host.moves[0], (ViewPoint{-2, 1}));
}

TEST_F(AreaEditStateTest, RightClickOpensTheMenuOnlyInTheDrawingModes) {
    const struct {
        int mode;
        bool menu;
    } cases[] = {{1, false}, {4, true}, {5, true}, {6, true}, {7, true}, {8, false}};
    for (const auto& c : cases) {
        host.menus.clear();
        edit.SetEditMode(c.mode);
        edit.OnRButtonDown(MK_RBUTTON, 300, 200);
        // One pixel off in both directions still counts as a click; the 10 pixels further down do
        // not.
        edit.OnRButtonUp(0, 301, 201);
        EXPECT_EQ(host.menus.size(), c.menu ? 1u : 0u) << "mode " << c.mode;
    }
    host.menus.clear();
    edit.SetEditMode(CAreaEditState::kRectangle);
    edit.OnRButtonDown(MK_RBUTTON, 300, 200);
    edit.OnRButtonUp(0, 310, 200);
    EXPECT_TRUE(host.menus.empty()) << "a right drag pans instead";
}

// The point is filed by the press alone, so the mode is already select when its release arrives.
// That release must not disturb the new shape.
TEST_F(AreaEditStateTest, PointIsFiledAtOnceAndDeleteMarksTheSelectedShape) {
    edit.SetEditMode(CAreaEditState::kPoint);
    edit.OnLButtonDown(MK_LBUTTON, 200, 150);
    const CPolygonShape* point = OnlyShape();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->m_strType, "Point");
    EXPECT_EQ(point->m_vertices[0], (Vertex{20000, 15000}));
    EXPECT_EQ(edit.GetEditMode(), CAreaEditState::kSelect);
    edit.OnLButtonUp(0, 200, 150);

    Click(200, 150);  // selects it
    edit.OnKeyDown(46);
    // Deleting only sets a mark and leaves the shape in its area, which is why the pointer taken
    // earlier can still be read here.
    EXPECT_EQ(point->m_nDeleted, 1);
    EXPECT_GE(host.treeRefreshes, 2);
}

TEST_F(AreaEditStateTest, DraggedVertexOrShapeIsRedrawnAtTheRelease) {
    // A rectangle from (100, 100) to (200, 160), then in select mode its corner at
    // (200, 160) dragged to (260, 200): by "编辑修改" the corner, by "平移图形" the shape.
    const struct {
        int subMode;
        Vertex corner;
        // The drag covers 60 x 40 pixels, or 6000 x 4000 units. The grabbed corner ends at (26000,
        // 20000) in both cases, so only the first vertex tells them apart: it stays at (10000,
        // 10000) when the corner moves and goes to (16000, 14000) when the shape does.
        Vertex first;
    } cases[] = {{1, {26000, 20000}, {10000, 10000}}, {2, {26000, 20000}, {16000, 14000}}};
    for (const auto& c : cases) {
        // A set and state of their own keep one case's shape out of the next. The host is shared,
        // so its counters run on and must be compared, not taken as totals.
        CAreaSet set;
        CAreaEditState state{host, &set};
        state.OnSizeChanged(800, 600);
        state.SetEditMode(CAreaEditState::kRectangle);
        state.OnLButtonDown(MK_LBUTTON, 100, 100);
        state.OnMouseMove(MK_LBUTTON, 200, 160);
        state.OnLButtonUp(0, 200, 160);
        ASSERT_EQ(state.GetEditMode(), CAreaEditState::kSelect);
        // The corner selected by a click, then hovered: its mark shows.
        state.OnLButtonDown(MK_LBUTTON, 200, 160);
        state.OnLButtonUp(0, 200, 160);
        state.OnMouseMove(0, 201, 161);
        ASSERT_TRUE(set.IsHovering());
        state.SetSubMode(c.subMode);
        state.OnLButtonDown(MK_LBUTTON, 200, 160);
        state.OnMouseMove(MK_LBUTTON, 230, 180);
        state.OnMouseMove(MK_LBUTTON, 260, 200);
        // Read after the last move, so that redraws during the drag cannot satisfy the check; only
        // one caused by the release can.
        const int before = host.m_nInvalidated;
        state.OnLButtonUp(0, 260, 200);
        const auto* rect = dynamic_cast<const CPolygonShape*>(set.GetCurrentArea()->GetShapes().begin()->second.get());
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->m_vertices[2], c.corner) << "sub-mode " << c.subMode;
        EXPECT_EQ(rect->m_vertices[0], c.first) << "sub-mode " << c.subMode;
        EXPECT_GT(host.m_nInvalidated, before) << "sub-mode " << c.subMode << ": the window keeps the old shape";
        // The hover mark stands on the vertex under the mouse, not where it was.
        EXPECT_TRUE(set.IsHovering()) << "sub-mode " << c.subMode;
        EXPECT_EQ(set.GetHoveredVertex(), c.corner) << "sub-mode " << c.subMode;
    }
}

// The steps build on each other: each part hovers the corner again before it removes the reason
// for the mark, so that a false result means the mark was taken away and not that it was never
// set.
TEST_F(AreaEditStateTest, TheHoverMarkStandsOnlyOnAVertexOfTheCurrentShape) {
    // A rectangle from (100, 100) to (200, 160) in select mode, its corner (200, 160)
    // hovered: the mark is there.
    edit.SetEditMode(CAreaEditState::kRectangle);
    edit.OnLButtonDown(MK_LBUTTON, 100, 100);
    edit.OnMouseMove(MK_LBUTTON, 200, 160);
    edit.OnLButtonUp(0, 200, 160);
    Click(200, 160);
    Vertex at;
    edit.OnMouseMove(0, 201, 161);
    ASSERT_TRUE(areas.HoverMark(at));
    // The mouse is at (20100, 16100) in units, but the mark takes the vertex's own position.
    EXPECT_EQ(at, (Vertex{20000, 16000}));
    // The mouse leaves for a place without vertices: no shape is current, no mark stays.
    edit.OnMouseMove(0, 150, 300);
    EXPECT_FALSE(areas.HoverMark(at)) << "a mark is left on the vertex the mouse left";
    edit.OnMouseMove(0, 200, 160);
    ASSERT_TRUE(areas.HoverMark(at)) << "back on the vertex";
    EXPECT_EQ(at, (Vertex{20000, 16000}));
    // The mouse leaves while another area is current, which is deleted then: the
    // rectangle's area is current again, with no mark where the mouse was long ago.
    CArea* rectangleArea = areas.GetCurrentArea();
    CArea* other = areas.NewArea();
    // The new area is current during this move, yet the mark to be dropped belongs to the
    // rectangle's area. Clearing only the current area would let it reappear after the deletion.
    edit.OnMouseMove(0, 150, 300);
    areas.DeleteArea(other->GetName());
    ASSERT_EQ(areas.GetCurrentArea(), rectangleArea);
    EXPECT_FALSE(areas.HoverMark(at)) << "the mark came back with its area";
    edit.OnMouseMove(0, 150, 300);
    Click(200, 160);
    edit.OnMouseMove(0, 200, 160);
    ASSERT_TRUE(areas.HoverMark(at));
    // Its coordinates typed: the vertex is elsewhere, and so is no mark.
    host.m_inputResult[0] = 250 * 100 / 360000.0;
    host.m_inputResult[1] = 220 * 100 / 360000.0;
    // The fake's input answers in degrees at 360000 units each, so 25000 / 360000 and 22000 /
    // 360000 come back as (25000, 22000). The mouse has not moved, so the mark must go because the
    // vertex left it.
    edit.DoVertexCommand(4);
    ASSERT_EQ(OnlyShape()->m_vertices[2], (Vertex{25000, 22000}));
    EXPECT_FALSE(areas.HoverMark(at)) << "a mark is left where the typed vertex was";
    // The shape deleted by the Delete key with the mouse on its corner: nothing of it stays.
    edit.OnMouseMove(0, 250, 220);
    ASSERT_TRUE(areas.HoverMark(at));
    Click(250, 220);
    edit.OnKeyDown(46);
    ASSERT_EQ(OnlyShape()->m_nDeleted, 1);
    EXPECT_FALSE(areas.HoverMark(at)) << "a mark is left on the deleted shape";
}
