// The grid as a window: painting read back from its back buffer, keyboard and
// mouse driven through its messages, notifications to the owner.
#include "DC.h"
#include "GridCtrl.h"
#include "GridCellCheck.h"
#include "GridURLCell.h"
#include "SysColors.h"
#include "platform/UiTestSupport.h"
#include "qt/GdiPrivate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Only this grid's WM_COMMAND messages are counted by the owner. The second grid of the virtual
// test takes kGridId + 1 to stay out of that count.
constexpr UINT kGridId = 1234;

// The owner: records every grid notification and answers what the test asks.
class COwnerWnd : public CWnd {
public:
    std::vector<int> codes;
    std::vector<CCellID> cells;
    // Both answers go back to the grid as the result of the notification: 0 lets the edit go on,
    // and the tests set -1 to refuse it.
    LRESULT beginEditAnswer = 0;
    LRESULT endEditAnswer = 0;
    int commands = 0;

    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override {
        auto* nm = reinterpret_cast<GRIDNOTIFY*>(lParam);
        const int code = static_cast<int>(nm->hdr.code);
        codes.push_back(code);
        // For these two codes only the header is read, so cells can be shorter than codes. An
        // index means the same notification in both only where neither code has come since both
        // were cleared.
        if (code != GRIDN_CACHEHINT && code != GRIDN_GETDISPINFO) cells.emplace_back(nm->iRow, nm->iColumn);
        *pResult = code == GRIDN_BEGINLABELEDIT ? beginEditAnswer : (code == GRIDN_ENDLABELEDIT ? endEditAnswer : 0);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        // The low word of wParam carries the control's id.
        if (LOWORD(wParam) == kGridId) ++commands;
        return TRUE;
    }
    std::vector<std::pair<HWND, LPARAM>> menuRequests;  // WM_CONTEXTMENU: the window, the point
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The request is noted and still goes on to the base class, so its usual handling is kept.
        // In lParam a request from the keyboard has -1 instead of a point.
        if (message == WM_CONTEXTMENU) menuRequests.emplace_back(reinterpret_cast<HWND>(wParam), lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

LPARAM Pt(int x, int y) { return MAKELPARAM(x, y); }

class GridWindow : public ::testing::Test {
protected:
    // The application must exist before the grid measures its fonts.
    struct UiReady {
        // Members are constructed in the order they are declared, so this one must stay above the
        // grid: only then does its constructor run first.
        UiReady() { EnsureUi(); }
    } ui;
    COwnerWnd owner;
    // Six rows and four columns, with one fixed row and one fixed column, so the data cells run
    // from (1, 1) to (5, 3).
    CGridCtrl grid{6, 4, 1, 1};

    // Labels each cell "row,column" and gives every test the same geometry: column c starts at x
    // 50 * c and row r at y 20 * r. The point (110, 65) is thus in cell (3, 2), since 110 / 50 is
    // 2 and 65 / 20 is 3. The mouse positions in the tests rest on these sizes.
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        for (int r = 0; r < 6; ++r) {
            grid.SetRowHeight(r, 20);
            for (int c = 0; c < 4; ++c) grid.SetItemText(r, c, (std::to_string(r) + "," + std::to_string(c)).c_str());
        }
        for (int c = 0; c < 4; ++c) grid.SetColumnWidth(c, 50);
        ASSERT_TRUE(grid.Create(CRect(0, 0, 300, 200), &owner, kGridId, WS_CHILD | WS_VISIBLE));
        // The sizes are set once more now that the window exists, so the coordinates hold whatever
        // creation did to them.
        for (int r = 0; r < 6; ++r) grid.SetRowHeight(r, 20);
        for (int c = 0; c < 4; ++c) grid.SetColumnWidth(c, 50);
        // The labels above were written through the grid too; the flag is cleared so that a test
        // sees only the changes it makes itself.
        grid.SetModified(FALSE);
        grid.UpdateWindow();
        // Whatever creation and the first paint reported is dropped, because tests compare the
        // whole list of codes and not just its end.
        owner.codes.clear();
        owner.cells.clear();
    }
    void TearDown() override {
        grid.DestroyWindow();
        owner.DestroyWindow();
        // The services are shared by all grids and outlive a test. Tests put lambdas there that
        // hold references to their local variables, so the defaults must be back before another
        // grid can call them.
        CGridCtrl::GetServices() = CGridCtrl::DefaultServices();
    }
    // Reads one client pixel. Pending painting is carried out first, otherwise the colour could
    // date from before the last Invalidate.
    COLORREF Pixel(int x, int y) {
        grid.UpdateWindow();
        CClientDC dc(&grid);
        return dc.GetPixel(x, y);
    }
};

TEST_F(GridWindow, PaintsFixedCellsGridLinesSelectionAndBackground) {
    grid.SetGridLineColor(RGB(255, 0, 0));
    grid.SetGridBkColor(RGB(0, 0, 255));
    grid.Invalidate();
    // Column 1 spans x 50..99, row 1 spans y 20..39: its lines are at x 99 and y 39.
    EXPECT_EQ(Pixel(99, 30), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(75, 39), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(60, 25), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(Pixel(25, 25), GetSysColor(COLOR_3DFACE));  // fixed column
    EXPECT_EQ(Pixel(0, 25), GetSysColor(COLOR_3DHILIGHT));  // its raised border
    // The columns end at x 199 (4 * 50) and the rows at y 119 (6 * 20), so x 250 here and y 150
    // below lie outside all cells.
    EXPECT_EQ(Pixel(250, 50), RGB(0, 0, 255));  // right of the last column: the grid background
    EXPECT_EQ(Pixel(100, 150), RGB(0, 0, 255));  // below the last row

    grid.SetSelectedRange(2, 2, 2, 2);
    // Cell (2, 2) starts at (100, 40); the point is 4 pixels in and 3 down, in the corner, where
    // the label should not cover the background.
    EXPECT_EQ(Pixel(104, 43), GetSysColor(COLOR_HIGHLIGHT));
    grid.SetItemBkColour(3, 2, RGB(0, 255, 0));
    grid.Invalidate();
    EXPECT_EQ(Pixel(104, 63), RGB(0, 255, 0));

    // No Invalidate follows: changing the line style has to bring the repaint by itself. Without
    // lines, x 99 shows the background of the cell.
    grid.SetGridLines(GVL_NONE);
    EXPECT_EQ(Pixel(99, 30), GetSysColor(COLOR_WINDOW));
}

TEST_F(GridWindow, FocusCellIsFramedAndLongTextIsCutWithEllipsis) {
    grid.SetItemText(1, 1, "WWWWWWWWWWWWWWWWWWWW");
    grid.SetFocusCell(1, 1);
    grid.Invalidate();
    // The frame is drawn in the text colour.
    EXPECT_EQ(Pixel(50, 30), GetSysColor(COLOR_WINDOWTEXT));
    // The text stays inside its cell: the next cell's inside shows no ink of it.
    int ink = 0;
    // Cell (1, 2) spans x 100..149 and y 20..39. The scan leaves out its edges and lines and
    // covers 47 * 15 = 705 pixels, so a row of W's running over from the left would ink far more
    // than its short label does.
    for (int x = 101; x < 148; ++x)
        for (int y = 22; y < 37; ++y)
            if (Pixel(x, y) != GetSysColor(COLOR_WINDOW)) ++ink;
    const std::string before = grid.GetItemText(1, 2);
    EXPECT_EQ(before, "1,2");
    EXPECT_LT(ink, 200);  // only "1,2"
}

TEST_F(GridWindow, GeometryAndHitTesting) {
    CRect r;
    ASSERT_TRUE(grid.GetCellRect(2, 2, &r));
    // The rectangle leaves out the grid line: a column 50 wide starting at 100 gives a right edge
    // of 149, and a row 20 high starting at 40 gives a bottom of 59.
    EXPECT_EQ(r, CRect(100, 40, 149, 59));
    EXPECT_EQ(grid.GetCellFromPt(CPoint(120, 45)), CCellID(2, 2));
    EXPECT_EQ(grid.GetCellFromPt(CPoint(10, 5)), CCellID(0, 0));
    // With FALSE the fixed cells do not count, so a point in the corner heading finds nothing.
    EXPECT_EQ(grid.GetCellFromPt(CPoint(10, 5), FALSE), CCellID(-1, -1));
    // Row and column are found separately: y 45 is still in row 2, while x 290 is past the last
    // column, which gives -1 for the column alone.
    EXPECT_EQ(grid.GetCellFromPt(CPoint(290, 45)), CCellID(2, -1));
    grid.SetColumnWidth(2, 0);  // hidden: no gap
    EXPECT_EQ(grid.GetCellFromPt(CPoint(120, 45)), CCellID(2, 3));
    // The divider lies at x 100, where column 1 ends. The checks hold 98 and 102 inside the grip
    // area, and 96 and 103 outside it. The one at 98 is made while column 2 is hidden, so a column
    // of no width must not take the grip away.
    CPoint onDivider(98, 10), offDivider(96, 10);
    EXPECT_TRUE(grid.MouseOverColumnResizeArea(onDivider));
    grid.SetColumnWidth(2, 50);
    EXPECT_FALSE(grid.MouseOverColumnResizeArea(offDivider));
    CPoint twoAway(102, 10), threeAway(103, 10);
    EXPECT_TRUE(grid.MouseOverColumnResizeArea(twoAway));
    EXPECT_FALSE(grid.MouseOverColumnResizeArea(threeAway));
}

// One key press: the focus is put on "from", the key is sent, and the focus must then be on "to".
// The name only tells the cases apart in a failure message.
struct KeyCase {
    const char* name;
    CCellID from;
    UINT key;
    CCellID to;
};

TEST_F(GridWindow, KeyboardMovesTheFocusFromACell) {
    const KeyCase cases[] = {
        {"down", CCellID(1, 1), VK_DOWN, CCellID(2, 1)},
        {"down at the end", CCellID(5, 1), VK_DOWN, CCellID(5, 1)},
        {"up stops below the header", CCellID(1, 1), VK_UP, CCellID(1, 1)},
        {"right", CCellID(1, 1), VK_RIGHT, CCellID(1, 2)},
        {"left stops at the fixed column", CCellID(1, 1), VK_LEFT, CCellID(1, 1)},
        {"tab wraps to the next row", CCellID(1, 3), VK_TAB, CCellID(2, 1)},
        {"home", CCellID(3, 3), VK_HOME, CCellID(3, 1)},
        {"end", CCellID(3, 1), VK_END, CCellID(3, 3)},
    };
    // Each case sets its own starting cell, so their order does not matter. Tab from (1, 3), the
    // last column, goes to (2, 1) and not to (2, 0), because the fixed column cannot take the
    // focus.
    for (const KeyCase& c : cases) {
        grid.SetFocusCell(c.from);
        grid.SendMessage(WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(grid.GetFocusCell(), c.to) << c.name;
    }
    // A height of 0 hides the row, so Down from row 2 must land on row 4.
    grid.SetRowHeight(3, 0);
    grid.SetFocusCell(2, 1);
    grid.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(4, 1));  // the hidden row is stepped over
    // The selection goes along with the focus: the cell reached is selected and the one left is
    // not.
    EXPECT_TRUE(grid.IsCellSelected(4, 1));
    EXPECT_FALSE(grid.IsCellSelected(2, 1));
    // The answer tells a dialog which keys the control wants to handle itself.
    EXPECT_EQ(grid.SendMessage(WM_GETDLGCODE), 0x83);
}

TEST_F(GridWindow, TheMenuKeyAsksTheOwnerForAMenuBelowTheFocusCell) {
    grid.SetFocusCell(2, 1);
    // Releasing another key must not ask for a menu; the request belongs to the release of the
    // menu key below.
    grid.SendMessage(WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001u));
    EXPECT_TRUE(owner.menuRequests.empty());
    grid.SendMessage(WM_KEYUP, VK_APPS, static_cast<LPARAM>(0xC0000001u));
    ASSERT_EQ(owner.menuRequests.size(), 1u);
    EXPECT_EQ(owner.menuRequests[0].first, grid.GetSafeHwnd());
    EXPECT_EQ(owner.menuRequests[0].second, -1);
    // Both conditions count: the point must be (-1, -1) and the window must be the grid itself. A
    // real point or another window fails, as the next two checks show.
    EXPECT_TRUE(grid.IsKeyboardMenuRequest(&grid, CPoint(-1, -1)));
    EXPECT_FALSE(grid.IsKeyboardMenuRequest(&grid, CPoint(30, 40)));  // the mouse's
    EXPECT_FALSE(grid.IsKeyboardMenuRequest(&owner, CPoint(-1, -1)));
    CRect cell;
    ASSERT_TRUE(grid.GetCellRect(2, 1, &cell));
    // The lower left corner of the cell is in client coordinates, while the menu point is given in
    // screen coordinates, hence the conversion before comparing.
    CPoint below(cell.left, cell.bottom);
    grid.ClientToScreen(&below);
    EXPECT_EQ(grid.GetKeyboardMenuPoint(), below);
}

TEST_F(GridWindow, ClickSelectsShiftClickExtendsAndNotifiesInOrder) {
    grid.SendMessage(WM_LBUTTONDOWN, 0, Pt(60, 25));
    grid.SendMessage(WM_LBUTTONUP, 0, Pt(60, 25));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(1, 1));
    EXPECT_TRUE(grid.IsCellSelected(1, 1));
    // The order is part of the contract: both selection notifications arrive before the click, so
    // an owner handling the click already finds the new selection.
    EXPECT_EQ(owner.codes, (std::vector<int>{GRIDN_SELCHANGING, GRIDN_SELCHANGED, GRID_NM_CLICK}));
    EXPECT_TRUE(PumpUntil([&] { return owner.commands == 1; }));  // the posted WM_COMMAND follows

