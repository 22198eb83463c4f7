/*
 * Shows the vehicle table as a filtered list and keeps it current. FillList copies the passing
 * records into m_rows; a virtual grid then fetches each row's cells by callback, and messages
 * about single vehicles repaint their row, raise door alarms or move the rental counts. Entries of
 * m_rows stay in place until the next fill: ordering changes only m_order and m_rowOf, which
 * translate between screen rows and entries. A worker thread walks the same table under its lock,
 * looks addresses up and posts them to the window, so it does not touch the rows itself.
 */
#include "CarStateListView.h"

#include "Button.h"
#include "CarInfo.h"
#include "ClientMessages.h"
#include "CmdUI.h"
#include "ColumnChoice.h"
#include "DC.h"
#include "Edit.h"
#include "EditionProfile.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "GlobalEyeChannelInfo.h"
#include "GridDefs.h"
#include "Log.h"
#include "MainFrame.h"
#include "Menu.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "SoundPlayer.h"
#include "VideoViewRegistry.h"
#include "VirtualListGrid.h"
#include "XTFlatComboBox.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>

namespace {

// Posted by AddressWorker with an AddressFound in wParam. It goes out through PostMessageOwned, so
// OnAddressFound reads it and frees nothing.
constexpr UINT WM_CARLIST_ADDRESS = WM_APP + 0x243;
constexpr UINT IDC_COMPANY = 125, IDC_STATE = 126, IDC_RENT = 127, IDC_REFRESH = 128, IDC_PLATE = 129,
               IDC_FIND = 130, IDC_CLASS = 132, IDC_VIDEO = 133, IDC_GLOBALEYE = 134, IDC_DOOR = 135;
constexpr const char* kSection = "CarListView";

// One look-up on its way from the worker to the window's thread. It names the vehicle by ID, not
// by row, because the list may be filled again or reordered before the message is handled.
struct AddressFound {
    std::string carId, address, crossroad;
};

// The column commands in the order of the sub-menu, with their columns.
struct ColumnCommand {
    UINT id;
    int column;
};
// The ids do not follow the columns, so they cannot be computed: 1444 is column 10 while 1435 is
// column 11, and 1442 comes before 1441. An id added here also needs a range in the message map,
// for the command and for its check mark.
constexpr ColumnCommand kColumnCommands[] = {
    {1426, 1}, {1427, 2}, {1428, 3}, {1429, 4}, {1430, 5},  {1431, 6},  {1432, 7},  {1433, 8},
    {1434, 9}, {1444, 10}, {1435, 11}, {1436, 12}, {1457, 13}, {1458, 14}, {1442, 15}, {1441, 16},
};

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

}  // namespace

// Indexed by column - 1, since column 0 (索引) has no key: CompanyName is column 1 and RoadName, at
// index 15, is column 16.
const char* const CCarStateListView::kColumnKeys[16] = {
    "CompanyName", "CarId",      "MonitorStatus", "VideoStatus", "DoorState", "Speed",    "Time",     "OverSpeed",
    "Stop",        "Distance",   "DriverName",    "DriverPhone", "IcCardNum", "Supplier", "Position", "RoadName"};
// The time column holds a whole "YYYY-MM-DD HH:MM:SS" in the grid's font (120 cut it).
const int CCarStateListView::kStartWidths[17] = {40, 140, 90, 80, 80, 80, 62, 136, 50, 50, 90, 130, 100, 100, 100, 400, 150};
// Used when the user switches a column on from the menu, while kStartWidths serves when the window
// opens. Column 15 thus starts 400 wide but comes back 250 wide after being hidden and shown
// again.
const int CCarStateListView::kShownWidths[17] = {40, 140, 80, 80, 80, 80, 62, 136, 50, 50, 100, 150, 160, 100, 100, 250, 160};

IMPLEMENT_DYNCREATE(CCarStateListView, CView)

BEGIN_MESSAGE_MAP(CCarStateListView, CView)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_COMMAND(IDC_REFRESH, OnRefresh)
    ON_COMMAND(IDC_FIND, OnFind)
    ON_CBN_SELCHANGE(IDC_COMPANY, OnCompanyChange)
    ON_NOTIFY(NM_DBLCLK, CCarStateListView::kGridId, OnGridDblClk)
    ON_NOTIFY(NM_RCLICK, CCarStateListView::kGridId, OnGridRClick)
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(WM_CAR_DATA_UPDATE, OnCarDataUpdate)
    ON_MESSAGE(WM_CARLIST_DEVICE_REFRESH, OnDeviceRefresh)
    ON_MESSAGE(WM_CARLIST_ADDRESS, OnAddressFound)
    ON_COMMAND_RANGE(1426, 1436, OnColumnCommand)
    ON_COMMAND_RANGE(1441, 1442, OnColumnCommand)
    ON_COMMAND_RANGE(1444, 1444, OnColumnCommand)
    ON_COMMAND_RANGE(1457, 1458, OnColumnCommand)
    ON_UPDATE_COMMAND_UI_RANGE(1426, 1436, OnUpdateColumnCommand)
    ON_UPDATE_COMMAND_UI_RANGE(1441, 1442, OnUpdateColumnCommand)
    ON_UPDATE_COMMAND_UI_RANGE(1444, 1444, OnUpdateColumnCommand)
    ON_UPDATE_COMMAND_UI_RANGE(1457, 1458, OnUpdateColumnCommand)
    ON_COMMAND_RANGE(1445, 1456, OnGlobalEyeChannel)
END_MESSAGE_MAP()

