/*
 * Asks the update question with a text and a picture; SetMessage must come before the dialog is
 * created, because OnInitDialog copies the text into control 1377 once.
 */
#include "UpgradeDlg.h"

#include "DC.h"
#include "GdiObjects.h"
#include "WinApp.h"

BEGIN_MESSAGE_MAP(CUpgradeDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CUpgradeDlg::CUpgradeDlg(CWnd* pParent) : CDialog(313, pParent) {}

BOOL CUpgradeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow(AfxGetMainWnd());
    SetDlgItemText(1377, m_strMessage.c_str());
    return TRUE;
}

void CUpgradeDlg::OnPaint() {
    CPaintDC dc(this);
    CBitmap picture;
    if (!picture.LoadBitmap(314)) return;
    CRect at(12, 7, 12 + 34, 7 + 32);
    // The rectangle is given in dialog units, so the picture scales with the dialog font.
    MapDialogRect(&at);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&picture);
    const CSize size = picture.GetSize();
    dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchBlt(at.left, at.top, at.Width(), at.Height(), &mem, 0, 0, size.cx, size.cy, SRCCOPY);
    // Deselects the picture before it is destroyed.
    mem.SelectObject(old);
}
