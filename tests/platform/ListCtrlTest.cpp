// Report lists: rows and columns, selection and check boxes by click and call,
// owner data filled through LVN_GETDISPINFO, sorting by callback, a header whose
// divider drag one column refuses, custom-draw colours.
#include "HeaderCtrl.h"
#include "ItemViewTestSupport.h"
#include "ListCtrl.h"

#include <QHeaderView>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The id the parent sees for the list. The tests add their own styles to kStyle, such as
// LVS_OWNERDATA or LVS_SINGLESEL, so a change to it reaches all the tests in this file.
constexpr UINT kList = 1292;
constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS;

// Takes the middle from the row's own rectangle, so clicks land on the row whatever the header's
// height, the row height or the font. A row that has no rectangle is recorded as a failure, but
// the test goes on.
int RowY(CListCtrl& list, int row) {
    CRect r;
    EXPECT_TRUE(list.GetItemRect(row, &r, LVIR_BOUNDS));
    return (r.top + r.bottom) / 2;
}

// Refuses the header's begin-track for one column, as the sent-messages list does.
class CFixedColumnList : public CListCtrl {
public:
    // Index of the column whose divider may not be dragged. Column 0 is the zero-width one in the
    // header test.
    int fixed = 0;
    // Counts the refusals, because an unchanged width alone could also mean that the drag missed
    // the divider.
    int refused = 0;

protected:
    // The header's notifications arrive here first, since the list is its parent. Returning TRUE
    // ends the handling, and the TRUE in *pResult is the answer the header gets, which stops the
    // drag. Whatever is not refused goes to the base class, and the header test relies on that to
    // see the notice at the list's parent.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        // The cast comes before the code is known, so at this point only hdr may be read. The test
        // below checks the code first and reaches iItem only for a begin-track; keep that order.
        auto* nm = reinterpret_cast<NMHEADER*>(lParam);
        // Both the ANSI and the wide code are matched, so the refusal does not depend on which one
        // the header sends. The null check has to stay ahead of the GetSafeHwnd call on the same
        // pointer.
        if ((nm->hdr.code == HDN_BEGINTRACKA || nm->hdr.code == HDN_BEGINTRACKW) && nm->iItem == fixed &&
            GetHeaderCtrl() != nullptr && nm->hdr.hwndFrom == GetHeaderCtrl()->GetSafeHwnd()) {
            ++refused;
            *pResult = TRUE;
            return TRUE;
        }
        return CListCtrl::OnNotify(wParam, lParam, pResult);
    }
};

