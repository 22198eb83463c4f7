#pragma once
// The "区域" page: the company's areas with their shapes. Add, rename, delete,
// restore and look up areas and shapes; selecting one centres the map on it.
#include "HighlightTree.h"

#include <functional>
#include <map>
#include <string>

class CAreaSet;
class CRuleTree;
class CVehicleRuleSet;
class IAreaMapWindow;

class CAreaTree : public CHighlightTree {
    DECLARE_DYNAMIC(CAreaTree)

public:
    static constexpr int kMaxLabel = 20;

    void SetRuleSet(CVehicleRuleSet* rules) { m_pRuleSet = rules; }
    void SetAreaSet(CAreaSet* areas) { m_pAreaSet = areas; }
    // The rule tree whose area items follow a renamed area.
    void SetRuleTree(CRuleTree* tree) { m_pRuleTree = tree; }
    // The map repainted after changes, and centred on a selected area or shape.
    void SetMap(IAreaMapWindow* map, std::function<void(double, double)> centre) {
        m_pMap = map;
        m_fnCentre = std::move(centre);
    }
    // Lists the areas that are not deleted under the root, and their shapes.
    void RefreshTree();
    // The item for a name under a parent: the first child whose base (the text
    // before a "(" past its first byte) is the same takes the label; else a new one.
    HTREEITEM FindOrInsertChild(const std::string& text, HTREEITEM parent);
    int PopupFor(HTREEITEM item) const;
    // The end of a label edit of the menu item with the text typed: FALSE when the
    // text is refused (after saying why); TRUE when taken or unchanged.
    BOOL ApplyLabel(const std::string& text);

    afx_msg void OnRename();
    afx_msg void OnDelete();
    afx_msg void OnAddArea();
    afx_msg void OnRestore();
    afx_msg void OnQuery();
    // A new selection: the area or shape made current, the map centred on it.
    void SelectItem(HTREEITEM item);

    std::map<std::string, HTREEITEM> m_mapNameItems;
    HTREEITEM m_hMenuItem = nullptr;
    std::string m_strMenuText;
    std::string m_strOldLabel;

protected:
    void ShowItemMenu(HTREEITEM item, CPoint client) override;
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnKeyDownNotify(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnEditAgain(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Changed();
    void EditAgain();

    CVehicleRuleSet* m_pRuleSet = nullptr;
    CAreaSet* m_pAreaSet = nullptr;
    CRuleTree* m_pRuleTree = nullptr;
    IAreaMapWindow* m_pMap = nullptr;
    std::function<void(double, double)> m_fnCentre;
};
