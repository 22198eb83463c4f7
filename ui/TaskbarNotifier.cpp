/*
 * Slides a skinned pop-up out from the edge of the work area, holds it there and slides it back,
 * driven by window timers. Show picks the start point and the time between steps; OnTimer then
 * moves the window and passes from one timer to the next until Hide resets the state. Both slides
 * measure progress from the start point to the current position, which MoveTo keeps up to date.
 * Create and SetSkin must come before Show, since the skin gives the window its size and the slide
 * its distance.
 */
#include "TaskbarNotifier.h"

#include "DC.h"
#include "Log.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CTaskbarNotifier, CWnd)

BEGIN_MESSAGE_MAP(CTaskbarNotifier, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {
constexpr UINT_PTR kTimerAppear = 1;
constexpr UINT_PTR kTimerStay = 2;
constexpr UINT_PTR kTimerDisappear = 3;
}  // namespace

CTaskbarNotifier::CTaskbarNotifier() = default;

// m_skinRegion is the notifier's own region; the window was given a copy, so deleting it here does
// not free the window's shape.
CTaskbarNotifier::~CTaskbarNotifier() {
    if (m_skinRegion) ::DeleteObject(m_skinRegion);
}

// The window is created with no size; Show gives it the skin's. The parent pointer is kept and
// used on a click, so the parent object must still exist then.
BOOL CTaskbarNotifier::Create(CWnd* pParentWnd) {
    m_parent = pParentWnd;
    LPCTSTR cls = AfxRegisterWndClass(0, LoadStandardCursor(IDC_ARROW), GetSysColorBrush(COLOR_WINDOW));
    if (!CreateEx(0, cls, "", WS_POPUP, CRect(0, 0, 0, 0), pParentWnd, 0)) {
        CLog::LogString(0, "CTaskbarNotifier::Create window creation failed");
        return FALSE;
    }
    return TRUE;
}

int CTaskbarNotifier::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    m_handCursor = LoadStandardCursor(IDC_HAND);
    return 0;
}

BOOL CTaskbarNotifier::SetSkin(UINT nBitmapId, short red, short green, short blue) {
    CBitmap bmp;
    if (!bmp.LoadBitmap(nBitmapId)) {
        CLog::LogString(0, "CTaskbarNotifier::SetSkin the skin picture cannot be loaded");
        return FALSE;
    }
    return SetSkin(bmp, red, green, blue);
}

BOOL CTaskbarNotifier::SetSkin(const CBitmap& skin, short red, short green, short blue) {
    const CSize size = skin.GetSize();
    // The pixels are copied before the old skin is dropped, so a failure here leaves the previous
    // skin, size and region in place.
    const std::vector<BYTE> bits32 = skin.GetBits(32, false);
    CBitmap copy;
    if (size.cx <= 0 || size.cy <= 0 || !copy.CreateBitmap(size.cx, size.cy, 1, 32, bits32.data())) {
        CLog::LogString(0, "CTaskbarNotifier::SetSkin empty skin");
        return FALSE;
    }
    m_skin.DeleteObject();
    m_skin.Attach(copy.Detach());
    m_skinWidth = size.cx;
    m_skinHeight = size.cy;
    // A new skin resets the text area to the whole picture, so SetTextRect has to be called after
    // SetSkin.
    m_textRect = CRect(0, 0, m_skinWidth, m_skinHeight);
    if (m_skinRegion) {
        // The old shape is taken off the window first, so that a new skin without a cut-out colour
        // shows as a full rectangle.
        if (m_hWnd) SetWindowRgn(nullptr, FALSE);
        ::DeleteObject(m_skinRegion);
        m_skinRegion = nullptr;
    }
    if (red != -1 && green != -1 && blue != -1) {
        // The rows as the original read them: 24-bit, top-down, the width cut to a
        // multiple of four.
        const int width = m_skinWidth - m_skinWidth % 4;
        const std::vector<BYTE> bits = m_skin.GetBits(24, false);
        // Rows are padded to a multiple of four bytes and use the uncut width: 101 pixels take 303
        // bytes, so the stride is 304.
        const size_t stride = ((static_cast<size_t>(m_skinWidth) * 3 + 3) / 4) * 4;
        if (width > 0 && bits.size() >= stride * static_cast<size_t>(m_skinHeight)) {
            CRgn region;
            region.CreateRectRgn(0, 0, width, m_skinHeight);
            CRgn pixel;
            pixel.CreateRectRgn(0, 0, 1, 1);
            for (int y = 0; y < m_skinHeight; ++y) {
                const BYTE* row = bits.data() + stride * static_cast<size_t>(y);
                for (int x = 0; x < width; ++x) {
                    const BYTE* p = row + 3 * x;
                    // The bytes of a pixel are in the order blue, green, red.
                    if (p[2] == red && p[1] == green && p[0] == blue) {
                        pixel.SetRectRgn(x, y, x + 1, y + 1);
                        region.CombineRgn(&region, &pixel, RGN_DIFF);
                    }
                }
            }
            if (m_hWnd) {
                // The window deletes the region it is given: it gets a copy, the
                // notifier keeps its own.
                CRgn shape;
                shape.CreateRectRgn(0, 0, 0, 0);
                shape.CopyRgn(&region);
                SetWindowRgn(static_cast<HRGN>(shape.Detach()), TRUE);
            }
            m_skinRegion = static_cast<HRGN>(region.Detach());
        }
    }
    return TRUE;
}

