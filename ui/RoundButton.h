#pragma once
// A rounded button with a vertical colour gradient and a two-colour highlight frame.
#include "Button.h"
#include "GdiObjects.h"

class CRoundButton : public CButton {
    DECLARE_DYNAMIC(CRoundButton)

public:
    CRoundButton();
    ~CRoundButton() override;

    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    virtual void DrawFace(CDC* pDC, const CRect& rc);
    virtual void DrawHighlight(CDC* pDC, const CRect& rc);

    // The face colour of brush i (0..63) for the hover and active states.
    static COLORREF FaceColor(int i, BOOL bHover, BOOL bActive);
    void SetHover(BOOL bHover) { m_bHover = bHover; }
    BOOL IsHover() const { return m_bHover; }

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CPen m_penOutline;
    CPen m_penALeft, m_penARight, m_penATop, m_penABottom;
    CPen m_penBLeft, m_penBRight, m_penBTop, m_penBBottom;
    BOOL m_bHover = FALSE;
    BOOL m_bTracking = FALSE;
    BOOL m_bFocused = FALSE;
    BOOL m_bActive = FALSE;
};
