#include "CoolTabCtrl.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(CoolTabCtrlLayout, TabsShareTheStripWhenTheyDoNotFit) {
    // Own widths when they fit.
    auto tabs = CCoolTabCtrl::LayTabs({40, 60}, 2, 200, false);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0], std::make_pair(2, 42));
    EXPECT_EQ(tabs[1], std::make_pair(42, 102));
    // Equal widths with the style.
    tabs = CCoolTabCtrl::LayTabs({40, 60, 10}, 0, 90, true);
    EXPECT_EQ(tabs[2], std::make_pair(60, 90));
    // Too wide: again from the left, a pixel apart; a tab wider than the one before
    // it takes a third of the strip.
    tabs = CCoolTabCtrl::LayTabs({50, 80, 30}, 0, 120, false);
    EXPECT_EQ(tabs[0], std::make_pair(0, 40)) << "wider than the last width of the first pass (30)";
    EXPECT_EQ(tabs[1], std::make_pair(41, 81));
    EXPECT_EQ(tabs[2], std::make_pair(82, 112)) << "not wider than the tab before it";
}

TEST(CoolTabCtrlLayout, LongLabelsLoseTwoBytesAtATimeAndEndInDots) {
    const auto measure = [](const std::string& t) { return int(t.size()) * 6; };
    EXPECT_EQ(CCoolTabCtrl::FitLabel("区域", 30, measure), "区域");
    // 40 bytes in 60 pixels: ten cuts leave 20 bytes (120 px), two more, and dots.
    EXPECT_EQ(CCoolTabCtrl::FitLabel(std::string(40, 'a'), 60, measure), std::string(18, 'a') + "...");
    EXPECT_EQ(CCoolTabCtrl::FitLabel("车辆规则列表", 50, measure), "车辆规...");
}

TEST(CoolTabCtrlWindow, StyleZeroIsTopTabsAndClicksChoosePages) {
    EnsureUi();
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 240}, nullptr, 0));
    CCoolTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(0, RECT{0, 0, 300, 200}, &host, 1));
    host.ShowWindow(SW_SHOW);
    EXPECT_EQ(tabs.GetStyle(), UINT(CCoolTabCtrl::kTop));
    CWnd* pages[2] = {new CWnd, new CWnd};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pages[i]->Create(nullptr, "page", WS_CHILD, RECT{0, 0, 10, 10}, &tabs, 10 + i));
        tabs.AddPage(pages[i], i == 0 ? "规则" : "区域", 0, true);
    }
    tabs.Layout();
    const CRect area = tabs.GetPageRect();
    EXPECT_EQ(area, CRect(2, 23, 298, 198));
    const CRect first = tabs.GetPage(0)->tab;
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.bottom, 23);
    tabs.SetCurSel(0);
    EXPECT_TRUE(pages[0]->IsWindowVisible());
    // A click outside every tab changes nothing; one on the second tab chooses it.
    ::SendMessage(tabs.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 100));
    EXPECT_EQ(tabs.GetCurSel(), 0);
    const CRect second = tabs.GetPage(1)->tab;
    ::SendMessage(tabs.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.left + 3, 10));
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_FALSE(pages[0]->IsWindowVisible());
    EXPECT_TRUE(pages[1]->IsWindowVisible());
    tabs.SetCurSel(1);
    EXPECT_TRUE(pages[1]->IsWindowVisible()) << "choosing the current page changes nothing";
    tabs.DestroyWindow();
    host.DestroyWindow();
}

TEST(CoolTabCtrlWindow, SlidingPageEndsExactlyOnThePageArea) {
    EnsureUi();
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 240}, nullptr, 0));
    host.ShowWindow(SW_SHOW);
    CCoolTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(CCoolTabCtrl::kBottom | CCoolTabCtrl::kSlide, RECT{0, 0, 300, 200}, &host, 1));
    CWnd* page = new CWnd;
    ASSERT_TRUE(page->Create(nullptr, "page", WS_CHILD, RECT{0, 0, 10, 10}, &tabs, 10));
    tabs.AddPage(page, "车辆", 0, true);
    tabs.Layout();
    tabs.SetCurSel(0);
    CRect area = tabs.GetPageRect();
    area.DeflateRect(2, 2);  // border 1, plus one
    const auto placed = [&] {
        CRect r;
        page->GetWindowRect(&r);
        tabs.ScreenToClient(&r);
        return r == area;
    };
    // The first tick shows only its right edge at the left of the area.
    ASSERT_TRUE(PumpUntil([&] { return page->IsWindowVisible() != FALSE; }, 3000));
    EXPECT_TRUE(PumpUntil(placed, 3000)) << "eleven ticks later it lies on the page area";
    tabs.DestroyWindow();
    host.DestroyWindow();
}
