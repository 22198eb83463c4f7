#pragma once
// The vehicle tree's content and its tick boxes with three states, as the backup
// dialog's tree control (control 1016) shows them: groups by the vehicles' group
// paths under the root "车辆列表", the plates of the ticked vehicles, and whether a
// vehicle was newly ticked since the last build. The control draws this model and
// forwards clicks on a tick box and the space key to it.
#include "VehicleList.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CVehicleTickTree {
public:
    // State images: 0 none, 1 unticked, 2 partly ticked, 3 ticked.
    enum { TICK_NONE = 0, TICK_OFF = 1, TICK_PARTLY = 2, TICK_ON = 3 };
    struct Item {
        std::string text;
        Item* parent = nullptr;
        std::vector<std::unique_ptr<Item>> children;
        int state = TICK_OFF;
        bool expanded = false;
    };

    CVehicleTickTree();
    // Empties the tree and the maps and adds the root.
    void Reset();
    Item* GetRoot() { return m_root.get(); }
    // Adds every vehicle of the list under its group path (the root holds the rest),
    // children sorted by text; then frees the list's vehicle objects. progress is
    // told the number of vehicles done before each one.
    void FillVehicles(CVehicleList& vehicles, const std::function<void(int)>& progress = {});
    Item* FindChild(Item* parent, const std::string& text) const;
    void ClearMaps();

    // A click on an item's tick box: clears the new-tick flag, toggles ticked / not.
    void OnClickTick(Item* item);
    // The space key on the selected item: toggles it, the new-tick flag unchanged.
    void OnSpace(Item* item);
    void SetTickState(Item* item, int state, bool propagate);

    const std::set<std::string>& GetTicked() const { return m_ticked; }
    bool HasNewTicks() const { return m_bNewTick; }
    void SetNewTicks(bool set) { m_bNewTick = set; }

private:
    std::unique_ptr<Item> m_root;
    std::map<std::string, Item*> m_groups;  // the root and the group items, by text
    std::set<std::string> m_ticked;
    bool m_bNewTick = false;

    Item* Insert(Item* parent, const std::string& text);
    static void SortChildren(Item* parent);
    void ApplyToSubtree(Item* item, int state);
    void UpdateAncestors(Item* item, int state);
};
