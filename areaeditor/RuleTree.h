#pragma once
// The "规则" page: the company's rules with their vehicles and areas, and the rule
// commands (add, modify, delete, restore, query).
#include "HighlightTree.h"

#include <list>
#include <map>
#include <string>

class CAreaRuleData;
class CVehicleRuleSet;
class CVehicleTree;

class CRuleTree : public CHighlightTree {
    DECLARE_DYNAMIC(CRuleTree)

public:
    void SetRuleSet(CVehicleRuleSet* rules) { m_pRuleSet = rules; }
    void SetData(CAreaRuleData* data) { m_pData = data; }
    void SetVehicleTree(CVehicleTree* tree) { m_pVehicleTree = tree; }

    // Rebuilds every item from the rule set: the root, a rule item per rule not
    // deleted, with its "车辆" and "区域" groups.
    void RefreshTree();
    // The rule's vehicles (kind 0) or areas (kind 1) after the rule dialog saved.
    void UpdateRuleNode(const std::list<std::string>& items, const std::string& ruleName, int kind);
    // An area renamed in the rules: in each rule's "区域" group the first item of
    // the old name (compared as the rules compare it) takes the new one.
    void RenameAreaItems(const std::string& newName, const std::string& oldName);
    // Takes the rule name out of every vehicle's "规则" list in the vehicle tree.
    void RemoveRuleFromVehicles(const std::string& ruleName);
    // The pop-up a right click on the item shows (position in menu 166), -1 for none.
    int PopupFor(HTREEITEM item) const;
    // The rule name of m_strMenuText: the text itself when a rule has that name, else
    // what stands before a "(" past its first byte.
    std::string MenuRuleName() const;

    afx_msg void OnAddRule();
    afx_msg void OnModifyRule();
    afx_msg void OnDeleteRule();
    afx_msg void OnRestoreRule();
    afx_msg void OnQuery();

    HTREEITEM m_hRoot = nullptr;
    HTREEITEM m_hMenuItem = nullptr;
    std::string m_strMenuText;
    std::map<std::string, HTREEITEM> m_mapRuleItems;
    std::map<std::string, HTREEITEM> m_mapAreaItems;

protected:
    void ShowItemMenu(HTREEITEM item, CPoint client) override;
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRClick(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    // The rule dialog over the rule; TRUE when it closed with OK.
    BOOL EditRule(class CVehicleRule& rule);

    CVehicleRuleSet* m_pRuleSet = nullptr;
    CAreaRuleData* m_pData = nullptr;
    CVehicleTree* m_pVehicleTree = nullptr;
};
