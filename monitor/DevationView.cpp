/*
 * Polls an HTTP address for vehicles with their deviation times and lists them in a grid under
 * company, class and state filters. OnRefresh, run by the button and by a timer, takes over the
 * chosen filters and calls StartFetch; a worker thread fetches the text and posts it back; OnReply
 * parses it into m_arrRecords and UpdateGrid brings the rows in line. The worker leaves grid,
 * filters and records alone. Entry k of m_arrRowMarks belongs to grid row k + 1, so rows and marks
 * must be added and removed together.
 */
#include "DevationView.h"

#include "Button.h"
#include "CmdUI.h"
#include "ColumnChoice.h"
#include "DC.h"
#include "Edit.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "GridCtrl.h"
#include "GridDefaultCell.h"
#include "HttpClient.h"
#include "Log.h"
#include "MainFrame.h"
#include "Menu.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "Time.h"
#include "XTFlatComboBox.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNCREATE(CDevationView, CView)

namespace {

constexpr UINT WM_DEVIATION_REPLY = WM_APP + 29;
constexpr UINT_PTR kPollTimer = 1;

struct ColumnDef {
    const char* title;
    // Name of the column's entry in the column choice file; null for the index column, which
    // cannot be hidden.
    const char* key;
    int width;
    // Width given when the menu shows the column again; it may differ from the starting width, as
    // for the plate column with 90 and 80.
    int toggle;
    UINT command;
};
const ColumnDef kColumnDefs[CDevationView::kColumns] = {
    {"索引", nullptr, 40, 40, 0},
    {"公司名", "CompanyName", 140, 140, 1426},
    {"车牌号", "CarId", 90, 80, 1427},
    {"监控状态", "MonitorStatus", 80, 80, 1428},
    {"3G视频状态", "VideoStatus", 80, 80, 1429},
    {"速度(km/h)", "Speed", 62, 62, 1431},
    {"开始时间", "StartTime", 120, 120, 1438},
    {"偏离累计时长", "DevationTime", 100, 100, 1440},
    {"驾驶员", "DriverName", 150, 150, 1435},
    {"驾驶员手机", "DriverPhone", 160, 160, 1436},
};
const char* const kSection = "DevationView";

int ColumnOfCommand(UINT id) {
    // Starts at 1 because the index column has no command. The message map covers the whole range
    // 1426 to 1440, so unassigned numbers such as 1430 arrive here too and give -1.
    for (int c = 1; c < CDevationView::kColumns; ++c)
        if (kColumnDefs[c].command == id) return c;
    return -1;
}

// A part of a text by byte positions; empty where the text does not reach.
std::string Part(const std::string& text, std::size_t from, std::size_t count) {
    return from >= text.size() ? std::string() : text.substr(from, count);
}

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDevationView, CView)
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_COMMAND(CDevationView::IDC_REFRESH, OnRefresh)
    ON_COMMAND(CDevationView::IDC_FIND, OnFind)
    ON_CBN_SELCHANGE(CDevationView::IDC_COMPANY, OnCompanyChange)
    ON_NOTIFY(NM_RCLICK, CDevationView::kGridId, OnGridRClick)
    ON_WM_CONTEXTMENU()
    ON_NOTIFY(NM_DBLCLK, CDevationView::kGridId, OnGridDblClick)
    ON_COMMAND(CDevationView::ID_SEND_MESSAGE, OnSendMessage)
    ON_COMMAND_RANGE(1426, 1440, OnToggleColumn)
    ON_UPDATE_COMMAND_UI_RANGE(1426, 1440, OnUpdateToggleColumn)
    ON_MESSAGE(WM_DEVIATION_REPLY, OnReply)
END_MESSAGE_MAP()

CDevationView::CDevationView() {
    for (const ColumnDef& c : kColumnDefs) m_arrTitles.push_back(c.title);
    COrvekApp* app = COrvekApp::GetApp();
    // A configured name replaces the title of the plate column; the same setting hides the driver
    // columns in SetupColumns.
    if (app && !app->m_strSpecialCarNum.empty()) m_arrTitles[2] = app->m_strSpecialCarNum;
    // The default fetch, kept in a member so that it can be replaced. It runs on the worker thread
    // and must not touch the view. Every failure comes back as an empty text, which OnReply takes
    // as a failed poll.
    m_fetch = [](const std::string& url) {
        CHttpClient http;
        http.SetConnectTimeout(5000);
        http.SetTotalTimeout(10000);
        HttpReply reply;
        if (!http.Get(url, reply) || reply.status != 200) return std::string();
        std::string body;
        // Read line by line, each without its line end.
        for (char c : reply.body)
            if (c != '\r' && c != '\n') body += c;
        // Converted only after the line ends are gone; the parsing and the filter comparisons work
        // on GBK text.
        return gbk::FromUtf8(body);
    };
}

