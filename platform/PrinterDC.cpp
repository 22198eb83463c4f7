/*
 * Draws each page of a job into a 32-bit bitmap and replays it onto the printer or PDF when the
 * page ends. CreatePrinterDC gets a printer from the separately loaded print module and fixes the
 * page size; StartPage hands the Job to the DC as collector of text, and EndPage paints the bitmap
 * and then that text through one QPainter, open from StartDoc to EndDoc or AbortDoc. The flags
 * docOpen and pageOpen enforce that order: a call out of turn returns SP_ERROR. AfxPrintView runs
 * the whole sequence for a view, and the two dialog functions fill the PRINTSETUP it starts from.
 */
#include "PrinterDC.h"

#include "GbkText.h"
#include "GdiObjects.h"
#include "Log.h"
#include "Module.h"
#include "Paths.h"
#include "View.h"
#include "WinApp.h"
#include "qt/GdiPrivate.h"
#include "qt/PrintEngine.h"
#include "qt/WndPrivate.h"

#include <QDialog>
#include <QPageLayout>
#include <QPainter>

#include <cmath>
#include <filesystem>

struct CPrinterDC::Job : gdi::PrinterTextSink {
    // Declared before the painter so that it is destroyed after it: a QPainter must not outlive
    // the device it paints on.
    std::unique_ptr<print::Printer> printer;
    QPainter out;  // on the printer from StartDoc to EndDoc
    std::vector<gdi::PrinterTextItem> text;  // the open page's
    void AddText(gdi::PrinterTextItem&& item) override { text.push_back(std::move(item)); }
    CBitmap page;
    CBitmap* oldBitmap = nullptr;
    QSize logical;
    bool docOpen = false;
    bool pageOpen = false;
    // Set when the printer refuses a new page; EndDoc then reports an error even if the painter
    // ends well.
    bool failed = false;
};

namespace {

QString ToQ(const std::string& gbk) { return QString::fromUtf8(gbk::ToUtf8(gbk)); }

// The page as the printer laid it out (a printer may widen the margins to what
// it can reach), in the DC's pixels: nLogPixels per inch, enlarged by the scale.
gdi::PrinterPage PageOf(const QPageLayout& layout, const PRINTSETUP& s) {
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    // Pixels per millimetre. At 96 dots and 100 percent this is 3.78, so a printable width of 190
    // mm gives 718 pixels; at 50 percent it is 7.56 and gives 1436, so the same drawing comes out
    // half as large on paper.
    const double dots = s.nLogPixels * 100.0 / s.nScalePercent / 25.4;
    // At least one pixel, since EndPage divides by the page width.
    auto px = [dots](double mm) { return std::max(1, static_cast<int>(mm * dots)); };
    gdi::PrinterPage page;
    page.pixels = QSize(px(paint.width()), px(paint.height()));
    page.printableMM = QSize(static_cast<int>(std::lround(paint.width())), static_cast<int>(std::lround(paint.height())));
    page.paper = QSize(px(full.width()), px(full.height()));
    page.offset = QPoint(static_cast<int>(paint.left() * dots), static_cast<int>(paint.top() * dots));
    page.logPixels = s.nLogPixels;
    return page;
}

// The print module, loaded once with the first printer DC or print dialog and kept
// to the end of the process; null, logged once, when it cannot be loaded.
const print::Engine* Engine() {
    // The static keeps a failure too: after one failed load, later calls return null without
    // another try.
    static const print::Engine* const engine = []() -> const print::Engine* {
        const std::string path = paths::Join(paths::ProgramFolder(), print::kPrintModule);
        std::string error;
        void* module = modules::Open(path, error);
        auto made = module ? reinterpret_cast<print::PFN_PRINTENGINE>(modules::Find(module, ORVEK_PRINT_ENGINE, error))
                           : nullptr;
        if (made == nullptr) {
            CLog::LogFormat(0, "CPrinterDC the print module cannot be loaded: %s", error.c_str());
            return nullptr;
        }
        return made();
    }();
    return engine;
}

// Where a set-up's job goes (the file's path as the system names it).
print::Target TargetOf(const PRINTSETUP& s) {
    print::Target t;
    // An output file wins over a printer name; the name is passed on only when no file is set.
    if (!s.strOutputFile.empty()) t.pdfFile = QString::fromStdString(paths::ToFsPath(s.strOutputFile).string());
    else t.printerName = ToQ(s.strPrinterName);
    return t;
}

}  // namespace

