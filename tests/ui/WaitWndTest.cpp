// The wait panel: its text shows with or without the animation.
#include "AnimatedPicture.h"
#include "DC.h"
#include "WaitWndCtrl.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(WaitWnd, ShowsItsTextEvenWithoutTheAnimation) {
    EnsureUi();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "view", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    CWaitWndCtrl wait;
    ASSERT_TRUE(wait.Create(CRect(75, 115, 325, 185), &parent, 1234));
    ASSERT_NE(wait.GetPicture(), nullptr);
    wait.RedrawWindow();
    CBitmap shot;
    ASSERT_TRUE(wait.CaptureClient(shot));
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap* old = mem.SelectObject(&shot);
    int dark = 0;
    for (int x = 60; x < 240; ++x)
        for (int y = 30; y < 50; ++y) dark += GetRValue(mem.GetPixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
    EXPECT_EQ(mem.GetPixel(150, 10), RGB(255, 255, 255));
    mem.SelectObject(old);
    // WM_SYSCOMMAND is swallowed: the panel is not closed by it.
    wait.SendMessage(WM_SYSCOMMAND, 0xF060, 0);
    EXPECT_TRUE(IsWindow(wait.m_hWnd));
}

}  // namespace
