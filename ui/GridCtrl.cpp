/*
 * Implements a grid window: its cells, selection, painting, scrolling, editing, sorting,
 * clipboard, drag and drop and printing. A data row is held either as real cell objects or, more
 * compactly, as bare texts that turn into cells when something needs one. In virtual mode nothing
 * is stored and each read asks a callback or the owner. Column 0 can carry row numbers that are
 * corrected only when read. Reads that keep these savings go through CellToShow, CellToRead or
 * TextToRead; GetCell is for callers that may write.
 */
#include "GridCtrl.h"

#include "DC.h"
#include "GbkText.h"
#include "Clipboard.h"
#include "GdiObjects.h"
#include "InPlaceEdit.h"
#include "Log.h"
#include "Process.h"
#include "Paths.h"
#include "PrinterDC.h"
#include "TimeText.h"
#include "WinApp.h"
#include "SysColors.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

IMPLEMENT_DYNCREATE(CGridCtrl, CWnd)

namespace {

constexpr LPCTSTR kGridClassName = "OrvekGridCtrl";
constexpr UINT kVkF2 = 0x71;

// The one record and cell that virtual mode fills for every cell it reads; UI thread only.
GRIDDISPINFO& SharedDispInfo() {
    static GRIDDISPINFO info{};
    return info;
}
CGridCell& SharedVirtualCell() {
    static CGridCell cell;
    return cell;
}

void RegisterGridClass() {
    WNDCLASS wc{};
    // Each grid's constructor calls this, so a class that is already registered is left as it is.
    if (GetClassInfo(kGridClassName, &wc)) return;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.hCursor = LoadStandardCursor(IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kGridClassName;
    if (!RegisterClass(&wc)) CLog::LogString(0, "CGridCtrl::CGridCtrl RegisterClass failed");
}

// New cells come from the grid's arena while one of these lives.
class CellsFrom {
public:
    // The arena that was current is remembered and put back at the end, so scopes can nest.
    explicit CellsFrom(CPageArena* pArena) : m_pOld(CGridCellBase::SetCreationArena(pArena)) {}
    ~CellsFrom() { CGridCellBase::SetCreationArena(m_pOld); }
    CellsFrom(const CellsFrom&) = delete;
    CellsFrom& operator=(const CellsFrom&) = delete;

private:
    CPageArena* m_pOld;
};

// What a row kept as texts lends for painting and measuring: an ordinary cell
// that shows the row's text in place, so lending it copies nothing.
class CShownCell : public CGridCell {
public:
    // Only the pointer is kept. It stays good until the row's text is assigned anew or the row is
    // expanded or freed.
    void Show(const char* text) { m_pShown = text; }
    LPCTSTR GetText() const override { return m_pShown; }

private:
    const char* m_pShown = "";
};

// Columns a row kept as texts may have: one arena object of at most 512 bytes.
constexpr int kMaxCompactColumns = 31;

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    // Text made up of whitespace alone comes back empty.
    const auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_GETDLGCODE()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
    ON_WM_CAPTURECHANGED()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEWHEEL()
    ON_WM_SYSCOLORCHANGE()
    ON_MESSAGE(WM_SETFONT, OnSetFont)
    ON_MESSAGE(WM_GETFONT, OnGetFont)
    ON_MESSAGE(WM_IME_CHAR_GRID, OnImeChar)
    ON_NOTIFY(GRIDN_ENDLABELEDIT, IDC_INPLACE_CONTROL, OnEndInPlaceEdit)
    ON_COMMAND(ID_GRID_EDIT_COPY, OnEditCopyCmd)
    ON_COMMAND(ID_GRID_EDIT_CUT, OnEditCutCmd)
    ON_COMMAND(ID_GRID_EDIT_PASTE, OnEditPasteCmd)
    ON_COMMAND(ID_GRID_EDIT_SELECT_ALL, OnEditSelectAllCmd)
END_MESSAGE_MAP()

CGridCtrl::Services CGridCtrl::DefaultServices() {
    Services services;
    services.setClipboardText = [](const std::string& text) {
        // CF_TEXT ends with a NUL; the clipboard holds the text before it.
        return CClipboard::SetText(text.substr(0, text.find('\0')));
    };
    services.getClipboardText = [](std::string& text) { return CClipboard::GetText(text); };
    services.createInPlaceEdit = [](CGridCtrl* grid, const CRect& rect, DWORD style, UINT nID, int row, int col,
                                    const std::string& text, UINT nChar) -> CWnd* {
        return CGridInPlaceEdit::Open(grid, rect, style, nID, row, col, text, nChar);
    };
    services.endInPlaceEdit = [](CWnd* editor) {
        if (auto* pEdit = dynamic_cast<CGridInPlaceEdit*>(editor)) pEdit->EndEdit();
    };
    services.openUrl = [](const std::string& url) { return process::OpenWithDesktop(url); };
    services.doDragDrop = [](CGridCtrl* grid, const std::string& text, DROPEFFECT allowed) {
        // The drag carries the text before the CF_TEXT block's closing NUL.
        COleDataSource source;
        source.CacheText(text.substr(0, text.find('\0')));
        return source.DoDragDrop(allowed, grid);
    };
    return services;
}

// One set of services serves all grids. The reference is writable, so replacing a function here
// changes it for each of them; users of these functions test for an empty one before calling.
CGridCtrl::Services& CGridCtrl::GetServices() {
    static Services services = DefaultServices();
    return services;
}

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols) : m_pRtcDefault(RUNTIME_CLASS(CGridCell)) {
    RegisterGridClass();
    m_crWindowText = GetSysColor(COLOR_WINDOWTEXT);
    m_crWindowColour = GetSysColor(COLOR_WINDOW);
    m_cr3DFace = GetSysColor(COLOR_3DFACE);
    m_crShadow = GetSysColor(COLOR_3DSHADOW);
    m_crGridLineColour = RGB(192, 192, 192);
    UINT lines = 3;
    if (SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) m_nRowsPerWheelNotch = static_cast<int>(lines);

    // The default cells get their grid and colours before any row exists, because cells created
    // below take their format from them.
    for (CGridDefaultCell* cell : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef}) {
        cell->SetGrid(this);
        cell->SetTextClr(m_crWindowText);
        // These exact system colours matter later: OnSysColorChange recognises a colour nobody has
        // changed by comparing it with the remembered one.
        cell->SetBackClr(cell == &m_cellDefault ? m_crWindowColour : m_cr3DFace);
    }
    m_crGridBkColour = m_crShadow;

    // Rows are made first, while there are no columns, and SetColumnCount then fills them with
    // cells. The fixed counts come last so that they normally fit into the totals; a larger fixed
    // count would enlarge the grid.
    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);
}

CGridCtrl::~CGridCtrl() {
    // Nothing is shown or asked for any more: a derived grid's callback is gone by
    // now, and an owner that deletes its grid in its WM_DESTROY is half gone too.
    // The selection and the focus go without a repaint and without reading a cell.
    m_pfnCallback = nullptr;
    m_bAllowDraw = FALSE;
    m_SelectedCellMap.clear();
    m_PrevSelectedCellMap.clear();
    // With the maps empty and no focus cell, the ResetSelectedRange inside DeleteAllItems finds
    // nothing to deselect or redraw.
    m_idCurrentCell = CCellID();
    DeleteAllItems();
    if (m_TitleTip.GetSafeHwnd()) m_TitleTip.DestroyWindow();
    m_DropTarget.Revoke();
    if (m_hWnd) DestroyWindow();
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
    if (!CWnd::Create(kGridClassName, nullptr, dwStyle, rect, pParentWnd, nID)) {
        CLog::LogString(0, "CGridCtrl::Create window creation failed");
        return FALSE;
    }
    ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    m_TitleTip.SetParentWnd(this);
    // Sizes set before Create are replaced here by the default cell's. m_nVirtualHeight is
    // computed to match, since it must remain the sum of m_arRowHeights: 10 rows of 20 give 200.
    m_arRowHeights.assign(m_nRows, static_cast<UINT>(m_cellDefault.GetHeight()));
    m_nVirtualHeight = static_cast<long>(m_nRows) * m_cellDefault.GetHeight();
    m_arColWidths.assign(m_nCols, static_cast<UINT>(m_cellDefault.GetWidth()));
    ResetScrollBars();
    return TRUE;
}

// ---------------------------------------------------------------- storage

CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const {
    // The corner has to be tested first, as a corner cell satisfies the two single tests below as
    // well.
    if (bFixedRow && bFixedCol) return &m_cellFixedRowColDef;
    if (bFixedRow) return &m_cellFixedRowDef;
    if (bFixedCol) return &m_cellFixedColDef;
    return &m_cellDefault;
}

// A data row kept as its texts: what its cells would hold beside them is the same
// for every cell of a column kind (state, format), or one mark a column.
struct CGridCtrl::CompactRow {
    // Bit c: column c carries GRIDIS_MODIFIED, GRIDIS_SELECTED.
    std::uint32_t modified = 0, selected = 0;
    UINT format = 0;          // the format its cells were made with
    UINT fixedColFormat = 0;  // the same in the fixed columns
    // The state bits a cell of such a row may carry beside those of its column's kind.
    static constexpr DWORD kOwnState = GRIDIS_MODIFIED | GRIDIS_SELECTED;
    // The texts lie directly behind this header in the same arena block, one per column. The row
    // must therefore be allocated with SizeFor and not as a plain object.
    CGridCellText* Texts() { return reinterpret_cast<CGridCellText*>(this + 1); }
    const CGridCellText* Texts() const { return reinterpret_cast<const CGridCellText*>(this + 1); }
    // Only two formats exist per row, one for the fixed columns and one for the rest. A cell with
    // any other format cannot be represented here.
    UINT FormatOf(int nCol, int nFixedCols) const { return nCol < nFixedCols ? fixedColFormat : format; }
    bool Modified(int nCol) const { return (modified >> nCol) & 1u; }
    void SetModified(int nCol, bool on) { SetBit(modified, nCol, on); }
    bool Selected(int nCol) const { return (selected >> nCol) & 1u; }
    DWORD OwnState(int nCol) const {
        return (Modified(nCol) ? GRIDIS_MODIFIED : 0) | (Selected(nCol) ? GRIDIS_SELECTED : 0);
    }
    // Bits other than these two are dropped, so a caller must first make sure that the state holds
    // nothing else, as SetItemState and IsPlainCell do.
    void SetOwnState(int nCol, DWORD state) {
        SetBit(modified, nCol, (state & GRIDIS_MODIFIED) != 0);
        SetBit(selected, nCol, (state & GRIDIS_SELECTED) != 0);
    }
    static void SetBit(std::uint32_t& bits, int nCol, bool on) {
        // The column must be below 32; kMaxCompactColumns keeps it there.
        const std::uint32_t bit = std::uint32_t {1} << nCol;
        bits = on ? (bits | bit) : (bits & ~bit);
    }
    // The header is four 32-bit fields, 16 bytes. With 31 columns the block takes 16 + 31 * 16 =
    // 512 bytes.
    static std::size_t SizeFor(int nCols) { return sizeof(CompactRow) + sizeof(CGridCellText) * static_cast<std::size_t>(nCols); }
};
static_assert(sizeof(CGridCellText) == 16 && alignof(CGridCellText) <= 8);

bool CGridCtrl::MayKeepCompact(int nRow) const {
    // Fixed rows are left out because the compact state has no bit for GRIDIS_FIXEDROW. A default
    // class other than plain CGridCell is left out too, since its cells may hold or do more than a
    // text can carry.
    return m_bCompactRows && !m_bVirtualMode && nRow >= m_nFixedRows && m_nCols <= kMaxCompactColumns &&
           m_pRtcDefault == RUNTIME_CLASS(CGridCell) &&
           CompactRow::SizeFor(m_nCols) <= CPageArena::kMaxObjectSize;
}

void CGridCtrl::MakeCompact(int nRow) {
    GridRow& row = m_RowData[nRow];
    // The size depends on m_nCols at this moment, and FreeCompact computes it again when the block
    // is returned. The column count must not change in between.
    void* p = m_rowArena.Allocate(CompactRow::SizeFor(m_nCols));
    if (!p) {
        // No room: the row gets its cells as any other.
        row.cells.assign(m_nCols, nullptr);
        for (int col = 0; col < m_nCols; ++col) PlaceCell(row.cells[col], CreateCell(nRow, col));
        return;
    }
    auto* c = new (p) CompactRow;
    c->format = m_cellDefault.GetFormat();
    c->fixedColFormat = m_cellFixedColDef.GetFormat();
    // Each text is constructed in place so that its tag byte is valid before Assign or the
    // destructor looks at it.
    for (int col = 0; col < m_nCols; ++col) new (c->Texts() + col) CGridCellText;
    // A row is either cells or texts, and m_nCompactRows counts the latter; ExpandAllRows and
    // DeleteAllItems stop early on that count.
    row.cells.clear();
    row.compact = c;
    ++m_nCompactRows;
}

void CGridCtrl::FreeCompact(int nRow, bool bExpanded) {
    GridRow& row = m_RowData[nRow];
    CompactRow* c = row.compact;
    // A row that already has cells is left alone, so callers need not ask first.
    if (!c) return;
    for (int col = 0; col < m_nCols; ++col) {
        // A row that goes takes its selected cells with it; one that got cells keeps them.
        if (!bExpanded && c->Selected(col)) m_SelectedCellMap.erase(SelKey(nRow, col));
        // Longer texts own a heap block outside the arena, so each destructor must run before the
        // row's memory is returned.
        c->Texts()[col].~CGridCellText();
    }
    c->~CompactRow();
    row.compact = nullptr;
    --m_nCompactRows;
    // The arena gets the same size that MakeCompact asked for. This is why SetColumnCount and
    // DeleteColumn turn compact rows into cells before they change m_nCols.
    m_rowArena.Free(c, CompactRow::SizeFor(m_nCols));
}

void CGridCtrl::ExpandRow(int nRow) {
    GridRow& row = m_RowData[nRow];
    CompactRow* c = row.compact;
    if (!c) return;
    // The new cells are gathered in a separate vector while the texts are still being read. Only
    // then are the texts freed and the vector moved in. Text pointers lent out for this row are
    // dead afterwards, so a caller must not hold one across anything that may expand the row.
    CellRow cells(m_nCols, nullptr, CPageArenaAllocator<CGridCellBase*>(&m_rowArena));
    for (int col = 0; col < m_nCols; ++col)
        PlaceCell(cells[col], CellHolding(nRow, col, c->Texts()[col].c_str(), c->FormatOf(col, m_nFixedCols), c->OwnState(col)));
    // The selection entries stay in the map here, because the new cells carry the same selected
    // bits.
    FreeCompact(nRow, true);
    row.cells = std::move(cells);
}

CGridCellBase* CGridCtrl::CellHolding(int nRow, int nCol, const char* text, UINT format, DWORD ownState) {
    CGridCellBase* pCell = CreateCell(nRow, nCol);
    if (pCell) {
        // CreateCell has already set the fixed bits from the position, so the row's own bits are
        // added to them rather than stored over them. The format replaces the default one, which
        // may have changed since the row was made.
        pCell->SetText(text);
        pCell->SetFormat(format);
        pCell->SetState(pCell->GetState() | ownState);
    }
    return pCell;
}

void CGridCtrl::ExpandAllRows() {
    // The loop ends as soon as no compact row is left, so a grid without any costs nothing here.
    for (int row = 0; row < static_cast<int>(m_RowData.size()) && m_nCompactRows > 0; ++row) ExpandRow(row);
}

CGridCellBase* CGridCtrl::ExpandedCellAt(int nRow, int nCol) const {
    // Changing the storage form does not change what the grid shows, so const readers may cause
    // it.
    const_cast<CGridCtrl*>(this)->ExpandRow(nRow);
    return CellAt(nRow, nCol);
}

bool CGridCtrl::IsPlainCell(const CGridCellBase* pCell, const CompactRow& host, int nCol) const {
    // The class must be CGridCell itself: a derived one would lose its type as a bare text.
    if (!pCell || pCell->GetRuntimeClass() != RUNTIME_CLASS(CGridCell)) return false;
    if (static_cast<const CGridCell*>(pCell)->HasExtra()) return false;
    const DWORD fixedState = nCol < m_nFixedCols ? (GRIDIS_FIXED | GRIDIS_FIXEDCOL) : 0;
    // The modified and selected bits are masked out since a compact row can hold them. A selected
    // cell in a data column thus compares 0 with 0 and passes, while a read-only one keeps a bit
    // and is refused.
    return (pCell->GetState() & ~CompactRow::kOwnState) == fixedState &&
           pCell->GetFormat() == host.FormatOf(nCol, m_nFixedCols);
}

void CGridCtrl::PutIntoCompact(CompactRow& host, CGridCellBase* pCell) {
    // Takes over the cell: text and marks are copied to column 0 and the cell is deleted. Call it
    // only after IsPlainCell has agreed, or other attributes are lost.
    host.Texts()[0].Assign(pCell->GetText());
    host.SetOwnState(0, pCell->GetState());
    // Asked before the delete, because the cell itself answers whether it was counted.
    if (pCell->KeepsCoords()) --m_nPlacedCells;
    delete pCell;
}

CGridCtrl::CompactRow* CGridCtrl::CompactAt(int nRow, int nCol) const {
    // Null means that the ordinary route through cells applies: virtual mode, a place outside the
    // grid, or a row that has cells. The shortcuts for texts begin with this test.
    if (m_bVirtualMode || !IsValid(nRow, nCol) || nRow >= static_cast<int>(m_RowData.size())) return nullptr;
    return m_RowData[nRow].compact;
}

CGridCellBase* CGridCtrl::CellToShow(int nRow, int nCol) const {
    // The answer for a compact row is one shared cell, set up anew at each call. It is good only
    // until the next call, and what is written to it does not reach the grid.
    const CompactRow* compact = CompactAt(nRow, nCol);
    if (!compact) return CellToRead(nRow, nCol);
    // The number has to be put right before its text is lent below.
    if (nCol == 0) FixRowNumber(nRow);
    const CompactRow& c = *compact;
    if (!m_pShownCell) const_cast<CGridCtrl*>(this)->m_pShownCell = std::make_unique<CShownCell>();
    auto* pCell = static_cast<CShownCell*>(m_pShownCell.get());
    pCell->SetGrid(const_cast<CGridCtrl*>(this));
    // The state is put together from the column's kind and the row's two bit sets, so the lent
    // cell draws just as a real one would.
    pCell->SetState(GetItemState(nRow, nCol));
    pCell->SetFormat(c.FormatOf(nCol, m_nFixedCols));
    pCell->Show(c.Texts()[nCol].c_str());
    return pCell;
}

// Differs from CellToShow in column 0: the pending row numbers are all written and the numbering
// is given up, because a row that has cells answers with its real one, which the caller could
// write.
CGridCellBase* CGridCtrl::CellToLookAt(int nRow, int nCol) const {
    // As GetCell, but a row kept as texts keeps them.
    if (nCol == 0 && m_nNumberedEnd >= 0 && IsValid(nRow, nCol)) ForgetRowNumbers();
    return CellToShow(nRow, nCol);
}

// Lends a text without building a cell for a compact row and without ending the row numbering;
// just this row's number is brought up to date. Null means that there is no such cell.
const char* CGridCtrl::TextToRead(int nRow, int nCol) const {
    if (const CompactRow* c = CompactAt(nRow, nCol)) {
        if (nCol == 0) FixRowNumber(nRow);
        return c->Texts()[nCol].c_str();
    }
    const CGridCellBase* pCell = CellToRead(nRow, nCol);
    return pCell ? pCell->GetText() : nullptr;
}

LPCTSTR CGridCtrl::GetCellText(int nRow, int nCol) const {
    if (const CompactRow* c = CompactAt(nRow, nCol)) {
        // Unlike TextToRead this ends the numbering. All outstanding numbers are written at the
        // first such call, so pointers collected row after row are not changed by later calls.
        if (nCol == 0 && m_nNumberedEnd >= 0) ForgetRowNumbers();
        return c->Texts()[nCol].c_str();
    }
    const CGridCellBase* pCell = GetCell(nRow, nCol);
    return pCell ? pCell->GetText() : nullptr;
}

CGridCellBase* CGridCtrl::CreateCell(int nRow, int nCol) {
    if (!m_pRtcDefault || !m_pRtcDefault->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) return nullptr;
    CGridCellBase* pCell;
    {
        // The arena is current for the creation alone. The inner block ends before the cell's
        // setters run, so nothing they create lands in it.
        CellsFrom arena(&m_cellArena);
        pCell = static_cast<CGridCellBase*>(m_pRtcDefault->CreateObject());
    }
    if (!pCell) return nullptr;
    pCell->SetGrid(this);
    pCell->SetCoords(nRow, nCol);
    // The position decides the fixed bits: a corner cell gets GRIDIS_FIXED with both the row and
    // the column bit, an ordinary data cell gets none.
    DWORD state = 0;
    if (nCol < m_nFixedCols) state |= GRIDIS_FIXED | GRIDIS_FIXEDCOL;
    if (nRow < m_nFixedRows) state |= GRIDIS_FIXED | GRIDIS_FIXEDROW;
    pCell->SetState(state);
    pCell->SetFormat(pCell->GetDefaultCell()->GetFormat());
    return pCell;
}

void CGridCtrl::DestroyCell(int nRow, int nCol) {
    if (nRow < 0 || nRow >= static_cast<int>(m_RowData.size())) return;
    // A compact row has no cell to destroy on its own, so it takes its cells first.
    ExpandRow(nRow);
    auto& row = m_RowData[nRow].cells;
    if (nCol < 0 || nCol >= static_cast<int>(row.size())) return;
    // The selected bit is read from the cell itself, so the map entry has to go while the cell
    // still exists.
    if (IsCellSelected(nRow, nCol)) m_SelectedCellMap.erase(SelKey(nRow, nCol));
    if (row[nCol] && row[nCol]->KeepsCoords()) --m_nPlacedCells;
    delete row[nCol];
    // The slot stays in the row as null; callers that want it gone erase it themselves.
    row[nCol] = nullptr;
}

CGridCellBase* CGridCtrl::VirtualCell(int nRow, int nCol) const {
    // Fills one shared record with defaults, lets the owner overwrite them, and copies the result
    // to one shared cell. The next virtual read overwrites both, so take what you need from a
    // returned cell before asking for another.
    GRIDDISPINFO& info = SharedDispInfo();
    CGridDefaultCell* pDef = GetDefaultCell(nRow < m_nFixedRows, nCol < m_nFixedCols);
    info.item.row = nRow;
    info.item.col = nCol;
    info.item.mask = 0xFFFFFFFF;
    // No state is stored in virtual mode: selection comes from the map, the fixed bits from the
    // position and the focus from m_idCurrentCell.
    info.item.nState = 0;
    if (IsCellSelected(nRow, nCol)) info.item.nState |= GRIDIS_SELECTED;
    if (nRow < m_nFixedRows) info.item.nState |= GRIDIS_FIXED | GRIDIS_FIXEDROW;
    if (nCol < m_nFixedCols) info.item.nState |= GRIDIS_FIXED | GRIDIS_FIXEDCOL;
    if (CCellID(nRow, nCol) == m_idCurrentCell) info.item.nState |= GRIDIS_FOCUSED;
    info.item.nFormat = pDef->GetFormat();
    info.item.iImage = pDef->GetImage();
    info.item.crBkClr = pDef->GetBackClr();
    info.item.crFgClr = pDef->GetTextClr();
    info.item.lParam = pDef->GetData();
    if (const LOGFONT* plf = pDef->GetFont())
        info.item.lfFont = *plf;
    else
        info.item.lfFont = LOGFONT{};
    info.item.nMargin = pDef->GetMargin();
    // Cleared so that an owner who leaves the text alone does not show the text of the cell read
    // before.
    info.item.strText.clear();

    // A callback, when set, takes the place of the notification to the owner.
    if (m_pfnCallback)
        m_pfnCallback(&info, m_lCallbackParam);
    else
        SendDisplayRequestToParent(&info);

    CGridCell& cell = SharedVirtualCell();
    cell.SetGrid(const_cast<CGridCtrl*>(this));
    cell.SetState(info.item.nState);
    cell.SetImage(info.item.iImage);
    cell.SetFormat(info.item.nFormat);
    cell.SetData(info.item.lParam);
    cell.SetTextClr(info.item.crFgClr);
    cell.SetBackClr(info.item.crBkClr);
    cell.SetFont(&info.item.lfFont);
    cell.SetMargin(info.item.nMargin);
    cell.SetText(info.item.strText.c_str());
    return &cell;
}

CGridCellBase* CGridCtrl::GetCell(int nRow, int nCol) const {
    if (!IsValid(nRow, nCol)) return nullptr;
    if (m_bVirtualMode) return VirtualCell(nRow, nCol);
    // The caller may write the cell: the numbers are no longer the grid's to keep.
    if (nCol == 0 && m_nNumberedEnd >= 0) ForgetRowNumbers();
    return CellAt(nRow, nCol);
}

// For callers that will not write: only this row's number is corrected, and the numbering goes on.
// GetCell has to write all pending numbers and give the numbering up.
CGridCellBase* CGridCtrl::CellToRead(int nRow, int nCol) const {
    if (!IsValid(nRow, nCol)) return nullptr;
    if (m_bVirtualMode) return VirtualCell(nRow, nCol);
    if (nCol == 0) FixRowNumber(nRow);
    return CellAt(nRow, nCol);
}

// ---------------------------------------------------------------- column 0 as row numbers

namespace {

// Writes the row's number into the cell as SetItemText does (the cell is marked
// modified); with `unlessShown`, not when the cell shows it already.
void ShowRowNumber(CGridCellBase* pCell, int nRow, bool unlessShown) {
    // to_chars writes no terminator, so one byte of the buffer is held back for it. A 32-bit
    // number needs at most 11 characters.
    char digits[16];
    *std::to_chars(digits, digits + sizeof digits - 1, nRow).ptr = '\0';
    const char* text = pCell->GetText();
    // Returning here also keeps the modified mark off a cell whose number was right already.
    if (unlessShown && text && std::strcmp(text, digits) == 0) return;
    pCell->SetText(digits);
    pCell->SetState(pCell->GetState() | GRIDIS_MODIFIED);
}

// The same for column 0 of a row kept as texts; whether it wrote.
bool ShowRowNumber(CGridCellText& text, int nRow, bool unlessShown) {
    // The text alone is handled here; the caller sets the modified bit, which is kept in the row
    // and not with the text.
    char digits[16];
    *std::to_chars(digits, digits + sizeof digits - 1, nRow).ptr = '\0';
    if (unlessShown && std::strcmp(text.c_str(), digits) == 0) return false;
    text.Assign(digits);
    return true;
}

}  // namespace

