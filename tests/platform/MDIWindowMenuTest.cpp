// The MDI window menu: the frame hands the client its window menu, the client
// keeps the list of child windows at its end (numbered, the active one checked,
// nine at most and then the more-windows entry), rebuilds it as windows come, go,
// activate and change title, and a chosen entry activates its window.
#include "Dialog.h"
#include "ListBox.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "Menu.h"
#include "ResourceData.h"
#include "UiTestSupport.h"
#include "WinApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char8_t kMenus[] = u8R"rc(
7951 MENU
BEGIN
    POPUP "文件(&F)"
    BEGIN
        MENUITEM "退出", 7002
    END
    POPUP "窗口(&W)"
    BEGIN
        MENUITEM "层叠窗口", 57650
        MENUITEM "平铺窗口", 57651
    END
    POPUP "帮助(&H)"
    BEGIN
        MENUITEM "关于", 7003
    END
END
7952 MENU
BEGIN
    POPUP "视图(&V)"
    BEGIN
        MENUITEM "平铺窗口", 57651
    END
END
)rc";

void LoadMenus() {
    static const bool loaded =
        CResourceData::Get().LoadText(reinterpret_cast<const char*>(kMenus), "MDIWindowMenuTest") != FALSE;
    ASSERT_TRUE(loaded);
}

constexpr UINT kFirst = CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD;

// The texts of a menu's items, with "*" after a checked one and "-" for a separator.
std::vector<std::string> Items(CMenu* menu) {
    std::vector<std::string> out;
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        const UINT state = menu->GetMenuState(i, MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            out.push_back("-");
            continue;
        }
        std::string text;
        menu->GetMenuString(i, text, MF_BYPOSITION);
        out.push_back(text + ((state & MF_CHECKED) ? "*" : ""));
    }
    return out;
}

class MDIWindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        LoadMenus();
        m_frame = new CMDIFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(7951, WS_OVERLAPPEDWINDOW));
        m_frame->SetWindowPos(nullptr, 40, 40, 800, 600, SWP_NOZORDER);
        m_frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        m_frame->DestroyWindow();
        PumpFor(10);
    }
    CMDIChildWnd* Open(const char* title) {
        auto* child = new CMDIChildWnd;
        EXPECT_TRUE(child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                  m_frame));
        return child;
    }
    CMenu* WindowMenu() const { return m_frame->GetMenu()->GetSubMenu(1); }
    CMDIFrameWnd* m_frame = nullptr;
};

TEST_F(MDIWindowMenuTest, ListsTheChildrenWithTheActiveOneCheckedAndFollowsThem) {
    // The client was made knowing the pop-up with the window commands.
    EXPECT_EQ(m_frame->GetMDIClient()->GetMDIWindowMenu(), WindowMenu()->m_hMenu);
    EXPECT_EQ(Items(WindowMenu()), (std::vector<std::string> {"层叠窗口", "平铺窗口"}));

    CMDIChildWnd* a = Open("车辆一");
    CMDIChildWnd* b = Open("车辆二");
    CMDIChildWnd* c = Open("车辆三");
    ASSERT_EQ(m_frame->MDIGetActive(), c);
    EXPECT_EQ(Items(WindowMenu()),
              (std::vector<std::string> {"层叠窗口", "平铺窗口", "-", "&1 车辆一", "&2 车辆二", "&3 车辆三*"}));
    EXPECT_EQ(WindowMenu()->GetMenuItemID(3), kFirst);
    EXPECT_EQ(WindowMenu()->GetMenuItemID(5), kFirst + 2);

    // Activation moves the check; a new title shows at once.
    a->MDIActivate();
    b->SetWindowText("车辆二(5)");
    EXPECT_EQ(Items(WindowMenu()),
              (std::vector<std::string> {"层叠窗口", "平铺窗口", "-", "&1 车辆一*", "&2 车辆二(5)", "&3 车辆三"}));

    // A window that goes leaves the list, the others are numbered again; the last
    // one takes the separator with it.
    a->DestroyWindow();
    ASSERT_EQ(WindowMenu()->GetMenuItemCount(), 5u);
    EXPECT_EQ(Items(WindowMenu())[3].substr(0, 3), "&1 ");
    EXPECT_EQ(Items(WindowMenu())[4].substr(0, 3), "&2 ");
    b->DestroyWindow();
    c->DestroyWindow();
    EXPECT_EQ(Items(WindowMenu()), (std::vector<std::string> {"层叠窗口", "平铺窗口"}));
}

TEST_F(MDIWindowMenuTest, ChoosingAnEntryActivatesItsWindowAndRestoresAMinimisedOne) {
    CMDIChildWnd* a = Open("一");
    CMDIChildWnd* b = Open("二");
    Open("三");
    b->MDIMinimize();
    m_frame->SendMessage(WM_COMMAND, kFirst + 1, 0);
    EXPECT_EQ(m_frame->MDIGetActive(), b);
    EXPECT_FALSE(b->IsMDIMinimized());
    // Through the frame's menu routing, as a chosen menu command arrives.
    m_frame->PostMessage(WM_COMMAND, kFirst, 0);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->MDIGetActive() == a; }));
    // An entry past the list does nothing.
    m_frame->SendMessage(WM_COMMAND, kFirst + 5, 0);
    EXPECT_EQ(m_frame->MDIGetActive(), a);
}

