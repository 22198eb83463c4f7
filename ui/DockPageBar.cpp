/*
 * Keeps several child windows as pages of one dockable bar, with tabs at the bottom when there is
 * more than one page and a caption band while docked. Changes to the page list end in UpdatePages,
 * which lays out the tabs, makes sure a page is active and shows that page's window alone. Mouse
 * input is sorted by HitTestBar and TabFromPoint into the pin button, a tab, or a drag of the
 * whole bar. Drags run in the CPageDockContext that EnableDocking creates; while one is running,
 * the mouse and key handlers pass their input to it first.
 */
#include "DockPageBar.h"

#include "DC.h"
#include "GbkText.h"
#include "Log.h"
#include "PageDockContext.h"
#include "SysColors.h"

#include <algorithm>
#include <string_view>
#include <utility>

IMPLEMENT_DYNAMIC(CDockPageBar, CSizingControlBar)

BEGIN_MESSAGE_MAP(CDockPageBar, CSizingControlBar)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_RBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr int kTabStripHeight = 27;  // the page area gives up this much to the tabs
constexpr int kTabDragBand = 32;     // a tab dragged outside this band tears off

// Bytes of the GBK character that starts at i.
size_t CharLength(const std::string& s, size_t i) {
    // Bytes 0x81 to 0xFE start a two-byte character. One at the very end of the string counts as a
    // single byte, so the index does not run past the size.
    const auto c = static_cast<unsigned char>(s[i]);
    return (c >= 0x81 && c <= 0xFE && i + 1 < s.size()) ? 2 : 1;
}

// The text without its last whole character.
void DropLastChar(std::string& s) {
    // The scan starts at the front because a trail byte can look like a lead byte, and cutting
    // from the back could split a character. Empty text stays empty.
    size_t i = 0, last = 0;
    while (i < s.size()) {
        last = i;
        i += CharLength(s, i);
    }
    s.resize(last);
}
}  // namespace

CDockPageBar::CDockPageBar() {
    m_sizeMinHorz = CSize(50, 50);
    m_sizeMinVert = CSize(60, 60);
    m_sizeMinFloat = CSize(150, 150);
}

// The bar owns its page records and drag contexts, so a record handed to another bar must leave
// m_pages first.
CDockPageBar::~CDockPageBar() {
    for (PageItem* p : m_pages) delete p;
    m_pages.clear();
    for (CPageDockContext* c : m_dragContexts) delete c;
    m_dragContexts.clear();
}

void CDockPageBar::OnDestroy() {
    if (GetCapture() == this) ReleaseCapture();
    CSizingControlBar::OnDestroy();
}

int CDockPageBar::OnCreate(LPCREATESTRUCT lpcs) {
    if (CSizingControlBar::OnCreate(lpcs) == -1) return -1;
    m_font.CreatePointFont(85, "Tahoma");
    SetFont(&m_font);
    m_captionActive = FALSE;
    return 0;
}

CPageDockContext* CDockPageBar::GetPageDockContext() const {
    return m_dragContexts.empty() ? nullptr : m_dragContexts.front();
}

void CDockPageBar::EnableDocking(DWORD dwDockStyle) {
    CSizingControlBar::EnableDocking(dwDockStyle);
    if (m_dragContexts.empty()) m_dragContexts.push_back(new CPageDockContext(this));
    if (GetOwner() == nullptr || GetOwner() == GetParent()) SetOwner(GetParent());
}

BOOL CDockPageBar::HasCaption() const { return !IsSizingFloating(); }

void CDockPageBar::CalcClientArea(CRect& rc, UINT nDockBarId) {
    CSizingControlBar::CalcClientArea(rc, nDockBarId);
    // The caption takes m_captionHeight from the top of the client area. GetCaptionRect moves up
    // by the same amount, so the two must change together.
    if (HasCaption()) {
        rc.top += m_captionHeight;
        if (nDockBarId == AFX_IDW_DOCKBAR_TOP || nDockBarId == AFX_IDW_DOCKBAR_BOTTOM) rc.right -= 2;
    }
}

CRect CDockPageBar::GetPageArea() const {
    CRect rc = GetInnerRect();
    if (m_pages.size() > 1) rc.bottom -= kTabStripHeight;
    return rc;
}

