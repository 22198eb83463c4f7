// In-place editing with the real edit control: how editors open, what ends
// them, and what reaches the cell and the owner.
#include "DC.h"
#include "GridCtrl.h"
#include "GridCellCombo.h"
#include "GridCellDateTime.h"
#include "GridCellNumeric.h"
#include "InPlaceDateTime.h"
#include "InPlaceEdit.h"
#include "InPlaceList.h"
#include "SysColors.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kGridId = 77;

// Parent window of the grid that logs the code of each notification it receives and decides the
// answer. A test clears codes just before the step it looks at, so that the list holds only what
// that step sent.
class CEditOwner : public CWnd {
public:
    std::vector<int> codes;
    // Goes back only for GRIDN_ENDLABELEDIT; other notifications get 0, so a veto set before
    // typing does not stop the editor from opening.
    LRESULT endEditAnswer = 0;
    // TRUE marks the notification as handled, which makes *pResult the answer the grid sees.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override {
        auto* nm = reinterpret_cast<GRIDNOTIFY*>(lParam);
        codes.push_back(static_cast<int>(nm->hdr.code));
        *pResult = static_cast<int>(nm->hdr.code) == GRIDN_ENDLABELEDIT ? endEditAnswer : 0;
        return TRUE;
    }
};

// Every test gets a fresh 5 by 4 grid with one fixed row and one fixed column. Rows are 20 high
// and columns 60 wide, so a mouse point gives its cell by division: (70, 25) is row 25 / 20 = 1,
// column 70 / 60 = 1, and (130, 45) is row 2, column 2.
class GridEdit : public ::testing::Test {
protected:
    // Members are constructed in the order they are declared and before SetUp runs, so ui has to
    // stay ahead of owner and grid for EnsureUi to come before either window object exists.
    struct UiReady {
        UiReady() { EnsureUi(); }
    } ui;
    CEditOwner owner;
    CGridCtrl grid{5, 4, 1, 1};

    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(grid.Create(CRect(0, 0, 300, 150), &owner, kGridId, WS_CHILD | WS_VISIBLE));
        for (int r = 0; r < 5; ++r) {
            grid.SetRowHeight(r, 20);
            // The text names the cell: row 1, column 2 holds "t12".
            for (int c = 0; c < 4; ++c) grid.SetItemText(r, c, ("t" + std::to_string(r) + std::to_string(c)).c_str());
        }
        for (int c = 0; c < 4; ++c) grid.SetColumnWidth(c, 60);
        // Filling the cells marked them as modified. The marks are cleared here so that a later
        // GetModified tells only what the editing did.
        grid.SetModified(FALSE);
        grid.UpdateWindow();
    }
    // The child goes first, while its parent window still exists.
    void TearDown() override {
        grid.DestroyWindow();
        owner.DestroyWindow();
    }
    // The tip shows only while a window of the program has the keyboard focus.
    void TakeFocus() {
        // The focus may arrive only with messages handled later, so the helper pumps until the
        // grid really has it.
        owner.SetActiveWindow();
        grid.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &grid; }));
    }
    // Asks the cell again on each call, so it also tells whether an editor is still open. The
    // result is null for a missing cell, for a cell without an edit window and for an edit window
    // of another kind; the combo and date tests therefore cast GetEditWnd themselves.
    CGridInPlaceEdit* Editor(int row, int col) {
        CGridCellBase* cell = grid.GetCell(row, col);
        return cell ? dynamic_cast<CGridInPlaceEdit*>(cell->GetEditWnd()) : nullptr;
    }
    // A key as the layer hands it over: through the pre-translation of the window that has it.
    static BOOL Key(CWnd* target, UINT vk) {
        MSG msg{target->GetSafeHwnd(), WM_KEYDOWN, vk, 1, 0, {0, 0}};
        return AfxGetApp()->PreTranslateMessage(&msg);
    }
};

TEST_F(GridEdit, TypingOpensTheEditorWithTheCharacterAndEnterStoresIt) {
    grid.SetFocusCell(1, 1);
    // SendMessage returns after the grid has handled the character, so the editor can be looked up
    // at once without pumping.
    grid.SendMessage(WM_CHAR, '7');
    CGridInPlaceEdit* edit = Editor(1, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWindowText(), "7");  // the old text is replaced
    EXPECT_EQ(edit->GetDlgCtrlID(), static_cast<int>(IDC_INPLACE_CONTROL));
    EXPECT_TRUE(edit->GetExitOnArrows());
    CRect cellRect, editRect;
    grid.GetCellRect(1, 1, &cellRect);
    edit->GetWindowRect(&editRect);
    // GetWindowRect answers in screen coordinates and GetCellRect in those of the grid, so one has
    // to be converted before the corners compare.
    grid.ScreenToClient(&editRect);
    EXPECT_EQ(editRect.TopLeft(), cellRect.TopLeft());  // it sits over the cell

    // Drops whatever selecting the cell and opening the editor sent, so that the comparison below
    // demands exactly one notification for the end of the edit.
    owner.codes.clear();
    EXPECT_TRUE(Key(edit, VK_RETURN));
    EXPECT_EQ(Editor(1, 1), nullptr);
    EXPECT_FALSE(grid.IsItemEditing(1, 1));
    EXPECT_EQ(grid.GetItemText(1, 1), "7");
    EXPECT_TRUE(grid.GetModified(1, 1));
    EXPECT_EQ(owner.codes, (std::vector<int>{GRIDN_ENDLABELEDIT}));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(1, 1));  // Enter does not move on
}

