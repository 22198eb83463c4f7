// The notification-area icon and semi-transparent windows on a desktop that
// offers neither (the offscreen platform): every call fails cleanly and leaves
// the windows as they were.
#include "LayeredWindow.h"
#include "TrayIcon.h"
#include "UiTestSupport.h"
#include "Wnd.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr UINT WM_TRAY = WM_USER + 100;

TEST(Desktop, TrayIconCallsFailCleanlyWithoutANotificationArea) {
    EnsureUi();
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "tray", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
    NOTIFYICONDATA nid;
    nid.hWnd = wnd.GetSafeHwnd();
    nid.uID = 1;
    nid.uFlags = NIF_MESSAGE | NIF_TIP;
    nid.uCallbackMessage = WM_TRAY;
    std::strcpy(nid.szTip, "车辆监控");
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, nullptr));
    if (IsNotifyAreaAvailable()) {
        // A desktop with a tray: the icon comes and goes once.
        EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
        EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid));
        nid.uFlags = NIF_INFO;
        std::strcpy(nid.szInfo, "报警");
        EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid));
        EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));
    } else {
        EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid));
    }
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &nid));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &nid));
    EXPECT_FALSE(Shell_NotifyIcon(7, &nid));
    wnd.DestroyWindow();
    // A window that is gone gets no icon.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid));
}

TEST(Desktop, LayeredWindowReportsFalseWhereWindowsCannotBlend) {
    EnsureUi();
    EXPECT_FALSE(IsLayeringSupported());  // the offscreen platform blends nothing
    CWnd plain, layered;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, "plain", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(layered.CreateEx(WS_EX_LAYERED, nullptr, "layered", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100),
                                 nullptr, 0));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &layered, 3));
    // The alpha of a 70 percent setting, as callers compute it.
    const BYTE alpha = static_cast<BYTE>(70 * 255 / 100);
    EXPECT_FALSE(SetLayeredWindowAttributes(plain.GetSafeHwnd(), 0, alpha, LWA_ALPHA));
    EXPECT_FALSE(SetLayeredWindowAttributes(child.GetSafeHwnd(), 0, alpha, LWA_ALPHA));
    EXPECT_FALSE(SetLayeredWindowAttributes(layered.GetSafeHwnd(), RGB(255, 0, 255), 0, LWA_COLORKEY));
    EXPECT_FALSE(SetLayeredWindowAttributes(layered.GetSafeHwnd(), 0, alpha, LWA_ALPHA));
    BYTE got = 0;
    DWORD flags = 99;
    ASSERT_TRUE(GetLayeredWindowAttributes(layered.GetSafeHwnd(), nullptr, &got, &flags));
    EXPECT_EQ(got, 255);  // still opaque
    EXPECT_EQ(flags, 0u);
    EXPECT_FALSE(GetLayeredWindowAttributes(plain.GetSafeHwnd(), nullptr, &got, &flags));
    layered.DestroyWindow();
    EXPECT_FALSE(SetLayeredWindowAttributes(layered.GetSafeHwnd(), 0, alpha, LWA_ALPHA));
    plain.DestroyWindow();
}

}  // namespace
