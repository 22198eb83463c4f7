#pragma once
// The vehicle tick tree of the send-message dialog: the owner's root item, one
// group per vehicle class (titled with the vehicle's own class), the plates under
// their group. Ticks are three-state state images (1 unticked, 2 partly, 3 ticked)
// that spread down to children and up to parents; the ticked vehicles are kept
// by plate for the dialog to send to.
#include "TreeCtrl.h"

#include <map>
#include <string>

class CSocketManager;

class CVehicleCheckTree : public CTreeCtrl {
    DECLARE_DYNAMIC(CVehicleCheckTree)

public:
    static constexpr UINT kUnticked = 0x1000;
    static constexpr UINT kPartly = 0x2000;
    static constexpr UINT kTicked = 0x3000;

    CVehicleCheckTree();
    ~CVehicleCheckTree() override;

    // The groups and vehicles of the main frame's vehicle table, under the root.
    void FillFromVehicleTable();
    void FillFromVehicleTable(CSocketManager& link);
    void ToggleItemCheck(HTREEITEM hItem);
    void CheckOnly(const std::string& plate);
    void Reset();
    void SetItemCheckState(HTREEITEM hItem, UINT state, BOOL bChildren);
    UINT GetItemCheckState(HTREEITEM hItem) const { return GetItemState(hItem, TVIS_STATEIMAGEMASK); }

    const std::map<std::string, HTREEITEM>& GetChecked() const { return m_mapChecked; }
    const std::map<std::string, HTREEITEM>& GetGroups() const { return m_mapGroups; }
    const std::map<std::string, HTREEITEM>& GetVehicles() const { return m_mapVehicles; }

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    HTREEITEM InsertUnticked(const std::string& text, HTREEITEM parent);
    void SetChildrenState(HTREEITEM hItem, UINT state);
    void UpdateParentState(HTREEITEM hItem, UINT state);

    UINT m_nLastHitFlags = 0;
    std::map<std::string, HTREEITEM> m_mapChecked;
    // Group key (top class followed by own class) to its group item: two companies'
    // teams of one name are two groups, each holding its own vehicles.
    std::map<std::string, HTREEITEM> m_mapGroupKeys;
    std::map<std::string, HTREEITEM> m_mapGroups;
    std::map<std::string, HTREEITEM> m_mapVehicles;
};
