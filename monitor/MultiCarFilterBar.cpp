/*
 * Keeps the filter choices of the multi-vehicle map and lays out the bar that offers them.
 * OnInitDialog fills the boxes from the main frame's data, loads the fence polygons and records
 * where each control stands. FitWidth later arranges the controls from that record, so it depends
 * on OnInitDialog having run. Choices made in the boxes count only once OnRefresh copies them into
 * the text members and posts a message to the map window. GetFilterTexts and GetFences return
 * copies of that state, not what the boxes show at the moment.
 */
#include "MultiCarFilterBar.h"

#include "ClientMessages.h"
#include "ComboBox.h"
#include "MainFrame.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "WinApp.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
constexpr int IDC_DEPARTMENT = 1434;
constexpr int IDC_CAR_TYPE = 1435;
constexpr int IDC_MONITOR_STATE = 1436;
constexpr int IDC_TASK_STATE = 1437;
constexpr int IDC_AREA = 1439;
constexpr int IDC_PLATE = 1440;
constexpr int IDC_REFRESH = 1438;
// Used both as file names and by position: entry i names the file that fills m_polygons[i], so the
// order here fixes the fence numbers in GetFences.
constexpr const char* kAreaNames[4] = {"A区", "B区", "C区", "D区"};

// Null when there is no main window or it is not a CMainFrame; callers test for it.
CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
}  // namespace

BEGIN_MESSAGE_MAP(CMultiCarFilterBar, CDialog)
    ON_BN_CLICKED(IDC_REFRESH, OnRefresh)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CMultiCarFilterBar::CMultiCarFilterBar(CWnd* pParent) : CDialog(IDD, pParent) {}
CMultiCarFilterBar::~CMultiCarFilterBar() = default;

CComboBox* CMultiCarFilterBar::Combo(int id) { return dynamic_cast<CComboBox*>(GetDlgItem(id)); }

// A record counts only when its ";" is found: "121.5,31.2;121.6,31.3" gives one point, (121.5,
// 31.2), and the tail is dropped.
CMultiCarFilterBar::Polygon CMultiCarFilterBar::ParsePolygon(const std::string& text) {
    Polygon polygon;
    size_t start = 0;
    while (polygon.count < kMaxPoints) {
        const size_t end = text.find(';', start);
        if (end == std::string::npos) break;
        const std::string record = text.substr(start, end - start);
        start = end + 1;
        const size_t comma = record.find(',');
        FilterPoint p;
        p.lng = std::atof(record.substr(0, comma).c_str());
        // Without a comma the whole record is read as the longitude and the latitude is 0. Text
        // that is no number also reads as 0, so an empty record still adds a point (0, 0).
        p.lat = comma == std::string::npos ? 0 : std::atof(record.substr(comma + 1).c_str());
        polygon.points.push_back(p);
        ++polygon.count;
    }
    return polygon;
}

void CMultiCarFilterBar::LoadPolygons(const std::string& folder) {
    const std::string base = folder.empty() ? paths::ProgramFolder() : folder;
    for (size_t i = 0; i < m_polygons.size(); ++i) {
        // Emptied before the file is opened, so a fence whose file can't be read ends up with no
        // points instead of keeping those of an earlier load.
        m_polygons[i] = Polygon{};
        std::ifstream in(paths::ToFsPath(paths::Join(base, std::string("PointInfo\\") + kAreaNames[i] + ".txt")),
                         std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        m_polygons[i] = ParsePolygon(text.str());
    }
}

std::vector<std::string> CMultiCarFilterBar::Departments(const std::vector<std::string>& companyClasses) {
    std::vector<std::string> list;
    for (const std::string& entry : companyClasses) {
        const size_t colon = entry.find(':');
        if (colon == std::string::npos) continue;
        // Split at the first colon only: "a:b:c" gives "b:c".
        std::string name = entry.substr(colon + 1);
        // The search through the list keeps the order of first appearance, which a set would lose.
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
    }
    return list;
}

std::vector<std::string> CMultiCarFilterBar::MonitorStates(const std::vector<std::string>& stateNames,
                                                           const std::set<std::string>& counted) {
    std::vector<std::string> list;
    for (const std::string& name : stateNames) {
        if (!name.empty() && counted.count(name)) list.push_back(name);
    }
    // Matches any counted text that contains the word, not just the exact name, so longer variants
    // also bring in the plain entry.
    if (std::any_of(counted.begin(), counted.end(),
                    [](const std::string& s) { return s.find("离线") != std::string::npos; }))
        list.push_back("离线");
    return list;
}

BOOL CMultiCarFilterBar::OnInitDialog() {
    CDialog::OnInitDialog();
    m_strPlate.clear();
    auto fill = [this](int id, const char* all, std::string& text, const std::vector<std::string>& entries) {
        CComboBox* box = Combo(id);
        // Set before the box is looked for, so the filter text has its "all" value even when the
        // control is missing.
        text = all;
        if (!box) return;
        box->AddString(all);
        // The "all" entry goes in first and is selected at index 0, in agreement with the text
        // just set.
        box->SetCurSel(0);
        for (const std::string& e : entries) box->AddString(e.c_str());
    };
    CMainFrame* frame = Frame();
    std::vector<std::string> departments, states;
    if (frame) {
        {
            // Held only while the names are copied out; the boxes are filled after it is released.
            CCarTableLock lock(frame->m_SocketManager);
            departments = Departments(frame->m_SocketManager.m_arrClassPairs);
        }
        std::vector<std::string> names;
        // The order of these indices becomes the order of the states in the box.
        for (int i = 0; i < 8; ++i) names.push_back(frame->m_stateTable.GetStateName(i));
        states = MonitorStates(names, frame->m_setStateText);
    }
    fill(IDC_TASK_STATE, "所有任务", m_strTaskState,
         frame ? std::vector<std::string>{"待上车", "空闲中", "调度中", "维修保养", "作业中"} : std::vector<std::string>{});
    fill(IDC_MONITOR_STATE, "所有状态", m_strMonitorState, states);
    fill(IDC_DEPARTMENT, "所有部门", m_strDepartment, departments);
    fill(IDC_CAR_TYPE, "所有类型", m_strCarType,
         frame ? std::vector<std::string>{"叉车", "牵引车", "登高车", "门机", "吊车", "集卡", "液压平板车"}
               : std::vector<std::string>{});
    fill(IDC_AREA, "所有区域", m_strArea,
         frame ? std::vector<std::string>{"A区", "B区", "C区", "D区"} : std::vector<std::string>{});
    if (frame) LoadPolygons();
    m_groups.clear();
    bool captionOpen = false;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        CRect rc;
        child->GetWindowRect(&rc);
        ScreenToClient(&rc);
        const bool caption = child->GetDlgCtrlID() == 0xFFFF || child->GetDlgCtrlID() == -1;
        // A new group starts unless the control before was a caption. Caption, box, button thus
        // makes two groups: the caption with its box, and the button.
        if (!captionOpen) m_groups.emplace_back();
        m_groups.back().push_back(Placed{child, rc});
        captionOpen = caption;
    }
    CRect client;
    GetClientRect(&client);
    // The height of the dialog as first created is taken as one row, the unit FitWidth multiplies.
    m_nRowHeight = client.Height();
    return TRUE;
}

