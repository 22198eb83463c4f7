#pragma once
// A button that looks like a closed drop-down list and lists the checked names of
// its entries in its caption, with the whole list in its tip. The entries come as
// (text, id, level), typically vehicle groups and vehicles under a root.
//
// The drop-down tree with check boxes waits for the platform's tree control; the
// entries, the caption, the tip and the keys that open and close it are here.
#include "Button.h"
#include "CheckComboItems.h"

#include <string>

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
    const std::string& GetToolTipText() const { return m_tipText; }
    CCheckComboItems& Items() { return m_items; }

    // The tip for a caption: over 1000 characters, the first 997 and "...".
    static std::string TipForCaption(const std::string& caption);
    // Whether the key toggles the drop-down (F4; Up or Down with Alt).
    static BOOL IsToggleKey(UINT message, UINT nChar);
    void ToggleDropDown();
    BOOL IsDroppedDown() const { return m_dropped; }

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    CCheckComboItems m_items;
    int m_dropWidth = -1;
    std::string m_tipText;
    BOOL m_tipActive = FALSE;
    BOOL m_dropped = FALSE;
};
