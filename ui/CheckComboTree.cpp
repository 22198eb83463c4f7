/*
 * Shows a combo's entries as a tree with check boxes and carries the user's ticks back to them.
 * Each item's data is its entry index, which links the two sides. After a click or key has had its
 * default handling, SyncChecks finds the changed item, lets the entries propagate it and writes
 * the resulting checks back to the tree.
 */
#include "CheckComboTree.h"

#include "CheckComboBox.h"
#include "ImageList.h"

#include <vector>

IMPLEMENT_DYNAMIC(CCheckComboTree, CCarClassTree)

BEGIN_MESSAGE_MAP(CCheckComboTree, CCarClassTree)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CCheckComboTree::CCheckComboTree() = default;
CCheckComboTree::~CCheckComboTree() = default;

void CCheckComboTree::FillTree() {
    if (!m_pOwnerCombo || !m_hWnd) return;
    const CCheckComboItems& items = m_pOwnerCombo->Items();
    const BOOL images = GetImageList(TVSIL_NORMAL) != nullptr;
    DeleteAllItems();
    const UINT mask = TVIF_TEXT | TVIF_PARAM | (images ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0);
    HTREEITEM root = InsertItem(mask, "车辆列表", 0, 0, 0, 0, 0, TVI_ROOT, TVI_LAST);
    // The most recent item of each level: an entry goes under the one a level up.
    std::vector<HTREEITEM> lastAt(static_cast<size_t>(items.GetDeepestLevel()) + 2, nullptr);
    lastAt[0] = root;
    for (int i = 1; i < items.GetCount(); ++i) {
        const CCheckComboItems::Entry& e = items.At(i);
        // Level 0 is the root's alone, so anything lower is raised to 1 and can't replace it in
        // lastAt.
        const int level = e.level < 1 ? 1 : e.level;
        HTREEITEM parent = root;
        // If the level directly above has no item, the nearest higher one serves: a level 3 entry
        // right after a level 1 entry goes under that one.
        for (int up = level - 1; up >= 0; --up) {
            if (lastAt[static_cast<size_t>(up)]) {
                parent = lastAt[static_cast<size_t>(up)];
                break;
            }
        }
        const int image = e.hasCheck ? 2 : 1;
        HTREEITEM h = InsertItem(mask, e.text.c_str(), image, image, 0, 0, static_cast<LPARAM>(i), parent, TVI_LAST);
        lastAt[static_cast<size_t>(level)] = h;
        // A new entry ends the deeper runs before it.
        for (size_t deeper = static_cast<size_t>(level) + 1; deeper < lastAt.size(); ++deeper) lastAt[deeper] = nullptr;
    }
    Expand(root, TVE_EXPAND);
}

// Takes the first item whose tick differs from its entry as the user's change, so it must run
// after every input that can tick a box, before a second difference can build up.
void CCheckComboTree::SyncChecks() {
    m_pendingSync = FALSE;
    if (!m_pOwnerCombo || !m_hWnd) return;
    CCheckComboItems& items = m_pOwnerCombo->Items();
    if (items.GetCount() == 0) return;
    // From the root rather than the first item in view: a tick by key on an item
    // scrolled out of view is still found.
    HTREEITEM changed = nullptr;
    for (HTREEITEM h = GetRootItem(); h; h = GetNextVisibleItem(h)) {
        const int index = static_cast<int>(GetItemData(h));
        if (index < 0 || index >= items.GetCount()) continue;
        // Done before the early return below, since expanding a group changes its image but no
        // check.
        if (!items.At(index).hasCheck) UpdateGroupImage(h);
        if (!changed && (GetCheck(h) == 1) != (items.GetCheckAt(index) != FALSE)) changed = h;
    }
    if (!changed) return;
    items.SetCheckAt(static_cast<int>(GetItemData(changed)), GetCheck(changed) == 1);
    // Propagation may have changed parents and children, so all ticks are set again from the
    // entries.
    RefreshRootCheck();
    UpdateOwnerCaption();
    Invalidate();
}

void CCheckComboTree::RefreshRootCheck() {
    if (!m_pOwnerCombo || !m_hWnd) return;
    HTREEITEM root = GetRootItem();
    if (!root) return;
    SetCheck(root, m_pOwnerCombo->Items().GetCheckAt(0));
    HTREEITEM caret = GetSelectedItem();
    // Keeps the user's selection; the root is selected only when there is none.
    SelectItem(caret ? caret : root);
    ApplyChecks(root);
}

void CCheckComboTree::ApplyChecks(HTREEITEM hItem) {
    const CCheckComboItems& items = m_pOwnerCombo->Items();
    for (HTREEITEM h = GetChildItem(hItem); h; h = GetNextSiblingItem(h)) {
        SetCheck(h, items.GetCheckAt(static_cast<int>(GetItemData(h))));
        ApplyChecks(h);
    }
}

void CCheckComboTree::UpdateGroupImage(HTREEITEM hItem) {
    int image = 0, selected = 0;
    if (!GetItemImage(hItem, image, selected)) return;
    const BOOL expanded = (GetItemState(hItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    // Only images 0 and 1 are swapped, and only when they disagree with the expanded state.
    if (expanded && image == 1) SetItemImage(hItem, 0, 0);
    else if (!expanded && image == 0) SetItemImage(hItem, 1, 1);
}

// Updates the window text alone while the list is open; the tip follows in RefreshCaption when it
// closes.
void CCheckComboTree::UpdateOwnerCaption() {
    if (m_pOwnerCombo && m_pOwnerCombo->m_hWnd)
        m_pOwnerCombo->SetWindowText(m_pOwnerCombo->Items().GetCheckedText().c_str());
}

void CCheckComboTree::OnLButtonDown(UINT, CPoint) {
    // The default processing ticks a pressed box; take it in at once.
    Default();
    SyncChecks();
    m_pendingSync = TRUE;
}

void CCheckComboTree::OnLButtonUp(UINT, CPoint) {
    // Catches a tick that the default processing makes only on release.
    Default();
    SyncChecks();
}

void CCheckComboTree::OnKeyDown(UINT, UINT, UINT) {
    // The key must reach the tree control first, or there would be no new tick to find.
    Default();
    SyncChecks();
}
