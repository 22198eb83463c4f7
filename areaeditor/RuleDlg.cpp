/*
 * Edits one vehicle rule: opening fills the combos and the candidate trees and loads the rule, and
 * OK checks the input before writing it to the rule and the rule tree. Vehicles and areas are
 * chosen by moving items between a candidate tree and its chosen tree, so the leaves of the chosen
 * trees are the selection. The other values live in members that UpdateData exchanges with the
 * controls. The cycle determines the list of check days, so it has to be settled before stored
 * ticks are applied.
 */
#include "RuleDlg.h"

#include "AreaRuleData.h"
#include "Button.h"
#include "ComboBox.h"
#include "DateTimeCtrl.h"
#include "RuleTree.h"
#include "GbkText.h"
#include "TreeCtrl.h"
#include "VehicleRule.h"
#include "WinApp.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <vector>

BEGIN_MESSAGE_MAP(CRuleDlg, CDialog)
ON_CBN_SELCHANGE(CRuleDlg::IDC_CYCLE, OnCycleChange)
ON_CBN_SELCHANGE(CRuleDlg::IDC_TYPE, OnTypeChange)
ON_BN_CLICKED(CRuleDlg::IDC_IN_AREA, OnInArea)
ON_BN_CLICKED(CRuleDlg::IDC_OUT_AREA, OnOutArea)
ON_NOTIFY_RANGE(NM_DBLCLK, CRuleDlg::IDC_CHOSEN_VEHICLES, CRuleDlg::IDC_CHOSEN_AREAS, OnTreeDblClk)
END_MESSAGE_MAP()

namespace {

// The local time zone decides which day it is; the time of day is dropped.
std::string Date(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return StrFormat("%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Text of blanks alone comes back empty, so the checks in OnOK refuse it like a missing entry.
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The time of day of now, put on another day.
std::time_t OnDay(std::tm day) {
    std::time_t now = std::time(nullptr);
    std::tm n{};
    localtime_r(&now, &n);
    day.tm_hour = n.tm_hour, day.tm_min = n.tm_min, day.tm_sec = n.tm_sec;
    // With -1 mktime works out daylight saving for the new day itself. It also normalises tm_mday,
    // so day 0 or -3 lands in the previous month, which the search for Monday in OnCycleChange
    // relies on.
    day.tm_isdst = -1;
    return std::mktime(&day);
}

void Fill(CComboBox* combo, const std::vector<std::string>& items) {
    if (!combo) return;
    combo->ResetContent();
    for (const std::string& item : items) combo->AddString(item.c_str());
}

// Looks at direct children only and gives the first exact match, or null.
HTREEITEM ChildWithText(CTreeCtrl& tree, HTREEITEM parent, const std::string& text) {
    for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child))
        if (tree.GetItemText(child) == text) return child;
    return nullptr;
}

// Copies what lies below source but not source itself; the caller must already have its
// counterpart in target.
void CopySubtree(CTreeCtrl& from, HTREEITEM source, CTreeCtrl& to, HTREEITEM target) {
    for (HTREEITEM child = from.GetChildItem(source); child; child = from.GetNextSiblingItem(child)) {
        HTREEITEM copy = to.InsertItem(from.GetItemText(child).c_str(), target);
        to.SortChildren(target);
        to.Expand(target, TVE_EXPAND);
        CopySubtree(from, child, to, copy);
    }
}

}  // namespace

CRuleDlg::CRuleDlg() : CDialog(406) {
    m_tStart = std::time(nullptr);
    // 2592000 seconds are 30 days of 86400, the validity a new rule starts with.
    m_tEnd = m_tStart + 2592000;
}

CTreeCtrl* CRuleDlg::Tree(UINT id) { return dynamic_cast<CTreeCtrl*>(GetDlgItem(int(id))); }

void CRuleDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_CBIndex(pDX, IDC_TYPE, m_nType);
    DDX_CBIndex(pDX, IDC_STATUS, m_nStatus);
    DDX_Text(pDX, IDC_REMARK, m_strRemark);
    DDX_CBString(pDX, IDC_CYCLE, m_strCycle);
    DDX_CBIndex(pDX, IDC_START_HOUR, m_nStartHour);
    DDX_CBIndex(pDX, IDC_START_MINUTE, m_nStartMinute);
    DDX_CBIndex(pDX, IDC_END_HOUR, m_nEndHour);
    DDX_CBIndex(pDX, IDC_END_MINUTE, m_nEndMinute);
    const std::pair<UINT, std::time_t*> pickers[] = {
        {IDC_START_DATE, &m_tStart}, {IDC_END_DATE, &m_tEnd}, {IDC_FIRST_DAY, &m_tFirstDay}};
    // The pickers follow the direction of the exchange above: saving reads them into the members,
    // otherwise the members are shown.
    for (auto [id, value] : pickers) {
        auto* picker = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(int(id)));
        if (!picker) continue;
        if (pDX->m_bSaveAndValidate) picker->GetTime(*value);
        else picker->SetTime(*value);
    }
}

BOOL CRuleDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The chosen trees need their roots before the candidates are filled, because filling already
    // moves the rule's own vehicles and areas across and MoveItem builds under the target's root.
    if (CTreeCtrl* t = Tree(IDC_CHOSEN_VEHICLES)) t->InsertItem("已选车辆");
    if (CTreeCtrl* t = Tree(IDC_CHOSEN_AREAS)) t->InsertItem("已选区域");
    FillVehicleCandidates();
    FillAreaCandidates();
    std::vector<std::string> hours, minutes, cycles = {"周", "月", "每天"};
    // Entries stand in numeric order from 0, so the combo index exchanged in DoDataExchange is
    // itself the hour or minute.
    for (int i = 0; i < 24; ++i) hours.push_back(StrFormat("%02d", i));
    for (int i = 0; i < 60; ++i) minutes.push_back(StrFormat("%02d", i));
    for (int i = 2; i <= 18; ++i) cycles.push_back(StrFormat("%d天", i));
    Fill(dynamic_cast<CComboBox*>(GetDlgItem(IDC_START_HOUR)), hours);
    Fill(dynamic_cast<CComboBox*>(GetDlgItem(IDC_END_HOUR)), hours);
    Fill(dynamic_cast<CComboBox*>(GetDlgItem(IDC_START_MINUTE)), minutes);
    Fill(dynamic_cast<CComboBox*>(GetDlgItem(IDC_END_MINUTE)), minutes);
    Fill(dynamic_cast<CComboBox*>(GetDlgItem(IDC_TYPE)), {"时间", "区域", "加油站", "修理厂", "停车位置"});
    Fill(dynamic_cast<CComboBox*>(GetDlgItem(IDC_STATUS)), {"编辑", "使用"});
    Fill(dynamic_cast<CComboBox*>(GetDlgItem(IDC_CYCLE)), cycles);
    if (m_pRule) {
        m_nType = m_pRule->m_nRuleType;
        m_nStatus = m_pRule->m_nRuleStatus;
        m_strRemark = m_pRule->m_strRuleRemark;
        m_nInOut = m_pRule->m_nInArea;
        m_strName = m_pRule->GetName();
    }
    ShowInOut();
    // A rule without a name counts as new: it keeps the default dates and times and takes only the
    // plain fields above.
    if (m_pRule && !m_pRule->GetName().empty()) {
        m_tStart = ParseRuleDate(m_pRule->m_strExpStartDay);
        m_tEnd = ParseRuleDate(m_pRule->m_strExpEndDay);
        // Clamping keeps the index within the 24 hours and 60 minutes the combos hold, whatever
        // the stored text parses to.
        m_nStartHour = std::clamp(ParseRuleHour(m_pRule->m_strStartTime), 0, 23);
        m_nStartMinute = std::clamp(ParseRuleMinute(m_pRule->m_strStartTime), 0, 59);
        m_nEndHour = std::clamp(ParseRuleHour(m_pRule->m_strEndTime), 0, 23);
        m_nEndMinute = std::clamp(ParseRuleMinute(m_pRule->m_strEndTime), 0, 59);
        m_nCycle = m_pRule->m_nRuleCycle;
        m_strCycle = m_nCycle == CVehicleRule::kCycleEveryDay ? "每天"
                     : m_nCycle == CVehicleRule::kCycleWeek   ? "周"
                     : m_nCycle == CVehicleRule::kCycleMonth  ? "月"
                                                              : std::to_string(m_nCycle);
        // OnCycleChange begins by reading the controls, so the loaded members must be shown first
        // or they would be overwritten.
        UpdateData(FALSE);
        // SelectString matches the beginning of an entry, so a cycle of 5 finds "5天" by the text
        // "5".
        if (auto* cycle = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CYCLE))) cycle->SelectString(-1, m_strCycle.c_str());
        OnCycleChange();
        // The first day and the ticks come after OnCycleChange, which sets the first day afresh
        // and rebuilds the day list without ticks.
        m_tFirstDay = ParseRuleDate(m_pRule->m_strCycleStartDay);
        SetCheckDays(m_pRule->m_strCheckDay);
        UpdateData(FALSE);
    } else {
        UpdateData(FALSE);
        OnCycleChange();
    }
    // Depends on m_nType, so it runs once the rule's type is loaded.
    EnableAreas();
    return TRUE;
}