void CGridCtrl::FixRowNumber(int nRow) const {
    // Numbers outside the range from m_nNumbersStaleFrom up to but not including m_nNumberedEnd
    // are right already or not the grid's concern. Suppose rows 1 to 10 are numbered and row 4 is
    // deleted: the old row 5 now stands at 4 and still shows 5. Reading it gives 4 here, while
    // rows not looked at keep waiting.
    if (nRow < m_nNumbersStaleFrom || nRow >= m_nNumberedEnd) return;
    // The grid's own flag and the sort column were dealt with when the row above
    // was deleted.
    if (CompactRow* c = nRow < static_cast<int>(m_RowData.size()) ? m_RowData[nRow].compact : nullptr) {
        if (m_nCols > 0 && ShowRowNumber(c->Texts()[0], nRow, true)) c->SetModified(0, true);
        return;
    }
    if (CGridCellBase* pCell = CellAt(nRow, 0)) ShowRowNumber(pCell, nRow, true);
}

void CGridCtrl::CompleteRowNumbers() const {
    // Writes all outstanding numbers in one pass and then records that none is stale. The loop is
    // held to m_nRows, so it cannot run past the table.
    if (m_nNumbersStaleFrom == kNoStaleRow) return;
    const int end = std::min(m_nNumberedEnd, m_nRows);
    for (int row = m_nNumbersStaleFrom; row < end; ++row) FixRowNumber(row);
    m_nNumbersStaleFrom = kNoStaleRow;
}

void CGridCtrl::ForgetRowNumbers() const {
    // The pending numbers must be written first: once m_nNumberedEnd is -1, FixRowNumber does
    // nothing and the old digits would remain for good.
    CompleteRowNumbers();
    m_nNumberedEnd = -1;
}

void CGridCtrl::SetNumberedRows(int nEnd) {
    // Takes the caller's word that column 0 of the rows from the first non-fixed one to nEnd - 1
    // shows each row's index; the texts are not checked. A range that does not fit leaves the
    // numbering off.
    ForgetRowNumbers();
    if (m_bVirtualMode || nEnd < m_nFixedRows || nEnd > m_nRows) return;
    m_nNumberedEnd = nEnd;
}

BOOL CGridCtrl::DeleteNumberedRow(int nRow) {
    // FALSE means that nothing was deleted, for instance because no numbering is in force; a
    // caller can then use DeleteRow.
    if (m_nNumberedEnd < 0 || m_bVirtualMode || nRow < m_nFixedRows || nRow >= m_nRows) return FALSE;
    if (!RemoveRow(nRow)) return FALSE;
    // The rows below moved up one place: from this one to the last numbered one
    // their numbers are one too high. (The rows after the numbered ones are empty
    // in column 0, and stay so.)
    if (nRow < m_nNumberedEnd) {
        // With rows 1 to 10 numbered, the end is 11. Deleting row 4 makes it 10 and marks rows 4
        // to 9 stale. A later deletion further down keeps the lower start, so one range covers
        // both.
        --m_nNumberedEnd;
        m_nNumbersStaleFrom = std::min(m_nNumbersStaleFrom, nRow);
    }
    // Deleting the last numbered row leaves nothing below it to renumber.
    if (m_nNumbersStaleFrom >= m_nNumberedEnd) m_nNumbersStaleFrom = kNoStaleRow;
    return TRUE;
}

BOOL CGridCtrl::AppendRowNumber(int nRow) {
    // The numbering can only grow by the row directly after it. Any other row is refused, so that
    // the numbered rows stay one unbroken range.
    if (m_nNumberedEnd < 0 || nRow != m_nNumberedEnd || nRow < m_nFixedRows || nRow >= m_nRows) return FALSE;
    if (CompactRow* c = m_RowData[nRow].compact) {
        if (m_nCols < 1) return FALSE;
        ShowRowNumber(c->Texts()[0], nRow, false);
        c->SetModified(0, true);
    } else {
        CGridCellBase* pCell = CellAt(nRow, 0);
        if (!pCell) return FALSE;
        ShowRowNumber(pCell, nRow, false);
    }
    // Text, modified mark, grid flag and sort mark end up as SetItemText would leave them, but
    // without ending the numbering.
    m_bModified = TRUE;
    if (m_nSortColumn == 0) SetSortColumn(-1);
    ++m_nNumberedEnd;
    return TRUE;
}

BOOL CGridCtrl::SetRowCount(int nRows) {
    if (nRows < 0) return FALSE;
    if (nRows == m_nRows) return TRUE;
    if (nRows < m_nFixedRows) {
        // Pending numbers are bounded below by the fixed rows, so they are settled before that
        // count changes.
        ForgetRowNumbers();
        m_nFixedRows = nRows;
    }
    // The focus leaves a row that is about to go while its cell still exists, because SetFocusCell
    // clears the old cell's focus bit.
    if (m_idCurrentCell.row >= nRows) SetFocusCell(-1, -1);
    const int addedRows = nRows - m_nRows;
    if (addedRows < 0 && !m_bVirtualMode) {
        for (int row = nRows; row < m_nRows; ++row) {
            // A compact row is freed whole. Destroying it cell by cell would first build all its
            // cells just to delete them.
            if (m_RowData[row].compact) {
                FreeCompact(row);
                continue;
            }
            for (int col = 0; col < m_nCols; ++col) DestroyCell(row, col);
        }
    }
    const int oldRows = m_nRows;
    // m_nVirtualHeight is kept as a running sum. Rows that go take their own heights off; new ones
    // add the default: from 10 to 13 rows of 20 adds 60. This has to happen before the vector is
    // resized.
    for (std::size_t row = static_cast<std::size_t>(nRows); row < m_arRowHeights.size(); ++row)
        m_nVirtualHeight -= static_cast<long>(m_arRowHeights[row]);
    if (static_cast<std::size_t>(nRows) > m_arRowHeights.size())
        m_nVirtualHeight += static_cast<long>(static_cast<std::size_t>(nRows) - m_arRowHeights.size()) *
                            static_cast<long>(static_cast<UINT>(m_cellDefault.GetHeight()));
    m_arRowHeights.resize(nRows, static_cast<UINT>(m_cellDefault.GetHeight()));
    if (!m_bVirtualMode) {
        // The table holds plain pointers, so rows may be erased only after their cells were
        // destroyed above.
        if (static_cast<std::size_t>(nRows) < m_RowData.size()) m_RowData.erase(m_RowData.begin() + nRows, m_RowData.end());
        while (m_RowData.size() < static_cast<std::size_t>(nRows)) m_RowData.push_back(NewRow(0));
    }
    m_nRows = nRows;
    // Numbers of rows that are gone are no longer tracked, and a stale range that began among them
    // is dropped.
    if (m_nNumberedEnd > nRows) m_nNumberedEnd = nRows;
    if (m_nNumbersStaleFrom >= nRows) m_nNumbersStaleFrom = kNoStaleRow;
    // The table already has its new length here, so each new row can be filled in place, as texts
    // where that is allowed and as cells otherwise.
    if (addedRows > 0 && !m_bVirtualMode) {
        for (int row = oldRows; row < nRows; ++row) {
            if (MayKeepCompact(row)) {
                MakeCompact(row);
                continue;
            }
            m_RowData[row].cells.assign(m_nCols, nullptr);
            for (int col = 0; col < m_nCols; ++col) PlaceCell(m_RowData[row].cells[col], CreateCell(row, col));
        }
    }
    // The cached top-left cell may no longer exist. An invalid value makes the next
    // GetTopleftNonFixedCell work it out again.
    m_idTopLeftCell = CCellID();
    SetModified();
    ResetScrollBars();
    Refresh();
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int nCols) {
    if (nCols < 0) return FALSE;
    if (nCols == m_nCols) return TRUE;
    ForgetRowNumbers();
    // Rows kept as texts are sized for their columns: they take their cells first.
    ExpandAllRows();
    if (nCols < m_nFixedCols) m_nFixedCols = nCols;
    // As with rows, the focus goes before its cell does.
    if (m_idCurrentCell.col >= nCols) SetFocusCell(-1, -1);
    const int addedCols = nCols - m_nCols;
    if (addedCols < 0 && !m_bVirtualMode) {
        // Runs while m_nCols still has its old value, since DestroyCell looks up the selection
        // through the bounds check and would take the outgoing columns for invalid.
        for (int row = 0; row < m_nRows; ++row)
            for (int col = nCols; col < m_nCols; ++col) DestroyCell(row, col);
    }
    const int oldCols = m_nCols;
    m_arColWidths.resize(nCols, static_cast<UINT>(m_cellDefault.GetWidth()));
    if (!m_bVirtualMode) {
        for (int row = 0; row < m_nRows; ++row) {
            // Shrinking cuts off slots that are null by now; growing adds null slots, which the
            // next loop fills.
            m_RowData[row].cells.resize(nCols, nullptr);
            for (int col = oldCols; col < nCols; ++col) PlaceCell(m_RowData[row].cells[col], CreateCell(row, col));
        }
    }
    m_nCols = nCols;
    m_idTopLeftCell = CCellID();
    SetModified();
    ResetScrollBars();
    Refresh();
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows) {
    if (nFixedRows < 0) return FALSE;
    if (m_nFixedRows == nFixedRows) return TRUE;
    ForgetRowNumbers();
    if (nFixedRows > m_nRows && !SetRowCount(nFixedRows)) return FALSE;
    if (m_idCurrentCell.row < nFixedRows) SetFocusCell(-1, -1);
    if (!m_bVirtualMode) {
        // Only rows that change their kind are visited: going from 1 fixed row to 3 touches rows 1
        // and 2.
        const int lo = std::min(nFixedRows, m_nFixedRows), hi = std::max(nFixedRows, m_nFixedRows);
        for (int row = lo; row < hi; ++row)
            for (int col = 0; col < m_nCols; ++col) {
                // GetCell gives a compact row its cells, which is needed here because such a row
                // cannot carry the fixed-row bit.
                CGridCellBase* pCell = GetCell(row, col);
                if (!pCell) continue;
                DWORD state = pCell->GetState();
                if (nFixedRows > m_nFixedRows)
                    state |= GRIDIS_FIXED | GRIDIS_FIXEDROW;
                else {
                    state &= ~GRIDIS_FIXEDROW;
                    // A cell in a fixed column remains fixed after its row stops being so.
                    // GRIDIS_FIXED goes only when neither reason is left.
                    if (col >= m_nFixedCols) state &= ~GRIDIS_FIXED;
                }
                pCell->SetState(state);
            }
    }
    // Stored after the loop, which compares the old count with the new one.
    m_nFixedRows = nFixedRows;
    m_idTopLeftCell = CCellID();
    Refresh();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols) {
    if (nFixedCols < 0) return FALSE;
    if (m_nFixedCols == nFixedCols) return TRUE;
    if (nFixedCols > m_nCols && !SetColumnCount(nFixedCols)) return FALSE;
    if (m_idCurrentCell.col < nFixedCols) SetFocusCell(-1, -1);
    if (!m_bVirtualMode) {
        // The mirror image of SetFixedRowCount: the columns between the old and the new count
        // change kind in each row.
        const int lo = std::min(nFixedCols, m_nFixedCols), hi = std::max(nFixedCols, m_nFixedCols);
        for (int row = 0; row < m_nRows; ++row)
            for (int col = lo; col < hi; ++col) {
                CGridCellBase* pCell = GetCell(row, col);
                if (!pCell) continue;
                DWORD state = pCell->GetState();
                if (nFixedCols > m_nFixedCols)
                    state |= GRIDIS_FIXED | GRIDIS_FIXEDCOL;
                else {
                    state &= ~GRIDIS_FIXEDCOL;
                    // The general fixed bit stays on cells that a fixed row still holds.
                    if (row >= m_nFixedRows) state &= ~GRIDIS_FIXED;
                }
                pCell->SetState(state);
            }
    }
    m_nFixedCols = nFixedCols;
    m_idTopLeftCell = CCellID();
    Refresh();
    return TRUE;
}

int CGridCtrl::InsertColumn(LPCTSTR strHeading, UINT nFormat, int nColumn) {
    // A column cannot be put among the fixed ones. A negative position, or one past the end,
    // appends.
    if (nColumn >= 0 && nColumn < m_nFixedCols) return -1;
    if (nColumn >= m_nCols) nColumn = -1;
    ForgetRowNumbers();
    ExpandAllRows();
    ResetSelectedRange();
    if (m_nRows < 1) SetRowCount(1);
    if (nColumn < 0) {
        nColumn = m_nCols;
        m_arColWidths.push_back(0);
        if (!m_bVirtualMode)
            for (int row = 0; row < m_nRows; ++row) m_RowData[row].cells.push_back(nullptr);
    } else {
        m_arColWidths.insert(m_arColWidths.begin() + nColumn, 0);
        if (!m_bVirtualMode)
            for (int row = 0; row < m_nRows; ++row) {
                CellRow& cells = m_RowData[row].cells;
                cells.insert(cells.begin() + nColumn, nullptr);
                if (m_nPlacedCells > 0)
                    for (int col = nColumn + 1; col <= m_nCols; ++col)
                        if (cells[col]) cells[col]->SetCoords(row, col);
            }
    }
    m_nCols++;
    if (!m_bVirtualMode)
        for (int row = 0; row < m_nRows; ++row) PlaceCell(m_RowData[row].cells[nColumn], CreateCell(row, nColumn));
    // The heading row takes the format even when no row is fixed (a loaded grid).
    for (int row = 0; row < std::max(1, m_nFixedRows); ++row) SetItemFormat(row, nColumn, nFormat);
    if (m_nRows > 0) SetItemText(0, nColumn, strHeading);
    m_arColWidths[nColumn] = static_cast<UINT>(m_cellDefault.GetWidth());
    if (m_idCurrentCell.col != -1 && nColumn < m_idCurrentCell.col) m_idCurrentCell.col++;
    m_idTopLeftCell = CCellID();
    SetModified();
    ResetScrollBars();
    return nColumn;
}

int CGridCtrl::InsertRow(LPCTSTR strHeading, int nRow) {
    // Unlike InsertColumn, a position past the end is refused; only a negative one appends.
    if (nRow >= 0 && nRow < m_nFixedRows) return -1;
    if (nRow >= m_nRows) return -1;
    ForgetRowNumbers();
    ResetSelectedRange();
    if (m_nCols < 1) SetColumnCount(1);
    if (nRow < 0) nRow = m_nRows;
    const bool bCompact = MayKeepCompact(nRow);
    // The row goes in with height 0, which leaves the running total right until SetRowHeightAt
    // gives it its real height below.
    m_arRowHeights.insert(m_arRowHeights.begin() + nRow, 0);
    // A compact row gets no cell slots, since it stores texts instead.
    if (!m_bVirtualMode) m_RowData.insert(m_RowData.begin() + nRow, NewRow(bCompact ? 0 : m_nCols));
    m_nRows++;
    if (!m_bVirtualMode) {
        if (bCompact) {
            MakeCompact(nRow);
        } else {
            for (int col = 0; col < m_nCols; ++col) PlaceCell(m_RowData[nRow].cells[col], CreateCell(nRow, col));
        }
        // Rows below moved down one place. Telling their cells costs a walk over the rest of the
        // table, so it is done only when some cell keeps its place.
        if (m_nPlacedCells > 0)
            for (int row = nRow + 1; row < m_nRows; ++row)
                for (int col = 0; col < static_cast<int>(m_RowData[row].cells.size()); ++col)
                    if (m_RowData[row].cells[col]) m_RowData[row].cells[col]->SetCoords(row, col);
    }
    if (m_nCols > 0) SetItemText(nRow, 0, strHeading);
    SetRowHeightAt(nRow, static_cast<UINT>(m_cellDefault.GetHeight()));
    if (m_idCurrentCell.row != -1 && nRow < m_idCurrentCell.row) m_idCurrentCell.row++;
    m_idTopLeftCell = CCellID();
    SetModified();
    ResetScrollBars();
    return nRow;
}

