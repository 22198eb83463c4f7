// CMainFrame: the vehicle trees of the tree bar, what the trees ask of the frame,
// and the find dialog's search.
#include "MainFrame.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "CmdUI.h"
#include "CarStateTree.h"
#include "DockTreePageBar.h"
#include "FindCarDlg.h"
#include "GeoDataUpdater.h"
#include "GisInfoData.h"
#include "GisInfoTree.h"
#include "GisLayerData.h"
#include "Log.h"
#include "Messages.h"
#include "MultiMonitorTree.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ProfileFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <list>
#include <unordered_map>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

void CMainFrame::OpenCarView(const std::string& title, BOOL bVehicle) { OpenView(title, bVehicle); }

BOOL CMainFrame::IsLinkOpen() { return m_SocketManager.IsOpen(); }

std::vector<CarTreeMatch> CMainFrame::FindPlates(const std::string& text) {
    std::vector<CarTreeMatch> matches;
    CCarTableLock lock(m_SocketManager);
    for (const auto& [plate, id] : m_SocketManager.m_mapPlateToId) {
        if (plate.find(text) == std::string::npos) continue;
        auto it = m_SocketManager.m_mapCarList.find(id);
        if (it == m_SocketManager.m_mapCarList.end() || !it->second) continue;
        const CCarInfo& car = *it->second;
        // The record keeps its classes from its own class up to the top.
        matches.push_back({car.m_strPlate, {car.m_listClass.rbegin(), car.m_listClass.rend()}});
    }
    return matches;
}

CarTreeCameras CMainFrame::GetCameras(const std::string& plate) {
    // The record holds no camera channels yet: a vehicle found has none.
    CarTreeCameras cameras;
    CCarTableLock lock(m_SocketManager);
    auto id = m_SocketManager.m_mapPlateToId.find(plate);
    cameras.found = id != m_SocketManager.m_mapPlateToId.end() &&
                    m_SocketManager.m_mapCarList.count(id->second) != 0;
    return cameras;
}

CarTreeRights CMainFrame::GetTreeRights() {
    CarTreeRights r;
    r.DeviceInfo = m_rights.DeviceInfo;
    r.SendMessage = m_rights.SendMessage;
    r.QueryGuradStatus = m_rights.QueryGuradStatus;
    r.LockCar = m_rights.LockCar;
    r.UnlockCar = m_rights.UnlockCar;
    r.CutCarGas = m_rights.CutCarGas;
    r.VEHICLE_CAMERA = m_rights.VEHICLE_CAMERA;
    return r;
}

std::string CMainFrame::GetHistoryViewFlag() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_strHistoryViewFlag : std::string();
}

std::string CMainFrame::GetGprsType() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_strGprsType : std::string();
}

CCarClassTree* CMainFrame::ActiveSearchTree() {
    if (m_pTreeBar && m_pTreeBar->GetSafeHwnd() && m_treeState) {
        const int active = m_pTreeBar->GetActivePage();
        if (active >= 0) {
            if (auto* page = m_pTreeBar->GetPageItem(active); page && page->window == m_treeState.get())
                return m_treeState.get();
        }
    }
    return m_treeClass.get();
}

void CMainFrame::FindCarInTree(const std::string& plate) {
    if (CCarClassTree* tree = ActiveSearchTree(); tree && tree->GetSafeHwnd()) tree->FindCar(plate);
}

void CMainFrame::FindNextCarInTree() {
    if (CCarClassTree* tree = ActiveSearchTree(); tree && tree->GetSafeHwnd()) tree->FindNext();
}

void CMainFrame::FindPrevCarInTree() {
    if (CCarClassTree* tree = ActiveSearchTree(); tree && tree->GetSafeHwnd()) tree->FindPrev();
}

void CMainFrame::OnFindCar() {
    // One dialog, shown again on every use.
    if (!m_pFindDlg || !m_pFindDlg->GetSafeHwnd()) {
        m_pFindDlg = std::make_unique<CFindCarDlg>(this);
        if (!m_pFindDlg->Create(167, this)) {
            m_pFindDlg.reset();
            return;
        }
    }
    m_pFindDlg->CenterWindow();
    m_pFindDlg->ShowWindow(SW_SHOW);
}

// ---------------------------------------------------------------- the tree bar

namespace {

// Clears a worker's running flag when the worker ends, however it ends.
struct RunningFlag {
    std::atomic<bool>& flag;
    ~RunningFlag() { flag = false; }
};

constexpr UINT IDC_TREE_BAR = 1129;
constexpr UINT IDC_CLASS_TREE = 1132;
constexpr UINT IDC_STATE_TREE = 1240;
constexpr UINT IDC_CHECK_TREE = 1459;
constexpr DWORD kCarTreeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS | TVS_TRACKSELECT;
constexpr DWORD kGisTreeStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;

// Tree calls the link makes from its parse thread, carried out on the interface
// thread while the parse thread waits.
struct TreeCall {
    enum Kind { Insert, Update, Mark } kind;
    const std::string* label;
    const std::string* classKey;
    const std::string* oldLabel;
    void* item;
    int mark;
};

// "name(online/total)": the parts of a class node's text; counts missing read 0.
void ReadCounts(const std::string& text, std::string& name, int& online, int& total) {
    const size_t open = text.find('(');
    name = open == std::string::npos ? text : text.substr(0, open);
    online = total = 0;
    if (open == std::string::npos) return;
    online = std::atoi(text.c_str() + open + 1);
    const size_t slash = text.find('/', open);
    if (slash != std::string::npos) total = std::atoi(text.c_str() + slash + 1);
}

// The two bytes after the first "(" of a vehicle text: the first character of its
// state ("" without a state).
std::string_view StateLead(std::string_view text) {
    const size_t open = text.find('(');
    return open == std::string_view::npos ? std::string_view() : text.substr(open + 1, 2);
}

bool IsOffline(std::string_view text) {
    const std::string_view lead = StateLead(text);
    return lead == "离" || lead == "未";
}

// A text before its first "(" (the whole text without one).
std::string_view Uncounted(std::string_view text) { return text.substr(0, text.find('(')); }

// The key of a handed path among the frame's state nodes: the classes from the top
// down, each ended by a zero byte, then the state; empty when the path has no class
// (the vehicle is filed at the root).
void StatePathKey(std::string& key, const std::list<std::string>& handed, const std::string& state) {
    key.clear();
    if (handed.size() <= 1) return;
    for (auto c = handed.rbegin(); c != std::prev(handed.rend()); ++c) key.append(*c).push_back('\0');
    key.append(state);
}

// "name(n)" into the buffer (n in decimal, as "%d" writes it).
void WriteNodeCount(std::string& text, std::string_view name, int n) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text.assign(name).push_back('(');
    text.append(digits, static_cast<size_t>(end - digits)).push_back(')');
}

}  // namespace

