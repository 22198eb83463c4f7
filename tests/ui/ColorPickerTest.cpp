// The colour picker: palette cells and place, picking with synthetic mouse
// messages, and what the parent and the buddy edit are told.
#include "ColorPalette.h"
#include "ColorPickerButton.h"
#include "DC.h"
#include "Edit.h"
#include "SysColors.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Counts the WM_COMMAND messages that carry the button's id, 21. The edit has id 22, so its own
// notifications do not disturb the count.
class CParent : public CWnd {
public:
    int commands = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        if (LOWORD(wParam) == 21) ++commands;
        return TRUE;
    }
};

// Column 0 holds the greys, and the 18 columns by 12 rows beside it give the 216 cells of a cube
// with six steps per colour. The form with one argument takes column + 19 * row, so column 2 of
// row 3 is 59.
TEST(ColorPalette, CellsHoldTwelveGreysAndTheColourCube) {
    const int greys[12] = {255, 232, 209, 186, 163, 140, 117, 94, 71, 48, 23, 0};
    for (int r = 0; r < 12; ++r) EXPECT_EQ(CColorPalette::CellColor(0, r), RGB(greys[r], greys[r], greys[r])) << r;
    EXPECT_EQ(CColorPalette::CellColor(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(CColorPalette::CellColor(18, 11), RGB(255, 255, 255));
    EXPECT_EQ(CColorPalette::CellColor(1, 5), RGB(0, 0, 255));
    EXPECT_EQ(CColorPalette::CellColor(1, 6), RGB(153, 0, 0));  // the lower rows start at red 153
    EXPECT_EQ(CColorPalette::CellColor(2 + 19 * 3), CColorPalette::CellColor(2, 3));
    // Offsets from the outer corner: a multiple of 10 is a grid line.
    EXPECT_EQ(CColorPalette::CellFromOffset(15, 25), 1 + 19 * 2);
    EXPECT_EQ(CColorPalette::CellFromOffset(20, 25), -1);
    EXPECT_EQ(CColorPalette::CellFromOffset(15, 30), -1);
    EXPECT_EQ(CColorPalette::ColorText(RGB(255, 128, 0)), "#FF8000");
}

// The palette is 191 wide and starts one pixel above the button's bottom edge, 119 for a bottom of
// 120. At left 1200 it would end at 1391, so it moves back to 1280 - 191 = 1089, and a negative
// left becomes 0.
TEST(ColorPalette, OpensBelowTheButtonAndStaysOnTheScreen) {
    const CSize screen(1280, 900);
    EXPECT_EQ(CColorPickerButton::PalettePosition(CRect(100, 100, 140, 120), screen), CPoint(100, 119));
    EXPECT_EQ(CColorPickerButton::PalettePosition(CRect(1200, 100, 1240, 120), screen), CPoint(1280 - 191, 119));
    EXPECT_EQ(CColorPickerButton::PalettePosition(CRect(-20, 100, 20, 120), screen), CPoint(0, 119));
    // Near the bottom it opens upward, over the button.
    EXPECT_EQ(CColorPickerButton::PalettePosition(CRect(100, 800, 140, 820), screen), CPoint(100, 820 - 151));
}

// Gives each test a button with a buddy edit on a visible parent. The helpers drive the palette by
// messages: Open presses the button, MoveOver selects, Release picks.
class ColorPicker : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(50, 50, 350, 250), nullptr, 0));
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &parent, 21));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(60, 10, 140, 30), &parent, 22));
        button.SetBuddyEdit(edit.m_hWnd);
    }
    void TearDown() override {
        // The palette state behind Shared() is common to the tests, and some end with the palette
        // still open.
        if (button.IsPaletteOpen()) button.ClosePalette();
    }
    // Moves over the palette at an offset from its outer corner.
    void MoveOver(int dx, int dy) {
        // WM_MOUSEMOVE carries client coordinates, so the offset goes from the outer corner to the
        // screen and then to the client area.
        CColorPalette* pal = button.GetPalette();
        CRect outer;
        pal->GetWindowRect(&outer);
        CPoint pt(outer.left + dx, outer.top + dy);
        pal->ScreenToClient(&pt);
        pal->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    }
    // The point lies outside the 191 x 150 palette, so the colour picked depends on the last move
    // and not on where the button was released.
    void Release() { button.GetPalette()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 300)); }
    void Open() {
        button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ASSERT_TRUE(button.IsPaletteOpen());
        PumpFor(20);
    }
    CParent parent;
    CColorPickerButton button;
    CEdit edit;
};

