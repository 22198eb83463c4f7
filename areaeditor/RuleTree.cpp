/*
 * Mirrors the rule set in a tree control and lets a context menu change it. A right click keeps
 * the item's text in m_strMenuText, and the modify, delete and restore commands look their rule up
 * again by that text. RefreshTree rebuilds the items together with the maps from names to handles,
 * so a handle kept from before a refresh must not be used afterwards. The commands change the rule
 * set, mark it modified and bring this tree and the "规则" groups under the plates of the vehicle
 * tree into line.
 */
#include "RuleTree.h"

#include "AreaRuleData.h"
#include "GbkText.h"
#include "PandrelIds.h"
#include "PandrelUi.h"
#include "RuleDlg.h"
#include "VehicleRuleSet.h"
#include "VehicleTree.h"
#include "WinApp.h"

using namespace pandrel;

IMPLEMENT_DYNAMIC(CRuleTree, CHighlightTree)

BEGIN_MESSAGE_MAP(CRuleTree, CHighlightTree)
ON_WM_RBUTTONDOWN()
ON_NOTIFY_REFLECT(NM_RCLICK, OnRClick)
ON_COMMAND(ID_RULE_ADD, OnAddRule)
ON_COMMAND(ID_RULE_MODIFY, OnModifyRule)
ON_COMMAND(ID_RULE_DELETE, OnDeleteRule)
ON_COMMAND(ID_RULE_RESTORE, OnRestoreRule)
ON_COMMAND(ID_RULE_QUERY, OnQuery)
END_MESSAGE_MAP()

void CRuleTree::RefreshTree() {
    // The maps hold handles of the items deleted here, so they are emptied in the same step.
    // Without a rule set the root is left standing alone.
    DeleteAllItems();
    m_mapRuleItems.clear();
    m_mapAreaItems.clear();
    m_mapHighlight.clear();
    m_hRoot = InsertItem("规则列表");
    if (!m_pRuleSet) return;
    for (const auto& [name, rule] : m_pRuleSet->GetRules()) {
        if (rule->m_bDeleted) continue;
        HTREEITEM item = InsertItem(rule->GetName().c_str(), m_hRoot);
        m_mapRuleItems[rule->GetName()] = item;
        HTREEITEM vehicles = InsertItem("车辆", item);
        for (const std::string& plate : rule->m_vehicles) InsertItem(plate.c_str(), vehicles);
        HTREEITEM areas = InsertItem("区域", item);
        // The map has one entry per area name: when two rules share an area, it points at the item
        // inserted last.
        for (const std::string& area : rule->m_areas) m_mapAreaItems[area] = InsertItem(area.c_str(), areas);
    }
    Expand(m_hRoot, TVE_EXPAND);
}

void CRuleTree::RenameAreaItems(const std::string& newName, const std::string& oldName) {
    if (!m_hRoot) return;
    for (HTREEITEM rule = GetChildItem(m_hRoot); rule; rule = GetNextSiblingItem(rule)) {
        HTREEITEM areas = FindChild(rule, "区域");
        if (!areas) continue;
        for (HTREEITEM item = GetChildItem(areas); item; item = GetNextSiblingItem(item)) {
            if (!gbk::EqualsNoCase(GetItemText(item), oldName)) continue;
            SetItemText(item, newName.c_str());
            // The map entry may belong to another rule's item of the same name, so it is dropped
            // only when it points at this one. If rules A and B both list the area and the map
            // holds B's item, renaming A's item leaves the old entry alone, and B's turn removes
            // it.
            auto filed = m_mapAreaItems.find(oldName);
            if (filed != m_mapAreaItems.end() && filed->second == item) m_mapAreaItems.erase(filed);
            m_mapAreaItems[newName] = item;
            // One item per rule is renamed, just as CVehicleRule::RenameArea changes only the
            // first match in its list.
            break;
        }
    }
}