BOOL CGridCtrl::DeleteColumn(int nColumn) {
    // Compact rows are expanded below before anything moves, because their blocks are sized for
    // the present number of columns.
    if (nColumn < 0 || nColumn >= m_nCols) return FALSE;
    ForgetRowNumbers();
    ExpandAllRows();
    ResetSelectedRange();
    if (!m_bVirtualMode) {
        for (int row = 0; row < m_nRows; ++row) {
            // The cell is deleted first and its slot erased afterwards; erasing alone would leak
            // it.
            DestroyCell(row, nColumn);
            CellRow& cells = m_RowData[row].cells;
            cells.erase(cells.begin() + nColumn);
            if (m_nPlacedCells > 0)
                for (int col = nColumn; col < m_nCols - 1; ++col)
                    if (cells[col]) cells[col]->SetCoords(row, col);
        }
    }
    m_arColWidths.erase(m_arColWidths.begin() + nColumn);
    m_nCols--;
    if (nColumn < m_nFixedCols) m_nFixedCols--;
    if (nColumn == m_idCurrentCell.col) m_idCurrentCell = CCellID();
    else if (nColumn < m_idCurrentCell.col) m_idCurrentCell.col--;
    if (m_nSortColumn == nColumn) m_nSortColumn = -1;
    m_idTopLeftCell = CCellID();
    SetModified();
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::DeleteRow(int nRow) {
    // The rows below keep the numbers they show.
    ForgetRowNumbers();
    return RemoveRow(nRow);
}

BOOL CGridCtrl::RemoveRow(int nRow) {
    // Does the work for both DeleteRow and DeleteNumberedRow. It leaves the row numbering alone,
    // so the caller must settle or shift it.
    if (nRow < 0 || nRow >= m_nRows) return FALSE;
    if (!m_bVirtualMode && nRow >= static_cast<int>(m_RowData.size())) return FALSE;
    // The selection is stored by position, so it is dropped before the rows below change theirs.
    ResetSelectedRange();
    if (!m_bVirtualMode) {
        if (m_RowData[nRow].compact)
            FreeCompact(nRow);
        else
            for (int col = 0; col < m_nCols; ++col) DestroyCell(nRow, col);
        m_RowData.erase(m_RowData.begin() + nRow);
        if (m_nPlacedCells > 0)
            for (int row = nRow; row < m_nRows - 1; ++row)
                for (int col = 0; col < static_cast<int>(m_RowData[row].cells.size()); ++col)
                    if (m_RowData[row].cells[col]) m_RowData[row].cells[col]->SetCoords(row, col);
    }
    // Taken from the running total while the height can still be read.
    m_nVirtualHeight -= static_cast<long>(m_arRowHeights[nRow]);
    m_arRowHeights.erase(m_arRowHeights.begin() + nRow);
    m_nRows--;
    if (nRow < m_nFixedRows) m_nFixedRows--;
    if (nRow == m_idCurrentCell.row) m_idCurrentCell = CCellID();
    else if (nRow < m_idCurrentCell.row) m_idCurrentCell.row--;
    m_idTopLeftCell = CCellID();
    SetModified();
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows() {
    ResetSelectedRange();
    // From the bottom up, so that each deletion moves no data row that is still to be deleted and
    // the indexes of the others hold.
    for (int row = m_nRows - 1; row >= m_nFixedRows; --row) DeleteRow(row);
    return TRUE;
}

BOOL CGridCtrl::DeleteAllItems() {
    // Pending numbers are dropped without being written, as their cells are about to go.
    m_nNumberedEnd = -1;
    m_nNumbersStaleFrom = kNoStaleRow;
    ResetSelectedRange();
    m_arColWidths.clear();
    m_arRowHeights.clear();
    m_nVirtualHeight = 0;
    // When every cell of the arena is in the table, they are destroyed in place
    // and the arena's blocks go back at once; a cell from elsewhere (an
    // overriding CreateCell) is deleted.
    for (int row = 0; row < static_cast<int>(m_RowData.size()) && m_nCompactRows > 0; ++row) FreeCompact(row);
    // Counts the table's cells that come from the arena. If this equals the arena's live count, no
    // arena cell exists outside the table and the arena can be emptied in one go.
    std::size_t nInArena = 0;
    for (const auto& row : m_RowData)
        for (const CGridCellBase* pCell : row.cells)
            if (pCell && m_cellArena.Owns(pCell)) ++nInArena;
    const bool bReleaseAll = nInArena == m_cellArena.LiveCount();
    for (auto& row : m_RowData)
        for (CGridCellBase*& pCell : row.cells) {
            // In the bulk case only the destructor runs, since Release returns the memory
            // afterwards. Otherwise each cell is deleted singly, wherever it came from.
            if (bReleaseAll && pCell && m_cellArena.Owns(pCell))
                pCell->~CGridCellBase();
            else
                delete pCell;
            pCell = nullptr;
        }
    if (bReleaseAll) m_cellArena.Release();
    m_RowData.clear();
    m_nPlacedCells = 0;
    m_SelectedCellMap.clear();
    m_PrevSelectedCellMap.clear();
    m_idCurrentCell = CCellID();
    // The counts fall to zero only now: FreeCompact needed m_nCols to know the size of its blocks.
    m_nRows = m_nFixedRows = m_nCols = m_nFixedCols = 0;
    m_nSortColumn = -1;
    m_idTopLeftCell = CCellID();
    ResetScrollBars();
    SetModified();
    return TRUE;
}

BOOL CGridCtrl::SetCellType(int nRow, int nCol, const CRuntimeClass* pRuntimeClass) {
    if (m_bVirtualMode || !IsValid(nRow, nCol) || !pRuntimeClass) return FALSE;
    // Checked before the cast below, which would otherwise treat a foreign object as a cell.
    if (!pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) return FALSE;
    CGridCellBase* pNewCell;
    {
        CellsFrom arena(&m_cellArena);
        pNewCell = static_cast<CGridCellBase*>(pRuntimeClass->CreateObject());
    }
    if (!pNewCell) return FALSE;
    CGridCellBase* pCurrCell = GetCell(nRow, nCol);
    // Text and other contents pass to the new cell through the virtual assignment; its place is
    // then set on its own.
    if (pCurrCell) *pNewCell = *pCurrCell;
    pNewCell->SetCoords(nRow, nCol);
    // The placed-cell count loses the old cell before the delete, and PlaceCell then stores the
    // new one in the emptied slot.
    if (pCurrCell && pCurrCell->KeepsCoords()) --m_nPlacedCells;
    delete pCurrCell;
    PlaceCell(m_RowData[nRow].cells[nCol], pNewCell);
    return TRUE;
}

BOOL CGridCtrl::SetDefaultCellType(const CRuntimeClass* pRuntimeClass) {
    if (!pRuntimeClass || !pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) return FALSE;
    // Applies to cells created from now on; those already in the table keep their class. Another
    // class than CGridCell also stops new rows from being kept as texts.
    m_pRtcDefault = pRuntimeClass;
    return TRUE;
}

// ---------------------------------------------------------------- sizes

int CGridCtrl::GetRowHeight(int nRow) const {
    // -1 stands for no such row. Sums over rows must therefore stay within the counts, or the -1
    // would be added in.
    if (nRow < 0 || nRow >= m_nRows || nRow >= static_cast<int>(m_arRowHeights.size())) return -1;
    return static_cast<int>(m_arRowHeights[nRow]);
}

int CGridCtrl::GetColumnWidth(int nCol) const {
    if (nCol < 0 || nCol >= m_nCols || nCol >= static_cast<int>(m_arColWidths.size())) return -1;
    return static_cast<int>(m_arColWidths[nCol]);
}

BOOL CGridCtrl::SetRowHeight(int nRow, int height) {
    if (nRow < 0 || nRow >= m_nRows || height < 0) return FALSE;
    // Goes through SetRowHeightAt rather than writing the vector, because the total height is
    // stored separately.
    SetRowHeightAt(nRow, static_cast<UINT>(height));
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width) {
    if (nCol < 0 || nCol >= m_nCols || width < 0) return FALSE;
    m_arColWidths[nCol] = static_cast<UINT>(width);
    ResetScrollBars();
    return TRUE;
}

int CGridCtrl::GetFixedRowHeight() const {
    int nHeight = 0;
    for (int i = 0; i < m_nFixedRows; ++i) nHeight += GetRowHeight(i);
    return nHeight;
}

int CGridCtrl::GetFixedColumnWidth() const {
    int nWidth = 0;
    for (int i = 0; i < m_nFixedCols; ++i) nWidth += GetColumnWidth(i);
    return nWidth;
}

long CGridCtrl::GetVirtualWidth() const {
    // Widths are added up at each call, while the height is a stored total, so code may change
    // m_arColWidths directly but not m_arRowHeights.
    long w = 0;
    for (UINT v : m_arColWidths) w += static_cast<long>(v);
    return w;
}

long CGridCtrl::GetVirtualHeight() const { return m_nVirtualHeight; }

BOOL CGridCtrl::AutoSizeColumn(int nCol, UINT nAutoSizeStyle, BOOL bResetScroll) {
    // A column of width 0 counts as hidden and stays so.
    if (nCol < 0 || nCol >= m_nCols || GetColumnWidth(nCol) <= 0) return FALSE;
    if (nAutoSizeStyle == 0) nAutoSizeStyle = static_cast<UINT>(m_nAutoSizeStyle);
    // The style picks the rows measured. With 1 fixed row out of 10, the header alone is row 0,
    // the data alone rows 1 to 9, and both rows 0 to 9.
    int nStartRow = (nAutoSizeStyle & GVS_HEADER) ? 0 : m_nFixedRows;
    int nEndRow = (nAutoSizeStyle & GVS_DATA) ? m_nRows - 1 : m_nFixedRows - 1;
    // Tells the owner which cells are about to be asked for; an empty range after the loop ends
    // the hint.
    if (m_bVirtualMode) SendCacheHintToParent(CCellRange(nStartRow, nCol, nEndRow, nCol));
    CDC dc;
    CBitmap bmp;
    CDC* pDC = nullptr;
    // Text is measured on a memory DC with a one-pixel bitmap, so this works without a window. If
    // the DC cannot be made, the cells are passed a null pointer.
    if (dc.CreateCompatibleDC(nullptr) && bmp.CreateCompatibleBitmap(&dc, 1, 1)) {
        dc.SelectObject(&bmp);
        pDC = &dc;
    }
    int width = 0;
    for (int nRow = nStartRow; nRow <= nEndRow; ++nRow) {
        // Measuring through CellToLookAt leaves compact rows compact.
        CGridCellBase* pCell = CellToLookAt(nRow, nCol);
        if (pCell) width = std::max<int>(width, pCell->GetCellExtent(pDC).cx);
    }
    if (m_bVirtualMode) SendCacheHintToParent(CCellRange());
    m_arColWidths[nCol] = static_cast<UINT>(width);
    if (bResetScroll) ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::AutoSizeRow(int nRow, BOOL bResetScroll) {
    if (nRow < 0 || nRow >= m_nRows || GetRowHeight(nRow) <= 0) return FALSE;
    CDC dc;
    CBitmap bmp;
    CDC* pDC = nullptr;
    if (dc.CreateCompatibleDC(nullptr) && bmp.CreateCompatibleBitmap(&dc, 1, 1)) {
        dc.SelectObject(&bmp);
        pDC = &dc;
    }
    int height = 0;
    for (int nCol = 0; nCol < m_nCols; ++nCol) {
        CGridCellBase* pCell = CellToLookAt(nRow, nCol);
        if (pCell) height = std::max<int>(height, pCell->GetCellExtent(pDC).cy);
    }
    // Set through SetRowHeightAt so that the total height follows.
    SetRowHeightAt(nRow, static_cast<UINT>(height));
    if (bResetScroll) ResetScrollBars();
    return TRUE;
}

void CGridCtrl::AutoSizeColumns(UINT nAutoSizeStyle) {
    for (int nCol = 0; nCol < m_nCols; ++nCol)
        if (GetColumnWidth(nCol) > 0) AutoSizeColumn(nCol, nAutoSizeStyle, FALSE);
    ResetScrollBars();
}

void CGridCtrl::AutoSizeRows() {
    for (int nRow = 0; nRow < m_nRows; ++nRow)
        if (GetRowHeight(nRow) > 0) AutoSizeRow(nRow, FALSE);
    // The scroll bars were left alone for each row and are worked out once here.
    ResetScrollBars();
}

void CGridCtrl::AutoSize(UINT nAutoSizeStyle) {
    AutoSizeColumns(nAutoSizeStyle);
    AutoSizeRows();
    Refresh();
}

void CGridCtrl::ExpandColumnsToFit(BOOL bExpandFixed) {
    if (!m_hWnd) return;
    CRect rect;
    GetClientRect(&rect);
    const int nFirstColumn = bExpandFixed ? 0 : m_nFixedCols;
    int nNumColumnsAffected = 0;
    // Hidden columns neither count nor grow.
    for (int col = nFirstColumn; col < m_nCols; ++col)
        if (m_arColWidths[col] > 0) nNumColumnsAffected++;
    if (nNumColumnsAffected <= 0) return;
    const long virtualWidth = GetVirtualWidth();
    const int nDifference = rect.Width() - static_cast<int>(virtualWidth);
    // Columns are only ever widened here, not narrowed.
    if (nDifference <= 0) return;
    const int nColumnAdjustment = nDifference / nNumColumnsAffected;
    for (int col = nFirstColumn; col < m_nCols; ++col)
        if (m_arColWidths[col] > 0) m_arColWidths[col] += static_cast<UINT>(nColumnAdjustment);
    // The division's remainder goes one pixel each to the first visible columns. With 100 pixels
    // to share among 3 columns each gets 33, and the first gets 1 more.
    int nLeftOver = nDifference % nNumColumnsAffected;
    for (int col = nFirstColumn; col < m_nCols && nLeftOver > 0; ++col)
        if (m_arColWidths[col] > 0) {
            m_arColWidths[col]++;
            nLeftOver--;
        }
    Refresh();
    ResetScrollBars();
}

void CGridCtrl::ExpandLastColumn() {
    if (!m_hWnd) return;
    int nLastColumn = m_nCols - 1;
    while (nLastColumn >= 0 && m_arColWidths[nLastColumn] == 0) nLastColumn--;
    if (nLastColumn <= 0) return;
    CRect rect;
    GetClientRect(&rect);
    const long virtualWidth = GetVirtualWidth();
    if (rect.Width() > virtualWidth) {
        m_arColWidths[nLastColumn] += static_cast<UINT>(rect.Width() - virtualWidth);
        Refresh();
    }
    ResetScrollBars();
}

// ---------------------------------------------------------------- items

BOOL CGridCtrl::SetItem(const GRIDITEM* pItem) {
    // Virtual mode has no cells to write to. Otherwise the mask says which fields of the record
    // are taken over.
    if (!pItem || m_bVirtualMode) return FALSE;
    CGridCellBase* pCell = GetCell(pItem->row, pItem->col);
    if (!pCell) return FALSE;
    SetModified(TRUE, pItem->row, pItem->col);
    if (pItem->mask & GRIDIF_TEXT) pCell->SetText(pItem->strText.c_str());
    if (pItem->mask & GRIDIF_PARAM) pCell->SetData(pItem->lParam);
    if (pItem->mask & GRIDIF_IMAGE) pCell->SetImage(pItem->iImage);
    // The state goes through SetItemState and not straight to the cell, so that the selection map
    // follows the selected bit.
    if (pItem->mask & GRIDIF_STATE) SetItemState(pItem->row, pItem->col, pItem->nState);
    if (pItem->mask & GRIDIF_FORMAT) pCell->SetFormat(pItem->nFormat);
    if (pItem->mask & GRIDIF_BKCLR) pCell->SetBackClr(pItem->crBkClr);
    if (pItem->mask & GRIDIF_FGCLR) pCell->SetTextClr(pItem->crFgClr);
    if (pItem->mask & GRIDIF_FONT) pCell->SetFont(&pItem->lfFont);
    if (pItem->mask & GRIDIF_MARGIN) pCell->SetMargin(pItem->nMargin);
    return TRUE;
}

BOOL CGridCtrl::GetItem(GRIDITEM* pItem) {
    // The mask selects what is filled in; fields not asked for keep the caller's values.
    if (!pItem) return FALSE;
    CGridCellBase* pCell = GetCell(pItem->row, pItem->col);
    if (!pCell) return FALSE;
    if (pItem->mask & GRIDIF_TEXT) pItem->strText = pCell->GetText();
    if (pItem->mask & GRIDIF_PARAM) pItem->lParam = pCell->GetData();
    if (pItem->mask & GRIDIF_IMAGE) pItem->iImage = pCell->GetImage();
    if (pItem->mask & GRIDIF_STATE) pItem->nState = pCell->GetState();
    if (pItem->mask & GRIDIF_FORMAT) pItem->nFormat = pCell->GetFormat();
    if (pItem->mask & GRIDIF_BKCLR) pItem->crBkClr = pCell->GetBackClr();
    if (pItem->mask & GRIDIF_FGCLR) pItem->crFgClr = pCell->GetTextClr();
    if (pItem->mask & GRIDIF_FONT) {
        if (const LOGFONT* plf = pCell->GetFont()) pItem->lfFont = *plf;
    }
    if (pItem->mask & GRIDIF_MARGIN) pItem->nMargin = pCell->GetMargin();
    return TRUE;
}

BOOL CGridCtrl::SetItemText(int nRow, int nCol, LPCTSTR str) {
    if (m_bVirtualMode) return FALSE;
    if (CompactRow* c = CompactAt(nRow, nCol)) {
        // As through GetCell: the numbers are no longer the grid's to keep.
        if (nCol == 0 && m_nNumberedEnd >= 0) ForgetRowNumbers();
        // A compact row takes the new text without getting cells.
        c->Texts()[nCol].Assign(str);
        SetModified(TRUE, nRow, nCol);
        return TRUE;
    }
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (!pCell) return FALSE;
    pCell->SetText(str);
    // Besides the cell's mark, this drops the sort mark when the written column is the sorted one,
    // since the rows may no longer be in order.
    SetModified(TRUE, nRow, nCol);
    return TRUE;
}

std::string CGridCtrl::GetItemText(int nRow, int nCol) const {
    const char* text = TextToRead(nRow, nCol);
    // A place outside the grid gives an empty string, the same as an empty cell.
    return text ? std::string(text) : std::string();
}

BOOL CGridCtrl::SetItemData(int nRow, int nCol, LPARAM lParam) {
    if (m_bVirtualMode) return FALSE;
    // Data, image, colours and font exist only in real cells, so reaching them through GetCell
    // gives a compact row its cells. The matching getters have the same effect.
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (!pCell) return FALSE;
    pCell->SetData(lParam);
    SetModified(TRUE, nRow, nCol);
    return TRUE;
}

LPARAM CGridCtrl::GetItemData(int nRow, int nCol) const {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    return pCell ? pCell->GetData() : 0;
}

BOOL CGridCtrl::SetItemImage(int nRow, int nCol, int iImage) {
    if (m_bVirtualMode) return FALSE;
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (!pCell) return FALSE;
    pCell->SetImage(iImage);
    SetModified(TRUE, nRow, nCol);
    return TRUE;
}

int CGridCtrl::GetItemImage(int nRow, int nCol) const {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    return pCell ? pCell->GetImage() : 0;
}

BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT state) {
    // The selection lives in two places, the cell's bit and m_SelectedCellMap. This method changes
    // both together; setting the bit on a cell directly would leave the map behind.
    const BOOL bSelected = IsCellSelected(nRow, nCol);
    const std::uint64_t key = SelKey(nRow, nCol);
    if (bSelected && !(state & GRIDIS_SELECTED))
        m_SelectedCellMap.erase(key);
    else if (!bSelected && (state & GRIDIS_SELECTED))
        m_SelectedCellMap[key] = CCellID(nRow, nCol);
    // In virtual mode the map is all that is stored, and other bits are ignored.
    if (m_bVirtualMode) return TRUE;
    if (CompactRow* c = CompactAt(nRow, nCol)) {
        const DWORD kind = nCol < m_nFixedCols ? (GRIDIS_FIXED | GRIDIS_FIXEDCOL) : 0;
        // A compact row can hold the state if, apart from modified and selected, it is exactly
        // what the column's kind implies. A focus or read-only bit fails this test, and the row
        // gets cells below.
        if ((state & ~CompactRow::kOwnState) == kind) {
            // The number is corrected first because that may set the modified bit, which the new
            // state must then override.
            if (nCol == 0) FixRowNumber(nRow);
            c->SetOwnState(nCol, state);
            return TRUE;
        }
    }
    // CellToRead is used although the state is written: column 0's text is untouched, so the row
    // numbering may go on.
    CGridCellBase* pCell = CellToRead(nRow, nCol);
    if (!pCell) return FALSE;
    pCell->SetState(state);
    return TRUE;
}

UINT CGridCtrl::GetItemState(int nRow, int nCol) const {
    if (const CompactRow* c = CompactAt(nRow, nCol)) {
        // Nothing but a fixed column, the modified mark and selection sets a state
        // bit there: anything else gives the row its cells.
        if (nCol == 0) FixRowNumber(nRow);
        // The fixed bits are not stored in such a row but worked out from the column.
        const UINT state = nCol < m_nFixedCols ? (GRIDIS_FIXED | GRIDIS_FIXEDCOL) : 0;
        return state | c->OwnState(nCol);
    }
    CGridCellBase* pCell = CellToRead(nRow, nCol);
    return pCell ? pCell->GetState() : 0;
}

BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT nFormat) {
    // Format, colours and font are set without marking the cell or the grid as modified, unlike
    // text, data and image.
    if (m_bVirtualMode) return FALSE;
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (!pCell) return FALSE;
    pCell->SetFormat(nFormat);
    return TRUE;
}

UINT CGridCtrl::GetItemFormat(int nRow, int nCol) const {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    return pCell ? pCell->GetFormat() : 0;
}

BOOL CGridCtrl::SetItemBkColour(int nRow, int nCol, COLORREF cr) {
    if (m_bVirtualMode) return FALSE;
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (!pCell) return FALSE;
    pCell->SetBackClr(cr);
    return TRUE;
}

COLORREF CGridCtrl::GetItemBkColour(int nRow, int nCol) const {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    return pCell ? pCell->GetBackClr() : 0;
}

BOOL CGridCtrl::SetItemFgColour(int nRow, int nCol, COLORREF cr) {
    if (m_bVirtualMode) return FALSE;
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (!pCell) return FALSE;
    pCell->SetTextClr(cr);
    return TRUE;
}

COLORREF CGridCtrl::GetItemFgColour(int nRow, int nCol) const {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    return pCell ? pCell->GetTextClr() : 0;
}

BOOL CGridCtrl::SetItemFont(int nRow, int nCol, const LOGFONT* plf) {
    if (m_bVirtualMode) return FALSE;
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (!pCell) return FALSE;
    pCell->SetFont(plf);
    return TRUE;
}

const LOGFONT* CGridCtrl::GetItemFont(int nRow, int nCol) {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    // Where there is no cell, the font of the default cell for that kind of place is given.
    if (!pCell) return GetDefaultCell(nRow < m_nFixedRows, nCol < m_nFixedCols)->GetFont();
    return pCell->GetFont();
}

BOOL CGridCtrl::IsItemEditing(int nRow, int nCol) {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    return pCell ? pCell->IsEditing() : FALSE;
}

void CGridCtrl::SetModified(BOOL bModified, int nRow, int nCol) {
    // A change to the sorted column, or to the grid as a whole, means that the shown order can no
    // longer be vouched for.
    if (nCol < 0 || nCol == m_nSortColumn) SetSortColumn(-1);
    if (nRow >= 0 && nCol >= 0) {
        if (CompactRow* c = CompactAt(nRow, nCol)) {
            if (nCol == 0) FixRowNumber(nRow);
            c->SetModified(nCol, bModified != FALSE);
            if (bModified) m_bModified = TRUE;
        } else if (bModified) {
            SetItemState(nRow, nCol, GetItemState(nRow, nCol) | GRIDIS_MODIFIED);
            m_bModified = TRUE;
        } else {
            // Clearing one cell leaves the grid's own flag, as other cells may still be modified.
            SetItemState(nRow, nCol, GetItemState(nRow, nCol) & ~GRIDIS_MODIFIED);
        }
    } else {
        m_bModified = bModified;
        if (!m_bModified && !m_bVirtualMode)
            for (int row = 0; row < m_nRows; ++row) {
                if (CompactRow* c = m_RowData[row].compact) {
                    // The number is written before the marks are cleared. Written later, it would
                    // mark the cell as modified again.
                    if (m_nCols > 0) FixRowNumber(row);
                    c->modified = 0;
                    continue;
                }
                for (int col = 0; col < m_nCols; ++col)
                    SetItemState(row, col, GetItemState(row, col) & ~GRIDIS_MODIFIED);
            }
    }
}

BOOL CGridCtrl::GetModified(int nRow, int nCol) {
    // With a negative row or column the question is about the grid as a whole.
    if (nRow >= 0 && nCol >= 0) return (GetItemState(nRow, nCol) & GRIDIS_MODIFIED) == GRIDIS_MODIFIED;
    return m_bModified;
}

CCellID CGridCtrl::GetNextItem(CCellID& cell, int nFlags) const {
    UINT want = 0;
    if (nFlags & GRIDNI_FOCUSED) want |= GRIDIS_FOCUSED;
    if (nFlags & GRIDNI_SELECTED) want |= GRIDIS_SELECTED;
    if (nFlags & GRIDNI_DROPHILITED) want |= GRIDIS_DROPHILITED;
    if (nFlags & GRIDNI_READONLY) want |= GRIDIS_READONLY;
    if (nFlags & GRIDNI_FIXED) want |= GRIDIS_FIXED;
    if (nFlags & GRIDNI_MODIFIED) want |= GRIDIS_MODIFIED;
    // Any one of the wanted bits is enough. With no flag given nothing matches, so the search
    // returns an invalid cell.
    auto matches = [&](int row, int col) { return want != 0 && (GetItemState(row, col) & want) != 0; };

    if ((nFlags & GRIDNI_ALL) == GRIDNI_ALL) {
        // The search resumes right after the given cell: from (3, 4) it starts at row 3, column 5.
        // From (-1, -1) it starts at the first non-fixed cell, because -1 + 1 = 0 is not above 0.
        int row = cell.row > 0 ? cell.row : m_nFixedRows;
        int col = cell.col + 1 > 0 ? cell.col + 1 : m_nFixedCols;
        // The first row may start in the middle; each later row begins again at the first
        // non-fixed column.
        for (; row < m_nRows; ++row, col = m_nFixedCols)
            for (; col < m_nCols; ++col)
                if (matches(row, col)) return CCellID(row, col);
        return CCellID();
    }
    if ((nFlags & GRIDNI_AREA) == GRIDNI_AREA) {
        // Here each row is searched only to the right of the given column, from the given row
        // down.
        for (int row = cell.row; row < m_nRows; ++row) {
            if (row < 0) continue;
            for (int col = cell.col + 1; col < m_nCols; ++col)
                if (col >= 0 && matches(row, col)) return CCellID(row, col);
        }
        return CCellID();
    }
    // One direction is followed along a single row or column. If several flags are set, the first
    // of above, below, left and right decides.
    if (nFlags & GRIDNI_ABOVE) {
        for (int row = cell.row - 1; row >= m_nFixedRows; --row)
            if (matches(row, cell.col)) return CCellID(row, cell.col);
    } else if (nFlags & GRIDNI_BELOW) {
        for (int row = cell.row + 1; row < m_nRows; ++row)
            if (matches(row, cell.col)) return CCellID(row, cell.col);
    } else if (nFlags & GRIDNI_TOLEFT) {
        for (int col = cell.col - 1; col >= m_nFixedCols; --col)
            if (matches(cell.row, col)) return CCellID(cell.row, col);
    } else if (nFlags & GRIDNI_TORIGHT) {
        for (int col = cell.col + 1; col < m_nCols; ++col)
            if (matches(cell.row, col)) return CCellID(cell.row, col);
    }
    return CCellID();
}

int CGridCtrl::GetSelectedColumnText(int nCol, std::vector<std::string>& out) {
    out.clear();
    if (nCol < 0 || nCol >= m_nCols || m_nCols == 0) return 0;
    // At least as many cells as a row has must be selected: with 5 columns, 4 selected cells give
    // 4 / 5 = 0 and no text.
    if (static_cast<int>(m_SelectedCellMap.size()) / m_nCols == 0) return 0;
    // Keyed on the (row, column) pair, so rows beyond 65,535 keep their own entries.
    std::vector<int> rows;
    for (const auto& [key, id] : m_SelectedCellMap)
        if (id.col == nCol) rows.push_back(id.row);
    // The map's order is not relied on; the texts come out from top to bottom.
    std::sort(rows.begin(), rows.end());
    for (int row : rows) out.push_back(GetItemText(row, nCol));
    return static_cast<int>(out.size());
}

BOOL CGridCtrl::IsCellEditable(int nRow, int nCol) const {
    // Both the grid and the cell must allow it. In virtual mode this asks the owner for the cell.
    return m_bEditable && (GetItemState(nRow, nCol) & GRIDIS_READONLY) == 0;
}

BOOL CGridCtrl::IsCellSelected(int nRow, int nCol) const {
    // With selection switched off, no cell counts as selected, whatever the map holds.
    if (!m_bEnableSelection) return FALSE;
    if (m_bVirtualMode) return m_SelectedCellMap.count(SelKey(nRow, nCol)) != 0;
    if (!IsValid(nRow, nCol) || nRow >= static_cast<int>(m_RowData.size())) return FALSE;
    if (const CompactRow* c = m_RowData[nRow].compact) return c->Selected(nCol);
    // The cell is read straight from the table: going through GetCell would end the row numbering.
    const CGridCellBase* pCell = m_RowData[nRow].cells[nCol];
    return pCell && (pCell->GetState() & GRIDIS_SELECTED) != 0;
}

BOOL CGridCtrl::IsValid(const CCellRange& range) const {
    // Also refuses a range whose minimum lies beyond its maximum, which is how an empty selection
    // comes out of GetSelectedCellRange.
    return range.GetMinRow() >= 0 && range.GetMinCol() >= 0 && range.GetMaxRow() >= 0 && range.GetMaxCol() >= 0 &&
           range.GetMaxRow() < m_nRows && range.GetMaxCol() < m_nCols && range.GetMinRow() <= range.GetMaxRow() &&
           range.GetMinCol() <= range.GetMaxCol();
}

void CGridCtrl::SetGridLines(int nWhichLines) {
    m_nGridLines = nWhichLines;
    Refresh();
}

void CGridCtrl::SetListMode(BOOL bEnableListMode) {
    ResetSelectedRange();
    SetSortColumn(-1);
    m_bListMode = bEnableListMode;
    SetFixedColumnSelection(FALSE);
    Refresh();
}

void CGridCtrl::SetVirtualMode(BOOL bVirtual) {
    // The two modes store cells in different ways, so the grid starts empty in either. Switching
    // back does not turn on again what virtual mode turned off below.
    DeleteAllItems();
    m_bVirtualMode = bVirtual;
    if (m_bVirtualMode) {
        SetEditable(FALSE);
        SetHeaderSort(FALSE);
        SetAutoSizeStyle(GVS_HEADER);
        SetFixedColumnSelection(FALSE);
        SetFixedRowSelection(FALSE);
    }
}

// ---------------------------------------------------------------- notifications

LRESULT CGridCtrl::SendMessageToParent(int nRow, int nCol, int nMessage) const {
    // Without a window or an owner the answer is 0. Callers take only a negative answer as a
    // refusal, so a grid on its own allows the edit.
    if (!IsWindow(m_hWnd)) return 0;
    GRIDNOTIFY nmgv{};
    nmgv.iRow = nRow;
    nmgv.iColumn = nCol;
    nmgv.hdr.hwndFrom = m_hWnd;
    nmgv.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nmgv.hdr.code = static_cast<UINT>(nMessage);
    CWnd* pOwner = GetOwner();
    if (!pOwner || !IsWindow(pOwner->m_hWnd)) return 0;
    // The record is on the stack and the message is sent, not posted, so it stays valid while the
    // owner reads it.
    return pOwner->SendMessage(WM_NOTIFY, nmgv.hdr.idFrom, reinterpret_cast<LPARAM>(&nmgv));
}

LRESULT CGridCtrl::SendDisplayRequestToParent(GRIDDISPINFO* pDisplayInfo) const {
    // Sends the shared record itself, so the owner's changes are in it when this returns. Without
    // a window or owner the defaults stand.
    if (!IsWindow(m_hWnd)) return 0;
    pDisplayInfo->hdr.hwndFrom = m_hWnd;
    pDisplayInfo->hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    pDisplayInfo->hdr.code = static_cast<UINT>(GRIDN_GETDISPINFO);
    CWnd* pOwner = GetOwner();
    if (!pOwner || !IsWindow(pOwner->m_hWnd)) return 0;
    return pOwner->SendMessage(WM_NOTIFY, pDisplayInfo->hdr.idFrom, reinterpret_cast<LPARAM>(pDisplayInfo));
}

LRESULT CGridCtrl::SendCacheHintToParent(const CCellRange& range) const {
    if (!IsWindow(m_hWnd)) return 0;
    GRIDCACHEHINT CacheHint;
    CacheHint.hdr = NMHDR{};
    CacheHint.hdr.hwndFrom = m_hWnd;
    CacheHint.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    CacheHint.hdr.code = static_cast<UINT>(GRIDN_CACHEHINT);
    // A valid range announces which cells will be read next; an invalid one says that the reading
    // is over.
    CacheHint.range = range;
    CWnd* pOwner = GetOwner();
    if (!pOwner || !IsWindow(pOwner->m_hWnd)) return 0;
    return pOwner->SendMessage(WM_NOTIFY, CacheHint.hdr.idFrom, reinterpret_cast<LPARAM>(&CacheHint));
}

// ---------------------------------------------------------------- geometry

CCellID CGridCtrl::GetTopleftNonFixedCell(BOOL bForceRecalculation) {
    // The result is cached, so whatever changes sizes, counts or the scroll position must reset
    // m_idTopLeftCell first.
    if (m_idTopLeftCell.IsValid() && !bForceRecalculation) return m_idTopLeftCell;
    const int nVertScroll = GetScrollPos(SB_VERT), nHorzScroll = GetScrollPos(SB_HORZ);
    m_idTopLeftCell.col = m_nFixedCols;
    // Walks over columns until their widths cover the scroll position. With columns of 50,
    // positions 60 and 100 both give the third non-fixed column. The walk stops at the last column
    // at the latest.
    int nRight = 0;
    while (nRight < nHorzScroll && m_idTopLeftCell.col < m_nCols - 1) nRight += GetColumnWidth(m_idTopLeftCell.col++);
    m_idTopLeftCell.row = m_nFixedRows;
    int nTop = 0;
    while (nTop < nVertScroll && m_idTopLeftCell.row < m_nRows - 1) nTop += GetRowHeight(m_idTopLeftCell.row++);
    return m_idTopLeftCell;
}

CCellRange CGridCtrl::GetVisibleNonFixedCellRange(LPRECT pRect, BOOL bForceRecalculation) {
    CRect rect;
    if (m_hWnd) GetClientRect(&rect);
    CCellID idTopLeft = GetTopleftNonFixedCell(bForceRecalculation);
    int bottom = GetFixedRowHeight();
    int i = idTopLeft.row;
    for (; i < m_nRows; ++i) {
        bottom += GetRowHeight(i);
        // A row that reaches the client edge ends the walk and still counts as visible, even if it
        // is cut off.
        if (bottom >= rect.bottom) {
            bottom = rect.bottom;
            break;
        }
    }
    const int maxVisibleRow = std::min(i, m_nRows - 1);
    int right = GetFixedColumnWidth();
    i = idTopLeft.col;
    for (; i < m_nCols; ++i) {
        right += GetColumnWidth(i);
        if (right >= rect.right) {
            right = rect.right;
            break;
        }
    }
    const int maxVisibleCol = std::min(i, m_nCols - 1);
    // The rectangle covers the fixed cells as well, from the window's corner to the last visible
    // cell, clipped to the client area. Painting treats what lies outside it as empty background.
    if (pRect) *pRect = CRect(0, 0, right, bottom);
    return CCellRange(idTopLeft.row, idTopLeft.col, maxVisibleRow, maxVisibleCol);
}

CCellRange CGridCtrl::GetUnobstructedNonFixedCellRange(BOOL bForceRecalculation) {
    CRect rect;
    if (m_hWnd) GetClientRect(&rect);
    CCellID idTopLeft = GetTopleftNonFixedCell(bForceRecalculation);
    int bottom = GetFixedRowHeight();
    int i = idTopLeft.row;
    for (; i < m_nRows; ++i) {
        bottom += GetRowHeight(i);
        if (bottom >= rect.bottom) break;
    }
    int maxVisibleRow = std::min(i, m_nRows - 1);
    // This is the difference from GetVisibleNonFixedCellRange: a last row that is cut off does not
    // count. With a client height of 100, a fixed row of 20 and rows of 30, the third row would
    // end at 110, so two rows remain.
    if (maxVisibleRow > 0 && bottom > rect.bottom) maxVisibleRow--;
    int right = GetFixedColumnWidth();
    i = idTopLeft.col;
    for (; i < m_nCols; ++i) {
        right += GetColumnWidth(i);
        if (right >= rect.right) break;
    }
    int maxVisibleCol = std::min(i, m_nCols - 1);
    if (maxVisibleCol > 0 && right > rect.right) maxVisibleCol--;
    return CCellRange(idTopLeft.row, idTopLeft.col, maxVisibleRow, maxVisibleCol);
}

BOOL CGridCtrl::GetCellOrigin(int nRow, int nCol, LPPOINT p) {
    if (!IsValid(nRow, nCol)) return FALSE;
    CCellID idTopLeft;
    if (nCol >= m_nFixedCols || nRow >= m_nFixedRows) idTopLeft = GetTopleftNonFixedCell();
    // Cells scrolled off to the top or left have no origin. Those beyond the right or bottom edge
    // still get one, outside the client area.
    if ((nRow >= m_nFixedRows && nRow < idTopLeft.row) || (nCol >= m_nFixedCols && nCol < idTopLeft.col)) return FALSE;
    p->x = 0;
    if (nCol < m_nFixedCols) {
        for (int i = 0; i < nCol; ++i) p->x += GetColumnWidth(i);
    } else {
        for (int i = 0; i < m_nFixedCols; ++i) p->x += GetColumnWidth(i);
        // Columns between the fixed ones and the top-left cell are scrolled away and take no
        // space.
        for (int i = idTopLeft.col; i < nCol; ++i) p->x += GetColumnWidth(i);
    }
    p->y = 0;
    if (nRow < m_nFixedRows) {
        for (int i = 0; i < nRow; ++i) p->y += GetRowHeight(i);
    } else {
        for (int i = 0; i < m_nFixedRows; ++i) p->y += GetRowHeight(i);
        for (int i = idTopLeft.row; i < nRow; ++i) p->y += GetRowHeight(i);
    }
    return TRUE;
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, LPRECT pRect) {
    CPoint CellOrigin;
    if (!GetCellOrigin(nRow, nCol, &CellOrigin)) return FALSE;
    pRect->left = CellOrigin.x;
    pRect->top = CellOrigin.y;
    // Right and bottom name the cell's last pixel, where the grid line runs: a column of 50
    // starting at 100 ends at 149. Add one where an exclusive edge is needed, as
    // InvalidateCellRect does.
    pRect->right = CellOrigin.x + GetColumnWidth(nCol) - 1;
    pRect->bottom = CellOrigin.y + GetRowHeight(nRow) - 1;
    return TRUE;
}

CPoint CGridCtrl::GetKeyboardMenuPoint() {
    CRect cell;
    CPoint at(0, 0);
    // The point lies under the focus cell. Without a focus cell in reach, it is the client area's
    // corner.
    if (IsValid(m_idCurrentCell) && GetCellRect(m_idCurrentCell, &cell)) at = CPoint(cell.left, cell.bottom);
    ClientToScreen(&at);
    return at;
}

BOOL CGridCtrl::GetTextRect(int nRow, int nCol, LPRECT pRect) {
    CGridCellBase* pCell = CellToLookAt(nRow, nCol);
    if (!pCell || !GetCellRect(nRow, nCol, pRect)) return FALSE;
    return pCell->GetTextRect(pRect);
}

BOOL CGridCtrl::GetCellRangeRect(const CCellRange& cellRange, LPRECT lpRect) {
    CPoint MinOrigin, MaxOrigin;
    if (!GetCellOrigin(cellRange.GetMinRow(), cellRange.GetMinCol(), &MinOrigin)) return FALSE;
    // Fails when either corner is scrolled off to the top or left, even if part of the range can
    // be seen.
    if (!GetCellOrigin(cellRange.GetMaxRow(), cellRange.GetMaxCol(), &MaxOrigin)) return FALSE;
    lpRect->left = MinOrigin.x;
    lpRect->top = MinOrigin.y;
    lpRect->right = MaxOrigin.x + GetColumnWidth(cellRange.GetMaxCol()) - 1;
    lpRect->bottom = MaxOrigin.y + GetRowHeight(cellRange.GetMaxRow()) - 1;
    return TRUE;
}

CCellID CGridCtrl::GetCellFromPt(CPoint point, BOOL bAllowFixedCellCheck) {
    CCellID cellID;
    CCellID idTopLeft = GetTopleftNonFixedCell();
    if (!bAllowFixedCellCheck && !IsValid(idTopLeft)) return cellID;
    const int fixedColWidth = GetFixedColumnWidth();
    // Row and column are found independently and -1 marks the one that missed, so a result may be
    // half valid. Callers check it with IsValid.
    if (point.x < 0 || (!bAllowFixedCellCheck && point.x < fixedColWidth)) {
        cellID.col = -1;
    } else if (point.x < fixedColWidth) {
        int xpos = 0, col = 0;
        for (; col < m_nFixedCols; ++col) {
            xpos += GetColumnWidth(col);
            // An edge belongs to the next column: with two columns of 50, x = 50 gives column 1.
            if (xpos > point.x) break;
        }
        cellID.col = col < m_nFixedCols ? col : -1;
    } else {
        int xpos = fixedColWidth, col = idTopLeft.col;
        for (; col < m_nCols; ++col) {
            xpos += GetColumnWidth(col);
            if (xpos > point.x) break;
        }
        // A point to the right of the last column hits nothing.
        cellID.col = col >= m_nCols || idTopLeft.col < 0 ? -1 : col;
    }
    const int fixedRowHeight = GetFixedRowHeight();
    if (point.y < 0 || (!bAllowFixedCellCheck && point.y < fixedRowHeight)) {
        cellID.row = -1;
    } else if (point.y < fixedRowHeight) {
        int ypos = 0, row = 0;
        for (; row < m_nFixedRows; ++row) {
            ypos += GetRowHeight(row);
            if (ypos > point.y) break;
        }
        cellID.row = row < m_nFixedRows ? row : -1;
    } else {
        int ypos = fixedRowHeight, row = idTopLeft.row;
        for (; row < m_nRows; ++row) {
            ypos += GetRowHeight(row);
            if (ypos > point.y) break;
        }
        cellID.row = row >= m_nRows || idTopLeft.row < 0 ? -1 : row;
    }
    return cellID;
}

BOOL CGridCtrl::IsCellVisible(int nRow, int nCol) {
    if (!m_hWnd) return FALSE;
    CRect rect;
    GetClientRect(&rect);
    CCellID TopLeft;
    if (nCol >= m_nFixedCols || nRow >= m_nFixedRows) {
        TopLeft = GetTopleftNonFixedCell();
        // Scrolled off to the left, the cell cannot be in view; the same goes for rows below.
        if (nCol >= m_nFixedCols && nCol < TopLeft.col) return FALSE;
        if (nRow >= m_nFixedRows && nRow < TopLeft.row) return FALSE;
    }
    int x = 0;
    if (nCol < m_nFixedCols) {
        for (int i = 0; i < nCol; ++i) x += GetColumnWidth(i);
    } else {
        x = GetFixedColumnWidth();
        // A non-fixed cell counts as visible only when it fits in whole: the sum from the top-left
        // cell must neither start at nor pass the client edge.
        for (int i = TopLeft.col; i <= nCol; ++i) {
            if (x >= rect.right) return FALSE;
            x += GetColumnWidth(i);
        }
        if (x > rect.right) return FALSE;
    }
    int y = 0;
    if (nRow < m_nFixedRows) {
        for (int i = 0; i < nRow; ++i) y += GetRowHeight(i);
    } else {
        y = GetFixedRowHeight();
        for (int i = TopLeft.row; i <= nRow; ++i) {
            if (y >= rect.bottom) return FALSE;
            y += GetRowHeight(i);
        }
        if (y > rect.bottom) return FALSE;
    }
    return TRUE;
}

void CGridCtrl::EnsureVisible(int nRow, int nCol) {
    if (!m_bAllowDraw || !m_hWnd || !IsValid(nRow, nCol)) return;
    // Scrolls by whole rows and columns until the cell is in view; bounded by the counts.
    for (int guard = 0; guard <= m_nRows && nRow >= m_nFixedRows; ++guard) {
        // Cells that are cut off at the edge do not count as in view, so such a cell is scrolled
        // in completely.
        CCellRange vis = GetUnobstructedNonFixedCellRange();
        if (nRow < vis.GetMinRow()) {
            // Scrolling goes through the grid's own message handler, which also ends an edit in
            // progress.
            SendMessage(WM_VSCROLL, SB_LINEUP);
        } else if (nRow > vis.GetMaxRow() && vis.GetMaxRow() < m_nRows - 1) {
            SendMessage(WM_VSCROLL, SB_LINEDOWN);
        } else {
            break;
        }
        // A step that changed nothing means that the scroll limit is reached, so the loop stops
        // early.
        if (GetUnobstructedNonFixedCellRange() == vis) break;
    }
    for (int guard = 0; guard <= m_nCols && nCol >= m_nFixedCols; ++guard) {
        CCellRange vis = GetUnobstructedNonFixedCellRange();
        if (nCol < vis.GetMinCol()) {
            SendMessage(WM_HSCROLL, SB_LINELEFT);
        } else if (nCol > vis.GetMaxCol() && vis.GetMaxCol() < m_nCols - 1) {
            SendMessage(WM_HSCROLL, SB_LINERIGHT);
        } else {
            break;
        }
        if (GetUnobstructedNonFixedCellRange() == vis) break;
    }
}

// ---------------------------------------------------------------- painting

void CGridCtrl::OnPaint() {
    // The layer double-buffers every window: the paint DC already draws on a back
    // buffer that is shown in one piece, which is what the off-screen bitmap was for.
    CPaintDC dc(this);
    // The DC is also what OnDraw asks for the area that needs painting.
    OnDraw(&dc);
}

// Claims that the background is done. OnDraw paints it itself through EraseBkgnd.
BOOL CGridCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CGridCtrl::EraseBkgnd(CDC* pDC) {
    CRect VisRect, ClipRect, rect;
    CBrush FixedRowColBack(m_cellFixedRowColDef.GetBackClr()), FixedRowBack(m_cellFixedRowDef.GetBackClr()),
        FixedColBack(m_cellFixedColDef.GetBackClr()), TextBack(m_cellDefault.GetBackClr()), Back(m_crGridBkColour);
    // Fills the background by region, each kind of cell in its default colour. The cells are then
    // drawn without erasing, so this has to come first.
    if (pDC->GetClipBox(&ClipRect) == RGN_ERROR) return;
    GetVisibleNonFixedCellRange(&VisRect);
    const int nFixedColumnWidth = GetFixedColumnWidth();
    const int nFixedRowHeight = GetFixedRowHeight();
    if (ClipRect.left < nFixedColumnWidth && ClipRect.top < nFixedRowHeight) {
        CRect r(ClipRect.left, ClipRect.top, nFixedColumnWidth, nFixedRowHeight);
        pDC->FillRect(&r, &FixedRowColBack);
    }
    if (ClipRect.left < nFixedColumnWidth && ClipRect.top < VisRect.bottom) {
        CRect r(ClipRect.left, ClipRect.top, nFixedColumnWidth, VisRect.bottom);
        pDC->FillRect(&r, &FixedColBack);
    }
    if (ClipRect.top < nFixedRowHeight && ClipRect.right > nFixedColumnWidth && ClipRect.left < VisRect.right) {
        CRect r(nFixedColumnWidth - 1, ClipRect.top, VisRect.right, nFixedRowHeight);
        pDC->FillRect(&r, &FixedRowBack);
    }
    if (rect.IntersectRect(VisRect, ClipRect)) {
        CRect CellRect(std::max(nFixedColumnWidth, rect.left), std::max(nFixedRowHeight, rect.top), rect.right, rect.bottom);
        pDC->FillRect(&CellRect, &TextBack);
    }
    // Beyond the last column, and in the next block below the last row, the grid's own background
    // colour shows.
    if (VisRect.right < ClipRect.right) {
        CRect r(VisRect.right, ClipRect.top, ClipRect.right, ClipRect.bottom);
        pDC->FillRect(&r, &Back);
    }
    if (VisRect.bottom < ClipRect.bottom && ClipRect.left < VisRect.right) {
        CRect r(ClipRect.left, VisRect.bottom, VisRect.right, ClipRect.bottom);
        pDC->FillRect(&r, &Back);
    }
}

void CGridCtrl::OnDraw(CDC* pDC) {
    // While redraw is off nothing is painted, not even the background.
    if (!m_bAllowDraw) return;
    CRect clipRect;
    if (pDC->GetClipBox(&clipRect) == RGN_ERROR) return;
    EraseBkgnd(pDC);

    const int nFixedRowHeight = GetFixedRowHeight();
    const int nFixedColWidth = GetFixedColumnWidth();
    CCellID idTopLeft = GetTopleftNonFixedCell();
    const int minVisibleRow = idTopLeft.row, minVisibleCol = idTopLeft.col;
    CRect VisRect;
    CCellRange VisCellRange = GetVisibleNonFixedCellRange(&VisRect);
    const int maxVisibleRow = VisCellRange.GetMaxRow(), maxVisibleCol = VisCellRange.GetMaxCol();
    // Lets the owner of a virtual grid fetch the visible cells in one go before they are asked for
    // one by one.
    if (m_bVirtualMode) SendCacheHintToParent(VisCellRange);

    auto drawCell = [&](int row, int col, const CRect& rect) {
        // CellToShow leaves compact rows as texts and corrects only the row numbers that come into
        // view.
        CGridCellBase* pCell = CellToShow(row, col);
        if (pCell) {
            // The place is set just before drawing because the cell may be a shared one that was
            // somewhere else a moment ago.
            pCell->SetCoords(row, col);
            pCell->Draw(pDC, row, col, rect, FALSE);
        }
    };

    CRect rect;
    // The corner.
    rect.bottom = -1;
    // Starting from -1 puts the first row's top at 0. Each rectangle includes its last pixel, so
    // rows of 20 cover 0 to 19, then 20 to 39. The other passes count in the same way from the
    // fixed edge.
    for (int row = 0; row < m_nFixedRows; ++row) {
        if (GetRowHeight(row) <= 0) continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        rect.right = -1;
        for (int col = 0; col < m_nFixedCols; ++col) {
            if (GetColumnWidth(col) <= 0) continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            drawCell(row, col, rect);
        }
    }
    // Fixed columns of the visible rows.
    rect.bottom = nFixedRowHeight - 1;
    // Rows outside the clip area are skipped, but their rectangle is still advanced so that the
    // later rows fall in the right place.
    for (int row = minVisibleRow; row >= 0 && row <= maxVisibleRow; ++row) {
        if (GetRowHeight(row) <= 0) continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        if (rect.top > clipRect.bottom) break;
        if (rect.bottom < clipRect.top) continue;
        rect.right = -1;
        for (int col = 0; col < m_nFixedCols; ++col) {
            if (GetColumnWidth(col) <= 0) continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left > clipRect.right) break;
            if (rect.right < clipRect.left) continue;
            drawCell(row, col, rect);
        }
    }
    // Fixed rows of the visible columns.
    rect.bottom = -1;
    // The fixed rows are walked from the top again, now with the columns starting at the right
    // edge of the fixed ones.
    for (int row = 0; row < m_nFixedRows; ++row) {
        if (GetRowHeight(row) <= 0) continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        if (rect.top > clipRect.bottom) break;
        if (rect.bottom < clipRect.top) continue;
        rect.right = nFixedColWidth - 1;
        for (int col = minVisibleCol; col >= 0 && col <= maxVisibleCol; ++col) {
            if (GetColumnWidth(col) <= 0) continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left > clipRect.right) break;
            if (rect.right < clipRect.left) continue;
            drawCell(row, col, rect);
        }
    }
    // The other cells.
    rect.bottom = nFixedRowHeight - 1;
    for (int row = minVisibleRow; row >= 0 && row <= maxVisibleRow; ++row) {
        if (GetRowHeight(row) <= 0) continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        if (rect.top > clipRect.bottom) break;
        if (rect.bottom < clipRect.top) continue;
        rect.right = nFixedColWidth - 1;
        for (int col = minVisibleCol; col >= 0 && col <= maxVisibleCol; ++col) {
            if (GetColumnWidth(col) <= 0) continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left > clipRect.right) break;
            if (rect.right < clipRect.left) continue;
            drawCell(row, col, rect);
        }
    }

    // The lines are drawn last so that the cells do not cover them.
    CPen pen(PS_SOLID, 0, m_crGridLineColour);
    CPen* pOldPen = pDC->SelectObject(&pen);
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        int x = nFixedColWidth;
        for (int col = minVisibleCol; col >= 0 && col <= maxVisibleCol; ++col) {
            if (GetColumnWidth(col) <= 0) continue;
            x += GetColumnWidth(col);
            // Each line runs on the last pixel column of its cell and starts below the fixed rows,
            // which get no lines here.
            pDC->MoveTo(x - 1, nFixedRowHeight);
            pDC->LineTo(x - 1, VisRect.bottom);
        }
    }
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        int y = nFixedRowHeight;
        for (int row = minVisibleRow; row >= 0 && row <= maxVisibleRow; ++row) {
            if (GetRowHeight(row) <= 0) continue;
            y += GetRowHeight(row);
            pDC->MoveTo(nFixedColWidth, y - 1);
            pDC->LineTo(VisRect.right, y - 1);
        }
    }
    pDC->SelectObject(pOldPen);
    // The invalid range tells the owner that this reading is over.
    if (m_bVirtualMode) SendCacheHintToParent(CCellRange(-1, -1, -1, -1));
}

