#pragma once
// The frame's check tree for the "多选监控" window: the vehicle classes with tick
// icons; every ticked leaf whose vehicle ID the tree knows is selected. Each click
// opens the window if needed, works out the new selection and the vehicles that
// left it, and hands both to the window.
#include "GisInfoTree.h"

#include <string>
#include <vector>

class CMultiMonitorTree : public CGisInfoTree {
    DECLARE_DYNAMIC(CMultiMonitorTree)

public:
    void RebuildSelection();
    // The selection after the last click (vehicle IDs in ticked-item order).
    const std::vector<std::string>& GetSelectionIds() const { return m_pSelection->m_arrCheckedLines; }
    std::vector<std::string>& RemovedIds() { return m_arrRemovedIds; }
    const std::vector<std::string>& PreviousIds() const { return m_arrPreviousIds; }
    // Remembers the vehicle ID of a vehicle item.
    void SetVehicleId(HTREEITEM hItem, const std::string& carId);

    HWND m_hSelectionView = nullptr;

protected:
    bool BooksLeaf(HTREEITEM) const override { return true; }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::string> m_arrRemovedIds;
    std::vector<std::string> m_arrPreviousIds;
};
