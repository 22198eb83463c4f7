/*
 * Shows the rows of a list view without holding them: cells come from m_rowCells as the grid
 * paints, and titles from m_titles. Row 0 is the title row, so data rows count from 1 in the
 * callbacks, keys and orders. Painting goes through Callback to GetRowCells, which keeps the cells
 * of one row, so whatever changes rows has to clear that cache. A sort computes only a permutation
 * and gives it to m_onReorder; the view moves its own rows. Sorts asked for through
 * SortRowsByLater wait on a timer, and a title click or a new row count cancels the waiting one.
 */
#include "VirtualListGrid.h"

#include "DC.h"
#include "GdiObjects.h"
#include "GridDefaultCell.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {
// Tells the sort timer from the timers of the base class, which OnTimer passes on.
constexpr UINT_PTR kSortTimer = 0x5B2;
}

BEGIN_MESSAGE_MAP(CVirtualListGrid, CGridCtrl)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CVirtualListGrid::CreateList(const RECT& rect, CWnd* parent, UINT id, CFont* font,
                                  const std::vector<std::string>& titles, UINT titleFormat) {
    // On failure nothing else is set, so the caller can test the result and try again.
    if (!Create(rect, parent, id, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) return FALSE;
    m_titles = titles;
    m_nTitleFormat = titleFormat;
    SetFont(font);
    // Has to follow SetFont, because the height is measured with the default cell's font, and
    // precede the row counts, because existing rows are not resized.
    FitRowHeightToFont();
    SetVirtualMode(TRUE);
    // The callback is static, so the grid itself travels in the LPARAM.
    SetCallbackFunc(&CVirtualListGrid::Callback, reinterpret_cast<LPARAM>(this));
    SetEditable(FALSE);
    EnableDragAndDrop(FALSE);
    SetFixedColumnSelection(FALSE);
    SetListMode(TRUE);
    SetHeaderSort(TRUE);
    SetNoSortColumn(0);
    // Only the title row exists until SetDataRowCount adds the data rows.
    SetRowCount(1);
    SetFixedRowCount(1);
    SetColumnCount(static_cast<int>(titles.size()));
    return TRUE;
}

// Measures a sample text in the default cell's font and adds half its height plus 4 pixels: an
// extent of 16 gives 16 * 3 / 2 + 4 = 28. Without a device context the heights stay as they were.
void CVirtualListGrid::FitRowHeightToFont() {
    CDC* dc = GetDC();
    if (!dc) return;
    CFont* font = GetDefaultCell(FALSE, FALSE)->GetFontObject();
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    // Glyphs taken from a CJK fallback font stand taller than the face itself says.
    const int height = dc->GetTextExtent("国Ag").cy * 3 / 2 + 4;
    // The font goes back out of the context before the release, as GDI expects.
    if (old) dc->SelectObject(old);
    ReleaseDC(dc);
    // The grid has four default cells, one for each mix of fixed row and fixed column. Heights are
    // only raised, so a taller cell keeps its own.
    for (BOOL fixedRow : {FALSE, TRUE}) {
        for (BOOL fixedCol : {FALSE, TRUE}) {
            CGridDefaultCell* cell = GetDefaultCell(fixedRow, fixedCol);
            if (cell && cell->GetHeight() < height) cell->SetHeight(height);
        }
    }
}

// A waiting sort was asked for the old rows, so it is dropped before the count changes. The extra
// row is the title row: 10 data rows make a grid of 11.
void CVirtualListGrid::SetDataRowCount(int rows) {
    DropPendingSort();
    SetRowCount(rows + 1);
    ForgetCells();
}

// No row has the number -1, so the next request goes to the view again.
void CVirtualListGrid::ForgetCells() { m_nCacheRow = -1; }

// Returns a copy, so the caller may move texts out of it without harming the cache. Without
// m_rowCells a data row is empty.
std::vector<CarStateCell> CVirtualListGrid::GetRowCells(int row) {
    if (row == 0) {
        std::vector<CarStateCell> titles;
        for (const std::string& t : m_titles) titles.push_back(CarStateCell {t, kTitleBack, true});
        return titles;
    }
    if (row != m_nCacheRow) {
        m_cache = m_rowCells ? m_rowCells(row) : std::vector<CarStateCell> {};
        m_nCacheRow = row;
    }
    return m_cache;
}

// Fills in one cell for the grid. Cells of a row are asked for one after another, so the cached
// row spares the view a call per cell.
BOOL CVirtualListGrid::Callback(GRIDDISPINFO* info, LPARAM param) {
    auto* grid = reinterpret_cast<CVirtualListGrid*>(param);
    GRIDITEM& item = info->item;
    if (item.row == 0) {
        if (item.col < static_cast<int>(grid->m_titles.size())) item.strText = grid->m_titles[item.col];
        item.nFormat = grid->m_nTitleFormat;
        item.crBkClr = kTitleBack;
        item.crFgClr = kTitleText;
        return TRUE;
    }
    if (item.row != grid->m_nCacheRow) grid->GetRowCells(item.row);
    item.crBkClr = kCellBack;
    // A row may have fewer cells than there are columns; the rest stay blank on the common
    // background.
    if (item.col >= static_cast<int>(grid->m_cache.size())) return TRUE;
    const CarStateCell& cell = grid->m_cache[item.col];
    item.strText = cell.text;
    // 0xFF000000 marks a cell with no colour of its own, which keeps kCellBack.
    if (cell.back != 0xFF000000) item.crBkClr = cell.back;
    return TRUE;
}

// Drops the row from the cache even when nothing is painted, so that a later paint or sort reads
// the new contents. The title row is not handled here.
void CVirtualListGrid::RepaintRow(int row) {
    if (row <= 0) return;
    if (row == m_nCacheRow) m_nCacheRow = -1;
    if (!GetSafeHwnd()) return;
    const CCellID top = GetTopleftNonFixedCell();
    if (row < top.row) return;
    RECT client {};
    GetClientRect(&client);
    const int h = GetRowHeight(row);
    // Takes the rows between the top one and this one to be equally high. With a title row of 28,
    // rows of 28 and top row 5, row 7 starts at 28 + 2 * 28 = 84.
    const int y = GetFixedRowHeight() + (row - top.row) * h;
    if (y > client.bottom) return;
    RECT band {0, y, client.right, y + h};
    InvalidateRect(&band, FALSE);
}

void CVirtualListGrid::ScrollToRow(int row) {
    const int h = GetFixedRowHeight();
    // One title row has the height of a data row here, so it serves as the step. With a height of
    // 28, row 5 gives 4 * 28 - 1 = 111; row 1 would give -1 and is held at 0.
    SetScrollPos(SB_VERT, std::max(0, (row - 1) * h - 1), TRUE);
    SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    if (row > 0) SetSelectedRange(row, 0, row, GetColumnCount() - 1);
    Invalidate();
}

void CVirtualListGrid::OnFixedRowClick(CCellID& cell) {
    // Otherwise the waiting sort would fire after the click and override the order the user just
    // chose.
    DropPendingSort();
    CGridCtrl::OnFixedRowClick(cell);
    // The base sets the sort column only when the click sorts.
    if (GetSortColumn() == cell.col) SortRowsBy(cell.col, GetSortAscending() != 0);
}

// Tries the view's classes first and falls back to building the cells of all rows. Fewer than two
// rows, or no m_onReorder, leaves nothing to do.
void CVirtualListGrid::SortRowsBy(int column, bool ascending) {
    const int rows = GetRowCount() - 1;
    if (rows < 2 || !m_onReorder) return;
    if (m_columnClasses) {
        // Entry 0 stands for the title row, so that classes are indexed by row number. The size is
        // checked again after the call, because the view gets the vector itself and may resize it.
        m_sortClasses.assign(static_cast<std::size_t>(rows) + 1, 0);
        std::vector<std::string> texts;
        if (m_columnClasses(column, m_sortClasses, texts) && m_sortClasses.size() == static_cast<std::size_t>(rows) + 1) {
            OrderByClasses(m_sortClasses, texts, ascending, m_sortOrder);
            // The cached cells belong to the old order and would show under the wrong row number.
            ForgetCells();
            m_onReorder(m_sortOrder);
            Invalidate();
            return;
        }
    }
    std::vector<std::string> keys(static_cast<std::size_t>(rows) + 1);
    for (int r = 1; r <= rows; ++r) {
        // Makes the view supply the row afresh, even the one already cached.
        ForgetCells();
        auto cells = GetRowCells(r);
        // A row without this column keeps an empty key and sorts as the empty text.
        if (column < static_cast<int>(cells.size())) keys[r] = std::move(cells[column].text);
    }
    const std::vector<int> order = OrderByKeys(keys, ascending);
    ForgetCells();
    m_onReorder(order);
    Invalidate();
}

std::vector<int> CVirtualListGrid::OrderByKeys(const std::vector<std::string>& keys, bool ascending) {
    const int rows = keys.empty() ? 0 : static_cast<int>(keys.size()) - 1;
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(rows));
    // Up to this many texts the rows are counted into them; a door column of 100,000
    // rows has four, and sorting its texts took tens of milliseconds.
    constexpr std::size_t kFewTexts = 64;
    // The views point into keys, which outlives the map. Ids are given in order of first
    // appearance.
    std::unordered_map<std::string_view, int> texts;
    std::vector<int> textOf(static_cast<std::size_t>(rows) + 1, 0);
    bool few = true;
    for (int r = 1; r <= rows && few; ++r) {
        auto [it, added] = texts.try_emplace(keys[static_cast<std::size_t>(r)], static_cast<int>(texts.size()));
        textOf[static_cast<std::size_t>(r)] = it->second;
        // The 65th different text ends the counting, and the rows are sorted by comparison
        // instead.
        few = texts.size() <= kFewTexts;
    }
    if (!few) {
        for (int r = 1; r <= rows; ++r) order.push_back(r);
        // Descending swaps the operands rather than reversing the result, so equal rows keep their
        // order both ways.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return ascending ? keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)]
                             : keys[static_cast<std::size_t>(b)] < keys[static_cast<std::size_t>(a)];
        });
        return order;
    }
    // The texts in order, each text's first place in the result, then the rows.
    std::vector<std::pair<std::string_view, int>> sorted(texts.begin(), texts.end());
    std::sort(sorted.begin(), sorted.end(),
              [&](const auto& a, const auto& b) { return ascending ? a.first < b.first : b.first < a.first; });
    // For keys b, a, b in rows 1 to 3, b has id 0 and count 2, a has id 1 and count 1. Ascending,
    // a starts at 0 and b at 1, which gives the order 2, 1, 3.
    std::vector<int> count(texts.size(), 0), start(texts.size(), 0);
    for (int r = 1; r <= rows; ++r) ++count[static_cast<std::size_t>(textOf[static_cast<std::size_t>(r)])];
    int at = 0;
    for (const auto& [text, id] : sorted) {
        start[static_cast<std::size_t>(id)] = at;
        at += count[static_cast<std::size_t>(id)];
    }
    order.assign(static_cast<std::size_t>(rows), 0);
    // Walking the rows upwards while each start moves on is what keeps equal rows in their order.
    for (int r = 1; r <= rows; ++r) order[static_cast<std::size_t>(start[static_cast<std::size_t>(textOf[static_cast<std::size_t>(r)])]++)] = r;
    return order;
}