void CRuleTree::RemoveRuleFromVehicles(const std::string& ruleName) {
    if (!m_pVehicleTree) return;
    CVehicleTree& tree = *m_pVehicleTree;
    // Only children of the plate items are deleted, never the plates themselves, so the map being
    // walked and its handles stay valid. A "规则" group is recognised only as the plate's first
    // child, and it goes too once its last rule name is gone.
    for (const auto& [plate, item] : tree.m_mapPlateItems) {
        HTREEITEM rules = tree.GetChildItem(item);
        if (!rules || tree.GetItemText(rules) != "规则") continue;
        if (HTREEITEM named = tree.FindChild(rules, ruleName)) tree.DeleteItem(named);
        if (!tree.GetChildItem(rules)) tree.DeleteItem(rules);
    }
}

// Replaces the contents of one group below the rule item, creating the group when it is missing. A
// rule that is not in the map, or whose item has no children, is left as it is.
void CRuleTree::UpdateRuleNode(const std::list<std::string>& items, const std::string& ruleName, int kind) {
    const char* group = kind == 0 ? "车辆" : "区域";
    m_mapAreaItems.clear();
    auto found = m_mapRuleItems.find(ruleName);
    if (found == m_mapRuleItems.end() || !GetChildItem(found->second)) return;
    HTREEITEM groupItem = FindChild(found->second, group);
    if (groupItem) {
        while (HTREEITEM child = GetChildItem(groupItem)) DeleteItem(child);
    } else {
        groupItem = InsertItem(group, found->second);
    }
    // The rule name is first taken from every plate and then added to the chosen ones below. This
    // clears plates that were deselected and keeps a plate that stays chosen from listing the rule
    // twice. In the opposite order the new entries would be removed again.
    if (kind == 0) RemoveRuleFromVehicles(ruleName);
    for (const std::string& text : items) {
        if (kind == 0 && m_pVehicleTree) {
            auto plate = m_pVehicleTree->m_mapPlateItems.find(text);
            if (plate != m_pVehicleTree->m_mapPlateItems.end()) {
                HTREEITEM rules = m_pVehicleTree->GetChildItem(plate->second);
                if (!rules) rules = m_pVehicleTree->InsertItem("规则", plate->second);
                m_pVehicleTree->InsertItem(ruleName.c_str(), rules);
            }
        }
        HTREEITEM inserted = InsertItem(text.c_str(), groupItem);
        if (kind == 1) m_mapAreaItems[text] = inserted;
    }
}

int CRuleTree::PopupFor(HTREEITEM item) const {
    if (!item) return -1;
    const std::string text = GetItemText(item);
    auto found = m_mapRuleItems.find(text);
    // The handle is compared as well as the text, because a vehicle or area item may bear the same
    // text as a rule. An area "夜间" below a rule "夜间" finds the map entry but has another handle,
    // so it gets no menu.
    const bool isRule = found != m_mapRuleItems.end() && found->second == item;
    if (item != m_hRoot && !isRule) return -1;
    if (item == m_hRoot) return kPopupRuleRoot;
    // The tree lists the rules not deleted: a name holding "删除" is its user's own
    // word, and the rule can still be changed or deleted.
    const CVehicleRule* rule = m_pRuleSet ? m_pRuleSet->FindRule(text) : nullptr;
    return rule && rule->m_bDeleted ? kPopupRuleRestore : kPopupRule;
}

std::string CRuleTree::MenuRuleName() const {
    // A rule's own name may hold a bracket ("夜间(冷链)"): the label is the name when
    // a rule bears it.
    if (m_pRuleSet && m_pRuleSet->FindRule(m_strMenuText)) return m_strMenuText;
    // With no rule of the full name, "夜班(停用)" gives "夜班", while a text that starts with the
    // bracket is returned whole. The byte search cannot hit half a character, since "(" is no
    // trail byte in GBK.
    const std::size_t bracket = m_strMenuText.find('(');
    return bracket != std::string::npos && bracket > 0 ? m_strMenuText.substr(0, bracket) : m_strMenuText;
}

void CRuleTree::OnRButtonDown(UINT, CPoint point) { ShowItemMenu(HitTest(point), point); }