std::string CarTreeCountText(const std::string& name, int online, int total);

std::string CarTreeCountText(const std::string& name, int online, int total) {
    return name + "(" + std::to_string(online) + "/" + std::to_string(total) + ")";
}

void CMainFrame::CreateTreeBar() {
    COrvekApp* app = COrvekApp::GetApp();
    if (app && !app->m_strSpecialType.empty()) m_strClassTreeTitle = app->m_strSpecialType;
    m_pTreeBar = std::make_unique<CDockTreePageBar>();
    if (!m_pTreeBar->Create("DockTreePageBar", this, CSize(210, 260), TRUE, IDC_TREE_BAR,
                            WS_CHILD | WS_VISIBLE | CBRS_TOP)) {
        CLog::LogString(0, "CMainFrame the tree bar was not made");
        m_pTreeBar.reset();
        return;
    }
    m_pTreeBar->SetBarStyle(m_pTreeBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_pTreeBar->EnableDocking(CBRS_ALIGN_ANY);
    const CRect none(0, 0, 0, 0);
    m_treeClass = std::make_unique<CCarClassTree>();
    if (m_treeClass->Create(kCarTreeStyle, none, m_pTreeBar.get(), IDC_CLASS_TREE))
        m_pTreeBar->AddPage(m_treeClass.get(), m_strClassTreeTitle.c_str());
    // The state and geographic trees' tabs are not in front at the start: their
    // trees are made after the first paint, or when their tab is chosen or what
    // they show comes first (the state tree's class nodes wait for it).
    m_pTreeBar->AddLatePage(m_strStateTreeTitle.c_str(), [this](CWnd* bar) { return MakeStateTree(bar); });
    m_pTreeBar->AddLatePage("地理信息", [this](CWnd* bar) { return MakeGisTree(bar); });
    m_pTreeBar->SetActivePage(0);
    DockControlBar(m_pTreeBar.get(), AFX_IDW_DOCKBAR_LEFT);
}

CWnd* CMainFrame::MakeStateTree(CWnd* bar) {
    if (m_treeState || m_bDestroying) return m_treeState.get();
    auto tree = std::make_unique<CCarStateTree>();
    if (!tree->Create(kCarTreeStyle, CRect(0, 0, 0, 0), bar, IDC_STATE_TREE)) {
        CLog::LogString(0, "CMainFrame the state tree was not made");
        return nullptr;
    }
    m_treeState = std::move(tree);
    for (const auto& [id, parent] : std::exchange(m_pendingStateNodes, {})) AddClassNode(1, id, parent);
    return m_treeState.get();
}

CCarStateTree* CMainFrame::StateTree() {
    if (!m_treeState && !m_bDestroying && m_pTreeBar && m_pTreeBar->GetSafeHwnd())
        m_pTreeBar->MakeLatePage(m_strStateTreeTitle.c_str());
    return m_treeState.get();
}

CWnd* CMainFrame::MakeGisTree(CWnd* bar) {
    if (m_treeGisInfo || m_bDestroying) return m_treeGisInfo.get();
    auto tree = std::make_unique<CGisInfoTree>();
    tree->SetSelection(GetGisSelection());
    if (!tree->Create(kGisTreeStyle, CRect(0, 0, 0, 0), bar, IDC_CLASS_TREE)) {
        CLog::LogString(0, "CMainFrame the geographic tree was not made");
        return nullptr;
    }
    tree->SetImageList(tree->GetTickImages(), TVSIL_NORMAL);
    m_treeGisInfo = std::move(tree);
    return m_treeGisInfo.get();
}

void CMainFrame::MakeCheckTree() {
    // The multi-select tree has no page of its own and is hidden at the start: made
    // after the first paint, or at once by its first class node or view.
    if (m_treeCheck || m_bDestroying || !GetSafeHwnd()) return;
    m_treeCheck = std::make_unique<CMultiMonitorTree>();
    if (m_treeCheck->Create(kGisTreeStyle & ~WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_CHECK_TREE))
        m_treeCheck->SetImageList(m_treeCheck->GetTickImages(), TVSIL_NORMAL);
    for (const auto& [id, parent] : std::exchange(m_pendingCheckNodes, {})) AddClassNode(2, id, parent);
}

bool CMainFrame::CountsOn() const {
    COrvekApp* app = COrvekApp::GetApp();
    return app && app->m_strCount == "1";
}

void CMainFrame::ClearTrees() {
    for (CTreeCtrl* tree : std::initializer_list<CTreeCtrl*>{m_treeClass.get(), m_treeState.get(), m_treeCheck.get()}) {
        if (tree && tree->GetSafeHwnd()) tree->DeleteAllItems();
    }
    if (m_treeClass) m_treeClass->ClearIndex();
    if (m_treeState) m_treeState->ClearIndex();
    m_mapClassItems.clear();
    m_mapStateClassItems.clear();
    m_mapCheckClassItems.clear();
    m_pendingCheckNodes.clear();
    m_pendingStateNodes.clear();
    m_listClassRoots.clear();
    m_listStateRoots.clear();
    m_mapStatePathItems.clear();
    m_mapStateNodes.clear();
    m_setClassParents.clear();
    m_hLastStateCarItem = nullptr;
}

// ---------------------------------------------------------------- class nodes

void CMainFrame::AddClassNode(int which, const std::string& id, const std::string& parent) {
    if (which == 2 && !m_treeCheck) {
        // The multi-select tree is hidden: its nodes wait for it, made after the first
        // paint or at once by whatever needs it (the class nodes of a login come
        // before the first paint, and the visible trees' nodes are all that paint shows).
        m_pendingCheckNodes.emplace_back(id, parent);
        return;
    }
    if (which == 1 && !m_treeState) {
        // So are the state tree's, until its tree is made.
        m_pendingStateNodes.emplace_back(id, parent);
        return;
    }
    CTreeCtrl* tree = which == 0 ? static_cast<CTreeCtrl*>(m_treeClass.get())
                      : which == 1 ? static_cast<CTreeCtrl*>(m_treeState.get())
                                   : static_cast<CTreeCtrl*>(m_treeCheck.get());
    std::map<std::string, HTREEITEM>& items = which == 0 ? m_mapClassItems : which == 1 ? m_mapStateClassItems : m_mapCheckClassItems;
    if (!tree || !tree->GetSafeHwnd()) return;
    std::string name;
    {
        CCarTableLock lock(m_SocketManager);
        auto it = m_SocketManager.m_mapClassName.find(id);
        if (it == m_SocketManager.m_mapClassName.end()) return;
        name = it->second;
    }
    const std::string text = which == 0 && CountsOn() ? CarTreeCountText(name, 0, 0) : name;
    HTREEITEM parentItem = TVI_ROOT;
    if (parent == "0") {
        if (which != 2) m_setClassParents.clear();
    } else {
        auto p = items.find(parent);
        if (p == items.end()) return;
        parentItem = p->second;
    }
    HTREEITEM item = which == 2 ? tree->InsertItem(text.c_str(), 0, 0, parentItem, TVI_LAST)
                                : tree->InsertItem(text.c_str(), parentItem, TVI_LAST);
    if (!item) return;
    items[id] = item;
    if (parent == "0") {
        // The search walks class paths from these.
        if (which == 0) m_listClassRoots.push_back(item);
        return;
    }
    if (m_setClassParents.insert(parent).second) tree->Invalidate();
}

LRESULT CMainFrame::OnAddClassNode(WPARAM wParam, LPARAM lParam) {
    const auto* id = reinterpret_cast<const std::string*>(wParam);
    const auto* parent = reinterpret_cast<const std::string*>(lParam);
    if (id && parent) AddClassNode(0, *id, *parent);
    return 0;
}

LRESULT CMainFrame::OnAddStateClassNode(WPARAM wParam, LPARAM lParam) {
    const auto* id = reinterpret_cast<const std::string*>(wParam);
    const auto* parent = reinterpret_cast<const std::string*>(lParam);
    if (id && parent) AddClassNode(1, *id, *parent);
    return 0;
}

LRESULT CMainFrame::OnAddCheckClassNode(WPARAM wParam, LPARAM lParam) {
    const auto* id = reinterpret_cast<const std::string*>(wParam);
    const auto* parent = reinterpret_cast<const std::string*>(lParam);
    if (id && parent) AddClassNode(2, *id, *parent);
    return 0;
}

// ---------------------------------------------------------------- the classification tree

LRESULT CMainFrame::OnTreeCall(WPARAM, LPARAM lParam) {
    auto* call = reinterpret_cast<TreeCall*>(lParam);
    if (!call) return 0;
    switch (call->kind) {
    case TreeCall::Insert: return reinterpret_cast<LRESULT>(InsertCarInStateTree(*call->label, *call->classKey));
    case TreeCall::Update:
        return reinterpret_cast<LRESULT>(UpdateCarInStateTree(*call->label, *call->classKey, *call->oldLabel));
    case TreeCall::Mark: SetTreeItemMark(call->item, call->mark); return 0;
    }
    return 0;
}

void* CMainFrame::InsertCarInStateTree(const std::string& label, const std::string& classKey) {
    if (!IsUiThread()) {
        if (m_bDestroying || !m_hWnd) return nullptr;
        TreeCall call{TreeCall::Insert, &label, &classKey, nullptr, nullptr, 0};
        return reinterpret_cast<void*>(::SendMessage(m_hWnd, WM_TREE_CALL, 0, reinterpret_cast<LPARAM>(&call)));
    }
    if (!m_treeClass || !m_treeClass->GetSafeHwnd()) return nullptr;
    auto node = m_mapClassItems.find(classKey);
    if (node == m_mapClassItems.end()) return nullptr;
    ++m_nTreeCarCount;
    m_treeClass->DeferRedraw();
    HTREEITEM item = m_treeClass->InsertItem(label.c_str(), node->second, TVI_LAST);
    if (!item) return nullptr;
    m_treeClass->IndexVehicle(label, item);
    if (CountsOn()) {
        const bool online = !IsOffline(label);
        for (HTREEITEM h = node->second; h; h = m_treeClass->GetParentItem(h)) {
            std::string name;
            int on = 0, total = 0;
            ReadCounts(m_treeClass->GetItemText(h), name, on, total);
            m_treeClass->SetItemText(h, CarTreeCountText(name, on + (online ? 1 : 0), total + 1).c_str());
        }
    }
    return item;
}

void* CMainFrame::UpdateCarInStateTree(const std::string& newLabel, const std::string& classKey,
                                       const std::string& oldLabel) {
    if (!IsUiThread()) {
        if (m_bDestroying || !m_hWnd) return nullptr;
        TreeCall call{TreeCall::Update, &newLabel, &classKey, &oldLabel, nullptr, 0};
        return reinterpret_cast<void*>(::SendMessage(m_hWnd, WM_TREE_CALL, 0, reinterpret_cast<LPARAM>(&call)));
    }
    if (!m_treeClass || !m_treeClass->GetSafeHwnd()) return nullptr;
    auto node = m_mapClassItems.find(classKey);
    if (node == m_mapClassItems.end()) return nullptr;
    // The index finds the item without walking the class's vehicles: a vehicle
    // directly under the class that still reads the plate answers at once.
    HTREEITEM item = m_treeClass->GetIndexedVehicle(oldLabel);
    if (!item || m_treeClass->GetParentItem(item) != node->second || m_treeClass->ItemHasChildren(item) ||
        Uncounted(m_treeClass->GetItemTextView(item)) != Uncounted(oldLabel)) {
        item = m_treeClass->FindVehicleItem(node->second, oldLabel);
        if (!item || m_treeClass->GetParentItem(item) != node->second)
            item = m_treeClass->FindChildItem(node->second, oldLabel);
    }
    if (!item) return nullptr;
    // The tree is drawn again a little later, once for many changes.
    m_treeClass->DeferRedraw();
    m_treeClass->SetItemText(item, newLabel.c_str());
    if (CountsOn() && StateLead(oldLabel) != StateLead(newLabel)) {
        const bool wasOffline = IsOffline(oldLabel), isOffline = IsOffline(newLabel);
        const int change = wasOffline && !isOffline ? 1 : !wasOffline && isOffline ? -1 : 0;
        for (HTREEITEM h = node->second; h && change; h = m_treeClass->GetParentItem(h)) {
            std::string name;
            int on = 0, total = 0;
            ReadCounts(m_treeClass->GetItemText(h), name, on, total);
            m_treeClass->SetItemText(h, CarTreeCountText(name, on + change, total).c_str());
        }
    }
    return item;
}

void CMainFrame::SetTreeItemMark(void* item, int mark) {
    if (!IsUiThread()) {
        if (m_bDestroying || !m_hWnd) return;
        TreeCall call{TreeCall::Mark, nullptr, nullptr, nullptr, item, mark};
        ::SendMessage(m_hWnd, WM_TREE_CALL, 0, reinterpret_cast<LPARAM>(&call));
        return;
    }
    if (mark != 0 && mark != 1) return;
    const COLORREF color = mark == 1 ? CCarClassTree::kKeyMonitorColor : 0;
    if (m_treeClass && item) m_treeClass->SetItemColor(static_cast<HTREEITEM>(item), color);
    if (m_treeState && m_hLastStateCarItem) m_treeState->SetItemColor(m_hLastStateCarItem, color);
    // Drawn again with the tree's other changes, a little later.
    if (m_treeClass && m_treeClass->GetSafeHwnd()) m_treeClass->DeferRedraw();
}

// ---------------------------------------------------------------- the state tree

std::vector<std::string> CMainFrame::HandOverPath(const std::string& state) const {
    return StateTreePath(m_SocketManager.m_listTreePath, state);
}

std::vector<std::string> CMainFrame::StateTreePath(const std::list<std::string>& handed, const std::string& state) {
    std::vector<std::string> path;
    FillStateTreePath(path, handed, state);
    return path;
}

void CMainFrame::FillStateTreePath(std::vector<std::string>& path, const std::list<std::string>& handed,
                                   const std::string& state) {
    // The link hands over its path as the state followed by the classes from the
    // vehicle's own class up to the top.
    if (handed.size() <= 1) {
        path.clear();
        return;
    }
    path.assign(handed.rbegin(), std::prev(handed.rend()));
    path.push_back(state);
}

namespace {

// The item the path leads to: the first name among the state roots (whole text),
// the others by the text before "("; null when a step finds nothing.
HTREEITEM WalkStatePath(CCarStateTree& tree, const std::vector<HTREEITEM>& roots, const std::vector<std::string>& path) {
    HTREEITEM current = nullptr;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i == 0) {
            for (HTREEITEM root : roots) {
                if (tree.GetItemText(root) == path[0]) {
                    current = root;
                    break;
                }
            }
        } else if (current) {
            current = tree.FindChildItem(current, path[i]);
        }
        if (!current) return nullptr;
    }
    return current;
}

