/*
 * Turns clicks on item icons into a list of selected vehicle IDs and passes each change to the
 * selection window. The shared selection is guarded by m_csCheck; the previous and removed lists
 * are this tree's own.
 */
#include "MultiMonitorTree.h"

#include "ClientMessages.h"
#include "MainFrame.h"
#include "Messages.h"
#include "WinApp.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CMultiMonitorTree, CGisInfoTree)

BEGIN_MESSAGE_MAP(CMultiMonitorTree, CGisInfoTree)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CMultiMonitorTree::SetVehicleId(HTREEITEM hItem, const std::string& carId) {
    CAutoLock lock(m_pSelection->m_csCheck);
    m_pSelection->m_mapItemId[hItem] = carId;
}

void CMultiMonitorTree::RebuildSelection() {
    CAutoLock lock(m_pSelection->m_csCheck);
    std::vector<std::string>& selection = m_pSelection->m_arrCheckedLines;
    selection.clear();
    for (const auto& entry : m_pSelection->m_mapChecked) {
        auto id = m_pSelection->m_mapItemId.find(entry.first);
        // Ticked items without a recorded ID, such as class nodes, are left out.
        if (id != m_pSelection->m_mapItemId.end()) selection.push_back(id->second);
    }
    // IDs in the last selection but not in this one are the vehicles just unticked.
    for (const std::string& old : m_arrPreviousIds) {
        if (std::find(selection.begin(), selection.end(), old) == selection.end()) m_arrRemovedIds.push_back(old);
    }
    m_arrPreviousIds = selection;
}

void CMultiMonitorTree::OnLButtonDown(UINT nFlags, CPoint point) {
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!frame) return;
    UINT flags = 0;
    HTREEITEM hit = HitTest(point, &flags);
    if (hit && (flags & TVHT_ONITEMICON)) {
        ToggleTick(hit);
        RebuildSelection();
        const int* open = frame->ViewFlag("多选监控");
        if (!open || !*open) frame->OpenView("多选监控", FALSE);
        m_hSelectionView = frame->FindViewByTitle("多选监控");
        // Sent, not posted, so the window has read the removed IDs before they are cleared below.
        if (m_hSelectionView) ::SendMessage(m_hSelectionView, WM_MULTIMONITOR_REFRESH, 0, 0);
        m_arrRemovedIds.clear();
    }
    CTreeCtrl::OnLButtonDown(nFlags, point);
}