// Answers the "选择窗口" dialog when it shows: picks an entry by title and presses OK.
class CDialogAnswerer : public CWnd {
public:
    std::string m_strPick;
    std::vector<std::string> m_listed;
    bool m_bAnswered = false;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (message == WM_TIMER && wParam == 7) {
            CWnd* dlg = CWnd::FindWindow(nullptr, "选择窗口");
            if (dlg == nullptr) return TRUE;
            KillTimer(7);
            auto* list = static_cast<CListBox*>(dlg->GetDlgItem(100));
            if (list != nullptr) {
                for (int i = 0; i < list->GetCount(); ++i) {
                    std::string text;
                    list->GetText(i, text);
                    m_listed.push_back(text);
                    if (text == m_strPick) list->SetCurSel(i);
                }
            }
            m_bAnswered = true;
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
};

TEST_F(MDIWindowMenuTest, PastNineWindowsTheMoreWindowsEntryChoosesAmongThemAll) {
    std::vector<CMDIChildWnd*> children;
    for (int i = 1; i <= 11; ++i) children.push_back(Open(("窗口" + std::to_string(i)).c_str()));
    children[0]->MDIActivate();
    const std::vector<std::string> items = Items(WindowMenu());
    ASSERT_EQ(items.size(), 2u + 1 + 9 + 1);
    EXPECT_EQ(items[3], "&1 窗口1*");
    EXPECT_EQ(items[11], "&9 窗口9");
    EXPECT_EQ(items[12], "更多窗口...");
    EXPECT_EQ(WindowMenu()->GetMenuItemID(12), CMDIFrameWnd::AFX_IDM_MORE_WINDOWS);

    CDialogAnswerer answerer;
    ASSERT_TRUE(answerer.CreateEx(0, nullptr, "answerer", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    answerer.m_strPick = "窗口11";
    answerer.SetTimer(7, 20);
    m_frame->SendMessage(WM_COMMAND, CMDIFrameWnd::AFX_IDM_MORE_WINDOWS, 0);
    EXPECT_TRUE(answerer.m_bAnswered);
    EXPECT_EQ(answerer.m_listed.size(), 11u);
    EXPECT_EQ(m_frame->MDIGetActive(), children[10]);
    answerer.DestroyWindow();
}

TEST_F(MDIWindowMenuTest, SetMenuPutsTheBarUpAndMovesTheListToTheNewWindowMenu) {
    Open("甲");
    CMDIClientWnd* client = m_frame->GetMDIClient();
    CMenu* oldBar = m_frame->GetMenu();
    CMenu* oldWindow = WindowMenu();
    CMenu other;
    ASSERT_TRUE(other.LoadMenu(7952));
    const HMENU otherWindow = m_frame->GetWindowMenuPopup(other.m_hMenu);
    ASSERT_EQ(otherWindow, other.GetSubMenu(0)->m_hMenu);

    const LRESULT previous = client->SendMessage(WM_MDISETMENU, reinterpret_cast<WPARAM>(other.m_hMenu),
                                                 reinterpret_cast<LPARAM>(otherWindow));
    EXPECT_EQ(reinterpret_cast<HMENU>(previous), oldBar->m_hMenu);
    EXPECT_EQ(m_frame->GetMenu()->m_hMenu, other.m_hMenu);
    EXPECT_EQ(client->GetMDIWindowMenu(), otherWindow);
    EXPECT_EQ(Items(oldWindow), (std::vector<std::string> {"层叠窗口", "平铺窗口"}));
    EXPECT_EQ(Items(other.GetSubMenu(0)), (std::vector<std::string> {"平铺窗口", "-", "&1 甲*"}));
    // Refreshing answers the bar and does not add the list twice.
    EXPECT_EQ(reinterpret_cast<HMENU>(client->SendMessage(WM_MDIREFRESHMENU, 0, 0)), other.m_hMenu);
    EXPECT_EQ(other.GetSubMenu(0)->GetMenuItemCount(), 3u);
    // Zeros keep both.
    client->SendMessage(WM_MDISETMENU, 0, 0);
    EXPECT_EQ(m_frame->GetMenu()->m_hMenu, other.m_hMenu);
    EXPECT_EQ(client->GetMDIWindowMenu(), otherWindow);

    // The frame's own bar back, before the other menu goes.
    client->SendMessage(WM_MDISETMENU, reinterpret_cast<WPARAM>(oldBar->m_hMenu),
                        reinterpret_cast<LPARAM>(oldWindow->m_hMenu));
    EXPECT_EQ(Items(other.GetSubMenu(0)), (std::vector<std::string> {"平铺窗口"}));
    EXPECT_EQ(Items(oldWindow).back(), "&1 甲*");
}

}  // namespace
