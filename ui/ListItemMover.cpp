/*
 * Moves rows between two list controls by copying the text of column 0 and deleting the source
 * row; other columns, check marks and item data are not carried over.
 */
#include "ListItemMover.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Indexes are collected before anything changes, so take sees the source untouched. Chosen rows
// are appended to the target in their old order.
void MoveMatching(CListCtrl& source, CListCtrl& target, const std::function<bool(int)>& take) {
    std::vector<int> moved;
    for (int i = 0; i < source.GetItemCount(); ++i)
        if (take(i)) moved.push_back(i);
    for (int index : moved) {
        const std::string text = source.GetItemText(index, 0);
        target.InsertItem(target.GetItemCount(), text.c_str());
    }
    // Last first, so the earlier indexes stay valid.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) source.DeleteItem(*it);
}

}  // namespace

void MoveCheckedItems(CListCtrl& source, CListCtrl& target) {
    MoveMatching(source, target, [&](int i) { return source.GetCheck(i) > 0; });
}

void MoveSelectedItems(CListCtrl& source, CListCtrl& target) {
    MoveMatching(source, target, [&](int i) { return (source.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0; });
}

// Unlike the other moves, rows go in at the front: A, B moved to a list holding X gives A, B, X if
// neither list sorts.
void MoveAllItems(CListCtrl& source, CListCtrl& target) {
    const int count = source.GetItemCount();
    for (int i = 0; i < count; ++i) target.InsertItem(i, source.GetItemText(i, 0).c_str());
    source.DeleteAllItems();
}

void MoveCheckedItemsBack(CListCtrl& source, CListCtrl& target) { MoveCheckedItems(target, source); }
void MoveSelectedItemsBack(CListCtrl& source, CListCtrl& target) { MoveSelectedItems(target, source); }
void MoveAllItemsBack(CListCtrl& source, CListCtrl& target) { MoveAllItems(target, source); }