// The vehicle item of the plate directly under the parent. Every vehicle filed in
// the state tree is in its plate index, so the index answers; the parent's
// vehicles are walked only when the indexed item lies elsewhere or the index lost
// the plate (the same plate in two classes, one of them deleted).
// `indexed` tells whether the index holds the item found.
HTREEITEM DirectChild(CCarStateTree& tree, HTREEITEM parent, const std::string& plate, bool* indexed = nullptr) {
    const std::string_view key = Uncounted(plate);
    HTREEITEM known = tree.GetIndexedVehicle(plate);
    if (indexed) *indexed = false;
    if (known && tree.GetParentItem(known) == parent && Uncounted(tree.GetItemTextView(known)) == key) {
        if (indexed) *indexed = true;
        return known;
    }
    // An item found by the walk is not the indexed one: that one lies elsewhere or
    // reads another plate.
    for (HTREEITEM h = tree.GetChildItem(parent ? parent : TVI_ROOT); h; h = tree.GetNextSiblingItem(h)) {
        if (Uncounted(tree.GetItemTextView(h)) == key) return h;
    }
    return nullptr;
}

}  // namespace

HTREEITEM CMainFrame::PlaceCarInStateTree(const std::vector<std::string>& path, const std::string& plate,
                                          HTREEITEM& stateNode, HTREEITEM knownStateNode, bool* inserted) {
    stateNode = nullptr;
    CCarStateTree* tree = StateTree();
    if (!tree || !tree->GetSafeHwnd()) return nullptr;
    tree->DeferRedraw();
    HTREEITEM current = knownStateNode;
    for (size_t i = 0; !knownStateNode && i < path.size(); ++i) {
        if (!tree->GetSafeHwnd()) return nullptr;
        const std::string& name = path[i];
        if (i == 0) {
            for (HTREEITEM root : m_listStateRoots) {
                if (tree->GetItemText(root) == name) {
                    current = root;
                    break;
                }
            }
            if (!current) {
                for (HTREEITEM root = tree->GetRootItem(); root; root = tree->GetNextSiblingItem(root)) {
                    if (CCarClassTree::StripCount(tree->GetItemText(root)) == name) {
                        current = root;
                        m_listStateRoots.push_back(root);
                        break;
                    }
                }
            }
            // Root classes come only from the server's class records.
            if (!current) return nullptr;
            continue;
        }
        HTREEITEM child = tree->FindChildItem(current, name);
        if (!child) {
            child = tree->InsertItem(name.c_str(), current, TVI_LAST);
            tree->Invalidate();
        }
        current = child;
    }
    const std::string text = IsMonitoredCar(plate) ? plate + "(**)" : plate;
    const std::string key = CCarClassTree::StripCount(plate);
    HTREEITEM item = nullptr;
    // Every vehicle filed here is in the tree's plate index: a plate it does not know
    // is not under the node, so a state node of many thousand vehicles is not walked
    // for each new one. Only vehicles lie under a state node.
    if (HTREEITEM known = tree->GetIndexedVehicle(plate)) {
        if (tree->GetParentItem(known) == current && !tree->ItemHasChildren(known) &&
            CCarClassTree::StripCount(tree->GetItemText(known)) == key) {
            item = known;
        } else {
            for (HTREEITEM h = tree->GetChildItem(current); h; h = tree->GetNextSiblingItem(h)) {
                if (!tree->ItemHasChildren(h) && CCarClassTree::StripCount(tree->GetItemText(h)) == key) {
                    item = h;
                    break;
                }
            }
        }
    }
    if (item) {
        tree->SetItemText(item, text.c_str());
    } else {
        item = tree->InsertItem(text.c_str(), current ? current : TVI_ROOT, TVI_LAST);
        if (!item) return nullptr;
        if (inserted) *inserted = true;
    }
    tree->IndexVehicle(plate, item);
    m_hLastStateCarItem = item;
    stateNode = path.empty() && !knownStateNode ? nullptr : current;
    return item;
}

