#pragma once
// A slider that paints itself through custom drawing: a shaded background, a
// sunken channel filled up to a channel position of its own, and a shaded thumb
// that changes colour under the mouse and while pressed. While dragged, and when
// released, it sends its position to the parent.
#include "SliderCtrl.h"

constexpr UINT WM_SLIDER_POS = 0x4D3;

class CProSliderCtrl : public CSliderCtrl {
    DECLARE_DYNAMIC(CProSliderCtrl)

public:
    CProSliderCtrl();
    ~CProSliderCtrl() override;

    void SetChannelRange(short nMin, short nMax) { SetChannelRange(static_cast<int>(nMin), static_cast<int>(nMax)); }
    void SetChannelRange(int nMin, int nMax);
    void GetChannelRange(int& nMin, int& nMax) const;
    int SetChannelPos(int nPos);
    int OffsetChannelPos(int nDelta);
    // Adds the step; reaching the slider's own maximum wraps round by it.
    int StepChannel();
    int SetChannelStep(int nStep);
    int GetChannelPos() const { return m_channelPos; }
    COLORREF SetChannelColor(COLORREF c);
    COLORREF SetBackColor(COLORREF c);
    COLORREF SetThumbColor(COLORREF c);
    COLORREF GetThumbColor() const { return m_thumbColor; }
    void SetDrawBackground(BOOL b);
    BOOL GetDrawBackground() const { return m_drawBackground; }
    BOOL IsLocked() const { return m_bLocked; }

    // The x (or y) where the channel fill ends for a channel rectangle.
    int ChannelFillEnd(const CRect& channel) const;
    // A colour with each component raised by k, capped at 255.
    static COLORREF Brighten(COLORREF c, int k);
    // A colour with each component of 245 or less raised by 10.
    static COLORREF Lighten(COLORREF c);

    BOOL m_bLocked = FALSE;

protected:
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    void Repaint();
    void DrawShadedBar(CDC* pDC, CRect rc, COLORREF c, int k);
    void DrawGradientRect(CDC* pDC, CRect rc, COLORREF c, bool bothWays);
    void ShrinkAcross(CRect& rc) const;
    void ReportPosition();

    COLORREF m_backColor = RGB(142, 154, 186);
    COLORREF m_channelColor = RGB(34, 223, 97);
    int m_channelMin = 0;
    int m_channelMax = 0;
    int m_channelPos = 0;
    int m_channelStep = 10;
    COLORREF m_hotThumbColor = RGB(255, 102, 0);
    COLORREF m_normalThumbColor = RGB(51, 51, 51);
    COLORREF m_pressedThumbColor = RGB(153, 102, 204);
    COLORREF m_thumbColor = RGB(51, 51, 51);
    BOOL m_drawBackground = TRUE;
    BOOL m_dragging = FALSE;
};
