/*
 * Holds the look of the button as plain fields that the setters change and DrawItem reads at the
 * next paint. The mouse handlers keep the hover flag, and the icon and cursor handles belong to
 * the object, which destroys them itself.
 */
#pragma once
// A push button with one or two icons and an underlined caption, flat with a hover
// highlight, in colours of its own.
#include "Button.h"

class CIconButton : public CButton {
    DECLARE_DYNAMIC(CIconButton)

public:
    CIconButton();
    ~CIconButton() override;

    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

    void SetIcon(UINT nIconHover, UINT nIconNormal, BYTE cx, BYTE cy);
    BOOL SetBtnCursor(int nCursorId = -1);
    void SetFlat(BOOL bState = TRUE, BOOL bRepaint = TRUE);
    BOOL GetFlat() const { return m_bIsFlat; }
    void SetAlign(int nAlign, BOOL bRepaint = TRUE);
    int GetAlign() const { return m_nAlign; }
    // Only stores the choice; unlike SetShowText it requests no repaint.
    void DrawBorder(BOOL bEnable = TRUE) { m_bDrawBorder = bEnable; }
    void SetShowText(BOOL bShow = TRUE);
    BOOL GetShowText() const { return m_bShowText; }
    void SetInactiveBkColor(COLORREF c, BOOL bRepaint = FALSE);
    COLORREF GetInactiveBkColor() const { return m_crInactiveBk; }
    void SetActiveBkColor(COLORREF c, BOOL bRepaint = FALSE);
    COLORREF GetActiveBkColor() const { return m_crActiveBk; }
    void SetActiveFgColor(COLORREF c, BOOL bRepaint = FALSE);
    COLORREF GetActiveFgColor() const { return m_crActiveFg; }
    void SetFlatFocus(BOOL bDrawFlatFocus, BOOL bRepaint = FALSE);
    BOOL GetFlatFocus() const { return m_bDrawFlatFocus; }
    void SetDefaultInactiveBkColor(BOOL bRepaint = FALSE);
    void SetDefaultActiveBkColor(BOOL bRepaint = FALSE);
    void SetDefaultActiveFgColor(BOOL bRepaint = FALSE);

    BOOL IsMouseOver() const { return m_bMouseOnButton; }
    // The handle stays owned by the button: a caller must not destroy it, and it is no longer
    // valid after the next SetIcon.
    HICON GetHoverIcon() const { return m_hIconHover; }
    HICON GetNormalIcon() const { return m_hIconNormal; }

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

private:
    void Repaint(BOOL bRepaint);

    // 0 puts the icon left of the caption and 1 above it; SetAlign lets no other value in.
    int m_nAlign = 0;
    BOOL m_bShowText = TRUE;
    BOOL m_bDrawBorder = TRUE;
    BOOL m_bIsFlat = TRUE;
    // OnMouseMove sets this only in flat mode.
    BOOL m_bMouseOnButton = FALSE;
    BOOL m_bDrawFlatFocus = FALSE;
    HCURSOR m_hCursor = nullptr;
    HICON m_hIconHover = nullptr;
    // Equal to m_hIconHover when SetIcon got no separate normal icon.
    HICON m_hIconNormal = nullptr;
    BYTE m_cyIcon = 0;
    BYTE m_cxIcon = 0;
    // These three get their first values from the constructor through the SetDefault calls.
    COLORREF m_crInactiveBk;
    COLORREF m_crActiveBk;
    COLORREF m_crActiveFg;
};