TEST_F(GridEdit, DoubleClickPutsTheCaretAtTheEndAndArrowsStayInTheEditor) {
    grid.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(70, 25));
    CGridInPlaceEdit* edit = Editor(1, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWindowText(), "t11");
    // An editor opened by typing lets the arrows leave the cell; one opened by the mouse keeps
    // them for its caret.
    EXPECT_FALSE(edit->GetExitOnArrows());
    // The start values cannot be a real answer. "t11" has three characters, so 3 and 3 mean an
    // empty selection behind the last one.
    int start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 3);
    EXPECT_FALSE(Key(edit, VK_LEFT));  // the edit moves its caret
    EXPECT_EQ(Editor(1, 1), edit);
    // Ending with the text untouched must not mark the cell as modified.
    edit->EndEdit();
    EXPECT_EQ(Editor(1, 1), nullptr);
    EXPECT_FALSE(grid.GetModified(1, 1));
}

TEST_F(GridEdit, EscapeRestoresTheOldTextAndChangesNothing) {
    grid.SetFocusCell(2, 2);
    // The 'x' lives only in the editor until the edit ends; the cell still holds "t22", which is
    // what Escape falls back on.
    grid.SendMessage(WM_CHAR, 'x');
    CGridInPlaceEdit* edit = Editor(2, 2);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(Key(edit, VK_ESCAPE));
    EXPECT_EQ(Editor(2, 2), nullptr);
    EXPECT_EQ(grid.GetItemText(2, 2), "t22");
    EXPECT_FALSE(grid.GetModified(2, 2));
}

TEST_F(GridEdit, TabAndArrowsCarryTheEditingOnToTheNextCell) {
    grid.SetFocusCell(1, 1);
    grid.SendMessage(WM_CHAR, 'a');
    ASSERT_NE(Editor(1, 1), nullptr);
    // One key does three things in order: it stores the text, moves the focus cell and opens an
    // editor there. The next editor is a new lookup on cell (1, 2).
    EXPECT_TRUE(Key(Editor(1, 1), VK_TAB));
    EXPECT_EQ(grid.GetItemText(1, 1), "a");
    EXPECT_EQ(grid.GetFocusCell(), CCellID(1, 2));
    CGridInPlaceEdit* next = Editor(1, 2);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetWindowText(), "t12");  // opened by Tab: the text stays, selected
    EXPECT_TRUE(Key(next, VK_DOWN));  // opened by a key: arrows leave the cell
    EXPECT_EQ(grid.GetFocusCell(), CCellID(2, 2));
    ASSERT_NE(Editor(2, 2), nullptr);
    // Closes the last editor of the chain before TearDown destroys the windows.
    Editor(2, 2)->EndEdit();
}

TEST_F(GridEdit, AVetoOfTheOwnerKeepsTheOldText) {
    owner.endEditAnswer = -1;
    grid.SetFocusCell(3, 1);
    grid.SendMessage(WM_CHAR, 'z');
    ASSERT_NE(Editor(3, 1), nullptr);
    Key(Editor(3, 1), VK_RETURN);
    EXPECT_EQ(grid.GetItemText(3, 1), "t31");
    EXPECT_FALSE(grid.GetModified(3, 1));
}

TEST_F(GridEdit, TypingBeyondTheCellWidensTheEditorUpToTheGridEdge) {
    grid.SetFocusCell(1, 2);
    grid.SendMessage(WM_CHAR, 'W');
    CGridInPlaceEdit* edit = Editor(1, 2);
    ASSERT_NE(edit, nullptr);
    CRect r;
    edit->GetWindowRect(&r);
    const int before = r.Width();
    // Setting the text resizes the editor at once, so the rectangle is read again after each
    // change.
    edit->SetWindowText("WWWWWWWWWWWW");
    edit->GetWindowRect(&r);
    EXPECT_GT(r.Width(), before);
    edit->SetWindowText(std::string(200, 'W').c_str());
    edit->GetWindowRect(&r);
    // Column 2 starts at 120 in a grid 300 wide, so 200 letters would run far beyond it. The right
    // edges can be compared only once both are in the grid's client coordinates.
    grid.ScreenToClient(&r);
    CRect client;
    grid.GetClientRect(&client);
    EXPECT_EQ(r.right, client.right);  // never past the grid
    edit->EndEdit();
}

