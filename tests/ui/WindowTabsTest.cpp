// The window tab strip, the owner-drawn menu and the MDI client's remembered state.
#include "AppProfile.h"
#include "ChildFrame.h"
#include "MDIClientWndEx.h"
#include "MDIFrameWnd.h"
#include "Menu.h"
#include "OwnerDrawMenu.h"
#include "TempFolder.h"
#include "ToolBar.h"
#include "DC.h"
#include "ViewManager.h"
#include "WinApp.h"
#include "WindowTabCtrl.h"
#include "platform/MenuCloser.h"
#include "platform/ScreenTestSupport.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

TEST(OwnerDrawMenu, WindowCommandIconsComeFromToolbar130ByCommandId) {
    EnsureUi();
    std::ifstream in(ORVEK_RES_DIR "/130.toolbar", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CToolBarData data;
    ASSERT_TRUE(data.Parse(bytes.data(), bytes.size()));
    // A separator in the resource takes no image: the ids after it keep their order.
    data.ids.insert(data.ids.begin() + 1, 0);
    CBitmap strip;
    ASSERT_TRUE(strip.LoadFromFile(ORVEK_RES_DIR "/130.bmp"));

    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 32772, "全屏显示");
    menu.AppendMenu(MF_STRING, 32771, "窗口标签");
    menu.AppendMenu(MF_STRING, 57652, "纵向平铺");
    EXPECT_FALSE(menu.LoadToolbar(64999));  // no such resource: drawn without icons
    ASSERT_TRUE(menu.LoadToolbar(data, &strip));
    EXPECT_EQ(menu.m_szIcon, CSize(16, 16));
    struct Case {
        UINT id;
        int image;
    };
    for (const Case& c : {Case{32772, 0}, Case{32775, 1}, Case{32773, 2}, Case{57652, 6}, Case{32771, -1}}) {
        EXPECT_EQ(menu.FindImageIndex(c.id), c.image) << c.id;
    }
    menu.ConvertToOwnerDraw(&menu);
    ASSERT_EQ(menu.Records().size(), 3u);
    for (const auto& r : menu.Records()) EXPECT_EQ(r->nImage, menu.FindImageIndex(r->nKindOrId)) << r->nKindOrId;

    // Drawing an item with its icon puts the icon's pixels on the item.
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap canvas;
    ASSERT_TRUE(canvas.CreateBitmap(200, 24, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&canvas);
    dc.FillSolidRect(0, 0, 200, 24, RGB(10, 20, 30));
    // The first 24 pixels are the icon box: the screen icon's white middle shows
    // there, an item without an icon leaves it plain.
    auto drawShowsWhite = [&](int pos, UINT id) {
        dc.FillSolidRect(0, 0, 200, 24, RGB(10, 20, 30));
        DRAWITEMSTRUCT dis {};
        dis.CtlType = ODT_MENU;
        dis.itemID = id;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hDC = dc.GetSafeHdc();
        dis.rcItem = RECT{0, 0, 200, 24};
        dis.itemData = menu.GetMenuItemData(static_cast<UINT>(pos), TRUE);
        menu.DrawItem(&dis);
        for (int x = 0; x < 24; ++x)
            for (int y = 0; y < 24; ++y)
                if (dc.GetPixel(x, y) == RGB(255, 255, 255)) return true;
        return false;
    };
    EXPECT_TRUE(drawShowsWhite(0, 32772));
    EXPECT_FALSE(drawShowsWhite(1, 32771));
    dc.SelectObject(old);

    // Adding the strip again keeps the icon size and gives the ids the new images
    // after the first ones.
    ASSERT_TRUE(menu.AddToolbarImages(data, &strip));
    EXPECT_EQ(menu.m_szIcon, CSize(16, 16));
    EXPECT_EQ(menu.FindImageIndex(32772), 0);
}

class CTestFrame : public CMDIFrameWnd {
public:
    CMDIClientWndEx* m_pWrapper = nullptr;
    // The main frame offers every command to its client window first.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (m_pWrapper && m_pWrapper->m_hWnd && m_pWrapper->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    CMDIClientWnd* NewMDIClient() override { return m_pWrapper = new CMDIClientWndEx; }
};

// The user's settings of a test go to its own folder, never to the real home's.
class UserFoldersIn {
public:
    explicit UserFoldersIn(const TempFolder& home) {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_bHad = old != nullptr;
        if (old) m_strOld = old;
        setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
        EXPECT_EQ(CAppProfile::FileName().rfind(home.Path(), 0), 0u) << CAppProfile::FileName();
    }
    ~UserFoldersIn() {
        if (m_bHad) setenv("XDG_CONFIG_HOME", m_strOld.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }

private:
    bool m_bHad = false;
    std::string m_strOld;
};

CChildFrame* NewChild(CTestFrame* frame, const char* title) {
    auto* child = new CChildFrame;
    child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame);
    return child;
}

// A frame whose client window is taken over, as the main frame's is; null when it
// cannot be made.
CTestFrame* NewFrameWithClient(int cx, int cy) {
    auto* frame = new CTestFrame;
    if (!frame->Create(nullptr, "Orvek", WS_OVERLAPPEDWINDOW, CRect(0, 0, cx, cy))) return nullptr;
    if (frame->m_pWrapper == nullptr || !frame->m_pWrapper->SubclassMDIClient(frame, nullptr, 32771)) {
        frame->DestroyWindow();
        return nullptr;
    }
    return frame;
}

TEST(MDIClientWndEx, LastChildClosedMaximisedMakesTheNextOneOpenMaximised) {
    EnsureUi();
    TempFolder home;
    UserFoldersIn user(home);
    CAppProfile::SetRegistryKey("OrvekTests", "ui");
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

// The background is drawn by the client's paint alone, which fills all of it:
// erasing draws nothing.
TEST(MDIClientWndEx, ErasingDrawsNothingAndThePaintDrawsTheBackground) {
    EnsureUi();
    TempFolder home;
    UserFoldersIn user(home);
    CAppProfile::SetRegistryKey("OrvekTests", "ui");
    CTestFrame* frame = NewFrameWithClient(400, 300);
    ASSERT_NE(frame, nullptr);
    CMDIClientWndEx* client = frame->m_pWrapper;
    client->SetBackColor(RGB(10, 120, 200));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 40, 40));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 40, 40, RGB(1, 2, 3));
    EXPECT_TRUE(client->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0));
    EXPECT_EQ(dc.GetPixel(20, 20), RGB(1, 2, 3));
    dc.SelectObject(old);
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return ScreenOfClient(*client).pixel(30, 30) == qRgb(10, 120, 200); }));
    frame->DestroyWindow();
    std::remove(CAppProfile::FileName().c_str());
}