// Builds nested groups from each vehicle's type names: types A and B put the plate under root, A,
// B. Plates the rule already lists go on to the chosen tree.
void CRuleDlg::FillVehicleCandidates() {
    CTreeCtrl* tree = Tree(IDC_VEHICLES);
    if (!tree) return;
    tree->DeleteAllItems();
    HTREEITEM root = tree->InsertItem("待选车辆");
    if (!m_pData) return;
    for (const auto& [id, vehicle] : m_pData->GetVehicleSet().GetVehicles()) {
        HTREEITEM group = root;
        for (const std::string& name : vehicle->m_vehicleTypes) {
            HTREEITEM child = ChildWithText(*tree, group, name);
            if (!child) child = tree->InsertItem(name.c_str(), group);
            tree->SortChildren(group);
            tree->Expand(group, TVE_EXPAND);
            group = child;
        }
        // A plate two vehicles carry is offered once, so a rule never lists it twice.
        if (ChildWithText(*tree, group, vehicle->m_strVehicleLicense)) continue;
        HTREEITEM plate = tree->InsertItem(vehicle->m_strVehicleLicense.c_str(), group);
        // Sorted before a move, which may take the group away with its last plate.
        tree->SortChildren(group);
        if (m_pRule && std::find(m_pRule->m_vehicles.begin(), m_pRule->m_vehicles.end(),
                                 vehicle->m_strVehicleLicense) != m_pRule->m_vehicles.end()) {
            // MoveItem works on the selected item, hence the selection first.
            tree->SelectItem(plate);
            MoveItem(IDC_VEHICLES);
        }
    }
}

void CRuleDlg::FillAreaCandidates() {
    CTreeCtrl* tree = Tree(IDC_AREAS);
    if (!tree) return;
    tree->DeleteAllItems();
    HTREEITEM root = tree->InsertItem("待选区域");
    if (!m_pData) return;
    for (const auto& [name, area] : m_pData->GetAreaSet().GetAreas()) {
        // A deleted area is not offered, so a rule that still lists it loses it at the next OK.
        if (area->m_nDeleted) continue;
        HTREEITEM item = tree->InsertItem(area->GetName().c_str(), root);
        tree->SortChildren(root);
        tree->Expand(root, TVE_EXPAND);
        if (m_pRule && std::find(m_pRule->m_areas.begin(), m_pRule->m_areas.end(), area->GetName()) !=
                           m_pRule->m_areas.end()) {
            tree->SelectItem(item);
            MoveItem(IDC_AREAS);
        }
    }
}