void CRuleTree::ShowItemMenu(HTREEITEM item, CPoint client) {
    m_hMenuItem = item;
    if (!m_hMenuItem) return;
    // The text is stored before the menu opens because the menu commands read it through
    // MenuRuleName.
    m_strMenuText = GetItemText(m_hMenuItem);
    const int position = PopupFor(m_hMenuItem);
    if (position >= 0) TrackPopup(position, client);
}

// The menu is already opened by OnRButtonDown, so the notification is only answered with 0.
void CRuleTree::OnRClick(NMHDR*, LRESULT* pResult) { *pResult = 0; }

// The dialog works on the rule through a pointer, and it is modal, so the rule only has to live
// until this call returns.
BOOL CRuleTree::EditRule(CVehicleRule& rule) {
    CRuleDlg dlg;
    dlg.SetRule(&rule);
    dlg.SetData(m_pData);
    dlg.SetRuleTree(this);
    return CPandrelUi::RunModal(dlg, IDD_RULE) == IDOK;
}

void CRuleTree::OnAddRule() {
    if (!m_pRuleSet) return;
    // The new rule belongs to this function until AddRule takes it. When the dialog is cancelled
    // it is simply destroyed and the set stays unchanged.
    std::unique_ptr<CVehicleRule> rule = m_pRuleSet->NewRule();
    if (!EditRule(*rule)) return;
    rule->SetName(m_pRuleSet->MakeRuleName(*rule));
    rule->SetModified();
    m_pRuleSet->AddRule(std::move(rule));
    m_pRuleSet->SetModified(true);
    RefreshTree();
    // The new rule's plates list it at once, not only after the next download.
    if (m_pVehicleTree) m_pVehicleTree->Fill();
}

void CRuleTree::OnModifyRule() {
    if (!m_pRuleSet) return;
    const std::string oldName = MenuRuleName();
    CVehicleRule* rule = m_pRuleSet->FindRule(oldName);
    if (!rule) return;
    // The dialog can overwrite the rule's name, so the name it is filed under is copied first. It
    // comes from the rule and not from the menu text, which may be spelled differently.
    const std::string stored = rule->GetName();
    if (!EditRule(*rule)) return;
    if (rule->GetName() != stored) {
        // Filed again under a name no other rule has; also a change of case only, or
        // the rule stayed filed under a name its label no longer shows.
        const std::string wanted = rule->GetName();
        // The old name is put back so that the rule agrees with its filing while it is taken out.
        // The final name is made while the rule is outside the set, so it cannot collide with its
        // own entry.
        rule->SetName(stored);
        std::unique_ptr<CVehicleRule> owned = m_pRuleSet->RemoveRule(stored);
        if (owned) {
            owned->SetName(wanted);
            owned->SetName(m_pRuleSet->MakeRuleName(*owned));
            // The pointer is taken before ownership moves into the set. The object itself does not
            // move, so it can still be marked modified below.
            rule = owned.get();
            m_pRuleSet->AddRule(std::move(owned));
        }
        RefreshTree();
        if (m_pVehicleTree) m_pVehicleTree->Fill();
    }
    rule->SetModified(true);
    m_pRuleSet->SetModified(true);
}

void CRuleTree::OnDeleteRule() {
    if (MessageBox("  确定要删除此规则吗?  ", "删除规则", MB_YESNO) != IDYES) return;
    const std::string name = MenuRuleName();
    RemoveRuleFromVehicles(name);
    if (!m_pRuleSet) return;
    CVehicleRule* rule = m_pRuleSet->FindRule(name);
    if (!rule) return;
    m_pRuleSet->SetModified(true);
    // The rule is only flagged and stays in the set, because the flag is what its database action
    // is derived from at the next save. RefreshTree then leaves it out.
    rule->m_bDeleted = true;
    RefreshTree();
}

void CRuleTree::OnRestoreRule() {
    if (!m_pRuleSet) return;
    CVehicleRule* rule = m_pRuleSet->FindRule(MenuRuleName());
    if (!rule) return;
    m_pRuleSet->SetModified(true);
    rule->m_bDeleted = false;
    RefreshTree();
    if (m_pVehicleTree) m_pVehicleTree->Fill();
}

void CRuleTree::OnQuery() { RunQuery(IDD_QUERY_RULE, m_mapRuleItems); }
