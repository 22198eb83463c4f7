#pragma once
// The resizable docking bar of Pandrel's trees: a gripper of two raised lines and a
// small close glyph (which closes nothing) along the docked bar's head; its one child
// fills the rest.
#include "SizingControlBar.h"

class CCoolBar : public CSizingControlBar {
    DECLARE_DYNAMIC(CCoolBar)

public:
    struct CCoolBarButton {
        bool pushed = false;
        bool raised = false;
        CPoint pos{0, 0};  // relative to the bar's window rectangle
    };
    static constexpr int kGripper = 12;
    static constexpr int kGlyph = 13;

    CCoolBar();
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void CalcClientArea(CRect& rc, UINT nDockBarId) override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void PaintCaption(CDC* pDC, const CRect& rcClient) override;
    virtual BOOL ShowsGripper() const { return !IsSizingFloating(); }
    // TRUE when a point of the bar's window lies on the close glyph.
    BOOL HitsGlyph(CPoint point) const;
    const CCoolBarButton& Glyph() const { return m_glyph; }
    bool IsActive() const { return m_bActive; }

protected:
    void PaintGripper(CDC* pDC, CRect client);
    void PaintGlyph(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CCoolBarButton m_glyph;
    bool m_bActive = false;
    int m_nSharedLength = -1;  // the side's length the row was last shared for
};