// A counting sort over at most 256 classes, the range of a byte, so only the class texts are
// compared and not the rows' texts.
void CVirtualListGrid::OrderByClasses(const std::vector<std::uint8_t>& classes, const std::vector<std::string>& texts,
                                      bool ascending, std::vector<int>& order) {
    const std::size_t rows = classes.empty() ? 0 : classes.size() - 1;
    // Each class's place among the texts; equal texts share one, so their rows keep
    // their order among each other as they do in OrderByKeys. A class without a text
    // reads as the empty text.
    std::vector<std::string_view> textOf(256);
    for (std::size_t c = 0; c < texts.size() && c < textOf.size(); ++c) textOf[c] = texts[c];
    std::vector<int> byText(256);
    std::iota(byText.begin(), byText.end(), 0);
    std::stable_sort(byText.begin(), byText.end(), [&](int a, int b) {
        return ascending ? textOf[static_cast<std::size_t>(a)] < textOf[static_cast<std::size_t>(b)]
                         : textOf[static_cast<std::size_t>(b)] < textOf[static_cast<std::size_t>(a)];
    });
    std::vector<int> rank(256, 0);
    for (std::size_t i = 1; i < byText.size(); ++i) {
        const bool same = textOf[static_cast<std::size_t>(byText[i])] == textOf[static_cast<std::size_t>(byText[i - 1])];
        rank[static_cast<std::size_t>(byText[i])] = rank[static_cast<std::size_t>(byText[i - 1])] + (same ? 0 : 1);
    }
    // Counts are stored one place up, so the running sum leaves in start[k] the number of rows
    // ranked below k. For three rows with ranks 1, 2, 1 that makes start[1] = 0 and start[2] = 2,
    // and the order is 1, 3, 2.
    std::vector<int> start(257, 0);
    for (std::size_t r = 1; r <= rows; ++r) ++start[static_cast<std::size_t>(rank[classes[r]]) + 1];
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    // Old contents need no clearing, as the loop below writes all places.
    order.resize(rows);
    for (std::size_t r = 1; r <= rows; ++r)
        order[static_cast<std::size_t>(start[static_cast<std::size_t>(rank[classes[r]])]++)] = static_cast<int>(r);
}

