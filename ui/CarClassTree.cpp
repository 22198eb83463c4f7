/*
 * Finds, marks and opens vehicles in a tree whose texts end in an optional "(" part, which is cut
 * off before names are compared. A search asks the host for matches, walks each class path to a
 * node, finds the vehicle below it and fills the highlight map that custom draw reads at paint
 * time. Mouse handlers store the click point before the base class raises the notification that
 * uses it. Menus and windows go through the host, and without one these actions end quietly.
 * Bursts of changes can hold back drawing until a timer turns it on again.
 */
#include "CarClassTree.h"

#include "CarTreeHost.h"
#include "CustomDraw.h"
#include "Menu.h"
#include "OwnerDrawMenu.h"
#include "WinApp.h"

#include <functional>
#include <string_view>
#include <unordered_set>

IMPLEMENT_DYNAMIC(CCarClassTree, CTreeCtrl)

BEGIN_MESSAGE_MAP(CCarClassTree, CTreeCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
    ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClk)
    ON_NOTIFY_REFLECT(NM_RCLICK, OnRClick)
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, OnItemExpanding)
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, OnItemExpanded)
    ON_NOTIFY_REFLECT_EX(TVN_DELETEITEM, OnDeleteItem)
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CONTEXTMENU()
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
constexpr UINT_PTR kRedrawTimer = 0x5A17;
constexpr UINT kRedrawDelayMs = 100;
}  // namespace

CCarClassTree::CCarClassTree() = default;
CCarClassTree::~CCarClassTree() = default;

// "ABC(3)" becomes "ABC"; a text without "(" comes back whole.
std::string CCarClassTree::StripCount(const std::string& text) {
    const size_t open = text.find('(');
    return open == std::string::npos ? text : text.substr(0, open);
}

// A colour for no item (one already deleted) is dropped: nothing would paint it.
void CCarClassTree::SetItemColor(HTREEITEM hItem, COLORREF color) { SetItemOwnerWord(hItem, color); }

BOOL CCarClassTree::OnDeleteItem(NMHDR* pNMHDR, LRESULT*) {
    // The highlight of an item goes with it (its text colour goes with the item
    // itself); the owner still hears of the deletion.
    const auto* nm = reinterpret_cast<const NMTREEVIEW*>(pNMHDR);
    // A handle may be reused for a later item, which would inherit the old highlight if the entry
    // stayed.
    m_mapHighlight.erase(nm->itemOld.hItem);
    return FALSE;
}

void CCarClassTree::SetItemBkColor(HTREEITEM hItem, COLORREF color) { m_mapHighlight[hItem] = color; }

void CCarClassTree::ClearHighlights() {
    if (m_hWnd) {
        for (const auto& entry : m_mapHighlight) {
            CRect r;
            // GetItemRect fails for an item that is not visible, which then needs no repaint. The
            // rectangles have to be requested before the map is cleared, as its keys are the only
            // list of marked items.
            if (GetItemRect(entry.first, &r, FALSE)) InvalidateRect(&r);
        }
    }
    m_mapHighlight.clear();
}

std::uint64_t CCarClassTree::PlateKey(const std::string& plate) {
    // Cuts at "(" like StripCount but without a copy, so "ABC" and "ABC(3)" share one key. When
    // there is no "(", find gives npos and substr takes the whole text.
    const std::string_view key = std::string_view(plate).substr(0, plate.find('('));
    const std::uint64_t h = std::hash<std::string_view>{}(key);
    return h != 0 ? h : 1;
}

void CCarClassTree::IndexVehicle(const std::string& plate, HTREEITEM hItem) {
    m_mapPlateItems.Set(PlateKey(plate), hItem);
}

// OnDeleteItem does not touch the index: an entry leaves it through this method or ClearIndex, or
// is replaced by a later IndexVehicle of the same key.
void CCarClassTree::UnindexVehicle(const std::string& plate) { m_mapPlateItems.Erase(PlateKey(plate)); }

void CCarClassTree::ClearIndex() { m_mapPlateItems.Clear(); }

