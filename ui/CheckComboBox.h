#pragma once
// A button that looks like a closed drop-down list and lists the checked names of
// its entries in its caption, with the whole list in its tip. The entries come as
// (text, id, level), typically vehicle groups and vehicles under a root.
//
// The drop-down is a top-level tool window (a tree with check boxes); at most one
// is open in the process, and opening another closes it. It closes when the
// parent window moves and at a press elsewhere in the parent: the first opening
// hooks the parent's window procedure (once per parent), which watches the
// parent's repaints, moves and presses (its own and its windows'); the hook goes
// when the parent's last combo is destroyed.
#include "Button.h"
#include "CheckComboItems.h"
#include "ToolTipCtrl.h"

#include <memory>
#include <string>

class CCheckComboTree;
class CImageList;
class CTreeCtrl;

class CCheckComboBox : public CButton {
    DECLARE_DYNAMIC(CCheckComboBox)

public:
    CCheckComboBox();
    ~CCheckComboBox() override;

    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    // The first call adds a root entry (same text, no check box, level 0) first.
    void AddItem(const std::string& text, int id, int level);
    void CheckAll(BOOL bCheck);
    void SetCheck(int id, BOOL bCheck);
    BOOL GetCheck(int id) const { return m_items.GetCheck(id); }
    int GetCount() const { return m_items.GetCount(); }
    std::string GetCheckedText() { return m_items.GetCheckedText(); }
    std::string GetCheckedIdList() const { return m_items.GetCheckedIdList(); }
    void RefreshCaption();
    void SetDropWidth(int nWidth) { m_dropWidth = nWidth; }
    int GetDropWidth() const { return m_dropWidth; }
    void SetToolTipText(const std::string& text, BOOL bActivate = TRUE);
    // From a string resource; an empty string does nothing.
    void SetToolTipText(UINT nId, BOOL bActivate = TRUE);
    const std::string& GetToolTipText() const { return m_tipText; }
    CToolTipCtrl& GetToolTip() { return m_toolTip; }
    CCheckComboItems& Items() { return m_items; }

    // The tip for a caption: over 1000 characters, the first 997 and "...".
    static std::string TipForCaption(const std::string& caption);
    // Whether the key toggles the drop-down (F4; Up or Down with Alt).
    static BOOL IsToggleKey(UINT message, UINT nChar);
    void ToggleDropDown();
    void ShowDropDown(BOOL bShow);
    BOOL IsDroppedDown() const;
    // Hides the open drop-down of any combo and brings its caption up to date.
    static void CloseOpenDropDown();
    // Whether the parent's procedure carries the combos' hook now.
    static BOOL IsParentHooked(HWND hParent);
    CCheckComboTree* GetDropDownTree() const { return m_pTree.get(); }

    // The tree's images (0 open group, 1 closed group, 2 item); not owned.
    void SetImageList(CImageList* pImageList) { m_pImageList = pImageList; }
    CImageList* GetImageList() const { return m_pImageList; }

    // Replaces the entries with the items of a tree: groups without a check box,
    // leaves numbered 0, 1, ... in tree order, never repeating.
    void LoadFromTree(const CTreeCtrl& tree);

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateDropDown();
    void PositionDropDown();

    std::unique_ptr<CCheckComboTree> m_pTree;
    CCheckComboItems m_items;
    CImageList* m_pImageList = nullptr;
    int m_dropWidth = -1;
    BOOL EnsureToolTip();
    CToolTipCtrl m_toolTip;
    std::string m_tipText;
    void HookParent();
    void UnhookParent();
    HWND m_hookedParent = nullptr;
};