// Moves the selected item with everything below it to the partner tree, under the same group
// names, and then removes groups left empty. An id outside the four trees does nothing.
void CRuleDlg::MoveItem(UINT fromId) {
    UINT toId = 0;
    switch (fromId) {
    case IDC_VEHICLES: toId = IDC_CHOSEN_VEHICLES; break;
    case IDC_CHOSEN_VEHICLES: toId = IDC_VEHICLES; break;
    case IDC_AREAS: toId = IDC_CHOSEN_AREAS; break;
    case IDC_CHOSEN_AREAS: toId = IDC_AREAS; break;
    default: return;
    }
    CTreeCtrl* from = Tree(fromId);
    CTreeCtrl* to = Tree(toId);
    if (!from || !to) return;
    HTREEITEM item = from->GetSelectedItem();
    HTREEITEM sourceRoot = from->GetRootItem();
    // The root is only a caption and stays where it is.
    if (!item || item == sourceRoot) return;
    // Names are gathered from the item upwards, so plate P in group B of group A gives P, B, A;
    // the loop below reads them backwards and finds or creates A, B, P.
    std::vector<std::string> path;
    for (HTREEITEM walk = item; walk && walk != sourceRoot && path.size() < std::size_t(kMaxPath);
         walk = from->GetParentItem(walk))
        path.push_back(from->GetItemText(walk));
    HTREEITEM target = to->GetRootItem();
    for (auto text = path.rbegin(); text != path.rend(); ++text) {
        HTREEITEM child = ChildWithText(*to, target, *text);
        if (!child) {
            child = to->InsertItem(text->c_str(), target);
            to->SortChildren(target);
            to->Expand(target, TVE_EXPAND);
        }
        target = child;
    }
    // Must come before the deletion, which takes the source's children with it.
    CopySubtree(*from, item, *to, target);
    // The parent is fetched while the item still exists; its handle is no use after DeleteItem.
    HTREEITEM parent = from->GetParentItem(item);
    from->DeleteItem(item);
    // An emptied group would look like a leaf, and CollectLeaves would return its name as a
    // vehicle, so empty groups go, up to but not including the root.
    while (parent && parent != sourceRoot && !from->GetChildItem(parent)) {
        HTREEITEM up = from->GetParentItem(parent);
        from->DeleteItem(parent);
        parent = up;
    }
}

// The path holds the names below the root, outermost first. A name that is not found gives FALSE
// with nothing moved; an empty path ends at the root, which MoveItem leaves alone, and still gives
// TRUE.
BOOL CRuleDlg::MovePath(UINT fromId, const std::list<std::string>& path) {
    CTreeCtrl* tree = Tree(fromId);
    if (!tree) return FALSE;
    HTREEITEM item = tree->GetRootItem();
    for (const std::string& text : path) {
        item = ChildWithText(*tree, item, text);
        if (!item) return FALSE;
    }
    tree->SelectItem(item);
    MoveItem(fromId);
    return TRUE;
}

// The result of 1 tells the tree to skip its own double-click handling, such as expanding or
// collapsing the item.
void CRuleDlg::OnTreeDblClk(UINT id, NMHDR*, LRESULT* pResult) {
    MoveItem(id);
    *pResult = 1;
}

std::list<std::string> CRuleDlg::CollectLeaves(UINT treeId) {
    std::list<std::string> leaves;
    CTreeCtrl* tree = Tree(treeId);
    if (!tree) return leaves;
    HTREEITEM root = tree->GetRootItem();
    // Depth first, every item without children but the root.
    std::vector<HTREEITEM> stack;
    for (HTREEITEM child = tree->GetChildItem(root); child; child = tree->GetNextSiblingItem(child)) stack.push_back(child);
    // The stack pops from its end, so siblings are pushed in reverse to be visited in the order
    // shown.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        HTREEITEM first = tree->GetChildItem(item);
        if (!first) {
            // Adding at the front turns the order round: leaves shown as A, B, C are returned as
            // C, B, A.
            leaves.push_front(tree->GetItemText(item));
            continue;
        }
        std::vector<HTREEITEM> children;
        for (HTREEITEM c = first; c; c = tree->GetNextSiblingItem(c)) children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return leaves;
}