CCarStateListView::CCarStateListView() {
    m_fontBar = std::make_unique<CFont>();
    m_fontBar->CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    m_fontGrid = std::make_unique<CFont>();
    m_fontGrid->CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    COrvekApp* app = COrvekApp::GetApp();
    m_bRent = app && app->m_strFunctionType == "RENT";
    m_bPlateCaption = app && !app->m_strSpecialCarNum.empty();
    // The band above the grid holds the filters; the rental edition gets twice the height.
    // OnInitialUpdate, OnSize and FollowRentState all work from this number, so it has to be
    // settled before the window is built.
    m_nBandHeight = m_bRent ? 60 : 30;
    if (app && app->m_pEditionProfile) {
        app->m_pEditionProfile->m_pListView = this;
        app->m_pEditionProfile->BuildListColumns();
    }
    if (m_arrColumnNames.empty()) {
        // An edition without its own columns lists the main set.
        m_arrColumnNames = {"索引",   "公司名", "车牌号", "监控状态", "3G视频状态", "开关门状态", "速度(km/h)", "时间", "超速",
                            "怠速",   "离上海距离(km)", "驾驶员", "驾驶员手机", "IC卡号", "供应商", "位置", "路口"};
    }
}

CCarStateListView::~CCarStateListView() {
    // Also stopped here, for a view that goes without passing through OnDestroy: destroying a
    // std::thread that is still joinable ends the program. After OnDestroy the call finds nothing
    // to join and returns.
    StopAddressWorker();
    COrvekApp* app = COrvekApp::GetApp();
    // Cleared only while it still points here; a newer view may have put itself in its place.
    if (app && app->m_pEditionProfile && app->m_pEditionProfile->m_pListView == this)
        app->m_pEditionProfile->m_pListView = nullptr;
}

// Null when there is no application or when its main window is of another class. The worker calls
// it as well as the window's thread.
CMainFrame* CCarStateListView::Frame() const {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

int CCarStateListView::ColumnOfCommand(UINT nID) {
    for (const ColumnCommand& c : kColumnCommands)
        if (c.id == nID) return c.column;
    return -1;
}

BOOL CCarStateListView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---------------------------------------------------------------- the window

void CCarStateListView::CreateControls() {
    auto combo = [this](std::unique_ptr<CXTFlatComboBox>& box, const RECT& rc, UINT id, bool visible) {
        box = std::make_unique<CXTFlatComboBox>();
        box->Create(WS_CHILD | (visible ? WS_VISIBLE : 0) | WS_VSCROLL | CBS_DROPDOWNLIST, rc, this, id);
        box->SetFont(m_fontBar.get());
    };
    combo(m_comboCompany, RECT {40, 5, 160, 300}, IDC_COMPANY, true);
    combo(m_comboClass, RECT {212, 5, 330, 300}, IDC_CLASS, true);
    combo(m_comboState, RECT {403, 5, 483, 150}, IDC_STATE, true);
    // The video and global-eye combos occupy nearly the same place, so m_bPlateCaption decides
    // which one is visible, and the rental edition shows neither. The hidden one is still created,
    // because FillFilterCombos and FillList use both without asking.
    combo(m_comboVideo, RECT {563, 5, 643, 150}, IDC_VIDEO, !m_bRent && !m_bPlateCaption);
    combo(m_comboGlobalEye, RECT {543, 5, 643, 150}, IDC_GLOBALEYE, !m_bRent && m_bPlateCaption);
    combo(m_comboDoor, RECT {725, 5, 825, 150}, IDC_DOOR, !m_bRent);
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_pEditionProfile) app->m_pEditionProfile->CreateStateFilterCombo();
    const RECT refresh = m_bRent ? RECT {658, 5, 698, 25} : RECT {838, 5, 878, 25};
    const RECT edit = m_bRent ? RECT {790, 5, 870, 25} : RECT {960, 5, 1040, 25};
    const RECT find = m_bRent ? RECT {880, 5, 920, 25} : RECT {1050, 5, 1090, 25};
    m_btnRefresh = std::make_unique<CButton>();
    m_btnRefresh->Create("刷新", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, refresh, this, IDC_REFRESH);
    m_btnRefresh->SetFont(m_fontBar.get());
    m_editPlate = std::make_unique<CEdit>();
    m_editPlate->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, edit, this, IDC_PLATE);
    m_editPlate->SetFont(m_fontBar.get());
    m_btnFind = std::make_unique<CButton>();
    m_btnFind->Create("查询", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, find, this, IDC_FIND);
    m_btnFind->SetFont(m_fontBar.get());
}

void CCarStateListView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // The worker posts to this saved handle, so it must be set before StartAddressWorker.
    m_hSelf = GetSafeHwnd();
    // The 3G video page tells the open list when a device's state changes.
    CVideoViewRegistry::Get().Add(m_hSelf, WM_CARLIST_DEVICE_REFRESH);
    CreateControls();
    RECT rc {};
    GetClientRect(&rc);
    rc.top += m_nBandHeight;
    m_pGrid = std::make_unique<CVirtualListGrid>();
    if (!m_pGrid->CreateList(rc, this, kGridId, m_fontGrid.get(), m_arrColumnNames, 0x801)) {
        CLog::LogString(0, "CCarStateListView::OnInitialUpdate grid not created");
        m_pGrid.reset();
        return;
    }
    m_pGrid->SetSingleRowSelection(TRUE);
    // The three callbacks capture this view, so the grid must not outlive it; OnDestroy drops the
    // grid first. The grid passes row numbers as shown on screen, with 0 for the header.
    m_pGrid->m_rowCells = [this](int row) { return GetRowCells(row); };
    m_pGrid->m_onReorder = [this](const std::vector<int>& order) { ReorderRows(order); };
    m_pGrid->m_columnClasses = [this](int column, std::vector<std::uint8_t>& classes, std::vector<std::string>& texts) {
        return DoorClasses(column, classes, texts);
    };
    // Has to come before the widths are set: SetGridColumnWidth ignores a column beyond the size
    // of m_widths, so with an empty m_widths every width would be dropped.
    m_widths.assign(m_arrColumnNames.size(), 0);
    COrvekApp* app = COrvekApp::GetApp();
    // The stored column choice applies only to a grid with the main set of columns, because
    // kColumnKeys and kStartWidths are laid out for that set. The rental edition sets its columns
    // itself.
    if (m_bRent) {
        if (app && app->m_pEditionProfile) app->m_pEditionProfile->ApplyListColumns();
    } else if (m_pGrid->GetColumnCount() == CCarStateRow::kMainColumns) {
        ApplyColumnChoice();
    }
    m_pGrid->SetKeyColumn(2);
    FillFilterCombos();
    // Comes after FillFilterCombos, since it takes its filter from the selections made there.
    FillList();
    StartAddressWorker();
    if (m_bPlateCaption) LoadGlobalEyeXml();
}

