#pragma once
// A drop-down list whose items are icon files: each item's text is the file's path
// and its data the file's first icon, drawn centred in 32 x 32 cells.
#include "ComboBox.h"
#include "OwnerDrawTypes.h"

#include <vector>

class CIconComboBox : public CComboBox {
    DECLARE_DYNAMIC(CIconComboBox)

public:
    CIconComboBox();
    ~CIconComboBox() override;

    // The index, -1 for a file without an icon, or the list's error code.
    virtual int AddIcon(LPCTSTR lpszPath);
    virtual int InsertIcon(int nIndex, LPCTSTR lpszPath);
    virtual void SelectIcon(int nIndex);
    // The item whose text is exactly the path; the first item when none is.
    virtual void SelectIcon(LPCTSTR lpszPath);
    virtual void DeleteIcon(int nIndex);
    virtual void DeleteIcon(LPCTSTR lpszPath);
    // Draws the item's icon centred in its rectangle; nothing without a selection or items.
    virtual void DrawIconItem(LPDRAWITEMSTRUCT lpDIS, BOOL bSelected);
    // Items are an icon high and a pixel more above and below.
    void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    // Plain strings are not items of this list.
    int AddString(LPCTSTR) { return -1; }
    int InsertString(int, LPCTSTR) { return -1; }
    int Dir(UINT, LPCTSTR) { return -1; }

    int m_cxIcon = 32;
    int m_cyIcon = 32;

private:
    int FindPath(LPCTSTR lpszPath) const;
    // Every icon the list loaded and has not deleted: the list's window may be
    // gone, and its items with it, before the list is.
    std::vector<HICON> m_icons;
};
