// The grid's model without a window: storage, rows and columns, selection,
// sorting, virtual mode, clipboard text and save/load.
#include "GridCellCheck.h"
#include "GridCellText.h"
#include "GridCtrl.h"
#include "GridDefaultCell.h"
#include "DC.h"
#include "PageArena.h"
#include "TempFolder.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each test builds its own grid and creates no window for it. The helpers are static and work
// through the grid's public calls only.
class GridModel : public ::testing::Test {
protected:
    void SetUp() override { EnsureUi(); }

    // Does not size the grid: the caller has to make it large enough first. Since it writes with
    // SetItemText, the cells it fills count as modified, and an empty string in the list
    // overwrites what a cell held.
    static void Fill(CGridCtrl& grid, const std::vector<std::vector<std::string>>& rows) {
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) grid.SetItemText(r, c, rows[r][c].c_str());
    }
    // Includes the fixed rows, so expected lists start with the header text.
    static std::vector<std::string> Column(CGridCtrl& grid, int col) {
        std::vector<std::string> out;
        for (int r = 0; r < grid.GetRowCount(); ++r) out.push_back(grid.GetItemText(r, col));
        return out;
    }
    // Binary mode keeps CR LF as written. A file that cannot be opened reads as an empty string.
    static std::string ReadFile(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(GridModel, DefaultCellsCarryFormatReadOnlyStateAndMeasuredSizes) {
    CGridCtrl grid(2, 2, 1, 1);
    CGridDefaultCell* def = grid.GetDefaultCell(FALSE, FALSE);
    EXPECT_EQ(def->GetFormat(), 0x8824u);
    EXPECT_TRUE(def->GetState() & GRIDIS_READONLY);
    // A default cell ignores both setters: the state stays read-only without the selected bit, and
    // the data stays 0.
    def->SetState(GRIDIS_SELECTED);
    def->SetData(42);
    EXPECT_EQ(def->GetState(), GRIDIS_READONLY);
    EXPECT_EQ(def->GetData(), 0);
    EXPECT_GT(def->GetWidth(), 30);
    EXPECT_GT(def->GetHeight(), 10);
    EXPECT_GT(def->GetMargin(), 0u);

    // A fresh cell reports its default cell's attributes and stores no colours.
    CGridCellBase* cell = grid.GetCell(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetMargin(), def->GetMargin());
    // The cell answers CLR_DEFAULT for its colours instead of the default cell's own, whereas
    // margin and font are passed through from the default cell.
    EXPECT_EQ(cell->GetTextClr(), CLR_DEFAULT);
    EXPECT_EQ(cell->GetBackClr(), CLR_DEFAULT);
    EXPECT_EQ(cell->GetFont(), def->GetFont());
    // Masking leaves the other state bits out of the comparison. Cell (0, 1) lies in the fixed
    // row, cell (1, 0) in the fixed column and cell (1, 1) in neither.
    EXPECT_EQ(grid.GetCell(0, 1)->GetState() & (GRIDIS_FIXED | GRIDIS_FIXEDROW), GRIDIS_FIXED | GRIDIS_FIXEDROW);
    EXPECT_EQ(grid.GetCell(1, 0)->GetState() & (GRIDIS_FIXED | GRIDIS_FIXEDCOL), GRIDIS_FIXED | GRIDIS_FIXEDCOL);
    EXPECT_EQ(grid.GetCell(1, 1)->GetState() & GRIDIS_FIXED, 0u);
}

// Each face's sizes are those measured with it, also when a cell took another
// face before or the same face again.
TEST_F(GridModel, DefaultCellsMeasureEachFaceTheyTake) {
    // The structure starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so the name is
    // terminated even when it is cut.
    auto face = [](LONG height, LONG weight, const char* name) {
        LOGFONT lf {};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
        return lf;
    };
    // The first face comes back in fourth place, after a change of height and one of weight, so
    // sizes remembered from an earlier face would show if they were mixed up.
    const LOGFONT faces[] = {face(-11, 400, "Tahoma"), face(-20, 400, "Tahoma"), face(-20, 700, "Tahoma"),
                             face(-11, 400, "Tahoma"), face(-16, 400, "宋体")};
    // Both cells take each face in turn: for the second one the same face was measured just
    // before.
    CGridDefaultCell cell, other;
    for (const LOGFONT& lf : faces) {
        SCOPED_TRACE(std::to_string(lf.lfHeight) + " " + std::to_string(lf.lfWeight) + " " + lf.lfFaceName);
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&lf));
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CBitmap bmp;
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 1, 1));
        dc.SelectObject(&bmp);
        dc.SelectObject(&font);
        // The expected sizes come from the same sample text the cell is measured with: twelve X
        // between two spaces. The height is one and a half text heights in whole numbers, so 13
        // would give 39 / 2 = 19, and the margin is the width of one space.
        const CSize size = dc.GetTextExtent(std::string(" XXXXXXXXXXXX "));
        const UINT margin = static_cast<UINT>(dc.GetTextExtent(std::string(" ")).cx);
        for (CGridDefaultCell* c : {&cell, &other}) {
            c->SetFont(&lf);
            EXPECT_EQ(c->GetWidth(), size.cx);
            EXPECT_EQ(c->GetHeight(), size.cy * 3 / 2);
            EXPECT_EQ(c->GetMargin(), margin);
        }
    }
}

TEST_F(GridModel, OwnFontsGetOneLastingObjectPerDistinctFont) {
    CGridCtrl grid(1, 3);
    // Copied by value, because GetFont returns a pointer to the default cell's own structure.
    LOGFONT a = *grid.GetDefaultCell(FALSE, FALSE)->GetFont();
    LOGFONT b = a;
    b.lfWeight = 700;
    grid.SetItemFont(0, 0, &a);
    grid.SetItemFont(0, 1, &b);
    // Font a is asked for again after b was added, so the lookup has to find the earlier object
    // instead of making a third one.
    grid.SetItemFont(0, 2, &a);
    CFont* fa = grid.GetCell(0, 0)->GetFontObject();
    CFont* fb = grid.GetCell(0, 1)->GetFontObject();
    EXPECT_NE(fa, fb);
    EXPECT_EQ(grid.GetCell(0, 2)->GetFontObject(), fa);  // an earlier pointer stays good
    LOGFONT check{};
    ASSERT_TRUE(fa->GetLogFont(&check));
    EXPECT_EQ(check.lfWeight, a.lfWeight);
    // A null font takes the cell's own font away and puts it back on the default.
    grid.SetItemFont(0, 1, nullptr);
    EXPECT_TRUE(grid.GetCell(0, 1)->IsDefaultFont());
}

