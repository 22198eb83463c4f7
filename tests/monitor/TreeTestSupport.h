#pragma once
// Walking a tree control in the tests: its items depth-first and the first item
// with a text.
#include "TreeCtrl.h"

#include <string>
#include <vector>

inline std::vector<HTREEITEM> AllTreeItems(const CTreeCtrl& tree) {
    std::vector<HTREEITEM> all, work;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) work.push_back(h);
    while (!work.empty()) {
        HTREEITEM h = work.back();
        work.pop_back();
        all.push_back(h);
        for (HTREEITEM c = tree.GetChildItem(h); c; c = tree.GetNextSiblingItem(c)) work.push_back(c);
    }
    return all;
}

inline HTREEITEM FindItemByText(const CTreeCtrl& tree, const std::string& text) {
    for (HTREEITEM h : AllTreeItems(tree))
        if (tree.GetItemText(h) == text) return h;
    return nullptr;
}
