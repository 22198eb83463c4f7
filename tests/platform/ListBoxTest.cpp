// List boxes: sorted and unsorted entries, item data, the three selection kinds,
// notifications from the user only, searches, and owner-drawn entries painted by
// the parent.
#include "Dialog.h"
#include "ItemViewTestSupport.h"
#include "ListBox.h"
#include "ListCtrl.h"
#include "ResourceData.h"
#include "TreeCtrl.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kList = 1007;

class COwnerDrawParent : public CNotifyParent {
public:
    int measures = 0;
    int draws = 0;
    // The list asks for the height once, while it is being created, so another value must be set
    // before Create.
    UINT height = 20;
    LRESULT OnMeasureItem(WPARAM, LPARAM lParam) {
        ++measures;
        reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->itemHeight = height;
        return TRUE;
    }
    LRESULT OnDrawItem(WPARAM, LPARAM lParam) {
        ++draws;
        // Each entry's data is a colour.
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        CRect rc(dis->rcItem);
        dis->hDC->FillSolidRect(&rc, static_cast<COLORREF>(dis->itemData));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerDrawParent, CNotifyParent)
    ON_MESSAGE(WM_MEASUREITEM, OnMeasureItem)
    ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
END_MESSAGE_MAP()

TEST(ListBox, SortedEntriesKeepTheirDataAndAreFoundByPrefix) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY | LBS_EXTENDEDSEL, CRect(5, 5, 200, 200),
                            &parent, kList));
    // Window handles as data, as the window list keeps them.
    const char* titles[] = {"b 车辆", "A 地图", "c 轨迹", "a 报警"};
    for (const char* t : titles) {
        // AddString returns the place the entry was sorted to, so the data goes to the right
        // entry. Later insertions shift entries, and their data must move along.
        const int at = list.AddString(t);
        ASSERT_GE(at, 0);
        // The first bytes of the four titles differ, so every entry has its own value and data
        // left behind by a shift shows up below.
        list.SetItemData(at, reinterpret_cast<std::uintptr_t>(parent.GetSafeHwnd()) + static_cast<unsigned char>(t[0]));
    }
    ASSERT_EQ(list.GetCount(), 4);
    std::string text;
    // Case is ignored, or "A" (65) would come before "a" (97). The tie is then broken in GBK
    // order: 报 (B1 A8) before 地 (B5 D8).
    const char* sorted[] = {"a 报警", "A 地图", "b 车辆", "c 轨迹"};
    for (int i = 0; i < 4; ++i) {
        list.GetText(i, text);
        EXPECT_EQ(text, sorted[i]) << i;
        EXPECT_EQ(list.GetItemData(i), reinterpret_cast<std::uintptr_t>(parent.GetSafeHwnd()) +
                                           static_cast<unsigned char>(sorted[i][0]));
    }
    // Entry 0 is "a 报警", which has as many bytes as the title measured here: a letter, a space and
    // two Chinese characters.
    EXPECT_EQ(list.GetTextLen(0), static_cast<int>(std::string("A 地图").size()));

    // Prefix and exact searches ignore ASCII case and wrap after the start entry.
    struct {
        int start;
        const char* what;
        bool exact;
        // The search begins after the start entry: from 0, "a" finds entry 1; from 1 it passes 2
        // and 3 and wraps to 0. A start of -1 begins at the top. "c 轨" is only a prefix of "c 轨迹",
        // so the exact search fails.
        int expected;
    } cases[] = {{-1, "a", false, 0}, {0, "a", false, 1}, {1, "a", false, 0}, {-1, "B 车", false, 2},
                 {-1, "c 轨迹", true, 3}, {-1, "c 轨", true, LB_ERR}, {-1, "z", false, LB_ERR}};
    for (const auto& c : cases) {
        const int got = c.exact ? list.FindStringExact(c.start, c.what) : list.FindString(c.start, c.what);
        EXPECT_EQ(got, c.expected) << c.what << " from " << c.start;
    }

    // The result is the number of entries left, 4 - 1 = 3.
    EXPECT_EQ(list.DeleteString(1), 3);
    EXPECT_EQ(list.DeleteString(7), LB_ERR);
    EXPECT_EQ(list.GetText(9, nullptr), LB_ERR);
    // The data is unsigned, so the error value -1 has to be compared after the same cast.
    EXPECT_EQ(list.GetItemData(5), static_cast<std::uintptr_t>(LB_ERR));
    // InsertString never sorts.
    EXPECT_EQ(list.InsertString(0, "z 最后"), 0);
    list.GetText(0, text);
    EXPECT_EQ(text, "z 最后");
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(parent.Count(LBN_SELCHANGE), 0);
    parent.DestroyWindow();
}

