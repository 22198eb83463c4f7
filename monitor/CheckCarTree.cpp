/*
 * Keeps a tree of check boxes copied from another tree and derives from it the ticked names, the
 * first search hit and the ancestors of all hits. A click spreads the coming tick through the
 * subtree and the ancestors, lets the base control handle the clicked box, and then collects the
 * results and writes them to the linked edit. ExpandFound works from what CollectChecked last
 * gathered, so a new search needs SetFindText, CollectChecked and ExpandFound in that order.
 * Painting reads each item's text and tick directly.
 */
#include "CheckCarTree.h"

#include "CarClassTree.h"
#include "CustomDraw.h"

IMPLEMENT_DYNAMIC(CCheckCarTree, CTreeCtrl)

BEGIN_MESSAGE_MAP(CCheckCarTree, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

CCheckCarTree::CCheckCarTree() = default;
CCheckCarTree::~CCheckCarTree() = default;

void CCheckCarTree::CopyChildren(const CTreeCtrl& source, HTREEITEM from, HTREEITEM to) {
    // An explicit stack: a deep source tree cannot exhaust the call stack.
    std::vector<std::pair<HTREEITEM, HTREEITEM>> work{{from, to}};
    while (!work.empty()) {
        // Taken by value: the pop below destroys the element, and emplace_back may move the
        // vector's storage.
        auto [src, dst] = work.back();
        work.pop_back();
        for (HTREEITEM h = source.GetChildItem(src); h; h = source.GetNextSiblingItem(h)) {
            HTREEITEM copy = InsertItem(source.GetItemText(h).c_str(), dst ? dst : TVI_ROOT, TVI_LAST);
            if (source.ItemHasChildren(h)) work.emplace_back(h, copy);
        }
    }
}

void CCheckCarTree::CopyTree(const CTreeCtrl& source) {
    if (!m_hWnd || !source.m_hWnd) return;
    HTREEITEM target = GetRootItem();
    CopyChildren(source, nullptr, target);
}

// Sets every descendant but not the item itself, whose own box is left to the base click handler.
void CCheckCarTree::SetSubtreeCheck(HTREEITEM hItem, BOOL check) {
    std::vector<HTREEITEM> work;
    for (HTREEITEM h = GetChildItem(hItem); h; h = GetNextSiblingItem(h)) work.push_back(h);
    while (!work.empty()) {
        HTREEITEM h = work.back();
        work.pop_back();
        SetCheck(h, check);
        for (HTREEITEM c = GetChildItem(h); c; c = GetNextSiblingItem(c)) work.push_back(c);
    }
}

void CCheckCarTree::OnLButtonDown(UINT nFlags, CPoint point) {
    UINT flags = 0;
    HTREEITEM hit = HitTest(point, &flags);
    if (!hit) return;
    if (flags & TVHT_ONITEMSTATEICON) {
        // This is the state before the click, because the base handler runs last: a ticked item is
        // about to be cleared.
        if (GetCheck(hit) == TRUE) {
            SetSubtreeCheck(hit, FALSE);
            for (HTREEITEM up = GetParentItem(hit); up; up = GetParentItem(up)) SetCheck(up, FALSE);
        } else {
            SetSubtreeCheck(hit, TRUE);
            // The item is about to be ticked: a parent whose other children are all
            // ticked follows, level by level.
            for (HTREEITEM h = hit; h;) {
                HTREEITEM parent = GetParentItem(h);
                if (!parent) break;
                bool all = true;
                for (HTREEITEM s = GetChildItem(parent); s && all; s = GetNextSiblingItem(s)) {
                    // The item we came from is skipped since the clicked box still reads unticked.
                    // With A and B ticked and C clicked, the parent is ticked at once and the
                    // climb goes on from it.
                    if (s != h && GetCheck(s) != TRUE) all = false;
                }
                if (!all) break;
                SetCheck(parent, TRUE);
                h = parent;
            }
        }
    }
    // Must stay between the spreading and the collection: collecting earlier would list the
    // clicked vehicle by its old state.
    CTreeCtrl::OnLButtonDown(nFlags, point);
    CollectChecked();
    if (m_pLinkedEdit && m_pLinkedEdit->m_hWnd) m_pLinkedEdit->SetWindowText(CheckedText().c_str());
}

std::string CCheckCarTree::CheckedText() const {
    std::string text;
    for (const auto& entry : m_listChecked) text += entry.first + ",";
    return text;
}

BOOL CCheckCarTree::CollectChecked() {
    m_setFoundParents.clear();
    m_hFirstFound = nullptr;
    m_listChecked.clear();
    if (!m_hWnd) return FALSE;
    std::vector<HTREEITEM> work;
    // Siblings go on the stack in reverse, so A, B, C are pushed as C, B, A and A is popped first.
    // The walk thus runs from top to bottom, which orders the ticked names and makes the first hit
    // the topmost one.
    auto pushSiblings = [&](HTREEITEM first) {
        std::vector<HTREEITEM> run;
        for (HTREEITEM h = first; h; h = GetNextSiblingItem(h)) run.push_back(h);
        work.insert(work.end(), run.rbegin(), run.rend());
    };
    pushSiblings(GetRootItem());
    while (!work.empty()) {
        HTREEITEM h = work.back();
        work.pop_back();
        // Only items without children are listed or searched; a ticked class adds no name of its
        // own.
        if (ItemHasChildren(h)) {
            pushSiblings(GetChildItem(h));
            continue;
        }
        const std::string text = GetItemText(h);
        if (GetCheck(h) == TRUE) m_listChecked.emplace_back(CCarClassTree::StripCount(text), std::string());
        // An empty search text is found in every leaf, while painting marks nothing for it.
        if (text.find(m_strFindText) != std::string::npos) {
            if (!m_hFirstFound) m_hFirstFound = h;
            for (HTREEITEM up = GetParentItem(h); up; up = GetParentItem(up)) m_setFoundParents.insert(up);
        }
    }
    return m_setFoundParents.empty() ? FALSE : TRUE;
}

void CCheckCarTree::ExpandFound(BOOL bExpand) {
    if (!m_hWnd) return;
    if (!m_setFoundParents.empty()) Expand(GetRootItem(), TVE_EXPAND);
    // The set is ordered by handle, not by depth. It holds every ancestor of each hit, so the
    // whole path is handled whatever the order.
    for (HTREEITEM h : m_setFoundParents) Expand(h, bExpand ? TVE_EXPAND : TVE_COLLAPSE);
    if (bExpand && !m_setFoundParents.empty() && m_hFirstFound) EnsureVisible(m_hFirstFound);
}

void CCheckCarTree::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
    } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        const auto h = reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec);
        if (!m_strFindText.empty() && GetItemText(h).find(m_strFindText) != std::string::npos)
            cd->clrTextBk = kFoundColor;
        // Tested last, so the ticked colour wins over the found colour.
        if (GetCheck(h) == TRUE) cd->clrTextBk = kTickedColor;
    }
}
