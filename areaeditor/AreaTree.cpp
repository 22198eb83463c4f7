#include "AreaTree.h"

#include "AreaMapWindow.h"
#include "AreaSet.h"
#include "Edit.h"
#include "GbkText.h"
#include "PandrelIds.h"
#include "RuleTree.h"
#include "VehicleRuleSet.h"
#include "WinApp.h"

using namespace pandrel;

namespace {
constexpr UINT WM_EDIT_AGAIN = WM_APP + 0x35;

// A label without the mark of a deleted shape: an item keeps its place when the mark
// comes or goes. Only that mark is taken off; a name of the user's own may hold a
// bracket ("A(1)" and "A(2)" are two areas, not one).
std::string BaseOf(const std::string& text) {
    static const std::string kDeleted = "(删除)";
    if (text.size() > kDeleted.size() && text.compare(text.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        return text.substr(0, text.size() - kDeleted.size());
    return text;
}
}  // namespace

IMPLEMENT_DYNAMIC(CAreaTree, CHighlightTree)

BEGIN_MESSAGE_MAP(CAreaTree, CHighlightTree)
ON_WM_RBUTTONDOWN()
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT(TVN_BEGINLABELEDIT, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(TVN_ENDLABELEDIT, OnEndLabelEdit)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
ON_NOTIFY_REFLECT(TVN_KEYDOWN, OnKeyDownNotify)
ON_COMMAND(ID_AREA_RENAME, OnRename)
ON_COMMAND(ID_AREA_DELETE, OnDelete)
ON_COMMAND(ID_AREA_ADD, OnAddArea)
ON_COMMAND(ID_AREA_RESTORE, OnRestore)
ON_COMMAND(ID_AREA_QUERY, OnQuery)
ON_MESSAGE(WM_EDIT_AGAIN, OnEditAgain)
END_MESSAGE_MAP()

HTREEITEM CAreaTree::FindOrInsertChild(const std::string& text, HTREEITEM parent) {
    const std::string base = BaseOf(text);
    for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
        if (BaseOf(GetItemText(child)) != base) continue;
        SetItemText(child, text.c_str());
        return child;
    }
    return InsertItem(text.c_str(), parent, TVI_LAST);
}

void CAreaTree::RefreshTree() {
    if (!m_pAreaSet) return;
    HTREEITEM root = GetRootItem();
    if (!root) root = InsertItem("区域路线");
    m_mapNameItems.clear();
    for (const auto& [name, area] : m_pAreaSet->GetAreas()) {
        if (area->m_nDeleted) continue;
        HTREEITEM item = FindOrInsertChild(area->GetName(), root);
        m_mapNameItems[area->GetName()] = item;
        for (const auto& [shapeName, shape] : area->GetShapes())
            FindOrInsertChild(shape->m_strName + (shape->m_nDeleted ? "(删除)" : ""), item);
    }
    Expand(root, TVE_EXPAND);
}

int CAreaTree::PopupFor(HTREEITEM item) const {
    if (!item) return -1;
    int position = kPopupArea;
    // Only a deleted shape's mark offers the restore: a name the service gave may hold
    // the word itself.
    const std::string text = GetItemText(item);
    if (BaseOf(text) != text) position = kPopupAreaRestore;
    if (item == GetRootItem()) position = kPopupAreaRoot;
    return position;
}

void CAreaTree::OnRButtonDown(UINT, CPoint point) { ShowItemMenu(HitTest(point), point); }

void CAreaTree::ShowItemMenu(HTREEITEM item, CPoint client) {
    m_hMenuItem = item;
    if (!m_hMenuItem) return;
    m_strMenuText = GetItemText(m_hMenuItem);
    TrackPopup(PopupFor(m_hMenuItem), client);
}

void CAreaTree::OnClick(NMHDR*, LRESULT* pResult) {
    CPoint point;
    GetCursorPos(&point);
    ScreenToClient(&point);
    m_hMenuItem = HitTest(point);
    *pResult = 0;
}

void CAreaTree::OnRename() {
    SetFocus();
    if (m_hMenuItem) EditLabel(m_hMenuItem);
}

void CAreaTree::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    // The item edited is the one the edit opened on: F2 opens it on the item the
    // arrows reached, which need not be the one clicked or given the menu last.
    auto* info = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    HTREEITEM item = info->item.hItem ? info->item.hItem : (m_hMenuItem ? m_hMenuItem : GetSelectedItem());
    // The root is no area, and a deleted shape is only restored: their labels stay.
    const std::string label = item ? GetItemText(item) : std::string();
    if (!item || item == GetRootItem() || BaseOf(label) != label) {
        *pResult = TRUE;
        return;
    }
    m_hMenuItem = item;
    m_strOldLabel = label;
    if (CEdit* edit = GetEditControl()) edit->LimitText(kMaxLabel);
    *pResult = 0;
}

void CAreaTree::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    // The control never takes the text itself: the label is the one ApplyLabel sets.
    *pResult = 0;
    if (info->item.pszText == nullptr) {
        ClearHighlights();
        return;
    }
    ApplyLabel(info->item.pszText);
}