TEST_F(GridModel, CountsInsertAndDeleteKeepCellsInPlace) {
    CGridCtrl grid(3, 2, 1, 0);
    Fill(grid, {{"H0", "H1"}, {"a", "b"}, {"c", "d"}});
    // The rows H0, a, c become H0, a, x, c: the new row takes index 2 and the old one moves down.
    EXPECT_EQ(grid.InsertRow("x", 2), 2);
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"H0", "a", "x", "c"}));
    EXPECT_EQ(grid.InsertRow("y", 4), -1);  // the index equal to the count is refused
    // Without an index the row is appended. There are four rows now, so it gets index 4, the very
    // index that was refused when given outright.
    EXPECT_EQ(grid.InsertRow("y"), 4);
    EXPECT_EQ(grid.InsertColumn("H2", DT_CENTER, 1), 1);
    EXPECT_EQ(grid.GetItemText(0, 1), "H2");
    // The new column 1 pushed "b" from column 1 to column 2; deleting that column below brings it
    // back.
    EXPECT_EQ(grid.GetItemText(1, 2), "b");
    // Columns differ from rows here: an index equal to the count is accepted and appends.
    EXPECT_EQ(grid.InsertColumn("last", DT_CENTER, grid.GetColumnCount()), 3);  // appends
    EXPECT_TRUE(grid.DeleteRow(2));
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"H0", "a", "c", "y"}));
    EXPECT_TRUE(grid.DeleteColumn(1));
    EXPECT_EQ(grid.GetItemText(1, 1), "b");
    EXPECT_FALSE(grid.DeleteRow(10));
    // Only the one fixed row is left. DeleteAllItems then takes that too, and the columns with it.
    EXPECT_TRUE(grid.DeleteNonFixedRows());
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_TRUE(grid.DeleteAllItems());
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);

    CGridCtrl more(1, 1, 3, 2);  // more fixed rows than rows raises the row count
    EXPECT_EQ(more.GetRowCount(), 3);
    EXPECT_EQ(more.GetColumnCount(), 2);
    // A row that does not exist has height -1, and a negative width is refused.
    EXPECT_EQ(more.GetRowHeight(-1), -1);
    EXPECT_FALSE(more.SetColumnWidth(0, -5));
}

// The grid's total height is kept as rows come, go, move and change height: it is
// always the sum of the row heights.
TEST_F(GridModel, TotalHeightIsTheSumOfTheRowsThroughEveryChange) {
    CGridCtrl grid(6, 3, 1, 0);
    // A fixed seed makes every run take the same steps, so the step number in a failure message is
    // enough to get back to it.
    std::uint32_t seed = 99;
    auto next = [&seed](std::uint32_t n) {
        // The low bits of such a generator repeat quickly, so they are shifted out before the
        // remainder is taken. n must not be 0.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 2000; ++step) {
        const int rows = grid.GetRowCount();
        // With no rows this still gives 0, an index that does not exist then, so the calls below
        // are also tried on an empty grid.
        auto anyRow = [&] { return static_cast<int>(next(static_cast<std::uint32_t>(std::max(rows, 1)))); };
        switch (next(10)) {
        case 0: grid.SetRowCount(static_cast<int>(next(40))); break;
        // Inserts at 1 to rows - 1, so with five rows at 1 to 4, which keeps row 0 on top. With
        // one row or none, -1 appends.
        case 1: grid.InsertRow("new", rows > 1 ? 1 + static_cast<int>(next(static_cast<std::uint32_t>(rows - 1))) : -1); break;
        case 2: grid.InsertRow("end"); break;
        case 3: case 4: grid.DeleteRow(anyRow()); break;
        case 5: grid.SetRowHeight(anyRow(), static_cast<int>(next(60))); break;
        case 6:
            grid.SetItemText(anyRow(), 1, next(2) ? "one line" : "two\r\nlines");
            // Picks a row anew, so the row sized here is often not the one that just got its text.
            grid.AutoSizeRow(anyRow());
            break;
        case 7:
            // Fresh numbers each time, so that the sort has rows of different heights to move.
            for (int r = 1; r < rows; ++r) grid.SetItemText(r, 2, std::to_string(next(100)).c_str());
            grid.SortItems(2, next(2) == 0);
            break;
        case 8: grid.SetFixedRowCount(static_cast<int>(next(3))); break;
        default:
            // Reached in about one step of 200. Emptying the grid takes its columns away as well,
            // so they are set again for the steps that write to columns 1 and 2.
            if (next(20) == 0) {
                grid.DeleteAllItems();
                grid.SetColumnCount(3);
            }
            break;
        }
        // The sum is built anew from the single rows after each step and compared with the total
        // the grid reports, so an error shows at the step that caused it.
        long sum = 0;
        for (int r = 0; r < grid.GetRowCount(); ++r) sum += grid.GetRowHeight(r);
        ASSERT_EQ(grid.GetVirtualHeight(), sum) << "step " << step;
    }
}

// A kind of cell that keeps the place the grid gives it.
class CPlacedCell : public CGridCellBase {
    // Provides the run-time class that SetCellType creates the cell from; this needs a constructor
    // without arguments.
    DECLARE_DYNCREATE(CPlacedCell)

public:
    // A null text is stored as an empty one, so GetText has a string to return in every case.
    void SetText(LPCTSTR szText) override { m_text = szText ? szText : ""; }
    void SetImage(int) override {}
    void SetData(LPARAM) override {}
    void SetFormat(DWORD nFormat) override { m_format = nFormat; }
    void SetTextClr(COLORREF) override {}
    void SetBackClr(COLORREF) override {}
    void SetFont(const LOGFONT*) override {}
    void SetMargin(UINT) override {}
    void SetGrid(CGridCtrl* pGrid) override { m_grid = pGrid; }
    // Only remembers what it is told. The cell cannot find out by itself that it moved, so the
    // grid has to call this after each insert, delete or sort that shifts it.
    void SetCoords(int nRow, int nCol) override {
        row = nRow;
        col = nCol;
    }
    // The pointer is good until the next SetText or the end of the cell.
    LPCTSTR GetText() const override { return m_text.c_str(); }
    int GetImage() const override { return -1; }
    LPARAM GetData() const override { return 0; }
    DWORD GetFormat() const override { return m_format; }
    COLORREF GetTextClr() const override { return CLR_DEFAULT; }
    COLORREF GetBackClr() const override { return CLR_DEFAULT; }
    LOGFONT* GetFont() const override { return nullptr; }
    CFont* GetFontObject() const override { return nullptr; }
    CGridCtrl* GetGrid() const override { return m_grid; }
    CWnd* GetEditWnd() const override { return nullptr; }
    UINT GetMargin() const override { return 0; }
    BOOL IsDefaultFont() const override { return TRUE; }
    BOOL IsEditing() const override { return FALSE; }

