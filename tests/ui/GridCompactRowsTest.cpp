// Rows kept as their texts (SetCompactRows) against ordinary rows: the same work on
// two grids gives the same cells, order, marks and pictures, and only work that
// needs cell objects gives a row its cells.
#include "GridCellCheck.h"
#include "GridCtrl.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

class CTestGrid : public CGridCtrl {
public:
    using CGridCtrl::CGridCtrl;
    using CGridCtrl::AppendRowNumber;
    using CGridCtrl::DeleteNumberedRow;
    using CGridCtrl::OnFixedRowClick;
    using CGridCtrl::SetNumberedRows;
    std::size_t LiveCells() const { return m_cellArena.LiveCount(); }
};

// Short, in-place and heap texts, numbers and GBK.
const char* const kTexts[] = {"", "1", "7", "12", "-3", "粤B12345", "113.264501", "2026-12-19 09:41:25",
                              "fifteen bytes!!", "sixteen bytes!!!", "超速报警车辆", "0", "100"};

int Compare(LPARAM a, LPARAM b, LPARAM) {
    // A compare of the owner's own: by the texts' lengths.
    const auto* ca = reinterpret_cast<CGridCellBase*>(a);
    const auto* cb = reinterpret_cast<CGridCellBase*>(b);
    const std::size_t la = std::string(ca->GetText()).size(), lb = std::string(cb->GetText()).size();
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// What a reader sees of a cell without asking for the cell object.
void ExpectSameLight(CTestGrid& plain, CTestGrid& compact, const std::string& where) {
    ASSERT_EQ(plain.GetRowCount(), compact.GetRowCount()) << where;
    ASSERT_EQ(plain.GetColumnCount(), compact.GetColumnCount()) << where;
    ASSERT_EQ(plain.GetFixedRowCount(), compact.GetFixedRowCount()) << where;
    ASSERT_EQ(plain.GetFixedColumnCount(), compact.GetFixedColumnCount()) << where;
    EXPECT_EQ(plain.GetSortColumn(), compact.GetSortColumn()) << where;
    EXPECT_EQ(plain.GetModified(), compact.GetModified()) << where;
    EXPECT_EQ(plain.GetSelectedCount(), compact.GetSelectedCount()) << where;
    for (int r = 0; r < plain.GetRowCount(); ++r)
        for (int c = 0; c < plain.GetColumnCount(); ++c) {
            ASSERT_EQ(plain.GetItemText(r, c), compact.GetItemText(r, c)) << where << " cell " << r << "," << c;
            ASSERT_EQ(plain.GetItemState(r, c), compact.GetItemState(r, c)) << where << " cell " << r << "," << c;
            ASSERT_EQ(plain.IsCellSelected(r, c), compact.IsCellSelected(r, c)) << where << " cell " << r << "," << c;
        }
    std::map<std::string, std::string> keysPlain, keysCompact;
    for (const auto& [k, v] : plain.GetKeyToRowMap()) keysPlain[std::string(k.view())] = std::string(v.view());
    for (const auto& [k, v] : compact.GetKeyToRowMap()) keysCompact[std::string(k.view())] = std::string(v.view());
    EXPECT_EQ(keysPlain, keysCompact) << where;
}

// Everything, through the cell objects (which a row kept as texts then makes).
void ExpectSameDeep(CTestGrid& plain, CTestGrid& compact, const std::string& where) {
    ExpectSameLight(plain, compact, where);
    for (int r = 0; r < plain.GetRowCount(); ++r)
        for (int c = 0; c < plain.GetColumnCount(); ++c) {
            const std::string at = where + " cell " + std::to_string(r) + "," + std::to_string(c);
            CGridCellBase* a = plain.GetCell(r, c);
            CGridCellBase* b = compact.GetCell(r, c);
            ASSERT_EQ(a == nullptr, b == nullptr) << at;
            if (!a) continue;
            EXPECT_EQ(a->GetRuntimeClass(), b->GetRuntimeClass()) << at;
            EXPECT_STREQ(a->GetText(), b->GetText()) << at;
            EXPECT_EQ(a->GetState(), b->GetState()) << at;
            EXPECT_EQ(a->GetFormat(), b->GetFormat()) << at;
            EXPECT_EQ(a->GetBackClr(), b->GetBackClr()) << at;
            EXPECT_EQ(a->GetTextClr(), b->GetTextClr()) << at;
            EXPECT_EQ(a->GetData(), b->GetData()) << at;
            EXPECT_EQ(a->GetGrid(), &plain) << at;
            EXPECT_EQ(b->GetGrid(), &compact) << at;
        }
    EXPECT_EQ(compact.GetCompactRowCount(), 0) << where;
}

// One random step, the same on both grids; what it was, for the failure message.
std::string Step(std::mt19937& rng, CTestGrid& plain, CTestGrid& compact, bool textOnly) {
    auto pick = [&](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int rows = plain.GetRowCount(), cols = plain.GetColumnCount();
    const int fixedRows = plain.GetFixedRowCount();
    auto both = [&](auto&& f) {
        f(plain);
        f(compact);
    };
    const int kind = textOnly ? (pick(3) == 0 ? 1 + pick(9) : 0) : pick(20);
    const int r = pick(rows), c = pick(cols);
    const char* text = kTexts[pick(static_cast<int>(std::size(kTexts)))];
    switch (kind) {
    case 0: {
        both([&](CTestGrid& g) { g.SetItemText(r, c, text); });
        return "SetItemText " + std::to_string(r) + "," + std::to_string(c) + " " + text;
    }
    case 1: {
        const int n = std::max(0, std::min(40, rows + pick(9) - 3));
        both([&](CTestGrid& g) { g.SetRowCount(n); });
        return "SetRowCount " + std::to_string(n);
    }
    case 2: {
        const int at = pick(2) ? -1 : fixedRows + pick(rows - fixedRows);
        both([&](CTestGrid& g) { g.InsertRow(text, at); });
        return "InsertRow " + std::to_string(at);
    }
    case 3:
        both([&](CTestGrid& g) { g.DeleteRow(r); });
        return "DeleteRow " + std::to_string(r);
    case 4: {
        const bool ascending = pick(2) != 0;
        const int how = pick(2);
        both([&](CTestGrid& g) {
            if (how == 0) g.SortTextItems(c, ascending);
            else g.SortItems(CGridCtrl::pfnCellNumericCompare, c, ascending);
        });
        return "Sort " + std::to_string(c) + (how ? " numeric" : " text");
    }
    case 5: {
        const int keep = pick(2) ? 0 : -1;
        both([&](CTestGrid& g) {
            g.SetNoSortColumn(keep);
            g.SetHeaderSort(TRUE);
            g.SetKeyColumn(cols > 2 ? 2 : -1);
            CCellID head(0, c);
            if (g.GetFixedRowCount() > 0 && g.IsValid(head)) g.OnFixedRowClick(head);
        });
        return "Header click " + std::to_string(c) + " keep " + std::to_string(keep);
    }
    case 6:
        both([&](CTestGrid& g) { g.SetModified(FALSE); });
        return "SetModified(FALSE)";
    case 7:
        both([&](CTestGrid& g) { g.SetModified(FALSE, r, c); });
        return "SetModified(FALSE) " + std::to_string(r) + "," + std::to_string(c);
    case 8: {
        // Column 0 made to show the numbers up to some row, the rest empty; then
        // the grid keeps them through deletions and appends.
        const int end = fixedRows + pick(rows - fixedRows + 1);
        const int del = fixedRows + pick(std::max(1, end - fixedRows));
        const bool append = pick(2) != 0;
        both([&](CTestGrid& g) {
            if (g.GetColumnCount() == 0) return;
            for (int row = fixedRows; row < g.GetRowCount(); ++row)
                g.SetItemText(row, 0, row < end ? std::to_string(row).c_str() : "");
            g.SetNumberedRows(end);
            g.DeleteNumberedRow(del);
            if (append) g.AppendRowNumber(end - 1);
        });
        return "Numbered rows to " + std::to_string(end) + ", delete " + std::to_string(del);
    }
    case 9:
        both([&](CTestGrid& g) { g.SortItems(&Compare, c, TRUE); });
        return "Sort by own compare " + std::to_string(c);
    case 10: {
        const COLORREF colour = RGB(pick(256), 0, 7);
        both([&](CTestGrid& g) { g.SetItemBkColour(r, c, colour); });
        return "SetItemBkColour " + std::to_string(r) + "," + std::to_string(c);
    }
    case 11: {
        const int r2 = pick(rows), c2 = pick(cols);
        both([&](CTestGrid& g) { g.SetSelectedRange(std::min(r, r2), std::min(c, c2), std::max(r, r2), std::max(c, c2)); });
        return "Select " + std::to_string(r) + ".." + std::to_string(r2);
    }
    case 12:
        both([&](CTestGrid& g) { g.SetFocusCell(r, c); });
        return "Focus " + std::to_string(r) + "," + std::to_string(c);
    case 13:
        both([&](CTestGrid& g) {
            if (CGridCellBase* cell = g.GetCell(r, c)) cell->SetText(text);
        });
        return "GetCell()->SetText " + std::to_string(r) + "," + std::to_string(c);
    case 14: {
        const int n = std::max(0, std::min(12, cols + pick(3) - 1));
        both([&](CTestGrid& g) { g.SetColumnCount(n); });
        return "SetColumnCount " + std::to_string(n);
    }
    case 15: {
        const int n = pick(3);
        both([&](CTestGrid& g) { g.SetFixedRowCount(n); });
        return "SetFixedRowCount " + std::to_string(n);
    }
    case 16: {
        const int n = pick(2);
        both([&](CTestGrid& g) { g.SetFixedColumnCount(n); });
        return "SetFixedColumnCount " + std::to_string(n);
    }
    case 17:
        both([&](CTestGrid& g) { g.SetItemFormat(r, c, DT_RIGHT | DT_SINGLELINE); });
        return "SetItemFormat " + std::to_string(r) + "," + std::to_string(c);
    case 18:
        both([&](CTestGrid& g) { g.SetCellType(r, c, RUNTIME_CLASS(CGridCellCheck)); });
        return "SetCellType " + std::to_string(r) + "," + std::to_string(c);
    default:
        both([&](CTestGrid& g) { g.DeleteNonFixedRows(); });
        return "DeleteNonFixedRows";
    }
}

class GridCompactRows : public ::testing::Test {
protected:
    void SetUp() override { EnsureUi(); }
    static void Start(CTestGrid& g, bool compact) {
        g.SetCompactRows(compact);
        g.SetColumnCount(6);
        g.SetRowCount(12);
        g.SetFixedRowCount(1);
    }
};

// Any mix of work, texts alone and everything else: after every step the two
// grids read the same, and at the end every cell object is the same.
TEST_F(GridCompactRows, AnyWorkReadsAsOnOrdinaryRows) {
    struct Case {
        unsigned seed;
        bool textOnly;
        int steps;
    };
    const Case cases[] = {{1, true, 400}, {2, true, 400}, {3, false, 400}, {4, false, 400},
                          {5, false, 600}, {6, false, 600}, {7, true, 800}, {8, false, 800}};
    for (const Case& k : cases) {
        CTestGrid plain, compact;
        Start(plain, false);
        Start(compact, true);
        std::mt19937 rng(k.seed);
        std::string last = "start";
        int mostCompact = 0;
        for (int i = 0; i < k.steps; ++i) {
            last = Step(rng, plain, compact, k.textOnly);
            mostCompact = std::max(mostCompact, compact.GetCompactRowCount());
            ExpectSameLight(plain, compact, "seed " + std::to_string(k.seed) + " step " + std::to_string(i) + " " + last);
            if (HasFatalFailure() || HasFailure()) return;
        }
        EXPECT_GT(mostCompact, 5) << "seed " << k.seed;  // the work did run on rows kept as texts
        EXPECT_EQ(plain.GetCompactRowCount(), 0);
        ExpectSameDeep(plain, compact, "seed " + std::to_string(k.seed) + " at the end");
        if (HasFailure()) return;
    }
}

// What an alarm list does all day (file rows, write and read their texts, sort
// by a column with the index column kept, rebuild the key map, renumber after a
// deletion) leaves every data row without cell objects.
TEST_F(GridCompactRows, TextWorkMakesNoCells) {
    CTestGrid grid;
    Start(grid, true);
    grid.SetNoSortColumn(0);
    grid.SetHeaderSort(TRUE);
    grid.SetKeyColumn(2);
    const std::size_t headerCells = grid.LiveCells();  // header row and the first rows, made before
    grid.SetRowCount(1);
    grid.SetRowCount(301);
    for (int r = 1; r < 301; ++r) {
        grid.SetItemText(r, 0, std::to_string(r).c_str());
        grid.SetItemText(r, 1, std::to_string((r * 37) % 101).c_str());
        grid.SetItemText(r, 2, ("粤B" + std::to_string(10000 + r)).c_str());
        grid.SetItemText(r, 3, "2026-12-19 09:41:25");
    }
    EXPECT_EQ(grid.GetCompactRowCount(), 300);
    for (int col : {1, 2, 3, 1}) {
        CCellID head(0, col);
        grid.OnFixedRowClick(head);
    }
    grid.SortItems(CGridCtrl::pfnCellNumericCompare, 1, TRUE);
    EXPECT_EQ(grid.GetItemText(1, 0), "1");  // the index column stays where it was
    EXPECT_EQ(grid.GetItemText(300, 0), "300");
    EXPECT_LE(std::stoi(grid.GetItemText(1, 1)), std::stoi(grid.GetItemText(2, 1)));
    EXPECT_EQ(grid.GetKeyToRowMap().size(), 300u);
    grid.SetNumberedRows(301);
    grid.DeleteNumberedRow(5);
    EXPECT_EQ(grid.GetItemText(299, 0), "299");
    grid.AutoSizeColumn(2);
    grid.SetModified(FALSE);
    EXPECT_EQ(grid.GetCompactRowCount(), 299);
    EXPECT_LE(grid.LiveCells(), headerCells);
    // A cell asked for gives its row, and only its row, cell objects.
    grid.SetItemBkColour(7, 3, RGB(1, 2, 3));
    EXPECT_EQ(grid.GetCompactRowCount(), 298);
    EXPECT_EQ(grid.GetItemBkColour(7, 3), RGB(1, 2, 3));
    EXPECT_EQ(grid.GetItemText(7, 3), "2026-12-19 09:41:25");
}

// A sort keeps the index column in place: its cells stay where they were,
// whatever kind of row comes to stand beside them, colours and marks included.
TEST_F(GridCompactRows, TheKeptIndexColumnStaysWithItsPlaceThroughSorts) {
    CTestGrid plain, compact;
    for (CTestGrid* g : {&plain, &compact}) {
        Start(*g, g == &compact);
        g->SetNoSortColumn(0);
        g->SetRowCount(21);
        for (int r = 1; r < 21; ++r) {
            g->SetItemText(r, 0, std::to_string(r).c_str());
            g->SetItemText(r, 1, kTexts[r % std::size(kTexts)]);
        }
        g->SetItemBkColour(3, 0, RGB(255, 0, 0));  // a cell of the index column with a colour of its own
        g->SetItemFgColour(8, 1, RGB(0, 0, 255));   // a row with cells that moves
        g->SetModified(FALSE, 5, 0);
    }
    for (bool ascending : {false, true, false}) {
        plain.SortTextItems(1, ascending);
        compact.SortTextItems(1, ascending);
        ExpectSameLight(plain, compact, ascending ? "ascending" : "descending");
    }
    EXPECT_GT(compact.GetCompactRowCount(), 10);
    EXPECT_EQ(compact.GetItemBkColour(3, 0), RGB(255, 0, 0));
    ExpectSameDeep(plain, compact, "after the sorts");
}

// Painted, rows kept as texts look exactly as ordinary rows (and stay kept so).
TEST_F(GridCompactRows, PaintsAsOrdinaryRows) {
    struct Host : CWnd {
    } ownerPlain, ownerCompact;
    CTestGrid plain, compact;
    auto make = [](CWnd& owner, CTestGrid& g, bool isCompact) {
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 300), nullptr, 0));
        g.SetCompactRows(isCompact);
        g.SetColumnCount(5);
        g.SetFixedRowCount(1);
        g.SetFixedColumnCount(1);
        g.SetRowCount(30);
        ASSERT_TRUE(g.Create(CRect(0, 0, 400, 280), &owner, 1001, WS_CHILD | WS_VISIBLE));
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 5; ++c)
                g.SetItemText(r, c, kTexts[(r * 5 + c) % std::size(kTexts)]);
        g.SetItemFgColour(3, 2, RGB(200, 0, 0));  // one row with cells among the others
    };
    make(ownerPlain, plain, false);
    make(ownerCompact, compact, true);
    const int keptBefore = compact.GetCompactRowCount();
    EXPECT_EQ(keptBefore, 28);
    auto picture = [](CTestGrid& g) {
        g.Invalidate();
        g.UpdateWindow();
        CBitmap shot;
        EXPECT_TRUE(g.CaptureClient(shot));
        return shot.GetBits(32, false);
    };
    EXPECT_EQ(picture(plain), picture(compact));
    plain.SetScrollPos32(SB_VERT, 200);
    compact.SetScrollPos32(SB_VERT, 200);
    EXPECT_EQ(picture(plain), picture(compact));
    EXPECT_EQ(compact.GetCompactRowCount(), keptBefore);
    plain.DestroyWindow();
    compact.DestroyWindow();
    ownerPlain.DestroyWindow();
    ownerCompact.DestroyWindow();
}