BOOL CGridCtrl::RedrawCell(int nRow, int nCol, CDC* pDC) {
    BOOL bResult = TRUE;
    BOOL bMustReleaseDC = FALSE;
    // Does nothing for a cell that is not wholly in view.
    if (!m_bAllowDraw || !m_hWnd || !IsCellVisible(nRow, nCol)) return FALSE;
    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect)) return FALSE;
    if (!pDC) {
        // Drawn into the back buffer now; the layer shows it at the repaint ReleaseDC asks for.
        pDC = GetDC();
        if (pDC)
            bMustReleaseDC = TRUE;
        else {
            // Without a DC the cell is repainted later through the normal paint, which counts as
            // success.
            InvalidateRect(&rect, TRUE);
            return TRUE;
        }
    }
    CGridCellBase* pCell = CellToLookAt(nRow, nCol);
    if (!IsCellFixed(nRow, nCol)) {
        if (pCell) bResult = pCell->Draw(pDC, nRow, nCol, rect, TRUE);
        // Drawing the cell erased its last row and column of pixels, where the grid lines run, so
        // they are drawn again. Fixed cells carry no such lines.
        CPen pen(PS_SOLID, 0, m_crGridLineColour);
        CPen* pOldPen = pDC->SelectObject(&pen);
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
            pDC->MoveTo(rect.left, rect.bottom);
            pDC->LineTo(rect.right + 1, rect.bottom);
        }
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
            pDC->MoveTo(rect.right, rect.top);
            pDC->LineTo(rect.right, rect.bottom + 1);
        }
        pDC->SelectObject(pOldPen);
    } else if (pCell) {
        bResult = pCell->Draw(pDC, nRow, nCol, rect, TRUE);
    }
    // Only a DC fetched here is released; one passed in still belongs to the caller.
    if (bMustReleaseDC) ReleaseDC(pDC);
    return bResult;
}

BOOL CGridCtrl::RedrawRow(int row) {
    BOOL bResult = TRUE;
    // The call stands before the && so that each cell is drawn even after an earlier one has
    // failed.
    for (int col = 0; col < m_nCols; ++col) bResult = RedrawCell(row, col) && bResult;
    return bResult;
}

BOOL CGridCtrl::RedrawColumn(int col) {
    BOOL bResult = TRUE;
    for (int row = 0; row < m_nRows; ++row) bResult = RedrawCell(row, col) && bResult;
    return bResult;
}

void CGridCtrl::SetRedraw(BOOL bAllowDraw, BOOL bResetScrollBars) {
    // The flag is raised before Refresh, which does nothing while drawing is off.
    if (bAllowDraw && !m_bAllowDraw) {
        m_bAllowDraw = TRUE;
        Refresh();
    }
    m_bAllowDraw = bAllowDraw;
    if (bResetScrollBars) ResetScrollBars();
}

void CGridCtrl::Refresh() {
    if (m_hWnd && m_bAllowDraw) Invalidate();
}

BOOL CGridCtrl::InvalidateCellRect(int row, int col) {
    if (!m_hWnd || !m_bAllowDraw || !IsValid(row, col) || !IsCellVisible(row, col)) return FALSE;
    CRect rect;
    if (!GetCellRect(row, col, &rect)) return FALSE;
    // GetCellRect gives the last pixel, while an invalid rectangle excludes its right and bottom
    // edges.
    rect.right++;
    rect.bottom++;
    InvalidateRect(&rect, TRUE);
    return TRUE;
}

// ---------------------------------------------------------------- focus and selection

CCellID CGridCtrl::SetFocusCell(CCellID cell) {
    // Nothing is redrawn when the focus stays where it is.
    if (cell == m_idCurrentCell) return m_idCurrentCell;
    CCellID idPrev = m_idCurrentCell;
    // The focus cannot rest on a fixed cell and moves to the nearest one that is not fixed; -1 is
    // kept and means no focus.
    if (cell.row != -1 && cell.row < m_nFixedRows) cell.row = m_nFixedRows;
    if (cell.col != -1 && cell.col < m_nFixedCols) cell.col = m_nFixedCols;
    // Changed before any redraw, because virtual cells take their focus bit from m_idCurrentCell.
    // The old cell would otherwise be drawn focused once more.
    m_idCurrentCell = cell;
    if (IsValid(idPrev)) {
        SetItemState(idPrev.row, idPrev.col, GetItemState(idPrev.row, idPrev.col) & ~GRIDIS_FOCUSED);
        RedrawCell(idPrev);
        // With tracking on, the headings of the column and row that lost the focus are repainted
        // too, and further below those that gained it.
        if (m_bTrackFocusCell) {
            if (idPrev.col != m_idCurrentCell.col)
                for (int row = 0; row < m_nFixedRows; ++row) RedrawCell(row, idPrev.col);
            if (idPrev.row != m_idCurrentCell.row)
                for (int col = 0; col < m_nFixedCols; ++col) RedrawCell(idPrev.row, col);
        }
    }
    if (IsValid(m_idCurrentCell)) {
        // The focus bit is one that a compact row cannot hold, so the row that gets the focus also
        // gets its cells.
        SetItemState(m_idCurrentCell.row, m_idCurrentCell.col,
                     GetItemState(m_idCurrentCell.row, m_idCurrentCell.col) | GRIDIS_FOCUSED);
        RedrawCell(m_idCurrentCell);
        if (m_bTrackFocusCell) {
            if (idPrev.col != m_idCurrentCell.col)
                for (int row = 0; row < m_nFixedRows; ++row) RedrawCell(row, m_idCurrentCell.col);
            if (idPrev.row != m_idCurrentCell.row)
                for (int col = 0; col < m_nFixedCols; ++col) RedrawCell(m_idCurrentCell.row, col);
        }
    }
    return idPrev;
}

void CGridCtrl::SetSelectedRange(const CCellRange& Range, BOOL bForceRepaint, BOOL bSelectCells) {
    SetSelectedRange(Range.GetMinRow(), Range.GetMinCol(), Range.GetMaxRow(), Range.GetMaxCol(), bForceRepaint, bSelectCells);
}