    // No real place is negative, so a cell the grid forgot to tell fails the comparison in the
    // test.
    int row = -1, col = -1;

private:
    std::string m_text;
    DWORD m_format = 0;
    // Not owned; the grid owns the cell, not the other way round.
    CGridCtrl* m_grid = nullptr;
};
IMPLEMENT_DYNCREATE(CPlacedCell, CGridCellBase)

// Rows and columns inserted, deleted and sorted, with cells of a kind that keeps
// its place among the ordinary ones (which keep none): every such cell knows where
// it stands, also after others of its kind were replaced or deleted.
TEST_F(GridModel, CellsThatKeepTheirPlaceAreToldWhereTheyMoved) {
    CGridCtrl grid(12, 4, 1, 0);
    grid.SetNoSortColumn(0);
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int placedSeen = 0;
    for (int step = 0; step < 1500; ++step) {
        const int rows = grid.GetRowCount(), cols = grid.GetColumnCount();
        // Gives 1 to rows - 1 and so leaves the header row alone. Rows are deleted only while
        // there are more than three, so there are at least two data rows to choose from.
        auto dataRow = [&] { return 1 + static_cast<int>(next(static_cast<std::uint32_t>(rows - 1))); };
        switch (next(9)) {
        case 0: case 1:
            // Header cells are chosen too. Two times in three the cell becomes a placed one,
            // otherwise an ordinary one, so placed cells also vanish by being replaced.
            grid.SetCellType(static_cast<int>(next(static_cast<std::uint32_t>(rows))),
                             static_cast<int>(next(static_cast<std::uint32_t>(cols))),
                             next(3) ? RUNTIME_CLASS(CPlacedCell) : RUNTIME_CLASS(CGridCell));
            break;
        case 2: if (rows > 2) grid.InsertRow("in", dataRow()); break;
        case 3: if (rows < 30) grid.InsertRow("end"); break;
        case 4: if (rows > 3) grid.DeleteRow(dataRow()); break;
        case 5: if (cols < 7) grid.InsertColumn("col", DT_CENTER, static_cast<int>(next(static_cast<std::uint32_t>(cols)))); break;
        case 6: if (cols > 2) grid.DeleteColumn(static_cast<int>(next(static_cast<std::uint32_t>(cols)))); break;
        default: {
            const int key = static_cast<int>(next(static_cast<std::uint32_t>(cols)));
            for (int r = 1; r < rows; ++r) grid.SetItemText(r, key, std::to_string(next(50)).c_str());
            // With column 0 kept, its cells stay where they are while the rest of the row moves;
            // with -1 the whole row moves. Placed cells have to be right in both cases.
            grid.SetNoSortColumn(next(2) ? 0 : -1);
            grid.SortItems(key, next(2) == 0);
            break;
        }
        }
        for (int r = 0; r < grid.GetRowCount(); ++r)
            for (int c = 0; c < grid.GetColumnCount(); ++c)
                if (const auto* cell = dynamic_cast<const CPlacedCell*>(grid.GetCell(r, c))) {
                    // Ordinary cells fail the cast and are skipped, as they keep no place to
                    // compare.
                    ++placedSeen;
                    ASSERT_EQ(cell->row, r) << "step " << step << " column " << c;
                    ASSERT_EQ(cell->col, c) << "step " << step << " row " << r;
                }
    }
    // Makes sure that placed cells really turned up; with hardly any of them the checks above
    // would pass without proving much.
    EXPECT_GT(placedSeen, 2000);
}

// A cell that counts the live ones of its kind, to see every cell destroyed
// however the grid gives it back.
class CCountedCell : public CGridCell {
    // Needed for SetDefaultCellType and SetCellType, which make cells from the run-time class.
    DECLARE_DYNCREATE(CCountedCell)

public:
    // Constructor and destructor keep the count in balance. A cell destroyed twice or not at all
    // leaves a total other than the expected one.
    CCountedCell() { ++live; }
    ~CCountedCell() override { --live; }
    static int live;
};
int CCountedCell::live = 0;
IMPLEMENT_DYNCREATE(CCountedCell, CGridCell)

// A grid whose CreateCell makes some cells itself, on the heap, as a derived grid may.
class CMixedGrid : public CGridCtrl {
public:
    // Only column 1 is made here with new; the other columns come from the base class. The cell
    // made here has to be given its grid by hand. The caller takes it over and must free it in a
    // different way from the arena's cells.
    CGridCellBase* CreateCell(int nRow, int nCol) override {
        if (nCol != 1) return CGridCtrl::CreateCell(nRow, nCol);
        auto* pCell = new CCountedCell;
        pCell->SetGrid(this);
        return pCell;
    }
};