    // The point is in cell (3, 2). With Shift the range is stretched from the cell clicked before,
    // (1, 1), instead of starting anew.
    grid.SendMessage(WM_LBUTTONDOWN, MK_SHIFT, Pt(110, 65));
    grid.SendMessage(WM_LBUTTONUP, MK_SHIFT, Pt(110, 65));
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(1, 1, 3, 2));

    owner.codes.clear();
    owner.cells.clear();
    // The point is right of the last column and below the last row. The click is still reported,
    // with (-1, -1) as its cell.
    grid.SendMessage(WM_RBUTTONUP, 0, Pt(290, 190));
    ASSERT_EQ(owner.codes, (std::vector<int>{GRID_NM_RCLICK}));
    EXPECT_EQ(owner.cells[0], CCellID(-1, -1));
}

TEST_F(GridWindow, DraggingAColumnDividerResizesTheColumn) {
    grid.SendMessage(WM_MOUSEMOVE, 0, Pt(99, 10));
    EXPECT_EQ(grid.GetMouseMode(), GRIDMOUSE_OVER_COL_DIVIDER);
    // Both colours are read before the button goes down, to compare with the tracking line later.
    // At y 100 the points are far below the heading, so the line must run down through the rows as
    // well.
    const COLORREF plain = Pixel(130, 100), onDivider = Pixel(99, 100);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(99, 10));
    // Inverting a COLORREF also sets its unused top byte, so the mask keeps just the three colour
    // bytes.
    EXPECT_EQ(Pixel(99, 100), ~onDivider & 0xFFFFFF);  // the tracking line, inverted
    grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(130, 10));
    EXPECT_EQ(Pixel(130, 100), ~plain & 0xFFFFFF);  // it follows the pointer
    EXPECT_EQ(Pixel(99, 100), onDivider);  // and leaves nothing behind
    grid.SendMessage(WM_LBUTTONUP, 0, Pt(130, 10));
    // Column 1 starts at x 50 and the button was released at 130, so its width becomes 130 - 50 =
    // 80. Column 2 is moved along and keeps its own width.
    EXPECT_EQ(grid.GetColumnWidth(1), 80);
    EXPECT_EQ(grid.GetColumnWidth(2), 50);
}

