#pragma once
// A view larger than its window: scroll bars over a total size, and drawing
// shifted by the scroll position (OnPrepareDC moves the viewport origin).
#include "View.h"

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)

public:
    CScrollView();
    ~CScrollView() override;

    // Sizes in pixels (MM_TEXT); a zero page or line takes a tenth / a hundredth.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = SIZE{0, 0},
                        const SIZE& sizeLine = SIZE{0, 0});
    CPoint GetScrollPosition() const { return m_ptPos; }
    CSize GetTotalSize() const { return m_totalLog; }
    void ScrollToPosition(POINT pt);
    void OnPrepareDC(CDC* pDC, void* pInfo = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    void UpdateBars();
    int ScrollBy(int nBar, UINT nSBCode, int nTrackPos);
    CSize m_totalLog{0, 0};
    CSize m_pageDev{0, 0};
    CSize m_lineDev{0, 0};
    CPoint m_ptPos{0, 0};
    int m_nMapMode = 0;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    DECLARE_MESSAGE_MAP()
};