void CCarStateListView::ApplyColumnChoice() {
    COrvekApp* app = COrvekApp::GetApp();
    const std::string file = CColumnChoice::FilePath(app ? app->m_strAppPath : paths::ProgramFolder());
    SetGridColumnWidth(0, kStartWidths[0]);
    for (int col = 1; col < CCarStateRow::kMainColumns; ++col) {
        bool shown = CColumnChoice::IsShownAtStart(file, kSection, kColumnKeys[col - 1]);
        // With a plate caption the driver columns start hidden whatever the file says.
        if (m_bPlateCaption && col >= 11 && col <= 13) shown = false;
        // A hidden column has width 0 and keeps its number, so the fixed numbers used elsewhere (2
        // for the plate, 5 for the doors) hold whatever the user has chosen to see.
        SetGridColumnWidth(col, shown ? kStartWidths[col] : 0);
    }
}

void CCarStateListView::OnDraw(CDC* pDC) {
    CFont* old = pDC->SelectObject(m_fontBar.get());
    pDC->SetTextColor(0x00FF0000);
    pDC->SetBkMode(TRANSPARENT);
    // The labels are painted on the band at fixed places beside the combos of CreateControls: this
    // one at x = 5 belongs to the company combo at 40. Moving a control means moving its label
    // too.
    pDC->TextOut(5, 10, "公司:");
    pDC->TextOut(175, 10, "分类:");
    pDC->TextOut(348, 10, "监控状态:");
    if (!m_bRent) {
        COrvekApp* app = COrvekApp::GetApp();
        if (m_bPlateCaption) {
            pDC->TextOut(498, 10, "全球眼:");
            pDC->TextOut(870, 10, (app->m_strSpecialCarNum + ":").c_str());
        } else {
            pDC->TextOut(498, 10, "3G视频状态:");
            pDC->TextOut(917, 10, "车牌号:");
        }
        pDC->TextOut(658, 10, "开关门状态:");
    } else {
        pDC->TextOut(747, 10, "车牌号:");
    }
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_pEditionProfile) app->m_pEditionProfile->UpdateStateSummary(pDC);
    pDC->SelectObject(old);
}

void CCarStateListView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // A size message can come before the grid exists. In a window lower than the band, say 20 high
    // under a band of 30, the height is held at 0 instead of going to -10.
    if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->MoveWindow(0, m_nBandHeight, cx, std::max(0, cy - m_nBandHeight));
}

void CCarStateListView::OnDestroy() {
    // Order matters: the link loses its pointer to this view first, then the worker is joined
    // while the window handle it posts to still exists, and only then do the grid and the window
    // go.
    if (CMainFrame* frame = Frame()) frame->m_SocketManager.m_pCarStateView = nullptr;
    CVideoViewRegistry::Get().Remove(GetSafeHwnd());
    StopAddressWorker();
    m_pGrid.reset();
    CView::OnDestroy();
}

// ---------------------------------------------------------------- CStateListHost

int CCarStateListView::GetGridColumnCount() const { return m_pGrid ? m_pGrid->GetColumnCount() : 0; }

// Two copies are kept in step: m_arrColumnNames feeds CreateList and the column menu, m_titles the
// grid's header. Before the grid exists only the first is changed, and the grid gets the text when
// it is created.
void CCarStateListView::SetGridHeaderText(int column, const std::string& text) {
    if (column >= 0 && column < static_cast<int>(m_arrColumnNames.size())) m_arrColumnNames[column] = text;
    if (m_pGrid && column >= 0 && column < static_cast<int>(m_pGrid->m_titles.size())) m_pGrid->m_titles[column] = text;
}

void CCarStateListView::SetGridColumnWidth(int column, int width) {
    if (column < 0 || column >= static_cast<int>(m_widths.size())) return;
    m_widths[column] = width;
    if (m_pGrid) m_pGrid->SetColumnWidth(column, width);
}

void CCarStateListView::DrawBandText(CDC* pDC, int x, int y, const std::string& text) { pDC->TextOut(x, y, text.c_str()); }

BOOL CCarStateListView::CreateFilterCombo(const BandRect& r, UINT id) {
    m_comboRent = std::make_unique<CXTFlatComboBox>();
    if (!m_comboRent->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, RECT {r.left, r.top, r.right, r.bottom},
                             this, id))
        return FALSE;
    m_comboRent->SetFont(m_fontBar.get());
    return TRUE;
}

void CCarStateListView::AddFilterEntry(const std::string& text) {
    if (m_comboRent) m_comboRent->AddString(text.c_str());
}

void CCarStateListView::SelectFilterEntry(int index) {
    if (m_comboRent) m_comboRent->SetCurSel(index);
}

int CCarStateListView::GetSelectedFilterIndex() const { return m_comboRent ? m_comboRent->GetCurSel() : -1; }

std::string CCarStateListView::GetFilterEntryText(int index) const {
    std::string text;
    if (m_comboRent && index >= 0) m_comboRent->GetLBText(index, text);
    return text;
}

// ---------------------------------------------------------------- filters and rows

