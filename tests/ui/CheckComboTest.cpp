// The check combo's entries: propagation down and up the levels, the caption, the
// id list and the tip.
#include "CheckComboBox.h"
#include "CheckComboItems.h"
#include "CheckComboTree.h"
#include "Edit.h"
#include "TreeCtrl.h"
#include "platform/UiTestSupport.h"
#include "qt/WndPrivate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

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
    combo.ToggleDropDown();
    EXPECT_FALSE(combo.IsDroppedDown());
}

// A vehicle tree: 一公司 > (一队 > A, B), (二队 > C), D ; 二公司 > E ; 空组 (no vehicles yet).
struct FleetTree {
    CTreeCtrl tree;
    HTREEITEM a = nullptr, e = nullptr;
    FleetTree() {
        EXPECT_TRUE(tree.Create(WS_POPUP, CRect(0, 0, 200, 300), nullptr, 77));
        HTREEITEM one = tree.InsertItem("一公司");
        HTREEITEM team1 = tree.InsertItem("一队", one);
        a = tree.InsertItem("A", team1);
        tree.InsertItem("B(在线)", team1);
        HTREEITEM team2 = tree.InsertItem("二队", one);
        tree.InsertItem("C", team2);
        tree.InsertItem("D", one);
        HTREEITEM two = tree.InsertItem("二公司");
        e = tree.InsertItem("E", two);
    }
};

HTREEITEM FindText(CTreeCtrl& tree, HTREEITEM first, const std::string& text) {
    for (HTREEITEM h = first; h; h = tree.GetNextSiblingItem(h)) {
        if (tree.GetItemText(h) == text) return h;
        if (HTREEITEM in = FindText(tree, tree.GetChildItem(h), text)) return in;
    }
    return nullptr;
}

TEST(CheckComboBox, LoadsFromATreeWithDistinctIdsAndTicksInTheDropDownReachTheCaption) {
    EnsureUi();
    FleetTree source;
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "dlg", WS_POPUP | WS_VISIBLE, CRect(50, 50, 350, 150), nullptr, 0));
    CCheckComboBox combo;
    ASSERT_TRUE(combo.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 32), &parent, 52));
    combo.LoadFromTree(source.tree);

    // Root, then the tree in order; leaves of later subtrees continue the numbering.
    const struct {
        const char* text;
        int id;
        int level;
    } expected[] = {{"一公司", -1, 0}, {"一公司", -1, 1}, {"一队", -1, 2}, {"A", 0, 3}, {"B(在线)", 1, 3},
                    {"二队", -1, 2},   {"C", 2, 3},       {"D", 3, 2},      {"二公司", -1, 1}, {"E", 4, 2}};
    ASSERT_EQ(combo.GetCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < combo.GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(combo.Items().At(i).text, expected[i].text);
        EXPECT_EQ(combo.Items().At(i).id, expected[i].id);
        EXPECT_EQ(combo.Items().At(i).level, expected[i].level);
    }
    combo.SetCheck(0, TRUE);
    combo.SetCheck(1, TRUE);
    EXPECT_EQ(combo.GetWindowText(), "(A,B)");
    EXPECT_EQ(combo.GetCheckedIdList(), "(0, 1)");

    // The drop-down opens below the combo as a top-level window showing the checks.
    combo.ToggleDropDown();
    ASSERT_TRUE(combo.IsDroppedDown());
    CCheckComboTree* drop = combo.GetDropDownTree();
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->GetStyle() & WS_CHILD, 0u);
    CRect comboRect, dropRect;
    combo.GetWindowRect(&comboRect);
    drop->GetWindowRect(&dropRect);
    EXPECT_EQ(dropRect.left, comboRect.left);
    EXPECT_EQ(dropRect.top, comboRect.bottom);
    EXPECT_EQ(dropRect.Height(), 220);
    HTREEITEM root = drop->GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(drop->GetItemText(root), "车辆列表");
    HTREEITEM team1 = FindText(*drop, root, "一队");
    ASSERT_NE(team1, nullptr);
    EXPECT_EQ(drop->GetCheck(team1), 1);  // both its vehicles are checked
    EXPECT_EQ(drop->GetCheck(FindText(*drop, root, "C")), 0);

    // A tick on a group in the drop-down checks its vehicles and reaches the caption.
    HTREEITEM company2 = FindText(*drop, root, "二公司");
    ASSERT_NE(company2, nullptr);
    drop->SetCheck(company2, TRUE);
    drop->SyncChecks();
    EXPECT_EQ(combo.GetWindowText(), "(A,B,E)");
    EXPECT_TRUE(combo.GetCheck(4));
    EXPECT_EQ(drop->GetCheck(FindText(*drop, root, "E")), 1);
    // Unticking a vehicle unticks its groups up to the root (the user opens its groups first).
    drop->Expand(FindText(*drop, root, "一公司"), TVE_EXPAND);
    drop->Expand(team1, TVE_EXPAND);
    drop->SetCheck(FindText(*drop, root, "A"), FALSE);
    drop->SyncChecks();
    EXPECT_EQ(drop->GetCheck(team1), 0);
    EXPECT_EQ(combo.GetWindowText(), "(B,E)");

    // Opening a second combo's drop-down closes the first; closing refreshes the caption.
    CCheckComboBox other;
    ASSERT_TRUE(other.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 40, 210, 62), &parent, 53));
    other.AddItem("X", 9, 1);
    other.ToggleDropDown();
    EXPECT_TRUE(other.IsDroppedDown());
    EXPECT_FALSE(combo.IsDroppedDown());
    other.ToggleDropDown();
    EXPECT_FALSE(other.IsDroppedDown());

    // Moving the parent while open closes the drop-down.
    combo.ToggleDropDown();
    ASSERT_TRUE(combo.IsDroppedDown());
    parent.SetWindowPos(nullptr, 80, 90, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    EXPECT_TRUE(PumpUntil([&] { return !combo.IsDroppedDown(); }));
}