CPrintInfo::CPrintInfo() {
    // Without an application object the defaults of PRINTSETUP stand.
    if (CWinApp* app = AfxGetApp()) app->GetPrinterDeviceDefaults(&m_setup);
}

// Defined here, not in the header, because unique_ptr needs the complete Job to destroy it.
CPrinterDC::CPrinterDC() = default;

CPrinterDC::~CPrinterDC() {
    // A document still open was never finished by EndDoc, so it is dropped together with its file.
    if (m_pJob && m_pJob->docOpen) AbortDoc();
}

BOOL CPrinterDC::CreatePrinterDC(const PRINTSETUP& setup) {
    if (m_pJob) {
        CLog::LogString(0, "CPrinterDC::CreatePrinterDC made already");
        return FALSE;
    }
    // PageOf divides by the scale, and the margins must leave some paper: 210 mm with margins of
    // 105 is refused. Both sides are tested, so the check holds in landscape as well.
    if (setup.nScalePercent <= 0 || setup.nLogPixels <= 0 || setup.nPaperWidthMM <= 2 * setup.nMarginMM ||
        setup.nPaperHeightMM <= 2 * setup.nMarginMM) {
        CLog::LogString(0, "CPrinterDC::CreatePrinterDC bad page set-up");
        return FALSE;
    }
    if (!setup.strOutputFile.empty()) {
        const std::filesystem::path path = paths::ToFsPath(setup.strOutputFile);
        std::error_code ec;
        // A bare file name has no parent path; the current folder is tested for it.
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        if (!std::filesystem::is_directory(folder, ec)) {
            CLog::LogString(0, "CPrinterDC::CreatePrinterDC no folder for " + setup.strOutputFile);
            return FALSE;
        }
    }
    const print::Engine* engine = Engine();
    if (engine == nullptr) return FALSE;
    auto job = std::make_unique<Job>();
    std::string error;
    job->printer = engine->newPrinter(TargetOf(setup), setup, error);
    if (!job->printer) {
        CLog::LogString(0, "CPrinterDC::CreatePrinterDC no printer " + setup.strPrinterName);
        return FALSE;
    }
    print::Printer& p = *job->printer;
    // The page is known from here on: GetDeviceCaps answers before any page opens.
    const gdi::PrinterPage page = PageOf(p.Layout(), setup);
    job->logical = page.pixels;
    if (!CreateCompatibleDC(nullptr)) return FALSE;
    // No collector yet: StartPage sets it, and EndPage and AbortDoc take it away again, so text is
    // gathered only for an open page.
    gdi::SetPrinterText(this, nullptr, setup.nLogPixels);
    gdi::SetPrinterPage(this, page);
    m_setup = setup;
    // Stored last, after everything that can fail: the other methods take a null m_pJob as "no
    // printer" and refuse to work.
    m_pJob = std::move(job);
    return TRUE;
}

CSize CPrinterDC::GetPageSize() const {
    return m_pJob ? CSize(m_pJob->logical.width(), m_pJob->logical.height()) : CSize(0, 0);
}

int CPrinterDC::StartDoc(LPCTSTR lpszDocName) {
    if (!m_pJob || m_pJob->docOpen) return SP_ERROR;
    m_pJob->printer->SetDocName(ToQ(lpszDocName != nullptr ? lpszDocName : ""));
    if (!m_pJob->out.begin(m_pJob->printer->Device())) {
        CLog::LogString(0, "CPrinterDC::StartDoc the printer or file cannot be opened");
        return SP_ERROR;
    }
    m_pJob->docOpen = true;
    m_pJob->failed = false;
    // EndPage reads this count to tell the first page from later ones, so it restarts with each
    // document.
    m_nPages = 0;
    return 1;
}