// Follows three records through inserts, finds and deletes. Each step moves row indexes for the
// steps after it, so an expected index holds only at its own place in the sequence.
TEST(ListCtrl, RowsColumnsTextsAndData) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(kStyle, CRect(0, 0, 400, 280), &parent, kList));
    // Width 0 is valid and hides the column, yet it still counts: the header reports three items
    // below.
    EXPECT_EQ(list.InsertColumn(0, "类型", LVCFMT_LEFT, 0), 0);
    EXPECT_EQ(list.InsertColumn(1, "车牌号", LVCFMT_LEFT, 80), 1);
    EXPECT_EQ(list.InsertColumn(2, "消息内容", LVCFMT_CENTER, 180), 2);
    EXPECT_EQ(list.GetColumnWidth(0), 0);
    EXPECT_EQ(list.GetColumnWidth(2), 180);
    ASSERT_NE(list.GetHeaderCtrl(), nullptr);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 3);
    char heading[16] = {};
    HDITEM hd{};
    // The mask selects what GetItem fills in. Text is copied into the caller's buffer, so pszText
    // and cchTextMax must be set before the call.
    hd.mask = HDI_TEXT | HDI_WIDTH;
    hd.pszText = heading;
    hd.cchTextMax = sizeof heading;
    ASSERT_TRUE(list.GetHeaderCtrl()->GetItem(1, &hd));
    EXPECT_STREQ(heading, "车牌号");
    EXPECT_EQ(hd.cxy, 80);

    // Rows as records fill them: the item with column 0, then the other columns.
    const char* records[][3] = {{"1", "沪A00001", "你好"}, {"2", "沪A00002", "收到"}, {"3", "沪A00003", "再见"}};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(list.InsertItem(n, records[n][0]), n);
        for (int i = 1; i < 3; ++i) EXPECT_TRUE(list.SetItemText(n, i, records[n][i]));
        list.SetItemData(n, 100 + n);
    }
    EXPECT_EQ(list.InsertItem(0, "0"), 0);  // at an index: the others move down
    EXPECT_EQ(list.InsertItem(99, "9"), 4);  // past the end: appended
    EXPECT_EQ(list.GetItemCount(), 5);
    // Record "1" went in at row 0 and was pushed to row 1 by the insert above it.
    EXPECT_EQ(list.GetItemText(1, 1), "沪A00001");
    // Item data moves with its row: record "3" got 100 + 2 at index 2 and now stands at index 3.
    EXPECT_EQ(list.GetItemData(3), 102u);
    // A cell that was never set and a row that does not exist both read as empty text. Writing
    // tells them apart, because it returns FALSE for a missing row.
    EXPECT_EQ(list.GetItemText(0, 1), "");
    EXPECT_EQ(list.GetItemText(7, 0), "");
    EXPECT_FALSE(list.SetItemText(7, 0, "x"));
    EXPECT_FALSE(list.SetItemText(1, 3, "x"));  // no such column
    char cut[6];
    // Six bytes hold five of text and the terminating null. The first character takes two bytes
    // and "A00" three, so the cut falls between characters.
    EXPECT_EQ(list.GetItemText(2, 1, cut, sizeof cut), 5);
    EXPECT_STREQ(cut, "沪A00");

    // 101 was given to record "2", which the insert at the top moved from row 1 to row 2.
    LVFINDINFO byParam{LVFI_PARAM, nullptr, 101, {0, 0}, 0};
    EXPECT_EQ(list.FindItem(&byParam), 2);
    LVFINDINFO byText{LVFI_STRING, "3", 0, {0, 0}, 0};
    EXPECT_EQ(list.FindItem(&byText), 3);
    // The search starts after the given row, so only row 4 with "9" is left to look at. With
    // LVFI_WRAP it goes round to the top and ends at row 3 itself.
    EXPECT_EQ(list.FindItem(&byText, 3), -1);
    byText.flags |= LVFI_WRAP;
    EXPECT_EQ(list.FindItem(&byText, 3), 3);

    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemText(0, 2), "你好");
    EXPECT_FALSE(list.DeleteItem(9));
    // Deleting a column takes its texts along.
    EXPECT_TRUE(list.DeleteColumn(1));
    // The third column's text moves into index 1, so the widths from here on are those of the
    // shifted columns.
    EXPECT_EQ(list.GetItemText(0, 1), "你好");
    EXPECT_TRUE(list.SetColumnWidth(1, LVSCW_AUTOSIZE));
    // The fitted width depends on the font, so the test asks only that it is not zero.
    EXPECT_GT(list.GetColumnWidth(1), 0);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    parent.DestroyWindow();
}

