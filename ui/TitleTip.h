#pragma once
// The pop-up that shows the whole text of a grid cell whose text is cut off,
// while the pointer rests on the cell. Keys and clicks that reach it go on to
// the grid below, so the tip never stands in the user's way.
#include "GdiObjects.h"
#include "GridDefs.h"
#include "Wnd.h"

#include <string>

class CGridTitleTip : public CWnd {
    DECLARE_DYNAMIC(CGridTitleTip)

public:
    CGridTitleTip();
    ~CGridTitleTip() override;

    virtual BOOL Create(CWnd* pParentWnd);
    BOOL DestroyWindow() override;
    void SetParentWnd(CWnd* pParentWnd) { m_pParentWnd = pParentWnd; }

    // rectTitle and lpHoverRect in the parent's client coordinates. Shows the tip
    // only when the text does not fit the title rectangle.
    void Show(CRect rectTitle, LPCTSTR lpszTitleText, int xoffset = 0, LPRECT lpHoverRect = nullptr,
              const LOGFONT* lpLogFont = nullptr, COLORREF crTextClr = CLR_DEFAULT, COLORREF crBackClr = CLR_DEFAULT);
    void Hide();
    BOOL IsShown() const { return m_hWnd && IsWindowVisible(); }
    // The text on show, with its space on either side; empty when hidden.
    std::string GetShownText() const { return IsShown() ? m_strText : std::string(); }
    // Where the pointer may rest without hiding the tip, in the parent's client coordinates.
    CRect GetHoverRectInParent() const { return m_rectHoverParent; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    // Hands a message that reached the tip to the window under the pointer (the
    // parent when that is the tip), in that window's client coordinates.
    void ForwardToWindowBelow(UINT message, WPARAM wParam, CPoint ptScreen);

    CWnd* m_pParentWnd = nullptr;
    CRect m_rectHover;        // tip client coordinates
    CRect m_rectHoverParent;  // the same in the parent's
    DWORD m_dwLastLButtonDown = 0xFFFFFFFF;
    DWORD m_dwDblClickMsecs;
    BOOL m_bCreated = FALSE;
    std::string m_strText;
    COLORREF m_crText = CLR_DEFAULT;
    COLORREF m_crBack = CLR_DEFAULT;
    CFont m_font;
    BOOL m_bOwnFont = FALSE;
};
