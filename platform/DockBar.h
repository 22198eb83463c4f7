#pragma once
// A dock bar: the strip along one side of a frame (or inside a mini frame) that
// holds docked control bars in rows. m_arrBars starts with a null entry and each
// row ends with one, so the bars of a row are those between two nulls.
#include "ControlBar.h"

#include <vector>

class CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)

public:
    explicit CDockBar(BOOL bFloating = FALSE);
    ~CDockBar() override;

    // Created as a child of the frame with its side's id (AFX_IDW_DOCKBAR_*).
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);

    // Adds the bar in a new row at the end, or (with lpRect, in frame client
    // coordinates) in the row that rectangle falls on, ordered by position.
    void DockControlBar(CControlBar* pBar, LPCRECT lpRect = nullptr);
    // Takes the bar out; its row closes up and an empty row disappears.
    BOOL RemoveControlBar(CControlBar* pBar);
    int GetDockedCount() const;
    // Visible bars, rows counted only when they hold one.
    int GetDockedVisibleCount() const;
    BOOL IsHorz() const;
    int FindBar(const CControlBar* pBar) const;

    // The dock bar's own size: rows stacked across the side, each as thick as its
    // thickest visible bar. Positions the bars when the dock bar is laid out.
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // Places the bars in their rows within the given length (the frame's width for
    // top and bottom, the remaining height for left and right).
    void LayoutBars(int nLength);

    // The row layout itself, free of windows: sizes of the bars in m_arrBars
    // order (a null row end as size (-1, -1)), the side's orientation and its
    // length. Answers each bar's rectangle (ends of rows get an empty one) and
    // the total thickness in pThickness. A bar of stretch length takes what its
    // row has left; bars that do not fit are cut at the end of the row.
    static std::vector<RECT> LayoutRows(const std::vector<CSize>& sizes, BOOL bHorz, int nLength, int* pThickness);

    std::vector<CControlBar*> m_arrBars;
    BOOL m_bFloating;
    // The length the last LayoutBars was given, for bars that share a row's
    // length among themselves while the dock bar asks them for their sizes; 0
    // before the first layout.
    int m_nLayoutLength = 0;

protected:
    CSize BarSize(CControlBar* pBar) const;
    LRESULT OnSizeParent(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