CDevationView::~CDevationView() {
    // Destroying a std::thread that is still joinable ends the program, and the worker uses this
    // object until it returns.
    if (m_worker.joinable()) m_worker.join();
}

CMainFrame* CDevationView::Frame() const {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

// Gives null for an unknown ID and also for a combo that has not been created yet.
CXTFlatComboBox* CDevationView::GetCombo(UINT id) const {
    switch (id) {
    case IDC_COMPANY: return m_comboCompany.get();
    case IDC_STATE: return m_comboState.get();
    case IDC_CLASS: return m_comboClass.get();
    default: return nullptr;
    }
}

std::string CDevationView::ColumnFile() const {
    COrvekApp* app = COrvekApp::GetApp();
    return CColumnChoice::FilePath(app ? app->m_strAppPath : std::string());
}

// ------------------------------------------------------------------ the feed

std::string CDevationView::MakeRequestUrl(const std::string& base, int hour, int minute, int second) {
    // The numbers are padded with blanks, not zeros, and each blank is then escaped: 9:05:30
    // becomes " 9: 5:30" and is sent as "?%209:%205:30".
    std::string query = StrFormat("%2d:%2d:%2d", hour, minute, second);
    std::string url = base + "?";
    for (char c : query) url += c == ' ' ? std::string("%20") : std::string(1, c);
    return url;
}

// Runs the request on the calling thread and blocks it until the fetch returns, unlike StartFetch.
std::string CDevationView::FetchDeviationList() {
    if (g_strHttpUrl.empty() || !m_fetch) return "";
    const CTime now = CTime::GetCurrentTime();
    return m_fetch(MakeRequestUrl(g_strHttpUrl, now.GetHour(), now.GetMinute(), now.GetSecond()));
}

std::vector<std::string> CDevationView::SplitValues(const std::string& object) {
    // Members are separated by every ","; in each, the value starts two characters
    // after its first ":" (past the opening quote) and ends one before the member's
    // end (before the closing quote). A member without either is an empty value.
    std::vector<std::string> values;
    if (object.empty()) return values;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = object.find(',', from);
        const std::string member = object.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const std::size_t colon = member.find(':');
        const std::size_t start = colon == std::string::npos ? std::string::npos : colon + 2;
        // For "Speed":"62" the colon is at 7, so the value starts at 9; with 12 characters in all,
        // 12 - 1 - 9 = 2 of them are taken, giving 62.
        values.push_back(start != std::string::npos && member.size() > start ? member.substr(start, member.size() - 1 - start)
                                                                             : std::string());
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return values;
}

// Cuts fixed positions without checking digits: "20240131080500" becomes "2024-01-31 08:05:00". An
// empty text leaves just the separators.
std::string CDevationView::FormatStartTime(const std::string& t) {
    return Part(t, 0, 4) + "-" + Part(t, 4, 2) + "-" + Part(t, 6, 2) + " " + Part(t, 8, 2) + ":" + Part(t, 10, 2) + ":" +
           Part(t, 12, 2);
}

std::string CDevationView::FormatDuration(const std::string& seconds) {
    // Text that is not a number counts as 0. For 90061 the result is 25 hours, 1 minute and 1
    // second.
    const long long s = std::atoll(seconds.c_str());
    // A day or more keeps the whole count of hours.
    return StrFormat("%lld时 %lld分 %lld秒", s / 3600, (s / 60) % 60, s % 60);
}

std::string CDevationView::LookupPlate(const std::string& vehicleId) {
    CMainFrame* frame = Frame();
    if (!frame) return "";
    // The lock is held until the plate has been copied into the result. An unknown vehicle gives
    // an empty plate.
    CCarTableLock lock(frame->m_SocketManager);
    auto it = frame->m_SocketManager.m_mapCarList.find(vehicleId);
    return it == frame->m_SocketManager.m_mapCarList.end() || !it->second ? "" : it->second->m_strPlate;
}

// Turns one object into a record and keeps it only if it passes the filters in force now, not
// those in force when the request was sent. The values are taken by position, so the order of the
// members matters and their names do not.
void CDevationView::ParseRecord(const std::string& object) {
    const std::vector<std::string> v = SplitValues(object);
    // Since every comma separates, a comma inside a value gives a ninth part and the whole object
    // is dropped.
    if (v.size() != 8) return;
    CDevationRecord r;
    // The first value holds company and class as "company:class"; without a colon all of it is the
    // company.
    const std::size_t colon = v[0].find(':');
    r.company = v[0].substr(0, colon);
    r.className = colon == std::string::npos ? std::string() : v[0].substr(colon + 1);
    r.driver = v[1];
    r.driverPhone = v[2];
    r.speed = v[3];
    r.startTime = FormatStartTime(v[4]);
    r.state = v[5];
    r.duration = FormatDuration(v[6]);
    r.vehicleId = v[7];
    r.plate = LookupPlate(r.vehicleId);
    if (m_strCompanyFilter != "全部公司" && !m_strCompanyFilter.empty() && r.company != m_strCompanyFilter) return;
    // Compares only the first four bytes of the class, two Chinese characters in GBK, and accepts
    // them anywhere in the chosen filter text.
    if (m_strClassFilter != "全部分类" && !m_strClassFilter.empty() &&
        gbk::Find(m_strClassFilter, r.className.substr(0, 4)) == std::string::npos)
        return;
    if (m_strStateFilter != "全部状态" && !m_strStateFilter.empty()) {
        // The offline choice matches by its first four bytes, so longer state texts that begin
        // with it pass too; other states must match exactly.
        if (m_strStateFilter == "离线" ? r.state.compare(0, 4, "离线") != 0 : r.state != m_strStateFilter) return;
    }
    // The grid finds its rows by plate, so a record whose vehicle is not in the car table cannot
    // be shown.
    if (r.plate.empty()) return;
    m_arrRecords.push_back(std::move(r));
}

void CDevationView::ParseReply(const std::string& reply) {
    m_arrRecords.clear();
    // The reply is GBK by now: a bracket byte may be the second byte of a character.
    const std::size_t open = gbk::Find(reply, '[');
    std::string rest = open == std::string::npos ? reply : reply.substr(open + 1);
    // Each object is the text up to the next "}"; the separator after it is skipped.
    for (int guard = 0; !rest.empty() && guard < 1000000; ++guard) {
        const std::size_t close = gbk::Find(rest, '}');
        const std::string object = close == std::string::npos ? rest : rest.substr(0, close);
        // Fewer than two characters after the brace means no further object. In "{a},{b}]" the
        // first pass leaves "{b}]"; the second finds only "]" behind the brace and stops.
        if (close == std::string::npos || rest.size() - close - 1 < 2) rest.clear();
        else rest = rest.substr(close + 2);
        ParseRecord(object);
    }
}

// ------------------------------------------------------------------ the window

void CDevationView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // Stored before the first fetch, because the worker is given this handle to post its reply to.
    m_hSelf = GetSafeHwnd();
    m_fontBar = std::make_unique<CFont>();
    m_fontBar->CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
    m_fontGrid = std::make_unique<CFont>();
    m_fontGrid->CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    // For a drop-down combo the height of the rectangle includes the opened list, hence the bottom
    // edge at 300.
    auto combo = [this](std::unique_ptr<CXTFlatComboBox>& box, const RECT& rc, UINT id) {
        box = std::make_unique<CXTFlatComboBox>();
        box->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, rc, this, id);
        box->SetFont(m_fontBar.get());
    };
    combo(m_comboCompany, RECT {40, 5, 160, 300}, IDC_COMPANY);
    combo(m_comboState, RECT {425, 5, 525, 300}, IDC_STATE);
    m_btnRefresh = std::make_unique<CButton>();
    m_btnRefresh->Create("刷新", WS_CHILD | WS_VISIBLE, RECT {535, 5, 585, 25}, this, IDC_REFRESH);
    m_btnRefresh->SetFont(m_fontBar.get());
    m_editPlate = std::make_unique<CEdit>();
    m_editPlate->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT {700, 5, 780, 25}, this, IDC_PLATE);
    m_editPlate->SetFont(m_fontBar.get());
    m_btnFind = std::make_unique<CButton>();
    m_btnFind->Create("查询", WS_CHILD | WS_VISIBLE, RECT {790, 5, 840, 25}, this, IDC_FIND);
    m_btnFind->SetFont(m_fontBar.get());
    combo(m_comboClass, RECT {225, 5, 345, 300}, IDC_CLASS);
    if (!m_pGrid) {
        CRect rc;
        GetClientRect(&rc);
        rc.top += m_nBarHeight;
        m_pGrid = std::make_unique<CGridCtrl>(0, 0, 0, 0);
        if (!m_pGrid->Create(rc, this, kGridId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) {
            m_pGrid.reset();
        } else {
            m_pGrid->SetFont(m_fontGrid.get());
            m_pGrid->SetVirtualMode(FALSE);
            m_pGrid->SetEditable(FALSE);
            m_pGrid->EnableDragAndDrop(FALSE);
            m_pGrid->SetSingleRowSelection(FALSE);
            m_pGrid->SetListMode(TRUE);
            m_pGrid->SetFixedColumnSelection(FALSE);
            m_pGrid->SetHeaderSort(TRUE);
            m_pGrid->SetRowCount(1);
            m_pGrid->SetColumnCount(kColumns);
            m_pGrid->SetFixedRowCount(1);
            m_pGrid->GetDefaultCell(TRUE, FALSE)->SetBackClr(0xDCF2F4);
            // A COLORREF holds blue in its high byte, so 0xFF0000 is blue.
            m_pGrid->GetDefaultCell(TRUE, FALSE)->SetTextClr(0xFF0000);
            m_pGrid->GetDefaultCell(FALSE, FALSE)->SetBackClr(0xEEF6F4);
            m_pGrid->SetDoubleBuffering(TRUE);
            // Rows tall enough for CJK glyphs of the grid font.
            for (BOOL fixedRow : {FALSE, TRUE})
                for (BOOL fixedCol : {FALSE, TRUE})
                    if (CGridDefaultCell* cell = m_pGrid->GetDefaultCell(fixedRow, fixedCol)) cell->SetHeight(22);
            m_pGrid->SetRowHeight(0, 22);
            SetupColumns();
        }
    }
    // Must come before the first fetch: it sets the filters that ParseRecord applies to the reply.
    FillFilterCombos();
    if (m_pGrid) {
        StartFetch();
        // Polls every 10 seconds. Without a grid neither the first fetch nor the timer is started.
        SetTimer(kPollTimer, 10000, nullptr);
    }
}

