// What windows keep of their pictures: none while nobody can see them, and the
// same drawing on the screen when they are seen again.
#include "DC.h"
#include "SysColors.h"
#include "UiTestSupport.h"
#include "Wnd.h"
#include "qt/WndPrivate.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Paints a red corner; the rest is the class brush's erasing.
class CCornerWnd : public CWnd {
public:
    int paints = 0;
    bool HasPicture() const { return LayerImpl()->back != nullptr; }

protected:
    void OnPaint() {
        ++paints;
        CPaintDC dc(this);
        dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCornerWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

QImage Screen(CWnd& wnd) { return wnd.LayerImpl()->widget->grab().toImage(); }

void Paint(CWnd& top, CWnd& child) {
    PumpFor(50);
    top.UpdateWindow();
    child.UpdateWindow();
}

}  // namespace

// A hidden window and the child windows in it let their pictures go (a hidden
// dialog with a page kept megabytes nobody saw); shown again, they are painted
// whole and look as before.
TEST(WindowPictures, AHiddenWindowLetsItsPicturesGoAndIsPaintedWholeWhenShownAgain) {
    EnsureUi();
    CCornerWnd top, child;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 150), nullptr, 0));
    ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(50, 40, 150, 120), &top, 1));
    Paint(top, child);
    ASSERT_GE(top.paints, 1);
    ASSERT_GE(child.paints, 1);
    const QImage before = Screen(top);
    ASSERT_TRUE(top.HasPicture());
    ASSERT_TRUE(child.HasPicture());

    top.ShowWindow(SW_HIDE);
    EXPECT_FALSE(top.HasPicture());
    EXPECT_FALSE(child.HasPicture());
    int topPaints = top.paints, childPaints = child.paints;
    top.ShowWindow(SW_SHOW);
    Paint(top, child);
    EXPECT_EQ(top.paints, topPaints + 1);
    EXPECT_EQ(child.paints, childPaints + 1);
    EXPECT_EQ(Screen(top), before);
    {
        CClientDC dc(&child);
        EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
        EXPECT_EQ(dc.GetPixel(60, 50), GetSysColor(COLOR_WINDOW));
    }

    // A child window hidden alone lets its own go; its parent keeps its own.
    child.ShowWindow(SW_HIDE);
    EXPECT_FALSE(child.HasPicture());
    EXPECT_TRUE(top.HasPicture());
    topPaints = top.paints;
    childPaints = child.paints;
    child.ShowWindow(SW_SHOW);
    Paint(top, child);
    EXPECT_EQ(child.paints, childPaints + 1);
    EXPECT_EQ(Screen(top), before);
    child.DestroyWindow();
    top.DestroyWindow();
}

// A window whose child windows lie over its whole client (a frame under its bars
// and window area, a tab's frame under its view) shows nothing of its picture and
// keeps none; what a child uncovers later is painted afresh.
TEST(WindowPictures, AWindowCoveredWholeByItsChildrenKeepsNoPicture) {
    EnsureUi();
    CCornerWnd top, left, right;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 150), nullptr, 0));
    ASSERT_TRUE(left.Create(nullptr, "left", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 150), &top, 1));
    ASSERT_TRUE(right.Create(nullptr, "right", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(120, 0, 200, 150), &top, 2));
    Paint(top, left);
    right.UpdateWindow();
    PumpFor(20);
    EXPECT_FALSE(top.HasPicture());
    EXPECT_TRUE(left.HasPicture());
    EXPECT_TRUE(right.HasPicture());
    const QImage covered = Screen(top);
    EXPECT_EQ(covered.pixelColor(5, 5), QColor(255, 0, 0));    // the left child's corner
    EXPECT_EQ(covered.pixelColor(125, 5), QColor(255, 0, 0));  // the right one's, inside its border

    // Drawn into outside painting while covered: nobody sees it, nothing is kept.
    {
        CClientDC dc(&top);
        dc.SetPixel(50, 50, RGB(0, 0, 255));
    }
    PumpFor(20);
    EXPECT_FALSE(top.HasPicture());
    EXPECT_EQ(Screen(top), covered);

    // Uncovered, the window paints what shows: its corner and its background.
    left.MoveWindow(60, 0, 60, 150);
    Paint(top, left);
    EXPECT_TRUE(top.HasPicture());
    const QImage uncovered = Screen(top);
    EXPECT_EQ(uncovered.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(uncovered.pixelColor(30, 100), QColor(GetRValue(GetSysColor(COLOR_WINDOW)),
                                                    GetGValue(GetSysColor(COLOR_WINDOW)), GetBValue(GetSysColor(COLOR_WINDOW))));
    EXPECT_EQ(uncovered.pixelColor(65, 5), QColor(255, 0, 0));  // the child's corner where it moved

    // Covered again, it lets it go again, and the screen is as it was.
    left.MoveWindow(0, 0, 120, 150);
    Paint(top, left);
    PumpFor(20);
    EXPECT_FALSE(top.HasPicture());
    EXPECT_EQ(Screen(top), covered);
    right.DestroyWindow();
    left.DestroyWindow();
    top.DestroyWindow();
}
