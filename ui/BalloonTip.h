#pragma once
// A pop-up that shows a short text in a rounded balloon whose pointer sits on a
// screen point, shown after a short delay and hidden once the mouse moves away.
#include "GdiObjects.h"
#include "Wnd.h"

#include <string>

class CBalloonTip : public CWnd {
    DECLARE_DYNAMIC(CBalloonTip)

public:
    CBalloonTip();
    ~CBalloonTip() override;

    BOOL Create(CWnd* pFrameWnd);
    // The cursor position when no point is given.
    void Show(const std::string& text, const POINT* pPoint = nullptr);

    // The balloon's shape for a text of the measured size and its window size; the
    // pointer goes on top when there is no room above the point.
    struct Layout {
        CSize window;
        BOOL pointerUp;
        POINT triangle[3];
        CRect body;
        CRect textRect;
        CPoint origin;  // where the window goes so that the pointer's tip is on the point
    };
    static Layout CalcLayout(CSize textSize, CPoint point);
    // Measures the text with the measuring font and builds the window's region.
    Layout BuildRegion(CDC* pDC, CRgn* pRegion) const;

    UINT m_nShowDelay = 400;
    BOOL IsWaiting() const { return m_timer == kTimerShow; }
    const std::string& GetText() const { return m_text; }

    static constexpr UINT_PTR kTimerShow = 100;
    static constexpr UINT_PTR kTimerCheck = 101;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    LPCTSTR m_className;
    UINT_PTR m_timer = 0;
    CPoint m_point;
    std::string m_text;
    CFont m_measureFont;
    BOOL m_pointerUp = FALSE;
    CRect m_textRect;
};
