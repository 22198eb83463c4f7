/*
 * Fills an owner-drawn combo box with icons read from files. Adding a path loads its icon, inserts
 * the path as the item's text, stores the handle as the item's data and also records it in
 * m_icons, which owns it. Painting goes from DrawItem, which fills the background, to
 * DrawIconItem, which reads the handle back from the item data. Deletion by path looks up the
 * index and goes through deletion by index, so the item and its icon go together.
 */
#include "IconComboBox.h"

#include "DC.h"
#include "GdiObjects.h"
#include "Log.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CIconComboBox, CComboBox)

CIconComboBox::CIconComboBox() = default;

CIconComboBox::~CIconComboBox() {
    for (HICON icon : m_icons) DestroyIcon(icon);
}

int CIconComboBox::AddIcon(LPCTSTR lpszPath) { return InsertIcon(-1, lpszPath); }

// A negative nIndex goes through AddString, any other through InsertString. Both calls name
// CComboBox because this class hides them with versions that just answer -1. The returned index,
// not nIndex, is where the item data must go.
int CIconComboBox::InsertIcon(int nIndex, LPCTSTR lpszPath) {
    HICON icon = LoadIconFromFile(lpszPath, m_cxIcon, m_cyIcon);
    if (icon == nullptr) {
        CLog::LogString(0, "CIconComboBox::InsertIcon no icon in the file");
        return -1;
    }
    const int index = nIndex < 0 ? CComboBox::AddString(lpszPath) : CComboBox::InsertString(nIndex, lpszPath);
    // The icon is not in m_icons yet, so it has to be destroyed here or it would leak.
    if (index < 0) {  // the list's error codes (-1, -2) pass on
        DestroyIcon(icon);
        return index;
    }
    SetItemData(index, reinterpret_cast<std::uintptr_t>(icon));
    m_icons.push_back(icon);
    return index;
}

// A null path is compared as an empty text.
int CIconComboBox::FindPath(LPCTSTR lpszPath) const {
    const std::string path = lpszPath ? lpszPath : "";
    for (int i = 0; i < GetCount(); ++i) {
        std::string text;
        GetLBText(i, text);
        if (text == path) return i;
    }
    return -1;
}

void CIconComboBox::SelectIcon(int nIndex) { SetCurSel(nIndex); }

void CIconComboBox::SelectIcon(LPCTSTR lpszPath) {
    const int i = FindPath(lpszPath);
    if (i >= 0) SetCurSel(i);
    else if (GetCount() > 0) SetCurSel(0);
}

// An index out of range is ignored, which also covers the -1 that FindPath gives for an unknown
// path. The handle leaves m_icons as it is destroyed, so the destructor does not destroy it a
// second time.
void CIconComboBox::DeleteIcon(int nIndex) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    if (auto* icon = reinterpret_cast<HICON>(GetItemData(nIndex))) {
        auto owned = std::find(m_icons.begin(), m_icons.end(), icon);
        if (owned != m_icons.end()) {
            m_icons.erase(owned);
            DestroyIcon(icon);
        }
    }
    DeleteString(static_cast<UINT>(nIndex));
}

void CIconComboBox::DeleteIcon(LPCTSTR lpszPath) { DeleteIcon(FindPath(lpszPath)); }

void CIconComboBox::DrawIconItem(LPDRAWITEMSTRUCT lpDIS, BOOL) {
    if (GetCurSel() < 0 || GetCount() == 0) return;
    // An itemID of 0xFFFFFFFF, which Windows sends for an empty box, becomes -1 here and draws
    // nothing.
    const int item = static_cast<int>(lpDIS->itemID);
    auto* icon = reinterpret_cast<HICON>(item >= 0 && item < GetCount() ? GetItemData(item) : 0);
    if (icon == nullptr) return;
    const CRect rc = lpDIS->rcItem;
    // With left 10, width 100 and a 32 pixel icon, x is 10 + 50 - 16 = 44.
    const int x = rc.left + rc.Width() / 2 - m_cxIcon / 2;
    const int y = rc.top + rc.Height() / 2 - m_cyIcon / 2;
    lpDIS->hDC->DrawIconEx(x, y, icon, m_cxIcon, m_cyIcon);
}

void CIconComboBox::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) { lpMIS->itemHeight = static_cast<UINT>(m_cyIcon + 2); }

void CIconComboBox::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    CDC* dc = CDC::FromHandle(lpDIS->hDC);
    if (dc == nullptr) return;
    const CRect rc = lpDIS->rcItem;
    if (!IsWindowEnabled()) {
        CPen pen(PS_SOLID, 1, RGB(192, 192, 192));
        CBrush brush(RGB(192, 192, 192));
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        DrawIconItem(lpDIS, FALSE);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
        return;
    }
    if (lpDIS->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        const BOOL selected = (lpDIS->itemState & ODS_SELECTED) != 0;
        const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        CPen pen(PS_SOLID, 1, back);
        CBrush brush(back);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        // Pen and brush share the colour, so outline and fill cover the whole cell, wiping the
        // earlier highlight and icon.
        dc->Rectangle(&rc);
        dc->SetBkColor(back);
        dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        DrawIconItem(lpDIS, selected);
        // The old objects go back before pen and brush leave scope, as a GDI object should not be
        // deleted while selected.
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    // DrawFocusRect inverts pixels, so a second call on the same rectangle removes the frame.
    if (lpDIS->itemAction & ODA_FOCUS) dc->DrawFocusRect(&rc);
}
