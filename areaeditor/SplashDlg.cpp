#include "SplashDlg.h"

#include "PandrelArt.h"
#include "ProgressCtrl.h"
#include "Static.h"

BOOL CSplashDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* picture = dynamic_cast<CStatic*>(GetDlgItem(426)); picture && CPandrelArt::MakeBitmap(426, m_picture))
        picture->SetBitmap(m_picture);
    CenterWindow();
    return TRUE;
}

CProgressCtrl* CSplashDlg::Bar() { return dynamic_cast<CProgressCtrl*>(GetDlgItem(1372)); }

void CSplashDlg::SetRange(int position, int upper) {
    if (CProgressCtrl* bar = Bar()) {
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
