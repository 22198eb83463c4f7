#include "SizingControlBar.h"

#include "DC.h"
#include "Log.h"
#include "MiniDockFrameWnd.h"
#include "SysColors.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CSizingControlBar, CControlBar)

BEGIN_MESSAGE_MAP(CSizingControlBar, CControlBar)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETCURSOR()
    ON_WM_SHOWWINDOW()
    ON_WM_SETTINGCHANGE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

namespace {
// Our dock bar places the bars of a row end to end without the overlapping
// 2-pixel borders of the original's, so a row's lengths add up exactly.
constexpr int kRowOverlap = 0;

bool IsSideEdge(UINT code) { return code == HT_BAR_LEFT || code == HT_BAR_RIGHT; }
bool IsTrailingEdge(UINT code) { return code == HT_BAR_RIGHT || code == HT_BAR_BOTTOM; }
}  // namespace

CSizingControlBar::CSizingControlBar() = default;
CSizingControlBar::~CSizingControlBar() = default;

BOOL CSizingControlBar::Create(LPCTSTR lpszWindowName, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
    m_dwStyle = dwStyle & CBRS_ALL;
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadStandardCursor(IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE));
    const DWORD style = (dwStyle & ~CBRS_ALL) | WS_CLIPCHILDREN;
    if (!CWnd::Create(cls, lpszWindowName, style, CRect(0, 0, 0, 0), pParentWnd, nID)) {
        CLog::LogString(0, "CSizingControlBar::Create window creation failed");
        return FALSE;
    }
    return TRUE;
}

BOOL CSizingControlBar::Create(LPCTSTR lpszWindowName, CWnd* pParentWnd, CSize sizeDefault, BOOL, UINT nID,
                               DWORD dwStyle) {
    m_sizeHorz = m_sizeVert = m_sizeFloat = sizeDefault;
    return Create(lpszWindowName, pParentWnd, nID, dwStyle);
}

int CSizingControlBar::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &m_fullDrag, 0);
    return 0;
}

void CSizingControlBar::OnSettingChange(UINT uFlags, LPCTSTR lpszSection) {
    CWnd::OnSettingChange(uFlags, lpszSection);
    SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &m_fullDrag, 0);
}

void CSizingControlBar::OnClose() {}  // a bar is never closed by the close command

void CSizingControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// --- state -------------------------------------------------------------------

UINT CSizingControlBar::GetDockBarId() const {
    return m_pDockBar && m_pDockBar->m_hWnd ? static_cast<UINT>(m_pDockBar->GetDlgCtrlID()) : 0;
}

BOOL CSizingControlBar::IsSizingHorzDocked() const {
    const UINT id = GetDockBarId();
    return id == AFX_IDW_DOCKBAR_TOP || id == AFX_IDW_DOCKBAR_BOTTOM;
}

BOOL CSizingControlBar::IsSizingVertDocked() const {
    const UINT id = GetDockBarId();
    return id == AFX_IDW_DOCKBAR_LEFT || id == AFX_IDW_DOCKBAR_RIGHT;
}

BOOL CSizingControlBar::IsSizingFloating() const { return !IsSizingHorzDocked() && !IsSizingVertDocked(); }

int CSizingControlBar::GetLength() const { return IsSizingHorzDocked() ? m_sizeHorz.cx : m_sizeVert.cy; }
int CSizingControlBar::GetMinLength() const { return IsSizingHorzDocked() ? m_sizeMinHorz.cx : m_sizeMinVert.cy; }
void CSizingControlBar::SetLength(int n) { (IsSizingHorzDocked() ? m_sizeHorz.cx : m_sizeVert.cy) = n; }
int CSizingControlBar::GetBarWidth() const { return IsSizingHorzDocked() ? m_sizeHorz.cy : m_sizeVert.cx; }
int CSizingControlBar::GetMinWidth() const { return IsSizingHorzDocked() ? m_sizeMinHorz.cy : m_sizeMinVert.cx; }
void CSizingControlBar::SetBarWidth(int n) { (IsSizingHorzDocked() ? m_sizeHorz.cy : m_sizeVert.cx) = n; }

