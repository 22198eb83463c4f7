#pragma once
// The drop-down of a check combo box: a tree with check boxes over the combo's
// entries. Each item carries its entry's index as item data; ticks made here are
// taken into the entries, propagated, and written back to every box.
// Image indexes: 0 open group, 1 closed group, 2 item with a check box. It paints
// as the vehicle trees do (their highlight and text-colour maps).
#include "CarClassTree.h"

class CCheckComboBox;

class CCheckComboTree : public CCarClassTree {
    DECLARE_DYNAMIC(CCheckComboTree)

public:
    CCheckComboTree();
    ~CCheckComboTree() override;

    void SetOwnerCombo(CCheckComboBox* pCombo) { m_pOwnerCombo = pCombo; }
    CCheckComboBox* GetOwnerCombo() const { return m_pOwnerCombo; }

    // Builds the items from the owner's entries under the root "车辆列表".
    void FillTree();
    // Takes the first box that differs from its entry into the entries.
    void SyncChecks();
    void RefreshRootCheck();
    void ApplyChecks(HTREEITEM hItem);
    void UpdateGroupImage(HTREEITEM hItem);
    void UpdateOwnerCaption();

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    CCheckComboBox* m_pOwnerCombo = nullptr;
    BOOL m_pendingSync = FALSE;
};