void CCarStateListView::FillFilterCombos() {
    CMainFrame* frame = Frame();
    std::vector<std::string> pairs;
    if (frame) {
        // The pairs are copied under the lock and the combos filled after it is released, so the
        // link does not wait for window calls.
        CCarTableLock lock(frame->m_SocketManager);
        pairs = frame->m_SocketManager.m_arrClassPairs;
    }
    auto addOnce = [](CXTFlatComboBox* box, const std::string& text) {
        // -1 means absent and 0 is the 全部 entry, so only an index from 1 on is a real duplicate.
        // The pairs "A:x" and "A:y" give company A once and the classes x and y.
        if (box->FindStringExact(0, text.c_str()) < 1) box->AddString(text.c_str());
    };
    m_comboCompany->ResetContent();
    m_comboCompany->AddString("全部公司");
    m_comboClass->ResetContent();
    m_comboClass->AddString("全部分类");
    for (const std::string& pair : pairs) {
        // A pair is "company:class", cut at the first colon, so a further colon stays in the
        // class. A pair without a colon is passed over.
        const std::size_t colon = pair.find(':');
        if (colon == std::string::npos) continue;
        addOnce(m_comboCompany.get(), pair.substr(0, colon));
        addOnce(m_comboClass.get(), pair.substr(colon + 1));
    }
    m_comboCompany->SetCurSel(0);
    m_comboClass->SetCurSel(0);
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_pEditionProfile) app->m_pEditionProfile->FillStateFilterCombo();
    m_comboState->ResetContent();
    m_comboState->AddString("全部状态");
    if (frame) {
        // Walks the state table instead of the set of texts, so the entries come in the table's
        // order; a state that no collected text names is left out.
        for (int i = 0; i < CVehicleStateTable::kStateCount; ++i) {
            const std::string name = frame->m_stateTable.GetStateName(i);
            if (frame->m_setStateText.count(name)) m_comboState->AddString(name.c_str());
        }
        // Texts that merely contain 离线 match no exact name above. However many there are, they are
        // offered as the single entry 离线, so the first one found ends the loop.
        for (const std::string& text : frame->m_setStateText) {
            if (text.find("离线") == std::string::npos) continue;
            if (m_comboState->FindStringExact(0, "离线") < 1) m_comboState->AddString("离线");
            break;
        }
    }
    m_comboState->SetCurSel(0);
    m_comboVideo->ResetContent();
    for (const char* t : {"全部状态", "在线", "未上线", "未安装"}) m_comboVideo->AddString(t);
    m_comboVideo->SetCurSel(0);
    m_comboGlobalEye->ResetContent();
    for (const char* t : {"不限", "有全球眼功能", "无全球眼功能"}) m_comboGlobalEye->AddString(t);
    m_comboGlobalEye->SetCurSel(0);
    m_comboDoor->ResetContent();
    for (const char* t : {"全部状态", "开门", "关门"}) m_comboDoor->AddString(t);
    m_comboDoor->SetCurSel(0);
}

// Narrows the class combo to the chosen company and puts it back to 全部分类. The rows stay as they
// are until the list is next filled.
void CCarStateListView::OnCompanyChange() {
    CMainFrame* frame = Frame();
    std::vector<std::string> pairs;
    if (frame) {
        CCarTableLock lock(frame->m_SocketManager);
        pairs = frame->m_SocketManager.m_arrClassPairs;
    }
    const std::string company = ComboFilter(m_comboCompany.get());
    m_comboClass->ResetContent();
    m_comboClass->AddString("全部分类");
    for (const std::string& pair : pairs) {
        const std::size_t colon = pair.find(':');
        if (colon == std::string::npos) continue;
        if (!company.empty() && pair.substr(0, colon) != company) continue;
        const std::string cls = pair.substr(colon + 1);
        if (m_comboClass->FindStringExact(0, cls.c_str()) < 1) m_comboClass->AddString(cls.c_str());
    }
    m_comboClass->SetCurSel(0);
}

std::string CCarStateListView::ComboFilter(const CXTFlatComboBox* combo) const {
    std::string text;
    if (!combo || !combo->GetSafeHwnd()) return text;
    const int sel = combo->GetCurSel();
    // Entry 0 is the "all" entry and -1 means no selection; both give an empty text, as does a
    // combo that was not created. An \"all\" entry therefore has to stay first in each combo read
    // through here.
    if (sel > 0) combo->GetLBText(sel, text);
    return text;
}

// Made afresh for each use and not stored: it points into the main frame, and its two callbacks
// capture the frame. Without a frame the state table and the callbacks stay unset.
CCarStateRow::Context CCarStateListView::MakeContext() const {
    CCarStateRow::Context ctx;
    ctx.rent = m_bRent;
    COrvekApp* app = COrvekApp::GetApp();
    ctx.doorColumn = app && app->m_nAlarmBeepDoorState == 1;
    ctx.refLat = m_dRefLat;
    ctx.refLng = m_dRefLng;
    CMainFrame* frame = Frame();
    if (frame) {
        ctx.states = &frame->m_stateTable;
        ctx.videoText = [frame](const std::string& id) { return frame->GetVideoStateText(id); };
        ctx.videoColor = [frame](const std::string& id) { return frame->GetVideoStateColor(id); };
    }
    return ctx;
}