TEST_F(GridModel, CellsLiveInTheGridsArenaAndEveryOneIsDestroyed) {
    {
        CGridCtrl grid;
        ASSERT_TRUE(grid.SetDefaultCellType(RUNTIME_CLASS(CCountedCell)));
        // Rows without columns hold no cells yet. The cells appear with the column count: 200 * 30
        // = 6000.
        grid.SetRowCount(200);
        grid.SetColumnCount(30);
        EXPECT_EQ(CCountedCell::live, 6000);
        // FromPointer gives null for memory that is not in an arena, so anything else shows that
        // the cell lives in one.
        EXPECT_NE(CPageArena::FromPointer(grid.GetCell(199, 29)), nullptr);
        grid.SetItemText(5, 5, "kept");
        grid.SetItemFgColour(5, 5, RGB(1, 2, 3));
        // A replaced cell goes back to the arena and its successor comes from it.
        ASSERT_TRUE(grid.SetCellType(5, 5, RUNTIME_CLASS(CGridCellCheck)));
        // The check cell that took over (5, 5) is of another kind and is not counted, which leaves
        // 5999. Text and colour were carried over to it.
        EXPECT_EQ(CCountedCell::live, 5999);
        EXPECT_NE(CPageArena::FromPointer(grid.GetCell(5, 5)), nullptr);
        EXPECT_EQ(grid.GetItemText(5, 5), "kept");
        EXPECT_EQ(grid.GetItemFgColour(5, 5), RGB(1, 2, 3));
        EXPECT_TRUE(grid.DeleteRow(0));
        EXPECT_TRUE(grid.DeleteColumn(0));
        // The row took 30 cells with it and the column one from each of the 199 rows left: 5999 -
        // 30 - 199 = 5770. The check cell moved from (5, 5) to (4, 4).
        EXPECT_EQ(CCountedCell::live, 5999 - 30 - 199);
        grid.SetRowCount(100);
        EXPECT_EQ(grid.GetItemText(4, 4), "kept");
        // 100 rows of 29 columns make 2900 cells, of which one is the check cell.
        EXPECT_EQ(CCountedCell::live, 100 * 29 - 1);  // the check cell is not counted
        EXPECT_TRUE(grid.InsertRow("new", 1) == 1);
        // The new row adds 29 counted cells and pushes the check cell down from row 4 to row 5.
        EXPECT_EQ(CCountedCell::live, 101 * 29 - 1);
        EXPECT_EQ(grid.GetItemText(5, 4), "kept");
        // Emptied and filled again, the grid starts a new arena.
        EXPECT_TRUE(grid.DeleteAllItems());
        EXPECT_EQ(CCountedCell::live, 0);
        grid.SetRowCount(3);
        grid.SetColumnCount(3);
        EXPECT_EQ(CCountedCell::live, 9);
        grid.SetItemText(2, 2, "again");
        EXPECT_EQ(grid.GetItemText(2, 2), "again");
    }
    // The grid went out of scope with nine cells in it, so this checks its destructor.
    EXPECT_EQ(CCountedCell::live, 0);

    {
        // Cells of a derived grid's own making sit beside the arena's.
        CMixedGrid grid;
        ASSERT_TRUE(grid.SetDefaultCellType(RUNTIME_CLASS(CCountedCell)));
        grid.SetRowCount(50);
        grid.SetColumnCount(3);
        // 50 * 3 = 150: the cells of column 1 come from the derived grid and the others from the
        // arena, but all are of the counted kind.
        EXPECT_EQ(CCountedCell::live, 150);
        EXPECT_EQ(CPageArena::FromPointer(grid.GetCell(1, 1)), nullptr);
        EXPECT_NE(CPageArena::FromPointer(grid.GetCell(1, 2)), nullptr);
        EXPECT_TRUE(grid.DeleteRow(3));
        // The deleted row held one heap cell and two arena cells, and each of them has to be
        // destroyed in its own way.
        EXPECT_EQ(CCountedCell::live, 147);
    }
    EXPECT_EQ(CCountedCell::live, 0);

    // A cell made outside a grid lives on the heap and is deleted as usual.
    auto loose = std::make_unique<CGridCell>();
    EXPECT_EQ(CPageArena::FromPointer(loose.get()), nullptr);
    loose->SetText("loose");
    EXPECT_STREQ(loose->GetText(), "loose");
}

TEST(GridCellText, KeepsTextsOfEveryLengthInPlaceOrOnTheHeap) {
    CGridCellText text;
    EXPECT_STREQ(text.c_str(), "");
    std::string previous;
    // Every length up to well past the 15 bytes kept in place, each replacing the one before.
    for (std::size_t length : {0, 1, 7, 8, 14, 15, 16, 17, 40, 15, 3, 100, 0, 16}) {
        std::string value;
        // The letters depend on the length as well as the position, so remains of the previous
        // text would show: length 3 gives "def", length 7 starts with "h".
        for (std::size_t i = 0; i < length; ++i) value += static_cast<char>('a' + (i + length) % 26);
        text.Assign(value.c_str());
        EXPECT_EQ(text.c_str(), value) << "after " << previous.size() << " bytes";
        EXPECT_EQ(text.IsInPlace(), length <= 15) << length;
        previous = value;
    }
    // Its own text, in place or on the heap, assigned to itself.
    ASSERT_FALSE(text.IsInPlace());
    // The source is the very buffer that gets replaced, so it must not be given up before it has
    // been copied.
    text.Assign(text.c_str());
    EXPECT_EQ(text.c_str(), previous);
    text.Assign("粤B12345");
    // Source and target overlap here. The first character takes two bytes, so the text from byte 2
    // on is "B12345".
    text.Assign(text.c_str() + 2);
    EXPECT_STREQ(text.c_str(), "B12345");
    // Null counts as an empty text.
    text.Assign(nullptr);
    EXPECT_STREQ(text.c_str(), "");
    text.Assign("a text of more than fifteen bytes");
    // A longer text is set first so that Clear has a heap text to give up; afterwards the empty
    // text is in place again.
    text.Clear();
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_TRUE(text.IsInPlace());
}

