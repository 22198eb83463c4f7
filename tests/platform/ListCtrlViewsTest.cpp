// The icon, small-icon and list views: where items sit and what a point hits in
// each, what shows there, switching views by style and by SetView, items placed
// by hand and arranged again, arrow keys that move on the screen, scrolling an
// item into sight.
#include "DC.h"
#include "ImageList.h"
#include "ItemViewTestSupport.h"
#include "ListCtrl.h"
#include "SysColors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr UINT kList = 1292;
// Each colour is strong in a different channel, so Near cannot take one for another.
constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 220);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// An image list of square pictures, each all of one colour.
void MakeImages(CImageList& list, int size, std::initializer_list<COLORREF> colours) {
    // An ASSERT in a void helper leaves only the helper. The calling test goes on, with a failure
    // recorded.
    ASSERT_TRUE(list.Create(size, size, ILC_COLOR24, static_cast<int>(colours.size()), 0));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap strip;
    // One bitmap holds the pictures side by side: two of 32 pixels make a strip of 64 by 32. Add
    // cuts it up again by the list's image width.
    ASSERT_TRUE(strip.CreateBitmap(size * static_cast<int>(colours.size()), size, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&strip);
    int x = 0;
    for (COLORREF c : colours) {
        dc.FillSolidRect(x, 0, size, size, c);
        x += size;
    }
    // The strip must leave the device context before Add reads it and before either object is
    // destroyed.
    dc.SelectObject(old);
    // Add returns the index of the first new picture, which is 0 in an empty list. The colours
    // therefore get their indexes in the order given.
    ASSERT_EQ(list.Add(&strip, CLR_NONE), 0);
}

// Adds the item number to a failure, since many callers run in loops.
CRect ItemRect(CListCtrl& list, int item, UINT code) {
    CRect r;
    EXPECT_TRUE(list.GetItemRect(item, &r, code)) << item;
    return r;
}

CPoint Position(CListCtrl& list, int item) {
    // Starts at a point that is no grid position, so a failed call does not pass for item 0 at the
    // origin.
    POINT p{-1, -1};
    EXPECT_TRUE(list.GetItemPosition(item, &p)) << item;
    return CPoint(p.x, p.y);
}

// Uses the format with the item's index, so it must take exactly one int. Pictures are dealt out
// in turn: with images = 2, even items get 0 and odd items 1; with the default, all get 0.
void FillItems(CListCtrl& list, int n, const char* format, int images = 1) {
    for (int i = 0; i < n; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, format, i);
        ASSERT_EQ(list.InsertItem(i, text, i % images), i);
    }
}

// Allows a difference of up to 7 in each channel, so slight colour changes in drawing pass. A red
// of 215 still counts as kRed with its 220, while 210 does not.
bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) < 8 && std::abs(GetGValue(a) - GetGValue(b)) < 8 &&
           std::abs(GetBValue(a) - GetBValue(b)) < 8;
}