HTREEITEM CCarClassTree::GetIndexedVehicle(const std::string& plate) const {
    const HTREEITEM* found = m_mapPlateItems.Find(PlateKey(plate));
    return found != nullptr ? *found : nullptr;
}

HTREEITEM CCarClassTree::FindChildItem(HTREEITEM hParent, const std::string& name) const {
    if (!m_hWnd) return nullptr;
    const std::string_view key = std::string_view(name).substr(0, name.find('('));
    for (HTREEITEM h = GetChildItem(hParent); h; h = GetNextSiblingItem(h)) {
        const std::string text = GetItemText(h);
        if (std::string_view(text).substr(0, text.find('(')) == key) return h;
    }
    return nullptr;
}

HTREEITEM CCarClassTree::FindVehicleItem(HTREEITEM hStart, const std::string& plate) const {
    if (!m_hWnd) return nullptr;
    const std::string key = StripCount(plate);
    // The index answers when its item still reads the plate and lies under the start.
    if (const HTREEITEM* found = m_mapPlateItems.Find(PlateKey(key))) {
        HTREEITEM h = *found;
        // The text is compared because two plates can share a hash and an item can be renamed. An
        // item that fails this test, or does not lie under hStart, falls through to the full walk
        // rather than ending the search.
        if (!ItemHasChildren(h) && StripCount(GetItemText(h)) == key) {
            if (!hStart) return h;
            for (HTREEITEM up = GetParentItem(h); up; up = GetParentItem(up)) {
                if (up == hStart) return h;
            }
        }
    }
    // Depth-first, bounded by the tree's own item count.
    std::vector<HTREEITEM> stack;
    auto pushChildren = [&](HTREEITEM parent) {
        std::vector<HTREEITEM> kids;
        for (HTREEITEM h = GetChildItem(parent); h; h = GetNextSiblingItem(h)) kids.push_back(h);
        // Children go on the stack in reverse, so A, B, C are stacked as C, B, A and A is popped
        // first. This keeps the tree's own order, and with it which of two equal plates is found.
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    };
    pushChildren(hStart);
    while (!stack.empty()) {
        HTREEITEM h = stack.back();
        stack.pop_back();
        // An item with children is opened up but never compared, so a class node named like the
        // plate is not taken for the vehicle.
        if (ItemHasChildren(h)) {
            pushChildren(h);
        } else if (StripCount(GetItemText(h)) == key) {
            return h;
        }
    }
    return nullptr;
}

std::vector<HTREEITEM> CCarClassTree::SearchRoots() {
    CCarTreeHost* host = CCarTreeHost::Get();
    return host ? host->GetClassRoots() : std::vector<HTREEITEM>{};
}

// The first name is matched against the search roots and each later one against the children of
// the node before. A missing name gives null, which FindCar passes on as the start, so the vehicle
// is then looked for in the whole tree.
HTREEITEM CCarClassTree::WalkClassPath(const CarTreeMatch& match) {
    if (match.classPath.empty()) return nullptr;
    HTREEITEM current = nullptr;
    const std::string top = StripCount(match.classPath.front());
    for (HTREEITEM root : SearchRoots()) {
        if (StripCount(GetItemText(root)) == top) {
            current = root;
            break;
        }
    }
    if (!current) return nullptr;
    if (ExpandSearchRoot()) Expand(current, TVE_EXPAND);
    for (size_t i = 1; i < match.classPath.size() && current; ++i) current = FindChildItem(current, match.classPath[i]);
    return current;
}

void CCarClassTree::ScrollIntoView(HTREEITEM hItem) {
    if (hItem && m_hWnd) EnsureVisible(hItem);
}

