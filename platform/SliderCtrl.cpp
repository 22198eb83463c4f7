/*
 * Implements a slider whose state lives in its own fields and whose behaviour hangs on
 * DefWindowProc. The public methods send TBM_ messages that end there and change the fields
 * without telling the parent, while mouse and key input goes through Scroll, which clamps, stores
 * and then notifies the parent. The geometry helpers work everything out again from the client
 * size, style and fields at each call, so painting and hit testing agree and nothing needs
 * refreshing after a resize. Paint draws tics, channel and thumb in that order and offers each to
 * the parent when asked.
 */
#include "SliderCtrl.h"

#include "DC.h"
#include "GdiObjects.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

namespace {

constexpr int kEnd = 8;          // channel ends from the window's ends
constexpr int kThumbAlong = 11;  // the thumb's size along the channel
constexpr int kTicRoom = 6;      // room for tic marks beside the thumb

LPCTSTR SliderClass() {
    // The static registers the window class once, on the first Create, and reuses the name
    // afterwards.
    static LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadStandardCursor(IDC_ARROW),
                                             GetSysColorBrush(COLOR_BTNFACE), nullptr);
    return cls;
}

}  // namespace

CSliderCtrl::CSliderCtrl() = default;
CSliderCtrl::~CSliderCtrl() = default;

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(SliderClass(), "", dwStyle, rect, pParentWnd, nID);
}

// The accessors go through messages rather than reading the fields, so a program that sends TBM_
// messages itself and one that calls these methods get the same handling.
int CSliderCtrl::GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
void CSliderCtrl::SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
void CSliderCtrl::GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
}
void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw) { SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(bRedraw), nMin); }
void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw) { SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), nMax); }
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw) {
    // The message form carries 16-bit halves; the range is set in two steps so
    // 32-bit values pass unchanged, with one repaint at the end.
    SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), nMax);
}
int CSliderCtrl::GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
int CSliderCtrl::SetLineSize(int n) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, n)); }
int CSliderCtrl::GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
int CSliderCtrl::SetPageSize(int n) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, n)); }
void CSliderCtrl::SetTicFreq(int n) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(n)); }
BOOL CSliderCtrl::SetTic(int n) { return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, n)); }
void CSliderCtrl::ClearTics(BOOL bRedraw) { SendMessage(TBM_CLEARTICS, static_cast<WPARAM>(bRedraw)); }
int CSliderCtrl::GetNumTics() const { return static_cast<int>(SendMessage(TBM_GETNUMTICS)); }
// Both ends share one LPARAM as 16-bit halves, so a selection can carry values from -32768 to
// 32767, unlike the range.
void CSliderCtrl::SetSelection(int nMin, int nMax) { SendMessage(TBM_SETSEL, TRUE, MAKELPARAM(nMin, nMax)); }
void CSliderCtrl::GetSelection(int& nMin, int& nMax) const {
    nMin = static_cast<int>(SendMessage(TBM_GETSELSTART));
    nMax = static_cast<int>(SendMessage(TBM_GETSELEND));
}
void CSliderCtrl::ClearSel(BOOL bRedraw) { SendMessage(TBM_CLEARSEL, static_cast<WPARAM>(bRedraw)); }
void CSliderCtrl::GetChannelRect(LPRECT lprc) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(lprc)); }
void CSliderCtrl::GetThumbRect(LPRECT lprc) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(lprc)); }
void CSliderCtrl::SetThumbLength(int n) { SendMessage(TBM_SETTHUMBLENGTH, static_cast<WPARAM>(n)); }
int CSliderCtrl::GetThumbLength() const { return static_cast<int>(SendMessage(TBM_GETTHUMBLENGTH)); }

// ---------------------------------------------------------------- geometry