std::vector<CSizingControlBar*> CSizingControlBar::GetRowSizingBars(int* pThis) const {
    std::vector<CSizingControlBar*> bars;
    if (pThis) *pThis = -1;
    if (m_pDockBar == nullptr) return bars;
    const auto& arr = m_pDockBar->m_arrBars;
    const int me = m_pDockBar->FindBar(this);
    if (me < 0) return bars;
    int first = me;
    while (first > 0 && arr[static_cast<size_t>(first) - 1] != nullptr) --first;
    for (size_t i = static_cast<size_t>(first); i < arr.size() && arr[i] != nullptr; ++i) {
        CControlBar* b = arr[i];
        if (b == this && pThis) *pThis = static_cast<int>(bars.size());
        if (!b->m_hWnd || !b->IsVisible()) continue;
        if (auto* s = DYNAMIC_DOWNCAST(CSizingControlBar, b)) bars.push_back(s);
    }
    return bars;
}

// --- geometry ----------------------------------------------------------------

void CSizingControlBar::UpdateEdges() {
    m_edgeStyle = 0;
    if (IsSizingFloating()) return;
    int me = -1;
    const std::vector<CSizingControlBar*> bars = GetRowSizingBars(&me);
    if (me < 0) return;
    const bool horz = IsSizingHorzDocked();
    if (me > 0) m_edgeStyle |= horz ? 1 : 4;
    if (me < static_cast<int>(bars.size()) - 1) m_edgeStyle |= horz ? 2 : 8;
}

void CSizingControlBar::CalcClientArea(CRect& rc, UINT nDockBarId) {
    rc.InflateRect(0, -3, -1, -1);
    const bool floating = !(nDockBarId >= AFX_IDW_DOCKBAR_TOP && nDockBarId <= AFX_IDW_DOCKBAR_BOTTOM);
    if (!floating) rc.InflateRect(-2, 0, -2, -2);
    switch (nDockBarId) {
    case AFX_IDW_DOCKBAR_TOP: m_edgeStyle |= 8; break;
    case AFX_IDW_DOCKBAR_LEFT: m_edgeStyle |= 2; break;
    case AFX_IDW_DOCKBAR_RIGHT: m_edgeStyle |= 1; break;
    case AFX_IDW_DOCKBAR_BOTTOM: m_edgeStyle |= 4; break;
    default: break;
    }
}