TEST_F(GridWindow, EditingAsksTheOwnerAndAVetoKeepsTheOldText) {
    int opened = 0;
    UINT openedWith = 0;
    // This stands in for the opening of an editor: it counts the calls, keeps the character the
    // edit was started with, and returns a window so that the grid takes the edit as running.
    CGridCtrl::GetServices().createInPlaceEdit = [&](CGridCtrl*, const CRect&, DWORD, UINT nID, int, int,
                                                     const std::string&, UINT nChar) -> CWnd* {
        ++opened;
        openedWith = nChar;
        EXPECT_EQ(nID, IDC_INPLACE_CONTROL);
        return &owner;  // any live window stands for the editor
    };
    grid.SendMessage(WM_LBUTTONDBLCLK, 0, Pt(60, 25));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(openedWith, VK_LBUTTON);
    EXPECT_TRUE(grid.IsItemEditing(1, 1));
    owner.codes.clear();

    // Enter ends it: the text is validated and the owner told.
    grid.OnInPlaceEditEnded(1, 1, "new", VK_RETURN);
    EXPECT_EQ(grid.GetItemText(1, 1), "new");
    EXPECT_TRUE(grid.GetModified(1, 1));
    EXPECT_FALSE(grid.IsItemEditing(1, 1));
    EXPECT_EQ(owner.codes, (std::vector<int>{GRIDN_ENDLABELEDIT}));

    // A refusal at the end of the edit must leave both the text and the modified flag as they
    // were.
    owner.endEditAnswer = -1;
    grid.OnEndEditCell(2, 2, "vetoed");
    EXPECT_EQ(grid.GetItemText(2, 2), "2,2");
    EXPECT_FALSE(grid.GetModified(2, 2));

    owner.beginEditAnswer = -1;
    grid.SendMessage(WM_LBUTTONDBLCLK, 0, Pt(110, 45));
    EXPECT_EQ(opened, 1);  // the owner refused the edit
    // Both answers of the owner are -1 by now, so the paste is refused whichever of the two
    // questions it asks. The call still returns TRUE, so its result does not tell whether a cell
    // was changed.
    EXPECT_TRUE(grid.PasteTextToGrid(CCellID(3, 1), "p"));
    EXPECT_EQ(grid.GetItemText(3, 1), "3,1");  // and the paste
}

