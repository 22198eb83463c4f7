#pragma once
// An edit control with a flat border in the button-face colour, and a sunken hot
// look while the mouse is over it.
#include "Edit.h"

class CDC;

class CFlatEdit : public CEdit {
    DECLARE_DYNAMIC(CFlatEdit)

public:
    CFlatEdit();
    ~CFlatEdit() override;

    // The two looks on a client rectangle.
    void DrawBorderIn(CDC* pDC, const CRect& client, BOOL bHot) const;
    BOOL IsHot() const { return m_hot; }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_highlight, m_shadow, m_face;
    BOOL m_hot = FALSE;
};