CRect CSizingControlBar::GetInnerRect() const {
    auto* self = const_cast<CSizingControlBar*>(this);
    CRect win;
    GetClientRect(&win);
    self->UpdateEdges();
    CRect rc = win;
    self->CalcClientArea(rc, GetDockBarId());
    // The edge handles must be reachable with the mouse, so the inner area keeps
    // clear of them (the original laid them over its non-client border).
    if (m_edgeStyle & 1) rc.left = std::max<int>(rc.left, win.left + m_edgeWidth);
    if (m_edgeStyle & 2) rc.right = std::min<int>(rc.right, win.right - m_edgeWidth);
    if (m_edgeStyle & 4) rc.top = std::max<int>(rc.top, win.top + m_edgeWidth);
    if (m_edgeStyle & 8) rc.bottom = std::min<int>(rc.bottom, win.bottom - m_edgeWidth);
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

CRect CSizingControlBar::EdgeRect(const CRect& w, UINT code) const {
    CRect r;
    const int e = m_edgeWidth;
    const bool horz = IsSizingHorzDocked();
    switch (code) {
    case HT_BAR_LEFT:
        if (!(m_edgeStyle & 1)) return CRect();
        r = CRect(w.left, w.top, w.left + e, w.bottom);
        break;
    case HT_BAR_RIGHT:
        if (!(m_edgeStyle & 2)) return CRect();
        r = CRect(w.right - e, w.top, w.right, w.bottom);
        break;
    case HT_BAR_TOP:
        if (!(m_edgeStyle & 4)) return CRect();
        r = CRect(w.left, w.top, w.right, w.top + e);
        break;
    case HT_BAR_BOTTOM:
        if (!(m_edgeStyle & 8)) return CRect();
        r = CRect(w.left, w.bottom - e, w.right, w.bottom);
        break;
    default: return CRect();
    }
    if (IsSideEdge(code) && horz) r.DeflateRect(0, e);
    if (!IsSideEdge(code) && !horz) r.DeflateRect(e, 0);
    return r;
}

UINT CSizingControlBar::HitTest(CPoint point) const {
    if (IsSizingFloating()) return HT_BAR_CLIENT;
    (void)GetInnerRect();  // brings the edge bits up to date
    CRect win;
    GetClientRect(&win);
    for (UINT code : {HT_BAR_LEFT, HT_BAR_TOP, HT_BAR_RIGHT, HT_BAR_BOTTOM}) {
        if (EdgeRect(win, code).PtInRect(point)) return code;
    }
    return HT_BAR_CLIENT;
}

// --- layout ------------------------------------------------------------------

CSize CSizingControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    if (bStretch) return bHorz ? CSize(AFX_STRETCH_LENGTH, m_sizeHorz.cy) : CSize(m_sizeVert.cx, AFX_STRETCH_LENGTH);
    const BOOL horz = IsSizingHorzDocked();
    if (m_relayoutRow && m_hWnd && IsVisible() && !IsSizingFloating()) {
        int me = -1;
        const std::vector<CSizingControlBar*> bars = GetRowSizingBars(&me);
        if (me == 0) {
            int length = m_pDockBar->m_nLayoutLength;
            if (length <= 0) {
                CRect rc;
                m_pDockBar->GetClientRect(&rc);
                if (rc.IsRectEmpty()) {
                    if (CWnd* frame = m_pDockBar->GetParent()) frame->GetClientRect(&rc);
                }
                length = horz ? rc.Width() : rc.Height();
            }
            if (ShareRowLength(length, horz)) AlignRow();
        }
    }
    m_relayoutRow = FALSE;
    const CSize size = horz ? m_sizeHorz : m_sizeVert;
    const CSize minSize = horz ? m_sizeMinHorz : m_sizeMinVert;
    return CSize(std::max(size.cx, minSize.cx), std::max(size.cy, minSize.cy));
}

void CSizingControlBar::AdjustFloatingFrame() {
    if (!IsSizingFloating() || m_pDockBar == nullptr) return;
    auto* mini = DYNAMIC_DOWNCAST(CMiniDockFrameWnd, m_pDockBar->GetParent());
    if (mini == nullptr || !mini->m_hWnd) return;
    // Corners size the floating frame too, and a floating bar has no close box.
    if (mini->GetStyle() & MFS_4THICKFRAME) {
        mini->ModifyStyle(MFS_4THICKFRAME, 0);
        if (CWnd* parent = GetParent()) parent->ModifyStyle(0, WS_CLIPCHILDREN);
    }
    if (mini->GetStyle() & WS_SYSMENU) mini->ModifyStyle(WS_SYSMENU, 0);
}

CSize CSizingControlBar::CalcDynamicLayout(int nLength, DWORD dwMode) {
    if (dwMode & (LM_HORZDOCK | LM_VERTDOCK)) {
        if (nLength == -1) m_relayoutRow = TRUE;
        return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
    }
    AdjustFloatingFrame();
    if (!(dwMode & (LM_MRUWIDTH | LM_COMMIT)) && nLength >= 0) {
        if (dwMode & LM_LENGTHY) m_sizeFloat.cy = nLength;
        else m_sizeFloat.cx = nLength;
    }
    m_sizeFloat.cx = std::max(m_sizeFloat.cx, m_sizeMinFloat.cx);
    m_sizeFloat.cy = std::max(m_sizeFloat.cy, m_sizeMinFloat.cy);
    return m_sizeFloat;
}

