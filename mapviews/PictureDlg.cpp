/*
 * Loads one bitmap resource when the dialog is initialised and stretches it over the client area
 * at each paint. The stored size stays 0 x 0 when loading fails, and painting then falls back to a
 * white fill.
 */
#include "PictureDlg.h"

#include "DC.h"
#include "GdiObjects.h"
#include "Log.h"

namespace {
constexpr UINT IDD_PICTURE = 426;
constexpr UINT IDB_PICTURE = 425;
}  // namespace

BEGIN_MESSAGE_MAP(CPictureDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPictureDlg::CPictureDlg(CWnd* pParent) : CDialog(IDD_PICTURE, pParent) {}

CPictureDlg::~CPictureDlg() = default;

BOOL CPictureDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pBitmap = std::make_unique<CBitmap>();
    if (!m_pBitmap->LoadBitmap(IDB_PICTURE)) {
        CLog::LogString(0, "CPictureDlg::OnInitDialog bitmap 425 is missing");
        m_pBitmap.reset();
        // A missing bitmap does not stop the dialog from opening.
        return TRUE;
    }
    BITMAP bm {};
    m_pBitmap->GetBitmap(&bm);
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    return TRUE;
}

void CPictureDlg::OnPaint() {
    CPaintDC dc(this);
    RECT rc {};
    GetClientRect(&rc);
    if (!m_pBitmap || m_nWidth <= 0 || m_nHeight <= 0) {
        dc.FillSolidRect(&rc, RGB(255, 255, 255));
        return;
    }
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(m_pBitmap.get());
    // COLORONCOLOR drops surplus rows and columns when shrinking, where the default mode would
    // combine their colours.
    dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchBlt(0, 0, rc.right - rc.left, rc.bottom - rc.top, &mem, 0, 0, m_nWidth, m_nHeight, SRCCOPY);
    mem.SelectObject(old);
}
