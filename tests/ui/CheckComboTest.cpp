// The check combo's entries: propagation down and up the levels, the caption, the
// id list and the tip.
#include "CheckComboBox.h"
#include "CheckComboItems.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// 车辆列表 > 一公司 (A, B(备注)) , 二公司 > 一队 (C)
CCheckComboItems Fleet() {
    CCheckComboItems items;
    items.AddItem("车辆列表", -1, 0);
    items.AddItem("一公司", -1, 1);
    items.AddItem("A", 0, 2);
    items.AddItem("B(备注)", 1, 2);
    items.AddItem("二公司", -1, 1);
    items.AddItem("一队", -1, 2);
    items.AddItem("C", 2, 3);
    return items;
}

TEST(CheckComboItems, CheckingAGroupChecksItsDescendantsAndGroupsFollowTheirChildren) {
    CCheckComboItems items = Fleet();
    EXPECT_EQ(items.GetDeepestLevel(), 3);
    items.SetCheckAt(1, TRUE);  // 一公司
    EXPECT_TRUE(items.GetCheck(0));
    EXPECT_TRUE(items.GetCheck(1));
    EXPECT_FALSE(items.GetCheck(2));
    EXPECT_FALSE(items.GetCheckAt(0));  // the root still has an unchecked child
    items.SetCheck(2, TRUE);  // C: its team, its company and the root follow
    EXPECT_TRUE(items.GetCheckAt(5));
    EXPECT_TRUE(items.GetCheckAt(4));
    EXPECT_TRUE(items.GetCheckAt(0));
    items.SetCheck(1, FALSE);  // one child off: its group and every group above go off
    EXPECT_FALSE(items.GetCheckAt(1));
    EXPECT_FALSE(items.GetCheckAt(0));
    EXPECT_TRUE(items.GetCheckAt(4));
    items.SetCheck(99, TRUE);  // no such id: nothing changes
    EXPECT_FALSE(items.GetCheck(99));
}

TEST(CheckComboItems, CaptionAndIdListNameTheCheckedVehicles) {
    CCheckComboItems items = Fleet();
    EXPECT_EQ(items.GetCheckedText(), "");
    EXPECT_EQ(items.GetCheckedIdList(), "");
    items.SetCheck(0, TRUE);
    items.SetCheck(1, TRUE);
    EXPECT_EQ(items.GetCheckedText(), "(A,B)");  // the remark in brackets is left out
    EXPECT_EQ(items.GetCheckedIdList(), "(0, 1)");
    ASSERT_EQ(items.GetNames().size(), 2u);
    EXPECT_EQ(items.GetNames()[1].first, "B");

    CCheckComboItems two;
    two.AddItem("车辆列表", -1, 0);
    two.AddItem("粤B12345(在线)", 7, 1);
    two.CheckAll(TRUE);
    EXPECT_EQ(two.GetCheckedText(), "粤B12345");  // root plus one entry: no brackets
}

TEST(CheckComboBox, TheFirstItemBringsARootAndTheTipIsCutAtAThousand) {
    EnsureUi();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "dlg", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
    CCheckComboBox combo;
    ASSERT_TRUE(combo.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 32), &parent, 51));
    for (int i = 0; i < 300; ++i) combo.AddItem("V" + std::to_string(1000 + i), i, 1);
    EXPECT_EQ(combo.GetCount(), 301);
    combo.CheckAll(TRUE);
    const std::string caption = combo.GetWindowText();
    EXPECT_EQ(caption.size(), 300u * 6 - 1 + 2);
    EXPECT_EQ(combo.GetToolTipText().size(), 1000u);
    EXPECT_EQ(combo.GetToolTipText().substr(997), "...");
    EXPECT_EQ(combo.GetToolTipText().substr(0, 997), caption.substr(0, 997));
    EXPECT_EQ(CCheckComboBox::TipForCaption("(A,B)"), "(A,B)");
    EXPECT_EQ(CCheckComboBox::TipForCaption(std::string(1000, 'x')), std::string(1000, 'x'));

    EXPECT_TRUE(CCheckComboBox::IsToggleKey(WM_KEYDOWN, 0x73));
    EXPECT_TRUE(CCheckComboBox::IsToggleKey(WM_SYSKEYDOWN, VK_DOWN));
    EXPECT_FALSE(CCheckComboBox::IsToggleKey(WM_KEYDOWN, VK_DOWN));
    combo.ToggleDropDown();
    EXPECT_TRUE(combo.IsDroppedDown());
    EXPECT_EQ(combo.GetDropWidth(), 200);
}

}  // namespace
