// The slide-up notifier and the balloon tip: where they go, how they move over
// time, and what a click does.
#include "BalloonTip.h"
#include "DC.h"
#include "SysColors.h"
#include "TaskbarNotifier.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Exercises the notifier and the balloon tip as real windows, driven by pumping messages until a
// state or a visibility changes, while the placement arithmetic is checked through static
// functions that need no window. The fixture gives its tests a hidden-by-default popup as owner,
// which records the command ids it receives. Skins are built in memory, so no bitmap resource is
// needed. Timed tests depend on the order of show, wait and check, because each wait is chosen
// against the delays passed to Show.
class CCommandSink : public CWnd {
public:
    std::vector<UINT> commands;
    // Only the low word is kept, which is the command id. TRUE marks the command as handled.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

// The caller owns the returned bitmap. Both sizes must be at least 1, since the first pixel is
// written without a check.
CBitmap* Skin(int cx, int cy, COLORREF corner = RGB(255, 0, 255)) {
    auto* bmp = new CBitmap;
    std::vector<uint32_t> px(static_cast<size_t>(cx) * cy, 0x00C9D6EE);
    // A COLORREF holds red in its low byte, but these 32-bit pixels hold it in bits 16 to 23, so
    // red and blue trade places: RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
    const uint32_t c = (GetRValue(corner) << 16) | (GetGValue(corner) << 8) | GetBValue(corner);
    px[0] = c;  // one corner pixel in the key colour
    bmp->CreateBitmap(cx, cy, 1, 32, px.data());
    return bmp;
}

class Popups : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    }
    RECT Work() {
        RECT work{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        return work;
    }
    // Every test gets a fresh fixture, so the list of commands starts empty. The popups are locals
    // of the test body and are destroyed before this owner.
    CCommandSink owner;
};

TEST(NotifierPlace, StartsJustOutsideTheWorkAreaOnTheTaskbarSide) {
    // The side where the work area falls short of this screen decides the direction. With the work
    // area starting at x = 80, a 200 wide window starts at 80 - 200 = -120, its right edge
    // touching the work area.
    const CSize screen(1280, 900);
    struct Case {
        RECT work;
        int direction, x, y;
    } cases[] = {
        {{0, 0, 1280, 860}, 4, 1280 - 200, 860},     // taskbar at the bottom
        {{0, 0, 1200, 900}, 3, 1200, 900 - 120},     // at the right
        {{80, 0, 1280, 900}, 2, 80 - 200, 900 - 120},  // at the left
        {{0, 40, 1280, 900}, 1, 1280 - 200, 40 - 120},  // at the top
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        EXPECT_EQ(CTaskbarNotifier::CalcStart(c.work, screen, 200, 120, &x, &y), c.direction);
        EXPECT_EQ(x, c.x) << c.direction;
        EXPECT_EQ(y, c.y) << c.direction;
    }
}

TEST_F(Popups, NotifierRefusesToShowWithoutASkin) {
    CTaskbarNotifier n;
    ASSERT_TRUE(n.Create(&owner));
    EXPECT_FALSE(n.Show("消息", 100, 1000, 100));
    EXPECT_EQ(n.GetState(), CTaskbarNotifier::Hidden);
    EXPECT_FALSE(n.SetSkin(99999));
}

TEST_F(Popups, NotifierCutsTheKeyColourOnlyWhenAllThreeAreGiven) {
    CTaskbarNotifier n;
    ASSERT_TRUE(n.Create(&owner));
    std::unique_ptr<CBitmap> skin(Skin(40, 20));
    // With -1 for each colour part there is no key colour, so the window stays a full rectangle.
    // The same skin is then set with the colour of its corner pixel.
    ASSERT_TRUE(n.SetSkin(*skin, -1, -1, -1));
    EXPECT_FALSE(n.HasRegion());
    ASSERT_TRUE(n.SetSkin(*skin, 255, 0, 255));
    EXPECT_TRUE(n.HasRegion());
    EXPECT_EQ(n.GetSkinSize(), CSize(40, 20));
}