BOOL CSizingControlBar::ShareRowLength(int nLength, BOOL bHorz) {
    auto& arr = m_pDockBar->m_arrBars;
    const int me = m_pDockBar->FindBar(this);
    if (me < 0) return FALSE;
    int first = me;
    while (first > 0 && arr[static_cast<size_t>(first) - 1] != nullptr) --first;

    std::vector<CSizingControlBar*> sizing;
    int minSum = kRowOverlap;
    int total = 0;
    int maxWidth = 0;
    int available = nLength;
    for (size_t i = static_cast<size_t>(first); i < arr.size() && arr[i] != nullptr; ++i) {
        CControlBar* b = arr[i];
        if (!b->m_hWnd || !b->IsVisible()) continue;
        auto* s = DYNAMIC_DOWNCAST(CSizingControlBar, b);
        CRect wr;
        b->GetWindowRect(&wr);
        const int winLength = bHorz ? wr.Width() : wr.Height();
        minSum += (s ? s->GetMinLength() : winLength) - kRowOverlap;
        if (minSum > nLength) {
            const int here = static_cast<int>(i);
            if (here < me) {
                arr.insert(arr.begin() + here + 1, nullptr);
                return FALSE;
            }
            if (here > me) {
                arr.insert(arr.begin() + here, nullptr);
                break;
            }
            SetLength(GetMinLength());
            return TRUE;
        }
        if (s) {
            total += s->GetLength() - kRowOverlap;
            maxWidth = std::max(maxWidth, s->GetBarWidth());
            sizing.push_back(s);
        } else {
            available -= winLength - kRowOverlap;
        }
    }
    int diff = available - total;
    if (sizing.size() == 1) {
        sizing[0]->m_keepSize = FALSE;
        sizing[0]->SetLength(sizing[0]->GetLength() + diff);
        return TRUE;
    }
    for (CSizingControlBar* s : sizing) s->SetBarWidth(maxWidth);
    while (diff != 0) {
        bool moved = false;
        bool anyKept = false;
        for (CSizingControlBar* s : sizing) {
            if (diff == 0) break;
            if (s->m_keepSize) {
                anyKept = true;
                continue;
            }
            if (diff < 0 && s->GetLength() <= s->GetMinLength()) continue;
            const int step = diff > 0 ? 1 : -1;
            s->SetLength(s->GetLength() + step);
            diff -= step;
            moved = true;
        }
        if (!moved) {
            if (!anyKept) break;  // every bar is at its minimum
            for (CSizingControlBar* s : sizing) s->m_keepSize = FALSE;
        }
    }
    for (CSizingControlBar* s : sizing) s->m_keepSize = FALSE;
    return TRUE;
}

// Our dock bar places a row's bars end to end from their sizes, which is what the
// original had to do here by hand.
void CSizingControlBar::AlignRow() {}

void CSizingControlBar::RequestRelayout() {
    if (CFrameWnd* frame = GetDockingFrame()) frame->DelayRecalcLayout();
}

// --- edge drag -----------------------------------------------------------------

CRect CSizingControlBar::DragStripScreen() const {
    CRect win;
    GetWindowRect(&win);
    return EdgeRect(win, m_dragHitCode);
}

void CSizingControlBar::BeginEdgeDrag(UINT nHitTest, CPoint pt) {
    SetCapture();
    m_dragHitCode = nHitTest;
    m_dragging = TRUE;
    const int coord = IsSideEdge(nHitTest) ? pt.x : pt.y;
    const CRect strip = DragStripScreen();
    const int centre = IsSideEdge(nHitTest) ? (strip.left + strip.right) / 2 : (strip.top + strip.bottom) / 2;
    m_dragOffset = coord - centre;
    m_dragMin = m_dragMax = m_dragPos = coord;
    const bool horz = IsSizingHorzDocked();
    const bool along = horz ? IsSideEdge(nHitTest) : !IsSideEdge(nHitTest);
    int me = 0;
    const std::vector<CSizingControlBar*> bars = GetRowSizingBars(&me);
    if (along) {
        const int edge = me + (IsTrailingEdge(nHitTest) ? 1 : 0);
        for (int i = 0; i < static_cast<int>(bars.size()); ++i) {
            const int slack = bars[static_cast<size_t>(i)]->GetLength() - bars[static_cast<size_t>(i)]->GetMinLength();
            if (i < edge) m_dragMin -= slack;
            else m_dragMax += slack;
        }
    } else {
        int maxMin = 0;
        for (CSizingControlBar* b : bars) maxMin = std::max(maxMin, b->GetMinWidth());
        const int shrink = std::max(0, GetBarWidth() - maxMin);
        int grow = 0;
        if (CFrameWnd* frame = GetDockingFrame()) {
            CRect pane;
            frame->GetPaneRect(&pane);
            grow = std::max(0, (horz ? pane.Height() : pane.Width()) - 2);
        }
        if (IsTrailingEdge(nHitTest)) {
            m_dragMin = coord - shrink;
            m_dragMax = coord + grow;
        } else {
            m_dragMin = coord - grow;
            m_dragMax = coord + shrink;
        }
    }
    DrawDragTracker();
}

