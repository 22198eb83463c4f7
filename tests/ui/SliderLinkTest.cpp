// The shaded slider and the hyperlink: values, drawing and what the parent hears.
#include "DC.h"
#include "HyperLink.h"
#include "ProSliderCtrl.h"
#include "SysColors.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Drives the slider and the link with sent messages and direct calls, then checks their state,
// their pixels and what reached the parent. The parent window keeps slider positions and link
// failures in two lists and passes other messages on to CWnd. The link tests that open addresses
// install their own launcher, so an address is recorded or counted instead of being opened. That
// launcher is shared by all links, so the fixture resets it after each test.
class CListener : public CWnd {
public:
    std::vector<LPARAM> positions;
    std::vector<WPARAM> linkFailures;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SLIDER_POS) {
            // A slider report carries the position in lParam, while a link failure carries the
            // link's control id in wParam.
            positions.push_back(lParam);
            return 0;
        }
        if (message == CHyperLink::LinkClickedMessage()) {
            linkFailures.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SliderLink : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0));
    }
    // The launchers capture locals of the test body by reference. Left installed, they would refer
    // to variables that no longer exist.
    void TearDown() override { CHyperLink::SetLauncher(nullptr); }
    CListener parent;
};

TEST_F(SliderLink, ChannelStartsEmptyAndStepsRoundTheSliderMaximum) {
    CProSliderCtrl s;
    int lo = -1, hi = -1;
    s.GetChannelRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(s.GetChannelPos(), 0);
    ASSERT_TRUE(s.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 220, 30), &parent, 31));
    s.SetRange(0, 100);
    s.SetChannelStep(10);
    s.SetChannelPos(95);
    // StepChannel returns the position before the step. 95 + 10 = 105 passes the slider's maximum
    // of 100 and wraps to 5, although the channel's own range is still 0 to 0.
    EXPECT_EQ(s.StepChannel(), 95);
    EXPECT_EQ(s.GetChannelPos(), 5);
    // OffsetChannelPos also returns the old position: 5 comes back and 5 + 7 = 12 is stored.
    EXPECT_EQ(s.OffsetChannelPos(7), 5);
    EXPECT_EQ(s.GetChannelPos(), 12);
}

TEST_F(SliderLink, ChannelFillEndsByItsOwnRangeAndColoursLightenToAStop) {
    CProSliderCtrl s;
    ASSERT_TRUE(s.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 220, 30), &parent, 32));
    EXPECT_EQ(s.ChannelFillEnd(CRect(0, 0, 200, 4)), 9);  // a maximum of 0 fills only to 9
    s.SetChannelRange(0, 100);
    s.SetChannelPos(50);
    // Position 50 of 100 is half of the 200 wide channel, and the same 9 as above is added: 100 +
    // 9 = 109.
    EXPECT_EQ(s.ChannelFillEnd(CRect(0, 0, 200, 4)), 109);
    // Lighten adds 10 to each part but leaves a part alone if it would pass 255: 250 stays, 245
    // becomes 255 and 0 becomes 10. Brighten caps at 255 instead, so 240 + 20 ends at 255.
    EXPECT_EQ(CProSliderCtrl::Lighten(RGB(250, 245, 0)), RGB(250, 255, 10));
    EXPECT_EQ(CProSliderCtrl::Brighten(RGB(240, 0, 250), 20), RGB(255, 20, 255));
}

TEST_F(SliderLink, TheChannelFillIsDrawnInTheChannelColour) {
    CProSliderCtrl s;
    ASSERT_TRUE(s.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 220, 30), &parent, 33));
    s.SetRange(0, 100);
    // Redraws the slider first so that the capture shows its current state, then counts the green
    // pixels in the copy.
    auto greenPixels = [&] {
        s.RedrawWindow();
        CBitmap shot;
        EXPECT_TRUE(s.CaptureClient(shot));
        CDC mem;
        mem.CreateCompatibleDC(nullptr);
        CBitmap* old = mem.SelectObject(&shot);
        int n = 0;
        for (int x = 0; x < 220; ++x)
            for (int y = 0; y < 30; ++y) {
                const COLORREF c = mem.GetPixel(x, y);
                // The comparison adds 0 or 1. Green must lead red by more than 100 and blue by
                // more than 50, so greys never count.
                n += GetGValue(c) > GetRValue(c) + 100 && GetGValue(c) > GetBValue(c) + 50;
            }
        mem.SelectObject(old);
        return n;
    };
    // The baseline, taken before the channel has a range, shows that the green counted later comes
    // from the channel and not from the slider's other parts.
    EXPECT_EQ(greenPixels(), 0);
    s.SetChannelRange(0, 100);
    s.SetChannelPos(100);
    EXPECT_GT(greenPixels(), 100);
}

TEST_F(SliderLink, ALockedSliderReportsNothingAndAnUnlockedOneReportsItsPosition) {
    CProSliderCtrl s;
    ASSERT_TRUE(s.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 220, 30), &parent, 34));
    s.SetRange(0, 100);
    s.m_bLocked = TRUE;
    EXPECT_TRUE(s.IsLocked());
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 15));
    s.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(200, 15));
    EXPECT_TRUE(parent.positions.empty());
    EXPECT_EQ(s.GetPos(), 0);
    s.m_bLocked = FALSE;
    CRect thumb;
    // The thumb's place is asked for rather than assumed, because the drag has to start on the
    // thumb.
    s.GetThumbRect(&thumb);
    const CPoint c = thumb.CenterPoint();
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x + 80, c.y));
    s.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x + 80, c.y));
    // Three messages are sent and at least two must report. The last report has to agree with the
    // position the slider ends on.
    ASSERT_GE(parent.positions.size(), 2u);
    EXPECT_EQ(parent.positions.back(), s.GetPos());
    EXPECT_GT(s.GetPos(), 0);
}

