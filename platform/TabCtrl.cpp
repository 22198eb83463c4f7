/*
 * Keeps a single row of tabs as a list of items and draws, scrolls and selects them itself. The
 * public methods mostly wrap TCM_ messages that the control sends to itself, and DefWindowProc
 * carries them out, so a program sending the raw messages reaches the same code. Tab rectangles
 * are not stored: TabRects measures them anew from the items, the font, the styles and m_nFirst,
 * and painting, hit testing and tips all start from that result. A click or arrow key goes through
 * SelectByUser, which asks the parent before changing m_nCurSel and tells it afterwards. Code that
 * changes what is shown calls Invalidate and leaves the drawing to the next WM_PAINT.
 */
#include "TabCtrl.h"

#include "DC.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "ImageList.h"
#include "Log.h"
#include "SysColors.h"
#include "ToolTipCtrl.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

namespace {

constexpr int kPadding = 6;      // text from the tab's edges
constexpr int kMargin = 2;       // the row from the control's edge
// Side of one square arrow button; the pair takes 32 pixels at the right end of the row.
constexpr int kScrollButton = 16;

LPCTSTR TabClass() {
    // The static registers the class once, on the first call. CS_DBLCLKS makes Windows send
    // WM_LBUTTONDBLCLK for a quick second press, which DefWindowProc treats like a first one.
    static LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadStandardCursor(IDC_ARROW),
                                             GetSysColorBrush(COLOR_BTNFACE), nullptr);
    return cls;
}

void DrawArrow(CDC& dc, const CRect& r, bool left, bool enabled) {
    dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    dc.Draw3dRect(&r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    const CPoint c = r.CenterPoint();
    const int d = left ? -1 : 1;
    // The tip lies 2 pixels from the centre in the arrow's direction and the base 1 pixel behind
    // it. With the centre at x = 8, a left arrow has its tip at 6 and its base at 9.
    const POINT tri[3] = {POINT{c.x + 2 * d, c.y}, POINT{c.x - d, c.y - 3}, POINT{c.x - d, c.y + 3}};
    const COLORREF clr = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    CPen pen(PS_SOLID, 1, clr);
    CBrush brush(clr);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Polygon(tri, 3);
    // The old pen and brush go back before the local ones are destroyed, since a GDI object must
    // not be deleted while a DC still holds it.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

}  // namespace

CTabCtrl::CTabCtrl() = default;

CTabCtrl::~CTabCtrl() {
    // The tip object belongs to the control. The image list does not: m_pImageList is only
    // borrowed, so the caller must keep the list alive while it is set.
    delete m_pToolTip;
    m_pToolTip = nullptr;
}

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!CWnd::Create(TabClass(), "", dwStyle | WS_CLIPSIBLINGS, rect, pParentWnd, nID)) return FALSE;
    // The tip is made only if the style is present at creation. If its window cannot be made, the
    // control still succeeds with m_pToolTip null, which is why the later uses test the pointer.
    if (dwStyle & TCS_TOOLTIPS) {
        m_pToolTip = new CToolTipCtrl;
        if (!m_pToolTip->Create(this)) {
            delete m_pToolTip;
            m_pToolTip = nullptr;
        }
    }
    return TRUE;
}