void CDevationView::SetupColumns() {
    const std::string file = ColumnFile();
    COrvekApp* app = COrvekApp::GetApp();
    const bool special = app && !app->m_strSpecialCarNum.empty();
    for (int c = 0; c < kColumns; ++c) {
        m_pGrid->SetItemText(0, c, m_arrTitles[static_cast<std::size_t>(c)].c_str());
        int width = kColumnDefs[c].width;
        // Width 0 is how a column is hidden; its cells are still written, so showing it again
        // needs no refill.
        if (c > 0 && !CColumnChoice::IsShownAtStart(file, kSection, kColumnDefs[c].key)) width = 0;
        // With the special plate name set, the two driver columns stay hidden at start, whatever
        // the choice file says.
        if (special && (c == 8 || c == 9)) width = 0;
        m_pGrid->SetColumnWidth(c, width);
    }
    m_nColumnCount = kColumns;
}

void CDevationView::OnDraw(CDC* pDC) {
    CFont* old = pDC->SelectObject(m_fontBar.get());
    pDC->SetTextColor(0x00FF0000);
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(5, 10, "公司:");
    pDC->TextOut(190, 10, "分类:");
    pDC->TextOut(370, 10, "监控状态:");
    COrvekApp* app = COrvekApp::GetApp();
    if (app && !app->m_strSpecialCarNum.empty()) pDC->TextOut(606, 10, (app->m_strSpecialCarNum + ":").c_str());
    else pDC->TextOut(653, 10, "车牌号:");
    // The previous font goes back so that the device context does not keep m_fontBar selected.
    if (old) pDC->SelectObject(old);
}