// The keys move the thumb and tell the parent where, as a drag does; a key that
// leaves the thumb where it is tells nothing, and a locked slider takes no key.
TEST_F(SliderLink, KeysThatMoveTheThumbReportItsPositionLikeTheMouse) {
    CProSliderCtrl s;
    ASSERT_TRUE(s.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 220, 30), &parent, 35));
    s.SetRange(0, 100);
    s.SetPageSize(10);
    // The rows share one slider, so each starts where the one before left the thumb: 1, then a
    // page of 10 to 11, then the end at 100. The second VK_END finds the thumb already there and
    // reports nothing.
    struct Case {
        UINT key;
        BOOL locked;
        int pos;                      // the thumb after the key
        std::vector<LPARAM> reported;  // what the parent heard
    } cases[] = {
        {VK_RIGHT, FALSE, 1, {1}},   {VK_NEXT, FALSE, 11, {11}}, {VK_END, FALSE, 100, {100}},
        {VK_END, FALSE, 100, {}},    {VK_LEFT, FALSE, 99, {99}}, {VK_HOME, TRUE, 99, {}},
        {VK_HOME, FALSE, 0, {0}},    {VK_UP, FALSE, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.locked ? " locked" : ""));
        // Cleared for each row, so the list holds only what this key caused.
        parent.positions.clear();
        s.m_bLocked = c.locked;
        s.SendMessage(WM_KEYDOWN, c.key, 1);
        EXPECT_EQ(s.GetPos(), c.pos);
        EXPECT_EQ(parent.positions, c.reported);
    }
}

TEST_F(SliderLink, LinksOpenOnlyWebAddressesAndReportFailures) {
    std::vector<std::string> opened;
    // The launcher reads this by reference, so changing it later makes the next open fail.
    BOOL answer = TRUE;
    CHyperLink::SetLauncher([&](const std::string& url) {
        opened.push_back(url);
        return answer;
    });
    CHyperLink link;
    ASSERT_TRUE(link.Create("www.example.com", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 20), &parent, 41));
    link.SetLinkPrefix("http://");
    // No address has been set yet, so the caption serves as one, with the prefix put in front.
    EXPECT_EQ(link.GetFullUrl(), "http://www.example.com");
    EXPECT_EQ(link.CurrentTextColor(), GetSysColor(COLOR_HIGHLIGHT));
    link.OpenLink();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://www.example.com");
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(link.CurrentTextColor(), RGB(128, 0, 128));
    EXPECT_TRUE(parent.linkFailures.empty());

    // The prefix is cleared so that the file address stands alone and is not turned into a web
    // address.
    link.SetLinkPrefix("");
    link.SetLinkUrl("file:///etc/passwd");
    link.OpenLink();
    EXPECT_EQ(opened.size(), 1u);  // never handed to the desktop
    ASSERT_EQ(parent.linkFailures.size(), 1u);
    EXPECT_EQ(parent.linkFailures[0], 41u);

    // Here the address does reach the launcher, which then fails: both the opened list and the
    // failure list grow to two.
    answer = FALSE;
    link.SetLinkUrl("https://host/x");
    link.OpenLink();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(parent.linkFailures.size(), 2u);

    link.EnableWindow(FALSE);
    // A disabled link does not reach the launcher, so the count stays at two.
    link.OpenLink();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(link.CurrentTextColor(), GetSysColor(COLOR_GRAYTEXT));
}

TEST_F(SliderLink, EnterOpensOnlyWhenItsKeyDownReachedTheLinkAndSpaceNever) {
    int opened = 0;
    // The comma expression counts the call and then returns TRUE, meaning the address was opened.
    CHyperLink::SetLauncher([&](const std::string&) { return ++opened, TRUE; });
    CHyperLink link;
    ASSERT_TRUE(link.Create("x", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 20), &parent, 42));
    link.SetLinkUrl("http://example.com");
    // Hands the message straight to PreTranslateMessage, so neither the keyboard focus nor the
    // message queue plays a part. The result tells whether the link consumed the key.
    auto key = [&](UINT msg, UINT vk) {
        MSG m{link.m_hWnd, msg, vk, 1, 0, {0, 0}};
        return link.PreTranslateMessage(&m);
    };
    EXPECT_TRUE(key(WM_KEYDOWN, VK_SPACE));
    EXPECT_TRUE(key(WM_KEYUP, VK_SPACE));
    EXPECT_EQ(opened, 0);
    // A release without its press, as when Enter went down in another window, is neither consumed
    // nor acted on. Below, the press comes first and the release leads to one opening.
    EXPECT_FALSE(key(WM_KEYUP, VK_RETURN));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(key(WM_KEYDOWN, VK_RETURN));
    EXPECT_TRUE(key(WM_KEYUP, VK_RETURN));
    EXPECT_EQ(opened, 1);
}

TEST_F(SliderLink, TheCaptionIsUnderlinedOnlyWhileHovered) {
    CHyperLink link;
    ASSERT_TRUE(link.Create("链接", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 20), &parent, 43));
    link.SetCaption("链接文字");
    CRect wr;
    link.GetWindowRect(&wr);
    CClientDC dc(&link);
    // SetCaption fits the window to the new text, so the 120 given at creation no longer holds.
    EXPECT_EQ(wr.Width(), dc.GetTextExtent("链接文字").cx);
    // The hover messages are sent directly, so the result does not depend on where the real cursor
    // is.
    link.SendMessage(WM_MOUSEHOVER, 0, 0);
    EXPECT_TRUE(link.IsHover());
    EXPECT_EQ(link.CurrentTextColor(), RGB(0, 0, 255));
    link.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(link.IsHover());
}

}  // namespace