// Works from the recorded places and never from the current ones, so repeated calls don't add up.
// With a margin of 10 and groups at 10..110 and 120..220, a cx of 200 puts the second group on row
// 1 at x = 10, since 120 + 100 is more than 190; the result is two row heights.
int CMultiCarFilterBar::FitWidth(int cx) {
    if (m_groups.empty()) return m_nRowHeight;
    auto left = [](const std::vector<Placed>& g) { return g.front().rect.left; };
    auto right = [](const std::vector<Placed>& g) {
        LONG r = g.front().rect.right;
        for (const Placed& p : g) r = std::max(r, p.rect.right);
        return r;
    };
    const LONG margin = left(m_groups.front());
    LONG x = margin;
    int row = 0;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const std::vector<Placed>& g = m_groups[i];
        const LONG width = right(g) - left(g);
        // A group that does not fit goes to the start of the next row; alone on a row
        // it stays, whatever it needs.
        if (x > margin && x + width > cx - margin) {
            ++row;
            x = margin;
        }
        // The whole group moves by one offset, which keeps the distance between caption and box.
        const LONG dx = x - left(g), dy = static_cast<LONG>(row) * m_nRowHeight;
        for (const Placed& p : g)
            p.wnd->SetWindowPos(nullptr, p.rect.left + dx, p.rect.top + dy, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The gap to the next group is the one recorded at the start; after the last group there
        // is none to add.
        x += width + (i + 1 < m_groups.size() ? left(m_groups[i + 1]) - right(g) : 0);
    }
    return (row + 1) * m_nRowHeight;
}

void CMultiCarFilterBar::OnRefresh() {
    auto take = [this](int id, std::string& text) {
        CComboBox* box = Combo(id);
        if (!box) return;
        const int sel = box->GetCurSel();
        // With nothing selected the text keeps its former value.
        if (sel >= 0) box->GetLBText(sel, text);
    };
    take(IDC_CAR_TYPE, m_strCarType);
    take(IDC_DEPARTMENT, m_strDepartment);
    take(IDC_MONITOR_STATE, m_strMonitorState);
    take(IDC_TASK_STATE, m_strTaskState);
    take(IDC_AREA, m_strArea);
    if (CWnd* edit = GetDlgItem(IDC_PLATE)) m_strPlate = edit->GetWindowText();
    CMainFrame* frame = Frame();
    if (!frame || !frame->GetSafeHwnd()) return;
    // Posted, not sent: the handler returns without waiting for the map window, so the texts must
    // stay in the members for it to read later.
    if (HWND view = frame->FindViewByTitle("多车监控")) ::PostMessage(view, WM_SHOWMAP_FILTER, 0, 0);
}

std::array<std::string, 6> CMultiCarFilterBar::GetFilterTexts() const {
    // Readers tell the texts apart by position alone, so this order must not change.
    return {m_strCarType, m_strDepartment, m_strMonitorState, m_strTaskState, m_strArea, m_strPlate};
}

std::array<std::vector<double>, CMultiCarFilter::kFences> CMultiCarFilterBar::GetFences() const {
    std::array<std::vector<double>, kFences> fences;
    for (int i = 0; i < kFences; ++i) {
        const Polygon& polygon = m_polygons[static_cast<std::size_t>(i)];
        for (int k = 0; k < polygon.count && k < static_cast<int>(polygon.points.size()); ++k) {
            // Flattened to longitude, latitude pairs: point k lies at 2k and 2k + 1.
            fences[static_cast<std::size_t>(i)].push_back(polygon.points[static_cast<std::size_t>(k)].lng);
            fences[static_cast<std::size_t>(i)].push_back(polygon.points[static_cast<std::size_t>(k)].lat);
        }
    }
    return fences;
}

void CMultiCarFilterBar::OnPaint() { CDialog::OnPaint(); }
