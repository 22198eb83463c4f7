/*
 * Shows a picture scaled to its control and a progress bar that callers drive through SetRange and
 * SetPos. The picture is made and fitted once, in OnInitDialog, and the bar is looked up anew on
 * each call, so calls without a bar do nothing.
 */
#include "SplashDlg.h"

#include "DC.h"
#include "PandrelArt.h"
#include "ProgressCtrl.h"
#include "Static.h"

BOOL CSplashDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* picture = dynamic_cast<CStatic*>(GetDlgItem(426)); picture && CPandrelArt::MakeBitmap(426, m_picture)) {
        CRect place;
        picture->GetClientRect(&place);
        // Fitting comes before SetBitmap because it may delete the bitmap's handle and put another
        // in its place.
        FitPicture(place.Size());
        picture->SetBitmap(m_picture);
    }
    CenterWindow();
    return TRUE;
}

// The picture fills its place, whatever size the dialog's font makes of it: drawn
// at its own size it would leave white bands right of it and below it.
void CSplashDlg::FitPicture(CSize size) {
    BITMAP drawn{};
    if (size.cx <= 0 || size.cy <= 0 || !m_picture.GetBitmap(&drawn)) return;
    if (drawn.bmWidth == size.cx && drawn.bmHeight == size.cy) return;
    CClientDC screen(this);
    CDC from, to;
    CBitmap fitted;
    // If any of these fails, the picture keeps its own size.
    if (!from.CreateCompatibleDC(&screen) || !to.CreateCompatibleDC(&screen) ||
        !fitted.CreateCompatibleBitmap(&screen, size.cx, size.cy))
        return;
    CBitmap* oldFrom = from.SelectObject(&m_picture);
    CBitmap* oldTo = to.SelectObject(&fitted);
    to.SetStretchBltMode(HALFTONE);
    to.StretchBlt(0, 0, size.cx, size.cy, &from, 0, 0, drawn.bmWidth, drawn.bmHeight, SRCCOPY);
    // Both bitmaps must leave their device contexts before one is deleted and the other handed
    // over. Detach then keeps the destructor of fitted from deleting the handle m_picture now
    // owns.
    from.SelectObject(oldFrom);
    to.SelectObject(oldTo);
    m_picture.DeleteObject();
    m_picture.Attach(fitted.Detach());
}

CProgressCtrl* CSplashDlg::Bar() { return dynamic_cast<CProgressCtrl*>(GetDlgItem(1372)); }

void CSplashDlg::SetRange(int position, int upper) {
    if (CProgressCtrl* bar = Bar()) {
        // The range goes first because the bar clamps a position to its current range: 150 of 300
        // would be cut to 100 under a range of 0 to 100.
        bar->SetRange32(0, upper);
        bar->SetPos(position);
    }
}

void CSplashDlg::SetPos(int position) {
    if (CProgressCtrl* bar = Bar()) bar->SetPos(position);
}

int CSplashDlg::GetPos() {
    CProgressCtrl* bar = Bar();
    return bar ? bar->GetPos() : 0;
}