TEST(CheckComboBox, AClickOnABoxInTheDropDownTicksTheEntry) {
    EnsureUi();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "dlg", WS_POPUP | WS_VISIBLE, CRect(50, 50, 350, 150), nullptr, 0));
    CCheckComboBox combo;
    ASSERT_TRUE(combo.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 32), &parent, 54));
    combo.AddItem("粤B1", 1, 1);
    combo.AddItem("粤B2", 2, 1);
    combo.ToggleDropDown();
    CCheckComboTree* drop = combo.GetDropDownTree();
    ASSERT_NE(drop, nullptr);
    HTREEITEM second = FindText(*drop, drop->GetRootItem(), "粤B2");
    ASSERT_NE(second, nullptr);
    CRect label;
    ASSERT_TRUE(drop->GetItemRect(second, &label, TRUE));
    const CPoint box(label.left - 8, (label.top + label.bottom) / 2);  // the state image left of the label
    UINT flags = 0;
    ASSERT_EQ(drop->HitTest(box, &flags), second);
    ASSERT_TRUE(flags & TVHT_ONITEMSTATEICON);
    drop->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x, box.y));
    drop->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(box.x, box.y));
    EXPECT_TRUE(combo.GetCheck(2));
    EXPECT_FALSE(combo.GetCheck(1));
    EXPECT_EQ(combo.GetWindowText(), "(粤B2)");

    // Keys that reach the combo while it is open go to the tree: Space ticks the caret item.
    HTREEITEM first = FindText(*drop, drop->GetRootItem(), "粤B1");
    ASSERT_TRUE(drop->SelectItem(first));
    MSG key{};
    key.hwnd = combo.m_hWnd;
    key.message = WM_KEYDOWN;
    key.wParam = VK_SPACE;
    EXPECT_TRUE(combo.PreTranslateMessage(&key));  // swallowed by the combo itself
    EXPECT_TRUE(combo.GetCheck(1));
    EXPECT_EQ(combo.GetWindowText(), "(粤B1,粤B2)");
    EXPECT_EQ(drop->GetCheck(drop->GetRootItem()), 1);  // every vehicle: the root follows
}

}  // namespace