// Builds the rows anew from the table and the current filters. Addresses found so far go with the
// old rows and come back as the worker's walk reaches each vehicle; m_doorFlags is kept, so a door
// that has already alarmed and is still open does not alarm again after a refresh.
void CCarStateListView::FillList() {
    CMainFrame* frame = Frame();
    if (!frame || !m_pGrid) return;
    CCarStateRow::Filter filter;
    filter.company = ComboFilter(m_comboCompany.get());
    filter.cls = ComboFilter(m_comboClass.get());
    filter.state = ComboFilter(m_comboState.get());
    filter.video = ComboFilter(m_comboVideo.get());
    filter.globalEye = ComboFilter(m_comboGlobalEye.get());
    filter.door = ComboFilter(m_comboDoor.get());
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_pEditionProfile) app->m_pEditionProfile->GetSelectedStateFilter(filter.rentIndex);
    if (!m_bRent) filter.rentIndex = -1;
    // Only the part before a comma is compared, so a choice of "a,b" filters by "a".
    const std::size_t comma = filter.state.find(',');
    if (comma != std::string::npos) filter.state.erase(comma);
    // The distance reference is read once a refresh; rows painted later use it.
    const std::string config = app ? app->GetConfigPath() : std::string();
    const std::string lng = GetPrivateProfileStdString("Distance", "CityLog", "", config);
    const std::string lat = GetPrivateProfileStdString("Distance", "CityLat", "", config);
    // Latitude and longitude are taken only as a pair; with one of them missing both defaults
    // apply, so the reference point never mixes a configured value with a default one.
    if (!lng.empty() && !lat.empty()) {
        m_dRefLng = std::atof(lng.c_str());
        m_dRefLat = std::atof(lat.c_str());
    } else {
        m_dRefLat = CCarStateRow::kDefaultRefLat;
        m_dRefLng = CCarStateRow::kDefaultRefLng;
    }
    // Copies the reference point, so it has to be made after the two values above are set.
    const CCarStateRow::Context ctx = MakeContext();
    auto hasGlobalEye = [frame](const std::string& id) { return frame->HasGlobalEye(id) != 0; };
    m_rows.clear();
    std::fill(std::begin(m_nRentCount), std::end(m_nRentCount), 0);
    {
        CCarTableLock lock(frame->m_SocketManager);
        m_rows.reserve(frame->m_SocketManager.m_mapCarList.size());
        for (const auto& [id, car] : frame->m_SocketManager.m_mapCarList) {
            if (!car || !CCarStateRow::Passes(*car, filter, ctx, hasGlobalEye)) continue;
            // The row keeps its own copy of the rental state as counted here. FollowRentState
            // later subtracts by this copy, because the record itself already holds the new state
            // by then.
            m_rows.push_back(Row {car, nullptr, car->m_byRentState});
            // States 1 to 5 are counted at indexes 0 to 4; other values are listed but not
            // counted.
            if (m_bRent && car->m_byRentState >= 1 && car->m_byRentState <= 5) ++m_nRentCount[car->m_byRentState - 1];
        }
    }
    m_filter = std::move(filter);
    // Includes the header row: three vehicles give 4, and the grid is told of 3 data rows.
    m_nRowCount = static_cast<int>(m_rows.size()) + 1;
    // Door flags are filed as doors first open; room for every row now, so that the
    // table is not grown again (all 100,000 entries at once) while records come.
    m_doorFlags.reserve(m_rows.size());
    m_pGrid->SetDataRowCount(m_nRowCount - 1);
    // Must be done before Refresh, since painting asks for cells by screen row and the old index
    // describes rows that are gone.
    RebuildRowIndex();
    m_pGrid->Refresh();
    m_bRefreshing = FALSE;
}

// m_order gives the entry shown at screen row i + 1, m_rowOf the screen row of an entry; each is
// the inverse of the other. After a fill of three vehicles they hold 0, 1, 2 and 1, 2, 3.
void CCarStateListView::RebuildRowIndex() {
    // Built with the rows, in their fill order; a new order leaves them as they are.
    const std::size_t n = m_rows.size();
    m_order.resize(n);
    std::iota(m_order.begin(), m_order.end(), 0);
    m_rowOf.resize(n);
    std::iota(m_rowOf.begin(), m_rowOf.end(), 1);
    m_rowOfRecord.Clear();
    m_rowOfCar.clear();
    m_rowOfCar.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The record's address is the key, which works because the row holds the record as long as
        // the entry exists. The new entry has no door flags yet; OnCarDataUpdate links them at the
        // next report.
        m_rowOfRecord.Set(reinterpret_cast<std::uintptr_t>(m_rows[i].car.get()), RecordRow {static_cast<int>(i)});
        m_rowOfCar[m_rows[i].car->m_strCarID] = static_cast<int>(i);
    }
}

void CCarStateListView::OnRefresh() {
    m_bRefreshing = TRUE;
    std::fill(std::begin(m_nRentCount), std::end(m_nRentCount), 0);
    if (m_pGrid) m_pGrid->SetRowCount(1);
    FillList();
    Invalidate();
}

// Finds the first plate containing the text, from the top of the list as it is ordered now. An
// empty text is contained in every plate and so gives row 1 of a list that has rows.
int CCarStateListView::FindRow(const std::string& text) const {
    if (!m_pGrid) return -1;
    for (int row = 1; row <= static_cast<int>(m_rows.size()); ++row) {
        if (RowAt(row).car->m_strPlate.find(text) != std::string::npos) return row;
    }
    return -1;
}

// Gives the screen row, from 1, or -1 for a vehicle that the current filter leaves out or that is
// unknown.
int CCarStateListView::FindCarRow(const std::string& carId) const {
    auto found = m_rowOfCar.find(carId);
    return found == m_rowOfCar.end() ? -1 : m_rowOf[static_cast<std::size_t>(found->second)];
}

int CCarStateListView::FindRecordRow(const CCarInfo& car) const {
    // The rows hold the table's records, which the reports carry; a record the
    // table replaced since the list was filled is found by its ID.
    const RecordRow* listed = m_rowOfRecord.Find(reinterpret_cast<std::uintptr_t>(&car));
    return listed ? m_rowOf[static_cast<std::size_t>(listed->index)] : FindCarRow(car.m_strCarID);
}

void CCarStateListView::OnFind() {
    if (!m_pGrid) return;
    std::string text;
    m_editPlate->GetWindowText(text);
    m_pGrid->ScrollToRow(FindRow(TrimRight(text)));
}

void CCarStateListView::ReorderRows(const std::vector<int>& order) {
    // The door ordering reorders every row a few times a second: only the two
    // numbers of each row move. An order that does not hold every row once is
    // no order of these rows and changes nothing.
    const std::size_t n = m_rows.size();
    if (order.size() != n) return;
    // Kept between orderings: two fresh arrays of 100,000 entries cost more in page
    // faults than the ordering itself.
    m_newOrder.resize(n);
    m_seen.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // order[i] is the present row number of what shall stand at row i + 1. With rows 1 to 3 in
        // fill order, {3, 1, 2} makes m_order 2, 0, 1 and m_rowOf 2, 3, 1; {1, 1, 2} is refused at
        // the second 1.
        const int from = order[i];
        if (from < 1 || static_cast<std::size_t>(from) > n || m_seen[static_cast<std::size_t>(from - 1)]) return;
        m_seen[static_cast<std::size_t>(from - 1)] = 1;
        m_newOrder[i] = m_order[static_cast<std::size_t>(from - 1)];
    }
    // Swapped in only after the whole order has been checked. A return from the loop leaves
    // m_order untouched, and the half-written m_newOrder is overwritten by the next call.
    m_order.swap(m_newOrder);
    for (std::size_t i = 0; i < n; ++i) m_rowOf[static_cast<std::size_t>(m_order[i])] = static_cast<int>(i) + 1;
}