TEST_F(GridWindow, ClipboardCommandsGoThroughTheSeam) {
    std::string board;
    CGridCtrl::GetServices().setClipboardText = [&](const std::string& t) { board = t; return TRUE; };
    CGridCtrl::GetServices().getClipboardText = [&](std::string& t) { t = "x\ty"; return TRUE; };
    grid.SetSelectedRange(1, 1, 1, 2);
    grid.SendMessage(WM_COMMAND, ID_GRID_EDIT_COPY);
    // The copied text counts its closing NUL: 3 + 1 + 3 + 1 = 8 characters. The length has to be
    // given, because a string made from the literal alone would stop before the NUL.
    EXPECT_EQ(board, std::string("1,1\t1,2\0", 8));
    grid.SetFocusCell(4, 2);
    // The paste starts at the focus cell, and the tab in the text moves on to the next column.
    grid.SendMessage(WM_COMMAND, ID_GRID_EDIT_PASTE);
    EXPECT_EQ(grid.GetItemText(4, 2), "x");
    EXPECT_EQ(grid.GetItemText(4, 3), "y");
    grid.SendMessage(WM_COMMAND, ID_GRID_EDIT_SELECT_ALL);
    // Selecting all takes the data cells only: rows 1 to 5 and columns 1 to 3, without the fixed
    // ones.
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(1, 1, 5, 3));
}

TEST_F(GridWindow, WheelAndScrollingMoveTheTopRow) {
    grid.SetRowCount(60);
    for (int r = 0; r < 60; ++r) grid.SetRowHeight(r, 20);
    EXPECT_EQ(grid.GetTopleftNonFixedCell(TRUE).row, 1);
    // A notch of the wheel is 120, and a negative value turns towards the user, which scrolls
    // down: the top row goes from 1 to 1 + 3 = 4.
    grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    EXPECT_EQ(grid.GetTopleftNonFixedCell().row, 4);  // three rows a notch
    grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(grid.GetTopleftNonFixedCell().row, 1);
    // With -1 a notch scrolls by a page instead of a number of rows, so the top row must get
    // further than the 4 reached before.
    grid.SetRowsPerWheelNotch(-1);
    grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    EXPECT_GT(grid.GetTopleftNonFixedCell().row, 4);  // a page
    // Back to the top, so that the distance worked out below counts from row 1.
    grid.SendMessage(WM_VSCROLL, SB_TOP);
    grid.SetFocusCell(1, 1);
    grid.SendMessage(WM_KEYDOWN, VK_NEXT, 0);
    const int moved = grid.GetTopleftNonFixedCell().row - 1;
    EXPECT_GT(moved, 1);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(1 + moved, 1));  // the focus moves as far as the page
    CRect r;
    EXPECT_FALSE(grid.GetCellRect(1, 1, &r));  // scrolled away above
    // A list scrolling to a found row sets the position, then sends the thumb's
    // message: the top row follows the position set, not the one seen before.
    grid.SendMessage(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(grid.GetTopleftNonFixedCell().row, 1);
    // The position is in pixels of the scrolling rows: row 1 starts at 0 and row 30 at 29 * 20 =
    // 580. The 579 set here is the last pixel of row 29, and row 30 is expected on top. The
    // message itself carries position 0, which would lead back to row 1.
    grid.SetScrollPos(SB_VERT, 20 * 29 - 1, TRUE);
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    EXPECT_EQ(grid.GetTopleftNonFixedCell().row, 30);
}