// Checks the rectangles against the grid first, then uses them to aim the hit tests, the pixel
// samples and the click. An error in the layout therefore shows up in the later parts too.
TEST(ListCtrlViews, IconViewPutsItemsOnAGridInRowsOrColumns) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SHOWSELALWAYS, CRect(0, 0, 400, 280), &parent, kList));
    CImageList big;
    MakeImages(big, 32, {kRed, kBlue});
    list.SetImageList(&big, LVSIL_NORMAL);
    EXPECT_EQ(list.GetView(), static_cast<DWORD>(LV_VIEW_ICON));
    FillItems(list, 10, "车辆%d", 2);
    PumpFor(30);

    // 75-pixel cells for 32-pixel icons, five to a row of 400 pixels.
    const int cellH = Position(list, 5).y;
    ASSERT_GT(cellH, 32 + 2 * 12);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const CPoint at = Position(list, i);
        // Item 7, for example, is the third in the second row: (2 * 75, cellH) = (150, cellH).
        EXPECT_EQ(at, CPoint((i % 5) * 75, (i / 5) * cellH));
        const CRect bounds = ItemRect(list, i, LVIR_BOUNDS);
        EXPECT_EQ(bounds.TopLeft(), at);
        EXPECT_EQ(bounds.Width(), 75);
        EXPECT_LE(bounds.bottom, at.y + cellH);
        // The icon centred at the top, the label under it.
        const CRect icon = ItemRect(list, i, LVIR_ICON);
        // The 32-pixel icon leaves 43 pixels of the cell, halved and rounded down to 21, so it
        // runs from 21 to 53 across and from 2 to 34 down.
        EXPECT_EQ(icon, CRect(at.x + 21, at.y + 2, at.x + 53, at.y + 34));
        const CRect label = ItemRect(list, i, LVIR_LABEL);
        EXPECT_GT(label.top, icon.bottom);
        // One pixel is allowed because an odd width cannot be centred exactly on an even one.
        EXPECT_LE(std::abs(label.CenterPoint().x - icon.CenterPoint().x), 1);
        // The selection bounds enclose icon and label: the outer left and right edges of the two,
        // from the icon's top to the label's bottom.
        EXPECT_EQ(ItemRect(list, i, LVIR_SELECTBOUNDS), CRect(std::min(label.left, icon.left), icon.top,
                                                               std::max(label.right, icon.right), label.bottom));
    }

    // What a point hits; beside the icon inside the cell is nowhere.
    struct Hit {
        CPoint pt;
        int item;
        UINT flags;
    };
    const CRect icon7 = ItemRect(list, 7, LVIR_ICON);
    const CRect label7 = ItemRect(list, 7, LVIR_LABEL);
    // The third point is 2 pixels into item 7's cell, left of the icon that starts at 21. (390,
    // 270) is to the right of the last cell, which ends at 375. The last two points lie outside
    // the list, where the flags name the side.
    const Hit hits[] = {
        {icon7.CenterPoint(), 7, LVHT_ONITEMICON},
        {label7.CenterPoint(), 7, LVHT_ONITEMLABEL},
        {CPoint(Position(list, 7).x + 2, Position(list, 7).y + 2), -1, LVHT_NOWHERE},
        {CPoint(390, 270), -1, LVHT_NOWHERE},
        {CPoint(-5, 10), -1, LVHT_TOLEFT},
        {CPoint(10, 300), -1, LVHT_BELOW},
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(testing::Message() << h.pt.x << "," << h.pt.y);
        UINT flags = 0;
        EXPECT_EQ(list.HitTest(h.pt, &flags), h.item);
        EXPECT_EQ(flags, h.flags);
    }

    // The pictures show where the rectangles say.
    EXPECT_TRUE(Near(PixelAt(&list, ItemRect(list, 0, LVIR_ICON).CenterPoint().x,
                             ItemRect(list, 0, LVIR_ICON).CenterPoint().y),
                     kRed));
    // Item 7 is odd, so it took picture 1, the blue one.
    EXPECT_TRUE(Near(PixelAt(&list, icon7.CenterPoint().x, icon7.CenterPoint().y), kBlue));

    // A click on an icon selects its item; a selected item's picture takes the highlight.
    MouseAt(&list, icon7.CenterPoint().x, icon7.CenterPoint().y);
    EXPECT_EQ(list.GetItemState(7, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(parent.Count(NM_CLICK), 1);
    EXPECT_FALSE(Near(PixelAt(&list, icon7.CenterPoint().x, icon7.CenterPoint().y), kBlue));

    // LVS_ALIGNLEFT fills columns instead: as many rows as fit in 280 pixels.
    list.ModifyStyle(0, LVS_ALIGNLEFT);
    const int perColumn = 280 / cellH;
    ASSERT_GE(perColumn, 2);
    // Index and remainder swap their parts. With three to a column, item 7 would be in the third
    // column, second row.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Position(list, i), CPoint((i / perColumn) * 75, (i % perColumn) * cellH)) << i;
    parent.DestroyWindow();
}

// Most expected indexes come from two measured counts, perRow and perColumn, because the cell size
// depends on the font. Both must be taken while the view is not scrolled.
TEST(ListCtrlViews, SmallIconAndListViewsPutLabelsBesideTheirPictures) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_SMALLICON | LVS_SHOWSELALWAYS, CRect(0, 0, 400, 280), &parent,
                            kList));
    constexpr int kCount = 90;  // columns enough to scroll by several
    CImageList small;
    MakeImages(small, 16, {kGreen});
    list.SetImageList(&small, LVSIL_SMALL);
    FillItems(list, kCount, "第%02d号");
    // The longer name comes after the inserts, so the common cell width has to follow a changed
    // text as well as a new item.
    list.SetItemText(3, 0, "一个长得多的名字");
    PumpFor(30);

    // Small icons: rows of equal cells, each as wide as the widest label needs.
    const int cellW = Position(list, 1).x;
    const int rowH = ItemRect(list, 0, LVIR_BOUNDS).Height();
    ASSERT_GT(cellW, 16);
    QWidget* viewport = ViewportOf(&list);
    // Counted from the viewport and not from the list's 400 pixels, since a vertical scroll bar
    // takes some of the width.
    const int perRow = viewport->width() / cellW;
    ASSERT_GE(perRow, 2);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(Position(list, i), CPoint((i % perRow) * cellW, (i / perRow) * rowH)) << i;
    const CRect icon = ItemRect(list, 3, LVIR_ICON);
    const CRect label = ItemRect(list, 3, LVIR_LABEL);
    // The picture starts 2 pixels into the cell and is 16 wide. Its top is taken as it comes, so
    // only the sideways place and the size are checked.
    EXPECT_EQ(icon, CRect(Position(list, 3).x + 2, icon.top, Position(list, 3).x + 18, icon.top + 16));
    EXPECT_EQ(label.left, icon.right + 2);
    EXPECT_LE(label.right, Position(list, 3).x + cellW);  // the widest label fits its cell
    EXPECT_TRUE(Near(PixelAt(&list, icon.CenterPoint().x, icon.CenterPoint().y), kGreen));
    UINT flags = 0;
    EXPECT_EQ(list.HitTest(label.CenterPoint(), &flags), 3);
    EXPECT_EQ(flags, LVHT_ONITEMLABEL);
    const CRect shortLabel = ItemRect(list, 0, LVIR_LABEL);
    // The label is only as wide as its own text. The rest of the cell, which was sized for the
    // longest name, belongs to no item.
    EXPECT_EQ(list.HitTest(CPoint(shortLabel.right + 2, shortLabel.CenterPoint().y), &flags), -1);  // past a short label

    // The list view: columns from the top down, scrolling sideways.
    ASSERT_EQ(list.SetView(LV_VIEW_LIST), 1u);
    EXPECT_EQ(list.GetStyle() & LVS_TYPEMASK, LVS_LIST);
    PumpFor(30);
    // Counts the items with x = 0, which form the first column. The limit kCount keeps the loop
    // from running past the last item.
    int perColumn = 0;
    while (perColumn < kCount && Position(list, perColumn).x == 0) ++perColumn;
    ASSERT_GT(perColumn, 1);
    ASSERT_LT(perColumn, kCount);
    // Together the two checks fix the count: perColumn rows fit in the height and one more would
    // not.
    EXPECT_LE(perColumn * rowH, viewport->height());
    EXPECT_GT((perColumn + 1) * rowH, viewport->height());
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(Position(list, i), CPoint((i / perColumn) * cellW, (i % perColumn) * rowH)) << i;
    // In this view column 0 stands for the width shared by the columns, not for a report column.
    EXPECT_EQ(list.GetColumnWidth(0), cellW);
    EXPECT_EQ(list.GetTopIndex(), 0);

    // The last item brought into sight: the view scrolls by whole columns' worth.
    ASSERT_TRUE(list.EnsureVisible(kCount - 1, FALSE));
    const CRect last = ItemRect(list, kCount - 1, LVIR_BOUNDS);
    EXPECT_GE(last.left, 0);
    EXPECT_LE(last.right, viewport->width());
    EXPECT_GT(list.GetTopIndex(), 0);
    // The top index is the first item of some column only if it is a multiple of perColumn, which
    // is how whole-column scrolling shows.
    EXPECT_EQ(list.GetTopIndex() % perColumn, 0);
    ASSERT_TRUE(list.EnsureVisible(0, FALSE));
    EXPECT_EQ(Position(list, 0), CPoint(0, 0));

    // One width for every column of the list view.
    EXPECT_TRUE(list.SetColumnWidth(0, 150));
    EXPECT_EQ(list.GetColumnWidth(0), 150);
    // Looks for the first item that is no longer at x = 0. Its x is the width of one column, so it
    // has to be the 150 just set.
    int firstOfSecond = 0;
    while (firstOfSecond < kCount && Position(list, firstOfSecond).x == 0) ++firstOfSecond;
    EXPECT_EQ(Position(list, firstOfSecond), CPoint(150, 0));
    // Only index 0 is accepted, since the view has a single width to set.
    EXPECT_FALSE(list.SetColumnWidth(1, 150));
    EXPECT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    // Autosizing drops the 150 and returns to the width measured from the widest label.
    EXPECT_EQ(list.GetColumnWidth(0), cellW);
    PumpFor(20);

    // Arrow keys and directions go by the screen: down the column, across to the next.
    MouseAt(&list, ItemRect(list, 0, LVIR_LABEL).CenterPoint().x, ItemRect(list, 0, LVIR_LABEL).CenterPoint().y);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 0);
    // With the items running down the columns, the right-hand neighbour of item 0 is the first
    // item of the next column. Above it and to its left there is none, which gives -1.
    EXPECT_EQ(list.GetNextItem(0, LVNI_TORIGHT), perColumn);
    EXPECT_EQ(list.GetNextItem(0, LVNI_BELOW), 1);
    EXPECT_EQ(list.GetNextItem(0, LVNI_ABOVE), -1);
    EXPECT_EQ(list.GetNextItem(0, LVNI_TOLEFT), -1);
    struct Step {
        int key;
        int focus;
    };
    // Each step starts where the last one ended: from 0 right to perColumn, down one, left to 1,
    // up to 0. The second Up stays at 0, as there is nothing above it.
    const Step listSteps[] = {{Qt::Key_Right, perColumn}, {Qt::Key_Down, perColumn + 1}, {Qt::Key_Left, 1},
                              {Qt::Key_Up, 0},          {Qt::Key_Up, 0},                {Qt::Key_End, kCount - 1}};
    for (const Step& s : listSteps) {
        KeyTo(&list, s.key);
        EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), s.focus) << s.key;
        EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), s.focus) << s.key;
    }
    // In rows again, down is a row further.
    ASSERT_EQ(list.SetView(LV_VIEW_SMALLICON), 1u);
    PumpFor(20);  // the scroll bars come and go once the events run
    // The End key left the focus on the last item, so it is put back on 0 before the row steps.
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // From 0 down to perRow, right to perRow + 1, up to 1, left to 0: the same walk, with rows and
    // columns exchanged.
    const Step rowSteps[] = {{Qt::Key_Down, perRow}, {Qt::Key_Right, perRow + 1}, {Qt::Key_Up, 1}, {Qt::Key_Left, 0}};
    for (const Step& s : rowSteps) {
        KeyTo(&list, s.key);
        EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), s.focus) << s.key;
    }
    parent.DestroyWindow();
}