TEST_F(GridModel, RarelySetAttributesReadBackAndReturnToTheirDefaults) {
    CGridCtrl grid(2, 2, 1, 0);
    CGridCellBase* cell = grid.GetCell(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetImage(), -1);
    EXPECT_EQ(cell->GetData(), 0);
    EXPECT_TRUE(cell->IsDefaultFont());
    EXPECT_FALSE(cell->IsEditing());
    EXPECT_EQ(cell->GetEditWnd(), nullptr);

    LOGFONT lf{};
    lf.lfHeight = -17;
    cell->SetImage(3);
    cell->SetData(-9);
    cell->SetTextClr(RGB(9, 8, 7));
    cell->SetBackClr(RGB(1, 1, 1));
    cell->SetMargin(11);
    cell->SetFont(&lf);
    EXPECT_EQ(cell->GetImage(), 3);
    EXPECT_EQ(cell->GetData(), -9);
    EXPECT_EQ(cell->GetTextClr(), RGB(9, 8, 7));
    EXPECT_EQ(cell->GetBackClr(), RGB(1, 1, 1));
    EXPECT_EQ(cell->GetMargin(), 11u);
    EXPECT_FALSE(cell->IsDefaultFont());
    EXPECT_EQ(cell->GetFont()->lfHeight, -17);

    CGridCell copy;
    // Assigned through the base class, as code that knows only CGridCellBase would do it. The data
    // and the font must arrive although the copy belongs to no grid.
    static_cast<CGridCellBase&>(copy) = *cell;
    EXPECT_EQ(copy.GetData(), -9);
    EXPECT_EQ(copy.GetFont()->lfHeight, -17);

    // Each attribute is set back by passing the value that stands for unset. The margin and font
    // then come from the default cell again.
    cell->SetImage(-1);
    cell->SetData(0);
    cell->SetTextClr(CLR_DEFAULT);
    cell->SetMargin(static_cast<UINT>(-1));
    cell->SetFont(nullptr);
    EXPECT_EQ(cell->GetImage(), -1);
    EXPECT_EQ(cell->GetData(), 0);
    EXPECT_EQ(cell->GetTextClr(), CLR_DEFAULT);
    EXPECT_EQ(cell->GetMargin(), grid.GetDefaultCell(FALSE, FALSE)->GetMargin());
    EXPECT_EQ(cell->GetFont(), grid.GetDefaultCell(FALSE, FALSE)->GetFont());

    // The background colour was not set back above, so Reset still has something to clear besides
    // the text.
    cell->Reset();
    EXPECT_EQ(cell->GetBackClr(), CLR_DEFAULT);
    EXPECT_STREQ(cell->GetText(), "");
}

TEST_F(GridModel, ItemAttributesAndModifiedMarks) {
    CGridCtrl grid(3, 3, 1, 0);
    EXPECT_TRUE(grid.SetItemText(1, 1, "v"));
    EXPECT_TRUE(grid.GetModified(1, 1));
    // Reading outside the grid gives an empty text instead of failing.
    EXPECT_EQ(grid.GetItemText(9, 9), "");
    grid.SetItemData(1, 2, 77);
    EXPECT_EQ(grid.GetItemData(1, 2), 77);
    grid.SetItemBkColour(2, 2, RGB(1, 2, 3));
    EXPECT_EQ(grid.GetItemBkColour(2, 2), RGB(1, 2, 3));
    // Without a cell given, the marks of the whole grid are cleared. Only what SetItem writes
    // afterwards can be found as modified below.
    grid.SetModified(FALSE);
    EXPECT_FALSE(grid.GetModified(1, 1));

    GRIDITEM item{};
    item.row = 2;
    item.col = 0;
    // The mask says which fields SetItem takes; the others in the structure are left unused.
    // GetItem reads by the same rule, so the state has to be asked for as well.
    item.mask = GRIDIF_TEXT | GRIDIF_PARAM;
    item.strText = "set";
    item.lParam = 5;
    EXPECT_TRUE(grid.SetItem(&item));
    GRIDITEM read{};
    read.row = 2;
    read.col = 0;
    read.mask = GRIDIF_TEXT | GRIDIF_PARAM | GRIDIF_STATE;
    EXPECT_TRUE(grid.GetItem(&read));
    EXPECT_EQ(read.strText, "set");
    EXPECT_EQ(read.lParam, 5);
    EXPECT_TRUE(read.nState & GRIDIS_MODIFIED);

    // GRIDNI_MODIFIED finds the 0x80 bit; a direction with no state flag finds nothing.
    CCellID start(0, 0);
    // Cell (2, 0) is the only one modified since the marks were cleared, so both searches for
    // modified cells end there.
    EXPECT_EQ(grid.GetNextItem(start, GRIDNI_ALL | GRIDNI_MODIFIED), CCellID(2, 0));
    EXPECT_EQ(grid.GetNextItem(start, GRIDNI_BELOW), CCellID(-1, -1));
    EXPECT_EQ(grid.GetNextItem(start, GRIDNI_BELOW | GRIDNI_MODIFIED), CCellID(2, 0));
}

TEST_F(GridModel, SelectionKeysStayUniqueBeyond65535Rows) {
    CGridCtrl grid;
    grid.SetVirtualMode(TRUE);  // no cells are stored, so a large grid is cheap
    grid.SetRowCount(70000);
    grid.SetColumnCount(2);
    grid.SetItemState(0, 1, GRIDIS_SELECTED);
    // In a key with only 16 bits for the row, 65536 would wrap to 0 and meet the cell selected
    // above: the count would be 1, and clearing the one would clear the other.
    grid.SetItemState(65536, 1, GRIDIS_SELECTED);
    EXPECT_EQ(grid.GetSelectedCount(), 2);
    EXPECT_TRUE(grid.IsCellSelected(65536, 1));
    grid.SetItemState(0, 1, 0);
    EXPECT_TRUE(grid.IsCellSelected(65536, 1));
    EXPECT_FALSE(grid.IsCellSelected(0, 1));
}

TEST_F(GridModel, SelectedRangesAndListModeColumnText) {
    CGridCtrl grid(5, 3, 1, 1);
    Fill(grid, {{"", "A", "B"}, {"1", "a1", "b1"}, {"2", "a2", "b2"}, {"3", "a3", "b3"}, {"4", "a4", "b4"}});
    grid.SetSelectedRange(0, 0, 2, 2);  // bounds in the fixed area are raised
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(1, 1, 2, 2));
    EXPECT_FALSE(grid.IsCellSelected(0, 0));
    grid.SetSelectedRange(3, 1, 4, 1);
    EXPECT_EQ(grid.GetSelectedCount(), 2);
    grid.ResetSelectedRange();
    // An empty selection is a range turned inside out: the minimum is the row and column count, 5
    // and 3, and the maximum is -1.
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(5, 3, -1, -1));

    std::vector<std::string> texts;
    grid.SetItemState(1, 1, GRIDIS_SELECTED);
    EXPECT_EQ(grid.GetSelectedColumnText(1, texts), 0);  // one cell of three columns: not a row selection
    // Column 0 is fixed, so the range begins at column 1. Having columns 1 and 2 selected is
    // enough for rows 2 and 3 to count as selected rows.
    grid.SetSelectedRange(2, 0, 3, 2);
    EXPECT_EQ(grid.GetSelectedColumnText(2, texts), 2);
    EXPECT_EQ(texts, (std::vector<std::string>{"b2", "b3"}));
    // A column that does not exist gives no texts.
    EXPECT_EQ(grid.GetSelectedColumnText(5, texts), 0);
}