void CDevationView::FillFilterCombos() {
    CMainFrame* frame = Frame();
    auto addOnce = [](CXTFlatComboBox* box, const std::string& text) {
        // A search from -1 covers the whole list; a negative result means the text is not there
        // yet. Many pairs share a company, so this keeps one entry for each.
        if (box && box->FindStringExact(-1, text.c_str()) < 0) box->AddString(text.c_str());
    };
    m_comboCompany->ResetContent();
    m_comboClass->ResetContent();
    m_comboState->ResetContent();
    m_comboCompany->AddString("全部公司");
    m_comboClass->AddString("全部分类");
    if (frame) {
        CCarTableLock lock(frame->m_SocketManager);
        for (const std::string& pair : frame->m_SocketManager.m_arrClassPairs) {
            const std::size_t colon = pair.find(':');
            if (colon == std::string::npos) continue;
            addOnce(m_comboCompany.get(), pair.substr(0, colon));
            addOnce(m_comboClass.get(), pair.substr(colon + 1));
        }
    }
    m_strCompanyFilter = "全部公司";
    m_strClassFilter = "全部分类";
    m_comboCompany->SetCurSel(0);
    m_comboClass->SetCurSel(0);
    m_comboState->AddString("全部状态");
    if (frame) {
        for (int i = 0; i < 8; ++i) {
            const std::string name = frame->m_stateTable.GetStateName(i);
            // Only states that also occur in m_setStateText are offered, so the list follows the
            // texts known when the combos are filled.
            if (frame->m_setStateText.count(name)) m_comboState->AddString(name.c_str());
        }
        // Several texts may contain the offline word; they share a single entry, which is why the
        // loop stops at the first.
        for (const std::string& s : frame->m_setStateText)
            if (s.find("离线") != std::string::npos) {
                m_comboState->AddString("离线");
                break;
            }
    }
    // The combo shows the filter in force: "正常" where the list offers it.
    m_strStateFilter = "正常";
    const int normal = m_comboState->FindStringExact(-1, "正常");
    m_comboState->SetCurSel(normal > 0 ? normal : 1);
}