void CGridCtrl::SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint, BOOL bSelectCells) {
    if (!m_bEnableSelection) return;
    (void)bForceRepaint;
    CCellRange VisCellRange;
    if (m_hWnd) VisCellRange = GetVisibleNonFixedCellRange();
    // Bounds inside the fixed area move to the first cell that can be selected; negative ones stay
    // negative.
    if (nMinRow >= 0 && nMinRow < m_nFixedRows) nMinRow = m_nFixedRows;
    if (nMaxRow >= 0 && nMaxRow < m_nFixedRows) nMaxRow = m_nFixedRows;
    if (nMinCol >= 0 && nMinCol < m_nFixedCols) nMinCol = m_nFixedCols;
    if (nMaxCol >= 0 && nMaxCol < m_nFixedCols) nMaxCol = m_nFixedCols;
    // One negative bound means that there is no new range. ResetSelectedRange uses this to
    // deselect everything.
    const bool allSet = nMinRow >= 0 && nMinCol >= 0 && nMaxRow >= 0 && nMaxCol >= 0;

    if (bSelectCells) {
        // Worked from a copy, because SetItemState erases entries from the map during the loop.
        std::vector<CCellID> cells;
        cells.reserve(m_SelectedCellMap.size());
        for (const auto& [key, cell] : m_SelectedCellMap) cells.push_back(cell);
        for (const CCellID& cell : cells) {
            if (!IsValid(cell)) {
                // Entries whose cell no longer exists are removed directly, as there is no state
                // left to change.
                m_SelectedCellMap.erase(SelKey(cell.row, cell.col));
                continue;
            }
            const bool inNew = allSet && cell.row >= nMinRow && cell.row <= nMaxRow && cell.col >= nMinCol && cell.col <= nMaxCol;
            // Cells that stay selected are not touched and so not redrawn.
            if (!inNew) {
                SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GRIDIS_SELECTED);
                if (VisCellRange.IsValid() && VisCellRange.InRange(cell)) RedrawCell(cell);
            }
        }
        if (!(m_bListMode && m_bSingleRowSelection) && allSet) {
            // The selection remembered when Ctrl was pressed is added back. If row 2 was selected
            // and Ctrl is used on row 5, row 2 was dropped above as outside the new range and
            // returns here. A single-row list skips this.
            for (const auto& [key, cell] : m_PrevSelectedCellMap) {
                if (!IsValid(cell)) continue;
                SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GRIDIS_SELECTED);
                if (VisCellRange.IsValid() && VisCellRange.InRange(cell)) RedrawCell(cell);
            }
        }
    }
    if (allSet && nMaxRow < m_nRows && nMaxCol < m_nCols && nMaxCol >= nMinCol && nMaxRow >= nMinRow) {
        for (int row = nMinRow; row <= nMaxRow; ++row)
            for (int col = nMinCol; col <= nMaxCol; ++col) {
                const BOOL bCellSelected = IsCellSelected(row, col);
                // Cells already in the wanted state are passed over, which keeps dragging from
                // repainting the whole range.
                if ((bSelectCells != 0) == (bCellSelected != 0)) continue;
                const UINT state = GetItemState(row, col);
                SetItemState(row, col, bSelectCells ? (state | GRIDIS_SELECTED) : (state & ~GRIDIS_SELECTED));
                if (VisCellRange.IsValid() && VisCellRange.InRange(row, col)) RedrawCell(row, col);
            }
    }
}

CCellRange CGridCtrl::GetSelectedCellRange() const {
    // Starts from an inside-out range that any cell shrinks into shape. With nothing selected it
    // stays inside out, and IsValid refuses it. The result is a bounding box, so it may contain
    // unselected cells.
    CCellRange Selection(m_nRows, m_nCols, -1, -1);
    for (const auto& [key, cell] : m_SelectedCellMap) {
        Selection.SetMinRow(std::min(Selection.GetMinRow(), cell.row));
        Selection.SetMinCol(std::min(Selection.GetMinCol(), cell.col));
        Selection.SetMaxRow(std::max(Selection.GetMaxRow(), cell.row));
        Selection.SetMaxCol(std::max(Selection.GetMaxCol(), cell.col));
    }
    return Selection;
}

void CGridCtrl::ResetSelectedRange() {
    // Emptied first, so that no remembered selection is left for a later range to add back. The
    // focus is given up as well.
    m_PrevSelectedCellMap.clear();
    SetSelectedRange(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
}

void CGridCtrl::SelectAllCells() {
    if (!m_bEnableSelection) return;
    SetSelectedRange(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1);
}

void CGridCtrl::SelectColumns(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells) {
    // Fixed columns, and places outside the grid, select nothing.
    if (!m_bEnableSelection || currentCell.col < m_nFixedCols || !IsValid(currentCell)) return;
    if (m_bSingleColSelection)
        SetSelectedRange(m_nFixedRows, currentCell.col, m_nRows - 1, currentCell.col, bForceRedraw, bSelectCells);
    else
        SetSelectedRange(m_nFixedRows, std::min(m_SelectionStartCell.col, currentCell.col), m_nRows - 1,
                         std::max(m_SelectionStartCell.col, currentCell.col), bForceRedraw, bSelectCells);
}

void CGridCtrl::SelectRows(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells) {
    if (!m_bEnableSelection || currentCell.row < m_nFixedRows || !IsValid(currentCell)) return;
    // Only list mode with single-row selection keeps to the current row. Otherwise the rows
    // between the anchor and the current cell are taken, whichever is higher up: anchor 6 and
    // current 3 give rows 3 to 6.
    if (m_bSingleRowSelection && m_bListMode)
        SetSelectedRange(currentCell.row, m_nFixedCols, currentCell.row, m_nCols - 1, bForceRedraw, bSelectCells);
    else
        SetSelectedRange(std::min(m_SelectionStartCell.row, currentCell.row), m_nFixedCols,
                         std::max(m_SelectionStartCell.row, currentCell.row), m_nCols - 1, bForceRedraw, bSelectCells);
}

void CGridCtrl::SelectCells(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells) {
    if (!m_bEnableSelection || !IsValid(currentCell) || IsCellFixed(currentCell.row, currentCell.col)) return;
    const int row = currentCell.row, col = currentCell.col;
    // The anchor m_SelectionStartCell stays put while the other corner follows the mouse or
    // keyboard, so the range can grow in any direction.
    SetSelectedRange(std::min(m_SelectionStartCell.row, row), std::min(m_SelectionStartCell.col, col),
                     std::max(m_SelectionStartCell.row, row), std::max(m_SelectionStartCell.col, col), bForceRedraw,
                     bSelectCells);
}

void CGridCtrl::OnSelecting(const CCellID& currentCell) {
    if (!m_bEnableSelection) return;
    // The mouse mode decides what a move selects. Keyboard moves borrow a mode for the moment to
    // come through here too. In any other mode nothing is selected.
    switch (m_MouseMode) {
    case GRIDMOUSE_SELECT_ALL: SelectAllCells(); break;
    case GRIDMOUSE_SELECT_COLS: SelectColumns(currentCell, FALSE); break;
    case GRIDMOUSE_SELECT_ROWS: SelectRows(currentCell, FALSE); break;
    case GRIDMOUSE_SELECT_CELLS: SelectCells(currentCell, FALSE); break;
    default: break;
    }
}

// ---------------------------------------------------------------- scrolling

int CGridCtrl::GetScrollPos32(int nBar, BOOL bGetTrackPos) {
    if (!m_hWnd) return 0;
    // Asked through SCROLLINFO, which carries 32 bits; the position inside a scroll message has
    // only 16, too few for a tall grid.
    SCROLLINFO si{};
    si.cbSize = sizeof(SCROLLINFO);
    if (!GetScrollInfo(nBar, &si, bGetTrackPos ? SIF_TRACKPOS : SIF_POS)) return 0;
    return bGetTrackPos ? si.nTrackPos : si.nPos;
}

BOOL CGridCtrl::SetScrollPos32(int nBar, int nPos, BOOL bRedraw) {
    // Forgotten even without a window, since the top-left cell follows from the scroll position.
    m_idTopLeftCell = CCellID();
    if (!m_hWnd) return FALSE;
    SCROLLINFO si{};
    si.cbSize = sizeof(SCROLLINFO);
    si.fMask = SIF_POS;
    si.nPos = nPos;
    return SetScrollInfo(nBar, &si, bRedraw);
}

void CGridCtrl::ResetScrollBars() {
    m_idTopLeftCell = CCellID();
    if (!m_bAllowDraw || !m_hWnd) return;
    CRect rect;
    GetClientRect(&rect);
    if (rect.IsRectEmpty()) return;
    // Bit 2 of m_nBarState stands for the vertical bar and bit 1 for the horizontal one. The space
    // they take is added back, so the need for bars is judged as if there were none.
    if (m_nBarState & 2) rect.right += GetSystemMetrics(SM_CXVSCROLL) + GetSystemMetrics(SM_CXBORDER);
    if (m_nBarState & 1) rect.bottom += GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYBORDER);
    rect.left += GetFixedColumnWidth();
    rect.top += GetFixedRowHeight();
    const long nonFixedWidth = GetVirtualWidth() - GetFixedColumnWidth();
    const long nonFixedHeight = GetVirtualHeight() - GetFixedRowHeight();
    bool needH = nonFixedWidth > rect.Width();
    bool needV = nonFixedHeight > rect.Height();
    // One bar takes space that may make the other necessary. With a client of 200 by 100, contents
    // of 190 by 150 and bars of 17, the vertical bar leaves 183, less than 190, so the horizontal
    // one is needed too.
    if (needV && !needH) needH = nonFixedWidth > rect.Width() - GetSystemMetrics(SM_CXVSCROLL);
    if (needH && !needV) needV = nonFixedHeight > rect.Height() - GetSystemMetrics(SM_CYHSCROLL);
    CRect visible = rect;
    if (needV) visible.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (needH) visible.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // The range includes both ends, so contents of 500 pixels run from 0 to 499.
    m_nVScrollMax = needV ? static_cast<int>(nonFixedHeight) - 1 : 0;
    m_nHScrollMax = needH ? static_cast<int>(nonFixedWidth) - 1 : 0;
    m_nBarState = (needH ? 1 : 0) | (needV ? 2 : 0);
    ShowScrollBar(SB_HORZ, needH);
    ShowScrollBar(SB_VERT, needV);
    SCROLLINFO si{};
    si.cbSize = sizeof(SCROLLINFO);
    si.fMask = SIF_PAGE | SIF_RANGE;
    si.nPage = needH ? static_cast<UINT>(std::max(1, visible.Width())) : 0;
    si.nMin = 0;
    si.nMax = m_nHScrollMax;
    SetScrollInfo(SB_HORZ, &si, TRUE);
    si.nPage = needV ? static_cast<UINT>(std::max(1, visible.Height())) : 0;
    si.nMax = m_nVScrollMax;
    SetScrollInfo(SB_VERT, &si, TRUE);
    // A direction that no longer needs a bar goes back to 0; otherwise its first cells would stay
    // out of reach.
    if (!needH) SetScrollPos32(SB_HORZ, 0);
    if (!needV) SetScrollPos32(SB_VERT, 0);
    m_idTopLeftCell = CCellID();
}

void CGridCtrl::OnSize(UINT, int, int) {
    static bool bAlreadyInsideThisProcedure = false;
    // Showing or hiding a scroll bar changes the client size and brings another WM_SIZE while
    // ResetScrollBars is still running. The flag stops that recursion.
    if (bAlreadyInsideThisProcedure || !m_hWnd) return;
    bAlreadyInsideThisProcedure = true;
    // Registered at the first resize, when the window is sure to exist.
    if (!m_DropTarget.IsRegistered()) m_DropTarget.Register(this);
    EndEditing();
    ResetScrollBars();
    bAlreadyInsideThisProcedure = false;
}

void CGridCtrl::OnVScroll(UINT nSBCode, UINT, CWnd*) {
    // The editor was opened over the cell's present rectangle, so the edit is ended before the
    // cells move.
    EndEditing();
    const int scrollPos = GetScrollPos32(SB_VERT);
    CCellID idTopLeft = GetTopleftNonFixedCell();
    CRect rect;
    GetClientRect(&rect);
    int newPos = scrollPos;
    switch (nSBCode) {
    case SB_LINEDOWN:
        if (scrollPos < m_nVScrollMax) {
            // A line is as high as the present top row, so the scroll position lands on a row edge
            // again: with a top row of 20, position 40 becomes 60. Hidden rows are passed over, as
            // a step of 0 would go nowhere.
            int yScroll = GetRowHeight(idTopLeft.row);
            int row = idTopLeft.row;
            while (yScroll == 0 && row < m_nRows - 1) yScroll = GetRowHeight(++row);
            newPos = scrollPos + yScroll;
        }
        break;
    case SB_LINEUP:
        if (scrollPos > 0 && idTopLeft.row > m_nFixedRows) {
            // Going up, the step is the height of the nearest visible row above the top one.
            int row = idTopLeft.row - 1;
            int yScroll = GetRowHeight(row);
            while (yScroll == 0 && row > m_nFixedRows) yScroll = GetRowHeight(--row);
            newPos = std::max(0, scrollPos - yScroll);
        }
        break;
    case SB_PAGEDOWN:
        // A page is the client height without the fixed rows, at least 1 so that a tiny window
        // still scrolls.
        if (scrollPos < m_nVScrollMax) newPos = scrollPos + std::max(1, rect.Height() - GetFixedRowHeight());
        break;
    case SB_PAGEUP:
        if (scrollPos > 0) newPos = scrollPos - std::max(1, rect.Height() - GetFixedRowHeight());
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: newPos = GetScrollPos32(SB_VERT, TRUE); break;
    case SB_TOP: newPos = 0; break;
    case SB_BOTTOM: newPos = m_nVScrollMax; break;
    // Codes without a movement, such as SB_ENDSCROLL, leave the position alone.
    default: return;
    }
    // Page steps and tracking may overshoot; the position is brought back into the range here.
    newPos = std::clamp(newPos, 0, std::max(0, m_nVScrollMax));
    if (nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK) {
        // The position may have been set before the message (a list scrolled to a
        // found row): the top-left cell is worked out anew either way, and the grid
        // repaints when it changed.
        SetScrollPos32(SB_VERT, newPos);
        if (GetTopleftNonFixedCell() != idTopLeft) Invalidate();
        return;
    }
    if (newPos != scrollPos) {
        SetScrollPos32(SB_VERT, newPos);
        Invalidate();
    }
}

void CGridCtrl::OnHScroll(UINT nSBCode, UINT, CWnd*) {
    EndEditing();
    const int scrollPos = GetScrollPos32(SB_HORZ);
    CCellID idTopLeft = GetTopleftNonFixedCell();
    CRect rect;
    GetClientRect(&rect);
    int newPos = scrollPos;
    switch (nSBCode) {
    case SB_LINERIGHT:
        if (scrollPos < m_nHScrollMax) {
            // Works as OnVScroll does for rows: a step is the width of the leftmost visible
            // column, and hidden columns are passed over.
            int xScroll = GetColumnWidth(idTopLeft.col);
            int col = idTopLeft.col;
            while (xScroll == 0 && col < m_nCols - 1) xScroll = GetColumnWidth(++col);
            newPos = scrollPos + xScroll;
        }
        break;
    case SB_LINELEFT:
        if (scrollPos > 0 && idTopLeft.col > m_nFixedCols) {
            int col = idTopLeft.col - 1;
            // The column to the left that comes into view sets the width of the step.
            int xScroll = GetColumnWidth(col);
            while (xScroll == 0 && col > m_nFixedCols) xScroll = GetColumnWidth(--col);
            newPos = std::max(0, scrollPos - xScroll);
        }
        break;
    case SB_PAGERIGHT:
        if (scrollPos < m_nHScrollMax) newPos = scrollPos + std::max(1, rect.Width() - GetFixedColumnWidth());
        break;
    case SB_PAGELEFT:
        if (scrollPos > 0) newPos = scrollPos - std::max(1, rect.Width() - GetFixedColumnWidth());
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: newPos = GetScrollPos32(SB_HORZ, TRUE); break;
    case SB_LEFT: newPos = 0; break;
    case SB_RIGHT: newPos = m_nHScrollMax; break;
    default: return;
    }
    // Kept between 0 and the maximum that ResetScrollBars computed; without a bar that is 0.
    newPos = std::clamp(newPos, 0, std::max(0, m_nHScrollMax));
    if (nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK) {
        // The position may have been set before the message (a list scrolled to a
        // found row): the top-left cell is worked out anew either way, and the grid
        // repaints when it changed.
        SetScrollPos32(SB_HORZ, newPos);
        if (GetTopleftNonFixedCell() != idTopLeft) Invalidate();
        return;
    }
    if (newPos != scrollPos) {
        SetScrollPos32(SB_HORZ, newPos);
        Invalidate();
    }
}

// ---------------------------------------------------------------- keyboard

UINT CGridCtrl::OnGetDlgCode() {
    UINT nCode = DLGC_WANTARROWS | DLGC_WANTCHARS;
    // The grid asks for Tab only when it handles it and Ctrl is up, which leaves Ctrl+Tab to the
    // dialog.
    if (m_bHandleTabKey && GetKeyState(VK_CONTROL) >= 0) nCode |= DLGC_WANTTAB;
    return nCode;
}

void CGridCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // Without a focus cell there is nothing to move from, so the key goes to the base class.
    if (!IsValid(m_idCurrentCell)) {
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    CCellID next = m_idCurrentCell;
    BOOL bChangeLine = FALSE;
    BOOL bHorzScrollAction = FALSE, bVertScrollAction = FALSE;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;

    // The shortcuts act here and then run on: a letter finds no branch below and ends in the base
    // class.
    if (ctrl) {
        switch (nChar) {
        case 'A': OnEditSelectAll(); break;
        case 'X': OnEditCut(); break;
        case VK_INSERT:
        case 'C': OnEditCopy(); break;
        case 'V': OnEditPaste(); break;
        default: break;
        }
    }
    if (shift && nChar == VK_INSERT) {
        OnEditPaste();
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }

    // Home, and Tab when it wraps to the next row, go to this first column that is not hidden.
    const int firstVisibleCol = [&] {
        int c = m_nFixedCols;
        while (c < m_nCols - 1 && GetColumnWidth(c) < 1) c++;
        return c;
    }();
    const int lastVisibleCol = [&] {
        int c = m_nCols - 1;
        while (c > m_nFixedCols && GetColumnWidth(c) < 1) c--;
        return c;
    }();

    if (nChar == VK_DELETE) {
        // The target cell does not change, so the method returns before any selection or
        // scrolling.
        CutSelectedText();
    } else if (nChar == VK_DOWN) {
        // Hidden rows are stepped over. If nothing visible lies below, the focus stays where it
        // is.
        int iNextRow = next.row + 1;
        while (iNextRow < m_nRows && GetRowHeight(iNextRow) < 1) iNextRow++;
        if (iNextRow < m_nRows) next.row = iNextRow;
    } else if (nChar == VK_UP) {
        int iNextRow = next.row - 1;
        while (iNextRow >= m_nFixedRows && GetRowHeight(iNextRow) < 1) iNextRow--;
        if (iNextRow >= m_nFixedRows) next.row = iNextRow;
    } else if (nChar == VK_RIGHT || (nChar == VK_TAB && !shift)) {
        int iNextCol = next.col + 1;
        while (iNextCol < m_nCols && GetColumnWidth(iNextCol) < 1) iNextCol++;
        if (iNextCol < m_nCols) {
            next.col = iNextCol;
        } else if (nChar == VK_TAB) {
            // Tab at the end of a row goes on to the first visible column of the next visible row.
            // In the last cell the key is passed to the base class.
            int iNextRow = next.row + 1;
            while (iNextRow < m_nRows && GetRowHeight(iNextRow) < 1) iNextRow++;
            if (iNextRow < m_nRows) {
                next.row = iNextRow;
                next.col = firstVisibleCol;
                bChangeLine = TRUE;
            } else {
                CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
                return;
            }
        }
    } else if (nChar == VK_LEFT || (nChar == VK_TAB && shift)) {
        int iNextCol = next.col - 1;
        while (iNextCol >= m_nFixedCols && GetColumnWidth(iNextCol) < 1) iNextCol--;
        if (iNextCol >= m_nFixedCols) {
            next.col = iNextCol;
        } else if (nChar == VK_TAB) {
            // Shift+Tab mirrors this: from the first column to the last visible one of the row
            // above.
            int iNextRow = next.row - 1;
            while (iNextRow >= m_nFixedRows && GetRowHeight(iNextRow) < 1) iNextRow--;
            if (iNextRow >= m_nFixedRows) {
                next.row = iNextRow;
                next.col = lastVisibleCol;
                bChangeLine = TRUE;
            } else {
                CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
                return;
            }
        }
    } else if (nChar == VK_NEXT || nChar == VK_PRIOR) {
        CCellID oldTopLeft = GetTopleftNonFixedCell();
        SendMessage(WM_VSCROLL, nChar == VK_NEXT ? SB_PAGEDOWN : SB_PAGEUP);
        bVertScrollAction = TRUE;
        CCellID newTopLeft = GetTopleftNonFixedCell(TRUE);
        // The focus moves by as many rows as the view did: if the top row goes from 1 to 11, a
        // focus on 4 goes to 14. When the view cannot move any further, the focus jumps to the
        // last or first data row.
        const int increment = newTopLeft.row - oldTopLeft.row;
        if (increment) {
            next.row = std::clamp(next.row + increment, m_nFixedRows, m_nRows - 1);
        } else {
            next.row = nChar == VK_NEXT ? m_nRows - 1 : m_nFixedRows;
        }
    } else if (nChar == VK_HOME) {
        SendMessage(WM_HSCROLL, SB_LEFT);
        bHorzScrollAction = TRUE;
        next.col = firstVisibleCol;
        // Home and End stay in their row; with Ctrl they go to the first or last visible row as
        // well.
        if (ctrl) {
            SendMessage(WM_VSCROLL, SB_TOP);
            bVertScrollAction = TRUE;
            next.row = m_nFixedRows;
            while (next.row < m_nRows - 1 && GetRowHeight(next.row) < 1) next.row++;
        }
    } else if (nChar == VK_END) {
        SendMessage(WM_HSCROLL, SB_RIGHT);
        bHorzScrollAction = TRUE;
        next.col = lastVisibleCol;
        if (ctrl) {
            SendMessage(WM_VSCROLL, SB_BOTTOM);
            bVertScrollAction = TRUE;
            next.row = m_nRows - 1;
            while (next.row > m_nFixedRows && GetRowHeight(next.row) < 1) next.row--;
        }
    } else if (nChar == kVkF2) {
        // The edit is opened with VK_LBUTTON as its key, as a mouse click does.
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), VK_LBUTTON);
    } else {
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }

    if (next == m_idCurrentCell) return;

    // During a mouse selection only the focus moves; the selection is then left to the mouse code
    // that sent the key.
    if (m_MouseMode == GRIDMOUSE_NOTHING) {
        m_PrevSelectedCellMap.clear();
        m_MouseMode = m_bListMode ? GRIDMOUSE_SELECT_ROWS : GRIDMOUSE_SELECT_CELLS;
        // The anchor follows the focus unless Shift is held, so Shift with an arrow extends the
        // range. Shift+Tab only moves back and sets a new anchor.
        if (!shift || nChar == VK_TAB) m_SelectionStartCell = next;
        SendMessageToParent(next.row, next.col, GRIDN_SELCHANGING);
        // The borrowed mouse mode tells OnSelecting what to select. It has to be reset afterwards,
        // or the grid would behave as if a button were down.
        OnSelecting(next);
        SendMessageToParent(next.row, next.col, GRIDN_SELCHANGED);
        m_MouseMode = GRIDMOUSE_NOTHING;
    }
    // Comes after the selection, which the focus does not alter.
    SetFocusCell(next);

    // First one scroll step in the direction of the key, or for a wrapping Tab a row step and a
    // jump to the far end of the columns; EnsureVisible then does whatever is left.
    if (!IsCellVisible(next)) {
        switch (nChar) {
        case VK_RIGHT: SendMessage(WM_HSCROLL, SB_LINERIGHT); bHorzScrollAction = TRUE; break;
        case VK_LEFT: SendMessage(WM_HSCROLL, SB_LINELEFT); bHorzScrollAction = TRUE; break;
        case VK_DOWN: SendMessage(WM_VSCROLL, SB_LINEDOWN); bVertScrollAction = TRUE; break;
        case VK_UP: SendMessage(WM_VSCROLL, SB_LINEUP); bVertScrollAction = TRUE; break;
        case VK_TAB:
            if (shift) {
                if (bChangeLine) {
                    SendMessage(WM_VSCROLL, SB_LINEUP);
                    bVertScrollAction = TRUE;
                    SetScrollPos32(SB_HORZ, m_nHScrollMax);
                } else {
                    SendMessage(WM_HSCROLL, SB_LINELEFT);
                    bHorzScrollAction = TRUE;
                }
            } else {
                if (bChangeLine) {
                    SendMessage(WM_VSCROLL, SB_LINEDOWN);
                    bVertScrollAction = TRUE;
                    SetScrollPos32(SB_HORZ, 0);
                } else {
                    SendMessage(WM_HSCROLL, SB_LINERIGHT);
                    bHorzScrollAction = TRUE;
                }
            }
            break;
        default: break;
        }
        EnsureVisible(next);
        Invalidate();
    }
    EnsureVisible(next);
    // Tells whoever listens for scroll messages that the movement is finished; the grid's own
    // handler ignores this code.
    if (bHorzScrollAction) SendMessage(WM_HSCROLL, SB_ENDSCROLL);
    if (bVertScrollAction) SendMessage(WM_VSCROLL, SB_ENDSCROLL);
}

void CGridCtrl::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // A typed character opens the editor on the focus cell and is handed to it. With Ctrl down,
    // during a mouse action, or for Escape, no edit starts; nor for Tab when the grid uses it to
    // move.
    if (GetKeyState(VK_CONTROL) >= 0 && m_MouseMode == GRIDMOUSE_NOTHING && nChar != VK_ESCAPE) {
        if (!m_bHandleTabKey || nChar != VK_TAB)
            OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), nChar);
    }
    CWnd::OnChar(nChar, nRepCnt, nFlags);
}

LRESULT CGridCtrl::OnImeChar(WPARAM wParam, LPARAM) {
    // The same entry to editing for a character from an input method, whose whole code arrives in
    // wParam.
    if (GetKeyState(VK_CONTROL) >= 0 && m_MouseMode == GRIDMOUSE_NOTHING && wParam != VK_ESCAPE)
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), static_cast<UINT>(wParam));
    return 0;
}