void CCarClassTree::FindCar(const std::string& text) {
    // The old result is dropped before the host is checked, so after a search that could not run
    // FindNext and FindPrev have nothing to step through.
    m_listFound.clear();
    m_nStep = 0;
    m_nFoundCount = 0;
    CCarTreeHost* host = CCarTreeHost::Get();
    if (!host || !m_hWnd) return;
    std::unordered_set<HTREEITEM> expanded;
    for (const CarTreeMatch& match : host->FindPlates(text)) {
        HTREEITEM item = FindVehicleItem(WalkClassPath(match), match.plate);
        if (!item) continue;
        m_listFound.push_back(item);
        for (HTREEITEM up = GetParentItem(item); up; up = GetParentItem(up)) {
            // An ancestor already in the set had its own ancestors added in the same climb, so the
            // loop can stop there. A hundred matches under one node expand it once.
            if (!expanded.insert(up).second) break;
            Expand(up, TVE_EXPAND);
        }
    }
    // Old marks must go before the new ones are set, as both live in the same map.
    ClearHighlights();
    for (HTREEITEM item : m_listFound) {
        m_mapHighlight[item] = SearchColor();
        ++m_nFoundCount;
    }
    if (!m_listFound.empty()) ScrollIntoView(m_listFound.back());
    Invalidate();
    if (m_nFoundCount == 0) MessageBox("没有查找到你要的数据！", "查找", MB_OK);
}

// m_nStep is the one-based number of the current match, 0 before the first step. With three
// matches the calls mark items 0, 1 and 2 as current and leave the step at 3; a fourth call
// changes nothing. The item left behind returns to the found colour.
void CCarClassTree::FindNext() {
    if (m_nFoundCount == 0 || m_nStep >= m_nFoundCount || m_nStep >= static_cast<int>(m_listFound.size())) return;
    if (m_nStep > 0) m_mapHighlight[m_listFound[static_cast<size_t>(m_nStep - 1)]] = kFoundColor;
    HTREEITEM current = m_listFound[static_cast<size_t>(m_nStep)];
    m_mapHighlight[current] = kCurrentColor;
    ScrollIntoView(current);
    ++m_nStep;
    Invalidate();
}

// From step 3, item 2 goes back to the found colour, item 1 becomes current and the step is 2.
// From step 1, item 0 stays current and the step becomes 0, so the next FindNext marks item 0
// again.
void CCarClassTree::FindPrev() {
    if (m_nFoundCount == 0 || m_nStep == 0 || m_nStep > static_cast<int>(m_listFound.size())) return;
    m_mapHighlight[m_listFound[static_cast<size_t>(m_nStep - 1)]] = kFoundColor;
    HTREEITEM current = m_listFound[static_cast<size_t>(m_nStep >= 2 ? m_nStep - 2 : 0)];
    m_mapHighlight[current] = kCurrentColor;
    ScrollIntoView(current);
    --m_nStep;
    Invalidate();
}

void CCarClassTree::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    // The control sends the per-item stage only if this stage asks for it; without that answer no
    // item would get its colours.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
    } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        // An item is being drawn, so the last changes have reached the screen and DeferRedraw may
        // hold back drawing again.
        m_bItemsOwed = false;
        const auto h = reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec);
        if (auto it = m_mapHighlight.find(h); it != m_mapHighlight.end()) cd->clrTextBk = it->second;
        if (const COLORREF* colour = FindItemOwnerWord(h)) cd->clrText = *colour;
    }
}

void CCarClassTree::OpenSelected(HTREEITEM hItem) {
    CCarTreeHost* host = CCarTreeHost::Get();
    if (!host) return;
    const std::string title = StripCount(hItem ? GetItemText(hItem) : std::string());
    // With the history flag at "1" the plate goes to the playback window; otherwise the vehicle's
    // own window opens under its plate.
    if (host->GetHistoryViewFlag() != "1") {
        host->SetCurCarView(title);
        host->OpenCarView(title, TRUE);
    } else {
        host->SetHistoryPlate(title);
        host->OpenCarView("轨迹回放窗口", FALSE);
    }
}