std::string CDevationView::SelectedText(UINT id) const {
    CXTFlatComboBox* box = GetCombo(id);
    std::string text;
    // Stays empty when the combo is missing or has no selection; ParseRecord treats an empty
    // filter as no filter.
    if (box && box->GetSafeHwnd() && box->GetCurSel() >= 0) box->GetLBText(box->GetCurSel(), text);
    return text;
}

void CDevationView::StartFetch() {
    if (m_bFetching) {
        // Only one request runs at a time. Any number of calls during it are remembered as one,
        // which OnReply starts afterwards.
        m_bPending = true;
        return;
    }
    // The previous worker has cleared m_bFetching and is about finished, but it must be joined:
    // assigning to a thread that is still joinable ends the program.
    if (m_worker.joinable()) m_worker.join();
    // The address, the handle and the fetch function are copied for the worker, so it does not
    // read the global or the members while this thread may change them.
    const std::string base = g_strHttpUrl;
    if (base.empty() || !m_fetch) return;
    const CTime now = CTime::GetCurrentTime();
    const std::string url = MakeRequestUrl(base, now.GetHour(), now.GetMinute(), now.GetSecond());
    m_bFetching = true;
    HWND self = m_hSelf;
    auto fetch = m_fetch;
    m_worker = std::thread([this, self, url, fetch] {
        auto reply = std::make_unique<std::string>(fetch(url));
        // Cleared before the post: otherwise OnReply could find it still set and its StartFetch
        // would only mark another pending request.
        m_bFetching = false;
        PostMessageOwned(self, WM_DEVIATION_REPLY, std::move(reply));
    });
}

LRESULT CDevationView::OnReply(WPARAM wParam, LPARAM) {
    const auto* reply = reinterpret_cast<const std::string*>(wParam);
    // Counts failed polls as well.
    ++m_nPolls;
    // A failed poll keeps the records of the last good one.
    if (reply && !reply->empty()) ParseReply(*reply);
    // Runs after a failed poll too. The old records then mark their rows again, so the sweep does
    // not remove them.
    UpdateGrid();
    if (m_bPending) {
        m_bPending = false;
        StartFetch();
    }
    return 0;
}