int CPrinterDC::StartPage() {
    if (!m_pJob || !m_pJob->docOpen || m_pJob->pageOpen) return SP_ERROR;
    Job& j = *m_pJob;
    // One bitmap serves all pages of the job; it is created and selected at the first page only.
    if (j.page.m_hObject == nullptr && !j.page.CreateBitmap(j.logical.width(), j.logical.height(), 1, 32, nullptr))
        return SP_ERROR;
    if (j.oldBitmap == nullptr) j.oldBitmap = SelectObject(&j.page);
    // Every page starts white, with the DC's own drawing state kept.
    const int saved = SaveDC();
    SetMapMode(MM_TEXT);
    SetViewportOrg(0, 0);
    SetWindowOrg(0, 0);
    SelectClipRgn(nullptr);
    FillSolidRect(0, 0, j.logical.width(), j.logical.height(), RGB(255, 255, 255));
    RestoreDC(saved);
    j.text.clear();
    gdi::SetPrinterText(this, &j, m_setup.nLogPixels);
    j.pageOpen = true;
    return 1;
}

int CPrinterDC::EndPage() {
    if (!m_pJob || !m_pJob->pageOpen) return SP_ERROR;
    Job& j = *m_pJob;
    gdi::SetPrinterText(this, nullptr, m_setup.nLogPixels);
    // Closed before the steps that can fail, so a failed page cannot be ended a second time.
    j.pageOpen = false;
    auto* bmp = gdi::As<BitmapData>(j.page.m_hObject, GdiKind::Bitmap);
    if (bmp == nullptr || !bmp->surface) return SP_ERROR;
    bmp->surface->Release();
    // The painter already stands on the first sheet after StartDoc. A new one is taken only before
    // the second and later pages, which leaves no blank sheet at the end.
    if (m_nPages > 0 && !j.printer->NewPage()) {
        CLog::LogString(0, "CPrinterDC::EndPage the printer took no new page");
        j.failed = true;
        return SP_ERROR;
    }
    // The page's pixels fill the printable area; the text goes over them.
    const QRectF area = j.printer->Layout().paintRectPixels(j.printer->Resolution());
    // From page pixels to printer dots, one factor for both directions: an area 7180 dots wide for
    // a 718-pixel page gives 10, so x = 100 lands at 1000.
    const double scale = area.width() / j.logical.width();
    const QTransform toPaper = QTransform::fromScale(scale, scale);
    j.out.save();
    j.out.setTransform(toPaper);
    j.out.drawImage(QPointF(0, 0), bmp->surface->image);
    for (const gdi::PrinterTextItem& t : j.text) {
        // The item's own transform applies first, then the paper scale. The clip follows because
        // QPainter reads it in the coordinates in force when it is set.
        j.out.setTransform(t.transform * toPaper);
        if (t.clip) j.out.setClipRegion(*t.clip);
        else j.out.setClipping(false);
        j.out.setFont(t.font);
        j.out.setPen(t.color);
        j.out.drawText(t.baseline, t.text);
    }
    j.out.restore();
    j.text.clear();
    ++m_nPages;
    return 1;
}

int CPrinterDC::EndDoc() {
    if (!m_pJob || !m_pJob->docOpen) return SP_ERROR;
    if (m_pJob->pageOpen) EndPage();
    // The painter is ended first in this test, so it is closed even when the job has failed.
    const bool ok = m_pJob->out.end() && !m_pJob->failed;
    m_pJob->docOpen = false;
    if (!ok) CLog::LogString(0, "CPrinterDC::EndDoc the job did not finish");
    return ok ? 1 : SP_ERROR;
}

int CPrinterDC::AbortDoc() {
    if (!m_pJob || !m_pJob->docOpen) return SP_ERROR;
    if (m_pJob->pageOpen) {
        gdi::SetPrinterText(this, nullptr, m_setup.nLogPixels);
        m_pJob->text.clear();
        m_pJob->pageOpen = false;
    }
    m_pJob->printer->Abort();
    // The painter lets go of the output before the file is removed below.
    if (m_pJob->out.isActive()) m_pJob->out.end();
    m_pJob->docOpen = false;
    // An aborted job leaves no half-written file.
    if (!m_setup.strOutputFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(paths::ToFsPath(m_setup.strOutputFile), ec);
    }
    return 1;
}