// One selection is carried through clicks, checks, refusals and keys, and most steps start from
// the state the step before left behind.
TEST(ListCtrl, SelectionAndChecksByClickAndByCall) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(kStyle, CRect(0, 0, 400, 280), &parent, kList));
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list.InsertColumn(0, "名称", LVCFMT_LEFT, 150);
    list.InsertColumn(1, "编号", LVCFMT_CENTER, 70);
    for (int i = 0; i < 6; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "线路%d", i);
        list.InsertItem(i, text);
    }
    EXPECT_EQ(list.GetCheck(2), FALSE);
    bool refuse = false;
    std::vector<int> changed;
    std::vector<int> clicked;
    // LVN_ITEMCHANGING comes before a change and TRUE forbids it; LVN_ITEMCHANGED comes after one
    // that went through. The refuse flag is captured by reference, so the test can switch the veto
    // on and off between steps.
    parent.onNotify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == LVN_ITEMCHANGING) return refuse ? TRUE : FALSE;
        if (nm->code == LVN_ITEMCHANGED) changed.push_back(reinterpret_cast<NMLISTVIEW*>(nm)->iItem);
        if (nm->code == NM_CLICK) clicked.push_back(reinterpret_cast<NMITEMACTIVATE*>(nm)->iItem);
        return 0;
    };

    // A click on a sub-item selects the row with full-row selection.
    CRect sub;
    // Only the x of this rectangle is used later, as a point in the second column; RowY supplies
    // the row.
    ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, sub));
    MouseAt(&list, sub.CenterPoint().x, RowY(list, 1));
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetSelectionMark(), 1);
    EXPECT_EQ(clicked, (std::vector<int>{1}));
    // Ctrl adds row 3 and moves the mark there. The Shift click then selects from the mark to row
    // 5 and drops row 1, which leaves 3, 4 and 5.
    MouseAt(&list, sub.CenterPoint().x, RowY(list, 3), Qt::LeftButton, Qt::ControlModifier);
    MouseAt(&list, sub.CenterPoint().x, RowY(list, 5), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(list.GetSelectedCount(), 3u);  // the mark (3) to 5
    std::vector<int> selected;
    // GetNextSelectedItem returns the row at pos and moves pos on. It becomes null after the last
    // one, which ends the loop.
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos != nullptr;) selected.push_back(list.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 5);

    // A click on the box ticks without selecting.
    UINT flags = 0;
    // Walks along row 0 to the first x that hits its state icon, so the test needs no fixed place
    // for the box. The returned item is checked too, since Win32 gives LVHT_ONITEMSTATEICON the
    // same value as LVHT_ABOVE.
    int boxX = -1;
    for (int x = 0; x < 40 && boxX < 0; ++x)
        if (list.HitTest(CPoint(x, RowY(list, 0)), &flags) == 0 && flags == LVHT_ONITEMSTATEICON) boxX = x;
    ASSERT_GE(boxX, 0);
    // Emptied so that the single entry expected below is the tick, with no selection change beside
    // it.
    changed.clear();
    MouseAt(&list, boxX + 3, RowY(list, 0));
    EXPECT_EQ(list.GetCheck(0), TRUE);
    EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), 0u);
    EXPECT_EQ(changed, (std::vector<int>{0}));
    // By call; a refused change keeps the state.
    EXPECT_TRUE(list.SetCheck(4));
    EXPECT_EQ(list.GetCheck(4), TRUE);
    refuse = true;
    EXPECT_FALSE(list.SetCheck(4, FALSE));
    EXPECT_EQ(list.GetCheck(4), TRUE);
    MouseAt(&list, sub.CenterPoint().x, RowY(list, 2));
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), 0u);
    // The veto must be off before the next click, or the rows could not be deselected.
    refuse = false;

    // A click below the rows clears the selection.
    MouseAt(&list, 20, 260);
    EXPECT_EQ(list.GetSelectedCount(), 0u);
    // NM_CLICK is sent for empty space as well, with -1 as the item. Handlers must check for it
    // before using the index.
    EXPECT_EQ(clicked.back(), -1);

    MouseAt(&list, sub.CenterPoint().x, RowY(list, 2), Qt::LeftButton, Qt::NoModifier, true);
    EXPECT_EQ(parent.Count(NM_DBLCLK), 1);
    EXPECT_EQ(parent.Count(LVN_ITEMACTIVATE), 1);
    MouseAt(&list, sub.CenterPoint().x, RowY(list, 4), Qt::RightButton);
    EXPECT_EQ(parent.Count(NM_RCLICK), 1);
    // The right click also moves the selection, and the Up key below starts from this row 4 and
    // arrives at 3.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 4);

    // Keys move the focus and the selection.
    list.SetFocus();
    KeyTo(&list, Qt::Key_Up);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);
    KeyTo(&list, Qt::Key_Space);
    EXPECT_EQ(list.GetCheck(3), TRUE);

    // Single selection: selecting by call leaves one row selected.
    list.ModifyStyle(0, LVS_SINGLESEL);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    // The vectors and the flag were declared after the parent, so they are gone before it is.
    // Destroying the window here means that a notification sent during the teardown still finds
    // them.
    parent.DestroyWindow();
}

