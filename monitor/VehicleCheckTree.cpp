/*
 * Builds a tick tree from the vehicle table and keeps the ticked plates in step with it. A fill
 * copies the rows under the table lock, then adds the missing groups and plates below a root item
 * that must already exist. Ticks from the mouse and from CheckOnly both go through
 * SetItemCheckState, which sets the item, then its descendants, then its ancestors. Only the walk
 * over the descendants enters plates in m_mapChecked.
 */
#include "VehicleCheckTree.h"

#include "CarInfo.h"
#include "MainFrame.h"
#include "SocketManager.h"
#include "WinApp.h"

#include <vector>

IMPLEMENT_DYNAMIC(CVehicleCheckTree, CTreeCtrl)

BEGIN_MESSAGE_MAP(CVehicleCheckTree, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

CVehicleCheckTree::CVehicleCheckTree() = default;
CVehicleCheckTree::~CVehicleCheckTree() = default;

// New items start unticked, so a tick spreads over them.
HTREEITEM CVehicleCheckTree::InsertUnticked(const std::string& text, HTREEITEM parent) {
    // The tree control keeps the state image number in bits 12 to 15, so 0x1000 is image 1.
    return InsertItem(TVIF_TEXT | TVIF_STATE, text.c_str(), 0, 0, kUnticked, TVIS_STATEIMAGEMASK, 0, parent, TVI_LAST);
}

void CVehicleCheckTree::FillFromVehicleTable() {
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!frame) return;
    FillFromVehicleTable(frame->m_SocketManager);
}

void CVehicleCheckTree::FillFromVehicleTable(CSocketManager& link) {
    if (!m_hWnd) return;
    HTREEITEM root = GetRootItem();
    if (!root) return;
    // Plates and classes are copied under the table lock; the items are made after.
    struct Row {
        std::string top, own, plate;
    };
    // Inserting sends window messages, so the rows are gathered first and the lock is not held
    // while the tree is changed.
    std::vector<Row> rows;
    {
        CAutoLock lock(link.GetTableLock());
        rows.reserve(link.m_arrCarID.size());
        for (const std::string& id : link.m_arrCarID) {
            auto it = link.m_mapCarList.find(id);
            if (it == link.m_mapCarList.end() || !it->second) continue;
            const CCarInfo& car = *it->second;
            Row row;
            // The record keeps its classes from its own class up to the top.
            if (!car.m_listClass.empty()) {
                row.own = car.m_listClass.front();
                row.top = car.m_listClass.back();
            }
            row.plate = car.m_strPlate;
            rows.push_back(std::move(row));
        }
    }
    for (const Row& row : rows) {
        const std::string key = row.top + row.own;
        HTREEITEM group = nullptr;
        if (auto g = m_mapGroupKeys.find(key); g != m_mapGroupKeys.end()) {
            group = g->second;
        } else {
            group = InsertUnticked(row.own, root);
            Expand(root, TVE_EXPAND);
            m_mapGroupKeys[key] = group;
            // Groups with the same title share one entry here, held by the last one made.
            // SetChildrenState needs just the title, to tell a group from a vehicle.
            m_mapGroups[row.own] = group;
        }
        // A plate already in the tree keeps its item and its tick, so a repeated fill only adds.
        if (group && m_mapVehicles.find(row.plate) == m_mapVehicles.end())
            m_mapVehicles[row.plate] = InsertUnticked(row.plate, group);
    }
}

void CVehicleCheckTree::SetChildrenState(HTREEITEM hItem, UINT state) {
    std::vector<HTREEITEM> work{hItem};
    const HTREEITEM root = GetRootItem();
    bool first = true;
    while (!work.empty()) {
        HTREEITEM h = work.back();
        work.pop_back();
        // The first item is the starting one, whose state SetItemCheckState has already set.
        if (!first) SetItemState(h, state, TVIS_STATEIMAGEMASK);
        first = false;
        const std::string text = GetItemText(h);
        if (h != root && m_mapGroups.find(text) == m_mapGroups.end()) {
            if (state == kTicked) m_mapChecked.emplace(text, h);
            else m_mapChecked.erase(text);
        }
        for (HTREEITEM c = GetChildItem(h); c; c = GetNextSiblingItem(c)) {
            // A child without a state image is passed over, together with what lies below it.
            if (GetItemState(c, TVIS_STATEIMAGEMASK) != 0) work.push_back(c);
        }
    }
}