CImageList* CTabCtrl::GetImageList() const { return m_pImageList; }
CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
    return reinterpret_cast<CImageList*>(SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList)));
}
int CTabCtrl::GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
BOOL CTabCtrl::GetItem(int nItem, TCITEM* p) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(p)));
}
BOOL CTabCtrl::SetItem(int nItem, TCITEM* p) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(p)));
}
BOOL CTabCtrl::SetItemText(int nItem, LPCTSTR lpszText) {
    TCITEM item;
    item.mask = TCIF_TEXT;
    // The cast only satisfies the type of pszText; TCM_SETITEM copies the text into the item and
    // does not write through the pointer.
    item.pszText = const_cast<LPTSTR>(lpszText);
    return SetItem(nItem, &item);
}
LONG CTabCtrl::InsertItem(int nItem, TCITEM* p) {
    return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(p)));
}
// The image argument 0 is ignored here because the mask lacks TCIF_IMAGE, so the new item keeps
// its default image of -1 and shows no icon.
LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(TCIF_TEXT, nItem, lpszItem, 0, 0); }
LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    return InsertItem(TCIF_TEXT | TCIF_IMAGE, nItem, lpszItem, nImage, 0);
}
// nMask decides which of the arguments reach the item; a value whose bit is missing is dropped and
// the item's default stays.
LONG CTabCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, int nImage, LPARAM lParam) {
    TCITEM item;
    item.mask = nMask;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(nItem, &item);
}
BOOL CTabCtrl::DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem))); }
BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}
int CTabCtrl::GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
int CTabCtrl::SetCurSel(int nItem) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem))); }
int CTabCtrl::HitTest(TCHITTESTINFO* p) const {
    return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(p)));
}
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) {
    SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), reinterpret_cast<LPARAM>(lpRect));
}
CSize CTabCtrl::SetItemSize(CSize size) {
    // Width and height travel as 16-bit halves of one parameter, width in the low word, and the
    // previous size comes back packed the same way.
    const LRESULT r = SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
    return CSize(LOWORD(static_cast<std::uintptr_t>(r)), HIWORD(static_cast<std::uintptr_t>(r)));
}
int CTabCtrl::SetMinTabWidth(int cx) { return static_cast<int>(SendMessage(TCM_SETMINTABWIDTH, 0, cx)); }
DWORD CTabCtrl::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(TCM_GETEXTENDEDSTYLE)); }
DWORD CTabCtrl::SetExtendedStyle(DWORD dwNewStyle, DWORD dwExMask) {
    return static_cast<DWORD>(SendMessage(TCM_SETEXTENDEDSTYLE, dwExMask, static_cast<LPARAM>(dwNewStyle)));
}
CToolTipCtrl* CTabCtrl::GetToolTips() const { return m_pToolTip; }

// ---------------------------------------------------------------- layout

std::vector<RECT> CTabCtrl::LayoutTabs(const std::vector<int>& widths, int nFirst, int nHeight, int cyClient,
                                       BOOL bBottom) {
    std::vector<RECT> out(widths.size(), RECT{0, 0, 0, 0});
    int x = kMargin;
    // Starting left of the margin by the widths of the scrolled-off tabs puts tab nFirst at x = 2.
    // With widths 50, 60, 70 and nFirst 1, x starts at -48, so the tabs span -48..2, 2..62 and
    // 62..132.
    for (int i = nFirst - 1; i >= 0 && i < static_cast<int>(widths.size()); --i) x -= widths[static_cast<std::size_t>(i)];
    const int top = bBottom ? cyClient - kMargin - nHeight : kMargin;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Tabs touch without a gap: each right edge is the next left edge, and since right edges
        // are exclusive, no point belongs to two tabs.
        out[i] = RECT{x, top, x + widths[i], top + nHeight};
        x += widths[i];
    }
    return out;
}