namespace {

int g_parentPaints = 0;
WNDPROC g_laterPrev = nullptr;
LRESULT CALLBACK LaterHook(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) ++g_parentPaints;
    return CallWindowProc(g_laterPrev, h, message, wParam, lParam);
}

TEST(CheckComboBox, TheParentHookClosesTheDropDownWhenTheParentMovedAndGoesWithTheCombos) {
    EnsureUi();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "dlg", WS_POPUP | WS_VISIBLE, CRect(60, 60, 360, 160), nullptr, 0));
    const HWND h = parent.m_hWnd;
    auto a = std::make_unique<CCheckComboBox>();
    auto b = std::make_unique<CCheckComboBox>();
    ASSERT_TRUE(a->Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 32), &parent, 61));
    ASSERT_TRUE(b->Create("", WS_CHILD | WS_VISIBLE, CRect(10, 40, 210, 62), &parent, 62));
    a->AddItem("粤B1", 1, 1);
    b->AddItem("粤B2", 2, 1);
    EXPECT_FALSE(CCheckComboBox::IsParentHooked(h));  // not before the first opening
    a->ToggleDropDown();
    ASSERT_TRUE(a->IsDroppedDown());
    EXPECT_TRUE(CCheckComboBox::IsParentHooked(h));

    // A repaint of the parent where it was opened leaves it open; once the parent
    // has moved, its move or its next repaint closes it.
    parent.Invalidate();
    parent.UpdateWindow();
    EXPECT_TRUE(a->IsDroppedDown());
    a->ToggleDropDown();
    b->ToggleDropDown();  // the second combo of the same parent: one hook serves both
    ASSERT_TRUE(b->IsDroppedDown());
    parent.SetWindowPos(nullptr, 90, 95, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    parent.SendMessage(WM_PAINT);
    EXPECT_FALSE(b->IsDroppedDown());

    // Destroying one combo keeps the hook for the other; the last one takes it out.
    a.reset();
    EXPECT_TRUE(CCheckComboBox::IsParentHooked(h));
    b.reset();
    EXPECT_FALSE(CCheckComboBox::IsParentHooked(h));
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));

    // A hook put in front of the combos' stays working after they are gone.
    auto c = std::make_unique<CCheckComboBox>();
    ASSERT_TRUE(c->Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 32), &parent, 63));
    c->AddItem("粤B3", 3, 1);
    c->ToggleDropDown();
    g_laterPrev = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterHook)));
    c.reset();
    g_parentPaints = 0;
    parent.SendMessage(WM_PAINT);
    EXPECT_EQ(g_parentPaints, 1);
    parent.DestroyWindow();
}

}  // namespace

namespace {

// A press of the left button on the widget, as the window system delivers it.
void PressOn(QWidget* widget, QPoint at) {
    const QPointF p(at);
    QMouseEvent press(QEvent::MouseButtonPress, p, p, QPointF(widget->mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, p, QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The drop-down closes at a press anywhere else in its dialog: on a control beside
// the combo or on the dialog's own blank room; a press on the combo still toggles it.
TEST(CheckComboBox, APressElsewhereInTheDialogClosesTheDropDown) {
    EnsureUi();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "dlg", WS_POPUP | WS_VISIBLE, CRect(70, 70, 470, 270), nullptr, 0));
    CCheckComboBox combo;
    ASSERT_TRUE(combo.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 32), &parent, 71));
    combo.AddItem("粤B1", 1, 1);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 150, 200, 172), &parent, 72));
    struct Case {
        const char* where;
        QWidget* widget;
        QPoint at;
    };
    const Case cases[] = {
        {"the edit beside it", WidgetOf(&edit), QPoint(20, 10)},
        {"the dialog's blank room", WidgetOf(&parent), QPoint(300, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        PressOn(WidgetOf(&combo), QPoint(100, 10));
        ASSERT_TRUE(combo.IsDroppedDown());
        PressOn(c.widget, c.at);
        EXPECT_FALSE(combo.IsDroppedDown());
    }
    PressOn(WidgetOf(&combo), QPoint(100, 10));
    PressOn(WidgetOf(&combo), QPoint(100, 10));
    EXPECT_FALSE(combo.IsDroppedDown());
    parent.DestroyWindow();
}

}  // namespace