void CGridCtrl::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != GRID_TIMER_ID) return;
    CPoint pt;
    // While a selection is being dragged, the timer keeps it growing with the pointer resting
    // outside the cells: each tick moves the focus one cell that way through a key message, which
    // also scrolls, and then extends the selection to the cell at the edge.
    if (!GetCursorPos(&pt)) return;
    ScreenToClient(&pt);
    CRect rect;
    GetClientRect(&rect);
    const int nFixedRowHeight = GetFixedRowHeight();
    const int nFixedColWidth = GetFixedColumnWidth();
    CPoint origPt = pt;
    if (pt.y > rect.bottom) {
        SendMessage(WM_KEYDOWN, VK_DOWN, 0);
        // The point is pulled back to the client area so that GetCellFromPt finds a cell.
        pt.x = std::clamp(pt.x, static_cast<LONG>(rect.left), static_cast<LONG>(rect.right));
        pt.y = rect.bottom;
        OnSelecting(GetCellFromPt(pt));
    } else if (pt.y < nFixedRowHeight) {
        SendMessage(WM_KEYDOWN, VK_UP, 0);
        pt.x = std::clamp(pt.x, static_cast<LONG>(rect.left), static_cast<LONG>(rect.right));
        // One pixel below the fixed rows lies the topmost visible data row.
        pt.y = nFixedRowHeight + 1;
        OnSelecting(GetCellFromPt(pt));
    }
    // The horizontal test starts from the real pointer again, since the vertical part may have
    // moved the point. Past a corner both directions scroll.
    pt = origPt;
    if (pt.x > rect.right) {
        SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
        pt.y = std::clamp(pt.y, static_cast<LONG>(rect.top), static_cast<LONG>(rect.bottom));
        pt.x = rect.right;
        OnSelecting(GetCellFromPt(pt));
    } else if (pt.x < nFixedColWidth) {
        SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        pt.y = std::clamp(pt.y, static_cast<LONG>(rect.top), static_cast<LONG>(rect.bottom));
        pt.x = nFixedColWidth + 1;
        OnSelecting(GetCellFromPt(pt));
    }
}

void CGridCtrl::OnCaptureChanged(CWnd* pWnd) {
    // Taking the capture again is no loss of it.
    if (pWnd == this) return;
    // Without the capture the release of the button may never arrive, so the timer is stopped
    // here.
    if (m_nTimerID != 0) {
        KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }
    if (m_MouseMode == GRIDMOUSE_DRAGGING) m_MouseMode = GRIDMOUSE_NOTHING;
}

BOOL CGridCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    if (nHitTest != HTCLIENT) return CWnd::OnSetCursor(pWnd, nHitTest, message);
    switch (m_MouseMode) {
    // Over or on a divider the grid chooses the cursor itself and does not ask the cell.
    case GRIDMOUSE_OVER_COL_DIVIDER: SetCursor(LoadStandardCursor(IDC_SIZEWE)); return TRUE;
    case GRIDMOUSE_OVER_ROW_DIVIDER: SetCursor(LoadStandardCursor(IDC_SIZENS)); return TRUE;
    case GRIDMOUSE_DRAGGING: return TRUE;
    default: break;
    }
    // A virtual grid would have to ask its owner for a cell at each mouse move, so it shows the
    // plain arrow.
    if (!m_bVirtualMode) {
        CPoint pt;
        GetCursorPos(&pt);
        ScreenToClient(&pt);
        CCellID cell = GetCellFromPt(pt);
        if (IsValid(cell)) {
            if (CGridCellBase* pCell = CellToLookAt(cell.row, cell.col)) return pCell->OnSetCursor();
        }
    }
    SetCursor(LoadStandardCursor(IDC_ARROW));
    return TRUE;
}

BOOL CGridCtrl::MouseOverRowResizeArea(CPoint& point) {
    if (point.x >= GetFixedColumnWidth()) return FALSE;
    CCellID idCurrentCell = GetCellFromPt(point);
    CPoint start;
    if (!GetCellOrigin(idCurrentCell.row, idCurrentCell.col, &start)) return FALSE;
    const int endy = start.y + GetRowHeight(idCurrentCell.row);
    // Close to the top edge counts as the divider of the row above, except in the first row, and
    // close to the bottom edge as the row's own. With a range of 3 and a row from 20 to 40, y of
    // 20 to 22 and from 38 on will do.
    if ((point.y - start.y < m_nResizeCaptureRange && idCurrentCell.row != 0) || endy - point.y < m_nResizeCaptureRange)
        return TRUE;
    return FALSE;
}

BOOL CGridCtrl::MouseOverColumnResizeArea(CPoint& point) {
    if (point.y >= GetFixedRowHeight()) return FALSE;
    CCellID idCurrentCell = GetCellFromPt(point);
    CPoint start;
    if (!GetCellOrigin(idCurrentCell.row, idCurrentCell.col, &start)) return FALSE;
    const int endx = start.x + GetColumnWidth(idCurrentCell.col);
    // The same rule for columns: near the left edge, except in the first column, or near the right
    // one.
    if ((point.x - start.x < m_nResizeCaptureRange && idCurrentCell.col != 0) || endx - point.x < m_nResizeCaptureRange)
        return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------- mouse

void CGridCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    CRect rect;
    GetClientRect(&rect);
    const bool sizing = m_MouseMode == GRIDMOUSE_SIZING_COL || m_MouseMode == GRIDMOUSE_SIZING_ROW;
    // No button is down, so the move only decides whether the pointer is over a divider, for the
    // cursor and the next press. Where it is not, the cell under it is told.
    if (!sizing && (!(nFlags & MK_LBUTTON) || !m_bLMouseButtonDown)) {
        if (m_bAllowColumnResize && MouseOverColumnResizeArea(point))
            m_MouseMode = GRIDMOUSE_OVER_COL_DIVIDER;
        else if (m_bAllowRowResize && MouseOverRowResizeArea(point))
            m_MouseMode = GRIDMOUSE_OVER_ROW_DIVIDER;
        else
            m_MouseMode = GRIDMOUSE_NOTHING;
        if (m_MouseMode == GRIDMOUSE_NOTHING) OnHover(point);
        m_LastMousePoint = point;
        return;
    }
    switch (m_MouseMode) {
    case GRIDMOUSE_SIZING_COL:
    case GRIDMOUSE_SIZING_ROW:
        // The line follows the pointer: inverted away at the last place, drawn at the new one.
        InvertTrackingLine(m_LastMousePoint);
        InvertTrackingLine(point);
        break;
    case GRIDMOUSE_PREPARE_EDIT:
    case GRIDMOUSE_PREPARE_DRAG:
        // A press on the focus cell waits to become an edit and one on the selection a drag.
        // Moving before the release settles both as a drag.
        m_MouseMode = GRIDMOUSE_PREPARE_DRAG;
        OnBeginDrag();
        break;
    case GRIDMOUSE_SELECT_ALL: break;
    case GRIDMOUSE_SELECT_COLS:
    case GRIDMOUSE_SELECT_ROWS:
    case GRIDMOUSE_SELECT_CELLS: {
        CCellID idCurrentCell = GetCellFromPt(point);
        if (!IsValid(idCurrentCell)) break;
        // Moves within the same cell change nothing, so they are skipped.
        if (idCurrentCell != m_idCurrentCell) {
            OnSelecting(idCurrentCell);
            // Dragging across fixed cells selects, but leaves the focus where it was.
            if (idCurrentCell.row >= m_nFixedRows && idCurrentCell.col >= m_nFixedCols) SetFocusCell(idCurrentCell);
        }
        break;
    }
    default: break;
    }
    m_LastMousePoint = point;
}

void CGridCtrl::InvertTrackingLine(CPoint point) {
    // Drawn into the back buffer outside painting; the layer shows it at once, and
    // a second inversion at the same place takes it away.
    CRect rect;
    GetClientRect(&rect);
    if (m_MouseMode == GRIDMOUSE_SIZING_COL)
        rect = CRect(point.x, rect.top, point.x + 2, rect.bottom);
    else if (m_MouseMode == GRIDMOUSE_SIZING_ROW)
        rect = CRect(rect.left, point.y, rect.right, point.y + 2);
    else
        return;
    if (CDC* pDC = GetDC()) {
        pDC->InvertRect(&rect);
        ReleaseDC(pDC);
    }
}

void CGridCtrl::OnHover(CPoint point) {
    // The tip does not hold the mouse: the grid hides it once the pointer leaves its cell.
    if (m_TitleTip.IsShown() && !m_TitleTip.GetHoverRectInParent().PtInRect(point)) m_TitleTip.Hide();
    // Such a grid would show no tip, and asking the owner for the cell would be for nothing.
    if (m_bVirtualMode && !m_bTitleTips) return;
    const CCellID idCurrentCell = GetCellFromPt(point);
    if (!IsValid(idCurrentCell)) return;
    CGridCellBase* pCell = GetCell(idCurrentCell.row, idCurrentCell.col);
    if (!pCell) return;
    // The cell hears of the pointer even when no tip can be shown.
    pCell->OnMouseOver();
    if (!m_bTitleTips || m_TitleTip.IsShown()) return;
    const std::string tip = pCell->GetTipText() ? pCell->GetTipText() : "";
    if (tip.empty() || pCell->IsEditing()) return;
    CRect TextRect, CellRect;
    if (!GetCellRect(idCurrentCell.row, idCurrentCell.col, &CellRect)) return;
    // GetTipTextRect takes the cell's rectangle in and changes it to that of the text.
    TextRect = CellRect;
    if (!pCell->GetTipTextRect(&TextRect)) return;
    // The text rectangle the cell draws into: inside its margins.
    const int margin = static_cast<int>(pCell->GetMargin());
    TextRect.DeflateRect(margin, 0);
    TextRect.right++;
    m_TitleTip.Show(TextRect, tip.c_str(), 0, &CellRect, pCell->GetFont(), m_crTTipTextClr, m_crTTipBackClr);
}

void CGridCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    SetFocus();
    m_bLMouseButtonDown = TRUE;
    m_LeftClickDownPoint = point;
    m_LeftClickDownCell = GetCellFromPt(point);
    // The button is noted as down even for a press outside the cells, and the cell pressed stays
    // invalid for the release to see.
    if (!IsValid(m_LeftClickDownCell)) return;

    // Worked out again at the press, as the mode may be left over from where the pointer last
    // moved.
    if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) m_MouseMode = GRIDMOUSE_OVER_COL_DIVIDER;
    else if (m_bAllowRowResize && MouseOverRowResizeArea(point)) m_MouseMode = GRIDMOUSE_OVER_ROW_DIVIDER;
    else if (m_MouseMode == GRIDMOUSE_OVER_COL_DIVIDER || m_MouseMode == GRIDMOUSE_OVER_ROW_DIVIDER)
        m_MouseMode = GRIDMOUSE_NOTHING;

    if (m_MouseMode == GRIDMOUSE_OVER_COL_DIVIDER) {
        m_MouseMode = GRIDMOUSE_SIZING_COL;
        // The divider grabbed is the right edge of the column whose edge is nearest.
        CPoint start;
        GetCellOrigin(0, m_LeftClickDownCell.col, &start);
        if (point.x - start.x < m_nResizeCaptureRange && m_LeftClickDownCell.col > 0) {
            // The column before is the one to size. Hidden ones in between are skipped, or the
            // drag would bring back a hidden column instead of sizing the visible one.
            int col = m_LeftClickDownCell.col - 1;
            while (col > 0 && GetColumnWidth(col) == 0) col--;
            m_LeftClickDownCell.col = col;
            GetCellOrigin(0, col, &start);
        }
        // From here on the press point holds the column's left edge, from which OnLButtonUp
        // measures the new width.
        m_LeftClickDownPoint = start;
        SetCapture();
        // The first inversion draws the line. Each move inverts it away at m_LastMousePoint, so
        // that point must be set along with it.
        InvertTrackingLine(point);
        m_LastMousePoint = point;
        return;
    }
    if (m_MouseMode == GRIDMOUSE_OVER_ROW_DIVIDER) {
        m_MouseMode = GRIDMOUSE_SIZING_ROW;
        CPoint start;
        GetCellOrigin(m_LeftClickDownCell.row, 0, &start);
        if (point.y - start.y < m_nResizeCaptureRange && m_LeftClickDownCell.row > 0) {
            // Near the top edge the row above is sized, measured from its own top.
            m_LeftClickDownCell.row--;
            GetCellOrigin(m_LeftClickDownCell.row, 0, &start);
        }
        m_LeftClickDownPoint = start;
        SetCapture();
        InvertTrackingLine(point);
        m_LastMousePoint = point;
        return;
    }

    if (CGridCellBase* pCell = GetCell(m_LeftClickDownCell.row, m_LeftClickDownCell.col)) {
        CPoint origin;
        GetCellOrigin(m_LeftClickDownCell.row, m_LeftClickDownCell.col, &origin);
        // The point is given relative to the cell's corner.
        if (!m_bVirtualMode) pCell->OnClickDown(point - origin);
    }

    // A second press on the focus cell prepares an edit, which starts at the release. With Shift
    // or Ctrl the press is about selection instead.
    if (m_LeftClickDownCell == m_idCurrentCell && IsCellEditable(m_LeftClickDownCell) && !(nFlags & (MK_SHIFT | MK_CONTROL))) {
        m_MouseMode = GRIDMOUSE_PREPARE_EDIT;
        return;
    }
    if (m_bAllowDragAndDrop && IsCellSelected(m_LeftClickDownCell) && !(nFlags & (MK_SHIFT | MK_CONTROL))) {
        // A press on the selection may become a drag of it.
        SetFocusCell(m_LeftClickDownCell);
        m_MouseMode = GRIDMOUSE_PREPARE_DRAG;
        SetCapture();
        // The mouse mode is set so that either a move starts the drag or a release clears the
        // selection.
        m_LastMousePoint = point;
        return;
    }

    // With the capture, moves and the release reach the grid even outside its window.
    SetCapture();
    if (m_LeftClickDownCell.row < m_nFixedRows) {
        OnFixedRowClick(m_LeftClickDownCell);
    } else if (m_LeftClickDownCell.col < m_nFixedCols) {
        OnFixedColumnClick(m_LeftClickDownCell);
    } else {
        m_MouseMode = m_bListMode ? GRIDMOUSE_SELECT_ROWS : GRIDMOUSE_SELECT_CELLS;
        if (nFlags & MK_CONTROL) {
            // With Ctrl the present selection is remembered, and SetSelectedRange adds it to
            // whatever is selected from here on.
            m_PrevSelectedCellMap = m_SelectedCellMap;
        } else {
            m_PrevSelectedCellMap.clear();
        }
        // Shift keeps the old anchor, so the press extends the range from there.
        if (!(nFlags & MK_SHIFT) || !IsValid(m_SelectionStartCell)) m_SelectionStartCell = m_LeftClickDownCell;
        SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, GRIDN_SELCHANGING);
        // The owner hears of the change before and after, and the focus follows the selection.
        OnSelecting(m_LeftClickDownCell);
        SetFocusCell(m_LeftClickDownCell);
        SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GRIDN_SELCHANGED);
        // The timer extends the selection while the pointer is held outside the cells. It runs
        // only for a selection of data cells.
        m_nTimerID = SetTimer(GRID_TIMER_ID, static_cast<UINT>(m_nTimerInterval));
    }
}

void CGridCtrl::OnLButtonUp(UINT, CPoint point) {
    m_bLMouseButtonDown = FALSE;
    // Stopped before anything else, so that no tick extends the selection once the button is up.
    if (m_nTimerID) {
        KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }
    // Releasing the capture leaves a sizing mode as it is; OnCaptureChanged resets only a drag.
    if (GetCapture() == this) ReleaseCapture();

    // Inverting at the last place removes the line before the sizes change.
    if (m_MouseMode == GRIDMOUSE_SIZING_COL || m_MouseMode == GRIDMOUSE_SIZING_ROW) InvertTrackingLine(m_LastMousePoint);
    if (m_MouseMode == GRIDMOUSE_SIZING_COL) {
        // Measured from the column's left edge: with the edge at 100, a release at 180 gives 80.
        // Dragging past the edge gives 0, which hides the column.
        const int width = std::max<int>(0, point.x - m_LeftClickDownPoint.x);
        SetColumnWidth(m_LeftClickDownCell.col, width);
        Invalidate();
    } else if (m_MouseMode == GRIDMOUSE_SIZING_ROW) {
        const int height = std::max<int>(0, point.y - m_LeftClickDownPoint.y);
        SetRowHeight(m_LeftClickDownCell.row, height);
        Invalidate();
    } else if (m_MouseMode == GRIDMOUSE_PREPARE_EDIT) {
        // The press prepared the edit and the release starts it, at the point of the click. The
        // cell still gets its click below.
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, point, VK_LBUTTON);
    } else if (m_MouseMode == GRIDMOUSE_PREPARE_DRAG && IsValid(m_LeftClickDownCell)) {
        // Pressed on the selection and let go without a drag: the selection goes.
        if (CGridCellBase* pCell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col)) {
            CPoint origin;
            GetCellOrigin(m_idCurrentCell.row, m_idCurrentCell.col, &origin);
            if (!m_bVirtualMode) pCell->OnClick(point - origin);
        }
        // The owner hears of the click first and then of the selection changing.
        SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, GRID_NM_CLICK);
        SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, GRIDN_SELCHANGING);
        ResetSelectedRange();
        SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GRIDN_SELCHANGED);
        m_MouseMode = GRIDMOUSE_NOTHING;
        CWnd* pOwner = GetOwner();
        if (pOwner && IsWindow(pOwner->m_hWnd))
            pOwner->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
        return;
    }
    m_MouseMode = GRIDMOUSE_NOTHING;
    // The press was outside the cells, so there is no cell to tell.
    if (!IsValid(m_LeftClickDownCell)) return;

    if (CGridCellBase* pCell = GetCell(m_LeftClickDownCell.row, m_LeftClickDownCell.col)) {
        CPoint origin;
        GetCellOrigin(m_LeftClickDownCell.row, m_LeftClickDownCell.col, &origin);
        if (!m_bVirtualMode) pCell->OnClick(point - origin);
    }
    SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, GRID_NM_CLICK);
    CWnd* pOwner = GetOwner();
    if (pOwner && IsWindow(pOwner->m_hWnd))
        pOwner->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void CGridCtrl::OnLButtonDblClk(UINT, CPoint point) {
    CCellID cell = GetCellFromPt(point);
    if (!IsValid(cell)) return;
    if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
        CPoint start;
        GetCellOrigin(0, cell.col, &start);
        // A double click just right of a divider means the column on its left.
        if (point.x - start.x < m_nResizeCaptureRange && cell.col > 0) cell.col--;
        AutoSizeColumn(cell.col, static_cast<UINT>(m_nAutoSizeStyle));
        Invalidate();
        return;
    }
    if (m_bAllowRowResize && MouseOverRowResizeArea(point)) {
        CPoint start;
        GetCellOrigin(cell.row, 0, &start);
        if (point.y - start.y < m_nResizeCaptureRange && cell.row > 0) cell.row--;
        AutoSizeRow(cell.row);
        Invalidate();
        return;
    }
    // The double click takes over from whatever the first press had prepared.
    m_MouseMode = GRIDMOUSE_NOTHING;
    if (CGridCellBase* pCell = GetCell(cell.row, cell.col)) {
        CPoint origin;
        GetCellOrigin(cell.row, cell.col, &origin);
        if (!m_bVirtualMode) pCell->OnDblClick(point - origin);
    }
    SendMessageToParent(cell.row, cell.col, GRID_NM_DBLCLK);
    // Fixed cells report the double click but are not edited.
    if (!IsCellFixed(cell.row, cell.col)) OnEditCell(cell.row, cell.col, point, VK_LBUTTON);
}

void CGridCtrl::OnRButtonUp(UINT, CPoint point) {
    CCellID FocusCell = GetCellFromPt(point);
    // Ended before the cell is looked up, so the owner sees the finished text when the click is
    // reported.
    EndEditing();
    if (IsValid(FocusCell)) {
        if (CGridCellBase* pCell = GetCell(FocusCell.row, FocusCell.col)) {
            CPoint origin;
            GetCellOrigin(FocusCell.row, FocusCell.col, &origin);
            if (!m_bVirtualMode) pCell->OnRClick(point - origin);
        }
        SendMessageToParent(FocusCell.row, FocusCell.col, GRID_NM_RCLICK);
    } else {
        // A click beside the cells is reported too, with -1 for both row and column.
        SendMessageToParent(-1, -1, GRID_NM_RCLICK);
    }
}

BOOL CGridCtrl::OnMouseWheel(UINT, short zDelta, CPoint) {
    const int notches = zDelta / WHEEL_DELTA;
    // -1 is the system's setting for scrolling a page for each notch.
    if (m_nRowsPerWheelNotch == -1) {
        const UINT code = notches > 0 ? SB_PAGEUP : SB_PAGEDOWN;
        for (int i = 0; i < std::abs(notches); ++i) SendMessage(WM_VSCROLL, code);
    } else {
        // A delta of 240 is two notches; at 3 lines each that makes 6 line steps, upwards because
        // the delta is positive.
        const int lines = std::abs(notches) * m_nRowsPerWheelNotch;
        const UINT code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
        for (int i = 0; i < lines; ++i) SendMessage(WM_VSCROLL, code);
    }
    return TRUE;
}

// ---------------------------------------------------------------- header clicks and sorting

void CGridCtrl::OnFixedRowClick(CCellID& cell) {
    if (!IsValid(cell)) return;
    if (m_bSortOnClick && cell.col != m_nNoSortColumn) {
        // A second click on the sorted column turns the order round; any other column starts
        // ascending.
        const BOOL ascending = cell.col == m_nSortColumn ? !m_bAscending : TRUE;
        SortItems(cell.col, ascending);
        Invalidate();
    }
    // Built after the sort, which changes the row of each key. Where a key occurs twice, the lower
    // row wins.
    if (m_nKeyColumn >= 0) {
        m_mapKeyToRow.clear();
        for (int row = 1; row < m_nRows; ++row) {
            const char* key = GetCellText(row, m_nKeyColumn);
            if (!key) continue;
            m_mapKeyToRow[key] = StrFormat("%d", row);
        }
    }
    if (m_bFixedRowSelection) {
        // The corner selects everything, a column heading its column.
        m_MouseMode = cell.col < m_nFixedCols ? GRIDMOUSE_SELECT_ALL : GRIDMOUSE_SELECT_COLS;
        if (m_MouseMode == GRIDMOUSE_SELECT_COLS) {
            // With Shift held the earlier anchor stays, and the columns between it and this one
            // are selected.
            if (!IsValid(m_SelectionStartCell) || GetKeyState(VK_SHIFT) >= 0) m_SelectionStartCell = cell;
        }
        OnSelecting(cell);
    }
}

void CGridCtrl::OnFixedColumnClick(CCellID& cell) {
    if (!IsValid(cell)) return;
    if (m_bFixedColumnSelection) {
        // Works as the heading click does, for rows: the corner selects all, and Shift keeps the
        // anchor.
        m_MouseMode = cell.row < m_nFixedRows ? GRIDMOUSE_SELECT_ALL : GRIDMOUSE_SELECT_ROWS;
        if (m_MouseMode == GRIDMOUSE_SELECT_ROWS) {
            if (!IsValid(m_SelectionStartCell) || GetKeyState(VK_SHIFT) >= 0) m_SelectionStartCell = cell;
        }
        OnSelecting(cell);
    }
}

void CGridCtrl::SetSortColumn(int nCol) {
    // Lists put their column back after every row they write: the same column
    // repaints nothing.
    if (nCol == m_nSortColumn) return;
    // The old and the new heading are both repainted, because the sort mark moves between them. -1
    // means that no column is sorted.
    if (m_nSortColumn >= 0) InvalidateCellRect(0, m_nSortColumn);
    m_nSortColumn = nCol;
    if (nCol >= 0) InvalidateCellRect(0, nCol);
}

int CGridCtrl::pfnCellTextCompare(LPARAM lParam1, LPARAM lParam2, LPARAM) {
    auto* pCell1 = reinterpret_cast<CGridCellBase*>(lParam1);
    auto* pCell2 = reinterpret_cast<CGridCellBase*>(lParam2);
    // Without both cells there is nothing to compare, and they count as equal.
    if (!pCell1 || !pCell2) return 0;
    // Byte order of the GBK texts, case kept, as the system's lists sort.
    const int r = std::strcmp(pCell1->GetText(), pCell2->GetText());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CGridCtrl::pfnCellNumericCompare(LPARAM lParam1, LPARAM lParam2, LPARAM) {
    auto* pCell1 = reinterpret_cast<CGridCellBase*>(lParam1);
    auto* pCell2 = reinterpret_cast<CGridCellBase*>(lParam2);
    if (!pCell1 || !pCell2) return 0;
    // Text that does not start with a number counts as 0. Compared as numbers 9 comes before 12,
    // whereas as text 12 comes first.
    const long n1 = std::atol(pCell1->GetText());
    const long n2 = std::atol(pCell2->GetText());
    return n1 < n2 ? -1 : (n1 == n2 ? 0 : 1);
}

BOOL CGridCtrl::SortTextItems(int nCol, BOOL bAscending, LPARAM data) {
    return SortItems(pfnCellTextCompare, nCol, bAscending, data);
}

BOOL CGridCtrl::SortItems(int nCol, BOOL bAscending, LPARAM data) {
    // A comparison set for the grid takes precedence over the one by text.
    return SortItems(m_pfnCompare ? m_pfnCompare : pfnCellTextCompare, nCol, bAscending, data);
}

BOOL CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data) {
    // The same column sorted the other way round shows its other mark.
    if (nCol == m_nSortColumn && nCol >= 0 && bAscending != m_bAscending) InvalidateCellRect(0, nCol);
    // The heading's mark is settled first; the order itself is made by SortItemsRange.
    SetSortColumn(nCol);
    m_bAscending = bAscending;
    // The selection and the focus belong to positions, which the sort fills with other rows.
    ResetSelectedRange();
    SetFocusCell(-1, -1);
    // A virtual grid has no rows to move. Column and direction are recorded above, and the answer
    // says whether there are at least two rows to put in order.
    if (m_bVirtualMode) return nCol < m_nCols && m_nRows - m_nFixedRows >= 2;
    return SortItemsRange(pfnCompare, nCol, bAscending, data, m_nFixedRows, -1);
}