std::vector<CarStateCell> CCarStateListView::GetRowCells(int row) {
    if (row == 0 && m_pGrid) return m_pGrid->GetRowCells(0);
    if (row < 1 || row > static_cast<int>(m_rows.size())) return {};
    const Row& r = RowAt(row);
    CMainFrame* frame = Frame();
    // Held by pointer so that it lasts beyond the if, until Build has finished reading the record
    // that the link's thread may be writing.
    std::unique_ptr<CCarTableLock> lock;
    if (frame) lock = std::make_unique<CCarTableLock>(frame->m_SocketManager);
    return CCarStateRow::Build(*r.car, row, MakeContext(), r.address ? &r.address->first : nullptr,
                               r.address ? &r.address->second : nullptr);
}

// ---------------------------------------------------------------- the link's messages

LRESULT CCarStateListView::OnCarDataUpdate(WPARAM wParam, LPARAM lParam) {
    auto* car = reinterpret_cast<CCarInfo*>(wParam);
    if (!car) return 0;
    // The address finds the entry of a listed record without touching its ID. A record that was
    // replaced in the table is found by ID instead; listed is then null and DoorAlarm looks the
    // flags up itself.
    RecordRow* listed = m_rowOfRecord.Find(reinterpret_cast<std::uintptr_t>(car));
    const int row = listed ? m_rowOf[static_cast<std::size_t>(listed->index)] : FindCarRow(car->m_strCarID);
    // Comes before the row test, because a vehicle that is not listed may just have come to pass
    // the filter. When it returns TRUE the list has been filled again, and both row and listed are
    // out of date.
    if (m_bRent && FollowRentState(*car, row)) return 0;
    if (row <= 0) return 0;
    COrvekApp* app = COrvekApp::GetApp();
    if (!m_bRent && app && app->m_nAlarmBeepDoorState == 1) {
        // Remembers where the vehicle's flags are, so later reports need no look-up by text. This
        // relies on entries of m_doorFlags staying at their address while the pointer is kept.
        if (listed && !listed->doors) listed->doors = &m_doorFlags[car->m_strCarID];
        // The link hands over the table's own record, which its parse thread keeps
        // writing: the doors come with the message, or are read under the table's lock.
        int door1 = 0, door3 = 0;
        // Door 1 is in the lowest byte and door 3 in the next: low bits of 0x0100 mean door 1 is 0
        // and door 3 is 1.
        if (lParam & kCarDoorsGiven) {
            door1 = static_cast<int>(lParam & 0xFF);
            door3 = static_cast<int>((lParam >> 8) & 0xFF);
        } else if (CMainFrame* frame = Frame()) {
            CCarTableLock lock(frame->m_SocketManager);
            door1 = car->m_nDoor1;
            door3 = car->m_nDoor3;
        }
        DoorAlarm(car->m_strCarID, door1, door3, listed ? listed->doors : nullptr);
    }
    if (m_pGrid) m_pGrid->RepaintRow(row);
    return 0;
}

BOOL CCarStateListView::FollowRentState(const CCarInfo& car, int row) {
    CMainFrame* frame = Frame();
    if (!frame || !m_pGrid) return FALSE;
    BYTE state = 0;
    bool passes = false;
    {
        // The state and the filter's verdict are read under one lock, so both describe the same
        // moment of the record.
        CCarTableLock lock(frame->m_SocketManager);
        state = car.m_byRentState;
        passes = CCarStateRow::Passes(car, m_filter, MakeContext(),
                                      [frame](const std::string& id) { return frame->HasGlobalEye(id) != 0; });
    }
    // A vehicle that entered or left the chosen rental state changes which rows
    // there are and their numbers: the list is filled again, as by "刷新".
    if (passes != (row > 0)) {
        FillList();
        Invalidate();
        return TRUE;
    }
    if (row <= 0) return FALSE;
    Row& listed = RowAt(row);
    if (listed.rentState == state) return FALSE;
    // The vehicle stays listed, so its count moves from one state to the other: a change from 2 to
    // 4 lowers m_nRentCount[1] and raises m_nRentCount[3]. Only the band is redrawn here; the row
    // is left to the caller.
    if (listed.rentState >= 1 && listed.rentState <= 5) --m_nRentCount[listed.rentState - 1];
    if (state >= 1 && state <= 5) ++m_nRentCount[state - 1];
    listed.rentState = state;
    CRect band;
    GetClientRect(&band);
    band.bottom = band.top + m_nBandHeight;
    InvalidateRect(&band);
    return FALSE;
}