TEST(ListBox, ExtendedSelectionByClicksAndByCalls) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_EXTENDEDSEL, CRect(5, 5, 200, 200), &parent,
                            kList));
    for (const char* t : {"一", "二", "三", "四", "五"}) list.AddString(t);
    // The row height is asked for rather than assumed; below, n * h + h / 2 is the middle of row
    // n.
    const int h = list.GetItemHeight(0);
    ASSERT_GT(h, 0);
    CRect r;
    ASSERT_EQ(list.GetItemRect(2, &r), LB_OKAY);
    EXPECT_EQ(r.top, 2 * h);

    // Calls select without notifying; a single-selection call is refused here.
    EXPECT_EQ(list.SetSel(1), LB_OKAY);
    EXPECT_EQ(list.SetSel(3), LB_OKAY);
    // The refused call must also leave entries 1 and 3 selected, which the count of 2 confirms.
    EXPECT_EQ(list.SetCurSel(0), LB_ERR);
    EXPECT_EQ(list.GetSelCount(), 2);
    int sel[8] = {};
    EXPECT_EQ(list.GetSelItems(8, sel), 2);
    EXPECT_EQ(sel[0], 1);
    EXPECT_EQ(sel[1], 3);
    EXPECT_EQ(parent.Count(LBN_SELCHANGE), 0);

    // A plain click selects one entry, Ctrl adds, Shift takes the range from the anchor.
    MouseAt(&list, 10, h / 2);
    EXPECT_EQ(list.GetSelCount(), 1);
    EXPECT_GT(list.GetSel(0), 0);
    // The Ctrl click adds row 2 to row 0 and also moves the anchor to row 2.
    MouseAt(&list, 10, 2 * h + h / 2, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelCount(), 2);
    MouseAt(&list, 10, 4 * h + h / 2, Qt::LeftButton, Qt::ShiftModifier);
    // The range runs from the anchor at 2 to the clicked row 4 and replaces the old selection, so
    // row 0 drops out and three entries remain.
    EXPECT_EQ(list.GetSelItems(8, sel), 3);
    EXPECT_EQ(sel[0], 2);
    EXPECT_EQ(sel[2], 4);
    // One notification for each click; a press and its release do not count twice.
    EXPECT_EQ(parent.Count(LBN_SELCHANGE), 3);
    EXPECT_EQ(list.GetCaretIndex(), 4);

    MouseAt(&list, 10, h / 2, Qt::LeftButton, Qt::NoModifier, true);
    EXPECT_EQ(parent.Count(LBN_DBLCLK), 1);
    // A click below the last entry changes nothing.
    const int before = parent.Count(LBN_SELCHANGE);
    // The five entries end at 5 * h, so this point lies in the empty space under them.
    MouseAt(&list, 10, 6 * h + 2);
    EXPECT_EQ(parent.Count(LBN_SELCHANGE), before);
    parent.DestroyWindow();
}