void CGridCtrl::MoveRows(const std::vector<int>& at, int low, int high) {
    // Place p takes the row that was at at[p]; a kept index column stays put.
    ForgetRowNumbers();
    // When column 0 is exempt from sorting, it holds something that belongs to the place, such as
    // a row number, and must not travel with the rows.
    const int firstCol = m_nNoSortColumn == 0 ? 1 : 0;
    // The index column's contents of each place, kept before the rows move: a cell,
    // or the text and modified mark of a row kept as texts.
    struct Kept {
        CGridCellBase* cell = nullptr;
        bool compact = false;  // from a row kept as texts: text, modified and format
        std::string text;
        DWORD state = 0;
        UINT format = 0;
    };
    std::vector<Kept> kept;
    if (firstCol == 1 && m_nCols > 0) {
        kept.resize(high - low + 1);
        for (int place = low; place <= high; ++place) {
            // For a compact row the text is copied, because the row may be expanded or overwritten
            // before the text is put back. A real cell is only borrowed by its pointer.
            Kept& k = kept[place - low];
            const GridRow& row = m_RowData[place];
            if (const CompactRow* c = row.compact) {
                k.text = c->Texts()[0].c_str();
                k.state = c->OwnState(0);
                k.format = c->FormatOf(0, m_nFixedCols);
                k.compact = true;
            } else if (!row.cells.empty()) {
                k.cell = row.cells[0];
            }
        }
    }
    std::vector<GridRow> rows;
    std::vector<UINT> heights;
    rows.reserve(high - low + 1);
    heights.reserve(high - low + 1);
    for (int place = low; place <= high; ++place) {
        // Each row is moved out exactly once, which holds because at is a permutation of the
        // places from low to high.
        rows.push_back(std::move(m_RowData[at[place]]));
        // Heights travel with their rows. The total does not change, so m_nVirtualHeight needs no
        // update.
        heights.push_back(m_arRowHeights[at[place]]);
    }
    for (int place = low; place <= high; ++place) {
        m_RowData[place] = std::move(rows[place - low]);
        m_arRowHeights[place] = heights[place - low];
    }
    // The index column's contents go back to where they were, into whatever kind
    // of row now stands there.
    for (int place = low; place <= high && !kept.empty(); ++place) {
        Kept& k = kept[place - low];
        GridRow& host = m_RowData[place];
        if (!k.compact && !k.cell) {
            // The place had no first cell before, so it gets none now. The pointer overwritten is
            // not lost: it was kept for its own place.
            if (!host.cells.empty()) host.cells[0] = nullptr;
            continue;
        }
        if (host.compact) {
            CompactRow& c = *host.compact;
            // Text into text is a plain copy, provided that the format agrees with the one the
            // host row stands for.
            if (k.compact && k.format == c.FormatOf(0, m_nFixedCols)) {
                c.Texts()[0].Assign(k.text.c_str());
                c.SetOwnState(0, k.state);
                continue;
            }
            // A real cell that holds nothing beyond text and marks can be melted down into the
            // host's texts.
            if (k.cell && IsPlainCell(k.cell, c, 0)) {
                PutIntoCompact(c, k.cell);
                continue;
            }
            // Something a row kept as texts cannot hold: the row takes its cells,
            // and its own first cell (the texts' copy) makes way.
            ExpandRow(place);
            if (host.cells[0] && host.cells[0]->KeepsCoords()) --m_nPlacedCells;
            // The cell made by the expansion shows another place's text, which was kept
            // separately, so it can be deleted.
            delete host.cells[0];
            host.cells[0] = nullptr;
        }
        // Simply overwriting the slot leaks nothing: the first cells of all places in the range
        // were collected in kept, and each goes back to its own place.
        if (k.cell)
            host.cells[0] = k.cell;
        else
            PlaceCell(host.cells[0], CellHolding(place, 0, k.text.c_str(), k.format, k.state));
    }
    // Only places that received another row are told. With the index column kept, column 0 is left
    // out, as its cells have not moved.
    for (int place = low; place <= high && m_nPlacedCells > 0; ++place) {
        if (at[place] == place) continue;
        CellRow& cells = m_RowData[place].cells;
        for (int col = firstCol; col < static_cast<int>(cells.size()); ++col)
            if (cells[col]) cells[col]->SetCoords(place, col);
    }
}

namespace {

// The grid's quicksort, run on numbers: at[p] is the row now at place p. The
// pivots, comparisons and exchanges are those of the sort that exchanged whole
// rows as it went, so every order comes out as it did, equal keys included.
// compare(a, b) compares the keys of rows a and b (rows, not places: a key moves
// with its row, unless the key column is a kept index column, when the key is
// the place's).
template <class Compare>
void SortPlaces(std::vector<int>& at, bool bKeysMove, int low, int high, bool bAscending, const Compare& compare) {
    // When keys move with their rows, a place is compared by the row now in it. Otherwise the
    // place itself is the key, and exchanging rows does not change the comparison.
    auto key = [&](int place) { return bKeysMove ? at[place] : place; };
    // Iterative over the larger part, recursive over the smaller, so the depth stays logarithmic.
    while (low < high) {
        // Partitions around a pivot held as a row number, so it still names the same key after an
        // exchange. Keys 5, 3, 4 sorted ascending: the pivot is 3, 5 and 3 change places, and lo
        // and hi cross. The rest, 5 and 4, is then split in the same way and gives 3, 4, 5.
        int lo = low, hi = high;
        const int pivot = key((low + high) / 2);
        while (lo <= hi) {
            if (bAscending) {
                while (lo < high && compare(key(lo), pivot) < 0) ++lo;
                while (hi > low && compare(key(hi), pivot) > 0) --hi;
            } else {
                while (lo < high && compare(key(lo), pivot) > 0) ++lo;
                while (hi > low && compare(key(hi), pivot) < 0) --hi;
            }
            if (lo <= hi) {
                // Equal keys are not exchanged, although both ends still move past them; without
                // those steps the loop could stand still.
                if (compare(key(lo), key(hi)) != 0) std::swap(at[lo], at[hi]);
                ++lo;
                --hi;
            }
        }
        // The smaller part is handled by recursion and the larger by going round again, so even an
        // unlucky order cannot exhaust the stack.
        if (hi - low < high - lo) {
            if (low < hi) SortPlaces(at, bKeysMove, low, hi, bAscending, compare);
            low = lo;
        } else {
            if (lo < high) SortPlaces(at, bKeysMove, lo, high, bAscending, compare);
            high = hi;
        }
    }
}

// A text key: its first eight bytes as one number (in byte order, zeros past
// the end) and where the whole text is kept.
struct TextKey {
    // Comparing two of these as unsigned numbers gives the same order as comparing the bytes one
    // by one.
    std::uint64_t head;
    // An offset rather than a pointer, because the buffer of texts may be reallocated while it
    // grows.
    std::size_t offset;
    bool shortText;  // the text ends within the eight bytes
};

}  // namespace

BOOL CGridCtrl::SortItemsRange(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high) {
    if (nCol >= m_nCols || nCol < 0) return FALSE;
    if (high == -1) high = m_nRows - 1;
    // With fewer than two rows there is nothing to sort, and the answer is FALSE.
    if (low >= high) return FALSE;
    // Key cells are read once; the rows themselves move once, at the end.
    const bool bKeysMove = !(m_nNoSortColumn == 0 && nCol == 0);
    // The built-in comparisons read texts alone: rows kept as texts are read as they are.
    const bool bByText = pfnCompare == pfnCellTextCompare || pfnCompare == pfnCellNumericCompare;
    // The arrays are indexed by row number, so the entries below low simply stay unused.
    std::vector<const char*> keyTexts(high + 1, nullptr);
    std::vector<CGridCellBase*> cells;
    bool bAllCells = bByText;
    for (int row = low; row <= high && bAllCells; ++row) {
        // The pointers are borrowed and must stay good until the keys are copied or parsed below;
        // nothing writes a cell in between. One null sends the whole sort back to comparing cells.
        keyTexts[row] = GetCellText(row, nCol);
        bAllCells = keyTexts[row] != nullptr;
    }
    if (!bAllCells) {
        cells.assign(high + 1, nullptr);
        // A comparison of the caller's own expects cells, so compact rows are given theirs here.
        for (int row = low; row <= high; ++row) cells[row] = GetCell(row, nCol);
    }
    std::vector<int> at(high + 1);
    // Each place starts with its own row; SortPlaces only rearranges these numbers.
    for (int place = 0; place <= high; ++place) at[place] = place;

    if (bAllCells && pfnCompare == pfnCellTextCompare) {
        // The same answers as pfnCellTextCompare (byte order, as strcmp), from copies
        // of the texts laid end to end, most of them decided by their first bytes.
        std::string texts;
        std::vector<TextKey> keys(high + 1);
        for (int row = low; row <= high; ++row) {
            const char* text = keyTexts[row];
            const std::size_t length = std::strlen(text);
            TextKey& key = keys[row];
            key.offset = texts.size();
            key.shortText = length < 8;
            key.head = 0;
            // The first byte goes to the top. The text AB becomes hexadecimal 4142 followed by
            // zeros, and B becomes 42 followed by zeros, so AB is the smaller one.
            for (std::size_t i = 0; i < 8 && i < length; ++i)
                key.head |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (56 - 8 * i);
            // The closing NUL is copied too, as strcmp needs it.
            texts.append(text, length + 1);
        }
        // Taken only after the last append, since growing the string may move it.
        const char* base = texts.data();
        SortPlaces(at, bKeysMove, low, high, bAscending != FALSE, [&](int a, int b) {
            const TextKey& ka = keys[a];
            const TextKey& kb = keys[b];
            // A difference within the first eight bytes settles it without touching the texts.
            if (ka.head != kb.head) return ka.head < kb.head ? -1 : 1;
            if (ka.shortText) return 0;  // equal heads holding the whole text: equal texts
            // Both texts have at least eight bytes here and these are equal, so the comparison
            // goes on after them.
            const int r = std::strcmp(base + ka.offset + 8, base + kb.offset + 8);
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        });
    } else if (bAllCells && pfnCompare == pfnCellNumericCompare) {
        std::vector<long> numbers(high + 1, 0);
        // Each text is parsed once and not at every comparison.
        for (int row = low; row <= high; ++row) numbers[row] = std::atol(keyTexts[row]);
        SortPlaces(at, bKeysMove, low, high, bAscending != FALSE, [&](int a, int b) {
            return numbers[a] < numbers[b] ? -1 : (numbers[a] == numbers[b] ? 0 : 1);
        });
    } else {
        SortPlaces(at, bKeysMove, low, high, bAscending != FALSE, [&](int a, int b) {
            // The caller's comparison gets the two cells in the form that list views use, along
            // with its own data value.
            return pfnCompare(reinterpret_cast<LPARAM>(cells[a]), reinterpret_cast<LPARAM>(cells[b]), data);
        });
    }
    // Rows move only now, when the order is final, each of them once.
    MoveRows(at, low, high);
    return TRUE;
}

// ---------------------------------------------------------------- clipboard text and editing

void CGridCtrl::SetCellTextAsEdit(int nRow, int nCol, LPCTSTR str) {
    // Changes a text as if the user had typed it: the owner may refuse at the start, and the cell
    // or the owner may turn down the result.
    if (!IsCellEditable(nRow, nCol)) return;
    if (SendMessageToParent(nRow, nCol, GRIDN_BEGINLABELEDIT) < 0) return;
    const std::string strCurrentText = GetItemText(nRow, nCol);
    const std::string newText = str ? str : "";
    // An unchanged text ends here, without the closing notification.
    if (strCurrentText == newText) return;
    // Written before the checks, so the owner finds the new text in the cell when it is asked. If
    // it is turned down, the old text goes back.
    SetItemText(nRow, nCol, newText.c_str());
    if (ValidateEdit(nRow, nCol, newText.c_str()) && SendMessageToParent(nRow, nCol, GRIDN_ENDLABELEDIT) >= 0) {
        SetModified(TRUE, nRow, nCol);
        RedrawCell(nRow, nCol);
    } else {
        SetItemText(nRow, nCol, strCurrentText.c_str());
        SetModified(FALSE, nRow, nCol);
    }
}

void CGridCtrl::ClearCells(CCellRange Selection) {
    for (int row = Selection.GetMinRow(); row <= Selection.GetMaxRow(); ++row) {
        // Hidden rows and columns keep their text, since the user cannot see that they are in the
        // range.
        if (GetRowHeight(row) <= 0) continue;
        for (int col = Selection.GetMinCol(); col <= Selection.GetMaxCol(); ++col) {
            if (GetColumnWidth(col) <= 0) continue;
            SetCellTextAsEdit(row, col, "");
        }
    }
    Refresh();
}

void CGridCtrl::CutSelectedText() {
    if (!m_bEditable) return;
    std::vector<CCellID> cells;
    // Copied first because the owner is called for each cell and may change the selection.
    for (const auto& [key, cell] : m_SelectedCellMap) cells.push_back(cell);
    for (const CCellID& cell : cells) SetCellTextAsEdit(cell.row, cell.col, "");
}

std::string CGridCtrl::CopyTextFromGrid() {
    CCellRange Selection = GetSelectedCellRange();
    // An empty selection gives an empty string without even the closing NUL. OnEditCopy and
    // OnBeginDrag recognise it by that.
    if (!IsValid(Selection)) return {};
    if (m_bVirtualMode) SendCacheHintToParent(Selection);
    std::string text;
    for (int row = Selection.GetMinRow(); row <= Selection.GetMaxRow(); ++row) {
        if (GetRowHeight(row) == 0) continue;
        for (int col = Selection.GetMinCol(); col <= Selection.GetMaxCol(); ++col) {
            if (GetColumnWidth(col) == 0) continue;
            CGridCellBase* pCell = GetCell(row, col);
            // The range is the box around the selection. Cells in it that are not selected leave
            // their field empty, so the columns stay in line.
            if (pCell && (pCell->GetState() & GRIDIS_SELECTED)) text += pCell->GetText();
            // A tab goes between fields and a line end between rows. If a and b are selected in
            // one row and only c below a, the result is a, tab, b, line end, c, tab.
            if (col != Selection.GetMaxCol()) text += '\t';
        }
        if (row != Selection.GetMaxRow()) text += "\r\n";
    }
    if (m_bVirtualMode) SendCacheHintToParent(CCellRange(-1, -1, -1, -1));
    // The text now ends with a NUL of its own, as CF_TEXT does; the default services cut it off
    // again.
    text.push_back('\0');
    return text;
}

BOOL CGridCtrl::PasteTextToGrid(CCellID cell, const std::string& data, BOOL bSelectPastedCells) {
    if (!IsValid(cell) || !IsCellEditable(cell)) return FALSE;
    // What follows the first NUL is not part of the text.
    const std::string strText = data.substr(0, data.find('\0'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Lines are split at the line feed; the carriage return before it goes when the line is
    // trimmed. A line feed at the very end starts no further line.
    while (start < strText.size()) {
        std::size_t end = strText.find('\n', start);
        if (end == std::string::npos) end = strText.size();
        lines.push_back(strText.substr(start, end - start));
        start = end + 1;
    }
    CCellID cellMax = cell;
    int nLine = 0;
    for (const std::string& rawLine : lines) {
        std::string line = Trim(rawLine);
        if (line.empty() && rawLine.empty() && &rawLine == &lines.back()) break;
        int targetRow = cell.row + nLine;
        // A hidden row takes no line of the text; the line goes to the next visible row instead.
        while (targetRow < m_nRows && GetRowHeight(targetRow) == 0) {
            ++nLine;
            targetRow = cell.row + nLine;
        }
        std::size_t fstart = 0;
        int nColumn = 0;
        // Running up to and including the line's length gives an empty line one empty field, which
        // clears its cell.
        while (fstart <= line.size()) {
            std::size_t fend = fstart;
            while (fend < line.size() && line[fend] != '\t' && line[fend] != ',') {
                // A GBK lead byte carries its trail byte, which may look like a separator.
                if (static_cast<unsigned char>(line[fend]) >= 0x81 && fend + 1 < line.size()) ++fend;
                ++fend;
            }
            int targetCol = cell.col + nColumn;
            // Hidden columns are passed over in the same way as hidden rows.
            while (targetCol < m_nCols && GetColumnWidth(targetCol) == 0) {
                ++nColumn;
                targetCol = cell.col + nColumn;
            }
            const CCellID TargetCell(targetRow, targetCol);
            // Fields that would fall beyond the last row or column are dropped.
            if (IsValid(TargetCell)) {
                const std::string field = Trim(line.substr(fstart, fend - fstart));
                // Each field goes in as an edit, so the owner can refuse single cells while the
                // others are pasted.
                SetCellTextAsEdit(TargetCell.row, TargetCell.col, field.c_str());
                SetItemState(TargetCell.row, TargetCell.col, GetItemState(TargetCell.row, TargetCell.col) & ~GRIDIS_SELECTED);
                cellMax.row = std::max(cellMax.row, TargetCell.row);
                cellMax.col = std::max(cellMax.col, TargetCell.col);
            }
            ++nColumn;
            if (fend >= line.size()) break;
            fstart = fend + 1;
        }
        ++nLine;
    }
    if (bSelectPastedCells)
        SetSelectedRange(cell.row, cell.col, cellMax.row, cellMax.col, TRUE);
    else {
        ResetSelectedRange();
        Refresh();
    }
    return TRUE;
}

void CGridCtrl::OnEditCut() {
    if (!IsEditable()) return;
    // Copied before the cells are emptied, or there would be nothing left to copy.
    OnEditCopy();
    CutSelectedText();
}

void CGridCtrl::OnEditCopy() {
    const std::string text = CopyTextFromGrid();
    // With nothing selected the clipboard keeps its contents.
    if (text.empty()) return;
    auto& services = GetServices();
    if (!services.setClipboardText || !services.setClipboardText(text))
        CLog::LogString(0, "CGridCtrl::OnEditCopy no clipboard to put the text on");
}

void CGridCtrl::OnEditPaste() {
    if (!IsValid(m_idCurrentCell)) return;
    auto& services = GetServices();
    std::string text;
    // If the clipboard holds no text the grid stays as it is.
    if (!services.getClipboardText || !services.getClipboardText(text)) return;
    PasteTextToGrid(m_idCurrentCell, text);
}

void CGridCtrl::OnEditSelectAll() {
    SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, GRIDN_SELCHANGING);
    SelectAllCells();
    SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GRIDN_SELCHANGED);
}

void CGridCtrl::OnEditCell(int nRow, int nCol, CPoint point, UINT nChar) {
    m_TitleTip.Hide();
    // The cell must be wholly in view already, as the editor is laid over its rectangle.
    if (!IsValid(nRow, nCol) || !IsCellEditable(nRow, nCol) || !IsCellVisible(nRow, nCol)) return;
    // A negative answer from the owner forbids the edit.
    if (SendMessageToParent(nRow, nCol, GRIDN_BEGINLABELEDIT) < 0) return;
    EnsureVisible(nRow, nCol);
    CRect rect;
    // Asked after EnsureVisible, which may have scrolled the cell to another place.
    if (!GetCellRect(nRow, nCol, &rect)) return;
    CGridCellBase* pCell = GetCell(nRow, nCol);
    // The cell's own class decides which editor opens. Its end comes back through OnEndInPlaceEdit
    // by the control id given here.
    if (pCell) pCell->Edit(nRow, nCol, rect, point, IDC_INPLACE_CONTROL, nChar);
}

void CGridCtrl::OnEndEditCell(int nRow, int nCol, const std::string& str) {
    const std::string strCurrentText = GetItemText(nRow, nCol);
    if (strCurrentText != str) {
        // Follows SetCellTextAsEdit: the new text is in place while the cell and the owner judge
        // it, and the old one returns if either objects.
        SetItemText(nRow, nCol, str.c_str());
        if (ValidateEdit(nRow, nCol, str.c_str()) && SendMessageToParent(nRow, nCol, GRIDN_ENDLABELEDIT) >= 0) {
            SetModified(TRUE, nRow, nCol);
            RedrawCell(nRow, nCol);
        } else {
            SetItemText(nRow, nCol, strCurrentText.c_str());
            SetModified(FALSE, nRow, nCol);
        }
    }
    // The cell learns of the end in any case, also when the text did not change.
    if (CGridCellBase* pCell = GetCell(nRow, nCol)) pCell->OnEndEdit();
}

BOOL CGridCtrl::ValidateEdit(int nRow, int nCol, LPCTSTR str) {
    CGridCellBase* pCell = GetCell(nRow, nCol);
    return pCell ? pCell->ValidateEdit(str) : TRUE;
}

BOOL CGridCtrl::EndEditing() {
    CCellID cell = GetFocusCell();
    // The editor belongs to the focus cell, so that is the one to ask. Without a focus cell there
    // is nothing to end.
    if (!IsValid(cell)) return TRUE;
    CGridCellBase* pCell = GetCell(cell.row, cell.col);
    if (pCell && !m_bVirtualMode) pCell->EndEdit();
    return TRUE;
}

void CGridCtrl::OnInPlaceEditEnded(int nRow, int nCol, const std::string& text, UINT nLastChar) {
    OnEndEditCell(nRow, nCol, text);
    switch (nLastChar) {
    case VK_TAB:
    case VK_DOWN:
    case VK_UP:
    case VK_RIGHT:
    case VK_LEFT:
    case VK_NEXT:
    case VK_PRIOR:
    case VK_HOME:
    case VK_END:
        // A key that moves the focus also ended the edit. It is replayed as a normal key press,
        // and then the editor opens on the new focus cell, which lets the user go through the
        // cells without leaving edit mode.
        OnKeyDown(nLastChar, 0, 0);
        // Paints the finished cell at once, before the next editor covers part of the grid.
        UpdateWindow();
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), nLastChar);
        break;
    default: break;
    }
}

void CGridCtrl::OnEndInPlaceEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* pgvDispInfo = reinterpret_cast<GRIDDISPINFO*>(pNMHDR);
    if (m_hWnd) {
        const GRIDITEM& item = pgvDispInfo->item;
        // The editor passes the key that ended it in the lParam field.
        OnInPlaceEditEnded(item.row, item.col, item.strText, static_cast<UINT>(item.lParam));
    }
    *pResult = 0;
}

// ---------------------------------------------------------------- drag and drop

void CGridCtrl::OnBeginDrag() {
    if (!m_bAllowDragAndDrop) return;
    const std::string text = CopyTextFromGrid();
    if (text.empty()) return;
    const CCellRange range = GetSelectedCellRange();
    SendMessageToParent(range.GetTopLeft().row, range.GetTopLeft().col, GRIDN_BEGINDRAG);
    // Set before the drag runs, which returns only when it is over.
    m_MouseMode = GRIDMOUSE_DRAGGING;
    m_bLMouseButtonDown = FALSE;
    auto& services = GetServices();
    DROPEFFECT effect = DROPEFFECT_NONE;
    if (services.doDragDrop)
        effect = services.doDragDrop(this, text, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    else
        CLog::LogString(0, "CGridCtrl::OnBeginDrag no drag and drop to run the drag");
    // A move empties the cells the text came from.
    if (effect == DROPEFFECT_MOVE) CutSelectedText();
    // A drop on this same grid, or a loss of the capture, may already have reset the mode; a newer
    // mode is left alone.
    if (m_MouseMode == GRIDMOUSE_DRAGGING) m_MouseMode = GRIDMOUSE_NOTHING;
}

DROPEFFECT CGridCtrl::OnDragEnter(BOOL bHasText, DWORD dwKeyState, CPoint point) {
    if (!m_bAllowDragAndDrop || !bHasText) return DROPEFFECT_NONE;
    // FALSE leaves the fixed cells out, so a drag cannot enter on a heading.
    m_LastDragOverCell = GetCellFromPt(point, FALSE);
    if (!IsValid(m_LastDragOverCell)) return DROPEFFECT_NONE;
    if (!IsCellEditable(m_LastDragOverCell)) return DROPEFFECT_NONE;
    // The highlight is a state bit on the target cell, and m_LastDragOverCell remembers where to
    // take it off again.
    SetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col,
                 GetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col) | GRIDIS_DROPHILITED);
    RedrawCell(m_LastDragOverCell);
    // Ctrl makes the drop a copy, otherwise it is a move.
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT CGridCtrl::OnDragOver(BOOL bHasText, DWORD dwKeyState, CPoint point) {
    if (!m_bAllowDragAndDrop || !IsEditable() || !bHasText) return DROPEFFECT_NONE;
    const CCellID cell = GetCellFromPt(point);
    if (!IsValid(cell)) {
        // Off the cells the highlight is removed before the remembered cell is forgotten.
        OnDragLeave();
        m_LastDragOverCell = CCellID(-1, -1);
        return DROPEFFECT_NONE;
    }
    if (!IsCellEditable(cell)) return DROPEFFECT_NONE;  // the highlight stays where it was
    if (cell != m_LastDragOverCell) {
        // The old target loses its highlight and is redrawn before the new one gets it.
        if (IsValid(m_LastDragOverCell)) {
            SetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col,
                         GetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col) & ~GRIDIS_DROPHILITED);
            RedrawCell(m_LastDragOverCell);
        }
        m_LastDragOverCell = cell;
        SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GRIDIS_DROPHILITED);
        RedrawCell(cell);
    }
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CGridCtrl::OnDragLeave() {
    if (!IsValid(m_LastDragOverCell)) return;
    // The cell stays remembered: OnDrop calls this to clear the highlight and then pastes into
    // that same cell.
    SetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col,
                 GetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col) & ~GRIDIS_DROPHILITED);
    RedrawCell(m_LastDragOverCell);
}

BOOL CGridCtrl::OnDrop(const std::string& text, DROPEFFECT, CPoint) {
    m_MouseMode = GRIDMOUSE_NOTHING;
    // The text goes to the cell last highlighted, not to the one under the drop point.
    if (!m_bAllowDragAndDrop || !IsCellEditable(m_LastDragOverCell)) return FALSE;
    OnDragLeave();
    return PasteTextToGrid(m_LastDragOverCell, text, FALSE);
}

// ---------------------------------------------------------------- printing

