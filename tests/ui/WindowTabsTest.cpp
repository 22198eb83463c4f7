// The window tab strip, the owner-drawn menu and the MDI client's remembered state.
#include "AppProfile.h"
#include "ChildFrame.h"
#include "MDIClientWndEx.h"
#include "MDIFrameWnd.h"
#include "OwnerDrawMenu.h"
#include "TempFolder.h"
#include "ViewManager.h"
#include "WinApp.h"
#include "WindowTabCtrl.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowTabCtrl, SelectionFollowsInsertsAndDeletesAndHitsFindTabs) {
    EnsureUi();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP, CRect(0, 0, 600, 40), nullptr, 0));
    CWindowTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 26), &parent, 1005));
    CWnd a, b, c;
    tabs.InsertItem(0, "粤B12345", 0, &a);
    tabs.InsertItem(1, "位置列表", 0, &b);
    tabs.SetCurSel(1);
    tabs.InsertItem(0, "事务管理", 0, &c);
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_EQ(tabs.GetItemData(2), &b);
    tabs.DeleteItem(0);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    tabs.DeleteItem(1);
    EXPECT_EQ(tabs.GetCurSel(), -1);
    EXPECT_EQ(tabs.GetItemCount(), 1);

    RECT r;
    ASSERT_TRUE(tabs.GetItemRect(0, &r));
    EXPECT_EQ(tabs.HitTest(CPoint(r.left + 3, 10)), 0);
    // The empty strip beside the last tab is no tab: no menu there.
    EXPECT_EQ(tabs.HitTest(CPoint(r.right + 5, 10)), -1);
    EXPECT_EQ(CWindowTabCtrl::CloseCommandFor("事务管理"), 59163u);
    EXPECT_EQ(CWindowTabCtrl::CloseCommandFor("位置列表"), 32778u);
    parent.DestroyWindow();
}

TEST(OwnerDrawMenu, ConvertsEveryItemAndKeepsLongTextsWhole) {
    EnsureUi();
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 33019, "一窗口");
    const std::string longText(200, 'x');
    menu.AppendMenu(MF_STRING, 32772, "全屏显示");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 32773, longText.c_str());
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "监控窗口数");
    menu.ConvertToOwnerDraw(&menu);
    for (UINT pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
        EXPECT_TRUE(menu.GetMenuState(pos, MF_BYPOSITION) & MF_OWNERDRAW) << pos;
    }
    CMenu* converted = menu.GetSubMenu(3);
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(converted->GetMenuState(0, MF_BYPOSITION) & MF_OWNERDRAW);
    bool sawLong = false, sawSeparator = false, sawTitle = false;
    for (const auto& r : menu.Records()) {
        if (r->nKindOrId == 32773) sawLong = r->strText == longText;
        if (r->nKindOrId == COwnerDrawMenu::KIND_SEPARATOR) sawSeparator = true;
        if (r->nKindOrId == COwnerDrawMenu::KIND_TITLE) sawTitle = r->strText == "监控窗口数";
    }
    EXPECT_TRUE(sawLong);
    EXPECT_TRUE(sawSeparator);
    EXPECT_TRUE(sawTitle);
    // Without a toolbar no item has an image.
    EXPECT_FALSE(menu.LoadToolbar(130));
    EXPECT_EQ(menu.FindImageIndex(32772), -1);
    // Images given with ids skip the separators' zero ids.
    menu.SetImages({32772, 0, 32773}, nullptr, CSize(16, 16));
    EXPECT_EQ(menu.FindImageIndex(32772), 0);
    EXPECT_EQ(menu.FindImageIndex(32773), 1);
}

class CTestFrame : public CMDIFrameWnd {
public:
    CMDIClientWndEx* m_pWrapper = nullptr;

protected:
    CMDIClientWnd* NewMDIClient() override { return m_pWrapper = new CMDIClientWndEx; }
};

CChildFrame* NewChild(CTestFrame* frame, const char* title) {
    auto* child = new CChildFrame;
    child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame);
    return child;
}

TEST(MDIClientWndEx, LastChildClosedMaximisedMakesTheNextOneOpenMaximised) {
    EnsureUi();
    TempFolder home;
    CAppProfile::SetRegistryKey("OrvekTests-" + std::to_string(reinterpret_cast<std::uintptr_t>(&home)), "ui");
    for (int run = 0; run < 2; ++run) {
        auto* frame = new CTestFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Orvek", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
        CMDIClientWndEx* client = frame->m_pWrapper;
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->SubclassMDIClient(frame, nullptr, 32771));
        frame->ShowWindow(SW_SHOW);
        CChildFrame* child = NewChild(frame, "位置列表");
        EXPECT_EQ(client->GetTabBar()->GetWindowNum(), 1);
        if (run == 0) {
            EXPECT_FALSE(client->IsChildMaximized(child));
            client->Maximize(child);
        } else {
            // The state the last child of the earlier run left.
            EXPECT_TRUE(client->IsChildMaximized(child));
        }
        child->DestroyWindow();
        EXPECT_EQ(client->GetTabBar()->GetWindowNum(), 0);
        EXPECT_EQ(CAppProfile::GetProfileInt("Settings", "TVChildWinState", 0), 1u);
        frame->DestroyWindow();
    }
    std::remove(CAppProfile::FileName().c_str());
}

}  // namespace
