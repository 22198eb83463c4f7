#pragma once
// The vehicle tree of the main frame's "状态分类" page: classes, then one node per
// state with its count, then the vehicles. It searches and colours as the
// classification tree does, opens a vehicle only from a vehicle item while the
// link is online, and has a shorter vehicle menu.
#include "CarClassTree.h"

class CCarStateTree : public CCarClassTree {
    DECLARE_DYNAMIC(CCarStateTree)

public:
    static constexpr COLORREF kStateFoundColor = 0x3AFAEE;

    void BuildVehicleMenu(CMenu* pMenu, const std::string& plate, bool keyMonitored) override;
    // Items counted from the root item (1) down.
    int ItemDepth(HTREEITEM hItem) const;

protected:
    COLORREF SearchColor() const override { return kStateFoundColor; }
    std::vector<HTREEITEM> SearchRoots() override;
    bool ExpandSearchRoot() const override { return false; }
    bool RedrawOffWhileExpanding() const override { return false; }
    bool MenuAllowed() override;
    void OpenSelected(HTREEITEM hItem) override;
};