// Takes one set of items through the views and back. Texts, check marks and the row rectangle
// recorded at the start must come out unchanged.
TEST(ListCtrlViews, SwitchingViewsKeepsTheItemsAndTheHeaderComesBack) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 280), &parent, kList));
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    list.InsertColumn(0, "名称", LVCFMT_LEFT, 150);
    list.InsertColumn(1, "编号", LVCFMT_LEFT, 80);
    FillItems(list, 6, "线路%d");
    list.SetItemText(2, 1, "B2");
    list.SetCheck(2);
    PumpFor(30);
    // Kept for the end of the test, where the report view must place the row in the same rectangle
    // again.
    const CRect reportRow = ItemRect(list, 0, LVIR_BOUNDS);
    EXPECT_GT(reportRow.top, 0);  // under the header band
    EXPECT_EQ(list.GetView(), static_cast<DWORD>(LV_VIEW_DETAILS));

    // Pairs the value LVM_SETVIEW takes with the style bits it must leave behind, as code may read
    // the view either way.
    struct ViewCase {
        int view;
        DWORD type;
    };
    const ViewCase views[] = {{LV_VIEW_ICON, LVS_ICON}, {LV_VIEW_SMALLICON, LVS_SMALLICON}, {LV_VIEW_LIST, LVS_LIST}};
    for (const ViewCase& v : views) {
        SCOPED_TRACE(v.view);
        EXPECT_EQ(list.SendMessage(LVM_SETVIEW, static_cast<WPARAM>(v.view)), 1);
        EXPECT_EQ(list.SendMessage(LVM_GETVIEW), v.view);
        EXPECT_EQ(list.GetStyle() & LVS_TYPEMASK, v.type);
        PumpFor(20);
        EXPECT_EQ(Position(list, 0), CPoint(0, 0));  // no header band
        EXPECT_EQ(list.GetItemText(2, 0), "线路2");
        // The other views do not show sub-item texts, but the list must keep them for the report
        // view.
        EXPECT_EQ(list.GetItemText(2, 1), "B2");
        EXPECT_EQ(list.GetCheck(2), TRUE);
        // The check box still ticks with a click on it.
        const CRect box = ItemRect(list, 3, LVIR_BOUNDS);
        UINT flags = 0;
        int boxX = -1, boxY = -1;
        // Searches the item's bounds line by line for its state icon, because the box has a
        // different place in each view. Both loops stop once boxX is set.
        for (int y = box.top; y < box.bottom && boxX < 0; ++y)
            for (int x = box.left; x < box.right && boxX < 0; ++x)
                if (list.HitTest(CPoint(x, y), &flags) == 3 && flags == LVHT_ONITEMSTATEICON) boxX = x, boxY = y;
        ASSERT_GE(boxX, 0);
        // Two pixels in from the first hit, so the click is not on the very edge of the box.
        MouseAt(&list, boxX + 2, boxY + 2);
        EXPECT_EQ(list.GetCheck(3), TRUE);
        // Cleared again, or the click in the next view would take the tick away and the check
        // would fail.
        list.SetCheck(3, FALSE);
    }
    // The tile view is refused with -1, and the list stays in the view it had.
    EXPECT_EQ(list.SetView(LV_VIEW_TILE), static_cast<DWORD>(-1));
    EXPECT_EQ(list.GetView(), static_cast<DWORD>(LV_VIEW_LIST));
    // Back to the report view by style: the same rows under the header.
    list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    PumpFor(20);
    EXPECT_EQ(ItemRect(list, 0, LVIR_BOUNDS), reportRow);
    EXPECT_EQ(list.GetItemText(2, 1), "B2");
    UINT flags = 0;
    // x = 60 is inside the 150 pixels of column 0, so the row is found by hit test as well as by
    // rectangle.
    EXPECT_EQ(list.HitTest(CPoint(60, ItemRect(list, 4, LVIR_BOUNDS).CenterPoint().y), &flags), 4);
    parent.DestroyWindow();
}