void CMainFrame::FileCarInStateTree(const std::vector<std::string>& path, const std::string& plate) {
    HTREEITEM current = nullptr;
    if (!PlaceCarInStateTree(path, plate, current) || !current) return;
    CCarStateTree* tree = m_treeState.get();
    const std::string name = CCarClassTree::StripCount(tree->GetItemText(current));
    if (name.empty()) return;
    const int n = static_cast<int>(tree->GetChildCount(current));
    tree->SetItemText(current, (name + "(" + std::to_string(n) + ")").c_str());
    SendMessage(WM_UPDATE_CAR_COUNT, reinterpret_cast<WPARAM>(&name), 1);
}

HTREEITEM CMainFrame::KnownStateNode(const std::string& key) {
    if (key.empty() || !m_treeState) return nullptr;
    auto known = m_mapStateNodes.find(key);
    if (known == m_mapStateNodes.end()) return nullptr;
    // State nodes lie under a class: a node without a parent has gone.
    if (m_treeState->GetParentItem(known->second)) return known->second;
    m_mapStateNodes.erase(known);
    return nullptr;
}

LRESULT CMainFrame::OnTreeAddCars(WPARAM, LPARAM lParam) {
    if (const auto* batch = reinterpret_cast<const TreeCarBatch*>(lParam)) FileCarBatch(*batch);
    return 0;
}

