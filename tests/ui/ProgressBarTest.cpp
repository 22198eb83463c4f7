// The status-bar progress bar: where it sits in its pane and what the pane shows.
#include "DC.h"
#include "FrameWnd.h"
#include "ProgressBar.h"
#include "StatusBar.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Where the bar's window stands in the status bar.
CRect PlaceInStatusBar(CWnd& bar, CWnd& status) {
    CRect rc;
    bar.GetWindowRect(&rc);
    status.ScreenToClient(&rc);
    return rc;
}

TEST(ProgressBarPlace, TakesItsShareAfterTheMessage) {
    const CRect pane(0, 0, 200, 20);
    // No message and a full share: the whole pane less a tenth of its height at each end.
    EXPECT_EQ(CProgressBar::CalcBarRect(pane, 0, 3, FALSE, 100), CRect(0, 2, 200, 18));
    EXPECT_EQ(CProgressBar::CalcBarRect(pane, 50, 3, TRUE, 100), CRect(62, 2, 200, 18));
    EXPECT_EQ(CProgressBar::CalcBarRect(pane, 50, 3, TRUE, 50), CRect(62, 2, 131, 18));
    EXPECT_EQ(CProgressBar::CalcBarRect(pane, 500, 3, TRUE, 50), CRect(512, 2, 512, 18));  // never past the left
}

TEST(ProgressBarPlace, SitsInThePaneAndGivesItsTextBack) {
    EnsureUi();
    CProgressBar none;
    EXPECT_FALSE(none.Create("导出", 100, 10));  // no main window: no status bar
    EXPECT_EQ(none.SetBarPos(3), 0);
    EXPECT_EQ(none.SetBarColor(RGB(1, 2, 3)), 0xFF000000u);

    CFrameWnd frame;
    frame.m_bAutoDelete = FALSE;
    ASSERT_TRUE(frame.Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
    CStatusBar status;
    ASSERT_TRUE(status.Create(&frame));
    const UINT ids[] = {0, ID_INDICATOR_CAPS};
    ASSERT_TRUE(status.SetIndicators(ids, 2));
    // A pane wide enough for a message and a bar beside it.
    status.SetPaneInfo(1, ID_INDICATOR_CAPS, SBPS_NORMAL, 300);
    status.SetPaneText(1, "旧文字");
    frame.ShowWindow(SW_SHOW);
    frame.RecalcLayout();
    CWnd* oldMain = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = &frame;
    {
        CProgressBar bar;
        ASSERT_TRUE(bar.Create("", 100, 10, FALSE, 1));
        CRect pane;
        status.GetItemRect(1, &pane);
        // No message, the whole share: the pane less a tenth of its height above and below.
        const int cut = pane.Height() / 10;
        const CRect expect(pane.left, pane.top + cut, pane.right, pane.bottom - cut);
        EXPECT_EQ(bar.GetLastRect(), expect);
        EXPECT_EQ(PlaceInStatusBar(bar, status), expect);
        EXPECT_EQ(bar.SetBarPos(4), 0);
        EXPECT_EQ(bar.GetPos(), 4);
        EXPECT_EQ(bar.SetBarColor(RGB(1, 2, 3)), 0xFF000000u);
        EXPECT_EQ(bar.SetBarColor(RGB(4, 5, 6)), RGB(1, 2, 3));
        EXPECT_TRUE(bar.SetLabel("正在导出"));
        EXPECT_EQ(status.GetPaneText(1), "正在导出");
        // Beside the message, four spaces on, as the status bar's font draws them.
        CClientDC dc(&status);
        CFont* font = status.GetFont() ? dc.SelectObject(status.GetFont()) : nullptr;
        const int left = pane.left + dc.GetTextExtent("正在导出").cx + 4 * dc.GetTextExtent(" ").cx;
        if (font) dc.SelectObject(font);
        EXPECT_GT(left, pane.left + 20);
        EXPECT_LT(left, pane.right - 100);
        EXPECT_EQ(PlaceInStatusBar(bar, status), CRect(left, pane.top + cut, pane.right, pane.bottom - cut));
    }
    EXPECT_EQ(status.GetPaneText(1), "旧文字");  // the pane's text came back
    AfxGetApp()->m_pMainWnd = oldMain;
    frame.DestroyWindow();
}

}  // namespace