// A set flag means that this opening has already alarmed. Door 1 reported as 1, 1, 0, 1 alarms at
// the first and the last report. The caller passes the flags when it has them; otherwise they are
// looked up, or created clear, by ID.
void CCarStateListView::DoorAlarm(const std::string& carId, int door1, int door3, DoorFlags* known) {
    DoorFlags& flags = known ? *known : m_doorFlags[carId];
    // A door that is not open may alarm again at its next opening.
    if (door1 != 1) flags.door1 = 0;
    if (door3 != 1) flags.door3 = 0;
    bool alarm = false;
    if (door1 == 1 && door3 == 1 && !flags.door1 && !flags.door3) {
        alarm = true;
        flags.door1 = flags.door3 = 1;
    }
    // Reached with a clear flag when the doors did not open together. If door 3 was open and
    // flagged before, the test above fails and door 1 still alarms here.
    if (door1 == 1 && !flags.door1) {
        alarm = true;
        flags.door1 = 1;
    }
    if (door3 == 1 && !flags.door3) {
        alarm = true;
        flags.door3 = 1;
    }
    if (!alarm) return;
    // Many vehicles open doors every second: the list is ordered (and redrawn) with
    // the alarms of a quarter second at once.
    if (m_pGrid) m_pGrid->SortRowsByLater(5, false);
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    // Doors open every second somewhere in a large fleet: the file is looked for
    // once a second, not at every alarm.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    // A negative time means not checked yet. The steady clock is used so that setting the
    // computer's clock neither blocks nor hastens the next check.
    if (m_nDoorWavCheckedMs < 0 || now - m_nDoorWavCheckedMs >= 1000) {
        m_strDoorWav = paths::Join(paths::Join(app->m_strAppPath, "sound"), "alarm.wav");
        std::error_code ec;
        m_bDoorWavThere = std::filesystem::exists(paths::ToFsPath(m_strDoorWav), ec);
        m_nDoorWavCheckedMs = now;
    }
    // As the rows are ordered, the sound starts once for the alarms of a quarter
    // second: started again at every alarm of a large fleet, it was cut off before
    // it could be heard, and each start read the file's state on disk.
    if (m_bDoorWavThere && (m_nDoorSoundMs < 0 || now - m_nDoorSoundMs >= 250)) {
        PlaySound(m_strDoorWav.c_str(), nullptr, SND_FILENAME | SND_ASYNC);
        m_nDoorSoundMs = now;
    }
}

// Hands the grid a small number per row in place of the door text, so a column of many rows needs
// only four texts. It answers only for column 5, outside the rental edition and with the door
// setting at 1; otherwise it returns false and leaves both vectors alone.
bool CCarStateListView::DoorClasses(int column, std::vector<std::uint8_t>& classes, std::vector<std::string>& texts) {
    if (column != 5 || m_bRent) return false;
    COrvekApp* app = COrvekApp::GetApp();
    if (!app || app->m_nAlarmBeepDoorState != 1) return false;
    // The door texts come of two flags: class = door 1 open + 2 x door 3 open.
    texts.clear();
    // texts is indexed by class: class 2 is built as DoorCell(0, 1), door 3 alone open.
    for (int c = 0; c < 4; ++c) texts.push_back(CCarStateRow::DoorCell(c & 1, (c >> 1) & 1).text);
    CMainFrame* frame = Frame();
    std::unique_ptr<CCarTableLock> lock;
    if (frame) lock = std::make_unique<CCarTableLock>(frame->m_SocketManager);
    // Indexed by screen row, so element 0 stands for the header and stays 0.
    classes.assign(m_rows.size() + 1, 0);
    for (int row = 1; row <= static_cast<int>(m_rows.size()); ++row) {
        const CCarInfo& car = *RowAt(row).car;
        classes[static_cast<std::size_t>(row)] = static_cast<std::uint8_t>((car.m_nDoor1 == 1 ? 1 : 0) | (car.m_nDoor3 == 1 ? 2 : 0));
    }
    return true;
}

LRESULT CCarStateListView::OnDeviceRefresh(WPARAM wParam, LPARAM) {
    const auto* device = reinterpret_cast<const std::string*>(wParam);
    CMainFrame* frame = Frame();
    if (!device || !frame) return 0;
    std::string carId;
    {
        CCarTableLock lock(frame->m_SocketManager);
        auto found = frame->m_SocketManager.m_mapDeviceToCar.find(*device);
        if (found == frame->m_SocketManager.m_mapDeviceToCar.end()) return 0;
        // Copied while the lock is held, since the iterator may become invalid as soon as the link
        // changes the map.
        carId = found->second;
    }
    if (m_pGrid) m_pGrid->RepaintRow(FindCarRow(carId));
    return 0;
}

// ---------------------------------------------------------------- the address worker

void CCarStateListView::StartAddressWorker() {
    m_bStopWorker = false;
    m_worker = std::thread([this] { AddressWorker(); });
}

// May be called repeatedly. It waits for a look-up in progress to finish, and the worker takes the
// table's lock at each step, so a caller holding that lock would wait for ever.
void CCarStateListView::StopAddressWorker() {
    if (!m_worker.joinable()) return;
    {
        // The flag changes under the same lock the worker waits with; otherwise the wake-up could
        // fall between its test and its wait, and the stop would have to sit out the pause.
        std::lock_guard<std::mutex> lock(m_workerLock);
        m_bStopWorker = true;
    }
    m_workerWake.notify_all();
    m_worker.join();
}

// Visits one vehicle per turn with a pause of 100 ms, so a round of 1000 vehicles takes at least
// 100 seconds. It runs beside the window's thread and works on copies taken under the table's
// lock.
void CCarStateListView::AddressWorker() {
    std::string lastId;
    auto pause = [this] {
        std::unique_lock<std::mutex> lock(m_workerLock);
        // wait_for returns the flag, so pause gives false when a stop was asked for, which ends
        // the loop, and true when the time simply ran out.
        return !m_workerWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_bStopWorker.load(); });
    };
    while (!m_bStopWorker) {
        CMainFrame* frame = Frame();
        COrvekApp* app = COrvekApp::GetApp();
        std::string id, plate, state;
        double lat = 0, lng = 0;
        if (frame) {
            // One step of the walk at a time, under the table's lock.
            CCarTableLock lock(frame->m_SocketManager);
            const auto& table = frame->m_SocketManager.m_mapCarList;
            // Continues by ID and keeps no iterator, as the table may change between steps. With
            // A, B and C in the table and B visited last, C comes next, then the walk starts over
            // at A.
            auto it = table.upper_bound(lastId);
            if (it == table.end()) it = table.begin();
            if (it != table.end() && it->second) {
                id = it->first;
                plate = it->second->m_strPlate;
                state = it->second->m_strStateText;
                lat = it->second->m_dLat2;
                lng = it->second->m_dLng2;
            }
        }
        if (!id.empty()) {
            // Set before the vehicle is judged, so one without a plate or not yet online is passed
            // over and does not hold up the walk.
            lastId = id;
            if (!plate.empty() && state != "未上线" && app) {
                auto found = std::make_unique<AddressFound>();
                std::string province, unused;
                // Runs after the table's lock is released, so a slow look-up does not hold up the
                // link. Longitude comes before latitude here.
                app->GetAddress(lng, lat, province, found->address, found->crossroad, unused);
                found->carId = id;
                if (!m_bStopWorker) PostMessageOwned(m_hSelf, WM_CARLIST_ADDRESS, std::move(found));
            }
        }
        if (!pause()) break;
    }
}