TEST_F(Popups, NotifierSlidesUpStaysAndSlidesBack) {
    CTaskbarNotifier n;
    ASSERT_TRUE(n.Create(&owner));
    std::unique_ptr<CBitmap> skin(Skin(200, 120));
    ASSERT_TRUE(n.SetSkin(*skin));
    n.SetTextFont("Arial", 90, 0, 4);
    n.SetTextColor(RGB(0, 0, 0), RGB(0, 0, 200));
    // This first run only exposes the step periods, which come from integer division, and Hide
    // ends it so that the next Show starts from the hidden state.
    ASSERT_TRUE(n.Show("新消息", 100, 10000, 500));
    EXPECT_EQ(n.GetAppearPeriod(), 1u);     // 100 / (120 / 2)
    EXPECT_EQ(n.GetDisappearPeriod(), 8u);  // 500 / 60
    n.Hide();

    ASSERT_TRUE(n.Show("新消息", 60, 300, 60));
    const RECT work = Work();
    int sx = 0, sy = 0;
    const int dir = CTaskbarNotifier::CalcStart(
        work, CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)), 200, 120, &sx, &sy);
    EXPECT_EQ(n.GetDirection(), dir);
    EXPECT_EQ(n.GetState(), CTaskbarNotifier::Appearing);
    ASSERT_TRUE(PumpUntil([&] { return n.GetState() == CTaskbarNotifier::Shown; }, 5000));
    // The taskbar side depends on the machine, so exact positions are checked only for a bottom
    // taskbar.
    if (dir == 4) {
        EXPECT_EQ(n.GetPosition(), CPoint(work.right - 200, work.bottom - 120));
    }
    EXPECT_TRUE(n.IsWindowVisible());
    // A second Show while up replaces the text and keeps it up for the whole stay again.
    PumpFor(200);
    n.Show("第二条", 60, 300, 60);
    EXPECT_EQ(n.GetText(), "第二条");
    // The two waits add up to 400 ms, longer than the 300 ms stay, so the window can still be up
    // only if the second Show restarted the stay.
    PumpFor(200);
    EXPECT_EQ(n.GetState(), CTaskbarNotifier::Shown);
    ASSERT_TRUE(PumpUntil([&] { return n.GetState() == CTaskbarNotifier::Disappearing; }, 3000));
    // Show while sliding out: back at the fully shown place at once.
    PumpFor(40);
    n.Show("第三条", 60, 300, 60);
    if (dir == 4) {
        EXPECT_EQ(n.GetPosition().y, work.bottom - 120);
    }
    // The state does not go back to Shown: the window jumps to its full place and slides out again
    // from there.
    EXPECT_EQ(n.GetState(), CTaskbarNotifier::Disappearing);
    ASSERT_TRUE(PumpUntil([&] { return n.GetState() == CTaskbarNotifier::Hidden; }, 5000));
    EXPECT_FALSE(n.IsWindowVisible());
}

TEST_F(Popups, ClickingTheNotifierHidesItAndAsksForTheUpdate) {
    CTaskbarNotifier n;
    ASSERT_TRUE(n.Create(&owner));
    std::unique_ptr<CBitmap> skin(Skin(200, 120));
    ASSERT_TRUE(n.SetSkin(*skin));
    // The 10 second stay outlasts the checks, so only the click can hide the window.
    ASSERT_TRUE(n.Show("点击升级", 100, 10000, 500));
    n.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(n.GetState(), CTaskbarNotifier::Hidden);
    // The command may arrive through the message queue, so the loop has to run before the list is
    // read.
    ASSERT_TRUE(PumpUntil([&] { return !owner.commands.empty(); }));
    EXPECT_EQ(owner.commands[0], ID_LIVE_UPDATE);
}

TEST(BalloonLayout, HangsBelowThePointWhenThereIsNoRoomAbove) {
    // A 100 by 12 text gives a window 124 wide and 32 + 25 = 57 high. Only 40 pixels lie above the
    // point, so the balloon hangs below it.
    const CBalloonTip::Layout up = CBalloonTip::CalcLayout(CSize(100, 12), CPoint(500, 40));
    EXPECT_TRUE(up.pointerUp);
    EXPECT_EQ(up.window, CSize(124, 32 + 25));
    EXPECT_EQ(up.origin, CPoint(500 - 124 + 12, 40));
    EXPECT_EQ(up.triangle[1].x, 124 - 12);
    EXPECT_EQ(up.triangle[1].y, 0);  // the tip, at the window's top: on the point
    EXPECT_EQ(up.textRect, CRect(5, 37, 124, 57));

    const CBalloonTip::Layout down = CBalloonTip::CalcLayout(CSize(100, 12), CPoint(500, 400));
    EXPECT_FALSE(down.pointerUp);
    // The origin is (388, 353) and the tip lies at (112, 47) inside the window, which adds up to
    // (500, 400).
    EXPECT_EQ(down.origin, CPoint(500 - 124 + 12, 400 + 10 - 57));
    // The tip (w - 12, h + 15) lands on the point.
    EXPECT_EQ(down.origin.x + down.triangle[1].x, 500);
    EXPECT_EQ(down.origin.y + down.triangle[1].y, 400);
    // Exactly h + 25 above is room enough.
    EXPECT_FALSE(CBalloonTip::CalcLayout(CSize(100, 12), CPoint(500, 57)).pointerUp);
}

TEST_F(Popups, BalloonShowsAfterTheDelayAndHidesWhenTheCursorIsElsewhere) {
    CBalloonTip tip;
    ASSERT_TRUE(tip.Create(&owner));
    CPoint cursor;
    GetCursorPos(&cursor);
    // The point is set well away from the cursor, which the test leaves alone, so the tip must
    // later hide by itself.
    const POINT elsewhere{cursor.x + 37, cursor.y + 300};
    tip.Show("粤A12345\n速度 60", &elsewhere);
    EXPECT_TRUE(tip.IsWaiting());
    PumpFor(250);
    EXPECT_FALSE(tip.IsWindowVisible());
    ASSERT_TRUE(PumpUntil([&] { return tip.IsWindowVisible() == TRUE; }, 2000));
    CRect wr;
    tip.GetWindowRect(&wr);
    // Two lines make it taller than one.
    CClientDC dc(&tip);
    const CBalloonTip::Layout l = tip.BuildRegion(&dc, nullptr);
    EXPECT_EQ(wr.Width(), l.window.cx);
    // A single line of height 12 gives a window 57 high, so two lines must come out above 62.
    EXPECT_GT(l.window.cy, CBalloonTip::CalcLayout(CSize(10, 12), CPoint(0, 400)).window.cy + 5);
    ASSERT_TRUE(PumpUntil([&] { return tip.IsWindowVisible() == FALSE; }, 1000));
}

}  // namespace