// The latest request replaces the one that waits, but the running timer is not restarted: a steady
// stream of requests would otherwise push the sort off for good.
void CVirtualListGrid::SortRowsByLater(int column, bool ascending) {
    const bool armed = HasPendingSort();
    m_nPendingSortColumn = column;
    m_bPendingSortAscending = ascending;
    if (armed) return;
    // With no window or no timer the sort is done at once, so the request is not lost.
    if (!GetSafeHwnd() || !SetTimer(kSortTimer, kSortPeriodMs, nullptr)) {
        DropPendingSort();
        SortRowsBy(column, ascending);
    }
}

void CVirtualListGrid::DropPendingSort() {
    if (!HasPendingSort()) return;
    m_nPendingSortColumn = -1;
    if (GetSafeHwnd()) KillTimer(kSortTimer);
}

void CVirtualListGrid::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kSortTimer) {
        CGridCtrl::OnTimer(nIDEvent);
        return;
    }
    // Copied first, because DropPendingSort resets the column.
    const int column = m_nPendingSortColumn;
    const bool ascending = m_bPendingSortAscending;
    DropPendingSort();
    // KillTimer does not take back a WM_TIMER already in the queue, so one may arrive after the
    // sort was dropped.
    if (column >= 0) SortRowsBy(column, ascending);
}