void CCarClassTree::OnDblClk(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // This removes the colours but not the list of matches, so FindNext can still go on from the
    // current step.
    ClearHighlights();
    HTREEITEM selected = GetSelectedItem();
    if (!selected || ItemHasChildren(selected)) return;
    // Only a vehicle the double-click landed on opens: not a company (a root, even
    // one without vehicles), not empty space, not a vehicle left selected inside a
    // node the user has just collapsed.
    if (!GetParentItem(selected) || HitTest(m_ptDblClick) != selected) return;
    OpenSelected(selected);
}

bool CCarClassTree::MenuAllowed() {
    CCarTreeHost* host = CCarTreeHost::Get();
    return host && host->IsLinkOpen();
}

void CCarClassTree::BuildSearchMenu(CMenu* pMenu) { pMenu->AppendMenu(MF_STRING, 33006, "查询车辆"); }

void CCarClassTree::BuildVehicleMenu(CMenu* pMenu, const std::string& plate, bool keyMonitored) {
    if (keyMonitored) pMenu->AppendMenu(MF_STRING, 1244, "取消重点监控");
    else pMenu->AppendMenu(MF_STRING, 1243, "设为重点监控");
    pMenu->AppendMenu(MF_STRING, 33002, "历史数据回放");
    pMenu->AppendMenu(MF_STRING, 33003, "取消历史回放");
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, 33047, "轨迹报表");
    pMenu->AppendMenu(MF_SEPARATOR);
    BuildSearchMenu(pMenu);
    pMenu->AppendMenu(MF_SEPARATOR);
    CCarTreeHost* host = CCarTreeHost::Get();
    if (!host) return;
    // The plate is stored before the menu is shown because the chosen command reaches the frame
    // without it.
    host->SetReportPlate(plate);
    const CarTreeRights rights = host->GetTreeRights();
    if (rights.DeviceInfo) pMenu->AppendMenu(MF_STRING, 1238, "设备信息");
    if (rights.SendMessage) pMenu->AppendMenu(MF_STRING, 1251, ("发送" + host->GetGprsType() + "信息").c_str());
    if (rights.QueryGuradStatus) pMenu->AppendMenu(MF_STRING, 1324, "防盗器状态");
    if (rights.LockCar) pMenu->AppendMenu(MF_STRING, 1325, "远程锁车");
    if (rights.UnlockCar) pMenu->AppendMenu(MF_STRING, 1326, "远程解锁");
    if (rights.CutCarGas) pMenu->AppendMenu(MF_STRING, 1327, "远程断油");
    const CarTreeCameras cameras = host->GetCameras(plate);
    if (cameras.found && cameras.cameraFlag > 0 && rights.VEHICLE_CAMERA) {
        CMenu sub;
        sub.CreatePopupMenu();
        static const char* const kChannels[] = {"1", "2", "3", "4"};
        // The command id follows the channel, not the position in the menu: channel "3" is always
        // 1349, even when "1" or "2" is missing.
        for (UINT i = 0; i < 4; ++i) {
            auto it = cameras.channels.find(kChannels[i]);
            if (it != cameras.channels.end()) sub.AppendMenu(MF_STRING, 1347 + i, it->second.c_str());
        }
        // The parent menu takes over the submenu's handle; without Detach the local object would
        // destroy it at the end of this block.
        pMenu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "拍照");
    }
}

void CCarClassTree::ShowMenu(CMenu& menu, CPoint client) {
    CCarTreeHost* host = CCarTreeHost::Get();
    CWnd* target = host ? host->GetCommandWnd() : nullptr;
    if (!target) return;
    COwnerDrawMenu owner;
    // The handle moves to the owner-drawn menu, so the caller's object no longer destroys it.
    owner.Attach(menu.Detach());
    owner.ConvertToOwnerDraw(&owner);
    owner.UpdateMenuState(&owner, target);
    owner.SetMenuDefaultItem(0, TRUE);
    CPoint screen(client);
    ClientToScreen(&screen);
    // A menu closed without a choice leaves no plate for the frame's next command.
    if (!owner.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, target)) host->SetReportPlate(std::string());
}

