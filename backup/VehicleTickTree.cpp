/*
 * Builds a tree of groups and plates and keeps the tick states in it consistent. FillVehicles
 * creates the items and records each group in m_groups, which later tells a group from a plate, so
 * it has to run before ticks are applied. A toggle goes through SetTickState, first down the
 * subtree, where plates enter or leave m_ticked, then up to the root.
 */
#include "VehicleTickTree.h"

#include "GbkText.h"

#include <algorithm>

CVehicleTickTree::CVehicleTickTree() { Reset(); }

// The maps are cleared with the tree because m_groups holds bare pointers to items that die with
// the old root.
void CVehicleTickTree::Reset() {
    m_root = std::make_unique<Item>();
    m_root->text = "车辆列表";
    m_root->expanded = true;
    ClearMaps();
}

void CVehicleTickTree::ClearMaps() {
    m_groups.clear();
    m_ticked.clear();
}

CVehicleTickTree::Item* CVehicleTickTree::FindChild(Item* parent, const std::string& text) const {
    for (const auto& child : parent->children)
        if (child->text == text) return child.get();
    return nullptr;
}

// The returned pointer stays good when the vector grows or is sorted, since only the owning
// pointers move, not the items.
CVehicleTickTree::Item* CVehicleTickTree::Insert(Item* parent, const std::string& text) {
    auto item = std::make_unique<Item>();
    item->text = text;
    item->parent = parent;
    parent->children.push_back(std::move(item));
    return parent->children.back().get();
}

void CVehicleTickTree::SortChildren(Item* parent) {
    std::stable_sort(parent->children.begin(), parent->children.end(),
                     [](const auto& a, const auto& b) { return gbk::Compare(a->text, b->text) < 0; });
}

void CVehicleTickTree::FillVehicles(CVehicleList& vehicles, const std::function<void(int)>& progress) {
    // The root is entered as a group so that ApplyToSubtree does not take its text for a plate.
    m_groups[m_root->text] = m_root.get();
    int done = 0;
    for (const auto& [id, vehicle] : vehicles.GetVehicles()) {
        if (progress) progress(done);
        ++done;
        Item* parent = m_root.get();
        // Walks down one level per group name, creating what is absent: the path "A", "B" with
        // plate "P" gives root > A > B > P. With an empty path the plate lands directly under the
        // root.
        for (const std::string& group : vehicle->m_vehicleTypes) {
            Item* child = FindChild(parent, group);
            if (!child) {
                child = Insert(parent, group);
                m_groups[group] = child;
            }
            SortChildren(parent);
            parent->expanded = true;
            parent = child;
        }
        if (!FindChild(parent, vehicle->m_strVehicleLicense)) Insert(parent, vehicle->m_strVehicleLicense);
        SortChildren(parent);
    }
    vehicles.FreeVehicles();
}

void CVehicleTickTree::OnClickTick(Item* item) {
    if (!item) return;
    // Cleared before the toggle, so that afterwards the flag tells whether this click added a
    // plate.
    m_bNewTick = false;
    // A partly ticked item becomes ticked: 1 and 2 go to 3, and 3 goes to 1.
    SetTickState(item, item->state == TICK_ON ? TICK_OFF : TICK_ON, true);
}

void CVehicleTickTree::OnSpace(Item* item) {
    if (!item || item->state == TICK_NONE) return;
    SetTickState(item, item->state == TICK_ON ? TICK_OFF : TICK_ON, true);
}

void CVehicleTickTree::SetTickState(Item* item, int state, bool propagate) {
    item->state = state;
    if (state >= TICK_OFF && propagate) {
        ApplyToSubtree(item, state);
        UpdateAncestors(item, state);
    }
}

void CVehicleTickTree::ApplyToSubtree(Item* item, int state) {
    auto group = m_groups.find(item->text);
    if (group == m_groups.end() || group->second != item) {
        if (state == TICK_ON) {
            // Only a plate that was not yet in the set counts as a new tick.
            if (m_ticked.insert(item->text).second) m_bNewTick = true;
        } else {
            m_ticked.erase(item->text);
        }
    }
    bool first = true;
    for (const auto& child : item->children) {
        if (first || child->state != TICK_NONE) child->state = state;
        first = false;
        ApplyToSubtree(child.get(), state);
    }
}

// Compares siblings level by level. With P ticked and Q unticked under A, A and all above it
// become partly ticked; once Q is ticked too, A becomes ticked and the check moves on to A's own
// siblings.
void CVehicleTickTree::UpdateAncestors(Item* item, int state) {
    for (Item* current = item; current->parent; current = current->parent) {
        Item* parent = current->parent;
        const bool same = std::all_of(parent->children.begin(), parent->children.end(), [&](const auto& sibling) {
            return sibling->state == TICK_NONE || sibling->state == state;
        });
        if (!same) {
            // One mixed level makes every ancestor mixed, so the levels above need no comparison.
            for (Item* up = parent; up; up = up->parent)
                if (up->state != TICK_NONE) up->state = TICK_PARTLY;
            return;
        }
        if (parent->state != TICK_NONE) parent->state = state;
    }
}