CRect CDockPageBar::GetTabStripRect() const {
    const CRect rc = GetInnerRect();
    return CRect(rc.left + 6, rc.bottom - 26, rc.right - 6, rc.bottom - 1);
}

// The band lies above the inner rectangle. With an inner top of 30 and an m_captionHeight of 18,
// it runs from 30 + 1 - 18 = 13 to 29.
CRect CDockPageBar::GetCaptionRect() const {
    CRect band = GetInnerRect();
    band.DeflateRect(1, 1);
    band.OffsetRect(0, -m_captionHeight);
    band.bottom = band.top + 16;
    return band;
}

// --- pages --------------------------------------------------------------------

PageItem* CDockPageBar::NewPage(LPCTSTR lpszTitle, UINT nIconId) {
    auto* item = new PageItem;
    item->title = lpszTitle ? lpszTitle : "";
    {
        CClientDC dc(this);
        // A title 40 pixels wide gives a tab of 49, or 67 once the icon's 18 are added.
        item->tabWidth = dc.GetTextExtent(item->title).cx + 9;
    }
    if (nIconId != 0) {
        item->icon = LoadIconResource(nIconId, 16, 16);
        item->tabWidth += 18;
    }
    return item;
}

BOOL CDockPageBar::AddPage(CWnd* pWnd, LPCTSTR lpszTitle, UINT nIconId) {
    if (pWnd && pWnd->m_hWnd) pWnd->SetParent(this);
    PageItem* item = NewPage(lpszTitle, nIconId);
    item->window = pWnd;
    if (pWnd && pWnd->m_hWnd) {
        const CRect area = GetPageArea();
        pWnd->MoveWindow(&area);
        pWnd->ShowWindow(SW_HIDE);
    }
    m_pages.push_back(item);
    UpdatePages();
    return TRUE;
}

// Stores a factory instead of a window, so the page has only its tab until it is first shown or
// one of the MakeLate methods asks for it.
BOOL CDockPageBar::AddLatePage(LPCTSTR lpszTitle, std::function<CWnd*(CWnd* bar)> make) {
    PageItem* item = NewPage(lpszTitle, 0);
    item->makeWindow = std::move(make);
    m_pages.push_back(item);
    UpdatePages();
    return TRUE;
}

// A factory must not add or remove pages here, as that would invalidate the loop's iterator.
void CDockPageBar::MakeLatePages() {
    for (PageItem* p : m_pages) MakePageWindow(p);
}

// Makes only the first match that still has its factory. With two pending pages of the same title,
// a second call makes the second one.
void CDockPageBar::MakeLatePage(LPCTSTR lpszTitle) {
    const std::string_view title = lpszTitle ? lpszTitle : "";
    for (PageItem* p : m_pages)
        if (p->makeWindow && p->title == title) return MakePageWindow(p);
}

void CDockPageBar::MakePageWindow(PageItem* p) {
    if (!p->makeWindow || !m_hWnd) return;
    // The factory is taken out of the record before it is called, so it runs at most once: a
    // nested call finds nothing to make, and a factory that fails is not tried again. Without a
    // bar window the method has already returned, and the factory is kept for later.
    const std::function<CWnd*(CWnd*)> make = std::exchange(p->makeWindow, nullptr);
    CWnd* w = make(this);
    if (w == nullptr || !w->m_hWnd) return;
    p->window = w;
    if (w->GetParent() != this) w->SetParent(this);
    const CRect area = m_pages.size() > 1 ? GetPageArea() : GetInnerRect();
    w->MoveWindow(&area);
    const bool active = m_activePage >= 0 && m_pages[static_cast<size_t>(m_activePage)] == p;
    w->ShowWindow(active ? SW_SHOW : SW_HIDE);
}

PageItem* CDockPageBar::GetPageItem(int nIndex) const {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_pages.size())) return nullptr;
    return m_pages[static_cast<size_t>(nIndex)];
}

void CDockPageBar::SetActivePage(int nIndex) {
    if (nIndex == m_activePage || nIndex < 0 || nIndex >= static_cast<int>(m_pages.size())) return;
    m_activePage = nIndex;
    m_title = m_pages[static_cast<size_t>(nIndex)]->title;
    if (m_hWnd) {
        SetWindowText(m_title.c_str());
        ShowActivePageOnly();
        Invalidate(TRUE);
    }
}