void CSizingControlBar::MoveEdgeDrag(CPoint pt) {
    const int coord = std::clamp(IsSideEdge(m_dragHitCode) ? pt.x : pt.y, m_dragMin, m_dragMax);
    if (coord == m_dragPos) return;
    DrawDragTracker();
    const int d = coord - m_dragPos;
    m_dragPos = coord;
    const bool horz = IsSizingHorzDocked();
    const bool along = horz ? IsSideEdge(m_dragHitCode) : !IsSideEdge(m_dragHitCode);
    int me = 0;
    std::vector<CSizingControlBar*> bars = GetRowSizingBars(&me);
    if (!along) {
        const int width = GetBarWidth() + (IsTrailingEdge(m_dragHitCode) ? d : -d);
        for (CSizingControlBar* b : bars) b->SetBarWidth(width);
    } else if (me >= 0) {
        const int n = static_cast<int>(bars.size());
        int grow = -1;
        std::vector<int> givers;
        const bool trailing = IsTrailingEdge(m_dragHitCode);
        if (!trailing && d > 0) {
            grow = me - 1;
            for (int i = me; i < n; ++i) givers.push_back(i);
        } else if (!trailing) {
            grow = me;
            for (int i = me - 1; i >= 0; --i) givers.push_back(i);
        } else if (d > 0) {
            grow = me;
            for (int i = me + 1; i < n; ++i) givers.push_back(i);
        } else {
            grow = me + 1;
            for (int i = me; i >= 0; --i) givers.push_back(i);
        }
        if (grow >= 0 && grow < n) {
            int remaining = std::abs(d);
            for (int i : givers) {
                CSizingControlBar* b = bars[static_cast<size_t>(i)];
                const int take = std::min(remaining, std::max(0, b->GetLength() - b->GetMinLength()));
                b->SetLength(b->GetLength() - take);
                remaining -= take;
            }
            CSizingControlBar* g = bars[static_cast<size_t>(grow)];
            g->SetLength(g->GetLength() + std::abs(d) - remaining);
        }
    }
    DrawDragTracker();
    if (m_fullDrag) RequestRelayout();
}

void CSizingControlBar::EndEdgeDrag() {
    DrawDragTracker();
    m_dragging = FALSE;
    if (GetCapture() == this) ReleaseCapture();
    RequestRelayout();
}

void CSizingControlBar::DrawDragTracker() {
    // Without full-window dragging the original inverted a halftone strip over the
    // frame; the platform always drags with full windows, so the bars follow live.
    if (m_fullDrag) return;
}

// --- mouse -------------------------------------------------------------------

void CSizingControlBar::OnLButtonDown(UINT nFlags, CPoint point) {
    const UINT code = HitTest(point);
    if (code >= HT_BAR_LEFT && code <= HT_BAR_BOTTOMRIGHT) {
        if (!m_dragging && !IsSizingFloating()) {
            CPoint pt = point;
            ClientToScreen(&pt);
            BeginEdgeDrag(code, pt);
        }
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

void CSizingControlBar::StartBarDrag(CPoint) {}

void CSizingControlBar::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_dragging) EndEdgeDrag();
    else CWnd::OnLButtonUp(nFlags, point);
}

void CSizingControlBar::OnRButtonDown(UINT nFlags, CPoint point) {
    if (m_dragging) EndEdgeDrag();
    else CWnd::OnRButtonDown(nFlags, point);
}

