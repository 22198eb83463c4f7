#pragma once
// The vehicle tree of the backup dialog (control 1016): the company's vehicles under
// their groups, each item with a tick box in three states, expand buttons, lines,
// and a selection shown across the whole row. It draws the tick-box model
// (CVehicleTickTree) and hands clicks on a tick box and the space key to it; the
// model keeps the ticked plates and the new-tick flag the backup run reads.
#include "VehicleTickTree.h"
#include "Wnd.h"

#include <functional>
#include <vector>

class CBackupVehicleTree : public CWnd {
public:
    // Where a point lies on a row.
    enum { HIT_NOWHERE = 0, HIT_BUTTON = 1, HIT_TICK = 2, HIT_LABEL = 3 };
    using Item = CVehicleTickTree::Item;

    CBackupVehicleTree() = default;
    // Made over the dialog's place holder: same place, id and style.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    CVehicleTickTree& GetModel() { return m_model; }
    // Empties the tree and its maps and adds the root "车辆列表".
    void Reset();
    // Files the list's vehicles under the root; progress (vehicles done) after each.
    void FillVehicles(CVehicleList& vehicles, const std::function<void(int)>& progress = {});
    Item* FindChild(Item* parent, const std::string& text) { return m_model.FindChild(parent, text); }
    Item* GetRoot() { return m_model.GetRoot(); }
    void ClearMaps() { m_model.ClearMaps(); }
    void SetTickState(Item* item, int state, bool propagate);

    void SelectItem(Item* item);
    Item* GetSelectedItem() const { return m_pSelected; }
    void Expand(Item* item, bool expand);
    // The item under a client point and where on its row, HIT_*.
    Item* HitTest(CPoint point, int* where = nullptr);
    // The rectangle of an item's tick box in client coordinates; empty when the
    // item is not shown.
    CRect GetTickRect(Item* item);
    int GetVisibleCount();

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    struct Row {
        Item* item;
        int level;
    };
    CVehicleTickTree m_model;
    Item* m_pSelected = nullptr;
    int m_nTopRow = 0;
    int m_nRowHeight = 0;
    // Where the last press landed, HIT_*.
    int m_nLastHit = HIT_NOWHERE;

    std::vector<Row> VisibleRows();
    int RowHeight();
    int PageRows();
    int Indent() const { return 19; }
    int RowOf(Item* item);
    void ScrollTo(int top);
    void EnsureVisible(Item* item);
    void UpdateScrollBar();
    void Toggle(Item* item);
    void DrawTick(CDC& dc, const CRect& box, int state);
};
