#pragma once
// A DC that prints: pages are drawn as on any DC (the same calls and mapping
// modes, pixels of nLogPixels dots per inch) and go to the printer or a PDF
// file when each page ends, text as text, the rest as a picture of the page at
// that resolution. GetDeviceCaps answers for the page as soon as the DC is made.
// The job runs StartDoc, then StartPage / EndPage per page, then EndDoc (or
// AbortDoc, which leaves no file behind).
#include "DC.h"
#include "PrintInfo.h"

#include <memory>

class CView;

constexpr int SP_ERROR = -1;

class CPrinterDC : public CDC {
public:
    CPrinterDC();
    ~CPrinterDC() override;

    // FALSE (logged) when the printer does not exist or the file cannot be made.
    BOOL CreatePrinterDC(const PRINTSETUP& setup);
    int StartDoc(LPCTSTR lpszDocName);  // > 0, or SP_ERROR
    int StartPage();                    // > 0, or SP_ERROR
    int EndPage();                      // > 0 while the job is in order, else SP_ERROR
    int EndDoc();
    int AbortDoc();
    // The printable area in the DC's pixels: what GetDeviceCaps HORZRES /
    // VERTRES answer, from CreatePrinterDC on.
    CSize GetPageSize() const;
    const PRINTSETUP& GetSetup() const { return m_setup; }
    int GetPageCount() const { return m_nPages; }

    BOOL m_bPrinting = TRUE;

    struct Job;

private:
    PRINTSETUP m_setup;
    std::unique_ptr<Job> m_pJob;
    int m_nPages = 0;
};

// The print dialog for a job that has no output file yet: the printer, copies
// and page range chosen there go into pInfo. FALSE when cancelled.
BOOL AfxDoPrintDialog(CPrintInfo* pInfo, CWnd* pParent = nullptr);
// The print set-up dialog: the paper, orientation and margins of pSetup shown,
// and what was chosen put back (the four margins as the widest of them).
// FALSE, pSetup untouched, when cancelled.
BOOL AfxDoPrintSetupDialog(PRINTSETUP* pSetup, CWnd* pParent = nullptr);
// A view's whole print job, as the print command runs it: OnPreparePrinting
// (FALSE ends it), the printer DC, OnBeginPrinting, then for each page from the
// first to the last OnPrepareDC and OnPrint between StartPage and EndPage, then
// OnEndPrinting and EndDoc (AbortDoc after a failure). The job is named after
// the application title, else the first non-empty text of the view's parent
// windows. TRUE when every page was printed.
BOOL AfxPrintView(CView* pView, CPrintInfo* pInfo);
