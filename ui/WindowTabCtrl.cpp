/*
 * Draws a row of tabs and turns a click into the activation of the window behind the tab. Items
 * and selection live in m_items and m_nCurSel, and the methods that change them ask for a repaint
 * if the window exists. Layout works out the rectangles afresh for painting, hit testing and
 * GetItemRect, so a click is tested against the same layout that was drawn. The window pointers
 * are borrowed: DrawItem follows them at each paint, so a tab must go before its window object
 * does.
 */
#include "WindowTabCtrl.h"

#include "AutoHideFrame.h"
#include "DC.h"
#include "Document.h"
#include "FrameWnd.h"
#include "ImageList.h"
#include "MDIChildWnd.h"
#include "Menu.h"
#include "SysColors.h"
#include "View.h"
#include "WinApp.h"

namespace {

constexpr int kTabPadding = 12;
constexpr int kIconWidth = 16;

// The document is reached through the frame's active view, so the result is null for a window that
// is no frame or has no view.
CDocument* DocumentOf(CWnd* wnd) {
    auto* frame = dynamic_cast<CFrameWnd*>(wnd);
    CView* view = frame ? frame->GetActiveView() : nullptr;
    return view ? view->GetDocument() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWindowTabCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CWindowTabCtrl::CWindowTabCtrl() {
    NONCLIENTMETRICS ncm {};
    ncm.cbSize = sizeof ncm;
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
        m_fontSel.CreateFontIndirect(&ncm.lfMessageFont);
        m_fontNormal.CreateFontIndirect(&ncm.lfMessageFont);
    } else {
        // CreatePointFont counts in tenths of a point, so 90 is 9 points.
        m_fontSel.CreatePointFont(90, "宋体");
        m_fontNormal.CreatePointFont(90, "宋体");
    }
}

CWindowTabCtrl::~CWindowTabCtrl() = default;

BOOL CWindowTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // TCS_BOTTOM is a style of the system tab control; this is a plain window, so the bit becomes
    // a flag and is left out of the window style.
    m_bBottom = (dwStyle & TCS_BOTTOM) != 0;
    return CWnd::Create(nullptr, "", (dwStyle & ~TCS_BOTTOM) | WS_CHILD, rect, pParentWnd, nID);
}

int CWindowTabCtrl::InsertItem(int nItem, const std::string& text, int nImage, CWnd* pData) {
    // A position out of range means append.
    if (nItem < 0 || nItem > GetItemCount()) nItem = GetItemCount();
    m_items.insert(m_items.begin() + nItem, Item {text, nImage, pData});
    // The selection stays on the same item: with 2 selected, inserting at 1 or 2 makes it 3, and
    // inserting at 3 leaves it. No selection (-1) stays so.
    if (m_nCurSel >= nItem) ++m_nCurSel;
    if (m_hWnd) Invalidate();
    return nItem;
}

BOOL CWindowTabCtrl::DeleteItem(int nItem) {
    if (nItem < 0 || nItem >= GetItemCount()) return FALSE;
    m_items.erase(m_items.begin() + nItem);
    // Deleting the selected tab leaves none selected; no neighbour takes over. With 3 selected,
    // deleting 1 makes it 2.
    if (m_nCurSel == nItem) m_nCurSel = -1;
    else if (m_nCurSel > nItem) --m_nCurSel;
    if (m_hWnd) Invalidate();
    return TRUE;
}

void CWindowTabCtrl::DeleteAllItems() {
    m_items.clear();
    m_nCurSel = -1;
    if (m_hWnd) Invalidate();
}

std::string CWindowTabCtrl::GetItemText(int nItem) const {
    if (nItem < 0 || nItem >= GetItemCount()) return {};
    return m_items[static_cast<std::size_t>(nItem)].text;
}

BOOL CWindowTabCtrl::SetItemText(int nItem, const std::string& text) {
    if (nItem < 0 || nItem >= GetItemCount()) return FALSE;
    m_items[static_cast<std::size_t>(nItem)].text = text;
    if (m_hWnd) Invalidate();
    return TRUE;
}

CWnd* CWindowTabCtrl::GetItemData(int nItem) const {
    if (nItem < 0 || nItem >= GetItemCount()) return nullptr;
    return m_items[static_cast<std::size_t>(nItem)].data;
}

int CWindowTabCtrl::GetItemImage(int nItem) const {
    if (nItem < 0 || nItem >= GetItemCount()) return -1;
    return m_items[static_cast<std::size_t>(nItem)].image;
}

int CWindowTabCtrl::SetCurSel(int nItem) {
    int old = m_nCurSel;
    // Only the mark moves here; ActivateTab brings the window itself forward. An index out of
    // range clears the selection.
    m_nCurSel = (nItem >= 0 && nItem < GetItemCount()) ? nItem : -1;
    if (old != m_nCurSel && m_hWnd) Invalidate();
    return old;
}

void CWindowTabCtrl::SetBottomStyle(BOOL bBottom) {
    if (m_bBottom == bBottom) return;
    m_bBottom = bBottom;
    if (m_hWnd) Invalidate();
}

void CWindowTabCtrl::Layout(std::vector<CRect>& rects) const {
    rects.clear();
    // This height of 26 serves until there is a window to measure.
    CRect client(0, 0, 0, 26);
    if (m_hWnd) GetClientRect(&client);
    // Widths follow the titles in the normal font; an empty title still makes a tab.
    CClientDC dc(const_cast<CWindowTabCtrl*>(this));
    CFont* old = dc.SelectObject(const_cast<CFont*>(&m_fontNormal));
    int x = 0;
    for (const Item& item : m_items) {
        // A title 40 pixels wide gives 40 + 24 = 64, or 84 with an image list. One 10 wide gives
        // 34 without a list and is raised to 48.
        int width = dc.GetTextExtent(item.text).cx + 2 * kTabPadding;
        if (m_pImages) width += kIconWidth + 4;
        if (width < 48) width = 48;
        // Tabs are not shrunk to the client width, so later ones may lie beyond its right edge.
        rects.emplace_back(x, 0, x + width, client.bottom);
        x += width;
    }
    dc.SelectObject(old);
}

