#pragma once
// Moving items between two list controls, as the paired "add / remove" lists of a
// dialog do. Only the first column's text of each item goes across.
#include "ListCtrl.h"

// The checked (or selected) items of the source are appended to the target in
// their order, then deleted from the source.
void MoveCheckedItems(CListCtrl& source, CListCtrl& target);
void MoveSelectedItems(CListCtrl& source, CListCtrl& target);
// Every item of the source goes ahead of the target's items, in its order.
void MoveAllItems(CListCtrl& source, CListCtrl& target);

// The same with source and target exchanged.
void MoveCheckedItemsBack(CListCtrl& source, CListCtrl& target);
void MoveSelectedItemsBack(CListCtrl& source, CListCtrl& target);
void MoveAllItemsBack(CListCtrl& source, CListCtrl& target);
