// The grid printed to PDF files (page count and texts read back with poppler's
// pdfinfo and pdftotext) and dropped on through the platform's drag events.
#include "DC.h"
#include "GridCtrl.h"
#include "PrinterDC.h"
#include "TempFolder.h"
#include "ToolOutput.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"
#include "qt/WndPrivate.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Cell labels in letters only: the PDF writer's fallback font for cell text
// loses the digits' text mapping, so pdftotext would not give them back.
// Headings "HA", "HB"...; row buttons "Ba", "Bb"...; data "RaCB" (row 1, column 1).
std::string L(int row, int col) {
    const std::string r(1, static_cast<char>('a' + row - 1)), c(1, static_cast<char>('A' + col));
    if (row == 0) return "H" + c;
    if (col == 0) return "B" + r;
    return "R" + r + "C" + c;
}

int PdfPages(const std::string& file) {
    const std::string info = ToolOutput("pdfinfo '" + file + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string PdfPageText(const std::string& file, int page) {
    const std::string n = std::to_string(page);
    return ToolOutput("pdftotext -f " + n + " -l " + n + " '" + file + "' - 2>/dev/null");
}

class GridPrint : public ::testing::Test {
protected:
    struct UiReady {
        UiReady() { EnsureUi(); }
    } ui;
    TempFolder temp;
    CWnd owner;
    CGridCtrl grid;

    // A grid with one fixed row and one fixed column, each cell labelled by L.
    void Make(int nRows, int nCols, int rowHeight, int colWidth) {
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Vehicle list", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        grid.SetRowCount(nRows);
        grid.SetColumnCount(nCols);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        ASSERT_TRUE(grid.Create(CRect(0, 0, 300, 200), &owner, 77, WS_CHILD | WS_VISIBLE));
        for (int r = 0; r < nRows; ++r) {
            grid.SetRowHeight(r, r == 0 ? 20 : rowHeight);
            for (int c = 0; c < nCols; ++c) {
                grid.SetItemText(r, c, L(r, c).c_str());
            }
        }
        for (int c = 0; c < nCols; ++c) grid.SetColumnWidth(c, c == 0 ? 60 : colWidth);
    }
    void TearDown() override {
        grid.DestroyWindow();
        owner.DestroyWindow();
        CGridCtrl::GetServices() = CGridCtrl::DefaultServices();
    }
};

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Screen-scale printing on A4 (718 x 1047 pixels), a screen pixel printed as a
// point (a logical page of 538 x 785): three data rows of 200 fit a page and two
// data columns of 200 fit across, so nine rows and three columns make three
// bands of two pages across, numbered across first.
TEST_F(GridPrint, WysiwygSpreadsRowsDownAndColumnsAcross) {
    Make(10, 4, 200, 200);
    grid.SetWysiwygPrinting(TRUE);
    CPrintInfo info;
    info.m_setup.strOutputFile = temp.File("wide.pdf");
    ASSERT_TRUE(grid.Print(&info));
    EXPECT_EQ(info.GetMaxPage(), 6u);
    const std::string file = temp.File("wide.pdf");
    ASSERT_EQ(PdfPages(file), 6);

    struct PageCase {
        int page;
        std::vector<std::string> present, absent;
    };
    const PageCase cases[] = {
        {1, {"Vehicle list", "Page 1 of 6", L(0, 0), L(0, 1), L(0, 2), L(1, 0), L(3, 0), L(1, 1), L(3, 2)}, {L(0, 3), L(1, 3), L(4, 1), L(4, 0)}},
        {2, {"Page 2 of 6", L(0, 0), L(0, 3), L(1, 0), L(1, 3), L(3, 3)}, {L(0, 1), L(1, 1), L(4, 3)}},
        {3, {"Page 3 of 6", L(0, 1), L(4, 0), L(4, 1), L(6, 2)}, {L(3, 1), L(7, 1), L(4, 3)}},
        {6, {"Page 6 of 6", "Vehicle list", L(0, 3), L(9, 0), L(7, 3), L(9, 3)}, {L(9, 1), L(6, 3)}},
    };
    // The header carries the application's title at the right of every page.
    const std::string appTitle = AfxGetApp() != nullptr ? AfxGetApp()->m_strAppName : std::string();
    if (!appTitle.empty()) {
        EXPECT_TRUE(Has(PdfPageText(file, 4), appTitle));
    }
    for (const PageCase& c : cases) {
        const std::string text = PdfPageText(file, c.page);
        for (const std::string& s : c.present) EXPECT_TRUE(Has(text, s)) << "page " << c.page << " lacks " << s;
        for (const std::string& s : c.absent) EXPECT_FALSE(Has(text, s)) << "page " << c.page << " shows " << s;
    }
}

// The default mode scales the page so the whole grid width fills it; a narrow
// grid then has a short logical page, and rows of 150 go two to a page.
TEST_F(GridPrint, DefaultModeFitsTheWidthAndRepeatsTheHeadings) {
    Make(7, 3, 150, 120);
    CPrintInfo info;
    info.m_setup.strOutputFile = temp.File("fit.pdf");
    ASSERT_TRUE(grid.Print(&info));
    EXPECT_EQ(info.GetMaxPage(), 3u);
    const std::string file = temp.File("fit.pdf");
    ASSERT_EQ(PdfPages(file), 3);
    for (int page = 1; page <= 3; ++page) {
        const std::string text = PdfPageText(file, page);
        EXPECT_TRUE(Has(text, "Page " + std::to_string(page) + " of 3")) << text;
        for (const std::string& heading : {L(0, 0), L(0, 1), L(0, 2)}) EXPECT_TRUE(Has(text, heading)) << "page " << page;
        const int first = 2 * page - 1;
        EXPECT_TRUE(Has(text, L(first, 1)));
        EXPECT_TRUE(Has(text, L(first + 1, 2)));
        if (first + 2 < 7) {
            EXPECT_FALSE(Has(text, L(first + 2, 1)));
        }
    }
}

// A row taller than the page gets a page of its own and is printed there
// (cut), rather than leaving a blank page before it.
TEST_F(GridPrint, ARowTallerThanThePageStillPrints) {
    Make(3, 2, 1000, 100);
    grid.SetWysiwygPrinting(TRUE);
    CPrintInfo info;
    info.m_setup.strOutputFile = temp.File("tall.pdf");
    ASSERT_TRUE(grid.Print(&info));
    const std::string file = temp.File("tall.pdf");
    ASSERT_EQ(PdfPages(file), 2);
    EXPECT_TRUE(Has(PdfPageText(file, 1), L(1, 1)));
    EXPECT_TRUE(Has(PdfPageText(file, 2), L(2, 1)));
}

TEST_F(GridPrint, StepsDoNothingWithoutTheirArgumentsAndAFailedJobLeavesNoFile) {
    Make(3, 2, 20, 50);
    CPrintInfo info;
    grid.OnBeginPrinting(nullptr, &info);
    EXPECT_EQ(info.GetMaxPage(), 0xFFFFu);
    CPrinterDC dc;
    grid.OnBeginPrinting(&dc, nullptr);
    grid.OnPrint(&dc, nullptr);
    grid.OnEndPrinting(&dc, &info);

    CPrintInfo bad;
    bad.m_setup.strOutputFile = temp.File("no/such/folder/out.pdf");
    EXPECT_FALSE(grid.Print(&bad));
}

// Drops arrive through the grid's own drop target, registered on its first
// WM_SIZE: the effect follows Ctrl, read-only cells refuse, and the text is
// pasted from the cell under the pointer.
TEST_F(GridPrint, DropTargetPastesAtTheCellUnderThePointer) {
    Make(6, 4, 20, 50);
    grid.EnableDragAndDrop(TRUE);
    grid.SendMessage(WM_SIZE, 0, MAKELPARAM(300, 200));
    grid.SetItemState(3, 3, grid.GetItemState(3, 3) | GRIDIS_READONLY);
    QWidget* w = WidgetOf(&grid);
    const QPoint origin = grid.LayerImpl()->ClientRectInWidget().topLeft();
    auto at = [&](int row, int col) { return origin + QPoint(60 + 50 * (col - 1) + 25, 20 + 20 * (row - 1) + 10); };
    QMimeData mime;
    mime.setText("x\ty");
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;

    QDragEnterEvent enter(at(2, 1), both, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    EXPECT_EQ(grid.GetLastDragOverCell(), CCellID(2, 1));
    EXPECT_TRUE(grid.GetItemState(2, 1) & GRIDIS_DROPHILITED);

    QDragMoveEvent readOnly(at(3, 3), both, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &readOnly);
    EXPECT_FALSE(readOnly.isAccepted());

    QDragMoveEvent copy(at(4, 2), both, &mime, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(w, &copy);
    EXPECT_TRUE(copy.isAccepted());
    EXPECT_EQ(copy.dropAction(), Qt::CopyAction);
    EXPECT_FALSE(grid.GetItemState(2, 1) & GRIDIS_DROPHILITED);

    QDropEvent drop(at(4, 2), both, &mime, Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(grid.GetItemText(4, 2), "x");
    EXPECT_EQ(grid.GetItemText(4, 3), "y");
    EXPECT_FALSE(grid.GetItemState(4, 2) & GRIDIS_DROPHILITED);
    EXPECT_EQ(grid.GetItemText(2, 1), L(2, 1));
}

// The grid's drag runs through the platform: offscreen there is no drag, so it
// answers no effect and the dragged cells keep their text.
TEST_F(GridPrint, PlatformDragWithoutAWindowSystemMovesNothing) {
    Make(4, 3, 20, 50);
    grid.EnableDragAndDrop(TRUE);
    ASSERT_TRUE(CGridCtrl::GetServices().doDragDrop);
    grid.SetSelectedRange(1, 1, 2, 2);
    grid.OnBeginDrag();
    EXPECT_EQ(grid.GetItemText(1, 1), L(1, 1));
    EXPECT_EQ(grid.GetItemText(2, 2), L(2, 2));
}

}  // namespace