BOOL AfxDoPrintDialog(CPrintInfo* pInfo, CWnd* pParent) {
    if (pInfo == nullptr) return FALSE;
    const print::Engine* engine = Engine();
    if (engine == nullptr) return FALSE;
    ModalOwnerLock lock(CWnd::GetSafeOwner(pParent));
    print::Choice choice;
    PRINTSETUP& setup = pInfo->m_setup;
    const int minPage = static_cast<int>(pInfo->GetMinPage());
    // An unknown last page (0xFFFF) is offered as the first page, so the dialog shows a range of
    // one page.
    const int maxPage = static_cast<int>(pInfo->GetMaxPage() == 0xFFFF ? pInfo->GetMinPage() : pInfo->GetMaxPage());
    if (!engine->printDialog(TargetOf(setup), setup, minPage, maxPage, WidgetOf(pParent),
                             [](QDialog* dialog) { ModalOwnerLock::Admit(dialog); }, choice))
        return FALSE;
    if (choice.toPdf) setup.strOutputFile = gbk::FromUtf8(choice.pdfFile);
    else setup.strPrinterName = gbk::FromUtf8(choice.printerName);
    setup.nCopies = choice.copies;
    // Two zeros mean no range was chosen, and the one in pInfo stays.
    if (choice.fromPage != 0 || choice.toPage != 0)
        pInfo->SetPageRange(static_cast<UINT>(choice.fromPage), static_cast<UINT>(choice.toPage));
    return TRUE;
}

BOOL AfxDoPrintSetupDialog(PRINTSETUP* pSetup, CWnd* pParent) {
    if (pSetup == nullptr) return FALSE;
    const print::Engine* engine = Engine();
    if (engine == nullptr) return FALSE;
    ModalOwnerLock lock(CWnd::GetSafeOwner(pParent));
    return engine->pageSetupDialog(TargetOf(*pSetup), *pSetup, WidgetOf(pParent),
                                   [](QDialog* dialog) { ModalOwnerLock::Admit(dialog); })
               ? TRUE
               : FALSE;
}

BOOL AfxPrintView(CView* pView, CPrintInfo* pInfo) {
    if (pView == nullptr || pInfo == nullptr) return FALSE;
    if (!pView->OnPreparePrinting(pInfo)) return FALSE;
    CPrinterDC dc;
    if (!dc.CreatePrinterDC(pInfo->m_setup)) return FALSE;
    if (pInfo->m_strDocName.empty()) {
        if (CWinApp* app = AfxGetApp()) pInfo->m_strDocName = app->m_strAppName;
        for (CWnd* w = pView->GetParent(); pInfo->m_strDocName.empty() && w != nullptr; w = w->GetParent())
            pInfo->m_strDocName = w->GetWindowText();
    }
    // Called before StartDoc, with the page size already known, so a view can count its pages and
    // set the last one here; the loop reads the range afterwards.
    pView->OnBeginPrinting(&dc, pInfo);
    bool error = dc.StartDoc(pInfo->m_strDocName.c_str()) <= 0;
    const CSize page = dc.GetPageSize();
    for (UINT n = pInfo->GetFromPage(); !error && n <= pInfo->GetToPage(); ++n) {
        pInfo->m_nCurPage = n;
        // A job of unknown length prints one page unless the view asks for more.
        pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 0xFFFF || n == 1;
        pView->OnPrepareDC(&dc, pInfo);
        if (!pInfo->m_bContinuePrinting) break;
        pInfo->m_rectDraw = CRect(0, 0, page.cx, page.cy);
        CPoint corners[2] = {CPoint(0, 0), CPoint(page.cx, page.cy)};
        // Converted after OnPrepareDC, whose mapping mode and origins decide the logical units.
        dc.DPtoLP(corners, 2);
        pInfo->m_rectDraw = CRect(corners[0], corners[1]);
        if (dc.StartPage() <= 0) {
            error = true;
            break;
        }
        pView->OnPrint(&dc, pInfo);
        if (dc.EndPage() <= 0) error = true;
    }
    // Runs after a failure too, and before the document is closed, to pair with OnBeginPrinting.
    pView->OnEndPrinting(&dc, pInfo);
    if (error) {
        dc.AbortDoc();
        CLog::LogString(0, "AfxPrintView the job failed");
        return FALSE;
    }
    return dc.EndDoc() > 0 ? TRUE : FALSE;
}