TEST_F(GridModel, SortsTextInGbkByteOrderNumbersAndCustomCompares) {
    CGridCtrl grid(5, 2, 1, 0);
    Fill(grid, {{"name", "n"}, {"b", "10"}, {"中", "9"}, {"B", "100"}, {"a", "-1"}});
    EXPECT_TRUE(grid.SortTextItems(0, TRUE));
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"name", "B", "a", "b", "中"}));  // bytes: 'B' < 'a' < 0xD6
    EXPECT_EQ(grid.GetSortColumn(), 0);
    EXPECT_TRUE(grid.SortItems(CGridCtrl::pfnCellNumericCompare, 1, FALSE));
    // As texts, "9" would come first in descending order; compared as numbers, 100 does.
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"n", "100", "10", "9", "-1"}));
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"name", "B", "b", "中", "a"}));  // whole rows moved

    // The compare function receives the two cells as LPARAM values and has to cast them back; only
    // the sign of its answer counts.
    grid.SetCompareFunction([](LPARAM a, LPARAM b, LPARAM) {
        // By text length, then nothing: equal lengths are left where they are.
        const auto la = std::string(reinterpret_cast<CGridCellBase*>(a)->GetText()).size();
        const auto lb = std::string(reinterpret_cast<CGridCellBase*>(b)->GetText()).size();
        return la < lb ? -1 : (la > lb ? 1 : 0);
    });
    EXPECT_TRUE(grid.SortItems(1, TRUE));
    // "100" is the one longest text, so it must come last. "10" and "-1" tie in length, so the
    // rows above are not checked.
    EXPECT_EQ(grid.GetItemText(4, 1), "100");

    EXPECT_FALSE(grid.SortItems(5, TRUE));  // beyond the last column
    CGridCtrl one(2, 1, 1, 0);
    EXPECT_FALSE(one.SortItems(0, TRUE));  // one data row: nothing to sort
}

// The grid's side of the "own compare" case; byLength below has to give the same answer for the
// same texts.
int CompareByLength(LPARAM a, LPARAM b, LPARAM) {
    const auto la = std::strlen(reinterpret_cast<CGridCellBase*>(a)->GetText());
    const auto lb = std::strlen(reinterpret_cast<CGridCellBase*>(b)->GetText());
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// The row-by-row quicksort the grid has always had (middle pivot, rows exchanged
// as found, a kept index column left in place), on texts: the reference for the
// order of every row, equal keys included.
using TextCompare = int (*)(const std::string&, const std::string&);
// Sorts rows low to high, both included. Columns before firstCol stay where they are, even when
// col is one of them.
void ReferenceSort(std::vector<std::vector<std::string>>& rows, int col, bool asc, int firstCol, int low, int high,
                   TextCompare cmp) {
    while (low < high) {
        int lo = low, hi = high;
        // A copy, because the exchanges below can move the pivot row.
        const std::string pivot = rows[(low + high) / 2][col];
        while (lo <= hi) {
            if (asc) {
                while (lo < high && cmp(rows[lo][col], pivot) < 0) ++lo;
                while (hi > low && cmp(rows[hi][col], pivot) > 0) --hi;
            } else {
                while (lo < high && cmp(rows[lo][col], pivot) > 0) ++lo;
                while (hi > low && cmp(rows[hi][col], pivot) < 0) --hi;
            }
            if (lo <= hi) {
                // Rows with equal keys are not exchanged, though both ends still step on. This
                // decides where tied rows end up, so the expected order depends on it.
                if (cmp(rows[lo][col], rows[hi][col]) != 0)
                    for (int c = firstCol; c < static_cast<int>(rows[lo].size()); ++c) std::swap(rows[lo][c], rows[hi][c]);
                ++lo;
                --hi;
            }
        }
        // Recurses into the shorter part and goes on with the longer one in the loop, so the depth
        // grows only with the logarithm of the row count.
        if (hi - low < high - lo) {
            if (low < hi) ReferenceSort(rows, col, asc, firstCol, low, hi, cmp);
            low = lo;
        } else {
            if (lo < high) ReferenceSort(rows, col, asc, firstCol, lo, high, cmp);
            high = hi;
        }
    }
}

TEST_F(GridModel, SortedRowsComeInTheOrderOfTheRowByRowQuicksort) {
    // Few distinct keys, so most rows tie; texts sharing their first eight bytes,
    // shorter and longer than eight, Chinese among them.
    const std::vector<std::string> texts = {"vehicle-0001x", "vehicle-0001", "vehicle-0001y", "粤B12345678", "粤B1234",
                                            "b", "", "B", "vehicle-", "粤B12345679", "zz"};
    // "7" and "007" are the same number, and "x" reads as 0, so rows can tie here although their
    // texts differ.
    const std::vector<std::string> numbers = {"10", "-3", "7", "007", "x", "10", "0", "-30"};
    std::vector<std::vector<std::string>> rows = {{"#", "text", "number", "id"}};
    unsigned seed = 7;
    for (int r = 1; r <= 3000; ++r) {
        // Unsigned overflow wraps, so every run builds the same rows. Text and number are picked
        // from different bits to keep them from going hand in hand.
        seed = seed * 1103515245u + 12345u;
        // Eleven texts over 3000 rows give about 270 rows to each. The id in the last column tells
        // tied rows apart, also when the index column does not move.
        rows.push_back({std::to_string(r), texts[(seed >> 8) % texts.size()], numbers[(seed >> 20) % numbers.size()],
                        "id" + std::to_string(r)});
    }
    const TextCompare byText = [](const std::string& a, const std::string& b) {
        const int r = std::strcmp(a.c_str(), b.c_str());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    };
    const TextCompare byNumber = [](const std::string& a, const std::string& b) {
        const long x = std::atol(a.c_str()), y = std::atol(b.c_str());
        return x < y ? -1 : (x == y ? 0 : 1);
    };
    const TextCompare byLength = [](const std::string& a, const std::string& b) {
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    };
    // Pairs a compare function of the grid with its counterpart on plain strings. Both have to
    // agree on every pair of texts, or the two sorts part ways. A noSortColumn of -1 keeps no
    // column in place.
    struct Case {
        const char* name;
        int col;
        bool asc;
        int noSortColumn;
        PFNLVCOMPARE compare;
        TextCompare reference;
    };
    const Case cases[] = {
        {"text ascending", 1, true, -1, CGridCtrl::pfnCellTextCompare, byText},
        {"text descending", 1, false, -1, CGridCtrl::pfnCellTextCompare, byText},
        {"numbers ascending", 2, true, -1, CGridCtrl::pfnCellNumericCompare, byNumber},
        {"numbers descending", 2, false, -1, CGridCtrl::pfnCellNumericCompare, byNumber},
        {"own compare", 1, true, -1, CompareByLength, byLength},
        {"index column kept", 1, true, 0, CGridCtrl::pfnCellTextCompare, byText},
        {"by the kept index column itself", 0, false, 0, CGridCtrl::pfnCellTextCompare, byText},
    };
    for (const Case& c : cases) {
        // Each case starts from a grid in the original order, because the result for tied rows
        // depends on where they stood before.
        CGridCtrl grid(static_cast<int>(rows.size()), 4, 1, 0);
        Fill(grid, rows);
        grid.SetNoSortColumn(c.noSortColumn);
        ASSERT_TRUE(grid.SortItems(c.compare, c.col, c.asc)) << c.name;
        auto expected = rows;
        // Starts at row 1 to leave the header out. When column 0 is kept, exchanges begin at
        // column 1.
        ReferenceSort(expected, c.col, c.asc, c.noSortColumn == 0 ? 1 : 0, 1, static_cast<int>(rows.size()) - 1,
                      c.reference);
        // All columns are compared, the id among them, so a wrong order among tied rows is noticed
        // too.
        for (int col = 0; col < 4; ++col) {
            std::vector<std::string> want;
            for (const auto& row : expected) want.push_back(row[col]);
            EXPECT_EQ(Column(grid, col), want) << c.name << ", column " << col;
        }
    }
}

TEST_F(GridModel, HeaderClicksToggleOrderKeepIndexColumnAndRebuildKeyMap) {
    CGridCtrl grid(4, 3, 1, 0);
    Fill(grid, {{"#", "name", "key"}, {"1", "c", "K3"}, {"2", "a", "K1"}, {"3", "b", "K2"}});
    grid.SetHeaderSort(TRUE);
    grid.SetNoSortColumn(0);
    // From now on a sort also rebuilds the map from the texts of column 2 to the rows.
    grid.SetKeyColumn(2);
    CCellID header(0, 1);
    grid.OnFixedRowClick(header);
    EXPECT_TRUE(grid.GetSortAscending());
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"name", "a", "b", "c"}));
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"#", "1", "2", "3"}));  // the index stays
    // "K1" belongs to "a", which the sort put in row 1, where the kept index also reads 1.
    EXPECT_EQ(grid.GetKeyToRowMap().at("K1"), "1");
    EXPECT_EQ(grid.GetKeyToRowMap().at("K3"), "3");
    // A second click on the same header turns the order round, and "K3" goes from row 3 to row 1.
    grid.OnFixedRowClick(header);
    EXPECT_FALSE(grid.GetSortAscending());
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"name", "c", "b", "a"}));
    EXPECT_EQ(grid.GetKeyToRowMap().at("K3"), "1");

    // The no-sort column sorts nothing but the key map is still rebuilt.
    grid.SetItemText(1, 2, "K9");
    CCellID indexHeader(0, 0);
    grid.OnFixedRowClick(indexHeader);
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"name", "c", "b", "a"}));
    EXPECT_EQ(grid.GetKeyToRowMap().at("K9"), "1");
}