LRESULT CMainFrame::OnTreeChangeCar(WPARAM, LPARAM lParam) {
    const auto* change = reinterpret_cast<const TreeCarChange*>(lParam);
    if (!change) return 0;
    // As the one-by-one calls do it: the class tree's text, the move out of the old
    // state node and into the new one, then the mark. The state nodes of known
    // paths are not walked to, and the status bar's total is shown once.
    void* item = UpdateCarInStateTree(change->label, change->classKey, change->oldLabel);
    CCarStateTree* tree = StateTree();
    if (!tree || !tree->GetSafeHwnd()) {
        CLog::LogString(0, "CMainFrame::DelCarInStateTree StateTree is NULL");
        SetTreeItemMark(item, change->mark);
        return 0;
    }
    StatePathKey(m_strStateKey, change->oldPath, change->oldState);
    HTREEITEM from = KnownStateNode(m_strStateKey);
    if (!from) {
        FillStateTreePath(m_changeOldPath, change->oldPath, change->oldState);
        from = WalkStatePath(*tree, m_listStateRoots, m_changeOldPath);
        if (from && !m_strStateKey.empty()) m_mapStateNodes[m_strStateKey] = from;
    }
    bool counted = DelCarUnderStateNode(from, change->plate, false) && from;
    if (!change->plate.empty() && tree->GetSafeHwnd()) {
        StatePathKey(m_strStateKey, change->path, change->state);
        HTREEITEM to = KnownStateNode(m_strStateKey), node = nullptr;
        HTREEITEM placed = nullptr;
        if (to) {
            placed = PlaceCarInStateTree({}, change->plate, node, to);
        } else {
            FillStateTreePath(m_changePath, change->path, change->state);
            placed = PlaceCarInStateTree(m_changePath, change->plate, node);
            if (node && !m_strStateKey.empty()) m_mapStateNodes[m_strStateKey] = node;
        }
        if (placed && node) {
            const std::string_view name = Uncounted(tree->GetItemTextView(node));
            if (!name.empty()) {
                m_strNodeName.assign(name);
                WriteNodeCount(m_strNodeText, m_strNodeName, static_cast<int>(tree->GetChildCount(node)));
                tree->SetItemText(node, m_strNodeText.c_str());
                CountStateCar(m_strNodeName, true);
                counted = true;
            }
        }
    }
    if (counted) ShowCarCounts();
    SetTreeItemMark(item, change->mark);
    return 0;
}