CRect CSliderCtrl::ThumbRect() const {
    // Example: a horizontal 200 x 30 window with default tics and position 50 of 0 to 100. Tics
    // take 6 of the 30 pixels, leaving room 24, so the thumb is 20 thick and starts at 2. Along
    // the channel 200 - 16 - 11 = 173 pixels are usable, the offset is 50 * 173 / 100 = 86, and
    // the result is (94, 2, 105, 22).
    CRect client;
    GetClientRect(&client);
    const DWORD style = GetStyle();
    const bool vert = Vertical();
    const int across = vert ? client.Width() : client.Height();
    const bool ticks = !(style & TBS_NOTICKS);
    const bool ticsBefore = ticks && (style & (TBS_TOP | TBS_BOTH));
    // TBS_TOP alone puts the marks before the thumb, neither flag puts them after it, and TBS_BOTH
    // wins over TBS_TOP and gives both sides.
    const bool ticsAfter = ticks && (!(style & TBS_TOP) || (style & TBS_BOTH));
    const int room = across - (ticsBefore ? kTicRoom : 0) - (ticsAfter ? kTicRoom : 0);
    const int thick = m_nThumbLength > 0 ? m_nThumbLength : std::clamp(room - 4, 6, 20);
    const int start = (ticsBefore ? kTicRoom : 0) + std::max(0, (room - thick) / 2);
    const int length = (vert ? client.Height() : client.Width()) - 2 * kEnd;
    const int usable = std::max(0, length - kThumbAlong);
    // An empty or reversed range has no positive span; the offset is then 0, which avoids a
    // division by zero and rests the thumb at the start. The product is taken in 64 bits because a
    // wide range times the pixel length can exceed an int.
    const int span = m_nMax - m_nMin;
    const int offset =
        span > 0 ? static_cast<int>(static_cast<long long>(m_nPos - m_nMin) * usable / span) : 0;
    if (vert) return CRect(start, kEnd + offset, start + thick, kEnd + offset + kThumbAlong);
    return CRect(kEnd + offset, start, kEnd + offset + kThumbAlong, start + thick);
}

CRect CSliderCtrl::ChannelRect() const {
    CRect client;
    GetClientRect(&client);
    // The channel is centred on the thumb, so it follows the room taken by tics and any set thumb
    // length. A thumb from 2 to 22 has its middle at 12 and gives a channel from 10 to 14.
    const CRect thumb = ThumbRect();
    if (Vertical()) {
        const int mid = (thumb.left + thumb.right) / 2;
        return CRect(mid - 2, kEnd, mid + 2, std::max(kEnd, static_cast<int>(client.bottom) - kEnd));
    }
    const int mid = (thumb.top + thumb.bottom) / 2;
    // The lower bound kEnd keeps the rectangle from turning inside out in a window shorter than
    // its two margins.
    return CRect(kEnd, mid - 2, std::max(kEnd, static_cast<int>(client.right) - kEnd), mid + 2);
}

int CSliderCtrl::PixelFromPos(int pos) const {
    // Gives the pixel of the thumb's centre, not its edge, so tics and selection ends line up with
    // the middle of the thumb. It must use the same usable length as ThumbRect: in the 200 pixel
    // example position 50 gives 8 + 5 + 86 = 99, the middle of 94 to 105.
    CRect client;
    GetClientRect(&client);
    const int length = (Vertical() ? client.Height() : client.Width()) - 2 * kEnd;
    const int usable = std::max(0, length - kThumbAlong);
    const int span = m_nMax - m_nMin;
    const int offset = span > 0 ? static_cast<int>(static_cast<long long>(pos - m_nMin) * usable / span) : 0;
    return kEnd + kThumbAlong / 2 + offset;
}

int CSliderCtrl::PosFromPixel(int along) const {
    // The inverse of PixelFromPos. Pixel 99 in the same example gives offset 86, and (86 * 100 +
    // 86) / 173 is 50 again. Pixels beyond either end are clamped to the ends of the range.
    CRect client;
    GetClientRect(&client);
    const int length = (Vertical() ? client.Height() : client.Width()) - 2 * kEnd;
    // At least 1 here, where PixelFromPos allows 0, because this value is the divisor.
    const int usable = std::max(1, length - kThumbAlong);
    const int span = m_nMax - m_nMin;
    const int offset = std::clamp(along - kEnd - kThumbAlong / 2, 0, usable);
    // Rounded to the nearest position, so the thumb follows the mouse both ways.
    return m_nMin + static_cast<int>((static_cast<long long>(offset) * span + usable / 2) / usable);
}

std::vector<int> CSliderCtrl::TicPositions() const {
    std::vector<int> out;
    if (GetStyle() & TBS_NOTICKS) return out;
    // The two ends are marked whether or not automatic tics are on. Range 0 to 100 with
    // TBS_AUTOTICKS and a frequency of 25 gives 0, 25, 50, 75 and 100.
    out.push_back(PixelFromPos(m_nMin));
    if (GetStyle() & TBS_AUTOTICKS) {
        const int step = std::max(1, m_nFreq);
        for (int p = m_nMin + step; p < m_nMax; p += step) out.push_back(PixelFromPos(p));
    }
    for (int t : m_tics) {
        // Tics are checked when added, but the range may have changed since, so those now outside
        // it are left out here while staying in m_tics.
        if (t > m_nMin && t < m_nMax) out.push_back(PixelFromPos(t));
    }
    if (m_nMax != m_nMin) out.push_back(PixelFromPos(m_nMax));
    return out;
}