// A grid whose cells come from a class of its own (virtual mode) is read through
// that class while it lives and never after: its base's destructor runs when the
// class is gone, with its window still standing (an owner deletes its grid in its
// WM_DESTROY) and with a selection and a focus cell.
class CCallbackGrid : public CGridCtrl {
public:
    static int lateReads;
    CCallbackGrid() {
        SetVirtualMode(TRUE);
        SetCallbackFunc(&CCallbackGrid::Read, reinterpret_cast<LPARAM>(this));
    }
    ~CCallbackGrid() override { m_alive = false; }

private:
    static BOOL Read(GRIDDISPINFO* info, LPARAM param) {
        auto* self = reinterpret_cast<CCallbackGrid*>(param);
        if (!self->m_alive) ++lateReads;
        else info->item.strText = "车" + std::to_string(info->item.row);
        return TRUE;
    }
    bool m_alive = true;
};
int CCallbackGrid::lateReads = 0;

TEST_F(GridCompactRows, AGridWithASelectionGoesWithoutReadingItsCells) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    for (const char* mode : {"virtual", "compact", "ordinary"}) {
        SCOPED_TRACE(mode);
        CCallbackGrid::lateReads = 0;
        CGridCtrl* grid = nullptr;
        if (std::string(mode) == "virtual") {
            grid = new CCallbackGrid;
        } else {
            auto* g = new CTestGrid;
            g->SetCompactRows(std::string(mode) == "compact");
            grid = g;
        }
        grid->SetColumnCount(4);
        grid->SetRowCount(30);
        grid->SetFixedRowCount(1);
        if (std::string(mode) != "virtual")
            for (int r = 1; r < 30; ++r) grid->SetItemText(r, 1, ("沪A" + std::to_string(r)).c_str());
        ASSERT_TRUE(grid->Create(CRect(0, 0, 380, 280), &owner, 77, WS_CHILD | WS_VISIBLE));
        grid->UpdateWindow();
        grid->SetFocusCell(3, 1);
        grid->SetSelectedRange(2, 0, 5, 3);
        ASSERT_TRUE(grid->GetSelectedCellRange().IsValid());
        delete grid;  // the window still stands when the cells go
        EXPECT_EQ(CCallbackGrid::lateReads, 0) << "a cell was read through a class that was gone";
    }
    owner.DestroyWindow();
}

}  // namespace
