/*
 * Shows a text balloon through two timers that run one after the other. Show stores the text and
 * the point and starts the delay; its tick measures the text, cuts the window to the balloon's
 * region, places it and starts the cursor check, which hides the window once the mouse has moved.
 * m_timer holds the id of the timer last started, or 0, and OnDestroy uses it to stop that timer.
 * Create must come before Show for anything to appear.
 */
#include "BalloonTip.h"

#include "DC.h"
#include "Log.h"
#include "SysColors.h"

IMPLEMENT_DYNAMIC(CBalloonTip, CWnd)

BEGIN_MESSAGE_MAP(CBalloonTip, CWnd)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CBalloonTip::CBalloonTip() {
    m_className = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    m_measureFont.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 0 /*ANSI*/, 0, 0, 0, 0x20 /*swiss*/, "宋体");
}

CBalloonTip::~CBalloonTip() = default;

BOOL CBalloonTip::Create(CWnd* pFrameWnd) {
    if (!CreateEx(0, m_className, "", WS_POPUP, CRect(0, 0, 0, 0), pFrameWnd, 0)) {
        CLog::LogString(0, "CBalloonTip::Create window creation failed");
        return FALSE;
    }
    return TRUE;
}

void CBalloonTip::Show(const std::string& text, const POINT* pPoint) {
    if (pPoint) m_point = *pPoint;
    else GetCursorPos(&m_point);
    m_text = text;
    // Without a window the text and point are kept but no timer starts. A second call during the
    // wait restarts the delay, since SetTimer replaces a timer of the same id.
    if (!m_hWnd) return;
    SetTimer(kTimerShow, m_nShowDelay);
    m_timer = kTimerShow;
}

// A 100 x 12 text gives a 124 x 32 body and a 124 x 57 window. For the point (500, 300) the origin
// is (388, 253) and the tip, at (112, 47) in the window, lands on the point. For (500, 40) there
// is less than 57 above, so the tip moves to (112, 0) and the origin to (388, 40).
CBalloonTip::Layout CBalloonTip::CalcLayout(CSize textSize, CPoint point) {
    Layout l{};
    const int w = textSize.cx + 24;
    const int h = textSize.cy + 20;
    l.window = CSize(w, h + 25);
    if (point.y < h + 25) {
        l.pointerUp = TRUE;
        l.body = CRect(0, 25, w, h + 25);
        l.triangle[0] = {w - 12, 25};
        l.triangle[1] = {w - 12, 0};
        l.triangle[2] = {w - 37, 25};
        l.textRect = CRect(5, 37, w, h + 25);
        l.origin = CPoint(point.x - w + 12, point.y);
    } else {
        l.pointerUp = FALSE;
        l.body = CRect(0, 0, w, h);
        l.triangle[0] = {w - 12, h - 10};
        l.triangle[1] = {w - 12, h + 15};
        l.triangle[2] = {w - 37, h - 10};
        l.origin = CPoint(point.x - w + 12, point.y + 10 - (h + 25));
    }
    return l;
}

CBalloonTip::Layout CBalloonTip::BuildRegion(CDC* pDC, CRgn* pRegion) const {
    CFont* old = pDC->SelectObject(const_cast<CFont*>(&m_measureFont));
    CRect measured(0, 0, 0, 0);
    pDC->DrawText(m_text, &measured, DT_CALCRECT | DT_NOPREFIX);
    pDC->SelectObject(old);
    const Layout l = CalcLayout(CSize(measured.Width(), measured.Height()), m_point);
    if (pRegion) {
        pRegion->CreateRoundRectRgn(l.body.left, l.body.top, l.body.right, l.body.bottom, 12, 10);
        CRgn tri;
        tri.CreatePolygonRgn(l.triangle, 3, ALTERNATE);
        pRegion->CombineRgn(pRegion, &tri, RGN_OR);
    }
    return l;
}

void CBalloonTip::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kTimerShow) {
        KillTimer(kTimerShow);
        m_timer = 0;
        Layout l;
        {
            CClientDC dc(this);
            CRgn* region = new CRgn;
            l = BuildRegion(&dc, region);
            // The system owns the region after SetWindowRgn, so the handle is detached first;
            // otherwise deleting the object would destroy a region in use.
            SetWindowRgn(static_cast<HRGN>(region->Detach()), TRUE);
            delete region;
        }
        m_pointerUp = l.pointerUp;
        m_textRect = l.textRect;
        SetWindowPos(nullptr, l.origin.x, l.origin.y, l.window.cx, l.window.cy, SWP_NOACTIVATE);
        ShowWindow(SW_SHOWNA);
        SetTimer(kTimerCheck, 200);
        m_timer = kTimerCheck;
        Invalidate();
        return;
    }
    if (nIDEvent == kTimerCheck) {
        CPoint pt;
        GetCursorPos(&pt);
        if (pt != m_point) {
            KillTimer(kTimerCheck);
            m_timer = 0;
            ShowWindow(SW_HIDE);
        }
        return;
    }
    CWnd::OnTimer(nIDEvent);
}

BOOL CBalloonTip::OnEraseBkgnd(CDC*) { return TRUE; }

void CBalloonTip::OnPaint() {
    CPaintDC dc(this);
    CRgn region;
    // The region given to the window now belongs to the system, so painting builds its own copy
    // from the same text and point.
    BuildRegion(&dc, &region);
    CBrush window(GetSysColor(COLOR_WINDOW));
    dc.FillRgn(&region, &window);
    CBrush scroll(GetSysColor(COLOR_SCROLLBAR));
    dc.FrameRgn(&region, &scroll, 3, 3);
    CBrush text(GetSysColor(COLOR_WINDOWTEXT));
    dc.FrameRgn(&region, &text, 1, 1);
    CRect rc;
    GetClientRect(&rc);
    rc.left += 12;
    rc.top += 10;
    if (m_pointerUp) rc = m_textRect;
    CFont drawFont;
    drawFont.CreateFont(18, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, "微软雅黑");
    CFont* old = dc.SelectObject(&drawFont);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc.DrawText(m_text, &rc, DT_NOPREFIX);
    dc.SelectObject(old);
}

void CBalloonTip::OnDestroy() {
    if (m_timer) KillTimer(m_timer);
    m_timer = 0;
    CWnd::OnDestroy();
}
