// Menus: items by position and command, states, pop-ups from resource data, the
// update pass, and a tracked pop-up delivering its command to the owner.
#include "CmdUI.h"
#include "Menu.h"
#include "ResourceData.h"
#include "UiTestSupport.h"
#include "Wnd.h"

#include <gtest/gtest.h>

namespace {

// Checks menus built by hand, read from resource text and tracked on screen. The first two tests
// work on handles alone, while the tracked one needs an owner window, because opening a pop-up
// sends messages to it. There the owner fills in item states on WM_INITMENUPOPUP through its
// message map, and its timer 7 then closes the menu with command 501. The timer has to be set
// before TrackPopupMenu, which does not return while the menu is open.
TEST(Menu, ItemsByPositionAndCommandThroughPopups) {
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, 100, "甲");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING | MF_GRAYED, 101, "乙");
    // Detach gives the handle up to the bar, so the local object does not destroy a menu the bar
    // now owns.
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "文件");
    bar.AppendMenu(MF_STRING, 200, "帮助");

    EXPECT_EQ(bar.GetMenuItemCount(), 2u);
    // An entry that opens a pop-up has no command of its own, hence -1, while a separator below
    // answers 0.
    EXPECT_EQ(bar.GetMenuItemID(0), static_cast<UINT>(-1));
    EXPECT_EQ(bar.GetMenuItemID(1), 200u);
    CMenu* sub = bar.GetSubMenu(0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub, bar.GetSubMenu(0));
    EXPECT_EQ(sub->GetMenuItemID(1), 0u);
    // For a pop-up entry the high byte of the state is its item count: 100, the separator and 101
    // make 3.
    EXPECT_EQ(bar.GetMenuState(0, MF_BYPOSITION) >> 8, 3u);

    // By command the search reaches into the pop-up.
    EXPECT_EQ(bar.GetMenuState(101, MF_BYCOMMAND), MF_GRAYED);
    // The result is the state before the call, so it still says grayed although the item is now
    // enabled.
    EXPECT_EQ(bar.EnableMenuItem(101, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(bar.CheckMenuItem(100, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(bar.GetMenuState(100, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(bar.CheckMenuItem(999, MF_CHECKED), static_cast<UINT>(-1));

    std::string text;
    // The length is in bytes, and this single character takes two.
    EXPECT_EQ(bar.GetMenuString(101, text, MF_BYCOMMAND), 2);
    EXPECT_EQ(text, "乙");
    char cut[3];
    // A limit of 2 includes the terminator, which leaves one byte for a two-byte character.
    EXPECT_EQ(bar.GetMenuString(0, cut, 2, MF_BYPOSITION), 0);  // never half a character

    ASSERT_TRUE(sub->InsertMenu(0, MF_BYPOSITION, 99, "首"));
    EXPECT_EQ(sub->GetMenuItemID(0), 99u);
    ASSERT_TRUE(sub->ModifyMenu(99, MF_BYCOMMAND, 98, "新"));
    EXPECT_EQ(sub->GetMenuItemID(0), 98u);
    ASSERT_TRUE(sub->SetMenuDefaultItem(0, TRUE));
    ASSERT_TRUE(sub->DeleteMenu(98, MF_BYCOMMAND));
    // The default went with its item. Item 100 then moves up to position 0, which is what the
    // later query by position finds.
    EXPECT_EQ(sub->GetMenuDefaultItem(TRUE), static_cast<UINT>(-1));
    ASSERT_TRUE(sub->SetMenuDefaultItem(100));
    EXPECT_EQ(sub->GetMenuDefaultItem(TRUE), 0u);
    EXPECT_EQ(sub->GetMenuState(100, MF_BYCOMMAND) & MF_DEFAULT, MF_DEFAULT);

    ASSERT_TRUE(bar.SetMenuItemData(200, 0x1234, FALSE));
    EXPECT_EQ(bar.GetMenuItemData(1, TRUE), 0x1234u);

    // Destroying the bar kills the pop-up's handle too, and the handles stay harmless.
    HMENU hBar = bar.m_hMenu;
    // Copied now because sub belongs to the bar's tree and is not used after the destroy.
    HMENU hSub = sub->m_hMenu;
    EXPECT_TRUE(bar.DestroyMenu());
    EXPECT_FALSE(IsMenu(hBar));
    EXPECT_FALSE(IsMenu(hSub));
    EXPECT_EQ(CMenu::FromHandle(hSub), nullptr);
    EXPECT_FALSE(DestroyMenu(hBar));
}

TEST(Menu, LoadsResourceMenuAndRefusesUnknownId) {
    CResourceData& res = CResourceData::Get();
    ASSERT_TRUE(res.LoadText(reinterpret_cast<const char*>(u8R"rc(
        31001 MENU BEGIN
            POPUP "右键" BEGIN
                MENUITEM "放大", 33001
                MENUITEM "缩小", 33002, GRAYED
            END
        END)rc"),
                             "menu-test"));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(31001));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    std::string text;
    popup->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "放大");
    EXPECT_EQ(popup->GetMenuState(33002, MF_BYCOMMAND), MF_GRAYED);
    CMenu other;
    EXPECT_FALSE(other.LoadMenu(31002));
}

class CUpdateTarget : public CWnd {
public:
    int initPopups = 0;
    UINT command = 0;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (message == WM_INITMENUPOPUP) {
            ++initPopups;
            // The last argument disables items without a handler, which is how 502 ends up grayed.
            AfxUpdateMenuCmdUI(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), this, TRUE);
        }
        if (message == WM_TIMER && wParam == 7) {
            KillTimer(7);
            EndMenu(501);
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
    void OnCheck() { command = 501; }
    void OnUpdateCheck(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdateTarget, CWnd)
    ON_COMMAND(501, OnCheck)
    ON_UPDATE_COMMAND_UI(501, OnUpdateCheck)
END_MESSAGE_MAP()

TEST(Menu, TrackedPopupRunsUpdatePassAndPostsCommand) {
    EnsureUi();
    CUpdateTarget wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 100),
                             nullptr, 0));
    CMenu popup;
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, 501, "勾选");
    popup.AppendMenu(MF_STRING, 502, "无处理");  // no handler: the update pass disables it

    wnd.SetTimer(7, 50);
    EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &wnd), 501);
    EXPECT_EQ(wnd.initPopups, 1);
    EXPECT_EQ(popup.GetMenuState(501, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(popup.GetMenuState(502, MF_BYCOMMAND), MF_GRAYED);
    // With TPM_RETURNCMD the choice is only the return value, and OnCheck does not run.
    EXPECT_EQ(wnd.command, 0u);

    wnd.SetTimer(7, 50);
    EXPECT_TRUE(popup.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, &wnd));
    // Without TPM_RETURNCMD the command is posted, so it arrives only once messages are pumped.
    EXPECT_TRUE(PumpUntil([&] { return wnd.command == 501; }));
    wnd.DestroyWindow();
}

}  // namespace