void CDevationView::OnRefresh() {
    const std::string company = SelectedText(IDC_COMPANY), cls = SelectedText(IDC_CLASS),
                      state = SelectedText(IDC_STATE);
    // A changed selection in the combos takes effect here, not when it is made. The rows listed
    // under the old filters are removed at once, and the next reply fills the grid anew.
    if (company != m_strCompanyFilter || cls != m_strClassFilter || state != m_strStateFilter) DeleteDataRows();
    m_strCompanyFilter = company;
    m_strClassFilter = cls;
    m_strStateFilter = state;
    StartFetch();
}

void CDevationView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kPollTimer) OnRefresh();
    CView::OnTimer(nIDEvent);
}

void CDevationView::DeleteDataRows() {
    if (!m_pGrid) return;
    // From the bottom up, so that a deletion does not shift the rows still to be deleted; the
    // header row 0 stays.
    for (int r = m_pGrid->GetRowCount() - 1; r >= 1; --r) m_pGrid->DeleteRow(r);
    m_arrRowMarks.clear();
}

// With all set it writes a new row completely; otherwise only state, speed, start time and
// duration, the values refreshed in a row already listed.
void CDevationView::WriteRow(int row, const CDevationRecord& r, bool all) {
    CMainFrame* frame = Frame();
    if (all) {
        m_pGrid->SetItemText(row, 0, StrFormat("%d", row).c_str());
        m_pGrid->SetItemText(row, 1, (r.company + ":" + r.className).c_str());
        m_pGrid->SetItemText(row, 2, r.plate.c_str());
        m_pGrid->SetItemText(row, 4, frame ? frame->GetVideoStateText(r.vehicleId).c_str() : "");
        if (frame) m_pGrid->SetItemBkColour(row, 4, frame->GetVideoStateColor(r.vehicleId));
        m_pGrid->SetItemText(row, 8, r.driver.c_str());
        m_pGrid->SetItemText(row, 9, r.driverPhone.c_str());
    }
    m_pGrid->SetItemText(row, 3, r.state.c_str());
    if (frame) m_pGrid->SetItemBkColour(row, 3, frame->m_stateTable.GetStateColor(r.state));
    m_pGrid->SetItemText(row, 5, r.speed.c_str());
    m_pGrid->SetItemText(row, 6, r.startTime.c_str());
    m_pGrid->SetItemText(row, 7, r.duration.c_str());
}

void CDevationView::FillAllRows() {
    m_arrRowMarks.clear();
    m_pGrid->SetRowCount(1);
    int i = 1;
    for (const CDevationRecord& r : m_arrRecords) {
        m_pGrid->SetRowCount(i + 1);
        WriteRow(i, r, true);
        // Written in capitals, this mark differs from the "false" that SweepRows looks for, so the
        // first sweep after a refill keeps the row.
        m_arrRowMarks.push_back("FALSE");
        ++i;
    }
    // Counts the header as well: three records give 4.
    m_nRowCounter = i;
}

// Updates the row that shows a record's plate, or appends one, and marks it as seen for SweepRows.
// Only rows that existed before the merge are searched, as rowCount is fixed by the caller.
void CDevationView::MergeRecords(int rowCount) {
    for (const CDevationRecord& r : m_arrRecords) {
        if (r.plate.empty()) continue;
        int found = -1;
        for (int row = 1; row < rowCount && row < m_pGrid->GetRowCount(); ++row)
            if (m_pGrid->GetItemText(row, 2) == r.plate) {
                found = row;
                break;
            }
        if (found > 0) {
            WriteRow(found, r, false);
            if (static_cast<std::size_t>(found - 1) < m_arrRowMarks.size())
                m_arrRowMarks[static_cast<std::size_t>(found - 1)] = "TRUE";
        } else {
            const int row = m_pGrid->GetRowCount();
            m_pGrid->SetRowCount(row + 1);
            WriteRow(row, r, true);
            m_arrRowMarks.push_back("TRUE");
        }
    }
}