// The text lasts until SetActivePage replaces it with the title of a page.
void CDockPageBar::SetTitle(LPCTSTR lpszTitle) {
    std::string title = lpszTitle ? lpszTitle : "";
    if (title == m_title) return;
    m_title = std::move(title);
    if (m_hWnd) SetWindowText(m_title.c_str());
}

void CDockPageBar::InvalidateCaption() {
    // Docked, the title shows only in the caption band: a page whose count changes
    // with every alarm repaints that, not the tabs and the frame.
    if (!HasCaption()) {
        Invalidate();
        return;
    }
    const CRect band = GetCaptionRect();
    InvalidateRect(&band, FALSE);
}

void CDockPageBar::ShowActivePageOnly() {
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (static_cast<int>(i) == m_activePage) MakePageWindow(m_pages[i]);
        CWnd* w = m_pages[i]->window;
        if (w == nullptr || !w->m_hWnd) continue;
        const bool show = static_cast<int>(i) == m_activePage;
        if (show != static_cast<bool>(w->IsWindowVisible())) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

void CDockPageBar::LayoutPages() {
    if (m_pages.empty() || !m_hWnd) return;
    const CRect inner = GetInnerRect();
    // A single page needs no tab: it fills the whole inner rectangle, and its tabRect is emptied
    // so that no old position remains.
    if (m_pages.size() == 1) {
        PageItem* p = m_pages.front();
        p->tabRect = CRect();
        if (p->window && p->window->m_hWnd) {
            p->window->MoveWindow(&inner);
            p->window->ShowWindow(SW_SHOW);
        }
        return;
    }
    const CRect strip = GetTabStripRect();
    const CRect area = GetPageArea();
    int sum = 0;
    for (PageItem* p : m_pages) {
        if (p->window && p->window->m_hWnd) p->window->MoveWindow(&area);
        sum += p->tabWidth;
    }
    int x = strip.left;
    if (strip.Width() >= sum) {
        for (PageItem* p : m_pages) {
            p->tabRect = CRect(x, strip.top, x + p->tabWidth - 1, strip.bottom);
            x += p->tabWidth;
        }
    } else {
        // When the tabs do not fit, each is capped at an equal share, and short ones keep their
        // width. In a strip of 200, tabs of 90, 90 and 60 add up to 240, so the share is 66 and
        // the widths become 66, 66 and 60, starting at 0, 67 and 134.
        const int each = strip.Width() / static_cast<int>(m_pages.size());
        for (PageItem* p : m_pages) {
            const int w = std::min(p->tabWidth, each);
            p->tabRect = CRect(x, strip.top, x + w, strip.bottom);
            x += w + 1;
        }
    }
    ShowActivePageOnly();
}

// Callers change m_pages first and then call this. If no page is active, page 0 is chosen; with an
// empty list SetActivePage rejects the index and m_activePage stays -1.
void CDockPageBar::UpdatePages() {
    LayoutPages();
    if (m_activePage < 0) SetActivePage(0);
    ShowActivePageOnly();
    if (m_hWnd) Invalidate(FALSE);
}

void CDockPageBar::AddPageRecord(PageItem* pItem) {
    if (pItem == nullptr) return;
    if (pItem->window && pItem->window->m_hWnd) pItem->window->SetParent(this);
    m_pages.push_back(pItem);
    UpdatePages();
}

// The caller takes over the returned record, which this bar no longer deletes; AddPageRecord is
// the way into another bar. The window is hidden but remains a child of this bar until then. Null
// means there was no active page.
PageItem* CDockPageBar::RemoveActivePage() {
    if (m_activePage < 0 || m_activePage >= static_cast<int>(m_pages.size())) return nullptr;
    PageItem* item = m_pages[static_cast<size_t>(m_activePage)];
    m_pages.erase(m_pages.begin() + m_activePage);
    if (item->window && item->window->m_hWnd) item->window->ShowWindow(SW_HIDE);
    // Without this reset the old index would stand for a different page, and SetActivePage(0)
    // would return early if page 0 had been the active one.
    m_activePage = -1;
    UpdatePages();
    return item;
}

void CDockPageBar::MergeBar(CDockPageBar* pOther) {
    if (pOther == nullptr || pOther == this) return;
    for (PageItem* p : pOther->m_pages) {
        if (p->window && p->window->m_hWnd) p->window->SetParent(this);
        m_pages.push_back(p);
    }
    // Cleared before pOther is destroyed, since both bars would otherwise hold and delete the same
    // records.
    pOther->m_pages.clear();
    pOther->m_activePage = -1;
    UpdatePages();
    // The emptied bar goes, and with it a floating frame it leaves empty.
    CFrameWnd* frame = pOther->GetDockingFrame();
    // The frame and the floating parent are looked up while pOther is still docked and has its
    // window; after its DestroyWindow only these two pointers are used.
    CWnd* mini = pOther->IsSizingFloating() && pOther->m_pDockBar ? pOther->m_pDockBar->GetParent() : nullptr;
    if (pOther->m_pDockBar) pOther->m_pDockBar->RemoveControlBar(pOther);
    pOther->DestroyWindow();
    if (mini && mini->m_hWnd) mini->DestroyWindow();
    if (frame) frame->RecalcLayout();
}

// --- geometry and hit test -------------------------------------------------------

int CDockPageBar::TabFromPoint(CPoint point) const {
    if (m_pages.size() < 2) return -1;
    // The right and bottom edges count as inside, unlike in PtInRect, so the one-pixel gap between
    // neighbouring tabs belongs to the left one.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const CRect& r = m_pages[i]->tabRect;
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// The pin is found where PaintCaption last put it, so its position is valid only after the caption
// has been painted.
UINT CDockPageBar::HitTestBar(CPoint point) const {
    const UINT code = HitTest(point);
    if (code == HT_BAR_CLIENT && HasCaption() && m_pinButton.GetRect().PtInRect(point)) return HT_BAR_PIN;
    return code;
}

// Drops whole characters until the text fits, then one more to make room for the dots. If "Alarm
// list" has room for just "Alarm", five characters go, then the "m", which gives "Alar...". The
// loop stops after ten characters, so a much longer title can still be wider than nRoom.
std::string CDockPageBar::ShortenTitle(CDC* pDC, const std::string& title, int nRoom) {
    std::string text = title;
    int dropped = 0;
    while (!text.empty() && dropped < 10 && pDC->GetTextExtent(text).cx > nRoom) {
        DropLastChar(text);
        ++dropped;
    }
    if (dropped > 0) {
        DropLastChar(text);
        text += "...";
    }
    return text;
}

// --- painting ------------------------------------------------------------------

void CDockPageBar::PaintCaption(CDC* pDC, const CRect&) {
    if (!HasCaption()) return;
    const CRect band = GetCaptionRect();
    if (m_captionActive) {
        pDC->FillSolidRect(&band, RGB(10, 36, 106));
        pDC->SetTextColor(RGB(255, 255, 255));
    } else {
        CBrush grey(RGB(128, 128, 128));
        pDC->FrameRect(&band, &grey);
        pDC->SetTextColor(RGB(0, 0, 0));
    }
    CFont* old = pDC->SelectObject(&m_font);
    pDC->SetBkMode(TRANSPARENT);
    const std::string title = ShortenTitle(pDC, m_title, band.Width() - 4 - 30);
    pDC->TextOut(band.left + 4, band.top + 2, title);
    pDC->SelectObject(old);
    m_pinButton.x = band.right - 32;
    m_pinButton.y = band.top + 2;
    m_pinButton.Paint(pDC, m_captionActive);
}

void CDockPageBar::OnPaint() {
    CPaintDC dc(this);
    PaintFrame(&dc);
    if (m_pages.empty()) return;
    if (m_pages.size() < 2) return;
    const CRect rc = GetInnerRect();
    const CRect band(rc.left + 1, rc.bottom - 24, rc.right - 1, rc.bottom - 1);
    dc.FillSolidRect(&band, RGB(247, 243, 233));
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    dc.FillSolidRect(band.left, band.top, band.Width(), 1, dark);
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const PageItem* p = m_pages[i];
        CRect tab = p->tabRect;
        // A tab outside what is repainted is left as it is (with the lines it draws
        // beside and below itself).
        CRect reach = tab;
        reach.InflateRect(0, 0, 2, 2);
        if (!dc.RectVisible(&reach)) continue;
        tab.top += 2;
        // The active tab gets a filled face with dark lines to the right and below. The others
        // keep the band's colour and get only a short grey separator.
        if (static_cast<int>(i) == m_activePage) {
            tab.bottom -= 2;
            dc.FillSolidRect(&tab, GetSysColor(COLOR_BTNFACE));
            dc.FillSolidRect(tab.left, tab.bottom, tab.Width() + 1, 1, dark);
            dc.FillSolidRect(tab.right, tab.top, 1, tab.Height() + 1, dark);
            dc.SetTextColor(RGB(0, 0, 0));
        } else {
            dc.FillSolidRect(tab.right + 1, tab.top + 3, 1, std::max(0, tab.Height() - 7), RGB(128, 128, 128));
            dc.SetTextColor(RGB(128, 128, 128));
        }
        CRect text = tab;
        text.right -= 2;
        text.left += 5;
        text.top += 1;
        if (text.Width() > 18 && p->icon) {
            dc.DrawIconEx(text.left, text.top + 4, p->icon, 16, 16);
            text.left += 22;
        }
        text.top += 2;
        dc.DrawText(ShortenTitle(&dc, p->title, text.Width()), &text, DT_SINGLELINE | DT_VCENTER);
    }
    dc.SelectObject(oldFont);
}

void CDockPageBar::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    LayoutPages();
    Invalidate(FALSE);
}

