#pragma once
// What a print job knows while it runs (the original's CPrintInfo): the page
// range, the page being printed, the drawing rectangle of the page, whether to
// go on, and the page set-up the printer DC is made from.
#include "GdiTypes.h"
#include "WinMessages.h"

#include <string>

// Page set-up: where the job goes (a PDF file, or a printer by name; both empty:
// the default printer), the paper (its portrait size), margins and the scale. The page a view draws
// on is the printable area at nLogPixels dots per inch, enlarged by 100 /
// nScalePercent: 96 prints the screen's pixels at their size on the screen.
struct PRINTSETUP {
    std::string strOutputFile;  // GBK path of a PDF to write
    std::string strPrinterName;
    int nPaperWidthMM = 210;    // A4
    int nPaperHeightMM = 297;
    BOOL bLandscape = FALSE;
    int nMarginMM = 10;
    int nScalePercent = 100;
    int nLogPixels = 96;
    int nCopies = 1;
};

class CPrintInfo {
public:
    // Starts from the application's page set-up (the print set-up command's).
    CPrintInfo();

    void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
    UINT GetMinPage() const { return m_nMinPage; }
    // 0xFFFF: not known; the job then prints one page unless the view's
    // OnPrepareDC keeps m_bContinuePrinting set.
    UINT GetMaxPage() const { return m_nMaxPage; }
    UINT GetFromPage() const { return m_nFromPage != 0 ? m_nFromPage : m_nMinPage; }
    UINT GetToPage() const { return m_nToPage != 0 ? m_nToPage : m_nMaxPage; }
    void SetPageRange(UINT nFrom, UINT nTo) { m_nFromPage = nFrom, m_nToPage = nTo; }

    PRINTSETUP m_setup;
    // TRUE: print without asking (the set-up as it stands); FALSE: the print
    // dialog is shown first unless the set-up names an output file.
    BOOL m_bDirect = FALSE;
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    std::string m_strPageDesc;
    void* m_lpUserData = nullptr;
    CRect m_rectDraw{0, 0, 0, 0};  // the page, in the DC's logical units
    std::string m_strDocName;      // the job's name (StartDoc)

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
    UINT m_nFromPage = 0;
    UINT m_nToPage = 0;
};
