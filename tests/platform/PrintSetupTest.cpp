// The printer DC's page before any page is open, its mapping modes, and the
// print set-up command: the paper and orientation chosen in the set-up dialog
// (driven through its own widgets) reach the next job's printer DC and PDF.
#include "DC.h"
#include "PrinterDC.h"
#include "TempFolder.h"
#include "ToolOutput.h"
#include "UiTestSupport.h"
#include "View.h"
#include "WinApp.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

class PrintSetup : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        AfxGetApp()->GetPrinterDeviceDefaults(&saved);
    }
    void TearDown() override { AfxGetApp()->SelectPrinter(saved); }

    // A main window destroyed by an earlier test of this program asked the loop
    // to quit, and Qt then ends every modal loop at once until a main loop has
    // run and ended: one short main loop lets the dialogs run.
    static void LetModalLoopsRun() {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // Runs act on the set-up dialog once it is up; act ends it.
    static void WhenDialogShows(std::function<void(QDialog*)> act) {
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->inherits("QPageSetupDialog")) return;
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start();
    }

    PRINTSETUP saved;
    TempFolder tmp;
};

TEST_F(PrintSetup, PrinterDCAnswersForItsPageBeforeTheFirstPage) {
    struct Case {
        const char* name;
        int paperW, paperH, margin, dpi, scale;
        BOOL landscape;
        int horzRes, vertRes, horzSize, vertSize, physW, physH, offset;
    };
    const Case cases[] = {
        // A4 at 96 dots per inch: 3.78 pixels per millimetre, cut down.
        {"A4", 210, 297, 10, 96, 100, FALSE, 718, 1046, 190, 277, 793, 1122, 37},
        {"A4 landscape 300 dpi", 210, 297, 5, 300, 100, TRUE, 3389, 2362, 287, 200, 3507, 2480, 59},
        // Half scale: twice the pixels on the same paper, the same millimetres.
        {"A5 half scale", 148, 210, 10, 96, 50, FALSE, 967, 1436, 128, 190, 1118, 1587, 75},
    };
    for (const Case& c : cases) {
        PRINTSETUP setup;
        setup.strOutputFile = tmp.File("caps.pdf");
        setup.nPaperWidthMM = c.paperW;
        setup.nPaperHeightMM = c.paperH;
        setup.nMarginMM = c.margin;
        setup.nLogPixels = c.dpi;
        setup.nScalePercent = c.scale;
        setup.bLandscape = c.landscape;
        CPrinterDC dc;
        ASSERT_TRUE(dc.CreatePrinterDC(setup)) << c.name;
        auto check = [&](const char* when) {
            EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER) << c.name << when;
            EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), c.dpi) << c.name << when;
            EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), c.dpi) << c.name << when;
            EXPECT_EQ(dc.GetDeviceCaps(HORZRES), c.horzRes) << c.name << when;
            EXPECT_EQ(dc.GetDeviceCaps(VERTRES), c.vertRes) << c.name << when;
            EXPECT_EQ(dc.GetDeviceCaps(HORZSIZE), c.horzSize) << c.name << when;
            EXPECT_EQ(dc.GetDeviceCaps(VERTSIZE), c.vertSize) << c.name << when;
            EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), c.physW) << c.name << when;
            EXPECT_EQ(dc.GetDeviceCaps(PHYSICALHEIGHT), c.physH) << c.name << when;
            EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), c.offset) << c.name << when;
            EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETY), c.offset) << c.name << when;
            EXPECT_EQ(dc.GetPageSize(), CSize(c.horzRes, c.vertRes)) << c.name << when;
        };
        check(" before the job");
        ASSERT_GT(dc.StartDoc("caps"), 0);
        ASSERT_GT(dc.StartPage(), 0);
        check(" on a page");
        EXPECT_GT(dc.EndPage(), 0);
        EXPECT_GT(dc.EndDoc(), 0);
    }
    // A screen-like DC has no paper.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    EXPECT_EQ(memory.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(memory.GetDeviceCaps(PHYSICALWIDTH), 0);
}

// A page drawn in tenths of a millimetre with y upwards (origin at the bottom
// left of the printable area) lands where the millimetres say, and the page's
// own white fill ignores the mapping.
TEST_F(PrintSetup, MetricMappingOnAPrinterPage) {
    PRINTSETUP setup;
    setup.strOutputFile = tmp.File("metric.pdf");
    CPrinterDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(setup));
    ASSERT_GT(dc.StartDoc("metric"), 0);
    dc.SetMapMode(MM_LOMETRIC);
    dc.SetViewportOrg(0, dc.GetDeviceCaps(VERTRES));
    ASSERT_GT(dc.StartPage(), 0);
    EXPECT_EQ(dc.GetMapMode(), MM_LOMETRIC);
    dc.FillSolidRect(100, 200, 100, 100, RGB(0, 0, 0));  // 10 mm to 20 mm across, 20 mm to 30 mm up
    CPoint corners[2] = {CPoint(100, 300), CPoint(200, 200)};
    dc.LPtoDP(corners, 2);
    EXPECT_EQ(corners[0], CPoint(38, 1046 - 113));
    EXPECT_EQ(corners[1], CPoint(76, 1046 - 76));
    dc.SetMapMode(MM_TEXT);
    dc.SetViewportOrg(0, 0);
    EXPECT_EQ(dc.GetPixel(38, 1046 - 113), 0u);
    EXPECT_EQ(dc.GetPixel(75, 1046 - 77), 0u);
    EXPECT_EQ(dc.GetPixel(76, 1046 - 77), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(40, 1046 - 76), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 255, 255));
    EXPECT_GT(dc.EndPage(), 0);
    EXPECT_GT(dc.EndDoc(), 0);
}