// A grid made without WS_VSCROLL (the alarm bar's) still shows a vertical bar
// when its rows do not fit, and gives the room back when they fit again.
TEST_F(GridWindow, RowsThatDoNotFitBringAScrollBarThatGoesWhenTheyFit) {
    CRect fits;
    grid.GetClientRect(&fits);
    grid.SetRowCount(60);
    for (int r = 0; r < 60; ++r) grid.SetRowHeight(r, 20);
    CRect scrolled;
    grid.GetClientRect(&scrolled);
    EXPECT_EQ(scrolled.Width(), fits.Width() - GetSystemMetrics(SM_CXVSCROLL));
    // The height must not change: the columns take 200 pixels and still fit beside the bar, so no
    // horizontal bar is needed.
    EXPECT_EQ(scrolled.Height(), fits.Height());
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    ASSERT_TRUE(grid.GetScrollInfo(SB_VERT, &si, SIF_RANGE | SIF_PAGE));
    // The fixed row does not scroll, so 59 rows count: 59 * 20 = 1180 pixels, with 1179 as the
    // last position because nMax is inclusive. For the same reason the page is the client height
    // less the 20 pixels of the heading.
    EXPECT_EQ(si.nMax, 59 * 20 - 1);
    EXPECT_EQ(static_cast<int>(si.nPage), scrolled.Height() - 20);
    grid.SetRowCount(6);
    CRect again;
    grid.GetClientRect(&again);
    EXPECT_EQ(again, fits);
}

TEST_F(GridWindow, VirtualGridPaintsThroughTheOwnerWithCacheHints) {
    CGridCtrl vgrid;
    // The virtual mode comes before the row count, so that the million rows are set up with the
    // owner as the source of their contents.
    vgrid.SetVirtualMode(TRUE);
    vgrid.SetRowCount(1000000);
    vgrid.SetColumnCount(3);
    vgrid.SetFixedRowCount(1);
    ASSERT_TRUE(vgrid.Create(CRect(0, 200, 300, 300), &owner, kGridId + 1, WS_CHILD | WS_VISIBLE));
    vgrid.UpdateWindow();
    // This check has to stop the test, because front() and back() below are undefined on an empty
    // vector.
    ASSERT_FALSE(owner.codes.empty());
    // The owner gets a cache hint before any cell is asked for and another one after the last,
    // with the requests for cell contents between them.
    EXPECT_EQ(owner.codes.front(), GRIDN_CACHEHINT);
    EXPECT_EQ(owner.codes.back(), GRIDN_CACHEHINT);
    EXPECT_NE(std::find(owner.codes.begin(), owner.codes.end(), GRIDN_GETDISPINFO), owner.codes.end());
    vgrid.DestroyWindow();
}

TEST_F(GridWindow, NoNotificationsWithoutAWindow) {
    // This grid never gets a window and so has no parent to tell; the call must come back with 0
    // on its own.
    CGridCtrl lone(2, 2);
    EXPECT_EQ(lone.SendMessageToParent(0, 0, GRID_NM_CLICK), 0);
}

}  // namespace