void CGridCtrl::SetPrintMarginInfo(int nHeaderHeight, int nFooterHeight, int nLeftMargin, int nRightMargin,
                                   int nTopMargin, int nBottomMargin, int nGap) {
    // A negative value leaves that setting as it is, so single ones can be changed. Header, footer
    // and gap are counted in text lines, the side margins in average character widths.
    if (nHeaderHeight >= 0) m_nHeaderHeight = nHeaderHeight;
    if (nFooterHeight >= 0) m_nFooterHeight = nFooterHeight;
    if (nLeftMargin >= 0) m_nLeftMargin = nLeftMargin;
    if (nRightMargin >= 0) m_nRightMargin = nRightMargin;
    if (nTopMargin >= 0) m_nTopMargin = nTopMargin;
    if (nBottomMargin >= 0) m_nBottomMargin = nBottomMargin;
    if (nGap >= 0) m_nGap = nGap;
}

void CGridCtrl::GetPrintMarginInfo(int& nHeaderHeight, int& nFooterHeight, int& nLeftMargin, int& nRightMargin,
                                   int& nTopMargin, int& nBottomMargin, int& nGap) const {
    nHeaderHeight = m_nHeaderHeight;
    nFooterHeight = m_nFooterHeight;
    nLeftMargin = m_nLeftMargin;
    nRightMargin = m_nRightMargin;
    nTopMargin = m_nTopMargin;
    nBottomMargin = m_nBottomMargin;
    nGap = m_nGap;
}

// ---------------------------------------------------------------- save and load

void CGridCtrl::ReportError(LPCTSTR text) {
    CLog::LogString(0, StrFormat("CGridCtrl %s", text).c_str());
    // The log gets each message; the box appears only when there is a visible window for it to
    // belong to.
    if (m_hWnd && IsWindowVisible()) MessageBox(text, nullptr, MB_OK);
}

BOOL CGridCtrl::Save(LPCTSTR filename, char chSeparator) {
    if (!filename || !*filename) return FALSE;
    // Written beside the target and renamed over it, so a failed write never
    // costs the previous contents.
    const std::filesystem::path target = paths::ToFsPath(filename);
    std::filesystem::path temp = target;
    temp += ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (!file) {
            ReportError("Unable to save grid list");
            return FALSE;
        }
        for (int row = 0; row < m_nRows; ++row) {
            std::string line;
            for (int col = 0; col < m_nCols; ++col) {
                // Read through TextToRead, so saving does not expand compact rows.
                line += GetItemText(row, col);
                if (col != m_nCols - 1) line += chSeparator;
            }
            line += "\r\n";
            file.write(line.data(), static_cast<std::streamsize>(line.size()));
        }
        file.flush();
        // Checked after the flush, because a full disk may show up only when the buffered data is
        // written out.
        if (!file) {
            // Closed before it is removed.
            file.close();
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            ReportError("Unable to save grid list");
            return FALSE;
        }
    }
    std::error_code ec;
    // The stream was closed at the end of its block, so a finished file is renamed.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // The unfinished copy is cleaned away and the previous file stays as it was.
        std::filesystem::remove(temp, ec);
        ReportError("Unable to save grid list");
        return FALSE;
    }
    return TRUE;
}

BOOL CGridCtrl::Load(LPCTSTR filename, char chSeparator) {
    if (m_bVirtualMode) return FALSE;
    if (!filename || !*filename) return FALSE;
    std::ifstream file(paths::ToFsPath(filename), std::ios::binary);
    if (!file) {
        ReportError("Unable to load grid data");
        return FALSE;
    }
    // The grid is emptied only once the file has been opened, so a wrong name costs no data.
    DeleteAllItems();
    auto split = [chSeparator](std::string line) {
        // Lines are cut at the line feed, which leaves the carriage return to be taken off here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            std::size_t pos = start;
            // Steps over double-byte characters, whose trail byte may equal the separator.
            while (pos < line.size() && line[pos] != chSeparator) {
                if (static_cast<unsigned char>(line[pos]) >= 0x81 && pos + 1 < line.size()) ++pos;
                ++pos;
            }
            if (pos >= line.size()) {
                // The rest of the line is the last field, even when it is empty: with a comma as
                // separator, a,b, gives three fields.
                fields.push_back(line.substr(start));
                break;
            }
            fields.push_back(line.substr(start, pos - start));
            start = pos + 1;
        }
        return fields;
    };
    std::string line;
    int nLine = 0;
    while (std::getline(file, line)) {
        const std::vector<std::string> fields = split(line);
        if (nLine == 0) {
            // The first line names the columns and its headings become row 0.
            for (const std::string& f : fields) InsertColumn(f.c_str(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else {
            InsertRow(fields.empty() ? "" : fields[0].c_str());
            // Fields beyond the columns of the first line are dropped. Line n of the file is row n
            // of the grid, as the headings took row 0.
            for (std::size_t i = 1; i < fields.size() && static_cast<int>(i) < m_nCols; ++i)
                SetItemText(nLine, static_cast<int>(i), fields[i].c_str());
        }
        ++nLine;
    }
    // Reaching the end of the file is not an error; only a failed read is.
    if (file.bad()) {
        ReportError("Unable to load grid data");
        return FALSE;
    }
    AutoSizeColumns(static_cast<UINT>(m_nAutoSizeStyle));
    return TRUE;
}

// ---------------------------------------------------------------- colours and font

void CGridCtrl::OnSysColorChange() {
    CWnd::OnSysColorChange();
    for (CGridDefaultCell* cell : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef}) {
        // A default cell follows the system only while it still has the old system colour. One
        // that was given a colour of its own keeps it.
        if (cell->GetTextClr() == m_crWindowText) cell->SetTextClr(GetSysColor(COLOR_WINDOWTEXT));
        if (cell->GetBackClr() == m_crWindowColour) cell->SetBackClr(GetSysColor(COLOR_WINDOW));
    }
    if (m_crGridBkColour == m_crShadow) m_crGridBkColour = GetSysColor(COLOR_BTNSHADOW);
    // The remembered colours are renewed last, since the comparisons above need the old ones.
    m_crWindowText = GetSysColor(COLOR_WINDOWTEXT);
    m_crWindowColour = GetSysColor(COLOR_WINDOW);
    m_cr3DFace = GetSysColor(COLOR_3DFACE);
    m_crShadow = GetSysColor(COLOR_3DSHADOW);
}

LRESULT CGridCtrl::OnSetFont(WPARAM hFont, LPARAM) {
    const LRESULT result = Default();
    LOGFONT lf;
    CFont* pFont = CFont::FromHandle(reinterpret_cast<HFONT>(hFont));
    // The font is handed on to all four default cells; a handle that gives no font changes nothing
    // but still repaints.
    if (pFont && pFont->GetLogFont(&lf)) {
        for (CGridDefaultCell* cell : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef})
            cell->SetFont(&lf);
    }
    Invalidate();
    return result;
}

LRESULT CGridCtrl::OnGetFont(WPARAM, LPARAM) {
    CFont* pFont = m_cellDefault.GetFontObject();
    return pFont ? reinterpret_cast<LRESULT>(pFont->GetSafeHandle()) : 0;
}

namespace {

// The sample the printer's average character width is measured on.
constexpr char kPrintCharSample[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";
// Output and clip precision of the printer font (the system's "character" values).
constexpr BYTE kOutCharacterPrecis = 2;
constexpr BYTE kClipCharacterPrecis = 1;

// Which band of pages an item falls in when sizes are packed into bands of
// nLimit: a band that overflows starts the next one, but each band holds at
// least one item, so an item larger than a page gets a page of its own.
template <typename SizeOf>
int FirstOfBand(int nFirst, int nEnd, int nLimit, int nBand, SizeOf sizeOf) {
    // With a limit of 100 and sizes of 40, 40, 40, 150 and 20, band 2 starts at the third item
    // because 120 is too much, band 3 is the 150 alone, and band 4 starts with the 20. A band
    // beyond the last gives nEnd, so nothing is printed for it.
    int band = 1, sum = 0;
    for (int i = nFirst; i < nEnd; ++i) {
        const int size = sizeOf(i);
        sum += size;
        if (sum > nLimit && sum != size) {
            ++band;
            sum = size;
        }
        if (band == nBand) return i;
    }
    return nEnd;
}

template <typename SizeOf>
int CountBands(int nFirst, int nEnd, int nLimit, SizeOf sizeOf) {
    // Must split exactly as FirstOfBand does, or the page count would not fit the pages printed.
    // The sizes in that example give 4.
    int bands = 1, sum = 0;
    for (int i = nFirst; i < nEnd; ++i) {
        const int size = sizeOf(i);
        sum += size;
        if (sum > nLimit && sum != size) {
            ++bands;
            sum = size;
        }
    }
    return bands;
}

std::string FirstParentText(const CWnd* pWnd) {
    // The nearest window above the grid that has a title names the printout.
    for (CWnd* w = pWnd->GetParent(); w != nullptr; w = w->GetParent()) {
        std::string text = w->GetWindowText();
        if (!text.empty()) return text;
    }
    return {};
}

std::string AppTitle() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_strAppName : std::string();
}

BOOL MakePrinterFont(CFont& font, int nWeight) {
    // The negative height asks for characters of 10 units.
    return font.CreateFont(-10, 0, 0, 0, nWeight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, kOutCharacterPrecis,
                           kClipCharacterPrecis, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
}

}  // namespace

BOOL CGridCtrl::Print(CPrintInfo* pInfo) {
    CPrintInfo dialogInfo;
    if (pInfo == nullptr) {
        // Without print settings the user is asked; cancelling ends the method before anything has
        // been started.
        if (!AfxDoPrintDialog(&dialogInfo, this)) return FALSE;
        pInfo = &dialogInfo;
    }
    std::string docName = AppTitle();
    if (docName.empty()) docName = FirstParentText(this);
    // A document name that the caller set is kept.
    if (pInfo->m_strDocName.empty()) pInfo->m_strDocName = docName;

    CPrinterDC dc;
    if (!dc.CreatePrinterDC(pInfo->m_setup)) {
        CLog::LogString(0, "CGridCtrl::Print no printer device context");
        return FALSE;
    }
    const CSize page = dc.GetPageSize();
    pInfo->m_rectDraw = CRect(0, 0, page.cx, page.cy);
    BOOL bInOrder = dc.StartDoc(pInfo->m_strDocName.c_str()) > 0;
    // Has to run before the loop, which takes its last page from what this sets.
    OnBeginPrinting(&dc, pInfo);
    for (UINT nPage = pInfo->GetMinPage(); nPage <= pInfo->GetMaxPage() && bInOrder; ++nPage) {
        dc.StartPage();
        pInfo->m_nCurPage = nPage;
        OnPrint(&dc, pInfo);
        // The first page that fails ends the loop, and the job is aborted below.
        bInOrder = dc.EndPage() > 0;
    }
    // Called after a failure too, so that the printer font is released.
    OnEndPrinting(&dc, pInfo);
    if (!bInOrder) {
        dc.AbortDoc();
        CLog::LogString(0, "CGridCtrl::Print the job failed and was aborted");
        return FALSE;
    }
    return dc.EndDoc() > 0;
}

void CGridCtrl::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr || pInfo == nullptr || m_hWnd == nullptr) return;
    // The screen's resolution is needed to turn paper size into screen pixels.
    CDC* pScreenDC = GetDC();
    if (pScreenDC == nullptr) return;
    m_PrinterFont = std::make_unique<CFont>();
    MakePrinterFont(*m_PrinterFont, FW_NORMAL);
    CFont* pOldFont = pDC->SelectObject(m_PrinterFont.get());
    m_CharSize = pDC->GetTextExtent(std::string_view(kPrintCharSample, 52));
    // The extent of 52 characters divided by 52 is the average width, the unit of the side
    // margins.
    m_CharSize.cx /= 52;
    m_PaperSize = CSize(pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
    const int margins = (m_nLeftMargin + m_nRightMargin) * m_CharSize.cx;
    // OnPrint maps this logical page onto the paper (MM_ANISOTROPIC).
    if (m_bWysiwygPrinting) {
        // A screen pixel prints as a point: the paper in screen pixels, times 3/4
        // (integer steps in this order).
        const int printerX = std::max(1, pDC->GetDeviceCaps(LOGPIXELSX));
        const int printerY = std::max(1, pDC->GetDeviceCaps(LOGPIXELSY));
        // Paper 4800 dots wide at 600 dpi is 768 pixels on a 96 dpi screen, and 3/4 of that is
        // 576. Dividing before the 3/4 fixes where the rounding happens.
        m_LogicalPageSize.cx = m_PaperSize.cx * pScreenDC->GetDeviceCaps(LOGPIXELSX) / printerX * 3 / 4;
        m_LogicalPageSize.cy = m_PaperSize.cy * pScreenDC->GetDeviceCaps(LOGPIXELSY) / printerY * 3 / 4;
    } else {
        // The whole grid width, side margins included, fills the page width.
        m_LogicalPageSize.cx = GetVirtualWidth() + margins;
        // The height keeps the paper's proportions: 1000 units across on paper of 4800 by 6600
        // dots give 1375 down.
        m_LogicalPageSize.cy = MulDiv(m_LogicalPageSize.cx, m_PaperSize.cy, std::max(1, static_cast<int>(m_PaperSize.cx)));
    }
    // What is left for data rows after the header, the footer, the gap at each of them and the
    // heading rows, which are repeated on each page.
    m_nPageHeight = m_LogicalPageSize.cy - (m_nHeaderHeight + m_nFooterHeight + 2 * m_nGap) * m_CharSize.cy -
                    GetFixedRowHeight();
    const int pagesDown =
        CountBands(m_nFixedRows, m_nRows, m_nPageHeight, [this](int r) { return GetRowHeight(r); });
    m_nPageWidth = m_LogicalPageSize.cx - GetFixedColumnWidth() - margins;
    m_nPageMultiplier = 1;
    // Otherwise the page is as wide as the grid, and one page across is enough.
    if (m_bWysiwygPrinting)
        m_nPageMultiplier =
            CountBands(m_nFixedCols, m_nCols, m_nPageWidth, [this](int c) { return GetColumnWidth(c); });
    // Three pages down and two across make six in all.
    m_nPrintPages = static_cast<UINT>(pagesDown * m_nPageMultiplier);
    pInfo->SetMaxPage(m_nPrintPages);
    pInfo->m_nCurPage = 1;
    ReleaseDC(pScreenDC);
    // The DC must let go of the font before OnEndPrinting destroys it.
    pDC->SelectObject(pOldFont);
}

void CGridCtrl::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr || pInfo == nullptr || !m_PrinterFont) return;
    const int saved = pDC->SaveDC();
    CFont* pOldFont = pDC->SelectObject(m_PrinterFont.get());
    const int leftMargin = m_nLeftMargin * m_CharSize.cx;
    const int margins = (m_nLeftMargin + m_nRightMargin) * m_CharSize.cx;
    // The mode comes first because the extents have an effect only in a scalable mapping mode.
    // Afterwards one logical page fills the paper.
    pDC->SetMapMode(MM_ANISOTROPIC);
    pDC->SetWindowExt(m_LogicalPageSize);
    pDC->SetViewportExt(m_PaperSize);
    // A negative origin moves the drawing right by the left margin, so the code below can count
    // from 0.
    pDC->SetWindowOrg(-leftMargin, 0);

    pInfo->m_rectDraw = CRect(0, 0, m_LogicalPageSize.cx - margins, m_nHeaderHeight * m_CharSize.cy);
    PrintHeader(pDC, pInfo);

    // Where the data rows begin: below the header, the gap and the heading rows.
    const int dataTop = (m_nHeaderHeight + m_nGap) * m_CharSize.cy + GetFixedRowHeight();
    const int multiplier = std::max(1, m_nPageMultiplier);
    const int curPage = static_cast<int>(std::max<UINT>(1, pInfo->m_nCurPage));
    // Pages run across first and then down. With two pages across, page 3 is band 2, first part,
    // and page 4 is band 2, second part.
    const int band = (curPage + multiplier - 1) / multiplier;
    const int across = (curPage - 1) % multiplier;
    // Both first cells are kept in members, as the headings and the row buttons start from the
    // same ones.
    m_nPrintFirstRow =
        FirstOfBand(m_nFixedRows, m_nRows, m_nPageHeight, band, [this](int r) { return GetRowHeight(r); });
    m_nPrintFirstCol =
        FirstOfBand(m_nFixedCols, m_nCols, m_nPageWidth, across + 1, [this](int c) { return GetColumnWidth(c); });

    // Now y = 0 is the top of the first data row; the headings move up from there by themselves.
    pDC->SetWindowOrg(-leftMargin, -dataTop);
    PrintRowButtons(pDC, pInfo);
    PrintColumnHeadings(pDC, pInfo);

    // Data cells, right of the fixed columns.
    pDC->SetWindowOrg(-leftMargin - GetFixedColumnWidth(), -dataTop);
    // As on the screen, the first row starts at bottom -1, and each rectangle includes its last
    // pixel.
    CRect rect(0, 0, 0, -1);
    for (int row = m_nPrintFirstRow; row < m_nRows; ++row) {
        const int height = GetRowHeight(row);
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + height - 1;
        // A row taller than the page still prints, cut, on a page of its own.
        if (rect.bottom > m_nPageHeight && row != m_nPrintFirstRow) break;
        if (height <= 0) continue;
        rect.right = -1;
        BOOL bFirst = FALSE;
        for (int col = m_nPrintFirstCol; col < m_nCols; ++col) {
            const int width = GetColumnWidth(col);
            rect.left = rect.right + 1;
            rect.right = rect.left + width - 1;
            // A column that does not fit goes to the next page across, but the first one of a page
            // is printed in any case.
            if (rect.right > m_nPageWidth && col != m_nPrintFirstCol) break;
            if (width <= 0) continue;
            PrintCellAt(pDC, row, col, rect, row == m_nPrintFirstRow, bFirst);
        }
    }

    const int footerHeight = m_nFooterHeight * m_CharSize.cy;
    pInfo->m_rectDraw = CRect(0, 0, m_LogicalPageSize.cx - margins, footerHeight);
    // Puts y = 0 at the top of the footer, measured from the bottom of the page.
    pDC->SetWindowOrg(-leftMargin, -(m_LogicalPageSize.cy - footerHeight));
    PrintFooter(pDC, pInfo);
    // The font is taken out first; restoring the DC then brings back the mapping and the origin.
    pDC->SelectObject(pOldFont);
    pDC->RestoreDC(saved);
}

void CGridCtrl::OnEndPrinting(CDC*, CPrintInfo*) {
    m_PrinterFont.reset();
}

void CGridCtrl::PrintCellAt(CDC* pDC, int nRow, int nCol, const CRect& rect, BOOL bTopLine, BOOL bLeftLine) {
    // CellToLookAt lends a cell for compact rows, so printing a large list does not create its
    // cells.
    if (CGridCellBase* pCell = CellToLookAt(nRow, nCol)) pCell->PrintCell(pDC, nRow, nCol, rect);
    if (m_nGridLines == GVL_HORZ || m_nGridLines == GVL_BOTH) {
        pDC->MoveTo(nCol == 0 ? rect.left : rect.left - 1, rect.bottom);
        pDC->LineTo(rect.right + 1, rect.bottom);
        // Each cell draws its own bottom line. The top line belongs to the cell above, so only the
        // first row of a page needs one.
        if (nRow == 0 || bTopLine) {
            pDC->MoveTo(rect.left - 1, rect.top - 1);
            pDC->LineTo(rect.right + 1, rect.top - 1);
        }
    }
    if (m_nGridLines == GVL_VERT || m_nGridLines == GVL_BOTH) {
        pDC->MoveTo(rect.right, nRow == 0 ? rect.top : rect.top - 1);
        pDC->LineTo(rect.right, rect.bottom + 1);
        // Likewise the right line is the cell's own, and the left one is added only for the first
        // column or on request.
        if (nCol == 0 || bLeftLine) {
            pDC->MoveTo(rect.left - 1, nRow == 0 ? rect.top : rect.top - 1);
            pDC->LineTo(rect.left - 1, rect.bottom + 1);
        }
    }
}

int CGridCtrl::PrintRowCells(int nFirstCol, int nEndCol, int nRow, CRect& rect, CDC* pDC, BOOL& bFirst) {
    int col = nFirstCol;
    for (; col < nEndCol; ++col) {
        const int width = GetColumnWidth(col);
        // rect.right is carried from call to call, so a second call continues to the right of the
        // first; the heading rows rely on this.
        const int left = rect.right + 1;
        if (left + width - 1 > m_nPageWidth) return col;
        rect.left = left;
        rect.right = left + width - 1;
        // A hidden column leaves rect.right where it was, as left + 0 - 1 is the previous right
        // edge.
        if (width <= 0) continue;
        PrintCellAt(pDC, nRow, col, rect, FALSE, bFirst);
        bFirst = FALSE;
    }
    return col;
}

void CGridCtrl::PrintColumnHeadings(CDC* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr || pInfo == nullptr) return;
    const int fixedHeight = GetFixedRowHeight();
    const CPoint org = pDC->GetWindowOrg();
    // Raises the drawing by the height of the headings, so that they end where the data rows
    // begin.
    pDC->SetWindowOrg(org.x, org.y + fixedHeight);
    const int savedWidth = m_nPageWidth;
    // Headings are measured from the first fixed column and not from the first data column, so the
    // usable width grows by the fixed part. It is put back below, since OnPrint still needs the
    // narrower value for the data cells.
    m_nPageWidth += GetFixedColumnWidth();
    const int multiplier = std::max(1, m_nPageMultiplier);
    const bool firstAcross = (static_cast<int>(std::max<UINT>(1, pInfo->m_nCurPage)) - 1) % multiplier == 0;
    CRect rect(0, 0, 0, -1);
    for (int row = 0; row < m_nFixedRows; ++row) {
        const int height = GetRowHeight(row);
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + height - 1;
        if (height <= 0) continue;
        rect.right = -1;
        BOOL bFirst = row == 0;
        if (firstAcross) {
            PrintRowCells(0, m_nCols, row, rect, pDC, bFirst);
        } else {
            // On later pages across the fixed columns are repeated first, and then the headings go
            // on with the first data column of that page.
            PrintRowCells(0, m_nFixedCols, row, rect, pDC, bFirst);
            bFirst = row == 0;
            PrintRowCells(m_nPrintFirstCol, m_nCols, row, rect, pDC, bFirst);
        }
    }
    m_nPageWidth = savedWidth;
    pDC->SetWindowOrg(org);
}

void CGridCtrl::PrintRowButtons(CDC* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr || pInfo == nullptr) return;
    CRect rect(0, 0, 0, -1);
    BOOL bFirstCell = TRUE;
    for (int row = m_nPrintFirstRow; row < m_nRows; ++row) {
        const int height = GetRowHeight(row);
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + height - 1;
        // Stops at the same row as the data loop in OnPrint, which uses the same test.
        if (rect.bottom > m_nPageHeight && row != m_nPrintFirstRow) break;
        if (height <= 0) continue;
        rect.right = -1;
        for (int col = 0; col < m_nFixedCols; ++col) {
            const int width = GetColumnWidth(col);
            rect.left = rect.right + 1;
            rect.right = rect.left + width - 1;
            if (width <= 0) continue;
            // Only the very first cell asks for a top line; the others have the bottom line of the
            // row above.
            PrintCellAt(pDC, row, col, rect, bFirstCell, FALSE);
            bFirstCell = FALSE;
        }
    }
}

void CGridCtrl::PrintHeader(CDC* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr || pInfo == nullptr) return;
    CFont boldFont;
    LOGFONT lf{};
    // A bold version of the printer font. If it cannot be made from the description, one is built
    // from scratch.
    if (m_PrinterFont) m_PrinterFont->GetLogFont(&lf);
    lf.lfWeight = FW_BOLD;
    if (!boldFont.CreateFontIndirect(&lf)) MakePrinterFont(boldFont, FW_BOLD);
    CFont* pOldFont = pDC->SelectObject(&boldFont);
    const int oldBkMode = pDC->SetBkMode(TRANSPARENT);
    CRect rect = pInfo->m_rectDraw;
    const std::string title = FirstParentText(this);
    // The window's title stands in the middle and the program's name at the right of the same
    // band.
    if (!title.empty()) pDC->DrawText(title, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const std::string appTitle = AppTitle();
    if (!appTitle.empty()) pDC->DrawText(appTitle, &rect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const int saved = pDC->SaveDC();
    // The pen is chosen between SaveDC and RestoreDC, so the caller's pen returns by itself.
    pDC->SelectStockObject(BLACK_PEN);
    pDC->MoveTo(rect.left, rect.bottom);
    pDC->LineTo(rect.right, rect.bottom);
    pDC->RestoreDC(saved);
    pDC->SetBkMode(oldBkMode);
    // boldFont is destroyed at the end of this method and must not be selected in the DC by then.
    pDC->SelectObject(pOldFont);
}

void CGridCtrl::PrintFooter(CDC* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr || pInfo == nullptr) return;
    CRect rect = pInfo->m_rectDraw;
    const int saved = pDC->SaveDC();
    pDC->SelectStockObject(BLACK_PEN);
    // The line is at the top of the band here, whereas the header has it at the bottom, so the two
    // frame the page.
    pDC->MoveTo(rect.left, rect.top);
    pDC->LineTo(rect.right, rect.top);
    pDC->RestoreDC(saved);
    CFont boldFont;
    LOGFONT lf{};
    if (m_PrinterFont) m_PrinterFont->GetLogFont(&lf);
    lf.lfWeight = FW_BOLD;
    if (!boldFont.CreateFontIndirect(&lf)) MakePrinterFont(boldFont, FW_BOLD);
    CFont* pOldFont = pDC->SelectObject(&boldFont);
    const int oldBkMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF oldColor = pDC->SetTextColor(RGB(0, 0, 0));
    char pageText[64];
    std::snprintf(pageText, sizeof pageText, "Page %u of %u", pInfo->m_nCurPage, pInfo->GetMaxPage());
    // The page number stands at the left and the local date and time at the right of one line.
    pDC->DrawText(pageText, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const std::string date = FormatLocalTime(std::time(nullptr), "%c");
    pDC->DrawText(date, &rect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SetTextColor(oldColor);
    pDC->SetBkMode(oldBkMode);
    // The old font goes back before the local one is destroyed.
    pDC->SelectObject(pOldFont);
}