int CTabCtrl::RowHeight() const {
    // A height set with TCM_SETITEMSIZE wins over measuring. Otherwise the taller of text and icon
    // gets 6 pixels of air: text of 13 and icons of 16 give a row of 22.
    if (m_sizeItem.cy > 0) return m_sizeItem.cy;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* font = GetFont();
    // GetFont gives null when no font was set. Paint falls back to the same stock font, so the
    // measured widths match the drawn text.
    if (font == nullptr) font = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    dc.SelectObject(font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    int cy = tm.tmHeight;
    int icx = 0, icy = 0;
    if (m_pImageList && m_pImageList->GetIconSize(&icx, &icy)) cy = std::max(cy, icy);
    return cy + 6;
}

std::vector<RECT> CTabCtrl::TabRects() const {
    std::vector<int> widths;
    widths.reserve(m_items.size());
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* font = GetFont();
    if (font == nullptr) font = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    dc.SelectObject(font);
    int icx = 0, icy = 0;
    const bool images = m_pImageList && m_pImageList->GetIconSize(&icx, &icy);
    // A negative minimum means the default, 2 * 6 + 24 = 36 pixels; 0 or more is taken as given.
    const int minWidth = m_nMinTabWidth < 0 ? 2 * kPadding + 24 : m_nMinTabWidth;
    for (const Item& item : m_items) {
        int w;
        // A fixed width needs both the style and a set width; without the width the tab is
        // measured like any other.
        if ((GetStyle() & TCS_FIXEDWIDTH) && m_sizeItem.cx > 0) {
            w = m_sizeItem.cx;
        } else {
            // Text of 40 pixels gives 52 with padding, and a 16-pixel icon with its gap of 3 makes
            // 71. DrawContent uses the same padding and gap, so the two must change together or
            // labels get cut.
            w = dc.GetTextExtent(item.text).cx + 2 * kPadding;
            if (images && item.image >= 0) w += icx + 3;
            // For owner-drawn tabs without a fixed width, the set width is a lower bound rather
            // than the exact size.
            if (m_sizeItem.cx > 0 && (GetStyle() & TCS_OWNERDRAWFIXED)) w = std::max(w, static_cast<int>(m_sizeItem.cx));
        }
        widths.push_back(std::max(w, minWidth));
    }
    CRect client;
    GetClientRect(&client);
    return LayoutTabs(widths, m_nFirst, RowHeight(), client.Height(), (GetStyle() & TCS_BOTTOM) != 0);
}

bool CTabCtrl::Overflows() const {
    if (m_items.empty()) return false;
    CRect client;
    GetClientRect(&client);
    const std::vector<RECT> rects = TabRects();
    // A scrolled row counts as overflowing even if the remaining tabs fit; otherwise the buttons
    // would vanish and the user could not scroll back.
    return m_nFirst > 0 || rects.back().right > client.right - kMargin;
}

RECT CTabCtrl::ScrollButtonsRect() const {
    CRect client;
    GetClientRect(&client);
    const int h = RowHeight();
    // The buttons are centred on the height of the row: with h = 22 and the row at the top, they
    // start at 2 + 3 = 5.
    const int top = (GetStyle() & TCS_BOTTOM) ? client.bottom - kMargin - h + (h - kScrollButton) / 2
                                             : kMargin + (h - kScrollButton) / 2;
    return RECT{client.right - 2 * kScrollButton, top, client.right, top + kScrollButton};
}

int CTabCtrl::ItemAt(POINT pt, UINT* pFlags) const {
    if (pFlags) *pFlags = TCHT_NOWHERE;
    // The buttons lie over the tabs, so they are tested first; a point on them belongs to no tab
    // even if a tab's rectangle reaches beneath.
    if (Overflows() && CRect(ScrollButtonsRect()).PtInRect(pt)) return -1;
    const std::vector<RECT> rects = TabRects();
    // Tabs before m_nFirst are skipped because their rectangles run up to x = 2 and could still
    // catch a point at the left edge.
    for (int i = m_nFirst; i < static_cast<int>(rects.size()); ++i) {
        const CRect r(rects[static_cast<std::size_t>(i)]);
        if (!r.PtInRect(pt)) continue;
        if (pFlags) {
            int icx = 0, icy = 0;
            const Item& item = m_items[static_cast<std::size_t>(i)];
            // The icon part includes the padding to its left: for a tab at x = 2 with a 16-pixel
            // icon, points left of x = 24 count as the icon, the rest as the label.
            const bool onIcon = m_pImageList && item.image >= 0 && m_pImageList->GetIconSize(&icx, &icy) &&
                                pt.x < r.left + kPadding + icx;
            *pFlags = onIcon ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
        }
        return i;
    }
    return -1;
}

// ---------------------------------------------------------------- painting

void CTabCtrl::DrawContent(LPDRAWITEMSTRUCT lpDis) {
    if (lpDis == nullptr) return;
    const int i = static_cast<int>(lpDis->itemID);
    // itemID is an index into m_items. A struct that names no existing tab draws nothing.
    if (i < 0 || i >= static_cast<int>(m_items.size())) return;
    CDC* dc = lpDis->hDC;
    const Item& item = m_items[static_cast<std::size_t>(i)];
    CRect r(lpDis->rcItem);
    r.DeflateRect(kPadding, 0);
    int icx = 0, icy = 0;
    if (m_pImageList && item.image >= 0 && m_pImageList->GetIconSize(&icx, &icy)) {
        m_pImageList->Draw(dc, item.image, POINT{r.left, r.top + (r.Height() - icy) / 2}, ILD_TRANSPARENT);
        // The label is centred or left-aligned in what remains after the icon, and is shortened
        // with an ellipsis if that is too narrow.
        r.left += icx + 3;
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const UINT align = (GetStyle() & TCS_FORCELABELLEFT) ? DT_LEFT : DT_CENTER;
    dc->DrawText(item.text, &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Reached only for owner-drawn tabs the parent declined. Unless a derived class overrides it, they
// look like ordinary ones.
void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) { DrawContent(lpDrawItemStruct); }

void CTabCtrl::Paint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // WM_ERASEBKGND erases nothing, so the whole client area must be filled here before anything
    // else is drawn.
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    CFont* font = GetFont();
    if (font == nullptr) font = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    CFont* oldFont = dc.SelectObject(font);
    const bool bottom = (GetStyle() & TCS_BOTTOM) != 0;
    const int h = RowHeight();
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW),
                   dk = GetSysColor(COLOR_3DDKSHADOW);

    // The frame of the display area, open towards the row of tabs.
    CRect page = client;
    // The page takes the client area minus the margin and the row. With h = 22 at the top, the
    // tabs span 2..24 and the page frame starts at 24.
    if (bottom) page.bottom -= kMargin + h;
    else page.top += kMargin + h;
    if (!page.IsRectEmpty()) {
        dc.Draw3dRect(&page, hi, dk);
        CRect inner = page;
        inner.DeflateRect(1, 1);
        dc.Draw3dRect(&inner, GetSysColor(COLOR_3DLIGHT), sh);
    }

    const bool overflow = Overflows();
    CRect strip = client;
    // While the buttons show, tabs are clipped at their left edge so a long row does not run
    // beneath them.
    if (overflow) strip.right = ScrollButtonsRect().left;
    const std::vector<RECT> rects = TabRects();
    const bool ownerDraw = (GetStyle() & TCS_OWNERDRAWFIXED) != 0;
    auto drawTab = [&](int i, bool selected) {
        CRect r(rects[static_cast<std::size_t>(i)]);
        if (selected) {
            // The selected tab grows by 2 pixels to each side and away from the page, so it stands
            // out from its neighbours. At the top edge this uses up the margin: its top moves from
            // 2 to 0.
            r.InflateRect(2, 0);
            if (bottom) r.bottom += 2;
            else r.top -= 2;
        }
        if (r.left >= strip.right) return;
        // The saved state bounds the clipping to one tab and also undoes DC settings that an
        // owner-drawing parent leaves behind.
        dc.SaveDC();
        dc.IntersectClipRect(&strip);
        // The selected tab covers the frame line next to it, so it joins the page.
        CRect fill = r;
        // The 2 extra pixels match the two lines of the page frame. With tabs ending at 24, the
        // selected fill reaches 26 and covers the frame lines at 24 and 25.
        if (bottom) fill.top -= selected ? 2 : 0;
        else fill.bottom += selected ? 2 : 0;
        dc.FillSolidRect(&fill, GetSysColor(COLOR_BTNFACE));
        if (!bottom) {
            dc.FillSolidRect(r.left, r.top + 2, 1, fill.bottom - r.top - 2, hi);
            // The top line starts and ends 2 pixels inside the tab, and the single pixels below
            // its ends make the corners look rounded.
            dc.FillSolidRect(r.left + 2, r.top, r.Width() - 4, 1, hi);
            dc.SetPixel(r.left + 1, r.top + 1, hi);
            dc.FillSolidRect(r.right - 2, r.top + 2, 1, fill.bottom - r.top - 2, sh);
            dc.FillSolidRect(r.right - 1, r.top + 2, 1, fill.bottom - r.top - 2, dk);
            dc.SetPixel(r.right - 2, r.top + 1, dk);
        } else {
            dc.FillSolidRect(r.left, fill.top, 1, r.bottom - fill.top - 2, hi);
            dc.FillSolidRect(r.left + 2, r.bottom - 1, r.Width() - 4, 1, dk);
            dc.FillSolidRect(r.left + 2, r.bottom - 2, r.Width() - 4, 1, sh);
            dc.FillSolidRect(r.right - 2, fill.top, 1, r.bottom - fill.top - 2, sh);
            dc.FillSolidRect(r.right - 1, fill.top, 1, r.bottom - fill.top - 2, dk);
        }
        DRAWITEMSTRUCT dis{ODT_TAB, static_cast<UINT>(GetDlgCtrlID()), static_cast<UINT>(i), ODA_DRAWENTIRE,
                           selected ? ODS_SELECTED : 0u, m_hWnd, &dc, r,
                           static_cast<std::uintptr_t>(m_items[static_cast<std::size_t>(i)].param)};
        if (!IsWindowEnabled()) dis.itemState |= ODS_DISABLED;
        if (ownerDraw) {
            CWnd* parent = GetParent();
            // The handle is copied because the parent's handler may destroy this window. IsWindow
            // on the copy then keeps DrawItem from running on a window that is gone.
            const HWND self = m_hWnd;
            const LRESULT done = parent ? ::SendMessage(parent->GetSafeHwnd(), WM_DRAWITEM, dis.CtlID,
                                                        reinterpret_cast<LPARAM>(&dis))
                                        : 0;
            if (done == 0 && IsWindow(self)) DrawItem(&dis);
        } else {
            DrawContent(&dis);
        }
        dc.RestoreDC(-1);
    };
    for (int i = m_nFirst; i < static_cast<int>(rects.size()); ++i) {
        // The selected tab is left for last, because its widened rectangle overlaps both
        // neighbours and must lie on top of them.
        if (i != m_nCurSel) drawTab(i, false);
    }
    if (m_nCurSel >= m_nFirst && m_nCurSel < static_cast<int>(rects.size())) drawTab(m_nCurSel, true);
    if (overflow) {
        const CRect b(ScrollButtonsRect());
        DrawArrow(dc, CRect(b.left, b.top, b.left + kScrollButton, b.bottom), true, m_nFirst > 0);
        // The right arrow is live only while the last tab reaches beyond the buttons' left edge,
        // the same test OnClick makes before it scrolls.
        DrawArrow(dc, CRect(b.left + kScrollButton, b.top, b.right, b.bottom), false,
                  rects.back().right > b.left);
    }
    dc.SelectObject(oldFont);

}

// ---------------------------------------------------------------- input

void CTabCtrl::SyncTips() {
    // Tips follow the tabs shown: one tool per tab, its index as the tool id.
    if (m_pToolTip == nullptr || m_pToolTip->GetSafeHwnd() == nullptr) return;
    CRect strip;
    GetClientRect(&strip);
    if (Overflows()) strip.right = ScrollButtonsRect().left;
    const std::vector<RECT> rects = TabRects();
    TOOLINFO ti;
    ti.hwnd = m_hWnd;
    // Old tools are removed by id before the new ones are added, so a tab that moved or
    // disappeared leaves no tip area behind.
    for (int i = 0; i < m_nTipTools; ++i) {
        ti.uId = static_cast<UINT_PTR>(i);
        m_pToolTip->DelTool(&ti);
    }
    // The count covers the ids of all tabs, including those not added below because they are out
    // of view. The next pass thus deletes up to the highest id that may be in use.
    m_nTipTools = static_cast<int>(rects.size());
    for (int i = m_nFirst; i < static_cast<int>(rects.size()); ++i) {
        ti.uId = static_cast<UINT_PTR>(i);
        ti.rect = rects[static_cast<std::size_t>(i)];
        if (ti.rect.left >= strip.right) break;
        // A tab partly under the scroll buttons gets a tip only for its visible part.
        ti.rect.right = std::min(ti.rect.right, strip.right);
        // With the callback text the tip asks for its words when it is about to show, through the
        // TTN_NEEDTEXT that DefWindowProc passes to the parent.
        ti.lpszText = LPSTR_TEXTCALLBACK;
        m_pToolTip->AddTool(&ti);
    }
}

void CTabCtrl::OnClick(POINT pt) {
    if (Overflows() && CRect(ScrollButtonsRect()).PtInRect(pt)) {
        const CRect b(ScrollButtonsRect());
        // The left half scrolls back by one tab, the right half forward. A click on a greyed arrow
        // changes nothing but still ends here, so it never selects the tab beneath.
        if (pt.x < b.left + kScrollButton) {
            if (m_nFirst > 0) --m_nFirst;
        } else {
            const std::vector<RECT> rects = TabRects();
            if (!rects.empty() && rects.back().right > b.left && m_nFirst + 1 < static_cast<int>(m_items.size()))
                ++m_nFirst;
        }
        Invalidate();
        return;
    }
    // The tab is looked up before the focus moves, since handlers run by SetFocus could change the
    // row; the click counts for what was under it when it arrived.
    const int hit = ItemAt(pt, nullptr);
    if (!(GetStyle() & TCS_FOCUSNEVER)) SetFocus();
    SelectByUser(hit);
}

void CTabCtrl::SelectByUser(int hit) {
    // A click beside the tabs (-1) or on the tab already selected sends no notifications.
    if (hit < 0 || hit >= static_cast<int>(m_items.size()) || hit == m_nCurSel) return;
    CWnd* parent = GetParent();
    const HWND self = m_hWnd;
    NMHDR nm{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), TCN_SELCHANGING};
    if (parent && ::SendMessage(parent->GetSafeHwnd(), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0)
        return;
    // The handler of TCN_SELCHANGING may have destroyed the window or deleted tabs, so both are
    // checked again before the index is stored.
    if (!IsWindow(self) || hit >= static_cast<int>(m_items.size())) return;
    // The selection is stored before TCN_SELCHANGE goes out, so a handler that calls GetCurSel
    // gets the new tab.
    m_nCurSel = hit;
    Invalidate();
    nm.code = TCN_SELCHANGE;
    if (parent) ::SendMessage(parent->GetSafeHwnd(), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

LRESULT CTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(m_items.size());
    // Only the messages that carry a tab index in wParam use this. The signed cast turns a passed
    // -1 back into -1, which the range checks then refuse.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Answering 1 claims the background is done; Paint fills it, and erasing it here too would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        // The scroll buttons, the page frame and a bottom row depend on the client size, so a
        // resize redraws everything.
        Invalidate();
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (m_pToolTip) {
            MSG msg{m_hWnd, message, wParam, lParam, 0, {0, 0}};
            m_pToolTip->RelayEvent(&msg);
        }
        OnClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (m_pToolTip) {
            // The tip areas are brought up to date before the event is relayed, so the tip judges
            // the mouse position by the current layout.
            if (message == WM_MOUSEMOVE) SyncTips();
            MSG msg{m_hWnd, message, wParam, lParam, 0, {0, 0}};
            m_pToolTip->RelayEvent(&msg);
        }
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_KEYDOWN: {
        if ((wParam == VK_LEFT || wParam == VK_RIGHT) && count > 0) {
            // At either end the clamp yields the current tab, which SelectByUser ignores. With
            // nothing selected (-1), both keys lead to tab 0.
            const int next = std::clamp(m_nCurSel + (wParam == VK_LEFT ? -1 : 1), 0, count - 1);
            SelectByUser(next);
            // If the new selection lies left of the first tab shown, the row scrolls back to start
            // with it.
            if (m_nCurSel >= 0 && m_nCurSel < m_nFirst) m_nFirst = m_nCurSel;
            return 0;
        }
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    case WM_NOTIFY: {
        // The tips of the tabs are asked of the control's parent, as the original's.
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        CWnd* parent = GetParent();
        if (nm && nm->code == TTN_NEEDTEXT && parent) return ::SendMessage(parent->GetSafeHwnd(), message, wParam, lParam);
        return 0;
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(m_pImageList);
    case TCM_SETIMAGELIST: {
        CImageList* old = m_pImageList;
        m_pImageList = reinterpret_cast<CImageList*>(lParam);
        Invalidate();
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETITEMCOUNT: return count;
    case TCM_GETITEM: {
        auto* p = reinterpret_cast<TCITEM*>(lParam);
        if (p == nullptr || index < 0 || index >= count) return FALSE;
        const Item& item = m_items[static_cast<std::size_t>(index)];
        // One byte is kept for the terminator: a buffer of 10 takes at most 9 bytes of text. A
        // null or zero-sized buffer gets no text, but the other fields are still filled.
        if ((p->mask & TCIF_TEXT) && p->pszText && p->cchTextMax > 0) {
            const std::size_t n = gbk::CutLength(item.text, static_cast<std::size_t>(p->cchTextMax - 1));
            std::memcpy(p->pszText, item.text.data(), n);
            p->pszText[n] = '\0';
        }
        if (p->mask & TCIF_IMAGE) p->iImage = item.image;
        if (p->mask & TCIF_PARAM) p->lParam = item.param;
        if (p->mask & TCIF_STATE) p->dwState = item.state & p->dwStateMask;
        return TRUE;
    }
    case TCM_SETITEM:
    case TCM_INSERTITEM: {
        auto* p = reinterpret_cast<TCITEM*>(lParam);
        if (p == nullptr) return message == TCM_INSERTITEM ? -1 : FALSE;
        Item fresh;
        // Both messages share the field copying below: setting writes straight into the stored
        // item, inserting fills a fresh one that joins the list at the end.
        Item* item = &fresh;
        int at = index;
        if (message == TCM_SETITEM) {
            if (index < 0 || index >= count) return FALSE;
            item = &m_items[static_cast<std::size_t>(index)];
        } else {
            if (at < 0) return -1;
            // An index past the end appends: 99 with three tabs becomes 3, and 3 is also the
            // answer.
            at = std::min(at, count);
        }
        // A null text is stored as empty, because a std::string must not be assigned from a null
        // pointer.
        if (p->mask & TCIF_TEXT) item->text = p->pszText ? p->pszText : "";
        if (p->mask & TCIF_IMAGE) item->image = p->iImage;
        if (p->mask & TCIF_PARAM) item->param = p->lParam;
        // Only the bits in dwStateMask change. State 1 with mask 2 and new state 3 gives 3: bit 1
        // is kept and bit 2 is taken over.
        if (p->mask & TCIF_STATE) item->state = (item->state & ~p->dwStateMask) | (p->dwState & p->dwStateMask);
        if (message == TCM_INSERTITEM) {
            m_items.insert(m_items.begin() + at, fresh);
            // Tabs at or after the new one move right, and the selection moves with its tab: with
            // tab 1 selected, inserting at 1 makes it 2.
            if (m_nCurSel >= at) ++m_nCurSel;
            // The first tab is selected when it arrives, as the original's control does.
            if (m_nCurSel < 0 && m_items.size() == 1) m_nCurSel = 0;
        }
        Invalidate();
        return message == TCM_INSERTITEM ? at : TRUE;
    }
    case TCM_DELETEITEM:
        if (index < 0 || index >= count) return FALSE;
        m_items.erase(m_items.begin() + index);
        // Deleting the selected tab leaves nothing selected and notifies nobody; deleting one
        // before it shifts the index so the same tab stays selected.
        if (m_nCurSel == index) m_nCurSel = -1;
        else if (m_nCurSel > index) --m_nCurSel;
        // The first tab shown must remain an existing index, or 0 for an empty row: at 2 of three
        // tabs, one deletion brings it to 1.
        if (m_nFirst >= static_cast<int>(m_items.size())) m_nFirst = std::max(0, static_cast<int>(m_items.size()) - 1);
        Invalidate();
        return TRUE;
    case TCM_DELETEALLITEMS:
        m_items.clear();
        m_nCurSel = -1;
        m_nFirst = 0;
        Invalidate();
        return TRUE;
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        // The rectangle follows the scrolling, so a tab scrolled off to the left reports a left
        // edge below the margin, often a negative one.
        if (r == nullptr || index < 0 || index >= count) return FALSE;
        *r = TabRects()[static_cast<std::size_t>(index)];
        return TRUE;
    }
    case TCM_GETCURSEL: return m_nCurSel;
    case TCM_SETCURSEL: {
        // -1 is refused like any other bad index, so this message cannot clear the selection. The
        // answer -1 also occurs on success, when nothing was selected before.
        if (index < 0 || index >= count) return -1;
        const int old = m_nCurSel;
        m_nCurSel = index;
        // Keep the chosen tab in view when the row is scrolled.
        if (m_nCurSel < m_nFirst) m_nFirst = m_nCurSel;
        Invalidate();
        return old;
    }
    case TCM_HITTEST: {
        auto* p = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (p == nullptr) return -1;
        return ItemAt(p->pt, &p->flags);
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r == nullptr) return 0;
        const int h = RowHeight() + kMargin;
        const bool bottom = (GetStyle() & TCS_BOTTOM) != 0;
        // The sign turns one calculation into both directions. With a top row of 22, h is 24, so a
        // window of 0,0,200,100 gives a display area of 4,26,196,96, and the reverse call restores
        // it.
        const int sign = wParam ? -1 : 1;
        r->left += sign * 4;
        r->right -= sign * 4;
        if (bottom) {
            r->top += sign * 4;
            r->bottom -= sign * (h + 2);
        } else {
            r->top += sign * (h + 2);
            r->bottom -= sign * 4;
        }
        return 0;
    }
    case TCM_SETITEMSIZE: {
        const LRESULT old = MAKELRESULT(m_sizeItem.cx, m_sizeItem.cy);
        // A 0 in either half returns that dimension to measuring in RowHeight or TabRects.
        m_sizeItem = CSize(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
        Invalidate();
        return old;
    }
    case TCM_SETMINTABWIDTH: {
        const int old = m_nMinTabWidth;
        m_nMinTabWidth = static_cast<int>(lParam);
        Invalidate();
        return old;
    }
    case TCM_GETEXTENDEDSTYLE: return static_cast<LRESULT>(m_dwExStyle);
    case TCM_SETEXTENDEDSTYLE: {
        const DWORD old = m_dwExStyle;
        // A mask of 0 replaces the whole style. With any other mask only its bits change, so mask
        // 1 with value 0 clears bit 1 and keeps the rest.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        m_dwExStyle = (m_dwExStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        Invalidate();
        return static_cast<LRESULT>(old);
    }
    case TCM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(m_pToolTip ? m_pToolTip->GetSafeHwnd() : nullptr);
    case WM_DESTROY:
        // The tip's window goes with the control's, but the object stays until the destructor, so
        // code that runs in between must test its handle as SyncTips does.
        if (m_pToolTip && m_pToolTip->GetSafeHwnd()) m_pToolTip->DestroyWindow();
        return CWnd::DefWindowProc(message, wParam, lParam);
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