// Items 2 and 4 are moved off the grid while the others stay. The direction, snapping and
// arranging checks all depend on exactly these two places.
TEST(ListCtrlViews, ItemsPlacedByHandAndArrangedAgain) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_ICON, CRect(0, 0, 400, 280), &parent, kList));
    FillItems(list, 6, "区域%d");
    PumpFor(20);
    const int cellH = Position(list, 5).y;
    ASSERT_GT(cellH, 0);

    ASSERT_TRUE(list.SetItemPosition(2, POINT{200, 140}));
    EXPECT_EQ(Position(list, 2), CPoint(200, 140));
    EXPECT_EQ(Position(list, 3), CPoint(3 * 75, 0));  // the others stay on the grid
    UINT flags = 0;
    EXPECT_EQ(list.HitTest(ItemRect(list, 2, LVIR_ICON).CenterPoint(), &flags), 2);
    EXPECT_EQ(flags, LVHT_ONITEMICON);
    // The message packs both coordinates into one LPARAM, x in the low word and y in the high
    // word.
    EXPECT_EQ(list.SendMessage(LVM_SETITEMPOSITION, 4, MAKELPARAM(10, 150)), TRUE);
    EXPECT_EQ(Position(list, 4), CPoint(10, 150));
    // Directions find the nearest placed item that way.
    EXPECT_EQ(list.GetNextItem(5, LVNI_BELOW), 4);
    // Items 1 and 3 are also to the right of item 4, but up in the top row. Item 2 is only 10
    // pixels off its level.
    EXPECT_EQ(list.GetNextItem(4, LVNI_TORIGHT), 2);

    // Snapping moves placed items to their nearest cell; arranging puts all back in order.
    EXPECT_TRUE(list.Arrange(LVA_SNAPTOGRID));
    const CPoint snapped = Position(list, 2);
    EXPECT_EQ(snapped.x % 75, 0);
    EXPECT_EQ(snapped.y % cellH, 0);
    // 200 is 25 pixels from the grid line at 225 and 50 from the one at 150. The limit is 37, so
    // only 225 passes.
    EXPECT_LE(std::abs(snapped.x - 200), 75 / 2);
    EXPECT_TRUE(list.Arrange(LVA_DEFAULT));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Position(list, i), CPoint((i % 5) * 75, (i / 5) * cellH)) << i;
    EXPECT_TRUE(list.Arrange(LVA_ALIGNLEFT));
    const int perColumn = 280 / cellH;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Position(list, i), CPoint((i / perColumn) * 75, (i % perColumn) * cellH)) << i;

    // An auto-arranged list keeps its grid; the report and list views have no positions to set.
    list.ModifyStyle(0, LVS_AUTOARRANGE);
    // The call reports success even though the item does not stay at the point given, so TRUE is
    // no proof of a move under LVS_AUTOARRANGE.
    EXPECT_TRUE(list.SetItemPosition(1, POINT{300, 200}));
    EXPECT_NE(Position(list, 1), CPoint(300, 200));
    // Bits are removed before the new ones are added, so clearing the whole type mask and setting
    // LVS_LIST in one call leaves just the list view.
    list.ModifyStyle(LVS_AUTOARRANGE | LVS_TYPEMASK, LVS_LIST);
    EXPECT_FALSE(list.SetItemPosition(1, POINT{300, 200}));
    EXPECT_FALSE(list.Arrange(LVA_DEFAULT));
    parent.DestroyWindow();
}

