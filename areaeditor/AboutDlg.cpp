/*
 * Fills the about box: the base class sets up the controls first, then the picture is built and
 * shown.
 */
#include "AboutDlg.h"

#include "PandrelArt.h"
#include "Static.h"

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* picture = dynamic_cast<CStatic*>(GetDlgItem(426)); picture && CPandrelArt::MakeBitmap(426, m_picture))
        picture->SetBitmap(m_picture);
    return TRUE;
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1078, m_strText);
}