// Derives the day list, the first day and m_nCycle from the cycle's text. The list is rebuilt each
// time, so ticks already set are lost.
void CRuleDlg::OnCycleChange() {
    UpdateData(TRUE);
    CTreeCtrl* days = Tree(IDC_CHECK_DAYS);
    CWnd* firstDay = GetDlgItem(IDC_FIRST_DAY);
    if (days) days->DeleteAllItems();
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    bool daysOn = true, firstDayOn = false;
    if (strcasecmp(m_strCycle.c_str(), "周") == 0) {
        for (const char* d : {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"})
            if (days) days->InsertItem(d);
        std::tm monday = today;
        // tm_wday counts from Sunday as 0; the sum gives the days since Monday: Wednesday, 3,
        // gives 2 and Sunday, 0, gives 6.
        monday.tm_mday -= (today.tm_wday + 6) % 7;
        m_tFirstDay = OnDay(monday);
        m_nCycle = CVehicleRule::kCycleWeek;
    } else if (strcasecmp(m_strCycle.c_str(), "月") == 0) {
        for (int i = 1; i <= 31; ++i)
            if (days) days->InsertItem(StrFormat("%d号", i).c_str());
        std::tm first = today;
        first.tm_mday = 1;
        m_tFirstDay = OnDay(first);
        m_nCycle = CVehicleRule::kCycleMonth;
    } else if (strcasecmp(m_strCycle.c_str(), "每天") == 0) {
        // The list stays empty here, so GetCheckDays returns an empty text for this cycle.
        daysOn = false;
        m_tFirstDay = now;
        m_nCycle = CVehicleRule::kCycleEveryDay;
    } else {
        // atoi stops at the first character that is not a digit: "5天" gives 5 and five entries.
        // Only this kind of cycle lets the user pick the first day.
        const int n = std::atoi(m_strCycle.c_str());
        for (int i = 1; i <= n; ++i)
            if (days) days->InsertItem(StrFormat("第%d天", i).c_str());
        m_tFirstDay = now;
        firstDayOn = true;
        m_nCycle = n;
    }
    if (days) days->EnableWindow(daysOn);
    if (firstDay) firstDay->EnableWindow(firstDayOn);
    // Shows the new first day; otherwise the next read of the controls would bring the picker's
    // old date back.
    UpdateData(FALSE);
}

// One character stands for each day in list order: "101" ticks the first and third. Days beyond
// the end of the text are unticked.
void CRuleDlg::SetCheckDays(const std::string& text) {
    CTreeCtrl* days = Tree(IDC_CHECK_DAYS);
    if (!days) return;
    std::size_t i = 0;
    for (HTREEITEM item = days->GetRootItem(); item; item = days->GetNextSiblingItem(item), ++i)
        days->SetCheck(item, i < text.size() && text[i] == '1');
}

std::string CRuleDlg::GetCheckDays() {
    std::string text;
    if (CTreeCtrl* days = Tree(IDC_CHECK_DAYS))
        for (HTREEITEM item = days->GetRootItem(); item; item = days->GetNextSiblingItem(item))
            text += days->GetCheck(item) ? '1' : '0';
    return text;
}

void CRuleDlg::EnableAreas() {
    // Type 0, "时间", is the one type that needs no area; OnOK makes the same distinction.
    const BOOL on = m_nType != 0;
    for (UINT id : {IDC_AREAS, IDC_CHOSEN_AREAS, IDC_IN_AREA, IDC_OUT_AREA})
        if (CWnd* w = GetDlgItem(int(id))) w->EnableWindow(on);
}

void CRuleDlg::OnTypeChange() {
    UpdateData(TRUE);
    EnableAreas();
}

void CRuleDlg::ShowInOut() {
    auto* in = dynamic_cast<CButton*>(GetDlgItem(IDC_IN_AREA));
    auto* out = dynamic_cast<CButton*>(GetDlgItem(IDC_OUT_AREA));
    if (in) in->SetCheck(m_nInOut == 0);
    if (out) out->SetCheck(m_nInOut == 1);
}

void CRuleDlg::OnInArea() {
    m_nInOut = 0;
    ShowInOut();
}

void CRuleDlg::OnOutArea() {
    m_nInOut = 1;
    ShowInOut();
}

// Writing the members back shows the trimmed name and remark. The dialog stays open, since OnOK
// returns with this call before reaching EndDialog.
void CRuleDlg::Refuse(const char* message) {
    AfxMessageBox(message);
    UpdateData(FALSE);
}

// Every check comes before the first write, so a refused input leaves the rule untouched.
void CRuleDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    m_strName = Trim(m_strName);
    m_strRemark = Trim(m_strRemark);
    const std::list<std::string> vehicles = CollectLeaves(IDC_CHOSEN_VEHICLES);
    const std::list<std::string> areas = CollectLeaves(IDC_CHOSEN_AREAS);
    const std::string checkDays = GetCheckDays();
    if (m_strName.empty()) return Refuse("规则名称不能为空！");
    if (m_strRemark.empty()) return Refuse("备注不能为空！");
    if (vehicles.empty()) return Refuse("至少要选择一辆车！");
    if (m_nType != 0 && areas.empty()) return Refuse("至少要选择一个区域！");
    if (m_tEnd < m_tStart) return Refuse("规则有效期的终止日期不能早于起始日期！");
    // Compared as minutes since midnight: 08:30 is 510. Equal times are refused too, and a span
    // across midnight, such as 22:00 to 06:00, does not pass.
    if (m_nStartHour * 60 + m_nStartMinute >= m_nEndHour * 60 + m_nEndMinute)
        return Refuse("报警时间设置的终止时间不能早于起始时间！");
    // Only a cycle with days to choose from needs a tick; daily cycles, by constant or by a length
    // of 1, are exempt.
    if (m_nCycle != CVehicleRule::kCycleEveryDay && m_nCycle != 1 && checkDays.find('1') == std::string::npos)
        return Refuse("必须为周期内某一天打上钩！");
    if (m_pRule) {
        CVehicleRule& rule = *m_pRule;
        rule.SetName(m_strName);
        rule.m_nRuleType = m_nType;
        rule.m_nRuleStatus = m_nStatus;
        rule.m_strRuleRemark = m_strRemark;
        rule.m_nInArea = m_nInOut;
        rule.m_strExpStartDay = Date(m_tStart);
        rule.m_strExpEndDay = Date(m_tEnd);
        rule.m_vehicles = vehicles;
        // The tree is given the rule's new list, so the assignment comes first; the last argument
        // is 0 for vehicles and 1 for areas.
        if (m_pRuleTree) m_pRuleTree->UpdateRuleNode(rule.m_vehicles, m_strName, 0);
        rule.m_areas = areas;
        if (m_pRuleTree) m_pRuleTree->UpdateRuleNode(rule.m_areas, m_strName, 1);
        // Seconds are written as zero: hour 8 and minute 5 give "08:05:00".
        rule.m_strStartTime = StrFormat("%02d:%02d:%02d", m_nStartHour, m_nStartMinute, 0);
        rule.m_strEndTime = StrFormat("%02d:%02d:%02d", m_nEndHour, m_nEndMinute, 0);
        rule.m_nRuleCycle = m_nCycle;
        rule.m_strCheckDay = checkDays;
        rule.m_strCycleStartDay = Date(m_tFirstDay);
    }
    EndDialog(IDOK);
}

// Moves between the trees and edits touch only the dialog until OnOK, so leaving here needs
// nothing undone in the rule.
void CRuleDlg::OnCancel() {
    if (AfxMessageBox("您确信放弃当前修改并退出？", MB_YESNO | MB_ICONQUESTION) == IDYES) EndDialog(IDCANCEL);
}