TEST_F(ColorPicker, PickingACellSetsTheColourTellsTheParentAndTheBuddy) {
    EXPECT_NE(button.GetPipetteCursor(), nullptr);
    Open();
    CRect outer;
    button.GetPalette()->GetWindowRect(&outer);
    EXPECT_EQ(outer.Width(), 191);
    EXPECT_EQ(outer.Height(), 150);
    // Cells are 10 pixels apart and 5 aims at the middle: (55, 35) is column 5 of row 3, index 62.
    MoveOver(5 + 10 * 5, 5 + 10 * 3);  // cell (5, 3)
    EXPECT_EQ(CColorPalette::Shared().selected, 5 + 19 * 3);
    Release();
    ASSERT_TRUE(PumpUntil([&] { return !button.IsPaletteOpen(); }));
    EXPECT_EQ(button.GetColor(), CColorPalette::CellColor(5, 3));
    // The command may arrive after the palette has closed, so messages are pumped until it is
    // counted.
    ASSERT_TRUE(PumpUntil([&] { return parent.commands == 1; }));
    EXPECT_EQ(edit.GetWindowText(), button.GetColorText());

    // The same colour again: no WM_COMMAND.
    Open();
    MoveOver(5 + 10 * 5, 5 + 10 * 3);
    Release();
    ASSERT_TRUE(PumpUntil([&] { return !button.IsPaletteOpen(); }));
    PumpFor(30);
    EXPECT_EQ(parent.commands, 1);
}

TEST_F(ColorPicker, GridLinesAndTheBottomStripKeepTheOpeningColour) {
    button.SetColor(RGB(1, 2, 3));
    PumpFor(20);
    // Taken after pumping, so that a command caused by SetColor would already be in the count.
    const int before = parent.commands;
    Open();
    MoveOver(30, 35);  // a vertical grid line
    EXPECT_EQ(CColorPalette::Shared().selected, -1);
    EXPECT_EQ(CColorPalette::Shared().current, RGB(1, 2, 3));
    // Column 7 of row 0 changes the current colour first, so the strip is seen to bring the
    // opening colour back.
    MoveOver(5 + 10 * 7, 5);
    EXPECT_NE(CColorPalette::Shared().current, RGB(1, 2, 3));
    // The twelve rows end at offset 120, so 130 lies below the cells.
    MoveOver(100, 130);  // the bottom strip
    EXPECT_EQ(CColorPalette::Shared().current, RGB(1, 2, 3));
    Release();
    ASSERT_TRUE(PumpUntil([&] { return !button.IsPaletteOpen(); }));
    PumpFor(30);
    EXPECT_EQ(button.GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(parent.commands, before);
}

// The press that opens the palette is followed by its own release, which must not count as a pick
// while no move has been made.
TEST_F(ColorPicker, AClickWithoutMovingLeavesThePaletteOpen) {
    Open();
    Release();
    PumpFor(30);
    EXPECT_TRUE(button.IsPaletteOpen());
}

TEST_F(ColorPicker, TheButtonShowsItsColourWithADropMark) {
    button.SetColor(RGB(0, 128, 255));
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(40, 20, 1, 32, nullptr);
    // The old bitmap goes back in before the end, because bmp is destroyed before mem and must not
    // be selected then.
    CBitmap* old = mem.SelectObject(&bmp);
    button.PaintButton(&mem, CRect(0, 0, 40, 20));
    EXPECT_EQ(mem.GetPixel(10, 10), RGB(0, 128, 255));
    EXPECT_EQ(mem.GetPixel(0, 0), RGB(255, 255, 255));  // raised edge
    // The notch with its black mark in the bottom-right corner of the swatch.
    EXPECT_EQ(mem.GetPixel(37 - 5 + 1, 17 - 3 + 1), RGB(0, 0, 0));
    mem.SelectObject(old);
}

}  // namespace
