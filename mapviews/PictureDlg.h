#pragma once
// The picture panel of the multi-vehicle view's big-screen layout (dialog 426, a
// child without controls): bitmap 425 stretched over the whole panel.
#include "Dialog.h"

#include <memory>

class CBitmap;

class CPictureDlg : public CDialog {
public:
    explicit CPictureDlg(CWnd* pParent = nullptr);
    ~CPictureDlg() override;

    BOOL OnInitDialog() override;
    int GetPictureWidth() const { return m_nWidth; }
    int GetPictureHeight() const { return m_nHeight; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CBitmap> m_pBitmap;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
