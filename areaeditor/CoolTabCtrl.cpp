/*
 * Draws a strip of tabs and shows the page window of the chosen one. Create makes the window and
 * its font, AddPage appends pages, and Layout measures the labels and stores the tab rectangles
 * that DrawTab paints and OnLButtonDown tests, so Layout has to run after pages are added.
 * SetCurSel swaps the visible page, at once or by starting a timer whose ticks OnTimer turns into
 * a slide; m_erase holds back background erasing meanwhile.
 */
#include "CoolTabCtrl.h"

#include "DC.h"
#include "GdiObjects.h"
#include "SysColors.h"

IMPLEMENT_DYNCREATE(CCoolTabCtrl, CWnd)

BEGIN_MESSAGE_MAP(CCoolTabCtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_SIZE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CCoolTabCtrl::CCoolTabCtrl() = default;

// Page icons belong to the control. A page window is destroyed and deleted only if it was added as
// owned, so an owned one must come from new; the others stay with their creator.
CCoolTabCtrl::~CCoolTabCtrl() {
    for (auto& page : m_pages) {
        if (page->icon) DestroyIcon(page->icon);
        if (page->owned && page->wnd) {
            if (page->wnd->GetSafeHwnd()) page->wnd->DestroyWindow();
            delete page->wnd;
        }
    }
}

BOOL CCoolTabCtrl::Create(UINT style, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The default side applies only when none of the four style bits is set, so kSameWidth or
    // kSlide has to come together with kTop or kBottom.
    m_style = (style & 0xF) == 0 ? kTop : (style & 0xF);
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadStandardCursor(IDC_ARROW),
                                      static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    if (!CWnd::Create(cls, nullptr, WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID)) return FALSE;
    m_font = std::make_unique<CFont>();
    m_font->CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    return TRUE;
}

// Places the window but neither shows it nor lays out its tab: that takes SetCurSel and Layout.
BOOL CCoolTabCtrl::AddPage(CWnd* pWnd, LPCTSTR label, UINT iconId, bool owned) {
    auto page = std::make_unique<Page>();
    page->wnd = pWnd;
    page->owned = owned;
    page->label = label ? label : "";
    if (iconId != 0) page->icon = LoadIconResource(iconId, 16, 16);
    if (pWnd && pWnd->GetSafeHwnd()) {
        CRect r = GetPageRect();
        // The border is 1 or 2 pixels of frame drawn by OnPaint; the extra pixel keeps the page
        // window clear of it.
        r.DeflateRect(m_border + 1, m_border + 1);
        pWnd->MoveWindow(&r);
    }
    m_pages.push_back(std::move(page));
    return TRUE;
}

CCoolTabCtrl::Page* CCoolTabCtrl::GetPage(int index) {
    return index >= 0 && index < int(m_pages.size()) ? m_pages[index].get() : nullptr;
}

CRect CCoolTabCtrl::GetPageRect() {
    CRect r;
    if (GetSafeHwnd()) GetClientRect(&r);
    if (m_style & kBottom) return CRect(r.left + 2, r.top + 2, r.right - 2, r.bottom - kStripHeight);
    if (m_style & kTop) return CRect(r.left + 2, r.top + kStripHeight, r.right - 2, r.bottom - 2);
    return r;
}

int CCoolTabCtrl::TextWidth(const std::string& text) {
    if (!GetSafeHwnd()) return 0;
    CClientDC dc(this);
    CFont* old = m_font ? dc.SelectObject(m_font.get()) : nullptr;
    const int width = int(dc.GetTextExtent(text).cx);
    if (old) dc.SelectObject(old);
    return width;
}

// Natural widths are kept while their sum fits the strip. Otherwise the first tab is compared with
// the last one's width, and each later tab with the width just given. Widths 90, 40, 30 in a strip
// from 0 to 120: 90 exceeds 30 and gets 120 / 3 = 40, then 40 and 30 stay, giving 0-40, 41-81 and
// 82-112.
std::vector<std::pair<int, int>> CCoolTabCtrl::LayTabs(const std::vector<int>& widths, int left, int right,
                                                       bool sameWidth) {
    std::vector<std::pair<int, int>> tabs;
    if (widths.empty()) return tabs;
    const int n = int(widths.size());
    const int strip = right - left;
    int x = left, sum = 0, lastWidth = 0;
    for (int w : widths) {
        lastWidth = sameWidth ? strip / n : w;
        tabs.push_back({x, x + lastWidth});
        x += lastWidth;
        sum += w;
    }
    if (!sameWidth && sum > strip) {
        // Again from the left, a pixel apart; a tab wider than the one before it
        // takes an equal share.
        x = left;
        int before = lastWidth;
        for (int i = 0; i < n; ++i) {
            const int w = widths[i] > before ? strip / n : widths[i];
            tabs[i] = {x, x + w};
            x += w + 1;
            before = w;
        }
    }
    return tabs;
}

void CCoolTabCtrl::Layout() {
    if (m_pages.empty() || !GetSafeHwnd()) return;
    CRect r;
    GetClientRect(&r);
    const bool bottom = (m_style & kBottom) != 0;
    const int left = bottom ? r.left + 6 : r.left + 2, right = r.right - 6;
    const int top = bottom ? r.bottom - kStripHeight : r.top;
    const int stripBottom = bottom ? r.bottom - 1 : r.top + kStripHeight;
    std::vector<int> widths;
    // The padding matches DrawTab: text starts 5 pixels in, or 23 after an icon, and 2 stay free
    // at the right, which leaves an unsqueezed label 2 pixels to spare.
    for (const auto& page : m_pages) widths.push_back(TextWidth(page->label) + (page->icon ? 27 : 9));
    const auto tabs = LayTabs(widths, left, right, (m_style & kSameWidth) != 0);
    CRect area = GetPageRect();
    area.DeflateRect(m_border + 1, m_border + 1);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->tab = CRect(tabs[i].first, top, tabs[i].second, stripBottom);
        // Hidden pages are moved too, so a later SetCurSel can show them without placing them.
        if (m_pages[i]->wnd && m_pages[i]->wnd->GetSafeHwnd()) m_pages[i]->wnd->MoveWindow(&area);
    }
}