// The list stores no texts here: the handler makes them up on request, and the counters show which
// rows were asked for.
TEST(ListCtrl, OwnerDataRowsComeFromGetDispInfo) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(kStyle | LVS_OWNERDATA, CRect(0, 0, 400, 280), &parent, kList));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    for (int c = 0; c < 3; ++c) list.InsertColumn(c, "列", LVCFMT_LEFT, 100);
    int asked = 0;
    int maxRow = -1;
    const std::string longText(400, 'x');
    const COLORREF marked = RGB(0, 200, 0);
    parent.onNotify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == LVN_GETDISPINFO) {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
            ++asked;
            maxRow = std::max(maxRow, di->item.iItem);
            // The text is written only when the mask asks for it, into the list's own buffer.
            // snprintf keeps within cchTextMax and ends the text with a null, which row 7 with its
            // 400 characters puts to the test.
            if (di->item.mask & LVIF_TEXT) {
                if (di->item.iItem == 7) {
                    std::snprintf(di->item.pszText, static_cast<std::size_t>(di->item.cchTextMax), "%s", longText.c_str());
                } else {
                    std::snprintf(di->item.pszText, static_cast<std::size_t>(di->item.cchTextMax), "行%d列%d",
                                  di->item.iItem, di->item.iSubItem);
                }
            }
            return 0;
        }
        if (nm->code == NM_CUSTOMDRAW) {
            auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
            // Without this answer the list would send no stage for the single items, and the
            // colour for row 2 below would never be set.
            if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 2) cd->clrTextBk = marked;
        }
        return 0;
    };
    EXPECT_EQ(list.InsertItem(0, "不行"), -1);  // owner data has no items of its own
    ASSERT_TRUE(list.SetItemCountEx(100000, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL));
    EXPECT_EQ(list.GetItemCount(), 100000);
    EXPECT_EQ(list.GetItemText(500, 2), "行500列2");
    // A buffer of 260 characters leaves 259 beside the terminating null.
    EXPECT_EQ(list.GetItemText(7, 0).size(), 259u);  // cut to the list's buffer

    // Painting asks only for what shows.
    asked = 0;
    maxRow = -1;
    list.Invalidate();
    list.UpdateWindow();
    CSnapshot shot(&list);
    EXPECT_GT(asked, 0);
    EXPECT_LT(maxRow, 100);
    // The row the parent coloured shows its background past its text.
    CRect sub;
    ASSERT_TRUE(list.GetSubItemRect(2, 2, LVIR_BOUNDS, sub));
    // Sampled 3 pixels from the right edge, where the short text does not reach. Row 3 is the
    // counterpart that was not coloured.
    EXPECT_EQ(shot.At(sub.right - 3, sub.top + 2), marked);
    ASSERT_TRUE(list.GetSubItemRect(3, 2, LVIR_BOUNDS, sub));
    EXPECT_EQ(shot.At(sub.right - 3, sub.top + 2), RGB(255, 255, 255));

    // The list keeps the states of its rows.
    list.SetItemState(40000, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    std::vector<int> selected;
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos != nullptr;) selected.push_back(list.GetNextSelectedItem(pos));
    // Selected rows come back in index order, although 40000 was selected first.
    EXPECT_EQ(selected, (std::vector<int>{3, 40000}));
    EXPECT_TRUE(list.EnsureVisible(40000, FALSE));
    EXPECT_GT(list.GetTopIndex(), 39000);
    ASSERT_TRUE(list.SetItemCount(10));
    // Shrinking the count drops the state of row 40000 along with the row, so only row 3 stays
    // selected.
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_TRUE(list.RedrawItems(0, 9));
    parent.DestroyWindow();
}

