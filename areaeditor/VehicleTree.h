#pragma once
// The "车辆" page: the company's vehicles along their group paths, and under each
// plate the rules that name it. A double click on a rule name opens the rule.
#include "HighlightTree.h"

#include <map>
#include <string>

class CAreaRuleData;
class CRuleTree;

class CVehicleTree : public CHighlightTree {
    DECLARE_DYNAMIC(CVehicleTree)

public:
    void SetData(CAreaRuleData* data) { m_pData = data; }
    void SetRuleTree(CRuleTree* tree) { m_pRuleTree = tree; }
    // Empties the tree and lists every vehicle of the data under the root "车辆列表".
    void Fill();
    // What a double click on the item does: opens the rule of a rule name under
    // "规则"; FALSE when the item is no such name.
    BOOL OpenRuleOf(HTREEITEM item);
    afx_msg void OnQuery();

    std::map<std::string, HTREEITEM> m_mapPlateItems;
    HTREEITEM m_hRoot = nullptr;

protected:
    void ShowItemMenu(HTREEITEM item, CPoint client) override;
    afx_msg void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    CAreaRuleData* m_pData = nullptr;
    CRuleTree* m_pRuleTree = nullptr;
};