// A view that prints in tenths of a millimetre: its drawing rectangle comes in
// those units (y downwards is negative), and what it draws lands to scale.
class CMetricView : public CView {
public:
    std::vector<CRect> drawRects;
    std::vector<COLORREF> corners;  // inside and just outside a 10 mm square
    void OnPrepareDC(CDC* pDC, void* pInfo) override {
        pDC->SetMapMode(MM_LOMETRIC);
        CView::OnPrepareDC(pDC, pInfo);
    }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
        drawRects.push_back(pInfo->m_rectDraw);
        pDC->FillSolidRect(0, 0, 100, -100, RGB(0, 0, 0));
        const int saved = pDC->SaveDC();
        pDC->SetMapMode(MM_TEXT);
        corners = {pDC->GetPixel(0, 0), pDC->GetPixel(37, 37), pDC->GetPixel(38, 10), pDC->GetPixel(10, 38)};
        pDC->RestoreDC(saved);
    }
};

TEST_F(PrintSetup, ViewPrintingInAMetricMapping) {
    CMetricView view;
    CPrintInfo info;
    info.m_setup.strOutputFile = tmp.File("view.pdf");
    info.SetMaxPage(1);
    ASSERT_TRUE(AfxPrintView(&view, &info));
    // A4 less 10 mm margins: 718 x 1046 pixels, 1900 x 2768 tenths (rounded).
    ASSERT_EQ(view.drawRects.size(), 1u);
    EXPECT_EQ(view.drawRects[0], CRect(0, 0, 1900, -2768));
    const std::vector<COLORREF> expected = {0, 0, RGB(255, 255, 255), RGB(255, 255, 255)};
    EXPECT_EQ(view.corners, expected);
}

TEST_F(PrintSetup, ChosenPaperAndOrientationReachTheNextPrinterDC) {
    PRINTSETUP start;  // A4 portrait
    AfxGetApp()->SelectPrinter(start);
    LetModalLoopsRun();
    bool shown = false;
    WhenDialogShows([&](QDialog* dialog) {
        shown = true;
        // The dialog opens on the application's page set-up.
        auto* paper = dialog->findChild<QComboBox*>("pageSizeCombo");
        auto* landscape = dialog->findChild<QRadioButton*>("landscape");
        auto* portrait = dialog->findChild<QRadioButton*>("portrait");
        if (paper == nullptr || landscape == nullptr || portrait == nullptr) {
            ADD_FAILURE() << "the set-up dialog has no paper or orientation choice";
            dialog->reject();
            return;
        }
        EXPECT_EQ(paper->currentText(), "A4");
        EXPECT_TRUE(portrait->isChecked());
        paper->setCurrentIndex(paper->findText("A5"));
        landscape->click();
        dialog->accept();
    });
    AfxGetApp()->OnFilePrintSetup();
    EXPECT_TRUE(shown);

    // The next job starts from the choice.
    CPrintInfo info;
    EXPECT_EQ(info.m_setup.nPaperWidthMM, 148);
    EXPECT_EQ(info.m_setup.nPaperHeightMM, 210);
    EXPECT_TRUE(info.m_setup.bLandscape);
    info.m_setup.strOutputFile = tmp.File("a5.pdf");
    CPrinterDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(info.m_setup));
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 793);   // 210 mm across
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALHEIGHT), 559);  // 148 mm down
    ASSERT_GT(dc.StartDoc("a5"), 0);
    ASSERT_GT(dc.StartPage(), 0);
    dc.TextOut(10, 10, "A5 across");
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0);
    const std::string pdf = ToolOutput("pdfinfo '" + info.m_setup.strOutputFile + "' 2>&1");
    double w = 0, h = 0;
    const auto at = pdf.find("Page size:");
    ASSERT_NE(at, std::string::npos) << pdf;
    ASSERT_EQ(std::sscanf(pdf.c_str() + at, "Page size: %lf x %lf", &w, &h), 2) << pdf;
    EXPECT_NEAR(w, 595.3, 1.0);
    EXPECT_NEAR(h, 419.5, 1.0);

    // The print dialog opens on that paper and, accepted as it is, keeps it.
    CPrintInfo next;
    bool printShown = false;
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, &printShown] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->inherits("QPrintDialog")) return;
        timer->stop();
        timer->deleteLater();
        printShown = true;
        dialog->accept();
    });
    timer->start();
    ASSERT_TRUE(AfxDoPrintDialog(&next, nullptr));
    EXPECT_TRUE(printShown);
    EXPECT_EQ(next.m_setup.nPaperWidthMM, 148);
    EXPECT_EQ(next.m_setup.nPaperHeightMM, 210);
    EXPECT_TRUE(next.m_setup.bLandscape);

    // Cancelling the set-up dialog keeps the set-up as it was.
    WhenDialogShows([](QDialog* dialog) {
        if (auto* paper = dialog->findChild<QComboBox*>("pageSizeCombo")) paper->setCurrentIndex(paper->findText("A3"));
        dialog->reject();
    });
    AfxGetApp()->OnFilePrintSetup();
    PRINTSETUP after;
    AfxGetApp()->GetPrinterDeviceDefaults(&after);
    EXPECT_EQ(after.nPaperWidthMM, 148);
    EXPECT_TRUE(after.bLandscape);
}

}  // namespace
