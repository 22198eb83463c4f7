// The print module (libplatform_print.so): Qt's printer and its dialogs for the
// printer DC (PrintEngine.h).
#include "qt/PrintEngine.h"

#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

namespace {

// The paper, orientation and margins of a set-up on a printer; a size that is
// near a named paper becomes that paper, so dialogs show its name.
void ApplyPage(QPrinter& p, const PRINTSETUP& s) {
    p.setPageSize(QPageSize(QSizeF(s.nPaperWidthMM, s.nPaperHeightMM), QPageSize::Millimeter, QString(),
                            QPageSize::FuzzyMatch));
    // The orientation turns the page whose upright sides were set above; the margins come last, as
    // they are checked against that page.
    p.setPageOrientation(s.bLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setPageMargins(QMarginsF(s.nMarginMM, s.nMarginMM, s.nMarginMM, s.nMarginMM), QPageLayout::Millimeter);
}

// What a dialog left on the printer, back into a set-up.
void ReadPage(const QPrinter& p, PRINTSETUP& s) {
    const QPageLayout layout = p.pageLayout();
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    // The shorter side is always stored as the width, and the flag alone tells landscape: 297 x
    // 210 mm comes back as 210 wide and 297 high.
    s.nPaperWidthMM = static_cast<int>(std::lround(std::min(mm.width(), mm.height())));
    s.nPaperHeightMM = static_cast<int>(std::lround(std::max(mm.width(), mm.height())));
    s.bLandscape = layout.orientation() == QPageLayout::Landscape ? TRUE : FALSE;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    // A set-up has one margin for all four sides, so the widest counts: 10, 15, 10 and 20 mm
    // become 20.
    const double widest = std::max({m.left(), m.top(), m.right(), m.bottom()});
    s.nMarginMM = static_cast<int>(std::lround(widest));
}

// Gives a null info when the name is unknown or, without a name, when there is no default printer;
// callers must test isNull().
QPrinterInfo PrinterOf(const print::Target& t) {
    return t.printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(t.printerName);
}

// The printer a target names, for the dialogs (a PDF writer when there is no
// printer at all).
void ApplyTarget(QPrinter& p, const print::Target& t) {
    // A PDF file takes precedence over a printer name when the target has both.
    if (!t.pdfFile.isEmpty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(t.pdfFile);
        return;
    }
    const QPrinterInfo info = PrinterOf(t);
    // A printer that isn't found is no error here: the QPrinter keeps what its constructor chose,
    // so the dialog can still open. NewPrinter fails in the same case.
    if (!info.isNull()) p.setPrinterName(info.printerName());
}

// Owns the QPrinter that the caller paints on through Device(); that pointer is good only as long
// as this object lives.
class JobPrinter : public print::Printer {
public:
    // At high resolution the paint units are the device's own dots, so drawing has to be scaled by
    // Resolution().
    QPrinter printer{QPrinter::HighResolution};
    QPaintDevice* Device() override { return &printer; }
    QPageLayout Layout() const override { return printer.pageLayout(); }
    int Resolution() const override { return printer.resolution(); }
    void SetDocName(const QString& name) override { printer.setDocName(name); }
    bool NewPage() override { return printer.newPage(); }
    void Abort() override { printer.abort(); }
};

// The caller owns the returned job. Null means failure, with the reason in error; on success error
// is left untouched.
std::unique_ptr<print::Printer> NewPrinter(const print::Target& target, const PRINTSETUP& setup,
                                           std::string& error) {
    auto job = std::make_unique<JobPrinter>();
    QPrinter& p = job->printer;
    if (!target.pdfFile.isEmpty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(target.pdfFile);
    } else {
        const QPrinterInfo info = PrinterOf(target);
        if (info.isNull()) {
            error = "no printer";
            return nullptr;
        }
        p.setPrinterName(info.printerName());
    }
    // With full page off, the painter's origin lies at the corner inside the margins, not at the
    // paper's edge.
    p.setFullPage(false);
    p.setPageSize(QPageSize(QSizeF(setup.nPaperWidthMM, setup.nPaperHeightMM), QPageSize::Millimeter));
    p.setPageOrientation(setup.bLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setPageMargins(QMarginsF(setup.nMarginMM, setup.nMarginMM, setup.nMarginMM, setup.nMarginMM),
                     QPageLayout::Millimeter);
    // A count of 0 or less still prints one copy.
    p.setCopyCount(std::max(1, setup.nCopies));
    return job;
}

// Works on a temporary printer, so a cancelled dialog returns false with setup and choice as they
// were. The copy count goes into choice only; setup.nCopies does not change.
bool PrintDialog(const print::Target& target, PRINTSETUP& setup, int minPage, int maxPage, QWidget* parent,
                 const std::function<void(QDialog*)>& admit, print::Choice& choice) {
    QPrinter printer(QPrinter::HighResolution);
    ApplyTarget(printer, target);
    ApplyPage(printer, setup);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(minPage, maxPage);
    // Must come before exec(), which doesn't return until the dialog is closed.
    admit(&dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Read back from the printer, not from target, because the user may have switched between a
    // printer and a file in the dialog.
    choice.toPdf = printer.outputFormat() == QPrinter::PdfFormat;
    if (choice.toPdf) choice.pdfFile = printer.outputFileName().toUtf8().toStdString();
    else choice.printerName = printer.printerName().toUtf8().toStdString();
    choice.copies = printer.copyCount();
    // The dialog's printer properties may have changed the paper.
    ReadPage(printer, setup);
    // Without a page range, fromPage and toPage keep the values the caller put there.
    if (printer.printRange() == QPrinter::PageRange) {
        choice.fromPage = printer.fromPage();
        choice.toPage = printer.toPage();
    }
    return true;
}

bool PageSetupDialog(const print::Target& target, PRINTSETUP& setup, QWidget* parent,
                     const std::function<void(QDialog*)>& admit) {
    QPrinter printer(QPrinter::HighResolution);
    ApplyTarget(printer, target);
    ApplyPage(printer, setup);
    QPageSetupDialog dialog(&printer, parent);
    admit(&dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    ReadPage(printer, setup);
    return true;
}

// The entries are matched by position, so their order must follow the members of print::Engine.
const print::Engine kEngine{&NewPrinter, &PrintDialog, &PageSetupDialog};

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up by that name in the loaded module.
// The table is static: the pointer holds while the module stays loaded, and the caller must not
// free it.
extern "C" __attribute__((visibility("default"))) const print::Engine* OrvekPrintEngine() { return &kEngine; }
