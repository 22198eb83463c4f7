#include "PrinterDC.h"

#include "GbkText.h"
#include "GdiObjects.h"
#include "Log.h"
#include "Paths.h"
#include "View.h"
#include "WinApp.h"
#include "qt/GdiPrivate.h"
#include "qt/WndPrivate.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <filesystem>

struct CPrinterDC::Job : gdi::PrinterTextSink {
    std::unique_ptr<QPrinter> printer;
    QPainter out;  // on the printer from StartDoc to EndDoc
    std::vector<gdi::PrinterTextItem> text;  // the open page's
    void AddText(gdi::PrinterTextItem&& item) override { text.push_back(std::move(item)); }
    CBitmap page;
    CBitmap* oldBitmap = nullptr;
    QSize logical;
    bool docOpen = false;
    bool pageOpen = false;
    bool failed = false;
};

namespace {

QString ToQ(const std::string& gbk) { return QString::fromUtf8(gbk::ToUtf8(gbk)); }

// The printable area in millimetres, as the page set-up gives it.
QSizeF PrintableMM(const PRINTSETUP& s) {
    double w = s.nPaperWidthMM, h = s.nPaperHeightMM;
    if (s.bLandscape) std::swap(w, h);
    return QSizeF(std::max(1.0, w - 2.0 * s.nMarginMM), std::max(1.0, h - 2.0 * s.nMarginMM));
}

}  // namespace

CPrinterDC::CPrinterDC() = default;

CPrinterDC::~CPrinterDC() {
    if (m_pJob && m_pJob->docOpen) AbortDoc();
}

BOOL CPrinterDC::CreatePrinterDC(const PRINTSETUP& setup) {
    if (m_pJob) {
        CLog::LogString(0, "CPrinterDC::CreatePrinterDC made already");
        return FALSE;
    }
    if (setup.nScalePercent <= 0 || setup.nLogPixels <= 0 || setup.nPaperWidthMM <= 2 * setup.nMarginMM ||
        setup.nPaperHeightMM <= 2 * setup.nMarginMM) {
        CLog::LogString(0, "CPrinterDC::CreatePrinterDC bad page set-up");
        return FALSE;
    }
    auto job = std::make_unique<Job>();
    job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& p = *job->printer;
    if (!setup.strOutputFile.empty()) {
        const std::filesystem::path path = paths::ToFsPath(setup.strOutputFile);
        std::error_code ec;
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        if (!std::filesystem::is_directory(folder, ec)) {
            CLog::LogString(0, "CPrinterDC::CreatePrinterDC no folder for " + setup.strOutputFile);
            return FALSE;
        }
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(path.string()));
    } else {
        const QPrinterInfo info = setup.strPrinterName.empty() ? QPrinterInfo::defaultPrinter()
                                                               : QPrinterInfo::printerInfo(ToQ(setup.strPrinterName));
        if (info.isNull()) {
            CLog::LogString(0, "CPrinterDC::CreatePrinterDC no printer " + setup.strPrinterName);
            return FALSE;
        }
        p.setPrinterName(info.printerName());
    }
    p.setFullPage(false);
    p.setPageSize(QPageSize(QSizeF(setup.nPaperWidthMM, setup.nPaperHeightMM), QPageSize::Millimeter));
    p.setPageOrientation(setup.bLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setPageMargins(QMarginsF(setup.nMarginMM, setup.nMarginMM, setup.nMarginMM, setup.nMarginMM),
                     QPageLayout::Millimeter);
    p.setCopyCount(std::max(1, setup.nCopies));
    const QSizeF mm = PrintableMM(setup);
    const double dots = setup.nLogPixels * 100.0 / setup.nScalePercent / 25.4;
    job->logical = QSize(std::max(1, static_cast<int>(mm.width() * dots)), std::max(1, static_cast<int>(mm.height() * dots)));
    if (!CreateCompatibleDC(nullptr)) return FALSE;
    gdi::SetPrinterText(this, nullptr, setup.nLogPixels);
    m_setup = setup;
    m_pJob = std::move(job);
    return TRUE;
}

