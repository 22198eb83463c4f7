/*
 * Edits a cell by choosing from a drop-down list. Open creates the box, fills it, selects the
 * current text and drops the list. An ending key goes through LeaveWith, which closes the list,
 * returns the focus to the parent and makes sure EndEdit runs. EndEdit sends the box's text and
 * the key to the owner once, then posts the close that leads to the object's deletion.
 */
#include "InPlaceList.h"

#include "DC.h"
#include "GdiObjects.h"
#include "InPlaceEdit.h"
#include "Log.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CGridInPlaceList, CComboBox)

BEGIN_MESSAGE_MAP(CGridInPlaceList, CComboBox)
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
    ON_CONTROL_REFLECT(CBN_DROPDOWN, OnDropdown)
END_MESSAGE_MAP()

CGridInPlaceList::CGridInPlaceList(int nRow, int nColumn, const std::string& sInitText)
    : m_sInitText(sInitText), m_nRow(nRow), m_nColumn(nColumn) {}

CGridInPlaceList* CGridInPlaceList::Open(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow,
                                         int nColumn, COLORREF crFore, COLORREF crBack,
                                         const std::vector<std::string>& Items, const std::string& sInitText,
                                         UINT nFirstChar) {
    auto* pList = new CGridInPlaceList(nRow, nColumn, sInitText);
    pList->m_crForeClr = crFore;
    pList->m_crBackClr = crBack;
    // The original's combo window reached below the cell by the list; the layer's
    // list drops by itself, so the box keeps the cell's size and the height is only noted.
    pList->m_nDropHeight = GetSystemMetrics(SM_CYHSCROLL) + rect.Height() * pList->m_nNumLines;
    const DWORD dwComboStyle = WS_BORDER | WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_AUTOHSCROLL | dwStyle;
    if (!pParent || !pList->Create(dwComboStyle, rect, pParent, nID)) {
        CLog::LogString(0, "CGridInPlaceList::Open the combo box could not be made");
        // An object that got no window is not reached by PostNcDestroy, so it is deleted here.
        if (!pList->GetSafeHwnd()) delete pList;
        return nullptr;
    }
    // Items and font come before the width, which is measured from both.
    for (const std::string& item : Items) pList->AddString(item.c_str());
    pList->SetFont(pParent->GetFont());
    pList->SetDroppedWidth(static_cast<UINT>(pList->GetCorrectDropWidth()));
    // The search starts at the first item. A text that is not among the choices is written into
    // the box instead.
    if (pList->SelectString(-1, sInitText.c_str()) == CB_ERR) pList->SetWindowText(sInitText.c_str());
    pList->SetFocus();
    // Applies to a box with an edit part. The mouse, Enter, Backspace and navigation codes keep
    // the first text, and so does Tab, being below 0x20.
    if ((dwStyle & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST && nFirstChar != VK_LBUTTON && nFirstChar != VK_RETURN &&
        nFirstChar != VK_BACK && !(nFirstChar >= VK_PRIOR && nFirstChar <= VK_DOWN) && nFirstChar >= 0x20) {
        // A typed character replaces the text of the edit part.
        const char text[2] = {static_cast<char>(nFirstChar), 0};
        pList->SetWindowText(text);
    }
    pList->ShowDropDown(TRUE);
    return pList;
}

// With choices 60 and 90 pixels wide, a scroll bar of 17 and a "0" of 8, the result is 90 + 17 + 8
// = 115. A 180 pixel choice would give 205 and is cut to 200. An empty list gives just the 8.
int CGridInPlaceList::GetCorrectDropWidth() {
    const int nMaxWidth = 200;
    CClientDC dc(this);
    CFont* pFont = GetFont();
    CFont* pOld = pFont ? dc.SelectObject(pFont) : nullptr;
    const int nScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    int nWidth = 0;
    for (int i = 0; i < GetCount(); ++i) {
        std::string item;
        GetLBText(i, item);
        nWidth = std::max<int>(nWidth, dc.GetTextExtent(item).cx + nScrollWidth);
    }
    nWidth += dc.GetTextExtent("0").cx;
    // The old font goes back before the device context is released at the end of the scope.
    if (pOld) dc.SelectObject(pOld);
    return std::min(nWidth, nMaxWidth);
}

// Measured again at each drop, so the width follows the items and font of that moment.
void CGridInPlaceList::OnDropdown() { SetDroppedWidth(static_cast<UINT>(GetCorrectDropWidth())); }

BOOL CGridInPlaceList::PreTranslateMessage(MSG* pMsg) {
    // Swallows Alt+letter, so it opens no menu during the edit.
    if (pMsg->message == WM_SYSCHAR) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd) {
        const UINT nChar = static_cast<UINT>(pMsg->wParam);
        if (nChar >= VK_PRIOR && nChar <= VK_DOWN && nChar != VK_END && nChar != VK_HOME) {
            // Without Ctrl the keys move in the list.
            if (m_bExitOnArrows || GetKeyState(VK_CONTROL) < 0) {
                LeaveWith(nChar);
                return TRUE;
            }
            // Not consumed: the key goes on to the combo box, without the base class's
            // translation.
            return FALSE;
        }
        if (nChar == VK_ESCAPE) {
            // The first text is restored before leaving, because EndEdit reads it from the box.
            // When no item matches, the selection is cleared first so that the text does not stand
            // beside another choice.
            if (SelectString(-1, m_sInitText.c_str()) == CB_ERR) {
                SetCurSel(-1);
                SetWindowText(m_sInitText.c_str());
            }
            LeaveWith(VK_ESCAPE);
            return TRUE;
        }
        if (nChar == VK_TAB || nChar == VK_RETURN) {
            LeaveWith(nChar);
            return TRUE;
        }
    }
    return CComboBox::PreTranslateMessage(pMsg);
}

void CGridInPlaceList::LeaveWith(UINT nChar) {
    // Stored before the focus moves, as the loss of focus may already send it.
    m_nLastChar = nChar;
    const HWND self = m_hWnd;
    ShowDropDown(FALSE);
    if (CWnd* pParent = GetParent()) pParent->SetFocus();
    if (IsWindow(self)) EndEdit();
}

void CGridInPlaceList::OnKillFocus(CWnd* pNewWnd) {
    CComboBox::OnKillFocus(pNewWnd);
    // The style is compared as a whole because CBS_DROPDOWNLIST (3) contains the bit of
    // CBS_DROPDOWN (2). A box with an edit part loses the focus to that child when typing starts,
    // so it does not end here; LeaveWith calls EndEdit for it.
    if (pNewWnd != this && (GetStyle() & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST) EndEdit();
}

UINT CGridInPlaceList::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

void CGridInPlaceList::EndEdit() {
    // LeaveWith and the lost focus may both arrive here; the second call does nothing.
    if (m_bEnded) return;
    m_bEnded = TRUE;
    const HWND self = m_hWnd;
    SendEndLabelEdit(this, m_nRow, m_nColumn, GetWindowText(), m_nLastChar);
    // Posting lets the callers still on the stack finish before the window goes.
    if (IsWindow(self)) ::PostMessage(self, WM_CLOSE, 0, 0);
}