// --- caption state ----------------------------------------------------------------

void CDockPageBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {
    if (!HasCaption()) return;
    // Focus and pin state are polled here rather than followed through messages, so the pin also
    // loses its highlight when the mouse leaves the bar. Painting only on a change keeps repeated
    // calls from redrawing the bar each time.
    BOOL changed = FALSE;
    CWnd* focus = CWnd::GetFocus();
    const BOOL active = focus != nullptr && (focus == this || IsChild(focus));
    if (active != m_captionActive) {
        m_captionActive = active;
        changed = TRUE;
    }
    CPoint pt;
    GetCursorPos(&pt);
    ScreenToClient(&pt);
    const BOOL over = m_pinButton.GetRect().PtInRect(pt);
    const BOOL down = GetKeyState(VK_LBUTTON) < 0;
    const BOOL pressed = over && down;
    const BOOL hot = over && !down;
    if (pressed != m_pinButton.pressed || hot != m_pinButton.hot) {
        m_pinButton.pressed = pressed;
        m_pinButton.hot = hot;
        changed = TRUE;
    }
    if (changed) {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

// --- mouse ---------------------------------------------------------------------

void CDockPageBar::OnLButtonDown(UINT nFlags, CPoint point) {
    // Taking the focus also brings key messages to this bar, which OnKeyDown and OnKeyUp pass on
    // during a drag.
    SetFocus();
    const UINT code = HitTestBar(point);
    if (code == HT_BAR_PIN) {
        m_pinButton.pressed = TRUE;
        Invalidate(FALSE);
        return;
    }
    if (code != HT_BAR_CLIENT) {
        CSizingControlBar::OnLButtonDown(nFlags, point);
        return;
    }
    const int tab = TabFromPoint(point);
    if (tab >= 0) {
        SetActivePage(tab);
        m_tabDragging = TRUE;
        SetCapture();
        return;
    }
    if (m_pDockBar != nullptr) {
        CPoint pt = point;
        ClientToScreen(&pt);
        StartBarDrag(pt);
        return;
    }
    CWnd::OnLButtonDown(nFlags, point);
}

void CDockPageBar::StartBarDrag(CPoint ptScreen) {
    CPageDockContext* ctx = GetPageDockContext();
    if (ctx == nullptr) return;
    // FALSE drags the whole bar; TabDragMove sets TRUE to drag the active page alone. The mode has
    // to be set before StartDrag.
    ctx->m_pageMode = FALSE;
    ctx->StartDrag(ptScreen);
}

void CDockPageBar::OnMouseMove(UINT nFlags, CPoint point) {
    CPageDockContext* ctx = GetPageDockContext();
    if (ctx && ctx->IsDragging()) {
        CPoint pt = point;
        ClientToScreen(&pt);
        ctx->Move(pt);
        return;
    }
    if (m_tabDragging) {
        TabDragMove(point);
        return;
    }
    CSizingControlBar::OnMouseMove(nFlags, point);
}

void CDockPageBar::TabDragMove(CPoint point) {
    const CRect inner = GetInnerRect();
    // With an inner bottom of 300 the band covers y from 268 to 299; moving inside it reorders
    // tabs, and leaving it tears the page off.
    if (point.y >= inner.bottom - kTabDragBand && point.y < inner.bottom && point.x >= inner.left &&
        point.x < inner.right) {
        const int tab = TabFromPoint(point);
        if (tab >= 0 && tab != m_activePage && m_activePage >= 0) {
            // The two pages trade places, even when they are not neighbours. The index is set
            // directly, since the same page stays active and its title need not change.
            std::swap(m_pages[static_cast<size_t>(tab)], m_pages[static_cast<size_t>(m_activePage)]);
            m_activePage = tab;
            UpdatePages();
        }
        return;
    }
    // Out of the tab band: the page is torn off and dragged on its own.
    m_tabDragging = FALSE;
    // Capture is released before StartDrag because OnCaptureChanged cancels a running drag when
    // the capture leaves this bar.
    if (GetCapture() == this) ReleaseCapture();
    CPageDockContext* ctx = GetPageDockContext();
    if (ctx == nullptr) return;
    CPoint pt = point;
    ClientToScreen(&pt);
    ctx->m_pageMode = TRUE;
    ctx->StartDrag(pt);
}

void CDockPageBar::OnLButtonUp(UINT nFlags, CPoint point) {
    CPageDockContext* ctx = GetPageDockContext();
    if (ctx && ctx->IsDragging()) {
        ctx->EndDrag();
        return;
    }
    if (m_tabDragging) {
        m_tabDragging = FALSE;
        if (GetCapture() == this) ReleaseCapture();
        return;
    }
    const BOOL wasPressed = m_pinButton.pressed;
    m_pinButton.pressed = FALSE;
    if (HitTestBar(point) == HT_BAR_PIN) {
        // Posted, so the frame acts on the bar only after this handler has finished using it.
        if (CFrameWnd* frame = GetDockingFrame())
            frame->PostMessage(WM_PAGEBAR_BUTTON, HT_BAR_PIN, reinterpret_cast<LPARAM>(this));
        Invalidate(FALSE);
        return;
    }
    if (wasPressed) Invalidate(FALSE);
    CSizingControlBar::OnLButtonUp(nFlags, point);
}

void CDockPageBar::OnLButtonDblClk(UINT, CPoint) {}  // a tabbed bar neither docks nor floats by a double click

void CDockPageBar::OnCaptureChanged(CWnd* pWnd) {
    CPageDockContext* ctx = GetPageDockContext();
    // Losing the capture to another window, or to none, ends both kinds of drag: the context's is
    // cancelled and a tab drag is dropped.
    if (ctx && ctx->IsDragging() && pWnd != this) ctx->CancelDrag();
    if (pWnd != this) m_tabDragging = FALSE;
    CSizingControlBar::OnCaptureChanged(pWnd);
}

void CDockPageBar::OnRButtonDown(UINT nFlags, CPoint point) {
    CPageDockContext* ctx = GetPageDockContext();
    if (ctx && ctx->IsDragging()) {
        ctx->CancelDrag();
        return;
    }
    CSizingControlBar::OnRButtonDown(nFlags, point);
}

void CDockPageBar::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    CPageDockContext* ctx = GetPageDockContext();
    if (ctx && ctx->IsDragging()) {
        ctx->OnKey(nChar, FALSE);
        return;
    }
    CWnd::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CDockPageBar::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    CPageDockContext* ctx = GetPageDockContext();
    if (ctx && ctx->IsDragging()) {
        // Escape cancels the drag. Other keys go to the context with TRUE for down, and OnKeyUp
        // reports their release with FALSE.
        if (nChar == VK_ESCAPE) ctx->CancelDrag();
        else ctx->OnKey(nChar, TRUE);
        return;
    }
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}