TEST_F(GridEdit, BackspaceOpensWithTheLastCharacterTakenAway) {
    grid.SetItemText(1, 1, "ab中");
    grid.SetFocusCell(1, 1);
    // A real Backspace arrives as a key press followed by its character, and the test sends both.
    // The Chinese character takes more than one byte and has to go as a whole, leaving "ab".
    grid.SendMessage(WM_KEYDOWN, VK_BACK, 0);
    grid.SendMessage(WM_CHAR, VK_BACK);
    CGridInPlaceEdit* edit = Editor(1, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWindowText(), "ab");
    edit->EndEdit();
    EXPECT_EQ(grid.GetItemText(1, 1), "ab");
}

TEST_F(GridEdit, ReadOnlyGridOpensNoEditor) {
    grid.SetEditable(FALSE);
    grid.SetFocusCell(1, 1);
    grid.SendMessage(WM_CHAR, '7');
    EXPECT_EQ(Editor(1, 1), nullptr);
}

}  // namespace

namespace {

TEST_F(GridEdit, TitleTipShowsOnlyAClippedTextAndHidesWhenThePointerLeaves) {
    TakeFocus();
    // Thirty wide letters cannot fit a column of 60, so this cell is the clipped one.
    const std::string longText(30, 'W');
    grid.SetItemText(2, 2, longText.c_str());
    grid.SetItemText(2, 1, "ok");
    CGridTitleTip& tip = grid.GetTitleTip();
    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(70, 45));  // over "ok": it fits
    EXPECT_FALSE(tip.IsShown());
    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(130, 45));
    ASSERT_TRUE(tip.IsShown());
    // The tip pads the text with one space on each side.
    EXPECT_EQ(tip.GetShownText(), " " + longText + " ");
    CRect tipRect, cellRect;
    tip.GetWindowRect(&tipRect);
    grid.GetCellRect(2, 2, &cellRect);
    grid.ClientToScreen(&cellRect);
    EXPECT_EQ(tipRect.top, cellRect.top);
    EXPECT_GT(tipRect.Width(), cellRect.Width());  // the whole text, wider than the cell

    // 50 / 20 = 2 and 140 / 60 = 2: the pointer moved but the cell is the same, so the tip must
    // stay.
    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(140, 50));  // still on the cell
    EXPECT_TRUE(tip.IsShown());
    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(130, 65));  // the cell below
    EXPECT_FALSE(tip.IsShown());

    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(130, 45));
    ASSERT_TRUE(tip.IsShown());
    MSG key{tip.GetSafeHwnd(), WM_KEYDOWN, VK_DOWN, 1, 0, {0, 0}};
    EXPECT_TRUE(tip.PreTranslateMessage(&key));  // a key hides it and goes on to the grid
    EXPECT_FALSE(tip.IsShown());

    grid.EnableTitleTips(FALSE);
    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(131, 45));
    EXPECT_FALSE(tip.IsShown());
}

TEST_F(GridEdit, TwoClicksOnTheTipReachTheCellAsADoubleClick) {
    TakeFocus();
    grid.SetItemText(2, 2, std::string(30, 'W').c_str());
    CGridTitleTip& tip = grid.GetTitleTip();
    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(130, 45));
    ASSERT_TRUE(tip.IsShown());
    // The tip covers the cell and so receives the click in its place; it has to hand the click on
    // to the grid. That takes effect through the message queue, hence the pumping below.
    MSG down{tip.GetSafeHwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5), 0, {0, 0}};
    EXPECT_TRUE(tip.PreTranslateMessage(&down));
    EXPECT_TRUE(PumpUntil([&] { return grid.GetFocusCell() == CCellID(2, 2); }));
    grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(130, 45));
    // The second click is again a plain WM_LBUTTONDOWN, not a double-click message. The editor
    // opens only if the two presses were joined into one double click.
    MSG second = down;
    EXPECT_TRUE(tip.PreTranslateMessage(&second));
    EXPECT_TRUE(PumpUntil([&] { return Editor(2, 2) != nullptr; }));  // the double click opened the editor
    // A failed EXPECT does not stop the test, so the editor may be missing here.
    if (Editor(2, 2)) Editor(2, 2)->EndEdit();
}

}  // namespace

