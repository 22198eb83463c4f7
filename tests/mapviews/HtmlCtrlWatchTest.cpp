// The HTML control's link words, the ask pop-up's arming, the ask page's repeats
// and its one failure message, and the tip dialog's size on the screen.
#include "HtmlCtrl.h"
#include "HtmlCtrlWatch.h"
#include "HtmlTipDlg.h"
#include "ResourceData.h"
#include "SysColors.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Each row checks all four flags, so a link that sets one action too many fails just as one that
// misses its action. OnLink is called without an object, so no control or window is needed here.
TEST(HtmlCtrlWatchTest, LinkWords) {
    // Both keywords have to be in the address: the last two rows each contain "ask.do", but only
    // the one with "newQuestion" matches.
    const std::vector<std::string> ask {"ask.do", "newQuestion"};
    struct Case {
        const char* url;
        bool show, hide, loadOver, ask;
    } cases[] = {
        {"http://h/remind.do?openRemind=1", true, false, false, false},
        {"http://h/remind.do?closeRemind=1", false, true, false, false},
        {"http://h/r?openRemind=1&closeRemind=1", true, false, false, false},  // both: shown
        {"http://h/remind.do?loadOver=1", false, false, true, false},
        {"http://h/ask.do?newQuestion=3", false, false, false, true},
        {"http://h/ask.do?x=3", false, false, false, false},
    };
    for (const Case& c : cases) {
        const CHtmlCtrlWatch::Actions a = CHtmlCtrlWatch::OnLink(c.url, ask);
        EXPECT_EQ(a.showTip, c.show) << c.url;
        EXPECT_EQ(a.hideTip, c.hide) << c.url;
        EXPECT_EQ(a.loadOver, c.loadOver) << c.url;
        EXPECT_EQ(a.askMatch, c.ask) << c.url;
    }
    // No keywords configured: nothing pops up.
    EXPECT_FALSE(CHtmlCtrlWatch::OnLink("http://h/anything", {}).askMatch);
}

// The armed flag belongs to the caller and OnAskMatch changes it in place: the first match turns 0
// into 1 and returns false, and later ones return true. The third call shows that a reported match
// does not disarm it.
TEST(HtmlCtrlWatchTest, FirstMatchArmsLaterOnesShow) {
    int armed = 0;
    EXPECT_FALSE(CHtmlCtrlWatch::OnAskMatch(armed));
    EXPECT_EQ(armed, 1);
    EXPECT_TRUE(CHtmlCtrlWatch::OnAskMatch(armed));
    EXPECT_TRUE(CHtmlCtrlWatch::OnAskMatch(armed));
}

// The ticks are called directly, so no real timer runs. A tick does nothing until StartWaiting;
// then three give Repeat, the fourth Fail.
TEST(HtmlCtrlWatchTest, AskPageRepeatsThreeTimesThenFailsOnce) {
    CHtmlCtrlWatch watch;
    EXPECT_EQ(watch.OnTimerTick(), CHtmlCtrlWatch::Tick::Nothing);
    watch.StartWaiting();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(watch.OnTimerTick(), CHtmlCtrlWatch::Tick::Repeat);
        EXPECT_EQ(watch.m_nNavigateTries, i);
    }
    EXPECT_EQ(watch.OnTimerTick(), CHtmlCtrlWatch::Tick::Fail);
    // The failure is shown once, not every two minutes for ever.
    EXPECT_EQ(watch.OnTimerTick(), CHtmlCtrlWatch::Tick::Nothing);
    EXPECT_EQ(watch.OnTimerTick(), CHtmlCtrlWatch::Tick::Nothing);
    // "loadOver" before the first tick: no repeat at all.
    watch.StartWaiting();
    watch.OnLoadOver();
    // The count reached 3 in the round above; nothing of it may carry over into a new wait.
    EXPECT_EQ(watch.m_nNavigateTries, 0);
    EXPECT_EQ(watch.OnTimerTick(), CHtmlCtrlWatch::Tick::Nothing);
}

TEST(HtmlTipDlgTest, DialogAndPageAreTheScreenLessFourHundred) {
    // Set before the web engine starts, which reads its flags from the environment; the final 0
    // keeps a value that is already set.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    EnsureUi();
    ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/pages.rc"));
    CHtmlTipDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_HTML_TIP, nullptr));
    // A 1920 pixel wide screen gives 1520; below 500 pixels the floor of 100 applies.
    const int cx = std::max(GetSystemMetrics(SM_CXSCREEN) - 400, 100);
    const int cy = std::max(GetSystemMetrics(SM_CYSCREEN) - 400, 100);
    RECT rc;
    dlg.GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, cx);
    EXPECT_EQ(rc.bottom - rc.top, cy);
    ASSERT_NE(dlg.GetHtml(), nullptr);
    ASSERT_TRUE(dlg.GetHtml()->GetSafeHwnd());
    dlg.GetHtml()->GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, cx);
    EXPECT_FALSE(dlg.IsWindowVisible()) << "made hidden; the page's link shows it";
    dlg.DestroyWindow();
}