namespace {

// The address is cut out of the words around it and returned as written, even where its scheme is
// in capitals. Other schemes, a bare "www" name, an address without a host and a host starting
// with a dash all give an empty string.
TEST(GridURLCell, OpensOnlyHttpAndHttpsAddresses) {
    const struct {
        const char* text;
        const char* url;
    } cases[] = {
        {"see http://example.com/a?b=1 now", "http://example.com/a?b=1"},
        {"HTTPS://Host.example/x", "HTTPS://Host.example/x"},
        {"file:///etc/passwd", ""},
        {"telnet:host mailto:a@b www.example.com", ""},
        {"http://-oProxy=evil", ""},
        {"http://", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CGridURLCell::FindUrl(c.text), c.url) << c.text;
}

TEST_F(GridWindow, ClickOnALinkCellOpensItThroughTheLauncher) {
    std::vector<std::string> opened;
    CGridCtrl::GetServices().openUrl = [&](const std::string& url) {
        opened.push_back(url);
        return TRUE;
    };
    ASSERT_TRUE(grid.SetCellType(2, 2, RUNTIME_CLASS(CGridURLCell)));
    grid.SetItemText(2, 2, "https://example.org");
    // The second link cell holds an address with another scheme. It is clicked just like the
    // first, and nothing of it may reach the launcher.
    grid.SetCellType(3, 2, RUNTIME_CLASS(CGridURLCell));
    grid.SetItemText(3, 2, "file:///bin/sh");
    grid.SendMessage(WM_LBUTTONDOWN, 0, Pt(110, 45));
    grid.SendMessage(WM_LBUTTONUP, 0, Pt(110, 45));
    grid.SendMessage(WM_LBUTTONDOWN, 0, Pt(110, 65));
    grid.SendMessage(WM_LBUTTONUP, 0, Pt(110, 65));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org"}));
}

}  // namespace

namespace {

TEST_F(GridWindow, ExpandColumnsToFitSharesTheSpareWidth) {
    CRect client;
    grid.GetClientRect(&client);
    grid.SetColumnCount(2);
    // Without a fixed column both columns are free to take part in the sharing.
    grid.SetFixedColumnCount(0);
    // The two widths add up to the client width less 7, even if that is odd, since the second
    // column takes the remainder. The 7 spare pixels are shared as 3 each with the odd one going
    // to the first column: a client 300 wide starts with 146 and 147 and ends with 150 and 150.
    const int base = (client.Width() - 7) / 2;
    grid.SetColumnWidth(0, base);
    grid.SetColumnWidth(1, client.Width() - 7 - base);
    const int w0 = grid.GetColumnWidth(0), w1 = grid.GetColumnWidth(1);
    grid.ExpandColumnsToFit();
    EXPECT_EQ(grid.GetColumnWidth(0), w0 + 4);
    EXPECT_EQ(grid.GetColumnWidth(1), w1 + 3);
}

}  // namespace

namespace {

TEST_F(GridWindow, ClickOnACheckBoxFlipsItAndBesideItDoesNot) {
    ASSERT_TRUE(grid.SetCellType(2, 2, RUNTIME_CLASS(CGridCellCheck)));
    // The cell is painted first, so that the placement asked for next is that of a box really
    // drawn.
    grid.Invalidate();
    grid.UpdateWindow();
    auto* cell = static_cast<CGridCellCheck*>(grid.GetCell(2, 2));
    const CRect box = cell->GetCheckPlacement();
    ASSERT_FALSE(box.IsRectEmpty());
    const CPoint inBox = box.CenterPoint();
    grid.SendMessage(WM_LBUTTONDOWN, 0, Pt(inBox.x, inBox.y));
    grid.SendMessage(WM_LBUTTONUP, 0, Pt(inBox.x, inBox.y));
    EXPECT_TRUE(cell->GetCheck());
    // Column 2 spans x 100..149, so x 140 is still in the same cell but to the right of the box.
    // The click must leave the check as it is.
    grid.SendMessage(WM_LBUTTONDOWN, 0, Pt(140, inBox.y));
    grid.SendMessage(WM_LBUTTONUP, 0, Pt(140, inBox.y));
    EXPECT_TRUE(cell->GetCheck());
    grid.SetEditable(FALSE);
    grid.SendMessage(WM_LBUTTONDOWN, 0, Pt(inBox.x, inBox.y));
    grid.SendMessage(WM_LBUTTONUP, 0, Pt(inBox.x, inBox.y));
    EXPECT_TRUE(cell->GetCheck());  // a read-only grid keeps it
}

}  // namespace

namespace {

TEST_F(GridWindow, LinkCellOpensOnlyTheWordUnderThePointer) {
    std::vector<std::string> opened;
    CGridCtrl::GetServices().openUrl = [&](const std::string& url) {
        opened.push_back(url);
        return TRUE;
    };
    // The column now spans x 50..289, to give the whole text room; a text cut short would shift or
    // hide the words aimed at below.
    grid.SetColumnWidth(1, 240);
    ASSERT_TRUE(grid.SetCellType(2, 1, RUNTIME_CLASS(CGridURLCell)));
    const std::string text = "see http://example.com/x now";
    grid.SetItemText(2, 1, text.c_str());
    grid.Invalidate();
    grid.UpdateWindow();
    CGridCellBase* cell = grid.GetCell(2, 1);
    // The middle of a character of each word, by the cell's own measure of the text.
    const double perChar = static_cast<double>(cell->GetTextExtent(text.c_str()).cx) / static_cast<double>(text.size());
    // Turns a character's index into a click at its middle, counted from the cell's left edge at x
    // 50. The width is an average over the text, so the indexes used lie inside their words: 1 in
    // 0..2, 10 in 4..23 and 26 in 25..27.
    auto clickAtChar = [&](int index) {
        const int x = 50 + static_cast<int>(perChar * (index + 0.5));
        grid.SendMessage(WM_LBUTTONDOWN, 0, Pt(x, 45));
        grid.SendMessage(WM_LBUTTONUP, 0, Pt(x, 45));
    };
    clickAtChar(1);  // "see"
    EXPECT_TRUE(opened.empty());
    clickAtChar(10);  // inside the address
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/x"}));
    clickAtChar(26);  // "now"
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(cell->Edit(2, 1, CRect(), CPoint(), IDC_INPLACE_CONTROL, VK_LBUTTON));  // never edited in place
}

}  // namespace

namespace {

TEST_F(GridWindow, DraggingTheSelectionHandsItsTextOverAndAMoveEmptiesIt) {
    std::vector<std::string> dragged;
    DROPEFFECT answer = DROPEFFECT_COPY;
    // The stub returns the variable "answer", held by reference, so the test can switch from a
    // copy to a move without setting it again.
    CGridCtrl::GetServices().doDragDrop = [&](CGridCtrl*, const std::string& text, DROPEFFECT allowed) {
        dragged.push_back(text);
        EXPECT_EQ(allowed, DROPEFFECT_COPY | DROPEFFECT_MOVE);
        return answer;
    };
    grid.EnableDragAndDrop();
    grid.SetSelectedRange(1, 1, 1, 2);
    owner.codes.clear();
    // The point is in cell (1, 2), which is already selected. Such a press only prepares a drag;
    // the doDragDrop call comes with the first move, by 5 and 3 pixels.
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(110, 25));
    EXPECT_EQ(grid.GetMouseMode(), GRIDMOUSE_PREPARE_DRAG);
    grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(115, 28));
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(dragged[0], std::string("1,1\t1,2\0", 8));
    EXPECT_EQ(owner.codes.front(), GRIDN_BEGINDRAG);
    EXPECT_EQ(owner.cells.front(), CCellID(1, 1));
    EXPECT_EQ(grid.GetItemText(1, 1), "1,1");  // a copy leaves the cells
    grid.SendMessage(WM_LBUTTONUP, 0, Pt(115, 28));

    // After a move the text belongs to the receiver, so the grid empties the dragged cells once
    // the drag has answered.
    answer = DROPEFFECT_MOVE;
    grid.SetSelectedRange(1, 1, 1, 2);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(110, 25));
    grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(115, 28));
    grid.SendMessage(WM_LBUTTONUP, 0, Pt(115, 28));
    EXPECT_EQ(grid.GetItemText(1, 1), "");
    EXPECT_EQ(grid.GetItemText(1, 2), "");

    // Without drag and drop a press on the selection selects as before.
    grid.EnableDragAndDrop(FALSE);
    grid.SetSelectedRange(2, 1, 2, 2);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(110, 45));
    EXPECT_NE(grid.GetMouseMode(), GRIDMOUSE_PREPARE_DRAG);
    grid.SendMessage(WM_LBUTTONUP, 0, Pt(110, 45));
}