namespace {

// The number a state node's text ends in ("name(n)"); -1 when it ends otherwise.
int TrailingCount(const std::string& text) {
    const size_t open = text.rfind('(');
    if (open == std::string::npos || text.size() < open + 3 || text.back() != ')') return -1;
    int n = 0;
    for (size_t i = open + 1; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

}  // namespace

void CMainFrame::FileCarBatch(const TreeCarBatch& batch) {
    std::vector<HTREEITEM> classItems(batch.size(), nullptr), stateItems(batch.size(), nullptr);
    // The classification tree: the vehicles under their classes, then each class's
    // count and those of its ancestors written once.
    if (m_treeClass && m_treeClass->GetSafeHwnd()) {
        m_treeClass->DeferRedraw();
        std::map<HTREEITEM, std::pair<int, int>> added;  // class node -> online, total
        for (size_t i = 0; i < batch.size(); ++i) {
            auto node = m_mapClassItems.find(batch[i].classKey);
            if (node == m_mapClassItems.end()) continue;
            ++m_nTreeCarCount;
            HTREEITEM item = m_treeClass->InsertItem(batch[i].label.c_str(), node->second, TVI_LAST);
            if (!item) continue;
            classItems[i] = item;
            m_treeClass->IndexVehicle(batch[i].label, item);
            auto& count = added[node->second];
            count.first += IsOffline(batch[i].label) ? 0 : 1;
            ++count.second;
        }
        if (CountsOn()) {
            std::map<HTREEITEM, std::pair<int, int>> rolled;
            for (const auto& [node, count] : added) {
                for (HTREEITEM h = node; h; h = m_treeClass->GetParentItem(h)) {
                    rolled[h].first += count.first;
                    rolled[h].second += count.second;
                }
            }
            for (const auto& [h, count] : rolled) {
                std::string name;
                int on = 0, total = 0;
                ReadCounts(m_treeClass->GetItemText(h), name, on, total);
                m_treeClass->SetItemText(h, CarTreeCountText(name, on + count.first, total + count.second).c_str());
            }
        }
    }
    // The state tree: each vehicle under its state node, each node's "(n)" written once.
    struct Touched {
        HTREEITEM node;
        int before;  // the node's count before the batch (-1: count its children)
        int inserted;
    };
    std::vector<Touched> touched;
    std::map<HTREEITEM, size_t> touchedAt;
    // The state node of each path is walked to once (the frame keeps the nodes by
    // path); the class part of a path once per connection (class nodes of the state
    // tree go only with the whole tree).
    std::string key;
    for (size_t i = 0; i < batch.size(); ++i) {
        const TreeCarFiling& car = batch[i];
        if (car.plate.empty()) continue;
        CCarStateTree* tree = StateTree();
        if (!tree || !tree->GetSafeHwnd()) break;
        StatePathKey(key, car.path, car.state);
        const size_t classPart = key.empty() ? 0 : key.size() - car.state.size();
        HTREEITEM state = nullptr, knownNode = KnownStateNode(key);
        bool inserted = false;
        if (!knownNode && classPart) {
            // A class known: only its state node is looked for (or made).
            auto cls = m_mapStatePathItems.find(key.substr(0, classPart));
            if (cls != m_mapStatePathItems.end()) {
                knownNode = tree->FindChildItem(cls->second, car.state);
                if (!knownNode) {
                    knownNode = tree->InsertItem(car.state.c_str(), cls->second, TVI_LAST);
                    tree->Invalidate();
                }
            }
        }
        if (knownNode) {
            stateItems[i] = PlaceCarInStateTree({}, car.plate, state, knownNode, &inserted);
        } else {
            stateItems[i] = PlaceCarInStateTree(StateTreePath(car.path, car.state), car.plate, state, nullptr, &inserted);
            if (state && classPart) m_mapStatePathItems.emplace(key.substr(0, classPart), tree->GetParentItem(state));
        }
        if (state && !key.empty()) m_mapStateNodes[key] = state;
        if (!stateItems[i] || !state) continue;
        const std::string text = tree->GetItemText(state);
        auto at = touchedAt.find(state);
        if (at == touchedAt.end()) {
            // A node made for this vehicle holds only it.
            const bool fresh = text.find('(') == std::string::npos;
            at = touchedAt.emplace(state, touched.size()).first;
            touched.push_back({state, fresh ? 0 : TrailingCount(text), 0});
        }
        if (inserted) ++touched[at->second].inserted;
        const std::string name = CCarClassTree::StripCount(text);
        if (!name.empty()) CountStateCar(name, true);
    }
    if (CCarStateTree* tree = m_treeState.get(); tree && tree->GetSafeHwnd()) {
        for (const Touched& t : touched) {
            const std::string name = CCarClassTree::StripCount(tree->GetItemText(t.node));
            if (name.empty()) continue;
            int n = t.before >= 0 ? t.before + t.inserted : 0;
            if (t.before < 0) {
                for (HTREEITEM h = tree->GetChildItem(t.node); h; h = tree->GetNextSiblingItem(h)) ++n;
            }
            tree->SetItemText(t.node, (name + "(" + std::to_string(n) + ")").c_str());
        }
    }
    // Key vehicles in both trees.
    bool marked = false;
    for (size_t i = 0; i < batch.size(); ++i) {
        if (batch[i].mark != 1) continue;
        if (m_treeClass && classItems[i]) m_treeClass->SetItemColor(classItems[i], CCarClassTree::kKeyMonitorColor);
        if (m_treeState && stateItems[i]) m_treeState->SetItemColor(stateItems[i], CCarClassTree::kKeyMonitorColor);
        marked = true;
    }
    if (marked && m_treeClass && m_treeClass->GetSafeHwnd()) m_treeClass->Invalidate();
    ShowCarCounts();
}


BOOL CMainFrame::DelCarInStateTree(const std::vector<std::string>& path, const std::string& plate) {
    CCarStateTree* tree = StateTree();
    if (!tree || !tree->GetSafeHwnd()) {
        CLog::LogString(0, "CMainFrame::DelCarInStateTree StateTree is NULL");
        return FALSE;
    }
    return DelCarUnderStateNode(WalkStatePath(*tree, m_listStateRoots, path), plate, true);
}

BOOL CMainFrame::DelCarUnderStateNode(HTREEITEM state, const std::string& plate, bool showCount) {
    CCarStateTree* tree = StateTree();
    if (!tree || !tree->GetSafeHwnd()) return FALSE;
    bool indexed = false;
    HTREEITEM item = DirectChild(*tree, state, plate, &indexed);
    if (!item) return FALSE;
    // The node's text is read before anything changes: "name(n)".
    const std::string_view stateText = state ? tree->GetItemTextView(state) : std::string_view();
    const size_t open = stateText.find('(');
    const int n = open != std::string_view::npos && open >= 1 && open + 1 < stateText.size()
                      ? std::atoi(stateText.data() + open + 1)
                      : 0;
    m_strNodeName.assign(Uncounted(stateText));
    tree->DeferRedraw();
    if (!tree->DeleteItem(item)) return FALSE;
    // Another item of the same plate keeps its entry.
    if (indexed) tree->UnindexVehicle(plate);
    if (item == m_hLastStateCarItem) m_hLastStateCarItem = nullptr;
    if (!state) return TRUE;
    if (n == 1) {
        tree->DeleteItem(state);
    } else {
        WriteNodeCount(m_strNodeText, m_strNodeName, n - 1);
        tree->SetItemText(state, m_strNodeText.c_str());
    }
    if (showCount) {
        const std::string name = m_strNodeName;
        SendMessage(WM_UPDATE_CAR_COUNT, reinterpret_cast<WPARAM>(&name), 0);
    } else {
        CountStateCar(m_strNodeName, false);
    }
    return TRUE;
}

BOOL CMainFrame::SetCarTextInStateTree(const std::vector<std::string>& path, const std::string& plate,
                                       const std::string& text) {
    CCarStateTree* tree = StateTree();
    if (!tree || !tree->GetSafeHwnd()) {
        CLog::LogString(0, "CMainFrame::DelCarInStateTree StateTree is NULL");
        return FALSE;
    }
    HTREEITEM item = DirectChild(*tree, WalkStatePath(*tree, m_listStateRoots, path), plate);
    return item && tree->SetItemText(item, text.c_str());
}

// ---------------------------------------------------------------- key monitoring

namespace {

// The state-tree path of a classification-tree vehicle: its ancestors from the top
// down, then its state (the text between "(" and ")").
std::vector<std::string> KeyMonitorPath(CCarClassTree& tree, HTREEITEM item, const std::string& text) {
    std::vector<std::string> path;
    for (HTREEITEM up = tree.GetParentItem(item); up; up = tree.GetParentItem(up))
        path.insert(path.begin(), CCarClassTree::StripCount(tree.GetItemText(up)));
    const size_t open = text.find('(');
    const size_t close = open == std::string::npos ? std::string::npos : text.find(')', open);
    if (open != std::string::npos && open > 0 && close != std::string::npos)
        path.push_back(text.substr(open + 1, close - open - 1));
    return path;
}

}  // namespace

void CMainFrame::OnKeyMonitorOn() {
    if (!m_treeClass || !m_treeClass->GetSafeHwnd()) return;
    HTREEITEM item = m_treeClass->GetSelectedItem();
    if (!item) return;
    const std::string text = m_treeClass->GetItemText(item);
    const std::string plate = CCarClassTree::StripCount(text);
    if (plate.empty()) return;
    if (COrvekApp* app = COrvekApp::GetApp()) app->m_arrMonitorList.push_back(plate);
    m_treeClass->SetItemText(item, (text + "**").c_str());
    SetCarTextInStateTree(KeyMonitorPath(*m_treeClass, item, text), plate, plate + "(**)");
}

void CMainFrame::OnKeyMonitorOff() {
    if (!m_treeClass || !m_treeClass->GetSafeHwnd()) return;
    HTREEITEM item = m_treeClass->GetSelectedItem();
    if (!item) return;
    const std::string text = m_treeClass->GetItemText(item);
    const size_t mark = text.find("**");
    if (mark == std::string::npos || mark == 0) return;
    const std::string cut = text.substr(0, mark);
    const std::string plate = CCarClassTree::StripCount(cut);
    if (COrvekApp* app = COrvekApp::GetApp()) {
        auto& list = app->m_arrMonitorList;
        list.erase(std::remove(list.begin(), list.end(), plate), list.end());
    }
    m_treeClass->SetItemText(item, cut.c_str());
    SetCarTextInStateTree(KeyMonitorPath(*m_treeClass, item, cut), plate, plate);
}

void CMainFrame::OnUpdateKeyMonitor(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---------------------------------------------------------------- geographic information

void CMainFrame::StopTreeWorkersFinished() {
    // Only finished workers are joined here, so the interface never waits on one.
    if (m_gisThread.joinable() && !m_bGisRunning) m_gisThread.join();
}

void CMainFrame::StartGisInfoThread() {
    COrvekApp* app = COrvekApp::GetApp();
    // Without a geographic-information service there is nothing to read.
    if (!app || app->m_strGisInfoUrl.empty()) return;
    StopTreeWorkersFinished();
    if (m_gisThread.joinable()) return;  // the last connection's reading is still under way
    const HWND wnd = m_hWnd;
    m_bGisRunning = true;
    m_gisThread = std::thread([this, app, wnd] {
        RunningFlag running{m_bGisRunning};
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!::IsWindow(wnd) || !app->GetGisInfoLastTime()) return;
        CGeoDataUpdater names;
        names.m_strAppPath = app->m_strAppPath;
        names.m_strGeoFolder = app->m_strGeoFolder;
        names.m_strUserName = app->m_strUserName;
        // The user name and the file name come from outside: only plain names.
        if (!CGeoDataUpdater::IsPlainName(app->m_strUserName) || !CGeoDataUpdater::IsPlainName(app->m_strGeoInfoFileName))
            return;
        auto data = std::make_shared<CGisInfoData>();
        data->Load(paths::Join(names.GetUserFolder(), app->m_strGeoInfoFileName));
        if (::IsWindow(wnd)) PostMessageKeep(wnd, WM_GISINFO_READ, 0, reinterpret_cast<LPARAM>(data.get()), data);
    });
}

void CMainFrame::StopTreeWorkers() {
    // Each worker's requests have time-outs, so these joins are bounded.
    for (std::thread* t : {&m_gisThread, &m_globalEyeThread, &m_areaThread}) {
        if (t->joinable()) t->join();
    }
}

LRESULT CMainFrame::OnGisInfoRead(WPARAM, LPARAM lParam) {
    auto* data = reinterpret_cast<CGisInfoData*>(lParam);
    if (!data) return 0;
    m_pGisInfo = data->shared_from_this();
    if (m_pGisInfo->m_bGisInfoLoaded) m_pGisInfo->FillLayers(*GetGisLayerData());
    FillLineClassTree();
    return 0;
}

void CMainFrame::FillLineClassTree() {
    if (m_bBusLinesLoaded) return;
    m_bBusLinesLoaded = 1;
    // The lines that come before the tree was made make it.
    if (!m_treeGisInfo && m_pGisInfo && m_pGisInfo->m_bGisInfoLoaded && m_pTreeBar && m_pTreeBar->GetSafeHwnd())
        m_pTreeBar->MakeLatePages();
    if (!m_pGisInfo || !m_pGisInfo->m_bGisInfoLoaded || !m_treeGisInfo || !m_treeGisInfo->GetSafeHwnd()) return;
    std::weak_ptr<CGisInfoData> names = m_pGisInfo;
    m_treeGisInfo->SetNameLookup([names](const std::string& type, const std::string& key) {
        auto data = names.lock();
        return data ? data->NameOf(type, key) : std::string();
    });
    m_treeGisInfo->DeleteAllItems();
    for (const TiXmlElement* element : m_pGisInfo->ClassElements()) {
        if (!m_treeGisInfo->GetSafeHwnd()) break;
        m_treeGisInfo->LoadClassTree(element, nullptr);
    }
    if (HTREEITEM root = m_treeGisInfo->GetRootItem()) m_treeGisInfo->Expand(root, TVE_EXPAND);
}

// ---------------------------------------------------------------- downloads

void CMainFrame::DownloadGlobalEyeFile(const std::string& url) {
    if (url.empty() || !m_hWnd) return;
    if (m_globalEyeThread.joinable()) {
        if (m_bGlobalEyeRunning) return;  // the last one is still under way
        m_globalEyeThread.join();
    }
    const std::string path = paths::Join(paths::ProgramFolder(), "GlobalEye.xml");
    const HWND wnd = m_hWnd;
    m_bGlobalEyeRunning = true;
    m_globalEyeThread = std::thread([this, url, path, wnd] {
        RunningFlag running{m_bGlobalEyeRunning};
        const bool ok = CAreaData::DownloadGlobalEye(url, path);
        if (::IsWindow(wnd)) ::PostMessage(wnd, WM_DOWNLOAD_DONE, 1, ok ? 1 : 0);
    });
}

void CMainFrame::DownloadAreaData(const std::string& url) {
    if (url.empty() || !m_hWnd) return;
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    if (m_areaThread.joinable()) {
        if (m_bAreaRunning) return;
        m_areaThread.join();
    }
    // The client token is provisioned in the settings, never built in.
    const std::string token = GetPrivateProfileStdString("AreaDataFlag", "Token", "",
                                                         paths::Join(paths::ProgramFolder(), "config.dat"));
    const std::string code = app->m_strAreaDataCode, version = app->m_strAreaDataVersion;
    const std::string user = app->m_strUserName, password = app->m_strPassword;
    const HWND wnd = m_hWnd;
    m_bAreaRunning = true;
    m_areaThread = std::thread([=, this] {
        RunningFlag running{m_bAreaRunning};
        auto data = std::make_shared<CAreaData>();
        const bool ok = data->Download(url, code, version, user, password, token);
        if (!::IsWindow(wnd)) return;
        if (ok) PostMessageKeep(wnd, WM_DOWNLOAD_DONE, 2, reinterpret_cast<LPARAM>(data.get()), data);
        else ::PostMessage(wnd, WM_DOWNLOAD_DONE, 2, 0);
    });
}

LRESULT CMainFrame::OnDownloadDone(WPARAM wParam, LPARAM lParam) {
    if (m_bDestroying) return 0;
    if (wParam == 1) {
        if (!lParam) MessageBox(CAreaData::kGlobalEyeFailText, CAreaData::kCaption, MB_OK);
        return 0;
    }
    auto* data = reinterpret_cast<CAreaData*>(lParam);
    if (!data) {
        MessageBox(CAreaData::kAreaFailText, CAreaData::kCaption, MB_OK);
        return 0;
    }
    // A new download replaces what an earlier login fetched.
    m_listAreaCircles = std::move(data->m_listAreaCircles);
    m_listAreaShapes = std::move(data->m_listAreaShapes);
    // The multi-vehicle map draws them from the layer data.
    CGisLayerData& layers = *GetGisLayerData();
    layers.m_vecPolygonAreas.clear();
    for (const std::vector<AreaPoint>& shape : m_listAreaShapes) {
        auto& polygon = layers.m_vecPolygonAreas.emplace_back();
        for (const AreaPoint& p : shape) polygon.emplace_back(p.longitude, p.latitude);
    }
    layers.m_vecCircleAreas.clear();
    for (const AreaCircle& c : m_listAreaCircles) layers.m_vecCircleAreas.push_back({c.radius, c.longitude, c.latitude});
    return 0;
}