// At 6 pixels a byte, a 12-byte label (72) in a width of 70 is cut to 10 bytes (60), then to 8,
// and with the dots comes to 11 bytes, 66 pixels.
std::string CCoolTabCtrl::FitLabel(const std::string& label, int width,
                                   const std::function<int(const std::string&)>& measure) {
    if (measure(label) <= width) return label;
    std::string text = label;
    for (int i = 0; i < 10 && text.size() >= 2 && measure(text) > width; ++i) text.resize(text.size() - 2);
    text.resize(text.size() >= 2 ? text.size() - 2 : 0);
    return text + "...";
}

// Does not repaint the strip; OnLButtonDown invalidates after calling it.
void CCoolTabCtrl::SetCurSel(int index) {
    if (index == m_current) return;
    if (Page* old = GetPage(m_current))
        if (old->wnd && old->wnd->GetSafeHwnd()) old->wnd->ShowWindow(SW_HIDE);
    Page* page = GetPage(index);
    if (!page) return;
    m_current = index;
    if (!page->wnd || !page->wnd->GetSafeHwnd()) return;
    if (m_style & kSlide) {
        // The page stays hidden until the first tick has moved it to its starting place.
        m_slideStep = 0;
        SetTimer(kSlideTimer, 15);
    } else {
        page->wnd->ShowWindow(SW_SHOW);
    }
}

