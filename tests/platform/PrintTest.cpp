// Printing a view to PDF, judged by poppler's pdfinfo and pdftotext: the page
// count and paper of the job, the texts of each page, the order of the view's
// printing steps, the page scaling, and a job that cannot start.
#include "DC.h"
#include "FrameWnd.h"
#include "GdiObjects.h"
#include "MappedFiles.h"
#include "PrinterDC.h"
#include "TempFolder.h"
#include "ToolOutput.h"
#include "UiTestSupport.h"
#include "View.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class CReportView : public CView {
    DECLARE_DYNCREATE(CReportView)

public:
    std::string file;
    UINT pages = 3;
    std::vector<std::string> steps;
    std::vector<CRect> drawRects;
    std::vector<int> dpis;

    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        steps.push_back("prepare");
        pInfo->m_setup.strOutputFile = file;
        if (pages != 0) pInfo->SetMaxPage(pages);
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC*, CPrintInfo*) override { steps.push_back("begin"); }
    void OnEndPrinting(CDC*, CPrintInfo*) override { steps.push_back("end"); }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
        steps.push_back("page" + std::to_string(pInfo->m_nCurPage));
        drawRects.push_back(pInfo->m_rectDraw);
        dpis.push_back(pDC->GetDeviceCaps(LOGPIXELSX));
        CFont font;
        font.CreatePointFont(120, "宋体");
        CFont* old = pDC->SelectObject(&font);
        pDC->Rectangle(20, 20, pInfo->m_rectDraw.right - 20, 200);
        // Characters that also have a radical form (车, 页) come out of the PDF
        // writer's text map as the radical: the page texts here have none.
        const std::string title = "调度报表 第" + std::to_string(pInfo->m_nCurPage) + "号";
        pDC->TextOut(40, 40, title);
        CRect cell(40, 100, 400, 140);
        pDC->DrawText("Orvek Dispatch", &cell, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        pDC->SelectObject(old);
    }
};
IMPLEMENT_DYNCREATE(CReportView, CView)

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "报表窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400)));
        CCreateContext ctx;
        ctx.m_pNewViewClass = RUNTIME_CLASS(CReportView);
        view = static_cast<CReportView*>(frame->CreateView(&ctx));
        ASSERT_NE(view, nullptr);
        frame->SetActiveView(view);
    }
    void TearDown() override {
        if (frame && frame->m_hWnd) frame->DestroyWindow();
        PumpFor(5);
    }
    CFrameWnd* frame = nullptr;
    CReportView* view = nullptr;
    TempFolder tmp;
};

TEST_F(PrintTest, PrintCommandWritesEveryPageToPdf) {
    view->file = tmp.File("report.pdf");
    // The print command reaches the view through the frame's routing.
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    const std::vector<std::string> expected = {"prepare", "begin", "page1", "page2", "page3", "end"};
    EXPECT_EQ(view->steps, expected);
    ASSERT_TRUE(std::filesystem::exists(view->file));

    const std::string info = ToolOutput("pdfinfo '" + view->file + "' 2>&1");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;  // A4
    for (int page = 1; page <= 3; ++page) {
        const std::string text = ToolOutput("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                     view->file + "' - 2>&1");
        EXPECT_NE(text.find(U8(u8"调度报表 第") + std::to_string(page) + U8(u8"号")), std::string::npos) << text;
        EXPECT_NE(text.find("Orvek Dispatch"), std::string::npos) << text;
    }
    // A4 less 10 mm margins at 96 dots per inch.
    ASSERT_EQ(view->drawRects.size(), 3u);
    EXPECT_EQ(view->drawRects[0], CRect(0, 0, 718, 1046));
    EXPECT_EQ(view->dpis[0], 96);
}

// Qt's print support comes with the print module, which the first job loads: a
// program that prints nothing does not load it.
TEST_F(PrintTest, QtsPrintSupportIsLoadedWithTheFirstJob) {
    EXPECT_FALSE(LibraryMapped("libQt6PrintSupport.so"));
    view->file = tmp.File("first.pdf");
    CPrintInfo info;
    ASSERT_TRUE(AfxPrintView(view, &info));
    EXPECT_TRUE(std::filesystem::exists(view->file));
    EXPECT_TRUE(LibraryMapped("libQt6PrintSupport.so"));
}

TEST_F(PrintTest, ScaleAndLandscapeChangeThePageAndUnknownLengthPrintsOne) {
    CPrintInfo info;
    view->file = tmp.File("wide.pdf");
    view->pages = 0;  // length unknown
    info.m_setup.bLandscape = TRUE;
    info.m_setup.nScalePercent = 50;  // half size: twice the pixels on the page
    // OnPreparePrinting sets the file; the set-up given here stays.
    ASSERT_TRUE(AfxPrintView(view, &info));
    EXPECT_EQ(view->steps, (std::vector<std::string>{"prepare", "begin", "page1", "end"}));
    ASSERT_EQ(view->drawRects.size(), 1u);
    EXPECT_EQ(view->drawRects[0], CRect(0, 0, 2093, 1436));
    const std::string pdf = ToolOutput("pdfinfo '" + view->file + "' 2>&1");
    EXPECT_NE(pdf.find("Pages:           1"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("842 x 595 pts"), std::string::npos) << pdf;
    EXPECT_EQ(info.m_strDocName, AfxGetApp()->m_strAppName);
}

TEST_F(PrintTest, JobThatCannotStartLeavesNothing) {
    view->file = tmp.File("missing/folder/report.pdf");
    CPrintInfo info;
    EXPECT_FALSE(AfxPrintView(view, &info));
    EXPECT_EQ(view->steps, std::vector<std::string>{"prepare"});
    EXPECT_FALSE(std::filesystem::exists(view->file));

    // An aborted job removes its half-written file.
    CPrinterDC dc;
    PRINTSETUP setup;
    setup.strOutputFile = tmp.File("aborted.pdf");
    ASSERT_TRUE(dc.CreatePrinterDC(setup));
    EXPECT_GT(dc.StartDoc("x"), 0);
    EXPECT_GT(dc.StartPage(), 0);
    dc.TextOut(10, 10, "half");
    EXPECT_GT(dc.AbortDoc(), 0);
    EXPECT_FALSE(std::filesystem::exists(setup.strOutputFile));
    // Nonsense set-ups are refused.
    CPrinterDC bad;
    setup.nMarginMM = 200;
    EXPECT_FALSE(bad.CreatePrinterDC(setup));
    EXPECT_EQ(bad.StartDoc("x"), SP_ERROR);
}

}  // namespace
