/*
 * Fills in the points where the state tree departs from the classification tree it derives from:
 * where a search starts, when a menu may open, what opening an item does and which vehicle
 * commands are offered. Session facts come from the host returned by CCarTreeHost::Get, asked anew
 * on each call and tested for null. Without a host a search has no roots, menus are refused and
 * opening an item does nothing.
 */
#include "CarStateTree.h"

#include "CarTreeHost.h"
#include "Menu.h"

IMPLEMENT_DYNAMIC(CCarStateTree, CCarClassTree)

int CCarStateTree::ItemDepth(HTREEITEM hItem) const {
    // A null item gives 0, so it counts as shallower than any real item.
    int depth = 0;
    for (HTREEITEM h = hItem; h; h = GetParentItem(h)) ++depth;
    return depth;
}

std::vector<HTREEITEM> CCarStateTree::SearchRoots() {
    CCarTreeHost* host = CCarTreeHost::Get();
    return host ? host->GetStateRoots() : std::vector<HTREEITEM>{};
}

bool CCarStateTree::MenuAllowed() {
    CCarTreeHost* host = CCarTreeHost::Get();
    return host && host->IsLinkOnline();
}

void CCarStateTree::OpenSelected(HTREEITEM hItem) {
    CCarTreeHost* host = CCarTreeHost::Get();
    if (!host || !host->IsLinkOnline()) return;
    // Vehicles lie at depth 4 or deeper (class, class, state, vehicle); an item
    // higher up is a class or a state.
    if (!hItem || ItemDepth(hItem) < 4) return;
    const std::string title = StripCount(GetItemText(hItem));
    host->SetCurCarView(title);
    host->OpenCarView(title, TRUE);
}

void CCarStateTree::BuildVehicleMenu(CMenu* pMenu, const std::string&, bool) {
    pMenu->AppendMenu(MF_STRING, 33002, "历史数据回放");
    pMenu->AppendMenu(MF_STRING, 33003, "取消历史回放");
    pMenu->AppendMenu(MF_SEPARATOR);
    BuildSearchMenu(pMenu);
    pMenu->AppendMenu(MF_SEPARATOR);
    CCarTreeHost* host = CCarTreeHost::Get();
    // Without a host there are no rights to go by, so the menu ends after the playback and search
    // entries.
    if (!host) return;
    const CarTreeRights rights = host->GetTreeRights();
    if (rights.DeviceInfo) pMenu->AppendMenu(MF_STRING, 1238, "设备信息");
    if (rights.SendMessage) pMenu->AppendMenu(MF_STRING, 1252, ("发送" + host->GetGprsType() + "信息").c_str());
    if (rights.QueryGuradStatus) pMenu->AppendMenu(MF_STRING, 1324, "防盗器状态");
    if (rights.LockCar) pMenu->AppendMenu(MF_STRING, 1325, "远程锁车");
    if (rights.UnlockCar) pMenu->AppendMenu(MF_STRING, 1326, "远程解锁");
    if (rights.CutCarGas) pMenu->AppendMenu(MF_STRING, 1327, "远程断油");
}