// A temporary font turns the point size and face into a LOGFONT, from which both fonts are made,
// so they differ only in weight, italics and underline. Style 5, for example, is bold and
// underlined.
void CTaskbarNotifier::SetTextFont(LPCTSTR lpszFont, int nSize, int nNormalStyle, int nHoverStyle) {
    CFont base;
    base.CreatePointFont(nSize, lpszFont);
    LOGFONT lf;
    base.GetLogFont(&lf);
    auto make = [&](CFont& font, int style) {
        LOGFONT l = lf;
        l.lfWeight = (style & 1) ? 700 : 400;
        l.lfItalic = (style & 2) ? 1 : 0;
        l.lfUnderline = (style & 4) ? 1 : 0;
        font.DeleteObject();
        font.CreateFontIndirect(&l);
    };
    make(m_font, nNormalStyle);
    make(m_hoverFont, nHoverStyle);
}

void CTaskbarNotifier::SetTextColor(COLORREF crNormal, COLORREF crHover) {
    m_textColor = crNormal;
    m_hoverTextColor = crHover;
    if (m_hWnd) RedrawWindow();
}

RECT CTaskbarNotifier::WorkArea() const {
    // Preset to the whole screen, so there is still a usable rectangle if the query fails.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Finds the taskbar's side by comparing the work area with the screen. On a 1920x1080 screen with
// a work area of 0,0 to 1920,1040, a 200x100 skin starts at 1720,1040 and slides up. A work area
// equal to the screen also ends in this last case.
int CTaskbarNotifier::CalcStart(const RECT& work, CSize screen, int w, int h, int* px, int* py) {
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    if (workWidth < screen.cx && work.left == 0) {
        *px = work.right;
        *py = work.bottom - h;
        return 3;
    }
    if (workWidth < screen.cx) {
        *px = work.left - w;
        *py = work.bottom - h;
        return 2;
    }
    if (workHeight < screen.cy && work.top != 0) {
        *px = work.right - w;
        *py = work.top - h;
        return 1;
    }
    *px = work.right - w;
    *py = work.bottom;
    return 4;
}

void CTaskbarNotifier::MoveTo(int x, int y) {
    m_posX = x;
    m_posY = y;
    SetWindowPos(nullptr, x, y, m_skinWidth, m_skinHeight, SWP_NOACTIVATE | SWP_NOZORDER);
}

BOOL CTaskbarNotifier::Show(LPCTSTR lpszText, DWORD dwAppear, DWORD dwStay, DWORD dwDisappear, int) {
    if (!m_hWnd) return FALSE;
    if (m_skinWidth <= 0 || m_skinHeight <= 0) {
        CLog::LogString(0, "CTaskbarNotifier::Show no skin set");
        return FALSE;
    }
    m_text = lpszText ? lpszText : "";
    m_appearTime = dwAppear;
    m_stayTime = dwStay;
    m_disappearTime = dwDisappear;
    const RECT work = WorkArea();
    switch (m_state) {
    // The slide under way keeps its step period; the new stay time is used once it ends.
    case Appearing: RedrawWindow(); return TRUE;
    case Shown:
        RedrawWindow();
        SetTimer(kTimerStay, m_stayTime);
        return TRUE;
    // Cancels the slide back and jumps to the fully visible place for another stay. Sliding up
    // with the work area ending at 1040 and a skin 100 high, that is y = 940.
    case Disappearing: {
        KillTimer(kTimerDisappear);
        SetTimer(kTimerStay, m_stayTime);
        int x = m_posX, y = m_posY;
        if (m_direction == 3) x = work.right - m_skinWidth;
        else if (m_direction == 2) x = work.left;
        else if (m_direction == 1) y = work.top;
        else y = work.bottom - m_skinHeight;
        MoveTo(x, y);
        RedrawWindow();
        return TRUE;
    }
    default: break;
    }
    const CSize screen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    m_direction = CalcStart(work, screen, m_skinWidth, m_skinHeight, &m_startX, &m_startY);
    const int distance = (m_direction == 2 || m_direction == 3) ? m_skinWidth : m_skinHeight;
    // A skin thinner than a step still slides in one step rather than dividing by zero.
    const UINT steps = static_cast<UINT>(std::max(1, distance / m_step));
    // The total time is spread over the steps: a distance of 100 in steps of 2 makes 50 steps, so
    // 500 ms gives a period of 10 ms.
    m_appearPeriod = m_appearTime / steps;
    m_disappearPeriod = m_disappearTime / steps;
    MoveTo(m_startX, m_startY);
    SetWindowPos(nullptr, m_startX, m_startY, m_skinWidth, m_skinHeight, SWP_NOACTIVATE);  // on top
    // Shown without being activated, so the user's current window keeps the keyboard focus. The
    // move comes first so that the pop-up does not flash up at an old place.
    ShowWindow(SW_SHOWNA);
    RedrawWindow();
    m_state = Appearing;
    SetTimer(kTimerAppear, m_appearPeriod);
    return TRUE;
}

// Returning to Hidden makes the next Show compute the start point and periods afresh. The text,
// skin and fonts are kept.
void CTaskbarNotifier::Hide() {
    switch (m_state) {
    case Appearing: KillTimer(kTimerAppear); break;
    case Shown: KillTimer(kTimerStay); break;
    case Disappearing: KillTimer(kTimerDisappear); break;
    default: break;
    }
    if (m_hWnd) {
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER);
        ShowWindow(SW_HIDE);
    }
    m_posX = m_posY = 0;
    m_state = Hidden;
}

