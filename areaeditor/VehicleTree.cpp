/*
 * Builds a tree of group names with the plates below them and, under each plate, the rules that
 * list it. Fill takes everything from the data given by SetData and shows only the root without
 * it. OpenRuleOf passes a rule's name on to the rule tree, and OnQuery searches the plate items
 * that Fill recorded.
 */
#include "VehicleTree.h"

#include "AreaRuleData.h"
#include "PandrelIds.h"
#include "RuleTree.h"

using namespace pandrel;

IMPLEMENT_DYNAMIC(CVehicleTree, CHighlightTree)

BEGIN_MESSAGE_MAP(CVehicleTree, CHighlightTree)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClk)
ON_NOTIFY_REFLECT(NM_RCLICK, OnRClick)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
ON_COMMAND(ID_VEHICLE_QUERY, OnQuery)
END_MESSAGE_MAP()

void CVehicleTree::Fill() {
    DeleteAllItems();
    m_mapHighlight.clear();
    // The handles in this map are invalid once DeleteAllItems has run, so it is emptied together
    // with the tree.
    m_mapPlateItems.clear();
    m_hRoot = InsertItem("车辆列表");
    if (!m_pData) return;
    for (const auto& [id, vehicle] : m_pData->GetVehicleSet().GetVehicles()) {
        HTREEITEM group = m_hRoot;
        // Types "A", "B" give root, A, B with the plate under B; an empty list puts the plate
        // directly under the root.
        for (const std::string& name : vehicle->m_vehicleTypes) {
            HTREEITEM child = FindOrAppend(group, name);
            SortChildren(group);
            Expand(group, TVE_EXPAND);
            group = child;
        }
        const std::string& plate = vehicle->m_strVehicleLicense;
        if (!FindChild(group, plate)) {
            HTREEITEM item = InsertItem(plate.c_str(), group);
            // A plate that appears in two groups gets two items, and the map keeps the later one.
            m_mapPlateItems[plate] = item;
            for (const auto& [name, rule] : m_pData->GetRuleSet().GetRules()) {
                if (rule->m_bDeleted) continue;
                for (const std::string& listed : rule->m_vehicles) {
                    if (listed != plate) continue;
                    HTREEITEM rules = FindOrAppend(item, "规则");
                    InsertItem(rule->GetName().c_str(), rules);
                    // A rule that lists the plate twice is still shown once.
                    break;
                }
            }
        }
        SortChildren(group);
    }
    Expand(m_hRoot, TVE_EXPAND);
}

BOOL CVehicleTree::OpenRuleOf(HTREEITEM item) {
    if (!item || ItemHasChildren(item)) return FALSE;
    HTREEITEM parent = GetParentItem(item);
    if (!parent || GetItemText(parent) != "规则" || !m_pRuleTree) return FALSE;
    m_pRuleTree->m_strMenuText = GetItemText(item);
    m_pRuleTree->OnModifyRule();
    return TRUE;
}

void CVehicleTree::OnDblClk(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    OpenRuleOf(GetSelectedItem());
}

void CVehicleTree::OnRClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    CPoint point;
    GetCursorPos(&point);
    ScreenToClient(&point);
    ShowItemMenu(HitTest(point), point);
}

void CVehicleTree::ShowItemMenu(HTREEITEM item, CPoint client) {
    if (item == m_hRoot && m_hRoot) TrackPopup(kPopupVehicleRoot, client);
}

void CVehicleTree::OnClick(NMHDR*, LRESULT* pResult) { *pResult = 0; }

void CVehicleTree::OnQuery() { RunQuery(IDD_QUERY_VEHICLE, m_mapPlateItems); }
