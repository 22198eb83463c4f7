#pragma once
// A flat progress bar that paints itself, with a centred text whose colour changes
// where the bar ends.
#include "ProgressCtrl.h"

#include <string>

class CTextProgressCtrl : public CProgressCtrl {
    DECLARE_DYNAMIC(CTextProgressCtrl)

public:
    // nTextMode: 0 "done/total", 1 "percent%", any other "done//total".
    explicit CTextProgressCtrl(int nTextMode = 0);

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    void SetRange(int nLower, int nUpper);
    // The previous position, -1 without a window.
    int SetPos(int nPos);
    int GetPos() const { return m_pos; }
    int GetBarWidth() const { return m_barWidth; }
    // The text shown when no window text is set.
    std::string GetDefaultText() const;
    void SetShowText(BOOL bShow) { m_showText = bShow; }

    void SetBarColor(COLORREF c) { m_barColor = c; }
    void SetBackColor(COLORREF c) { m_backColor = c; }
    void SetTextColor(COLORREF c) { m_textColor = c; }
    void SetTextOnBarColor(COLORREF c) { m_textOnBarColor = c; }

    // Paints the whole control into pDC (client rectangle rc).
    void Draw(CDC* pDC, const CRect& rc);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    int m_textMode;
    int m_pos = 0;
    int m_step = 1;
    int m_upper = 100;
    int m_lower = 0;
    std::string m_text;
    BOOL m_showText = TRUE;
    int m_barWidth = -1;
    COLORREF m_barColor;
    COLORREF m_backColor;
    COLORREF m_textColor;
    COLORREF m_textOnBarColor;
};
