#pragma once
// A button drawn as a text link: the link colour, underlined while hovered, a hand
// cursor; a click or Enter opens the link with the desktop. Only web addresses are
// opened; when opening fails, the parent gets the registered "WM_LINK_CLICKED".
#include "Button.h"
#include "GdiObjects.h"
#include "ToolTipCtrl.h"

#include <functional>
#include <memory>
#include <string>

class CHyperLink : public CButton {
    DECLARE_DYNAMIC(CHyperLink)

public:
    CHyperLink();
    ~CHyperLink() override;

    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    void SetLinkUrl(LPCTSTR lpszUrl) { m_link = lpszUrl ? lpszUrl : ""; }
    void SetLinkPrefix(LPCTSTR lpszPrefix) { m_prefix = lpszPrefix ? lpszPrefix : ""; }
    std::string GetFullUrl() const;
    void SetCaption(LPCTSTR lpszCaption);
    void FitToText();
    void SetToolTipText(LPCTSTR lpszText);
    const std::string& GetToolTipText() const { return m_tipText; }
    void SetTipTextColor(COLORREF c);
    void SetTipBackColor(COLORREF c);
    void SetTipColors(COLORREF text, COLORREF back);
    // Null until a tip text or colour asks for the tip.
    CToolTipCtrl* GetToolTip() { return m_pToolTip.get(); }
    void SetNormalColor(COLORREF c) { m_normalColor = c; }
    void SetHoverColor(COLORREF c) { m_hoverColor = c; }
    void SetVisitedColor(COLORREF c) { m_visitedColor = c; }
    void SetColors(COLORREF normal, COLORREF hover, COLORREF visited);
    void OpenLink();

    BOOL IsVisited() const { return m_visited; }
    BOOL IsHover() const { return m_hover; }
    // The colour the caption is drawn in now.
    COLORREF CurrentTextColor() const;

    // What opens a link; the desktop's handler unless a test puts its own.
    using Launcher = std::function<BOOL(const std::string&)>;
    static void SetLauncher(Launcher launcher);
    static UINT LinkClickedMessage();

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnClicked();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_normalColor;
    COLORREF m_hoverColor = RGB(0, 0, 255);
    COLORREF m_visitedColor = RGB(128, 0, 128);
    COLORREF m_disabledColor;
    BOOL m_hover = FALSE;
    BOOL m_tracking = FALSE;
    BOOL m_visited = FALSE;
    std::string m_link;
    std::string m_prefix;
    CFont m_underlineFont;
    BOOL EnsureToolTip();
    BOOL ToolTipHasTool() const { return m_pToolTip && m_pToolTip->GetToolCount() > 0; }
    std::unique_ptr<CToolTipCtrl> m_pToolTip;
    std::string m_tipText;
    BOOL m_keyPressed = FALSE;
};
