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
    // The text as the DC draws it in the panel's font (宋体, 12) from 60 across at half
    // the client's height, on white: every pixel right of the animation is that
    // picture's (the panel's frame aside).
    CRect client;
    wait.GetClientRect(&client);
    const int width = client.Width(), height = client.Height();
    CDC expected;
    expected.CreateCompatibleDC(nullptr);
    CBitmap canvas;
    ASSERT_TRUE(canvas.CreateCompatibleBitmap(&mem, width, height));
    CBitmap* oldCanvas = expected.SelectObject(&canvas);
    expected.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    CFont font;
    font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, "宋体");
    CFont* oldFont = expected.SelectObject(&font);
    expected.SetBkMode(TRANSPARENT);
    expected.TextOut(60, height / 2, "正在加载数据，请等待....");
    expected.SelectObject(oldFont);
    int differing = 0, ink = 0;
    for (int x = 45; x < width - 1; ++x)
        for (int y = 1; y < height - 1; ++y) {
            differing += mem.GetPixel(x, y) != expected.GetPixel(x, y);
            ink += expected.GetPixel(x, y) != RGB(255, 255, 255);
        }
    EXPECT_GT(ink, 100);
    EXPECT_EQ(differing, 0);
    expected.SelectObject(oldCanvas);
    mem.SelectObject(old);
    // WM_SYSCOMMAND is swallowed: the panel is not closed by it.
    wait.SendMessage(WM_SYSCOMMAND, 0xF060, 0);
    EXPECT_TRUE(IsWindow(wait.m_hWnd));
}

}  // namespace
