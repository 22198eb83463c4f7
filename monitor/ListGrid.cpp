/*
 * Shared base for the alarm lists, which fill rows in two ways. FileAlarm keeps one row per plate:
 * it finds the row through the key-to-row map or takes m_nNextRow, and runs a callback for the
 * remaining columns. WriteListedRow and DeleteListedRow serve lists whose row number is the place
 * in the list, so a deletion renumbers the rows below. The SetChanged methods write a cell only
 * when its text differs, and CopyRecord and ReadFields copy a vehicle record under the server
 * link's lock.
 */
#include "ListGrid.h"

#include "AlarmSound.h"
#include "CarInfo.h"
#include "DC.h"
#include "MainFrame.h"
#include "OrvekApp.h"
#include "GbkText.h"

#include <charconv>
#include <cstring>
#include <optional>

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so this is red F4, green F2, blue DC, and the text colour
// below is pure blue.
constexpr COLORREF kFixedBack = 0xDCF2F4;
constexpr COLORREF kFixedText = 0xFF0000;
constexpr COLORREF kCellBack = 0xEEF6F4;
// Single line, vertically centred, no prefix, ellipsis at the end.
constexpr UINT kHeaderFormat = 0x8824;

}  // namespace

CListGrid::CListGrid() {
    // A negative height asks for the character height, without the internal leading, instead of
    // the cell height.
    m_font.CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    // A list holds a row for every vehicle it ever filed, and most are only written
    // and read: kept as their texts, a row costs about a quarter of its cells.
    SetCompactRows(TRUE);
}

CListGrid::~CListGrid() = default;

void CListGrid::InitGrid() { Init(5, false); }
void CListGrid::InitGridAlt() { Init(15, true); }

// Calls the virtual DefineColumns or DefineAltColumns, so it has to run after construction, when a
// derived list's columns and its m_bHeaderSort are in force.
void CListGrid::Init(int rows, bool alt) {
    MarkLayoutChanged();
    SetEditable(FALSE);
    EnableDragAndDrop(FALSE);
    SetRowCount(rows);
    SetFixedRowCount(1);
    SetListColours(*this);
    // The font and the measuring of rows need a window; without one both are left out and the rest
    // is still set up.
    if (GetSafeHwnd()) {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), TRUE);
        FitRowsToText(*this, m_font);
    }
    SetListMode(TRUE);
    SetNoSortColumn(0);
    SetFixedColumnSelection(FALSE);
    SetSingleColSelection(FALSE);
    SetSingleRowSelection(TRUE);
    SetHeaderSort(m_bHeaderSort);
    // Old entries would lead FindRow to rows that no longer belong to their plates.
    GetKeyToRowMap().clear();
    SetKeyColumn(2);
    m_arColumns.clear();
    if (alt) DefineAltColumns();
    else DefineColumns();
    ApplyColumns();
}

void CListGrid::FitRowsToText(CGridCtrl& grid, CFont& font) {
    // The grid sizes its rows by Latin text; the Chinese texts of these lists
    // come from a taller face and would be cut at the bottom.
    if (!grid.GetSafeHwnd()) return;
    CClientDC dc(&grid);
    CFont* old = dc.SelectObject(&font);
    // Half as much again as the text plus 6: a text 14 high gives 14 * 3 / 2 + 6 = 27.
    const int height = dc.GetTextExtent(std::string("车辆牌号")).cy * 3 / 2 + 6;
    // The old font goes back before the device context is released, since a GDI object should not
    // stay selected in it.
    dc.SelectObject(old);
    // The two low bits of i run through the four combinations of fixed row and fixed column. These
    // defaults are only ever raised, whereas the existing rows below are set to the height
    // outright.
    for (int i = 0; i < 4; ++i) {
        CGridDefaultCell* cell = grid.GetDefaultCell(i & 1, (i >> 1) & 1);
        if (cell->GetHeight() < height) cell->SetHeight(height);
    }
    for (int r = 0; r < grid.GetRowCount(); ++r) grid.SetRowHeight(r, height);
}