TEST_F(GridWindow, DropsFollowEditableCellsAndPasteTheText) {
    grid.EnableDragAndDrop();
    EXPECT_EQ(grid.OnDragEnter(FALSE, 0, CPoint(60, 65)), DROPEFFECT_NONE);  // no text offered
    // Without Ctrl a drop counts as a move. The point is in cell (3, 1), which gets the highlight.
    EXPECT_EQ(grid.OnDragEnter(TRUE, 0, CPoint(60, 65)), DROPEFFECT_MOVE);
    EXPECT_TRUE(grid.GetItemState(3, 1) & GRIDIS_DROPHILITED);
    // Ctrl turns the move into a copy. The pointer is now over (4, 2), and the highlight must
    // leave the old cell as it marks the new one.
    EXPECT_EQ(grid.OnDragOver(TRUE, MK_CONTROL, CPoint(110, 85)), DROPEFFECT_COPY);
    EXPECT_FALSE(grid.GetItemState(3, 1) & GRIDIS_DROPHILITED);
    EXPECT_TRUE(grid.GetItemState(4, 2) & GRIDIS_DROPHILITED);

    grid.SetItemState(4, 3, grid.GetItemState(4, 3) | GRIDIS_READONLY);
    EXPECT_EQ(grid.OnDragOver(TRUE, 0, CPoint(160, 85)), DROPEFFECT_NONE);  // a read-only cell refuses
    EXPECT_EQ(grid.GetLastDragOverCell(), CCellID(4, 2));  // the highlight stays

    // The drop starts at (4, 2), and its tab leads to the read-only (4, 3). That cell alone is
    // skipped: "a" is written, "b" is not, and the drop still counts as done. The length 4 takes
    // in the closing NUL.
    EXPECT_TRUE(grid.OnDrop(std::string("a\tb\0", 4), DROPEFFECT_MOVE, CPoint(110, 85)));
    EXPECT_EQ(grid.GetItemText(4, 2), "a");
    EXPECT_EQ(grid.GetItemText(4, 3), "4,3");  // read-only: kept
    EXPECT_FALSE(grid.GetItemState(4, 2) & GRIDIS_DROPHILITED);

    EXPECT_EQ(grid.OnDragOver(TRUE, 0, CPoint(290, 190)), DROPEFFECT_NONE);  // outside all cells
    EXPECT_EQ(grid.GetLastDragOverCell(), CCellID(-1, -1));
    // With the whole grid not editable, even the cell that took the last drop refuses.
    grid.SetEditable(FALSE);
    EXPECT_EQ(grid.OnDragOver(TRUE, 0, CPoint(110, 85)), DROPEFFECT_NONE);
}

}  // namespace

namespace {

TEST_F(GridWindow, CheckBoxSitsInsideTheMarginOrCentredInALowRow) {
    ASSERT_TRUE(grid.SetCellType(2, 2, RUNTIME_CLASS(CGridCellCheck)));
    auto* cell = static_cast<CGridCellCheck*>(grid.GetCell(2, 2));
    const int side = GetSystemMetrics(SM_CXHSCROLL);
    const int margin = static_cast<int>(cell->GetMargin());
    // The height leaves room for the box, the margin above and below it and 4 pixels more, so the
    // box can keep to the margin at the cell's top left.
    grid.SetRowHeight(2, side + 2 * margin + 4);
    grid.Invalidate();
    grid.UpdateWindow();
    CRect cellRect;
    grid.GetCellRect(2, 2, &cellRect);
    EXPECT_EQ(cell->GetCheckPlacement(), CRect(cellRect.left + margin, cellRect.top + margin,
                                               cellRect.left + margin + side, cellRect.top + margin + side));
    grid.SetRowHeight(2, 10);
    grid.Invalidate();
    grid.UpdateWindow();
    grid.GetCellRect(2, 2, &cellRect);
    const CRect box = cell->GetCheckPlacement();
    EXPECT_EQ(box.Height(), side);
    // The row is now lower than the box, so the offset is negative. With a cell rectangle 9 high
    // and a box of 17 it is (9 - 17) / 2 = -4: the box starts 4 pixels above the cell and sticks
    // out evenly on both sides.
    EXPECT_EQ(box.top, cellRect.top + (cellRect.Height() - side) / 2);
}

}  // namespace

