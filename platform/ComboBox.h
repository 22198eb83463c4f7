#pragma once
// A combo box over a native widget: drop-down (editable) or drop-down list, items
// with item data. Selection by the user sends CBN_SELCHANGE; opening the list
// CBN_DROPDOWN, closing it CBN_CLOSEUP; typing CBN_EDITCHANGE.
#include "CtrlStyles.h"
#include "OwnerDrawTypes.h"
#include "Wnd.h"

#include <string>

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)

public:
    CComboBox();
    ~CComboBox() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int AddString(LPCTSTR lpszString);
    int InsertString(int nIndex, LPCTSTR lpszString);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);  // -1 clears; CB_ERR for a bad index
    int GetLBText(int nIndex, LPTSTR lpszText) const;
    void GetLBText(int nIndex, std::string& rString) const;
    int GetLBTextLen(int nIndex) const;
    // Exact text (case ignored for ASCII) from after nStartAfter, wrapping.
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    // Prefix match (case ignored for ASCII), as CB_SELECTSTRING.
    int FindString(int nStartAfter, LPCTSTR lpszString) const;
    int SelectString(int nStartAfter, LPCTSTR lpszString);
    std::uintptr_t GetItemData(int nIndex) const;
    int SetItemData(int nIndex, std::uintptr_t dwItemData);
    void ShowDropDown(BOOL bShowIt = TRUE);
    BOOL GetDroppedState() const;
    int SetDroppedWidth(UINT nWidth);
    void LimitText(int nMaxChars);
    // The edit part's selection in GBK bytes: MAKELONG(start, end); a start of -1
    // removes the selection, an end of -1 runs to the end of the text.
    DWORD GetEditSel() const;
    BOOL SetEditSel(int nStartChar, int nEndChar);

    // Owner-drawn boxes (CBS_OWNERDRAWFIXED, CBS_OWNERDRAWVARIABLE): an item the
    // parent's WM_DRAWITEM / WM_MEASUREITEM left to the box.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