// Gives each kind of answer to one item: a changed background for 1, skipping for 2. Items 0 and 3
// are drawn as usual for comparison.
TEST(ListCtrlViews, CustomDrawColoursAndSkipsItemsInTheIconView) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_ICON, CRect(0, 0, 400, 280), &parent, kList));
    CImageList big;
    MakeImages(big, 32, {kRed});
    list.SetImageList(&big, LVSIL_NORMAL);
    FillItems(list, 4, "车辆%d");
    constexpr COLORREF kMarked = RGB(255, 200, 0);
    // Filled with empty rectangles, so an item that is never asked about fails the comparison with
    // its bounds.
    std::vector<RECT> itemRects(4, RECT{});
    parent.onNotify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code != NM_CUSTOMDRAW) return 0;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
        const auto item = static_cast<std::size_t>(cd->nmcd.dwItemSpec);
        // Recorded before the answer is chosen, so the skipped item has its rectangle too. The
        // size check keeps an unexpected index from writing outside the vector.
        if (item < itemRects.size()) itemRects[item] = cd->nmcd.rc;
        if (item == 1) cd->clrTextBk = kMarked;
        return item == 2 ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
    };
    list.Invalidate();
    PumpFor(40);
    // Each item is asked with its bounds; the answers show.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CRect(itemRects[static_cast<std::size_t>(i)]), ItemRect(list, i, LVIR_BOUNDS)) << i;
    const CRect label1 = ItemRect(list, 1, LVIR_LABEL);
    // One pixel inside the label's corner, where the background shows and not the text.
    EXPECT_TRUE(Near(PixelAt(&list, label1.left + 1, label1.top + 1), kMarked));
    const CRect label0 = ItemRect(list, 0, LVIR_LABEL);
    EXPECT_FALSE(Near(PixelAt(&list, label0.left + 1, label0.top + 1), kMarked));
    const CPoint icon2 = ItemRect(list, 2, LVIR_ICON).CenterPoint();
    const CPoint icon3 = ItemRect(list, 3, LVIR_ICON).CenterPoint();
    // Item 3 shows that the picture is drawn where it is not skipped. Without it, the window
    // colour at item 2 could also come from a missing image.
    EXPECT_TRUE(Near(PixelAt(&list, icon3.x, icon3.y), kRed));
    EXPECT_TRUE(Near(PixelAt(&list, icon2.x, icon2.y), GetSysColor(COLOR_WINDOW)));  // skipped
    parent.DestroyWindow();
}