// The second argument is the value given to SetCallbackFunc, here the address of a counter, which
// has to outlive the calls. The text shows which cell was asked for: row 5, column 2 gives "r5c2".
BOOL SupplyCell(GRIDDISPINFO* info, LPARAM calls) {
    ++*reinterpret_cast<int*>(calls);
    info->item.strText = "r" + std::to_string(info->item.row) + "c" + std::to_string(info->item.col);
    return TRUE;
}

TEST_F(GridModel, VirtualModeAsksTheSupplierAndRefusesSetters) {
    CGridCtrl grid(3, 3, 1, 1);
    // Stores a cell first, to show that switching to virtual mode empties the grid.
    grid.SetItemText(1, 1, "x");
    grid.SetVirtualMode(TRUE);
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_FALSE(grid.GetHeaderSort());
    int calls = 0;
    grid.SetCallbackFunc(SupplyCell, reinterpret_cast<LPARAM>(&calls));
    grid.SetRowCount(1000000);
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    EXPECT_EQ(grid.GetItemText(999999, 3), "r999999c3");
    // Setting the counts asked for nothing; the single read above made the one call.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(grid.SetItemText(2, 2, "no"));
    // Unlike the text, the selection is kept by the grid itself, so it can be set here and shows
    // up in the state of the supplied cell.
    grid.SetItemState(5, 2, GRIDIS_SELECTED);
    EXPECT_TRUE(grid.GetCell(5, 2)->GetState() & GRIDIS_SELECTED);
    EXPECT_EQ(grid.GetCell(0, 2)->GetState() & 0x30u, 0x30u);
    EXPECT_FALSE(grid.Load("/nonexistent/never-opened.csv"));

    // A supplier that fills nothing gives empty text with the default look.
    grid.SetCallbackFunc([](GRIDDISPINFO*, LPARAM) -> BOOL { return TRUE; }, 0);
    EXPECT_EQ(grid.GetItemText(3, 3), "");
    EXPECT_EQ(grid.GetCell(3, 3)->GetFormat(), grid.GetDefaultCell(FALSE, FALSE)->GetFormat());

    // Leaving virtual mode empties the grid again, as entering it did.
    grid.SetVirtualMode(FALSE);
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
}

TEST_F(GridModel, CopiedTextUsesTabsCrlfAndEndsWithNul) {
    CGridCtrl grid(4, 3, 1, 1);
    Fill(grid, {{"", "", ""}, {"", "a", "b"}, {"", "c", "d"}, {"", "e", "f"}});
    EXPECT_EQ(grid.CopyTextFromGrid(), "");  // no selection
    grid.SetSelectedRange(1, 1, 2, 2);
    // The length is given because the string ends with a NUL that a plain literal would lose: four
    // letters or tabs apart from "a" and "b" lines aside, the whole is 9 bytes with CR LF and the
    // NUL.
    EXPECT_EQ(grid.CopyTextFromGrid(), std::string("a\tb\r\nc\td\0", 9));
    grid.SetSelectedRange(1, 1, 3, 2);
    grid.SetItemState(3, 1, 0);  // an unselected cell inside the block gives an empty field
    grid.SetRowHeight(2, 0);     // a hidden row is left out
    // Row 2 is hidden, so row 3 follows row 1 directly. Its first cell is not selected and leaves
    // only the tab before "f": 8 bytes in all.
    EXPECT_EQ(grid.CopyTextFromGrid(), std::string("a\tb\r\n\tf\0", 8));
}