// Removes the rows that no record has marked since the previous sweep. Afterwards all marks are
// equal, so a header sort between polls, which moves rows but not marks, does no harm.
void CDevationView::SweepRows() {
    for (std::size_t k = 0; k < m_arrRowMarks.size();) {
        if (m_arrRowMarks[k] != "false") {
            m_arrRowMarks[k] = "false";
            // Advances only past a kept row. With marks TRUE, false, TRUE the second row goes, the
            // third mark moves to index 1 and is examined next.
            ++k;
        } else {
            m_pGrid->DeleteRow(static_cast<int>(k) + 1);
            m_arrRowMarks.erase(m_arrRowMarks.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    // Deleted or sorted rows leave gaps or disorder in the index column, so it is numbered anew.
    for (int row = 1; row < m_pGrid->GetRowCount(); ++row) m_pGrid->SetItemText(row, 0, StrFormat("%d", row).c_str());
    m_nRowCounter = m_pGrid->GetRowCount();
}

void CDevationView::UpdateGrid() {
    if (!m_pGrid) return;
    // Only the header is left: at the start, after a filter change or when nothing matched.
    // Otherwise existing rows are updated in place.
    if (m_pGrid->GetRowCount() <= 1) {
        FillAllRows();
    } else {
        MergeRecords(m_pGrid->GetRowCount());
        SweepRows();
    }
    m_pGrid->Invalidate();
}

void CDevationView::OnCompanyChange() {
    const std::string company = SelectedText(IDC_COMPANY);
    m_comboClass->ResetContent();
    m_comboClass->AddString("全部分类");
    if (CMainFrame* frame = Frame()) {
        CCarTableLock lock(frame->m_SocketManager);
        for (const std::string& pair : frame->m_SocketManager.m_arrClassPairs) {
            const std::size_t colon = pair.find(':');
            if (colon == std::string::npos) continue;
            // Lists only the classes of the chosen company, or those of all companies.
            if (company != "全部公司" && pair.substr(0, colon) != company) continue;
            const std::string cls = pair.substr(colon + 1);
            if (m_comboClass->FindStringExact(-1, cls.c_str()) < 0) m_comboClass->AddString(cls.c_str());
        }
    }
    m_comboClass->SetCurSel(0);
    // Goes with the reset combo at once, while the new company waits for OnRefresh.
    m_strClassFilter = "全部分类";
}

// Finds the first row whose plate contains the text, so part of a plate is enough; an empty text
// matches the first data row.
int CDevationView::FindRow(const std::string& text) {
    if (!m_pGrid) return -1;
    for (int row = 1; row < m_pGrid->GetRowCount(); ++row)
        if (m_pGrid->GetItemText(row, 2).find(text) != std::string::npos) return row;
    return -1;
}

void CDevationView::OnFind() {
    if (!m_pGrid || !m_editPlate) return;
    const int row = FindRow(TrimRight(m_editPlate->GetWindowText()));
    if (row < 1) {
        // Nothing to select when no row matches.
        m_pGrid->SetSelectedRange(-1, -1, -1, -1);
        return;
    }
    const int h = m_pGrid->GetRowHeight(0);
    // Aims to leave a few rows above the match: row 10 at height 22 gives 22 * 7 - 1 = 153, and
    // rows 1 to 3 give 0. SetScrollPos by itself only moves the thumb, so a scroll message
    // follows.
    m_pGrid->SetScrollPos(SB_VERT, std::max(0, h * (row - 3) - 1), TRUE);
    m_pGrid->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    m_pGrid->SetSelectedRange(row, 0, row, m_pGrid->GetColumnCount() - 1);
    m_pGrid->Invalidate();
}

void CDevationView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitialUpdate has made the grid, and the window can be
    // lower than the bar.
    if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->MoveWindow(0, m_nBarHeight, cx, std::max(0, cy - m_nBarHeight));
}

void CDevationView::OnDestroy() {
    // Stopped first so that no new poll begins; the join below then waits for a running request,
    // about 10 seconds at most with the default fetch.
    KillTimer(kPollTimer);
    // The worker's request has its time-outs; its post to a gone window is dropped.
    if (m_worker.joinable()) m_worker.join();
    CView::OnDestroy();
}

void CDevationView::OnGridDblClick(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CMainFrame* frame = Frame();
    const auto* nm = reinterpret_cast<const GRIDNOTIFY*>(pNMHDR);
    // Row 0 is the header, and a double click there or outside the rows opens nothing.
    if (!frame || !g_bCarListReady || !m_pGrid || nm->iRow <= 0 || nm->iRow >= m_pGrid->GetRowCount() ||
        !frame->m_SocketManager.IsOpen())
        return;
    const std::string plate = TrimRight(m_pGrid->GetItemText(nm->iRow, 2));
    if (!plate.empty()) frame->OpenView(plate, TRUE);
}

void CDevationView::OnGridRClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    POINT pt {};
    GetCursorPos(&pt);
    ShowGridMenu(CPoint(pt.x, pt.y));
}

void CDevationView::OnContextMenu(CWnd* pWnd, CPoint point) {
    // Only the keyboard request is handled here; a right click on the grid comes through
    // OnGridRClick.
    if (m_pGrid && m_pGrid->IsKeyboardMenuRequest(pWnd, point)) ShowGridMenu(m_pGrid->GetKeyboardMenuPoint());
    else CView::OnContextMenu(pWnd, point);
}

void CDevationView::ShowGridMenu(CPoint screen) {
    CMainFrame* frame = Frame();
    if (!frame) return;
    m_strMenuCarId.clear();
    if (!g_bCarListReady || !m_pGrid) return;
    // Kept in a member because OnSendMessage reads the plates after a menu command has been
    // chosen.
    m_arrSelectedPlates.clear();
    m_pGrid->GetSelectedColumnText(2, m_arrSelectedPlates);
    if (m_arrSelectedPlates.empty()) return;
    // A vehicle ID is looked up for a single selected plate only; with several it stays empty, and
    // the video menu receives the empty text.
    if (m_arrSelectedPlates.size() == 1) {
        CCarTableLock lock(frame->m_SocketManager);
        auto it = frame->m_SocketManager.m_mapPlateToId.find(m_arrSelectedPlates[0]);
        if (it != frame->m_SocketManager.m_mapPlateToId.end()) m_strMenuCarId = it->second;
    }
    if (!frame->m_SocketManager.IsOpen()) return;
    COrvekApp* app = COrvekApp::GetApp();
    const bool special = app && !app->m_strSpecialCarNum.empty();
    CMenu menu;
    menu.CreatePopupMenu();
    frame->Append3GVideoMenu(&menu, m_strMenuCarId);
    if (frame->m_rights.SendMessage)
        menu.AppendMenu(MF_STRING, ID_SEND_MESSAGE,
                        StrFormat("发送%s信息", app ? app->m_strGprsType.c_str() : "").c_str());
    CMenu columns;
    columns.CreatePopupMenu();
    for (UINT id : {1426u, 1427u, 1428u, 1429u, 1431u, 1438u, 1440u, 1435u, 1436u}) {
        // With the special plate name set, the video state and the two driver columns are not
        // offered.
        if (special && (id == 1429 || id == 1435 || id == 1436)) continue;
        const int c = ColumnOfCommand(id);
        columns.AppendMenu(MF_STRING, id, (id == 1427 && special ? app->m_strSpecialCarNum : std::string(kColumnDefs[c].title)).c_str());
    }
    // Detach hands the submenu to the parent menu, which destroys it along with itself; otherwise
    // both objects would destroy the same handle.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(columns.Detach()), "设置显示列");
    // The frame is the owner, so it receives the chosen command first.
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, frame);
}

void CDevationView::OnSendMessage() {
    if (CMainFrame* frame = Frame()) frame->ShowSendMessageToPlates(m_arrSelectedPlates);
}

void CDevationView::OnToggleColumn(UINT nID) {
    const int c = ColumnOfCommand(nID);
    if (c < 1 || !m_pGrid) return;
    // Toggle changes the stored choice and returns the new state, so file and grid change
    // together.
    const bool shown = CColumnChoice::Toggle(ColumnFile(), kSection, kColumnDefs[c].key);
    m_pGrid->SetColumnWidth(c, shown ? kColumnDefs[c].toggle : 0);
    m_pGrid->Invalidate();
}

void CDevationView::OnUpdateToggleColumn(CCmdUI* pCmdUI) {
    const int c = ColumnOfCommand(pCmdUI->m_nID);
    if (c < 1) return;
    // The check mark comes from the choice file, not from the current column width.
    pCmdUI->SetCheck(CColumnChoice::IsShown(ColumnFile(), kSection, kColumnDefs[c].key) ? 1 : 0);
}
