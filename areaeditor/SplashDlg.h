#pragma once
// The start-up picture with its progress bar along the bottom.
#include "Dialog.h"
#include "GdiObjects.h"

class CProgressCtrl;

class CSplashDlg : public CDialog {
public:
    CSplashDlg() : CDialog(426) {}
    void SetRange(int position, int upper);
    void SetPos(int position);
    int GetPos();

protected:
    BOOL OnInitDialog() override;

private:
    CProgressCtrl* Bar();
    void FitPicture(CSize size);
    CBitmap m_picture;
};