TEST_F(GridModel, PasteSplitsAtTabsCommasAndLinesAndRoundTripsACopy) {
    CGridCtrl grid(4, 4, 1, 0);
    // Comma and tab both separate fields, so one line fills three cells from the start cell to the
    // right.
    EXPECT_TRUE(grid.PasteTextToGrid(CCellID(1, 0), std::string("1,2\t3", 5)));
    EXPECT_EQ(grid.GetItemText(1, 0), "1");
    EXPECT_EQ(grid.GetItemText(1, 1), "2");
    EXPECT_EQ(grid.GetItemText(1, 2), "3");
    EXPECT_TRUE(grid.GetModified(1, 2));

    Fill(grid, {{"", "", "", ""}, {"x", "中文", "", ""}, {"y", " z ", "", ""}});
    grid.SetSelectedRange(1, 0, 2, 1);
    // The copy ends with a NUL and is pasted as it is, so the paste has to cope with that ending.
    const std::string copied = grid.CopyTextFromGrid();
    EXPECT_TRUE(grid.PasteTextToGrid(CCellID(1, 2), copied));
    EXPECT_EQ(grid.GetItemText(1, 3), "中文");
    EXPECT_EQ(grid.GetItemText(2, 2), "y");
    EXPECT_EQ(grid.GetItemText(2, 3), "z");  // fields are trimmed
    // The start cell lies outside the grid, so nothing is pasted; below, a grid that is not
    // editable refuses as well.
    EXPECT_FALSE(grid.PasteTextToGrid(CCellID(9, 9), "q"));
    grid.SetEditable(FALSE);
    EXPECT_FALSE(grid.PasteTextToGrid(CCellID(1, 0), "q"));
}

TEST_F(GridModel, SaveWritesSeparatedLinesAndLoadRebuildsTheGrid) {
    TempFolder dir;
    const std::string path = dir.Path() + "/grid.csv";
    CGridCtrl grid(2, 2, 1, 0);
    Fill(grid, {{"A", "B"}, {"1", "2"}});
    ASSERT_TRUE(grid.Save(path.c_str(), ','));
    // The header is written like any other row, and the last line ends with CR LF too.
    EXPECT_EQ(ReadFile(path), "A,B\r\n1,2\r\n");

    // Starts without rows or columns, so both counts after loading come from the file.
    CGridCtrl loaded;
    ASSERT_TRUE(loaded.Load(path.c_str(), ','));
    EXPECT_EQ(loaded.GetColumnCount(), 2);
    EXPECT_EQ(loaded.GetRowCount(), 2);
    EXPECT_EQ(loaded.GetItemText(0, 0), "A");
    EXPECT_EQ(loaded.GetItemText(0, 1), "B");
    EXPECT_EQ(loaded.GetItemFormat(0, 1), 0x25u);
    EXPECT_EQ(loaded.GetItemText(1, 1), "2");

    // Lines of any length stay one row; surplus fields go nowhere; GBK trail bytes are not separators.
    const std::string longText(5000, 'x');
    {
        std::ofstream f(path, std::ios::binary);
        // The header line sets two columns, so the third field of the next line has no place to
        // go. In the last line the first comma byte belongs to the character before it; only the
        // second one separates.
        f << "H1,H2\r\n" << longText << ",b,surplus\r\n\xB1\x2C,2\r\n";  // 0xB1 0x2C: a lead byte and a comma-valued trail
    }
    ASSERT_TRUE(loaded.Load(path.c_str(), ','));
    // The header and two data lines, which also shows that the rows of the first load were
    // replaced.
    EXPECT_EQ(loaded.GetRowCount(), 3);
    EXPECT_EQ(loaded.GetItemText(1, 0), longText);
    EXPECT_EQ(loaded.GetItemText(1, 1), "b");
    EXPECT_EQ(loaded.GetItemText(2, 0), "\xB1\x2C");

    EXPECT_FALSE(loaded.Load((dir.Path() + "/missing.csv").c_str(), ','));
    EXPECT_EQ(loaded.GetRowCount(), 3);  // unchanged
}

TEST_F(GridModel, FailedSaveKeepsThePreviousFile) {
    TempFolder dir;
    const std::string path = dir.Path() + "/keep.csv";
    {
        std::ofstream f(path, std::ios::binary);
        f << "old";
    }
    CGridCtrl grid(1, 1);
    grid.SetItemText(0, 0, "new");
    // The temporary file cannot be made: a folder stands in its place.
    std::filesystem::create_directory(path + ".tmp");
    // With something inside, the folder cannot be removed like a file or an empty folder, so it
    // keeps blocking the temporary name.
    std::filesystem::create_directory(path + ".tmp/x");
    EXPECT_FALSE(grid.Save(path.c_str(), ','));
    // The old content survives because the save fails before the real file is touched.
    EXPECT_EQ(ReadFile(path), "old");
}

}  // namespace

namespace {

TEST(GridPrintMargins, StartAtTheDefaultsAndANegativeValueLeavesOne) {
    EnsureUi();
    CGridCtrl grid(2, 2);
    // Left without values on purpose of the check below: what is compared can come only from the
    // call that fills all seven.
    int m[7];
    grid.GetPrintMarginInfo(m[0], m[1], m[2], m[3], m[4], m[5], m[6]);
    EXPECT_EQ(std::vector<int>(m, m + 7), (std::vector<int>{2, 2, 4, 4, 1, 1, 1}));
    // Only the third value is not negative, so 4 becomes 10 there and the other six stay as they
    // were.
    grid.SetPrintMarginInfo(-1, -1, 10, -1, -1, -1, -1);
    grid.GetPrintMarginInfo(m[0], m[1], m[2], m[3], m[4], m[5], m[6]);
    EXPECT_EQ(std::vector<int>(m, m + 7), (std::vector<int>{2, 2, 10, 4, 1, 1, 1}));
}

}  // namespace
