/*
 * Feeds presses, moves and releases to a panner and applies the pans it returns to a map view, to
 * check how far the map follows the mouse. The panner only reports a pan and the caller has to
 * carry it out. The last test uses the view alone, for zooming about a point and for resizing.
 */
#include "MapPanner.h"
#include "MapView.h"

#include <gtest/gtest.h>

namespace {
// Applies a pan as the control does.
void Apply(CMapView& view, const CMapPanner::Pan& pan) {
    if (pan.pan) view.Move(pan.dx, pan.dy);
}
}  // namespace

TEST(MapPannerTest, DragPansByEveryMoveAndTheReleaseOnlyBeyondFivePixels) {
    // Release distances count from the last move, at (430, 320), with the sign ignored. One axis
    // beyond five is enough to apply both, so (3, 9) also shifts X by 3.
    struct Case {
        int upDx, upDy;
        bool applied;
    } cases[] = {{5, 5, false}, {-5, 0, false}, {6, 0, true}, {0, -6, true}, {3, 9, true}};
    for (const Case& c : cases) {
        CMapView view;
        view.OnSize(800, 600);
        CMapPanner panner;
        const LONG x0 = view.X(), y0 = view.Y();
        panner.ButtonDown(400, 300);
        Apply(view, panner.MouseMove(430, 320, true));
        EXPECT_EQ(view.X(), x0 - 30);
        EXPECT_EQ(view.Y(), y0 - 20);
        Apply(view, panner.ButtonUp(430 + c.upDx, 320 + c.upDy));
        EXPECT_FALSE(panner.Dragging());
        EXPECT_EQ(view.X(), c.applied ? x0 - 30 - c.upDx : x0 - 30) << c.upDx << "," << c.upDy;
        EXPECT_EQ(view.Y(), c.applied ? y0 - 20 - c.upDy : y0 - 20);
    }
}

TEST(MapPannerTest, AMoveWithoutTheButtonEndsTheDragAndPansNothing) {
    CMapPanner panner;
    panner.ButtonDown(10, 10);
    EXPECT_FALSE(panner.MouseMove(50, 50, false).pan);
    // The drag is over for good: neither the release nor a later move with the button down revives
    // it.
    EXPECT_FALSE(panner.Dragging());
    EXPECT_FALSE(panner.ButtonUp(90, 90).pan);
    EXPECT_FALSE(panner.MouseMove(100, 100, true).pan) << "no drag without a press";
}

TEST(MapPannerTest, WheelZoomsAboutTheMouseAndResizeKeepsTheCentre) {
    CMapView view;
    view.OnSize(800, 600);
    EXPECT_NEAR(view.getCenterLng(), 121.4692, 1e-3);
    EXPECT_NEAR(view.getCenterLat(), 31.2316, 1e-3);
    view.Init(view.X(), view.Y(), 3);
    // The map point under the mouse stays under it.
    const double lng = view.getLngbyViewX(100), lat = view.getLatbyViewY(50);
    view.SetFocus(100, 50);
    ASSERT_TRUE(view.StepZoom(1));
    EXPECT_EQ(view.getZoom(), 2);
    EXPECT_NEAR(view.getLngbyViewX(100), lng, 1e-4);
    EXPECT_NEAR(view.getLatbyViewY(50), lat, 1e-4);

    const LONG cx = view.getCenterX(), cy = view.getCenterY();
    const LONG x = view.X(), y = view.Y();
    view.OnSize(500, 300);
    // The 300 pixels lost in each direction are split evenly, so the corner moves by 150.
    EXPECT_EQ(view.X(), x + (800 - 500) / 2);
    EXPECT_EQ(view.Y(), y + (600 - 300) / 2);
    EXPECT_NEAR(view.getCenterX(), cx, 1 << 2);
    EXPECT_NEAR(view.getCenterY(), cy, 1 << 2);
}