TEST(ListBox, SingleSelectionFollowsKeysAndSelectString) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | WS_VSCROLL, CRect(5, 5, 200, 200), &parent, kList));
    for (const char* t : {"alpha", "beta", "gamma"}) list.AddString(t);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    // A count of selected entries exists only for multiple selection, so a single-selection list
    // answers with the error value.
    EXPECT_EQ(list.GetSelCount(), LB_ERR);
    // Clearing the selection returns LB_ERR although it works, so the result can't tell success
    // from failure.
    EXPECT_EQ(list.SetCurSel(-1), LB_ERR);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.SelectString(-1, "GA"), 2);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(parent.Count(LBN_SELCHANGE), 0);

    list.SetFocus();
    KeyTo(&list, Qt::Key_Up);
    EXPECT_EQ(list.GetCurSel(), 1);
    KeyTo(&list, Qt::Key_Home);
    EXPECT_EQ(list.GetCurSel(), 0);
    // Up moves from 2 to 1 and Home from 1 to 0, one notification each; the calls before them sent
    // none.
    EXPECT_EQ(parent.Count(LBN_SELCHANGE), 2);
    parent.DestroyWindow();
}

TEST(ListBox, OwnerDrawnEntriesArePaintedByTheParent) {
    EnsureUi();
    COwnerDrawParent parent;
    ASSERT_TRUE(parent.Make());
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_SORT |
                                LBS_EXTENDEDSEL | LBS_NOTIFY,
                            CRect(5, 5, 200, 200), &parent, kList));
    // With rows of fixed height the parent is asked once, before there is any entry.
    EXPECT_EQ(parent.measures, 1);
    EXPECT_EQ(list.GetItemHeight(0), 20);
    list.SetItemData(list.AddString("红"), RGB(255, 0, 0));
    list.SetItemData(list.AddString("绿"), RGB(0, 255, 0));
    // Painting has to be finished before the pixels are read.
    list.UpdateWindow();
    PumpFor(20);
    // GBK order: "红" (BA EC) before "绿" (C2 CC).
    EXPECT_EQ(PixelAt(&list, 30, 10), RGB(255, 0, 0));
    // Rows are 20 pixels high, so y = 10 is the middle of the first and y = 30 the middle of the
    // second.
    EXPECT_EQ(PixelAt(&list, 30, 30), RGB(0, 255, 0));
    // One draw for each entry is the minimum; repaints may add more.
    EXPECT_GE(parent.draws, 2);
    parent.DestroyWindow();
}

TEST(ListBox, DialogTemplatesMakeListsAndTrees) {
    EnsureUi();
    const char8_t* rc = u8R"rc(
30131 DIALOG 0, 0, 316, 169
STYLE 0x80C800C0
CAPTION "Windows"
FONT 8, "MS Sans Serif"
BEGIN
    CONTROL "", 1007, "ListBox", 0x50210BD3, 7, 18, 230, 144
    CONTROL "", 1008, "SysListView32", 0x5001000D, 240, 18, 60, 60, 0x200
    CONTROL "", 1016, "SysTreeView32", 0x50011137, 240, 80, 60, 60
END
)rc";
    // The template must be loaded before the dialog looks it up by its number.
    ASSERT_TRUE(CResourceData::Get().LoadText(reinterpret_cast<const char*>(rc), "list-dialog-test"));
    CDialog dlg(30131);
    ASSERT_TRUE(dlg.Create(30131));
    // The cast succeeds only if the class name in the template produced the matching control
    // class, not a plain window.
    auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(1007));
    ASSERT_NE(list, nullptr);
    // The style bits written in the template must reach the control; the two AddString results
    // then show that sorting is on as well.
    EXPECT_NE(list->GetStyle() & LBS_EXTENDEDSEL, 0u);
    EXPECT_EQ(list->AddString("b"), 0);
    EXPECT_EQ(list->AddString("a"), 0);  // sorted
    EXPECT_NE(dynamic_cast<CListCtrl*>(dlg.GetDlgItem(1008)), nullptr);
    auto* tree = dynamic_cast<CTreeCtrl*>(dlg.GetDlgItem(1016));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetCheck(tree->InsertItem("车辆列表")), FALSE);  // TVS_CHECKBOXES
    dlg.DestroyWindow();
}

}  // namespace