void CListGrid::SetListColours(CGridCtrl& grid) {
    // i = 0, 1, 2 gives (1, 0), (0, 1), (1, 1), the three kinds of fixed cell; the ordinary cell
    // gets its own background after the loop.
    for (int i = 0; i < 3; ++i) {
        CGridDefaultCell* cell = grid.GetDefaultCell(i != 1, i != 0);
        cell->SetBackClr(kFixedBack);
        cell->SetTextClr(kFixedText);
    }
    grid.GetDefaultCell(FALSE, FALSE)->SetBackClr(kCellBack);
}

// Sets up a plain grid that leaves stripHeight free at the top of the view. FALSE means the window
// was not created and nothing else was done; otherwise the grid holds just its header row.
BOOL CListGrid::CreateViewList(CGridCtrl& grid, CWnd* pView, UINT id, int stripHeight, CFont& font, int columns) {
    CRect rc;
    pView->GetClientRect(&rc);
    rc.top += stripHeight;
    if (!grid.Create(rc, pView, id, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) return FALSE;
    grid.SetFont(&font);
    FitRowsToText(grid, font);
    grid.SetEditable(FALSE);
    grid.EnableDragAndDrop(FALSE);
    grid.SetSingleRowSelection(FALSE);
    grid.SetListMode(TRUE);
    grid.SetNoSortColumn(0);
    grid.SetFixedColumnSelection(FALSE);
    grid.SetHeaderSort(TRUE);
    grid.SetRowCount(1);
    grid.SetColumnCount(columns);
    grid.SetFixedRowCount(1);
    SetListColours(grid);
    return TRUE;
}

void CListGrid::DefineColumns() {
    AddColumn("索引", 40);
    for (const char* title : {"车辆分类", "车辆牌号", "开始时间", "结束时间", "类型", "备注"}) AddColumn(title, 200);
}

// The qualified call gives the base columns even when a derived list overrides DefineColumns.
void CListGrid::DefineAltColumns() { CListGrid::DefineColumns(); }

void CListGrid::AddColumn(const std::string& title, int width) { m_arColumns.push_back({title, width}); }

void CListGrid::ApplyColumns() {
    // The columns must exist before the loop writes their titles and widths.
    SetColumnCount(static_cast<int>(m_arColumns.size()));
    for (int i = 0; i < static_cast<int>(m_arColumns.size()); ++i) {
        GRIDITEM item {};
        item.mask = GRIDIF_TEXT | GRIDIF_FORMAT;
        item.row = 0;
        item.col = i;
        item.nFormat = kHeaderFormat;
        item.strText = m_arColumns[i].title;
        SetItem(&item);
        SetColumnWidth(i, m_arColumns[i].width);
    }
}

// Row 0 is the header, so filling starts again at 1. The key map must be emptied along with the
// rows, or the next alarm for a known plate would be written to a row that is gone.
void CListGrid::ClearRows() {
    MarkLayoutChanged();
    m_nHighlightRow = 1;
    m_nNextRow = 1;
    m_nLastRow = 0;
    m_nSavedSortColumn = -1;
    SetSortColumn(-1);
    GetKeyToRowMap().clear();
    DeleteAllItems();
    Refresh();
}

void CListGrid::OnFixedRowClick(CCellID& cell) {
    MarkLayoutChanged();
    CGridCtrl::OnFixedRowClick(cell);
}

void CListGrid::CutSelectedText() {
    MarkLayoutChanged();
    CGridCtrl::CutSelectedText();
}

BOOL CListGrid::PasteTextToGrid(CCellID cell, const std::string& text, BOOL bSelectPastedCells) {
    MarkLayoutChanged();
    return CGridCtrl::PasteTextToGrid(cell, text, bSelectPastedCells);
}

// The map holds row numbers as text; -1 stands for a key that is missing or has an empty entry.
int CListGrid::FindRow(const std::string& key) const {
    const auto& map = GetKeyToRowMap();
    auto it = map.find(key);
    if (it == map.end() || it->second.empty()) return -1;
    return std::atoi(it->second.c_str());
}

// Rows are filled from 1, so m_nNextRow - 1 is the number in use: a next row of 4 shows (3).
void CListGrid::UpdateTabTitle() { SetPageCaption(m_strTitle, StrFormat("%s(%d)", m_strTitle.c_str(), m_nNextRow - 1)); }

void CListGrid::SetPageCaption(const std::string& key, const std::string& caption) {
    COrvekApp* app = COrvekApp::GetApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (frame) frame->SetAlarmPageCaption(key, caption);
}

std::string CListGrid::ClassText(const CCarInfo& car) { return car.m_strCompanyName + ":" + car.m_strBranch; }

// Turns yyyymmddhhmmss into yy/mm/dd hh:mm:ss by position; any other length gives an empty text.
std::string CListGrid::ShortTimeText(const std::string& t) {
    if (t.size() != 14) return {};
    return t.substr(2, 2) + "/" + t.substr(4, 2) + "/" + t.substr(6, 2) + " " + t.substr(8, 2) + ":" + t.substr(10, 2) +
           ":" + t.substr(12, 2);
}

// Reuses the row of a known plate; a new one takes the next row and sounds the alarm if the switch
// is 1. With m_nNextRow at 4 it gets row 4 and the grid is sized to 5 rows, header included. The
// plate enters the map only in EndKeyedRow, so the two calls belong together.
int CListGrid::BeginKeyedRow(const std::string& plate, int soundSwitch, bool& isNew) {
    const int old = m_nLastRow;
    int n = FindRow(plate);
    isNew = n < 0;
    if (isNew) {
        n = m_nNextRow;
        m_nLastRow = n;
        m_nNextRow = n + 1;
        if (soundSwitch == 1) {
            CAlarmSound sound;
            sound.Play();
        }
    }
    if (old < m_nNextRow) SetRowCount(m_nNextRow);
    return n;
}

void CListGrid::EndKeyedRow(const std::string& plate, int row, bool isNew) {
    // Writing cells of the sorted column marks it unsorted, so the sort column FileAlarm saved
    // beforehand is put back.
    SetSortColumn(m_nSavedSortColumn);
    if (isNew) GetKeyToRowMap()[plate] = StrFormat("%d", row);
}

void CListGrid::InvalidateRowStrip(int row) {
    if (!GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    const int h = GetFixedRowHeight();
    const int top = GetTopleftNonFixedCell().row;
    if ((row - top) * h > client.Height()) return;
    // Takes every row to be as high as the header, which fills the first strip. With row 1 on top
    // and a height of 20, row 3 covers (3 - 1 + 1) * 20 = 60 to 80.
    CRect strip(0, (row - top + 1) * h, client.Width(), (row - top + 2) * h);
    InvalidateRect(&strip, FALSE);
}

LRESULT CListGrid::FileAlarm(WPARAM record, int soundSwitch, const char* titleFormat, const char* pageKey,
                             const std::function<void(int, const CCarInfo&)>& fill) {
    m_nSavedSortColumn = GetSortColumn();
    const auto* car = reinterpret_cast<const CCarInfo*>(record);
    if (car) {
        // A record without a plate has no key to file it under, so it leaves both the rows and the
        // caption as they are.
        if (car->m_strPlate.empty()) return 0;
        bool isNew = false;
        const int row = BeginKeyedRow(car->m_strPlate, soundSwitch, isNew);
        SetItemText(row, 0, StrFormat("%d", row).c_str());
        SetItemText(row, 1, ClassText(*car).c_str());
        SetItemText(row, 2, car->m_strPlate.c_str());
        fill(row, *car);
        EndKeyedRow(car->m_strPlate, row, isNew);
        InvalidateRowStrip(row);
    }
    SetPageCaption(pageKey, StrFormat(titleFormat, m_nLastRow));
    return 0;
}

namespace {

// Adds one to a decimal text in place (the buffer has room for one more digit).
void StepDigits(char* digits) {
    std::size_t n = std::strlen(digits);
    while (n > 0) {
        char& d = digits[--n];
        if (d != '9') {
            ++d;
            return;
        }
        d = '0';
    }
    std::memmove(digits + 1, digits, std::strlen(digits) + 1);
    digits[0] = '1';
}

}  // namespace

void CListGrid::RenumberFrom(int row) {
    // Each row below the deleted one moved up one place: its number follows.
    // The numbers are read and written in place: a long list renumbers thousands of
    // rows for each vehicle that leaves it. Row p shows p + 1 then, and gets p: the
    // two texts are stepped along instead of each number being read and formatted;
    // any other text is read as a number.
    const int rows = GetRowCount();
    // to_chars writes no terminator, so the last byte of the buffer is held back for the zero set
    // through the returned pointer.
    char shown[16], now[16];
    *std::to_chars(shown, shown + sizeof shown - 1, row + 1).ptr = '\0';
    *std::to_chars(now, now + sizeof now - 1, row).ptr = '\0';
    char digits[16];
    // Whether every row from this one showed the number of the place below it.
    bool stepped = row >= 1;
    int end = rows;
    for (int p = row; p < rows; ++p, StepDigits(shown), StepDigits(now)) {
        const char* text = GetCellText(p, 0);
        // The first row without a number ends the list; rows from there on are left alone.
        if (!text || !*text) {
            end = p;
            break;
        }
        if (p >= 1 && std::strcmp(text, shown) == 0) {
            SetItemText(p, 0, now);
            continue;
        }
        stepped = false;
        const int v = std::atoi(text);
        // The lowered number is written to the row it names, not to row p, and only within 1 to
        // rows - 1, which keeps the header out.
        if (v - 1 < 1 || v - 1 >= rows) continue;
        *std::to_chars(digits, digits + sizeof digits - 1, v - 1).ptr = '\0';
        SetItemText(v - 1, 0, digits);
    }
    if (stepped) KeepNumbersWhenShown(row, end);
}

void CListGrid::KeepNumbersWhenShown(int row, int end) {
    // Rows row .. end - 1 show their numbers now; when the rows above do too and
    // those after show nothing, the grid keeps the numbers from here on.
    if (GetFixedRowCount() != 1) return;
    for (int r = end; r < GetRowCount(); ++r)
        if (!CellIs(r, 0, "")) return;
    char digits[16];
    for (int r = 1; r < row; ++r) {
        *std::to_chars(digits, digits + sizeof digits - 1, r).ptr = '\0';
        if (!CellIs(r, 0, digits)) return;
    }
    SetNumberedRows(end);
}

// When DeleteNumberedRow reports success nothing is left to renumber; otherwise the row is deleted
// first, because RenumberFrom expects the rows below to have moved up already.
void CListGrid::DeleteListedRow(int row) {
    if (DeleteNumberedRow(row)) return;
    DeleteRow(row);
    RenumberFrom(row);
}

CCarInfo CListGrid::CopyRecord(const CCarInfo& car) {
    COrvekApp* app = COrvekApp::GetApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame) return car;
    CCarTableLock lock(frame->m_SocketManager);
    // The returned copy is made before the lock is released, as locals are destroyed only after
    // the return value is built.
    return car;
}

void AlarmRecordFields::Assign(const CCarInfo& car) {
    carId = car.m_strCarID;
    plate = car.m_strPlate;
    company.assign(car.m_strCompanyName.c_str(), car.m_strCompanyName.size());
    branch.assign(car.m_strBranch.c_str(), car.m_strBranch.size());
    state.assign(car.m_strStateText.view());
    speed = car.m_nSpeed;
    gpsDate.assign(car.m_strGpsDate.view());
    gpsTime.assign(car.m_strGpsTime.view());
    lngText.assign(car.m_strLngText.view());
    latText.assign(car.m_strLatText.view());
    lat2 = car.m_dLat2;
    lng2 = car.m_dLng2;
    fatigueFlag = car.m_nFatigueFlag;
    overSpeedStart = car.m_tmOverSpeedStart;
    tailText1.assign(car.m_strTailText1.view());
}

// The fields not set here keep what they held before, so a caller that asks for the state only
// must not take them for current.
void AlarmRecordFields::AssignState(const CCarInfo& car) {
    carId = car.m_strCarID;
    state.assign(car.m_strStateText.view());
    speed = car.m_nSpeed;
    fatigueFlag = car.m_nFatigueFlag;
}

void CListGrid::ReadFields(const CCarInfo& car, AlarmRecordFields& out, bool stateOnly) {
    COrvekApp* app = COrvekApp::GetApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    // Optional, so that without a main frame the fields are read unlocked; when taken, the lock
    // lasts until the function ends and covers the whole copy.
    std::optional<CCarTableLock> lock;
    if (frame) lock.emplace(frame->m_SocketManager);
    if (stateOnly) out.AssignState(car);
    else out.Assign(car);
}

// For callers that already have the link, which spares the search for the main frame.
void CListGrid::ReadFields(CSocketManager& link, const CCarInfo& car, AlarmRecordFields& out, bool stateOnly) {
    CCarTableLock lock(link);
    if (stateOnly) out.AssignState(car);
    else out.Assign(car);
}

bool CListGrid::CellIs(int row, int col, std::string_view text) const {
    // Outside column 0 a cell that yields no text matches nothing, not even an empty text.
    if (col != 0) {
        const char* now = GetCellText(row, col);
        return now && std::string_view(now) == text;
    }
    // Read as a reader does, the numbers the grid keeps left to it.
    return row >= 0 && row < GetRowCount() && col < GetColumnCount() && GetItemText(row, col) == text;
}

// The result tells the caller whether to repaint, as the speed update of the illegal driving list
// does; a cell outside the grid also gives false.
bool CListGrid::SetChangedText(int row, int col, const char* text) {
    if (!IsValid(row, col)) return false;
    const char* now = GetCellText(row, col);
    if (now && std::strcmp(now, text) == 0) {
        // A write marks the column unsorted, and the header shows it: so does this one.
        if (col == GetSortColumn()) SetSortColumn(-1);
        return false;
    }
    SetItemText(row, col, text);
    return true;
}

bool CListGrid::SetChangedClass(int row, int col, std::string_view company, std::string_view branch) {
    if (!IsValid(row, col)) return false;
    if (const char* now = GetCellText(row, col)) {
        const std::string_view shown(now);
        // Compares the parts with the shown text without joining them first. Company "A" and
        // branch "B1" need 1 + 1 + 2 = 4 characters; testing the size first keeps the index of the
        // colon within the text.
        if (shown.size() == company.size() + 1 + branch.size() && shown.starts_with(company) &&
            shown[company.size()] == ':' && shown.ends_with(branch)) {
            if (col == GetSortColumn()) SetSortColumn(-1);
            return false;
        }
    }
    std::string text;
    text.reserve(company.size() + 1 + branch.size());
    text.append(company).append(1, ':').append(branch);
    SetItemText(row, col, text.c_str());
    return true;
}

bool CListGrid::SetChangedNumber(int row, int col, int value) {
    char digits[16];
    *std::to_chars(digits, digits + sizeof digits - 1, value).ptr = '\0';
    return SetChangedText(row, col, digits);
}

// Row n becomes the last row, since the grid is sized to n + 1; rows beyond it are dropped, so
// this suits adding at the end and not rewriting a middle row.
void CListGrid::WriteListedRow(int n, const CCarInfo& car) {
    m_nNextRow = n + 1;
    SetRowCount(n + 1);
    SetItemText(n, 0, StrFormat("%d", n).c_str());
    SetItemText(n, 1, ClassText(car).c_str());
    SetItemText(n, 2, car.m_strPlate.c_str());
    SetItemText(n, 3, StrFormat("%d", car.m_nSpeed).c_str());
}

// Does the same from copied fields but leaves equal cells untouched, so rewriting a row that
// already shows these values costs only comparisons.
void CListGrid::WriteListedRow(int n, const AlarmRecordFields& car) {
    m_nNextRow = n + 1;
    SetRowCount(n + 1);
    if (IsNumberedRow(n)) {
        // Shows n, as the grid keeps it: an unchanged cell (SetChangedText).
        if (GetSortColumn() == 0) SetSortColumn(-1);
    } else if (!AppendRowNumber(n)) {
        SetChangedNumber(n, 0, n);
    }
    SetChangedClass(n, 1, car.company, car.branch);
    SetChangedText(n, 2, car.plate);
    SetChangedNumber(n, 3, car.speed);
}

BOOL CListGrid::CreateInDialog(CWnd* pDialog, bool alt) {
    // The size is provisional. The window has to exist before the grid is set up, so that the font
    // and row heights are applied, and it is then stretched to the dialog.
    if (!Create(CRect(0, 0, 400, 100), pDialog, 100, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) return FALSE;
    if (alt) InitGridAlt();
    else InitGrid();
    CRect rc;
    // These are screen coordinates, so only the width and height are used.
    pDialog->GetWindowRect(&rc);
    MoveWindow(0, 0, rc.Width(), rc.Height());
    return TRUE;
}