// ---------------------------------------------------------------- painting

LRESULT CSliderCtrl::CustomDraw(CDC* pDC, DWORD stage, std::uintptr_t item, const RECT& rc, UINT state) {
    CWnd* parent = GetParent();
    // Without a parent there is nobody to ask, and the default answer makes Paint draw everything
    // itself.
    if (parent == nullptr) return CDRF_DODEFAULT;
    // The structure lives on this stack frame, so the parent may use it only while it handles the
    // notification.
    NMCUSTOMDRAW nm{NMHDR{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), NM_CUSTOMDRAW}, stage, pDC, rc, item, state, 0};
    return ::SendMessage(parent->GetSafeHwnd(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CSliderCtrl::Paint() {
    CPaintDC dc(this);
    // The parent's handler may destroy this window during a notification. The copied handle lets
    // the checks below detect that without reading the member again.
    const HWND self = m_hWnd;
    CRect client;
    GetClientRect(&client);
    UINT state = 0;
    if (GetFocus() == this) state |= CDIS_FOCUS;
    if (!IsWindowEnabled()) state |= CDIS_DISABLED;
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));

    const LRESULT pre = CustomDraw(&dc, CDDS_PREPAINT, 0, client, state);
    if (!IsWindow(self) || (pre & CDRF_SKIPDEFAULT)) return;
    const bool items = (pre & CDRF_NOTIFYITEMDRAW) != 0;
    const bool vert = Vertical();
    const CRect thumb = ThumbRect();
    const CRect channel = ChannelRect();

    // Runs one part through its stages: ask the parent, draw the default unless told to skip it,
    // then notify again if requested. It returns false when the window has gone, and the caller
    // must then stop painting. If the parent did not ask for item notifications, just the default
    // drawing runs.
    auto part = [&](std::uintptr_t itemSpec, const CRect& rc, UINT itemState, auto&& drawDefault) {
        LRESULT r = CDRF_DODEFAULT;
        if (items) {
            // Saving and restoring around the parent's handler keeps the fonts, colours or origin
            // it selects out of the default drawing that follows.
            dc.SaveDC();
            r = CustomDraw(&dc, CDDS_ITEMPREPAINT, itemSpec, rc, itemState);
            dc.RestoreDC(-1);
            if (!IsWindow(self)) return false;
        }
        if (!(r & CDRF_SKIPDEFAULT)) drawDefault();
        if (items && (r & CDRF_NOTIFYPOSTPAINT)) CustomDraw(&dc, CDDS_ITEMPOSTPAINT, itemSpec, rc, itemState);
        return IsWindow(self) != FALSE;
    };

    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    const DWORD style = GetStyle();
    // TBS_NOTICKS needs no test here, because TicPositions is empty then; the parent is still
    // offered the tics part.
    const bool ticsBefore = style & (TBS_TOP | TBS_BOTH);
    const bool ticsAfter = !(style & TBS_TOP) || (style & TBS_BOTH);
    const std::vector<int> tics = TicPositions();
    if (!part(TBCD_TICS, client, state, [&] {
            for (int at : tics) {
                if (vert) {
                    // Each mark is 3 pixels long and 2 away from the thumb, 5 in all, which fits
                    // the 6 pixels of kTicRoom reserved by ThumbRect.
                    if (ticsAfter) dc.FillSolidRect(thumb.right + 2, at, 3, 1, text);
                    if (ticsBefore) dc.FillSolidRect(thumb.left - 5, at, 3, 1, text);
                } else {
                    if (ticsAfter) dc.FillSolidRect(at, thumb.bottom + 2, 1, 3, text);
                    if (ticsBefore) dc.FillSolidRect(at, thumb.top - 5, 1, 3, text);
                }
            }
        }))
        return;
    if (!part(TBCD_CHANNEL, channel, state, [&] {
            CRect c = channel;
            // BF_ADJUST shrinks c to the inside of the edge, so the fills below do not paint over
            // the border.
            dc.DrawEdge(&c, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            dc.FillSolidRect(&c, GetSysColor(COLOR_WINDOW));
            // A start of -1 means no selection, and an empty or reversed one draws nothing.
            if ((style & TBS_ENABLESELRANGE) && m_nSelStart >= 0 && m_nSelEnd > m_nSelStart) {
                CRect sel = c;
                if (vert) sel.top = PixelFromPos(m_nSelStart), sel.bottom = PixelFromPos(m_nSelEnd);
                else sel.left = PixelFromPos(m_nSelStart), sel.right = PixelFromPos(m_nSelEnd);
                dc.FillSolidRect(&sel, GetSysColor(COLOR_HIGHLIGHT));
            }
        }))
        return;
    if (!(style & TBS_NOTHUMB)) {
        const UINT thumbState = state | (m_bDragging ? CDIS_SELECTED : 0u);
        if (!part(TBCD_THUMB, thumb, thumbState, [&] {
                CRect t = thumb;
                dc.FillSolidRect(&t, GetSysColor(COLOR_BTNFACE));
                dc.DrawEdge(&t, m_bDragging ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            }))
            return;
    }
    if (pre & CDRF_NOTIFYPOSTPAINT) CustomDraw(&dc, CDDS_POSTPAINT, 0, client, state);
    // The focus rectangle comes last so that neither the parts nor the parent's final drawing
    // cover it.
    if (state & CDIS_FOCUS) {
        CRect f = client;
        dc.DrawFocusRect(&f);
    }
}

// ---------------------------------------------------------------- input

void CSliderCtrl::Scroll(UINT code, int newPos) {
    // The bounds are ordered first because the minimum may exceed the maximum, and std::clamp is
    // undefined with reversed bounds.
    const int pos = std::clamp(newPos, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
    if (pos != m_nPos) {
        // Stored before the parent is told, so a handler that calls GetPos already sees the new
        // position. The notification goes out even when nothing moved, which the closing
        // TB_ENDTRACK relies on.
        m_nPos = pos;
        Invalidate();
    }
    CWnd* parent = GetParent();
    if (parent == nullptr) return;
    // The high word holds 16 bits: position 70000 arrives as 4464 and -1 as 65535. GetPos gives
    // the full value.
    const WORD hi = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(m_nPos) : 0;
    ::SendMessage(parent->GetSafeHwnd(), Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, hi),
                  reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CSliderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int value = static_cast<int>(lParam);
    // Marks the window for repainting in either case; with the flag set, UpdateWindow paints
    // before the message returns instead of waiting for the next WM_PAINT.
    auto redraw = [&](bool now) {
        Invalidate();
        if (now) UpdateWindow();
    };
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        Invalidate();
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        Invalidate();
        return CWnd::DefWindowProc(message, wParam, lParam);
    // The class has CS_DBLCLKS, so the second of two quick clicks arrives as a double click;
    // handling both alike makes each click count.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != this) SetFocus();
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const CRect thumb = ThumbRect();
        const int along = Vertical() ? pt.y : pt.x;
        if (thumb.PtInRect(pt) && !(GetStyle() & TBS_NOTHUMB)) {
            m_bDragging = true;
            // Remembers where the thumb was gripped, so it does not jump to centre itself on the
            // mouse. Gripping at 103 with the centre at 99 stores 4; moving to 113 then looks up
            // pixel 109, which is position 55 in the example above.
            m_nDragOffset = along - (Vertical() ? (thumb.top + thumb.bottom) / 2 : (thumb.left + thumb.right) / 2);
            SetCapture();
            Invalidate();
            return 0;
        }
        // A click off the thumb, or with the thumb hidden, moves one page towards the mouse.
        const int centre = Vertical() ? (thumb.top + thumb.bottom) / 2 : (thumb.left + thumb.right) / 2;
        if (along < centre) Scroll(TB_PAGEUP, m_nPos - m_nPage);
        else Scroll(TB_PAGEDOWN, m_nPos + m_nPage);
        Scroll(TB_ENDTRACK, m_nPos);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_bDragging) {
            const int along = (Vertical() ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam)) - m_nDragOffset;
            const int pos = PosFromPixel(along);
            // Several pixels can map to one position, so the parent hears of a move only when the
            // position changes.
            if (pos != m_nPos) Scroll(TB_THUMBTRACK, pos);
        }
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (m_bDragging) {
            // Cleared before ReleaseCapture, because that call sends WM_CAPTURECHANGED back to
            // this same case; with the flag still set, the end of the drag would be reported
            // twice. Losing the capture to another window also ends the drag, at the position
            // reached so far.
            m_bDragging = false;
            if (message == WM_LBUTTONUP) ReleaseCapture();
            Invalidate();
            Scroll(TB_THUMBPOSITION, m_nPos);
            Scroll(TB_ENDTRACK, m_nPos);
        }
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_KEYDOWN: {
        UINT code;
        int pos;
        // Left and up lower the position, right and down raise it, so a vertical slider has its
        // minimum at the top. The targets may lie outside the range, as Scroll clamps them.
        switch (wParam) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP, pos = m_nPos - m_nLine; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN, pos = m_nPos + m_nLine; break;
        case VK_PRIOR: code = TB_PAGEUP, pos = m_nPos - m_nPage; break;
        case VK_NEXT: code = TB_PAGEDOWN, pos = m_nPos + m_nPage; break;
        case VK_HOME: code = TB_TOP, pos = m_nMin; break;
        case VK_END: code = TB_BOTTOM, pos = m_nMax; break;
        default: return CWnd::DefWindowProc(message, wParam, lParam);
        }
        Scroll(code, pos);
        Scroll(TB_ENDTRACK, m_nPos);
        return 0;
    }
    // Asks the dialog's keyboard handling to pass the arrow keys here instead of moving the focus
    // with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TBM_GETPOS: return m_nPos;
    case TBM_SETPOS: {
        // Set directly rather than through Scroll, so a parent that sets the position inside its
        // own scroll handler does not trigger another notification.
        m_nPos = std::clamp(value, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
        Invalidate();
        return 0;
    }
    case TBM_GETRANGEMIN: return m_nMin;
    case TBM_GETRANGEMAX: return m_nMax;
    case TBM_SETRANGE:
        // The cast to short restores the sign: a half of 65526 becomes -10.
        m_nMin = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        m_nMax = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        m_nPos = std::clamp(m_nPos, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
        redraw(wParam != 0);
        return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        (message == TBM_SETRANGEMIN ? m_nMin : m_nMax) = value;
        // SetRange passes through a reversed range here. Going from 0..100 at position 50 to
        // 200..300, the first message leaves 200..100 and clamps to 100, and the second leaves
        // 200..300 and clamps to 200.
        m_nPos = std::clamp(m_nPos, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
        redraw(wParam != 0);
        return 0;
    case TBM_SETTIC:
        // The ends are refused because TicPositions marks them anyway.
        if (value <= m_nMin || value >= m_nMax) return FALSE;
        m_tics.push_back(value);
        Invalidate();
        return TRUE;
    case TBM_CLEARTICS:
        // Drops the tics added one by one; the end marks and automatic tics are computed from
        // range and style and remain.
        m_tics.clear();
        redraw(wParam != 0);
        return 0;
    case TBM_GETNUMTICS:
        // Counted as the original counts them: both ends and every tic between.
        if (GetStyle() & TBS_NOTICKS) return 0;
        return static_cast<LRESULT>(TicPositions().size());
    case TBM_SETTICFREQ:
        // A step below 1 would keep the automatic tic loop from advancing.
        m_nFreq = std::max(1, static_cast<int>(wParam));
        Invalidate();
        return 0;
    case TBM_SETSEL:
        m_nSelStart = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        m_nSelEnd = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        redraw(wParam != 0);
        return 0;
    case TBM_GETSELSTART: return m_nSelStart;
    case TBM_GETSELEND: return m_nSelEnd;
    case TBM_CLEARSEL:
        m_nSelStart = m_nSelEnd = -1;
        redraw(wParam != 0);
        return 0;
    case TBM_SETPAGESIZE: {
        const int old = m_nPage;
        m_nPage = value;
        return old;
    }
    case TBM_GETPAGESIZE: return m_nPage;
    case TBM_SETLINESIZE: {
        const int old = m_nLine;
        m_nLine = value;
        return old;
    }
    case TBM_GETLINESIZE: return m_nLine;
    case TBM_GETTHUMBRECT:
        // A null pointer is ignored.
        if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = ThumbRect();
        return 0;
    case TBM_GETCHANNELRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = ChannelRect();
        return 0;
    case TBM_SETTHUMBLENGTH:
        // Zero returns to a thickness derived from the window size.
        m_nThumbLength = static_cast<int>(wParam);
        Invalidate();
        return 0;
    case TBM_GETTHUMBLENGTH: {
        // Reports the thickness in use, not the stored setting: with 0 stored, the 200 x 30
        // example answers 20.
        const CRect t = ThumbRect();
        return Vertical() ? t.Width() : t.Height();
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
