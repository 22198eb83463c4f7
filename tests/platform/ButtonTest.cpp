#include "Button.h"
#include "ItemViewTestSupport.h"
#include "SysColors.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The owner paints the whole button red with a blue square in the middle.
class CRedButton : public CButton {
public:
    int draws = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++draws;
        CRect r(dis->rcItem);
        CDC::FromHandle(dis->hDC)->FillSolidRect(&r, RGB(255, 0, 0));
        CDC::FromHandle(dis->hDC)->FillSolidRect(r.Width() / 2 - 5, r.Height() / 2 - 5, 10, 10, RGB(0, 0, 255));
    }
};

TEST(Button, OwnerDrawShowsWhatTheOwnerDrew) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CRedButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 90, 40), &parent, 100));
    PumpFor(20);
    CSnapshot shot(&button);
    EXPECT_EQ(shot.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(shot.At(77, 27), RGB(255, 0, 0));
    EXPECT_EQ(shot.At(40, 15), RGB(0, 0, 255));
    EXPECT_GT(button.draws, 0);
}

// The caption sits on the frame: the top line of the frame runs through the middle
// of the caption's text and stops on either side of it.
TEST(Button, GroupBoxCaptionSitsOnTheFrame) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CButton group;
    ASSERT_TRUE(group.Create("WWWW", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(10, 10, 210, 110), &parent, 101));
    PumpFor(20);
    CSnapshot shot(&group);
    const COLORREF face = shot.At(100, 60);
    // The top line of the frame: the first row that differs from the face at the right.
    int frameRow = -1;
    for (int y = 0; y < 40 && frameRow < 0; ++y)
        if (shot.At(180, y) != face) frameRow = y;
    ASSERT_GE(frameRow, 0);
    // The caption's rows: those with dark pixels left of the middle, away from the frame's left edge.
    int textTop = -1, textBottom = -1;
    int textRight = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 4; x < 100; ++x) {
            const COLORREF c = shot.At(x, y);
            if (GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80) {
                if (textTop < 0) textTop = y;
                textBottom = y;
                textRight = std::max(textRight, x);
            }
        }
    ASSERT_GE(textTop, 0);
    EXPECT_LT(textTop, frameRow);
    EXPECT_GT(textBottom, frameRow);
    // The line does not run through the caption itself.
    const COLORREF lineColour = shot.At(180, frameRow);
    int crossings = 0;
    for (int x = 4; x <= textRight; ++x) crossings += shot.At(x, frameRow) == lineColour ? 1 : 0;
    EXPECT_LT(crossings, textRight / 2);
    // The frame continues after the caption.
    EXPECT_EQ(shot.At(textRight + 6, frameRow), lineColour);
}

// A scroll bar that a hidden window gains is in its place once the window shows.
TEST(ScrollBars, GainedWhileHiddenSitAtTheEdges) {
    EnsureUi();
    struct Case {
        const char* name;
        bool child;
    };
    for (const Case& c : {Case{"top-level", false}, Case{"child", true}}) {
        SCOPED_TRACE(c.name);
        CNotifyParent parent;
        ASSERT_TRUE(parent.Make());
        CWnd wnd;
        const DWORD style = (c.child ? WS_CHILD : WS_OVERLAPPED) | WS_VSCROLL | WS_HSCROLL;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "scrolled", style, CRect(0, 0, 200, 150), c.child ? &parent : nullptr,
                                 c.child ? 102 : 0));
        PumpFor(10);
        wnd.SetScrollRange(SB_VERT, 0, 500);
        wnd.SetScrollRange(SB_HORZ, 0, 500);
        wnd.ShowWindow(SW_SHOW);
        PumpFor(30);
        QWidget* w = WidgetOf(&wnd);
        QScrollBar* v = wnd.LayerImpl()->vbar;
        QScrollBar* h = wnd.LayerImpl()->hbar;
        ASSERT_NE(v, nullptr);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(v->isVisible());
        ASSERT_TRUE(h->isVisible());
        const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
        EXPECT_EQ(v->geometry().right(), w->width() - 1);
        EXPECT_EQ(v->width(), cx);
        EXPECT_EQ(v->height(), w->height() - cy);
        EXPECT_EQ(h->geometry().bottom(), w->height() - 1);
        EXPECT_EQ(h->width(), w->width() - cx);
        CRect client;
        wnd.GetClientRect(&client);
        EXPECT_EQ(client.Width(), w->width() - cx);
        EXPECT_EQ(client.Height(), w->height() - cy);
        wnd.DestroyWindow();
    }
}

}  // namespace