CSize CPrinterDC::GetPageSize() const {
    return m_pJob ? CSize(m_pJob->logical.width(), m_pJob->logical.height()) : CSize(0, 0);
}

int CPrinterDC::StartDoc(LPCTSTR lpszDocName) {
    if (!m_pJob || m_pJob->docOpen) return SP_ERROR;
    m_pJob->printer->setDocName(ToQ(lpszDocName != nullptr ? lpszDocName : ""));
    if (!m_pJob->out.begin(m_pJob->printer.get())) {
        CLog::LogString(0, "CPrinterDC::StartDoc the printer or file cannot be opened");
        return SP_ERROR;
    }
    m_pJob->docOpen = true;
    m_pJob->failed = false;
    m_nPages = 0;
    return 1;
}

int CPrinterDC::StartPage() {
    if (!m_pJob || !m_pJob->docOpen || m_pJob->pageOpen) return SP_ERROR;
    Job& j = *m_pJob;
    if (j.page.m_hObject == nullptr && !j.page.CreateBitmap(j.logical.width(), j.logical.height(), 1, 32, nullptr))
        return SP_ERROR;
    if (j.oldBitmap == nullptr) j.oldBitmap = SelectObject(&j.page);
    // Every page starts white, with the DC's own drawing state kept.
    const int saved = SaveDC();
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
    j.pageOpen = false;
    auto* bmp = gdi::As<BitmapData>(j.page.m_hObject, GdiKind::Bitmap);
    if (bmp == nullptr || !bmp->surface) return SP_ERROR;
    bmp->surface->Release();
    if (m_nPages > 0 && !j.printer->newPage()) {
        CLog::LogString(0, "CPrinterDC::EndPage the printer took no new page");
        j.failed = true;
        return SP_ERROR;
    }
    // The page's pixels fill the printable area; the text goes over them.
    const QRectF area = j.printer->pageLayout().paintRectPixels(j.printer->resolution());
    const double scale = area.width() / j.logical.width();
    const QTransform toPaper = QTransform::fromScale(scale, scale);
    j.out.save();
    j.out.setTransform(toPaper);
    j.out.drawImage(QPointF(0, 0), bmp->surface->image);
    for (const gdi::PrinterTextItem& t : j.text) {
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
    m_pJob->printer->abort();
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
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, WidgetOf(pParent));
    dialog.setMinMax(static_cast<int>(pInfo->GetMinPage()),
                     static_cast<int>(pInfo->GetMaxPage() == 0xFFFF ? pInfo->GetMinPage() : pInfo->GetMaxPage()));
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        pInfo->m_setup.strOutputFile = gbk::FromUtf8(printer.outputFileName().toUtf8().toStdString());
    } else {
        pInfo->m_setup.strPrinterName = gbk::FromUtf8(printer.printerName().toUtf8().toStdString());
    }
    pInfo->m_setup.nCopies = printer.copyCount();
    if (printer.printRange() == QPrinter::PageRange)
        pInfo->SetPageRange(static_cast<UINT>(printer.fromPage()), static_cast<UINT>(printer.toPage()));
    return TRUE;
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
        dc.DPtoLP(corners, 2);
        pInfo->m_rectDraw = CRect(corners[0], corners[1]);
        if (dc.StartPage() <= 0) {
            error = true;
            break;
        }
        pView->OnPrint(&dc, pInfo);
        if (dc.EndPage() <= 0) error = true;
    }
    pView->OnEndPrinting(&dc, pInfo);
    if (error) {
        dc.AbortDoc();
        CLog::LogString(0, "AfxPrintView the job failed");
        return FALSE;
    }
    return dc.EndDoc() > 0 ? TRUE : FALSE;
}
