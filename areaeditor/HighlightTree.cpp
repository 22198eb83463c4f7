/*
 * Paints chosen tree items with their own background colour and finds items by text. The map from
 * item to colour is the shared state: a query clears and refills it, and the custom draw handler
 * looks each item up as it is painted. Changing the map alone shows nothing, so the code that
 * changes it also invalidates the rows concerned. Pop-up menus are loaded afresh for each showing.
 */
#include "HighlightTree.h"

#include "CustomDraw.h"
#include "Menu.h"
#include "PandrelIds.h"
#include "PandrelUi.h"
#include "QueryNameDlg.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CHighlightTree, CTreeCtrl)

BEGIN_MESSAGE_MAP(CHighlightTree, CTreeCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

void CHighlightTree::OnContextMenu(CWnd* pWnd, CPoint point) {
    // The mouse's requests are met by the trees' right-click handlers.
    if (point.x != -1 || point.y != -1) {
        CTreeCtrl::OnContextMenu(pWnd, point);
        return;
    }
    // A request from the keyboard carries no position, so the menu goes under the selected label.
    // An item that is not on view has no rectangle and gets no menu.
    HTREEITEM selected = GetSelectedItem();
    CRect label;
    if (selected && GetItemRect(selected, &label, TRUE)) ShowItemMenu(selected, CPoint(label.left, label.bottom));
}

void CHighlightTree::ClearHighlights() {
    // Invalidating only marks the rows; they are painted later, when the map is already empty, and
    // so lose their colour.
    for (const auto& [item, colour] : m_mapHighlight) {
        CRect r;
        if (GetItemRect(item, &r, FALSE)) InvalidateRect(&r);
    }
    m_mapHighlight.clear();
}

// Does not repaint: the caller must invalidate the row, as HighlightMatches does.
void CHighlightTree::SetHighlight(HTREEITEM item, COLORREF colour) { m_mapHighlight[item] = colour; }

// The match is a case-sensitive substring search, so an empty text would match every name;
// RunQuery turns that away beforehand. Names are visited in the map's byte order, so the item
// paged into view is the first by name, not the topmost in the tree.
BOOL CHighlightTree::HighlightMatches(const std::string& text, const std::map<std::string, HTREEITEM>& names) {
    ClearHighlights();
    // Stays true until a match turns up, and so also tells at the end that there was none.
    bool first = true;
    for (const auto& [name, item] : names) {
        if (name.find(text) == std::string::npos) continue;
        if (HTREEITEM parent = GetParentItem(item)) Expand(parent, TVE_EXPAND);
        SetHighlight(item, kHighlight);
        if (first) {
            first = false;
            // Pages toward the item; a tree that cannot scroll further (or an item
            // hidden under a collapsed ancestor) ends the paging.
            CRect client;
            if (CWnd* parent = GetParent()) parent->GetClientRect(&client);
            else GetClientRect(&client);
            for (int i = 0; i < 1000; ++i) {
                CRect r;
                if (!GetItemRect(item, &r, FALSE)) break;
                const HTREEITEM before = GetFirstVisibleItem();
                if (r.top > client.bottom) SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
                else if (r.top < client.top) SendMessage(WM_VSCROLL, SB_PAGEUP, 0);
                else break;
                if (GetFirstVisibleItem() == before) break;
            }
        }
        CRect r;
        if (GetItemRect(item, &r, FALSE)) InvalidateRect(&r);
    }
    if (first) {
        MessageBox("没有查找到你要的数据！", "查找", MB_OK);
        return FALSE;
    }
    return TRUE;
}

void CHighlightTree::RunQuery(UINT templateId, const std::map<std::string, HTREEITEM>& names) {
    CQueryNameDlg dlg(templateId);
    if (CPandrelUi::RunModal(dlg, templateId) != IDOK || dlg.m_strText.empty()) return;
    HighlightMatches(dlg.m_strText, names);
}

// Looks at direct children only; among several with the same text the first one wins.
HTREEITEM CHighlightTree::FindChild(HTREEITEM parent, const std::string& text) const {
    for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child))
        if (GetItemText(child) == text) return child;
    return nullptr;
}

HTREEITEM CHighlightTree::FindOrAppend(HTREEITEM parent, const std::string& text) {
    if (HTREEITEM found = FindChild(parent, text)) return found;
    return InsertItem(text.c_str(), parent, TVI_LAST);
}

void CHighlightTree::TrackPopup(int position, CPoint client) {
    // Recorded before the menu is loaded, so the position is noted even when no menu can be shown.
    m_nLastPopup = position;
    CMenu menu;
    if (!menu.LoadMenu(pandrel::IDR_POPUPS)) return;
    CMenu* popup = menu.GetSubMenu(position);
    if (!popup) return;
    // TrackPopupMenu wants screen coordinates, whereas callers pass a point of this window.
    ClientToScreen(&client);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, client.x, client.y, this);
}

// The control sends the per-item stage only if the answer to the first stage asks for it, so both
// branches are needed for the colours to appear.
void CHighlightTree::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        auto found = m_mapHighlight.find(reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec));
        if (found != m_mapHighlight.end()) draw->clrTextBk = found->second;
    }
}
