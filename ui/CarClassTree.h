#pragma once
// The vehicle tree of the main frame's "车辆分类" page, and the base of the state
// tree and of the check combo's drop-down: items coloured from two maps (search
// highlight, text colour), a plate search that marks and steps through its
// matches, a vehicle's window on double-click and the vehicle menu on right-click.
// Items carry text only; the frame writes the texts and counts.
#include "FlatIdMap.h"
#include "TreeCtrl.h"

#include <map>
#include <string>
#include <vector>

class CMenu;
struct CarTreeMatch;

class CCarClassTree : public CTreeCtrl {
    DECLARE_DYNAMIC(CCarClassTree)

public:
    // Search colours (0x00BBGGRR).
    static constexpr COLORREF kFoundColor = 0x00C8C8;
    static constexpr COLORREF kCurrentColor = 0x7D7D00;
    static constexpr COLORREF kKeyMonitorColor = 0x0000FF;

    CCarClassTree();
    ~CCarClassTree() override;

    void SetItemColor(HTREEITEM hItem, COLORREF color);
    void SetItemBkColor(HTREEITEM hItem, COLORREF color);
    void ClearHighlights();
    // Searches the vehicles whose plate contains the text; "没有查找到你要的数据！"
    // when none is in the tree.
    void FindCar(const std::string& text);
    void FindNext();
    void FindPrev();
    // The first child of the parent whose text before "(" equals the name's.
    HTREEITEM FindChildItem(HTREEITEM hParent, const std::string& name) const;
    // Depth-first from the children of the start (the roots for null): the first
    // childless item whose text before "(" equals the plate's.
    HTREEITEM FindVehicleItem(HTREEITEM hStart, const std::string& plate) const;
    static std::string StripCount(const std::string& text);
    // The index's key of a plate (its text before "("): a non-zero hash.
    static std::uint64_t PlateKey(const std::string& plate);

    // The frame's index of vehicle items by plate, so a search need not walk the
    // tree; an entry found stale is ignored and the tree is walked. The index keeps
    // a 64-bit hash of the plate, not the plate: two plates of one hash share an
    // entry, which then reads stale for one of them.
    void IndexVehicle(const std::string& plate, HTREEITEM hItem);
    void UnindexVehicle(const std::string& plate);
    // The item the index holds for the plate (unchecked), or null.
    HTREEITEM GetIndexedVehicle(const std::string& plate) const;
    void ClearIndex();

    // Many changes in a row (a fill from the link) redraw the tree once a little
    // later instead of at every change.
    void DeferRedraw();

    // The vehicle menu of a childless item (the plate and whether its text marks
    // it key-monitored), and the menu of empty space.
    virtual void BuildVehicleMenu(CMenu* pMenu, const std::string& plate, bool keyMonitored);
    static void BuildSearchMenu(CMenu* pMenu);

    const std::map<HTREEITEM, COLORREF>& GetHighlights() const { return m_mapHighlight; }
    // The text colour given to an item, or null.
    const COLORREF* FindItemColor(HTREEITEM hItem) const { return FindItemOwnerWord(hItem); }
    // f(item, colour) for every item given a colour, in no particular order.
    template <class F>
    void ForEachItemColor(F&& f) const {
        ForEachItemOwnerWord([&f](HTREEITEM h, COLORREF colour) { f(h, colour); });
    }
    const std::vector<HTREEITEM>& GetFoundItems() const { return m_listFound; }
    int GetStep() const { return m_nStep; }
    int GetFoundCount() const { return m_nFoundCount; }

protected:
    // What the state tree does otherwise.
    virtual COLORREF SearchColor() const { return kFoundColor; }
    virtual std::vector<HTREEITEM> SearchRoots();
    virtual bool ExpandSearchRoot() const { return true; }
    virtual bool RedrawOffWhileExpanding() const { return true; }
    // Whether a right-click may show a menu, and the double-click's action.
    virtual bool MenuAllowed();
    virtual void OpenSelected(HTREEITEM hItem);
    // Whether a menu of this item should look up the record's cameras.
    virtual bool MenuNeedsRecord() const { return true; }

    // The menu of the item (none: empty space) at the client point, as a right
    // click there shows it.
    void ShowItemMenu(HTREEITEM hit, CPoint point);
    // Shows the menu at the client point, its commands going to the frame.
    virtual void ShowMenu(CMenu& menu, CPoint client);
    void ScrollIntoView(HTREEITEM hItem);
    HTREEITEM WalkClassPath(const CarTreeMatch& match);

    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

    std::map<HTREEITEM, COLORREF> m_mapHighlight;
    // The text colours are written for every vehicle the link moves between state
    // nodes (each move is a new item) and read at every item's paint: each is the
    // item's owner word, kept where the tree keeps the item and gone with it.
    std::vector<HTREEITEM> m_listFound;
    int m_nStep = 0;
    int m_nFoundCount = 0;
    CFlatIdMap<HTREEITEM> m_mapPlateItems;  // by PlateKey
    CPoint m_ptRClick{0, 0};
    CPoint m_ptDblClick{-1, -1};
    bool m_bRedrawDeferred = false;
    // No item has been drawn since the tree was made or its drawing came back on: a
    // repaint asked for meanwhile has not been seen, and turning the drawing off
    // would drop it (the tree then showed none of its companies at the start).
    bool m_bItemsOwed = true;
};