namespace {

TEST_F(GridEdit, ComboCellOpensItsListAtOnceWithTheTextChosen) {
    ASSERT_TRUE(grid.SetCellType(1, 1, RUNTIME_CLASS(CGridCellCombo)));
    // SetCellType puts a new cell object in place, so the pointer has to be fetched after it.
    auto* cell = static_cast<CGridCellCombo*>(grid.GetCell(1, 1));
    cell->SetOptions({"A", "B"});
    grid.SetItemText(1, 1, "B");
    grid.SetModified(FALSE);
    grid.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(70, 25));
    auto* list = dynamic_cast<CGridInPlaceList*>(cell->GetEditWnd());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetDlgCtrlID(), static_cast<int>(IDC_INPLACE_CONTROL));
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_TRUE(list->GetDroppedState());
    CRect cellRect;
    grid.GetCellRect(1, 1, &cellRect);
    EXPECT_EQ(list->GetDropHeight(), GetSystemMetrics(SM_CYHSCROLL) + 4 * cellRect.Height());
    EXPECT_LE(list->GetCorrectDropWidth(), 200);

    // Choosing an entry by code leaves the list open; it is Enter that stores "A" in the cell.
    list->SetCurSel(0);
    EXPECT_TRUE(Key(list, VK_RETURN));
    EXPECT_EQ(grid.GetItemText(1, 1), "A");
    EXPECT_FALSE(grid.IsItemEditing(1, 1));
    EXPECT_TRUE(grid.GetModified(1, 1));
}

TEST_F(GridEdit, ComboTextThatMatchesNoChoiceStaysAndTheListWidthIsCapped) {
    ASSERT_TRUE(grid.SetCellType(2, 1, RUNTIME_CLASS(CGridCellCombo)));
    auto* cell = static_cast<CGridCellCombo*>(grid.GetCell(2, 1));
    cell->SetOptions({"short", std::string(80, 'W')});
    grid.SetItemText(2, 1, "other");
    grid.SetModified(FALSE);
    grid.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(70, 45));
    auto* list = dynamic_cast<CGridInPlaceList*>(cell->GetEditWnd());
    ASSERT_NE(list, nullptr);
    // "other" is not among the options, yet the control shows it and Escape leaves it in the cell.
    EXPECT_EQ(list->GetWindowText(), "other");
    EXPECT_EQ(list->GetCorrectDropWidth(), 200);
    EXPECT_TRUE(Key(list, VK_ESCAPE));
    EXPECT_EQ(grid.GetItemText(2, 1), "other");
    EXPECT_FALSE(grid.GetModified(2, 1));
}

TEST_F(GridEdit, DateCellShowsItsStyleAndTakesThePickedTime) {
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from zero, so this is 5 March 2024, 7:08:09. The -1 in
    // tm_isdst leaves it to mktime to find out about daylight saving time.
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 7;
    tm.tm_min = 8;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    CGridCellDateTime timeCell(DTS_TIMEFORMAT);
    timeCell.SetTime(t);
    EXPECT_STREQ(timeCell.GetText(), "7:08:09");
    EXPECT_EQ(timeCell.GetFormat(), 0x8825u);

    ASSERT_TRUE(grid.SetCellType(1, 2, RUNTIME_CLASS(CGridCellDateTime)));
    auto* cell = static_cast<CGridCellDateTime*>(grid.GetCell(1, 2));
    cell->SetTime(t);
    EXPECT_EQ(grid.GetItemText(1, 2), "2024-3-5");
    grid.SetFocusCell(1, 2);
    grid.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(130, 25));
    auto* picker = dynamic_cast<CGridInPlaceDateTime*>(cell->GetEditWnd());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->GetStyle() & DTS_UPDOWN);
    std::time_t shown = 0;
    picker->GetTime(shown);
    EXPECT_EQ(shown, t);
    // Two days of 86400 seconds turn 5 March into 7 March at the same hour.
    const std::time_t picked = t + 2 * 86400;
    picker->SetTime(picked);
    EXPECT_TRUE(Key(picker, VK_TAB));
    EXPECT_EQ(cell->GetTime(), picked);
    EXPECT_EQ(grid.GetItemText(1, 2), "2024-3-7");
    EXPECT_EQ(grid.GetFocusCell(), CCellID(1, 3));  // Tab moved the editing on
    // The cell Tab moved to is an ordinary text cell, so Editor can find what it opened.
    if (auto* next = Editor(1, 3)) next->EndEdit();
}

TEST_F(GridEdit, NumericCellEditorTakesDigitsOnly) {
    ASSERT_TRUE(grid.SetCellType(3, 2, RUNTIME_CLASS(CGridCellNumeric)));
    grid.SetItemText(3, 2, "12");
    grid.SetFocusCell(3, 2);
    grid.SendMessage(WM_CHAR, '5');
    CGridInPlaceEdit* edit = Editor(3, 2);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWindowText(), "5");
    // The 'x' is refused and the '6' is added behind the '5'.
    edit->TypeChar('x');
    edit->TypeChar('6');
    EXPECT_EQ(edit->GetWindowText(), "56");
    edit->EndEdit();
    EXPECT_EQ(grid.GetItemText(3, 2), "56");
}

}  // namespace