// Names a to d carry the values 30, 10, 20 and 10. The two equal values show whether the sort is
// stable.
TEST(ListCtrl, SortItemsFollowsTheComparison) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CListCtrl list;
    ASSERT_TRUE(list.Create(kStyle, CRect(0, 0, 300, 200), &parent, kList));
    list.InsertColumn(0, "名", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "值", LVCFMT_LEFT, 100);
    const int values[] = {30, 10, 20, 10};
    for (int i = 0; i < 4; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%c", 'a' + i);
        list.InsertItem(i, text);
        std::snprintf(text, sizeof text, "%d", values[i]);
        list.SetItemText(i, 1, text);
        // The comparison receives the item data and not the texts, so the value has to be stored
        // here as well as in column 1.
        list.SetItemData(i, static_cast<DWORD_PTR>(values[i]));
    }
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The third argument is the one handed to SortItems. Comparing, where subtracting might
    // overflow, gives -1, 0 or 1, and a negated 0 is still 0, so equal rows keep their order when
    // descending too.
    auto byValue = [](LPARAM a, LPARAM b, LPARAM descending) -> int {
        const int c = a < b ? -1 : a > b ? 1 : 0;
        return descending ? -c : c;
    };
    ASSERT_TRUE(list.SortItems(byValue, 0));
    std::string order;
    for (int i = 0; i < 4; ++i) order += list.GetItemText(i, 0);
    EXPECT_EQ(order, "bdca");  // equal values keep their order
    EXPECT_EQ(list.GetItemText(3, 1), "30");
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);  // the state travels with the row
    ASSERT_TRUE(list.SortItems(byValue, 1));
    order.clear();
    for (int i = 0; i < 4; ++i) order += list.GetItemText(i, 0);
    // Sorted again from "bdca": 30, 20, then both tens with b still ahead of d. A plain reversal
    // would have given "acdb".
    EXPECT_EQ(order, "acbd");
    EXPECT_FALSE(list.SortItems(nullptr, 0));
    parent.DestroyWindow();
}

TEST(ListCtrl, HeaderRefusesDraggingTheFixedColumn) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CFixedColumnList list;
    ASSERT_TRUE(list.Create(kStyle | LVS_SINGLESEL, CRect(0, 0, 400, 280), &parent, kList));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, "类型", LVCFMT_LEFT, 0);
    list.InsertColumn(1, "车牌号", LVCFMT_LEFT, 80);
    list.InsertColumn(2, "消息内容", LVCFMT_LEFT, 180);
    PumpFor(20);

    // The divider at the left edge belongs to the hidden column 0: refused.
    DragHeader(&list, 1, 40);
    EXPECT_EQ(list.refused, 1);
    EXPECT_EQ(list.GetColumnWidth(0), 0);
    EXPECT_EQ(list.GetColumnWidth(1), 80);
    // Column 1's divider moves; the notice goes on to the list's parent.
    DragHeader(&list, 80, 30);
    // Column 0 has no width, so column 1's right divider is at x = 80, and moving it by 30 gives
    // 110.
    EXPECT_EQ(list.GetColumnWidth(1), 110);
    // One notice only, since the refused drag ended in the list's OnNotify and never reached the
    // parent.
    EXPECT_EQ(parent.Count(HDN_BEGINTRACK), 1);
    EXPECT_EQ(list.refused, 1);

    // A click inside a column heading is a column click.
    parent.Clear();
    std::vector<int> columns;
    parent.onNotify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == LVN_COLUMNCLICK) columns.push_back(reinterpret_cast<NMLISTVIEW*>(nm)->iSubItem);
        return 0;
    };
    // Column 2 now runs from 110 to 290, so x = 200 is well away from both dividers. A distance of
    // 0 makes the drag a plain click.
    DragHeader(&list, 110 + 90, 0);
    EXPECT_EQ(columns, (std::vector<int>{2}));
    parent.DestroyWindow();
}

}  // namespace
