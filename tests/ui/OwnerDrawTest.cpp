// Owner-drawn controls: their pictures read back from memory DCs, their state
// driven through their messages.
#include "DC.h"
#include "DropDownButton.h"
#include "HoverButton.h"
#include "IconButton.h"
#include "RoundButton.h"
#include "SysColors.h"
#include "TextProgressCtrl.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A memory DC over a white picture of the given size.
struct MemPicture {
    // The destructor body runs before the members go, so bmp is already out of dc when bmp,
    // declared later, is destroyed first.
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;
    MemPicture(int cx, int cy) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateBitmap(cx, cy, 1, 32, nullptr);
        old = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, cx, cy, RGB(255, 255, 255));
    }
    ~MemPicture() { dc.SelectObject(old); }
};

// Counts the two playback commands separately, which lets the hover button's repeat be measured by
// how far a counter has moved.
class ParentWnd : public CWnd {
public:
    int fastForward = 0;
    int rewind = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        if (LOWORD(wParam) == ID_PLAYBACK_FASTFORWARD) ++fastForward;
        if (LOWORD(wParam) == ID_PLAYBACK_REWIND) ++rewind;
        return TRUE;
    }
};

class OwnerDraw : public ::testing::Test {
protected:
    // The parent must exist before a test creates its control as a child of it. Controls are
    // locals of the test body, so they are gone before the fixture destroys the parent.
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    }
    ParentWnd parent;
};

// Text progress --------------------------------------------------------------

TEST_F(OwnerDraw, TextProgressFormsItsTextByMode) {
    // With position 3 in the range 0 to 10, mode 0 gives the count and mode 1 the percentage, 3 *
    // 100 / 10 = 30. The modes 2 and -1 stand for values outside those two and share the form with
    // the double slash.
    struct Case {
        int mode;
        const char* text;
    } cases[] = {{0, "3/10"}, {1, "30%"}, {2, "3//10"}, {-1, "3//10"}};
    for (const Case& c : cases) {
        CTextProgressCtrl bar(c.mode);
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 10));
        bar.SetRange(0, 10);
        bar.SetPos(3);
        EXPECT_EQ(bar.GetDefaultText(), c.text) << c.mode;
        bar.DestroyWindow();
    }
}

TEST_F(OwnerDraw, TextProgressSplitsTheTextColourAtTheBarEnd) {
    CTextProgressCtrl bar(0);
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 10));
    bar.SetRange(0, 10);
    // SetPos answers the position before the change, which is 0 for a new bar.
    EXPECT_EQ(bar.SetPos(3), 0);
    // 3/10 of 100 pixels is 30, so columns 0 to 29 are filled and column 30 is the first empty
    // one, as the pixels on both sides of the boundary check.
    EXPECT_EQ(bar.GetBarWidth(), 30);
    MemPicture pic(100, 20);
    bar.Draw(&pic.dc, CRect(0, 0, 100, 20));
    EXPECT_EQ(pic.dc.GetPixel(1, 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(pic.dc.GetPixel(29, 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(pic.dc.GetPixel(30, 1), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(pic.dc.GetPixel(99, 1), GetSysColor(COLOR_WINDOW));
    // The centred text lies over the empty part, drawn in the bar colour.
    int textPixels = 0;
    // Counting starts at the bar's end because to its left the highlight colour is the fill
    // itself; from column 30 on it can only come from the text.
    for (int x = 30; x < 100; ++x)
        for (int y = 0; y < 20; ++y) textPixels += pic.dc.GetPixel(x, y) == GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_GT(textPixels, 5);
}

TEST_F(OwnerDraw, TextProgressWithAnEmptyRangePaintsNothing) {
    CTextProgressCtrl bar(1);
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 10));
    // Equal limits leave a span of zero, which cannot be divided by; width and percentage must
    // both come out as 0 although the position is 5.
    bar.SetRange(5, 5);
    bar.SetPos(5);
    EXPECT_EQ(bar.GetBarWidth(), 0);
    EXPECT_EQ(bar.GetDefaultText(), "0%");
    MemPicture pic(100, 20);
    bar.Draw(&pic.dc, CRect(0, 0, 100, 20));
    for (int x = 0; x < 100; x += 7) EXPECT_EQ(pic.dc.GetPixel(x, 10), RGB(255, 255, 255));
}

TEST_F(OwnerDraw, TextProgressExplicitTextReplacesTheCountUntilCleared) {
    CTextProgressCtrl bar(0);
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 10));
    EXPECT_EQ(CTextProgressCtrl().SetPos(4), -1);  // no window yet
    bar.SetWindowText("导出中");
    EXPECT_EQ(bar.GetWindowText(), "导出中");
    bar.SetWindowText("");
    EXPECT_EQ(bar.GetWindowText(), "");
    bar.SetPos(0);
    // SetRange was not called, so the upper limit shown is the 100 the control starts with.
    EXPECT_EQ(bar.GetDefaultText(), "0/100");
}

// Buttons ---------------------------------------------------------------------