TEST(MDIClientWndEx, RightClickShowsTheFirstMenuOfTheBarAndItsCommandsReachTheClient) {
    EnsureUi();
    TempFolder home;
    UserFoldersIn user(home);
    CAppProfile::SetRegistryKey("OrvekTests", "ui");
    CTestFrame* frame = NewFrameWithClient(800, 600);
    ASSERT_NE(frame, nullptr);
    CMDIClientWndEx* client = frame->m_pWrapper;
    CWnd* oldMain = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = frame;

    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    CMenu window;
    ASSERT_TRUE(window.CreatePopupMenu());
    window.AppendMenu(MF_STRING, 32771, "窗口标签");
    window.AppendMenu(MF_STRING, 32772, "全屏显示");
    window.AppendMenu(MF_STRING, 32777, "窗口...");
    window.AppendMenu(MF_STRING, 32773, "后一窗口");
    window.AppendMenu(MF_STRING, 0xFF09, "其他窗口...");
    window.AppendMenu(MF_STRING, 32774, "前一窗口");
    window.AppendMenu(MF_STRING, 32775, "关闭全部窗口");
    const HMENU hWindow = window.Detach();
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(hWindow), "窗口(&W)");
    ASSERT_TRUE(frame->SetMenu(&bar));
    frame->ShowWindow(SW_SHOW);

    // The window menu handed over loses the more-windows entry and the dialog's
    // command, and keeps losing them when asked again.
    client->SendMessage(WM_MDISETMENU, reinterpret_cast<WPARAM>(bar.m_hMenu), reinterpret_cast<LPARAM>(hWindow));
    EXPECT_EQ(client->GetWindowMenu(), hWindow);
    CMenu* popup = bar.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMenuItemCount(), 5u);
    EXPECT_EQ(popup->GetMenuState(0xFF09, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(popup->GetMenuState(32777, MF_BYCOMMAND), static_cast<UINT>(-1));
    popup->AppendMenu(MF_STRING, 0xFF09, "其他窗口...");
    client->SendMessage(WM_MDIREFRESHMENU, 0, 0);
    EXPECT_EQ(popup->GetMenuItemCount(), 5u);
    // A zero window menu keeps the remembered one.
    client->SendMessage(WM_MDISETMENU, 0, 0);
    EXPECT_EQ(client->GetWindowMenu(), hWindow);

    CMenuCloser closer;
    ASSERT_TRUE(closer.CreateEx(0, nullptr, "closer", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // No tab yet: the window commands are greyed by the update pass; the tab bar
    // toggle works, and with a child the next-window command is enabled.
    ASSERT_TRUE(client->GetTabBar()->IsWindowVisible());
    closer.m_nCommand = 0;
    closer.SetTimer(9, 50);
    client->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 40));
    EXPECT_EQ(popup->GetMenuState(32773, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(popup->GetMenuState(32771, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);

    closer.m_nCommand = 32771;
    closer.SetTimer(9, 50);
    client->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 40));
    EXPECT_TRUE(PumpUntil([&] { return !client->GetTabBar()->IsWindowVisible(); }));

    CChildFrame* a = NewChild(frame, "位置列表");
    CChildFrame* b = NewChild(frame, "事务管理");
    client->Activate(a);
    closer.m_nCommand = 32773;
    closer.SetTimer(9, 50);
    client->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 40));
    EXPECT_EQ(popup->GetMenuState(32773, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(popup->GetMenuState(32771, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_TRUE(PumpUntil([&] { return client->GetActive() == b || client->GetActive() != a; }));

    closer.DestroyWindow();
    AfxGetApp()->m_pMainWnd = oldMain;
    frame->SetMenu(nullptr);
    frame->DestroyWindow();
    std::remove(CAppProfile::FileName().c_str());
}

}  // namespace