void CTaskbarNotifier::OnTimer(UINT_PTR nIDEvent) {
    const int dx = m_direction == 2 ? 1 : m_direction == 3 ? -1 : 0;
    const int dy = m_direction == 1 ? 1 : m_direction == 4 ? -1 : 0;
    const int distance = dx != 0 ? m_skinWidth : m_skinHeight;
    // The slide runs along one axis, so the sum of both differences is the distance covered from
    // the start point.
    const int moved = std::abs(m_posX - m_startX) + std::abs(m_posY - m_startY);
    switch (nIDEvent) {
    case kTimerAppear:
        m_state = Appearing;
        if (moved < distance) {
            // The last step is shortened so the window stops exactly at its place: over a distance
            // of 101, 50 steps of 2 are followed by one of 1.
            const int step = std::min(m_step, distance - moved);
            MoveTo(m_posX + dx * step, m_posY + dy * step);
        } else {
            KillTimer(kTimerAppear);
            SetTimer(kTimerStay, m_stayTime);
            m_state = Shown;
        }
        break;
    case kTimerStay:
        // Window timers repeat, so this one must be stopped or it would keep restarting the slide
        // back.
        KillTimer(kTimerStay);
        SetTimer(kTimerDisappear, m_disappearPeriod);
        m_state = Disappearing;
        break;
    case kTimerDisappear:
        m_state = Disappearing;
        if (moved > 0) {
            // Goes back towards the start point, so the distance covered shrinks to exactly 0, and
            // the tick after that hides the window.
            const int step = std::min(m_step, moved);
            MoveTo(m_posX - dx * step, m_posY - dy * step);
        } else {
            KillTimer(kTimerDisappear);
            Hide();
        }
        break;
    default: CWnd::OnTimer(nIDEvent); break;
    }
}

BOOL CTaskbarNotifier::OnEraseBkgnd(CDC* pDC) {
    if (m_skin.GetSafeHandle()) pDC->DrawBitmap(0, 0, &m_skin);
    return TRUE;
}

void CTaskbarNotifier::OnPaint() {
    CPaintDC dc(this);
    if (m_skin.GetSafeHandle()) dc.DrawBitmap(0, 0, &m_skin);
    CFont* font = m_mouseOver ? &m_hoverFont : &m_font;
    // Without a call to SetTextFont there is no font handle, and the text is drawn in the device
    // context's current font.
    CFont* old = font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_mouseOver ? m_hoverTextColor : m_textColor);
    CRect rc = m_textRect;
    dc.DrawText(m_text, &rc, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
    if (old) dc.SelectObject(old);
}

void CTaskbarNotifier::OnMouseMove(UINT nFlags, CPoint point) {
    // m_tracking prevents a new request on every move. The hover time is 1 ms, so the highlight
    // appears almost at once.
    if (!m_tracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 1};
        m_tracking = TrackMouseEvent(&tme);
    }
    CWnd::OnMouseMove(nFlags, point);
}

LRESULT CTaskbarNotifier::OnMouseHover(WPARAM, LPARAM) {
    // The hover message ends the hover request, so the flag is cleared and the next move asks
    // again.
    m_tracking = FALSE;
    if (!m_mouseOver) {
        m_mouseOver = TRUE;
        RedrawWindow();
    }
    return 0;
}

LRESULT CTaskbarNotifier::OnMouseLeave(WPARAM, LPARAM) {
    m_tracking = FALSE;
    if (m_mouseOver) {
        m_mouseOver = FALSE;
        RedrawWindow();
    }
    return 0;
}

BOOL CTaskbarNotifier::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    if (nHitTest == HTCLIENT && m_handCursor) {
        ::SetCursor(m_handCursor);
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CTaskbarNotifier::OnLButtonUp(UINT, CPoint) {
    Hide();
    // Posted rather than sent, so this handler returns before the parent acts on the command.
    if (m_parent && m_parent->m_hWnd) m_parent->PostMessage(WM_COMMAND, MAKEWPARAM(ID_LIVE_UPDATE, 0), 0);
}
