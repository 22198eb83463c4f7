#pragma once
// A self-drawn tab control: pages (child windows with a label and an optional
// 16 x 16 icon), a strip of tabs 23 pixels high along the top or the bottom, one
// page shown at a time, optionally slid in from the left. Pandrel's docking bar
// holds its three trees in one.
#include "Wnd.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFont;

class CCoolTabCtrl : public CWnd {
    DECLARE_DYNCREATE(CCoolTabCtrl)

public:
    enum Style : UINT { kTop = 1, kBottom = 2, kSameWidth = 4, kSlide = 8 };
    static constexpr int kStripHeight = 23;
    static constexpr UINT_PTR kSlideTimer = 100;

    struct Page {
        CWnd* wnd = nullptr;
        bool owned = false;
        std::string label;
        HICON icon = nullptr;
        CRect tab;
    };

    CCoolTabCtrl();
    ~CCoolTabCtrl() override;

    BOOL Create(UINT style, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // An icon id of 0 gives a tab without an icon. The window moves into the page area.
    BOOL AddPage(CWnd* pWnd, LPCTSTR label, UINT iconId, bool owned = false);
    void SetCurSel(int index);
    int GetCurSel() const { return m_current; }
    Page* GetPage(int index);
    int GetPageCount() const { return int(m_pages.size()); }
    UINT GetStyle() const { return m_style; }
    void SetBorder(int border) { m_border = border; }
    CRect GetPageRect();
    // Lays the tabs out after a size change; widths measured with the tab font.
    void Layout();

    // A label that does not fit `width` pixels: 2 bytes off at a time (10 times at
    // most), 2 more, and "..." appended.
    static std::string FitLabel(const std::string& label, int width, const std::function<int(const std::string&)>& measure);
    // Tabs of the given widths in a strip: their left and right edges.
    static std::vector<std::pair<int, int>> LayTabs(const std::vector<int>& widths, int left, int right, bool sameWidth);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void DrawTab(CDC& dc, const Page& page, bool current);
    int TextWidth(const std::string& text);

    bool m_erase = true;
    int m_current = -1;
    UINT m_style = kBottom;
    int m_border = 1;
    std::unique_ptr<CFont> m_font;
    std::vector<std::unique_ptr<Page>> m_pages;
    int m_slideStep = 0;
};