LRESULT CCarStateListView::OnAddressFound(WPARAM wParam, LPARAM) {
    const auto* found = reinterpret_cast<const AddressFound*>(wParam);
    if (found) SetRowAddress(found->carId, found->address, found->crossroad);
    return 0;
}

void CCarStateListView::SetRowAddress(const std::string& carId, const std::string& address,
                                      const std::string& crossroad) {
    if (m_bRefreshing) return;
    // The worker walks the whole table, not just the listed rows, so results for filtered-out
    // vehicles arrive too and are dropped here.
    const int row = FindCarRow(carId);
    if (row <= 0) return;
    RowAt(row).address = std::make_unique<std::pair<std::string, std::string>>(address, crossroad);
    if (m_pGrid) m_pGrid->RepaintRow(row);
}

// ---------------------------------------------------------------- user commands

void CCarStateListView::OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CMainFrame* frame = Frame();
    const auto* nm = reinterpret_cast<const GRIDNOTIFY*>(pNMHDR);
    // Row 0 is the header.
    if (!frame || !frame->m_SocketManager.IsOpen() || nm->iRow <= 0 || nm->iRow > static_cast<int>(m_rows.size()))
        return;
    const std::string plate = TrimRight(RowAt(nm->iRow).car->m_strPlate);
    if (!plate.empty()) frame->OpenView(plate, TRUE);
}

void CCarStateListView::OnGridRClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    POINT pt {};
    GetCursorPos(&pt);
    ShowGridMenu(CPoint(pt.x, pt.y));
}

void CCarStateListView::OnContextMenu(CWnd* pWnd, CPoint point) {
    if (m_pGrid && m_pGrid->IsKeyboardMenuRequest(pWnd, point)) ShowGridMenu(m_pGrid->GetKeyboardMenuPoint());
    else CView::OnContextMenu(pWnd, point);
}

void CCarStateListView::ShowGridMenu(CPoint screen) {
    CMainFrame* frame = Frame();
    if (m_bRent || !frame || !frame->m_SocketManager.IsOpen() || !m_pGrid) return;
    std::vector<std::string> plates;
    m_pGrid->GetSelectedColumnText(2, plates);
    // The menu is about one vehicle, so nothing opens for an empty or a multiple selection.
    if (plates.size() != 1) return;
    std::string carId;
    {
        CCarTableLock lock(frame->m_SocketManager);
        auto found = frame->m_SocketManager.m_mapPlateToId.find(plates[0]);
        if (found == frame->m_SocketManager.m_mapPlateToId.end()) return;
        carId = found->second;
    }
    CMenu columns;
    columns.CreatePopupMenu();
    for (const ColumnCommand& c : kColumnCommands) {
        // With a plate caption the video column (4) and columns 11 to 14 are not offered.
        if (m_bPlateCaption && (c.id == 1429 || c.id == 1435 || c.id == 1436 || c.id == 1457 || c.id == 1458)) continue;
        std::string text = m_arrColumnNames[c.column];
        if (c.id == 1441) text = "路口名";
        columns.AppendMenu(MF_STRING, c.id, text.c_str());
    }
    CMenu menu;
    menu.CreatePopupMenu();
    frame->Append3GVideoMenu(&menu, carId);
    frame->AppendGlobalEyeMenu(&menu, carId);
    // Detach gives the sub-menu to the parent, which destroys it with itself; without it the
    // destructor of columns would destroy the same handle.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(columns.Detach()), "设置显示列");
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, frame);
}

void CCarStateListView::OnColumnCommand(UINT nID) {
    const int column = ColumnOfCommand(nID);
    // Keeps -1 and column 0 away from kColumnKeys, which is indexed by column - 1.
    if (column < 1) return;
    COrvekApp* app = COrvekApp::GetApp();
    const std::string file = CColumnChoice::FilePath(app ? app->m_strAppPath : paths::ProgramFolder());
    const bool shown = CColumnChoice::Toggle(file, kSection, kColumnKeys[column - 1]);
    SetGridColumnWidth(column, shown ? kShownWidths[column] : 0);
    if (m_pGrid) m_pGrid->Invalidate();
}

void CCarStateListView::OnUpdateColumnCommand(CCmdUI* pCmdUI) {
    const int column = ColumnOfCommand(pCmdUI->m_nID);
    if (column < 1) return;
    COrvekApp* app = COrvekApp::GetApp();
    const std::string file = CColumnChoice::FilePath(app ? app->m_strAppPath : paths::ProgramFolder());
    pCmdUI->SetCheck(CColumnChoice::IsShown(file, kSection, kColumnKeys[column - 1]) ? 1 : 0);
}

void CCarStateListView::LoadGlobalEyeXml() {
    COrvekApp* app = COrvekApp::GetApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame) return;
    // The remembered menu record lives in the map that is replaced.
    frame->m_pGlobalEyeChannels = nullptr;
    frame->m_mapGlobalEye = CGlobalEyeChannelInfo::ReadFile(paths::Join(app->m_strAppPath, "GlobalEye.xml"));
}

void CCarStateListView::OnGlobalEyeChannel(UINT nID) {
    // The ids 1445 to 1456 stand for channel indexes 0 to 11.
    if (CMainFrame* frame = Frame()) frame->PlayGlobalEyeChannel(static_cast<int>(nID) - 1445);
}