DRAWITEMSTRUCT Item(CWnd& w, CDC* dc, UINT state, int cx, int cy) {
    // The tests pass this straight to DrawItem, so the state drawn is the one given here and no
    // real press or focus is needed. A button has no sub-items, hence the zero item id and item
    // data.
    return DRAWITEMSTRUCT{ODT_BUTTON, static_cast<UINT>(w.GetDlgCtrlID()), 0, ODA_DRAWENTIRE, state, w.m_hWnd, dc,
                          RECT{0, 0, cx, cy}, 0};
}

TEST_F(OwnerDraw, IconButtonFillsWithTheBackgroundOfItsState) {
    CIconButton b;
    ASSERT_TRUE(b.Create("确定", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 24), &parent, 11));
    // The two backgrounds differ clearly, so a single pixel tells which state's colour was used.
    b.SetInactiveBkColor(RGB(10, 200, 10));
    b.SetActiveBkColor(RGB(200, 10, 10));
    {
        MemPicture pic(80, 24);
        DRAWITEMSTRUCT dis = Item(b, &pic.dc, 0, 80, 24);
        b.DrawItem(&dis);
        EXPECT_EQ(pic.dc.GetPixel(2, 2), RGB(10, 200, 10));
        // Caption in blue when idle.
        int blue = 0;
        // Only exact blue counts. Smoothed glyph edges are blends and do not match, so the check
        // asks for a few pixels rather than a number that depends on the font.
        for (int x = 0; x < 80; ++x)
            for (int y = 0; y < 24; ++y) blue += pic.dc.GetPixel(x, y) == RGB(0, 0, 255);
        EXPECT_GT(blue, 5);
    }
    {
        MemPicture pic(80, 24);
        // A fresh picture for the second state keeps pixels of the idle drawing from passing for
        // the pressed one.
        DRAWITEMSTRUCT dis = Item(b, &pic.dc, ODS_SELECTED, 80, 24);
        b.DrawItem(&dis);
        EXPECT_EQ(pic.dc.GetPixel(5, 5), RGB(200, 10, 10));
        // Flat and pressed: a sunken frame, shadow on the top-left.
        EXPECT_EQ(pic.dc.GetPixel(0, 5), GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(pic.dc.GetPixel(5, 23), GetSysColor(COLOR_BTNHIGHLIGHT));
    }
}