// With 100000 rows and no stored texts, this shows that layout, scrolling and hit tests work
// without asking for the text of each row.
TEST(ListCtrlViews, OwnerDataInTheListViewAsksForItsTexts) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make(420, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_LIST | LVS_OWNERDATA, CRect(0, 0, 400, 280), &parent, kList));
    int asked = 0;
    parent.onNotify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == LVN_GETDISPINFO) {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
            // Counts only requests for text. Others pass without touching the buffer.
            if (di->item.mask & LVIF_TEXT) {
                ++asked;
                std::snprintf(di->item.pszText, static_cast<std::size_t>(di->item.cchTextMax), "任务%d", di->item.iItem);
            }
        }
        return 0;
    };
    ASSERT_TRUE(list.SetItemCount(100000));
    PumpFor(30);
    // Not measured: 128-pixel columns, and only the rows in sight are asked for.
    EXPECT_EQ(list.GetColumnWidth(0), 128);
    EXPECT_EQ(Position(list, 1).x, 0);
    EXPECT_LT(asked, 1000);
    // A row far out of sight is asked for when its text is read; it need not have been shown
    // before.
    EXPECT_EQ(list.GetItemText(99999, 0), "任务99999");
    ASSERT_TRUE(list.EnsureVisible(99999, FALSE));
    // Taken after the scrolling, because the rectangle is relative to what is in sight and the hit
    // test uses the same coordinates.
    const CRect last = ItemRect(list, 99999, LVIR_LABEL);
    UINT flags = 0;
    EXPECT_EQ(list.HitTest(last.CenterPoint(), &flags), 99999);
    EXPECT_EQ(flags, LVHT_ONITEMLABEL);
    EXPECT_FALSE(list.SetItemPosition(0, POINT{10, 10}));
    parent.DestroyWindow();
}

}  // namespace
