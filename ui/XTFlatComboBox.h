#pragma once
// A combo box drawn flat that raises its border while the mouse is over it or it
// has the focus, and completes typed text from its list.
#include "ComboBox.h"

class CDC;

class CXTFlatComboBox : public CComboBox {
    DECLARE_DYNAMIC(CXTFlatComboBox)

public:
    enum BorderState { Flat = 1, Raised = 2, Pressed = 3 };

    CXTFlatComboBox();
    ~CXTFlatComboBox() override;

    virtual void SetAutoComplete(BOOL bEnable = TRUE) { m_autoComplete = bEnable; }
    virtual BOOL IsCursorOver() const;
    virtual void DrawBorder(CDC* pDC, int nState, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // The border on a client rectangle, for the control's own painting and tests.
    void DrawBorderIn(CDC* pDC, const CRect& client, int nState, COLORREF clrTopLeft, COLORREF clrBottomRight);

    BOOL IsRaisedShown() const { return m_raisedShown; }
    BOOL IsFocused() const { return m_focused; }
    // The timer's logic: which border the control shows now.
    void UpdateBorder();

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnEditUpdate();
    afx_msg void OnSetFocusNotify();
    afx_msg void OnKillFocusNotify();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

private:
    void Draw(int nState, COLORREF tl, COLORREF br);
    int m_thumbWidth;
    BOOL m_pressed = FALSE;
    BOOL m_raisedShown = FALSE;
    BOOL m_focused = FALSE;
    BOOL m_autoComplete = FALSE;
    BOOL m_flat = TRUE;
    BOOL m_suppress = FALSE;
    COLORREF m_highlight, m_shadow, m_face;
};