void CCoolTabCtrl::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kSlideTimer) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    Page* page = GetPage(m_current);
    // The page's window can go away during a slide; the timer must still stop and erasing resume.
    if (!page || !page->wnd || !page->wnd->GetSafeHwnd()) {
        KillTimer(kSlideTimer);
        m_erase = true;
        return;
    }
    CRect area = GetPageRect();
    area.DeflateRect(m_border + 1, m_border + 1);
    const int w = area.Width();
    ++m_slideStep;
    if (m_slideStep == 1) {
        // Only the right 10 pixels show at first.
        m_erase = false;
        page->wnd->MoveWindow(area.left - w + 10, area.top, w, area.Height());
        page->wnd->ShowWindow(SW_SHOW);
    } else if (m_slideStep <= 10) {
        CRect now;
        page->wnd->GetWindowRect(&now);
        ScreenToClient(&now);
        // Nine such steps follow the first. With a width of 200 the page starts 190 pixels left of
        // its place and ends 10 short; the eleventh tick sets the exact rectangle, which also
        // absorbs the rounding of w / 10.
        page->wnd->MoveWindow(now.left + w / 10, area.top, w, area.Height());
    } else {
        page->wnd->MoveWindow(&area);
        KillTimer(kSlideTimer);
        m_erase = true;
    }
}

void CCoolTabCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    for (int i = 0; i < int(m_pages.size()); ++i) {
        if (m_pages[i]->tab.PtInRect(point)) {
            SetCurSel(i);
            Invalidate();
            return;
        }
    }
    CWnd::OnLButtonDown(nFlags, point);
}

void CCoolTabCtrl::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    Layout();
}

BOOL CCoolTabCtrl::OnEraseBkgnd(CDC* pDC) {
    // Returning TRUE without filling tells Windows the background is done, which avoids flicker
    // while the page slides.
    if (!m_erase) return TRUE;
    CRect r;
    GetClientRect(&r);
    pDC->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void CCoolTabCtrl::DrawTab(CDC& dc, const Page& page, bool current) {
    CRect r = page.tab;
    const bool bottom = (m_style & kBottom) != 0;
    if (current) {
        // Taller, reaching into the frame of the page area.
        if (bottom) r.top -= 2;
        else r.bottom += 2;
    }
    dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    CPen white(PS_SOLID, 1, RGB(255, 255, 255)), black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&white);
    if (bottom) {
        dc.MoveTo(r.left, r.top);
        dc.LineTo(r.left, r.bottom - 1);
        dc.SelectObject(&black);
        // Continues from where the white line ended. LineTo leaves out its end point, hence the
        // last line's end one pixel above the top.
        dc.LineTo(r.right - 1, r.bottom - 1);
        dc.LineTo(r.right - 1, r.top - 1);
    } else {
        dc.MoveTo(r.left, r.bottom);
        dc.LineTo(r.left, r.top);
        dc.LineTo(r.right - 1, r.top);
        dc.SelectObject(&black);
        dc.LineTo(r.right - 1, r.bottom);
    }
    dc.SelectObject(old);
    int textLeft = r.left + 5;
    // A tab of 26 pixels or less drops its icon and leaves the room to the label.
    if (page.icon && r.Width() > 16 + 10) {
        dc.DrawIconEx(r.left + 5, r.top + 3, page.icon, 16, 16);
        textLeft = r.left + 23;
    }
    const std::string label =
        FitLabel(page.label, r.right - textLeft - 2, [&](const std::string& t) { return int(dc.GetTextExtent(t).cx); });
    dc.TextOut(textLeft, r.top + 5, label);
}

void CCoolTabCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect area = GetPageRect();
    dc.Draw3dRect(&area, RGB(255, 255, 255), RGB(0, 0, 0));
    if (m_border == 2) {
        area.DeflateRect(1, 1);
        dc.Draw3dRect(&area, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW));
    }
    CFont* old = m_font ? dc.SelectObject(m_font.get()) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < int(m_pages.size()); ++i)
        if (i != m_current) DrawTab(dc, *m_pages[i], false);
    // Drawn last, so that its 2 extra pixels cover the page frame's edge and the tab looks joined
    // to its page.
    if (Page* current = GetPage(m_current)) DrawTab(dc, *current, true);
    if (old) dc.SelectObject(old);
}
