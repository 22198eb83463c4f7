#pragma once
// Qt's printer behind the printer DC and the print dialogs. It lives in a module of
// the program folder (libplatform_print.so) that the first printer DC or print
// dialog loads, so Qt's print support is loaded only in a process that prints. The
// module is Qt's side alone: it calls nothing of the layer, so any program that
// links the layer prints through it; texts cross as Qt's (UTF-8 where plain).
#include "PrintInfo.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QDialog;
class QPaintDevice;
class QWidget;

namespace print {

constexpr const char* kPrintModule = "libplatform_print.so";
#define ORVEK_PRINT_ENGINE "OrvekPrintEngine"

// Where a job or a dialog's printer goes: a PDF file when pdfFile is not empty, else
// the printer of that name, else the default one.
struct Target {
    QString pdfFile;
    QString printerName;
};

// One job's printer, set up for the page, its copies and where it goes.
class Printer {
public:
    virtual ~Printer() = default;
    // What the job's painter paints on.
    virtual QPaintDevice* Device() = 0;
    virtual QPageLayout Layout() const = 0;
    virtual int Resolution() const = 0;
    virtual void SetDocName(const QString& name) = 0;
    virtual bool NewPage() = 0;
    virtual void Abort() = 0;
};

// What the print dialog chose.
struct Choice {
    bool toPdf = false;
    std::string pdfFile;      // UTF-8, when the job goes to a PDF file
    std::string printerName;  // UTF-8, when it goes to a printer
    int copies = 1;
    int fromPage = 0, toPage = 0;  // 0: every page
};

struct Engine {
    // Null, with the reason, when the target's printer does not exist.
    std::unique_ptr<Printer> (*newPrinter)(const Target& target, const PRINTSETUP& setup, std::string& error);
    // The print dialog over the target and setup's page for the pages from minPage
    // to maxPage; what was chosen goes into choice and the page into setup. admit
    // lets the dialog past the modal lock of its owner. FALSE when cancelled.
    bool (*printDialog)(const Target& target, PRINTSETUP& setup, int minPage, int maxPage, QWidget* parent,
                        const std::function<void(QDialog*)>& admit, Choice& choice);
    // The page set-up dialog: the paper, orientation and margins chosen go into
    // setup (the four margins as the widest of them). FALSE when cancelled.
    bool (*pageSetupDialog)(const Target& target, PRINTSETUP& setup, QWidget* parent,
                            const std::function<void(QDialog*)>& admit);
};

// The module's one export: its engine, which lives as long as the module.
using PFN_PRINTENGINE = const Engine* (*)();

}  // namespace print