namespace {

// The layer keeps the texts it laid out, measured and cut with an ellipsis from
// one paint to the next; the grid must look as when every paint measures anew,
// through changes of texts, widths and fonts that leave earlier texts kept.
TEST_F(GridWindow, RepaintsLookAsWhenEveryTextIsMeasuredAnew) {
    struct Reuse {
        // The switch applies beyond this grid, and a failed ASSERT leaves the test at once. The
        // destructor turns the reuse on again on that way out too.
        ~Reuse() { gdi::SetTextReuse(true); }
    } restore;
    // Paints the whole grid anew with the reuse on or off and returns the pixels. It checks with
    // EXPECT because ASSERT would return without a value, which a lambda with a result cannot do.
    auto picture = [&](bool reuse) {
        gdi::SetTextReuse(reuse);
        grid.Invalidate();
        CBitmap shot;
        EXPECT_TRUE(grid.CaptureClient(shot));
        gdi::SetTextReuse(true);
        return shot.GetBits(32, false);
    };
    // Chinese and Latin letters are mixed, with digits, a single letter and an empty text. The "&"
    // matters because the format set below lacks DT_NOPREFIX, so it is taken as a prefix and not
    // drawn.
    const char* texts[] = {"粤B12345", "超速报警车辆", "113.264501", "22:15:07", "W", "", "a&b", "湘A00001 车队一"};
    const UINT aligns[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    // Eight texts are spread over 24 cells, and the shift moves them on: cell (0, 0) has text 0
    // with shift 0 and text 3 with shift 3. The alignment depends on the cell alone, so a text
    // turns up under several alignments.
    auto fill = [&](int shift) {
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 4; ++c) {
                grid.SetItemText(r, c, texts[(r * 4 + c + shift) % std::size(texts)]);
                grid.SetItemFormat(r, c, aligns[(r + c) % 3] | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            }
    };
    CFont big;
    ASSERT_TRUE(big.CreateFont(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体"));
    LOGFONT italic{};
    italic.lfHeight = -13;
    italic.lfItalic = TRUE;
    std::strcpy(italic.lfFaceName, "Tahoma");
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other, so their order matters: the widths go from 30, 39, 48, 57 to
    // 72, 65, 58, 51, and the first texts return after the fonts have changed, when anything kept
    // under the old font would show.
    const Step steps[] = {
        {"first texts", [&] { fill(0); }},
        {"other texts", [&] { fill(3); }},
        {"narrower columns", [&] { for (int c = 0; c < 4; ++c) grid.SetColumnWidth(c, 30 + 9 * c); }},
        {"wider columns", [&] { for (int c = 0; c < 4; ++c) grid.SetColumnWidth(c, 72 - 7 * c); }},
        {"a cell font", [&] { grid.SetItemFont(2, 1, &italic); grid.SetItemFont(3, 2, &italic); }},
        {"the grid font", [&] { grid.SetFont(&big); }},
        {"first texts again", [&] { fill(0); }},
        {"a selection", [&] { grid.SetSelectedRange(1, 1, 3, 2); grid.SetFocusCell(2, 2); }},
    };
    for (const Step& step : steps) {
        step.change();
        // The picture with reuse is taken before the fresh one, so it is painted with what the
        // earlier steps left behind.
        const std::vector<BYTE> kept = picture(true);
        EXPECT_EQ(kept, picture(false)) << "after " << step.what;
        // Drawn at once into the back buffer (as a focus change does) too.
        grid.UpdateWindow();
        // The two cells are drawn over a finished picture, so the result must equal it pixel for
        // pixel; a cell drawn twice may not leave a trace.
        grid.RedrawCell(2, 1);
        grid.RedrawCell(4, 3);
        CBitmap now;
        ASSERT_TRUE(grid.CaptureClient(now));
        EXPECT_EQ(now.GetBits(32, false), kept) << "cells redrawn after " << step.what;
    }
}

// A text that fits is drawn without the end ellipsis being measured; the
// pixels must be those of the measured way (which an extra ellipsis flag keeps).
TEST(GridCellPaint, TextAroundItsFittingWidthDrawsAsWithTheEllipsisMeasured) {
    // This test has no fixture to do it, so the application is set up here, before the grid is
    // constructed.
    EnsureUi();
    CGridCtrl grid(2, 2, 1, 0);
    CGridCellBase* cell = grid.GetCell(1, 1);
    ASSERT_NE(cell, nullptr);
    cell->SetText("Car 粤B12345 ok");
    CDC measure;
    CBitmap one;
    ASSERT_TRUE(measure.CreateCompatibleDC(nullptr));
    one.CreateCompatibleBitmap(&measure, 1, 1);
    measure.SelectObject(&one);
    // The text must be measured in the cell's own font, or the widths tried below would miss the
    // point where it just fits.
    if (CFont* font = cell->GetFontObject()) measure.SelectObject(font);
    const int textWidth = measure.GetTextExtent(std::string_view(cell->GetText())).cx;
    const int margins = 2 * static_cast<int>(cell->GetMargin());
    ASSERT_GT(textWidth, 20);

    // Draws the cell into a new bitmap and returns its pixels. The bitmap is 4 pixels larger than
    // the cell each way, so anything drawn past the edge is compared too.
    auto draw = [&](UINT format, int width) {
        cell->SetFormat(format);
        CDC dc;
        CBitmap bmp;
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, width + 4, 24);
        CBitmap* old = dc.SelectObject(&bmp);
        cell->Draw(&dc, 1, 1, CRect(0, 0, width, 20), TRUE);
        // The bitmap is taken out of the device context before its bits are read, as GDI asks for
        // reading bits.
        dc.SelectObject(old);
        return bmp.GetBits(32, false);
    };
    const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    // Thirteen widths are tried, from 6 pixels too narrow to 6 pixels to spare, so that both the
    // cut and the uncut text and the change between them are covered.
    for (int width = textWidth + margins - 6; width <= textWidth + margins + 6; ++width)
        EXPECT_EQ(draw(format, width), draw(format | DT_PATH_ELLIPSIS, width)) << "cell width " << width;
    // The narrowest of them is really cut: the ellipsis changes its picture.
    const int narrow = textWidth + margins - 6;
    // This guards the loop above: if nothing were cut even at the narrowest width, both ways would
    // agree without the ellipsis ever being drawn.
    EXPECT_NE(draw(format, narrow), draw(format & ~DT_END_ELLIPSIS, narrow));
}

}  // namespace