void CSizingControlBar::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_dragging) {
        CPoint pt = point;
        ClientToScreen(&pt);
        MoveEdgeDrag(pt);
        return;
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CSizingControlBar::OnCaptureChanged(CWnd* pWnd) {
    if (m_dragging && pWnd != this) EndEdgeDrag();
    CWnd::OnCaptureChanged(pWnd);
}

BOOL CSizingControlBar::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    CPoint pt;
    GetCursorPos(&pt);
    ScreenToClient(&pt);
    const UINT code = m_dragging ? m_dragHitCode : HitTest(pt);
    if (code == HT_BAR_LEFT || code == HT_BAR_RIGHT) {
        ::SetCursor(LoadStandardCursor(IDC_SIZEWE));
        return TRUE;
    }
    if (code == HT_BAR_TOP || code == HT_BAR_BOTTOM) {
        ::SetCursor(LoadStandardCursor(IDC_SIZENS));
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CSizingControlBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
    if (m_pDockBar != nullptr) ToggleDocking();
    else CWnd::OnLButtonDblClk(nFlags, point);
}

void CSizingControlBar::ToggleDocking() {
    CFrameWnd* frame = GetDockingFrame();
    if (frame == nullptr) return;
    if (IsSizingFloating()) {
        frame->DockControlBar(this, m_nLastDockID);
    } else {
        CPoint pt = m_ptLastFloat;
        if (pt.x < 0 || pt.y < 0) {
            CRect wr;
            GetWindowRect(&wr);
            pt = CPoint(wr.left, wr.top);
        }
        frame->FloatControlBar(this, pt);
    }
}

void CSizingControlBar::OnShowWindow(BOOL bShow, UINT nStatus) {
    CWnd::OnShowWindow(bShow, nStatus);
    // A bar shown again keeps its length in the next negotiation of its row.
    if (bShow && !IsSizingFloating()) m_keepSize = TRUE;
}

LRESULT CSizingControlBar::OnSetText(WPARAM wParam, LPARAM lParam) {
    const LRESULT r = Default();
    (void)wParam;
    if (IsSizingFloating() && m_pDockBar != nullptr) {
        if (auto* mini = DYNAMIC_DOWNCAST(CMiniDockFrameWnd, m_pDockBar->GetParent())) {
            mini->SetWindowText(reinterpret_cast<LPCTSTR>(lParam));
            mini->RecalcLayout();
        }
    }
    InvalidateCaption();
    return r;
}

void CSizingControlBar::InvalidateCaption() { Invalidate(); }

// --- painting ----------------------------------------------------------------

BOOL CSizingControlBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CSizingControlBar::PaintFrame(CDC* pDC) {
    CRect win;
    GetClientRect(&win);
    const CRect inner = GetInnerRect();
    pDC->FillSolidRect(&win, GetSysColor(COLOR_BTNFACE));
    // The bar's borders, as its style asks for them.
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF sh = GetSysColor(COLOR_BTNSHADOW);
    if (m_dwStyle & CBRS_BORDER_TOP) pDC->FillSolidRect(win.left, win.top, win.Width(), 1, sh);
    if (m_dwStyle & CBRS_BORDER_LEFT) pDC->FillSolidRect(win.left, win.top, 1, win.Height(), sh);
    if (m_dwStyle & CBRS_BORDER_BOTTOM) pDC->FillSolidRect(win.left, win.bottom - 1, win.Width(), 1, sh);
    if (m_dwStyle & CBRS_BORDER_RIGHT) pDC->FillSolidRect(win.right - 1, win.top, 1, win.Height(), sh);
    // The draggable edges show as a raised ridge.
    for (UINT code : {HT_BAR_LEFT, HT_BAR_TOP, HT_BAR_RIGHT, HT_BAR_BOTTOM}) {
        const CRect e = EdgeRect(win, code);
        if (e.IsRectEmpty()) continue;
        pDC->Draw3dRect(&e, hi, sh);
    }
    PaintCaption(pDC, inner);
}

void CSizingControlBar::PaintCaption(CDC*, const CRect&) {}

void CSizingControlBar::OnPaint() {
    CPaintDC dc(this);
    PaintFrame(&dc);
}
