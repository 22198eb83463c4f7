#pragma once
// "速度曲线" (dialog 244): the main frame's window for the speed chart of the
// active vehicle window. It shows the memory DC the view draws the curve into,
// unscaled from its top-left corner; the view shows, hides and centres it.
#include "Dialog.h"

class CDC;

class CSpeedCurveWnd : public CDialog {
public:
    CSpeedCurveWnd();
    BOOL OnInitDialog() override;
    // Enter and Escape would close the window: it stays.
    void OnOK() override {}
    void OnCancel() override {}

    // Stores the view's DC and repaints; null when the view takes it back.
    void SetMemDC(CDC* pDC);
    CDC* GetMemDC() const { return m_pMemDC; }
    // Where the view draws: the client rectangle.
    RECT GetPictureRect() const { return m_rcClient; }

    RECT m_rcClient{0, 0, 0, 0};

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CDC* m_pMemDC = nullptr;
};