BOOL CAreaTree::ApplyLabel(const std::string& typed) {
    ClearHighlights();
    if (!m_hMenuItem) return FALSE;
    // Labels longer than the edit field takes are cut there, as the field would.
    std::string text = typed;
    if (text.size() > std::size_t(kMaxLabel)) {
        std::size_t cut = 0;
        while (cut < text.size()) {
            const std::size_t step = (static_cast<unsigned char>(text[cut]) >= 0x81 && cut + 1 < text.size()) ? 2 : 1;
            if (cut + step > std::size_t(kMaxLabel)) break;
            cut += step;
        }
        text.resize(cut);
    }
    // A refused name is said, and the label is edited again.
    auto refuse = [this](const char* why) {
        AfxMessageBox(why);
        EditAgain();
        return FALSE;
    };
    if (text.empty()) return refuse("名称不能为空，请重新输入!");
    if (text.find("删除") != std::string::npos) return refuse("名称不能含有删除字样，请重新输入!");
    HTREEITEM parent = GetParentItem(m_hMenuItem);
    if (GetItemText(m_hMenuItem) == text) return TRUE;
    // The model looks names up without regard to case: "abc" beside "ABC" would
    // stand for the other one's shapes. A deleted shape keeps its name too.
    for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child))
        if (child != m_hMenuItem && gbk::EqualsNoCase(BaseOf(GetItemText(child)), text))
            return refuse("该名称已存在，请重新输入!");
    if (!m_pAreaSet) return FALSE;
    // A deleted area, which the tree no longer shows, keeps its name until the save.
    if (parent == GetRootItem()) {
        if (!m_pAreaSet->RenameArea(m_strOldLabel, text)) return refuse("该名称已存在，请重新输入!");
        if (m_pRuleSet) m_pRuleSet->RenameAreaInRules(text, m_strOldLabel);
        if (m_pRuleTree) m_pRuleTree->RenameAreaItems(text, m_strOldLabel);
        m_mapNameItems.erase(m_strOldLabel);
        m_mapNameItems[text] = m_hMenuItem;
    } else if (!m_pAreaSet->RenameShape(GetItemText(parent), m_strOldLabel, text)) {
        return refuse("该名称已存在，请重新输入!");
    }
    SetItemText(m_hMenuItem, text.c_str());
    m_pAreaSet->SetModified(true);
    m_strOldLabel = text;
    return TRUE;
}

void CAreaTree::EditAgain() {
    if (GetSafeHwnd()) PostMessage(WM_EDIT_AGAIN, 0, 0);
}

LRESULT CAreaTree::OnEditAgain(WPARAM, LPARAM) {
    if (m_hMenuItem) EditLabel(m_hMenuItem);
    return 0;
}

void CAreaTree::Changed() {
    if (m_pAreaSet) m_pAreaSet->SetModified(true);
    if (m_pMap) m_pMap->Invalidate();
}

void CAreaTree::OnDelete() {
    if (!m_pAreaSet || !m_hMenuItem) return;
    const std::string name = m_strMenuText;
    HTREEITEM parent = GetParentItem(m_hMenuItem);
    if (parent == GetRootItem()) {
        if (m_pRuleSet) {
            if (CVehicleRule* rule = m_pRuleSet->FindRuleUsingArea(name)) {
                const std::string text = "该区域已经被\"" + rule->GetName() + "\"使用,请先修改规则后再删除!";
                MessageBox(text.c_str(), "删除区域", MB_OK);
                return;
            }
        }
        if (MessageBox("确定需要删除该区域吗?", "删除区域", MB_YESNO) != IDYES) return;
        if (m_pRuleSet) m_pRuleSet->RemoveAreaFromRules(name);
        DeleteItem(m_hMenuItem);
        m_mapNameItems.erase(name);
        m_hMenuItem = nullptr;
        m_pAreaSet->DeleteArea(name);
    } else if (parent) {
        m_pAreaSet->DeleteShape(GetItemText(parent), name);
        RefreshTree();
    }
    Changed();
}

void CAreaTree::OnRestore() {
    if (!m_pAreaSet || !m_hMenuItem) return;
    const std::size_t mark = m_strMenuText.find("(删除");
    const std::string name = mark == std::string::npos ? m_strMenuText : m_strMenuText.substr(0, mark);
    HTREEITEM parent = GetParentItem(m_hMenuItem);
    if (parent == GetRootItem()) m_pAreaSet->RestoreArea(name);
    else if (parent) m_pAreaSet->RestoreShape(GetItemText(parent), name);
    RefreshTree();
    Changed();
}

void CAreaTree::OnAddArea() {
    if (!m_pAreaSet) return;
    m_pAreaSet->NewArea();
    RefreshTree();
    Changed();
}

void CAreaTree::SelectItem(HTREEITEM item) {
    if (item && item != GetRootItem() && m_pAreaSet) {
        HTREEITEM parent = GetParentItem(item);
        Vertex at;
        if (parent == GetRootItem()) {
            at = m_pAreaSet->SelectArea(GetItemText(item));
        } else {
            const std::string label = GetItemText(item);
            const std::size_t mark = label.find("(删除");
            at = m_pAreaSet->SelectShape(GetItemText(parent), mark == std::string::npos ? label : label.substr(0, mark));
        }
        if (at.x != 0 && at.y != 0 && m_fnCentre) m_fnCentre(at.x / 360000.0, at.y / 360000.0);
    }
    if (m_pMap) m_pMap->Invalidate();
}

void CAreaTree::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    SelectItem(reinterpret_cast<NMTREEVIEW*>(pNMHDR)->itemNew.hItem);
    *pResult = 0;
}

void CAreaTree::OnKeyDownNotify(NMHDR*, LRESULT* pResult) { *pResult = 0; }

void CAreaTree::OnQuery() { RunQuery(IDD_QUERY_AREA, m_mapNameItems); }