TEST_F(OwnerDraw, IconButtonNotFlatHasARaisedEdge) {
    CIconButton b;
    ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &parent, 12));
    b.SetFlat(FALSE);
    MemPicture pic(40, 20);
    DRAWITEMSTRUCT dis = Item(b, &pic.dc, 0, 40, 20);
    b.DrawItem(&dis);
    // The raised edge is two pixels thick: highlight then light colour inwards from the left, dark
    // shadow then shadow inwards from the right.
    EXPECT_EQ(pic.dc.GetPixel(0, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(pic.dc.GetPixel(1, 5), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(pic.dc.GetPixel(39, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(pic.dc.GetPixel(38, 5), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(OwnerDraw, IconButtonSettersKeepTheirRules) {
    CIconButton b;
    ASSERT_TRUE(b.Create("x", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &parent, 13));
    // Create was given no button type, so the control adds the owner-draw style itself; without it
    // the system would not ask the button to draw.
    EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    b.SetAlign(1);
    // The value 2 is not accepted and leaves the alignment at the earlier 1.
    b.SetAlign(2);
    EXPECT_EQ(b.GetAlign(), 1);
    EXPECT_TRUE(b.SetBtnCursor(-1));
    EXPECT_EQ(b.GetInactiveBkColor(), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(b.GetActiveFgColor(), GetSysColor(COLOR_BTNTEXT));
}

TEST_F(OwnerDraw, IconButtonHeldElsewhereDoesNotLightUp) {
    CIconButton b;
    ASSERT_TRUE(b.Create("x", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &parent, 14));
    // A move with the left button already down belongs to a press begun elsewhere, so it must not
    // start the hover state.
    b.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(b.IsMouseOver());
    b.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(b.IsMouseOver());
    // x = 60 lies beyond the 40-pixel button, yet the message still goes to it, as it does for a
    // window holding the capture; the position, not the arrival, ends the hover.
    b.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(60, 5));
    EXPECT_FALSE(b.IsMouseOver());
    // Mouse capture outlives the test body, so it is given up here and cannot divert mouse input
    // in a later test.
    ReleaseCapture();
}

TEST_F(OwnerDraw, DropDownFieldDisabledShowsShadowArrowAndWhitePixels) {
    CDropDownButton b;
    ASSERT_TRUE(b.Create("A", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 22), &parent, 15));
    b.EnableWindow(FALSE);
    MemPicture pic(100, 22);
    DRAWITEMSTRUCT dis = Item(b, &pic.dc, ODS_DISABLED, 100, 22);
    b.DrawItem(&dis);
    // Field in button face; the arrow box is the right 16 pixels inside the edge.
    EXPECT_EQ(pic.dc.GetPixel(10, 3), GetSysColor(COLOR_BTNFACE));
    // 100 less the 2-pixel edge is 98, and 98 - 16 + 1 = 83, so the loop reads columns 83 to 97
    // and leaves out the box's own frame.
    const int L = 98 - 16 + 1;  // the arrow box, inside its frame
    int shadow = 0, white = 0;
    for (int x = L; x < 98; ++x)
        for (int y = 2; y < 20; ++y) {
            shadow += pic.dc.GetPixel(x, y) == GetSysColor(COLOR_BTNSHADOW);
            white += pic.dc.GetPixel(x, y) == RGB(255, 255, 255);
        }
    EXPECT_GT(shadow, 8);
    EXPECT_GT(white, 3);
}

TEST_F(OwnerDraw, HoverButtonCellsAndRepeat) {
    CHoverButton b;
    ASSERT_TRUE(b.Create("快进", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 16));
    // A strip 100 pixels wide: three 33-pixel cells, red, green, blue.
    CBitmap strip;
    std::vector<uint32_t> px(100 * 20);
    // Pixels are stored row by row, and here 0xFF0000 is red, unlike in a COLORREF. Three cells of
    // 33 cover 99 columns, so column 99 belongs to none.
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 20; ++y) px[y * 100 + x] = x < 33 ? 0xFF0000 : x < 66 ? 0x00FF00 : 0x0000FF;
    ASSERT_TRUE(strip.CreateBitmap(100, 20, 1, 32, px.data()));
    ASSERT_TRUE(b.SetStripBitmap(strip));
    // 100 / 3 is cut to 33, and setting the strip also resizes the window from its created 10
    // pixels to one cell.
    EXPECT_EQ(b.GetCellWidth(), 33);
    CRect rc;
    b.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 33);
    // The second case is hovered and pressed at once and expects the middle cell, so a press wins
    // over the hover's third cell.
    struct Case {
        UINT state;
        BOOL hover;
        COLORREF colour;
    } cases[] = {{0, FALSE, RGB(255, 0, 0)}, {ODS_SELECTED, TRUE, RGB(0, 255, 0)}, {0, TRUE, RGB(0, 0, 255)}};
    for (const Case& c : cases) {
        if (c.hover) b.SendMessage(WM_MOUSEHOVER, 0, 0);
        else b.SendMessage(WM_MOUSELEAVE, 0, 0);
        MemPicture pic(33, 20);
        DRAWITEMSTRUCT dis = Item(b, &pic.dc, c.state, 33, 20);
        b.DrawItem(&dis);
        EXPECT_EQ(pic.dc.GetPixel(10, 10), c.colour);
    }
    b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(b.IsRepeating());
    // Two commands are awaited because one could come from a single click; the second shows the
    // repeat running.
    EXPECT_TRUE(PumpUntil([&] { return parent.fastForward >= 2; }, 2000));
    b.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(b.IsRepeating());
    const int after = parent.fastForward;
    // Waiting with messages pumped gives a timer still running the chance to fire, so an unchanged
    // count means leaving the button really stopped it.
    PumpFor(450);
    EXPECT_EQ(parent.fastForward, after);
}

// The caption decides whether holding the button repeats, so the same press that starts it for
// "快退" does nothing for "播放". Releasing the button ends the repeat, as leaving it does.
TEST_F(OwnerDraw, HoverButtonWithAnotherCaptionNeverRepeats) {
    CHoverButton b;
    ASSERT_TRUE(b.Create("播放", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 17));
    b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_FALSE(b.IsRepeating());
    CHoverButton r;
    ASSERT_TRUE(r.Create("快退", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 18));
    r.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(r.GetRepeatMode(), 2);
    r.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_FALSE(r.IsRepeating());
}

TEST_F(OwnerDraw, RoundButtonFaceFillsEveryRowWithTheGradient) {
    EXPECT_EQ(CRoundButton::FaceColor(0, FALSE, FALSE), RGB(255, 255, 255));
    // The gradient has 64 steps, so 63 is the last index; the two flags choose another end colour.
    EXPECT_EQ(CRoundButton::FaceColor(63, FALSE, FALSE), RGB(234, 234, 243));
    EXPECT_EQ(CRoundButton::FaceColor(63, TRUE, TRUE), RGB(240, 240, 234));
    CRoundButton b;
    ASSERT_TRUE(b.Create("查询", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 30), &parent, 19));
    MemPicture pic(60, 30);
    DRAWITEMSTRUCT dis = Item(b, &pic.dc, 0, 60, 30);
    b.DrawItem(&dis);
    // Shorter than 64 rows: the bottom row of the face still gets the last brush.
    EXPECT_EQ(pic.dc.GetPixel(4, 27), CRoundButton::FaceColor(63, FALSE, FALSE));
    // Integer division makes this 126 / 26 = 4: the row is scaled over the whole gradient, not
    // used as the step itself.
    EXPECT_EQ(pic.dc.GetPixel(4, 2), CRoundButton::FaceColor(2 * 63 / 26, FALSE, FALSE));
    int red = 0;
    // The gradient runs from white to pale shades, so pure red pixels come from the caption.
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 30; ++y) red += pic.dc.GetPixel(x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 5);
}

}  // namespace