void CVehicleCheckTree::UpdateParentState(HTREEITEM hItem, UINT state) {
    for (HTREEITEM h = hItem; h;) {
        HTREEITEM parent = GetParentItem(h);
        if (!parent) return;
        bool same = true;
        for (HTREEITEM s = GetChildItem(parent); s && same; s = GetNextSiblingItem(s)) {
            const UINT st = GetItemState(s, TVIS_STATEIMAGEMASK);
            if (st != 0 && st != state) same = false;
        }
        // Once siblings differ, nothing above them can be uniform, so the whole way up turns
        // partly ticked without further comparing: one ticked plate of three marks its group and
        // the root 0x2000.
        if (!same) {
            for (HTREEITEM up = parent; up; up = GetParentItem(up)) {
                if (GetItemState(up, TVIS_STATEIMAGEMASK) != 0) SetItemState(up, kPartly, TVIS_STATEIMAGEMASK);
            }
            return;
        }
        if (GetItemState(parent, TVIS_STATEIMAGEMASK) != 0) SetItemState(parent, state, TVIS_STATEIMAGEMASK);
        h = parent;
    }
}

void CVehicleCheckTree::SetItemCheckState(HTREEITEM hItem, UINT state, BOOL bChildren) {
    if (!m_hWnd || !hItem) return;
    SetItemState(hItem, state, TVIS_STATEIMAGEMASK);
    // Without image bits the item merely loses its tick box, and nothing spreads.
    if ((state & TVIS_STATEIMAGEMASK) == 0) return;
    // With bChildren FALSE m_mapChecked is not updated, even when the item is a vehicle.
    if (bChildren) SetChildrenState(hItem, state);
    UpdateParentState(hItem, state);
}

void CVehicleCheckTree::ToggleItemCheck(HTREEITEM hItem) {
    if (!m_hWnd || !hItem) return;
    SelectItem(hItem);
    // A partly ticked item becomes ticked, just as an unticked one does.
    const UINT next = GetItemState(hItem, TVIS_STATEIMAGEMASK) == kTicked ? kUnticked : kTicked;
    SetItemCheckState(hItem, next, TRUE);
}

void CVehicleCheckTree::CheckOnly(const std::string& plate) {
    if (!m_hWnd) return;
    // A copy, because unticking erases plates from m_mapChecked during the loop.
    const std::map<std::string, HTREEITEM> ticked = m_mapChecked;
    for (const auto& entry : ticked) SetItemCheckState(entry.second, kUnticked, TRUE);
    m_mapChecked.clear();
    if (auto it = m_mapVehicles.find(plate); it != m_mapVehicles.end()) SetItemCheckState(it->second, kTicked, TRUE);
}

// Only the maps and flags are emptied; the items stay in the control.
void CVehicleCheckTree::Reset() {
    m_nLastHitFlags = 0;
    m_mapChecked.clear();
    m_mapGroupKeys.clear();
    m_mapGroups.clear();
    m_mapVehicles.clear();
}

void CVehicleCheckTree::OnLButtonDown(UINT nFlags, CPoint point) {
    // The flags are kept for OnClick, whose notification comes after the button message.
    HTREEITEM hit = HitTest(point, &m_nLastHitFlags);
    if (hit && (m_nLastHitFlags & TVHT_ONITEMSTATEICON)) ToggleItemCheck(hit);
    CTreeCtrl::OnLButtonDown(nFlags, point);
}

// A nonzero result stops the control's own handling of the click, which a click on the tick box
// has already had here.
void CVehicleCheckTree::OnClick(NMHDR*, LRESULT* pResult) { *pResult = (m_nLastHitFlags & TVHT_ONITEMSTATEICON) ? 1 : 0; }
