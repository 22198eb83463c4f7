#pragma once
// The tick tree of the track report dialog: a copy of the classification tree
// with check boxes. A tick spreads to the item's subtree and, when a level is all
// ticked, to its parent; an untick clears the subtree and every ancestor. The
// ticked vehicles' names go, each followed by ",", into a linked edit. A search
// marks the vehicles whose text holds the searched text and expands to them.
#include "TreeCtrl.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class CCheckCarTree : public CTreeCtrl {
    DECLARE_DYNAMIC(CCheckCarTree)

public:
    static constexpr COLORREF kFoundColor = 0x00C8C8;
    static constexpr COLORREF kTickedColor = 0x00B400;

    CCheckCarTree();
    ~CCheckCarTree() override;

    // Copies every item of the source with its hierarchy and order: at the root
    // level when this tree is empty, else after the children of its first root.
    void CopyTree(const CTreeCtrl& source);
    void SetLinkedEdit(CWnd* pEdit) { m_pLinkedEdit = pEdit; }
    void SetFindText(const std::string& text) { m_strFindText = text; }
    // Rebuilds the ticked list, the parents of the found leaves and the first found
    // leaf; TRUE when a found leaf has a parent.
    BOOL CollectChecked();
    void ExpandFound(BOOL bExpand);
    // The ticked names, each followed by ",".
    std::string CheckedText() const;

    const std::vector<std::pair<std::string, std::string>>& GetChecked() const { return m_listChecked; }
    const std::set<HTREEITEM>& GetFoundParents() const { return m_setFoundParents; }
    HTREEITEM GetFirstFound() const { return m_hFirstFound; }

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    void CopyChildren(const CTreeCtrl& source, HTREEITEM from, HTREEITEM to);
    void SetSubtreeCheck(HTREEITEM hItem, BOOL check);

    CWnd* m_pLinkedEdit = nullptr;
    std::vector<std::pair<std::string, std::string>> m_listChecked;
    std::set<HTREEITEM> m_setFoundParents;
    HTREEITEM m_hFirstFound = nullptr;
    std::string m_strFindText;
};