void CCarClassTree::OnLButtonDblClk(UINT nFlags, CPoint point) {
    // Stored before the base handler runs, since that is what leads to the double-click
    // notification, which carries no position; OnDblClk hit-tests this point.
    m_ptDblClick = point;
    CTreeCtrl::OnLButtonDblClk(nFlags, point);
}

void CCarClassTree::OnRButtonDown(UINT nFlags, CPoint point) {
    // The base handler can raise the right-click notification before it returns, so the point has
    // to be set first.
    m_ptRClick = point;
    CTreeCtrl::OnRButtonDown(nFlags, point);
}

void CCarClassTree::OnRClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    ShowItemMenu(HitTest(m_ptRClick), m_ptRClick);
}

void CCarClassTree::OnContextMenu(CWnd* pWnd, CPoint point) {
    // The mouse's request follows the right click, whose menu has been shown.
    if (point.x != -1 || point.y != -1) {
        CTreeCtrl::OnContextMenu(pWnd, point);
        return;
    }
    // Shift+F10 or the menu key: the selected item's menu, below its label.
    HTREEITEM selected = GetSelectedItem();
    CRect label;
    CPoint at(0, 0);
    if (selected && GetItemRect(selected, &label, TRUE)) at = CPoint(label.left, label.bottom);
    ShowItemMenu(selected, at);
}

void CCarClassTree::ShowItemMenu(HTREEITEM hit, CPoint point) {
    // Nodes with children have no menu. A null hit passes this test and gets the search menu
    // further down.
    if (hit && ItemHasChildren(hit)) return;
    if (!MenuAllowed()) return;
    CMenu menu;
    if (!menu.CreatePopupMenu()) return;
    if (hit) {
        // The clicked item becomes the selection, so the selected item and the plate handed to the
        // host agree while the menu is open.
        SelectItem(hit);
        const std::string text = GetItemText(hit);
        const std::string plate = StripCount(text);
        if (CCarTreeHost* host = CCarTreeHost::Get()) host->SetCurCarView(plate);
        const size_t mark = text.find("**");
        // The mark counts only after at least one other character: "ABC**" is key-monitored,
        // "**ABC" is not.
        BuildVehicleMenu(&menu, plate, mark != std::string::npos && mark > 0);
    } else {
        BuildSearchMenu(&menu);
    }
    ShowMenu(menu, point);
}

void CCarClassTree::OnItemExpanding(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // Drawing stays off until OnItemExpanded, so the opened children appear in one paint. The zero
    // result lets the expansion go on.
    if (RedrawOffWhileExpanding()) SendMessage(WM_SETREDRAW, FALSE, 0);
}

void CCarClassTree::OnItemExpanded(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    if (!RedrawOffWhileExpanding()) return;
    Invalidate(TRUE);
    SendMessage(WM_SETREDRAW, TRUE, 0);
}

// The first change of a burst starts the timer and later ones return early, so the redraw comes
// about 100 ms after the first change and is not pushed back by those that follow.
void CCarClassTree::DeferRedraw() {
    // Only a tree whose items the screen shows waits: one whose last changes are
    // not drawn yet is drawn first, with what is filed now.
    if (m_bRedrawDeferred || m_bItemsOwed || !m_hWnd) return;
    m_bRedrawDeferred = true;
    SendMessage(WM_SETREDRAW, FALSE, 0);
    SetTimer(kRedrawTimer, kRedrawDelayMs);
}

void CCarClassTree::OnTimer(UINT_PTR nIDEvent) {
    // Timers with other ids, such as the control's own, must still reach the base class.
    if (nIDEvent != kRedrawTimer) {
        CTreeCtrl::OnTimer(nIDEvent);
        return;
    }
    KillTimer(kRedrawTimer);
    m_bRedrawDeferred = false;
    // Set until an item is really painted, so a new burst cannot switch drawing off before this
    // one has been seen.
    m_bItemsOwed = true;
    SendMessage(WM_SETREDRAW, TRUE, 0);
    // Invalidating has to follow the switch back on, because a repaint requested while drawing is
    // off would be lost.
    Invalidate();
}