BOOL CWindowTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    if (nItem < 0 || nItem >= GetItemCount() || !lpRect) return FALSE;
    std::vector<CRect> rects;
    Layout(rects);
    *lpRect = rects[static_cast<std::size_t>(nItem)];
    return TRUE;
}

int CWindowTabCtrl::HitTest(CPoint point) const {
    std::vector<CRect> rects;
    Layout(rects);
    // PtInRect leaves out the right edge, so the x where two tabs meet belongs to the second one.
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].PtInRect(point)) return static_cast<int>(i);
    return -1;
}

BOOL CWindowTabCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CWindowTabCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    std::vector<CRect> rects;
    Layout(rects);
    // The line the tabs stand on.
    const int baseY = m_bBottom ? client.top : client.bottom - 1;
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen* oldPen = dc.SelectObject(&shadow);
    dc.MoveTo(client.left, baseY);
    dc.LineTo(client.right, baseY);
    dc.SelectObject(oldPen);
    for (std::size_t i = 0; i < rects.size(); ++i) DrawItem(&dc, static_cast<int>(i), rects[i]);
}

void CWindowTabCtrl::DrawItem(CDC* pDC, int nItem, CRect rect) {
    if (nItem < 0 || nItem >= GetItemCount()) return;
    const Item& item = m_items[static_cast<std::size_t>(nItem)];
    const bool selected = nItem == m_nCurSel;
    const int edge = GetSystemMetrics(SM_CYEDGE);
    if (!m_bBottom) {
        // Only the drawn face shrinks; HitTest still uses the full rectangle. With an edge of 2, a
        // tab from 0 to 26 is drawn from 3 to 25.
        rect.DeflateRect(1, 1);
        rect.top += edge;
    }
    // The selected tab stands out: white face and a frame open towards the pane.
    pDC->FillSolidRect(&rect, selected ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE));
    CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)), dark(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen* oldPen = pDC->SelectObject(&dark);
    if (m_bBottom) {
        pDC->MoveTo(rect.left, rect.top);
        pDC->LineTo(rect.left, rect.bottom - 1);
        pDC->LineTo(rect.right - 1, rect.bottom - 1);
        // LineTo does not draw its end point, so aiming one pixel above rect.top colours the pixel
        // at rect.top as well.
        pDC->LineTo(rect.right - 1, rect.top - 1);
    } else {
        pDC->MoveTo(rect.left, rect.bottom);
        pDC->LineTo(rect.left, rect.top);
        pDC->LineTo(rect.right - 1, rect.top);
        pDC->LineTo(rect.right - 1, rect.bottom);
    }
    pDC->SelectObject(oldPen);
    pDC->SetBkMode(TRANSPARENT);

    CDocument* doc = DocumentOf(item.data);
    // A tab without a document gets its face and frame but neither icon nor title.
    if (!doc) return;
    if (m_pImages && item.image >= 0) {
        m_pImages->Draw(pDC, item.image, CPoint(rect.left + 4, rect.top + (rect.Height() - kIconWidth) / 2),
                        ILD_TRANSPARENT);
        // Moving the left edge past the icon centres the title in the remaining space.
        rect.left += kIconWidth + 4;
    }
    const bool modified = doc->IsModified() != FALSE;
    CFont* oldFont;
    if (selected) {
        pDC->SetTextColor(modified ? m_crModifiedText : m_crSelText);
        oldFont = pDC->SelectObject(&m_fontSel);
        // Raising only the top edge lifts the vertically centred title by half of edge.
        rect.top -= edge;
    } else {
        pDC->SetTextColor(modified ? m_crModifiedText : m_crNormalText);
        oldFont = pDC->SelectObject(&m_fontNormal);
    }
    pDC->DrawText(item.text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(oldFont);
}

void CWindowTabCtrl::ActivateTab(int nItem) {
    CWnd* child = GetItemData(nItem);
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    // Activation needs an MDI main frame; without one the selection may have moved but no window
    // comes forward.
    if (!child || !main) return;
    main->MDIActivate(child);
}

void CWindowTabCtrl::OnLButtonDown(UINT, CPoint point) {
    int hit = HitTest(point);
    if (hit < 0) return;
    if (hit != m_nCurSel) SetCurSel(hit);
    ActivateTab(hit);
    // The frame is told after the activation, and also when the clicked tab was already selected.
    if (auto* main = dynamic_cast<CAutoHideFrame*>(AfxGetMainWnd())) main->OnTabSelChanged();
}

// The title must match exactly to get 59163; any other text, an empty one included, gets 32778.
UINT CWindowTabCtrl::CloseCommandFor(const std::string& title) { return title == "事务管理" ? 59163 : 32778; }

void CWindowTabCtrl::OnRButtonDown(UINT, CPoint point) {
    int hit = HitTest(point);
    if (hit < 0) return;
    SetCurSel(hit);
    // The menu sends a bare command id that does not name a tab, so the clicked window is made
    // active before the menu opens.
    ActivateTab(hit);
    CMenu menu;
    if (!menu.CreatePopupMenu()) return;
    menu.AppendMenu(MF_STRING, CloseCommandFor(GetItemText(hit)), "关闭窗口");
    menu.SetMenuDefaultItem(0, TRUE);
    CPoint screen = point;
    ClientToScreen(&screen);
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, AfxGetMainWnd());
    menu.DestroyMenu();
}
