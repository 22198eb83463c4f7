/*
 * Keeps one integer position and changes it in answer to mouse presses, timer ticks and UDM_
 * messages. The public methods mostly send such a message to the control itself, so a method call
 * and a raw message share the handling in DefWindowProc. A press records which arrow is down and
 * takes a step, and timer ticks repeat it until the button comes up or the capture is lost. A step
 * starts from the number in the buddy's text if that can be read, asks the parent, then stores,
 * shows and reports the result.
 */
#include "SpinButtonCtrl.h"

#include "DC.h"
#include "GdiObjects.h"
#include "GbkText.h"
#include "SysColors.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
// The press itself steps at once; holding then repeats after 400 ms and from there ten times a
// second.
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;

LPCTSTR SpinClass() {
    static LPCTSTR cls = AfxRegisterWndClass(0, LoadStandardCursor(IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE), nullptr);
    return cls;
}

// A direction above 0 is the increasing arrow, pointing right or up. Pointing right, its tip lies
// at x + 2 and its base at x - 1 from the centre.
void DrawArrowButton(CDC& dc, const CRect& r, int direction, bool horizontal, bool pressed, bool enabled) {
    dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    CRect edge = r;
    dc.DrawEdge(&edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    CPoint c = r.CenterPoint();
    if (pressed) c.Offset(1, 1);
    POINT tri[3];
    if (horizontal) {
        const int d = direction > 0 ? 1 : -1;
        tri[0] = POINT{c.x + 2 * d, c.y};
        tri[1] = POINT{c.x - d, c.y - 3};
        tri[2] = POINT{c.x - d, c.y + 3};
    } else {
        const int d = direction > 0 ? -1 : 1;  // the increasing arrow points up
        tri[0] = POINT{c.x, c.y + d * 2 - (d < 0 ? 0 : 1)};
        tri[1] = POINT{c.x - 3, c.y - d};
        tri[2] = POINT{c.x + 3, c.y - d};
    }
    const COLORREF clr = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    CPen pen(PS_SOLID, 1, clr);
    CBrush brush(clr);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Polygon(tri, 3);
    // The old pen and brush must go back before the local ones are destroyed at the end of the
    // scope, as a GDI object may not be deleted while selected.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

}  // namespace

CSpinButtonCtrl::CSpinButtonCtrl() = default;
CSpinButtonCtrl::~CSpinButtonCtrl() = default;

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!CWnd::Create(SpinClass(), "", dwStyle, rect, pParentWnd, nID)) return FALSE;
    if (dwStyle & UDS_AUTOBUDDY) {
        // The buddy is the window made just before, as in a dialog's tab order.
        if (CWnd* prev = GetWindow(GW_HWNDPREV)) SetBuddy(prev);
    }
    return TRUE;
}

// A null pointer unbinds the buddy.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->GetSafeHwnd() : nullptr))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
    SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
}
void CSpinButtonCtrl::GetRange32(int& nLower, int& nUpper) const {
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower), reinterpret_cast<LPARAM>(&nUpper));
}
int CSpinButtonCtrl::SetPos32(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, nPos)); }
int CSpinButtonCtrl::GetPos32(BOOL* lpbError) const {
    return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(lpbError)));
}
int CSpinButtonCtrl::SetBase(int nBase) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(nBase))); }
UINT CSpinButtonCtrl::GetBase() const { return static_cast<UINT>(SendMessage(UDM_GETBASE)); }

// The result is usable even when ok is false: it is then the stored position. False covers both a
// control with no bound text and a text that is not a number, so callers must tell these apart
// themselves.
int CSpinButtonCtrl::ReadBuddy(bool* ok) const {
    *ok = false;
    CWnd* buddy = CWnd::FromHandle(m_hBuddy);
    if (buddy == nullptr || !(GetStyle() & UDS_SETBUDDYINT)) return m_nPos;
    std::string text = buddy->GetWindowText();
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    if (text.empty()) return m_nPos;
    char* end = nullptr;
    // Base 16 accepts the 0x prefix that UpdateBuddyText writes.
    const long v = std::strtol(text.c_str(), &end, m_nBase == 16 ? 16 : 10);
    // The whole text has to be a number: "1,234" gives 1234, while "12a" falls back to the stored
    // position.
    if (end == text.c_str() || *end != '\0') return m_nPos;
    *ok = true;
    return static_cast<int>(v);
}

void CSpinButtonCtrl::UpdateBuddyText() {
    CWnd* buddy = CWnd::FromHandle(m_hBuddy);
    if (buddy == nullptr || !(GetStyle() & UDS_SETBUDDYINT)) return;
    std::string text;
    if (m_nBase == 16) {
        text = StrFormat("0x%04X", static_cast<unsigned>(m_nPos));
    } else {
        text = StrFormat("%d", m_nPos);
        if (!(GetStyle() & UDS_NOTHOUSANDS)) {
            // Thousands separated by commas, as the original shows them.
            const bool neg = m_nPos < 0;
            // The sign is kept out of the grouping, or -123 would become "-,123". A comma goes in
            // where a multiple of three digits remains, so -1234567 becomes "-1,234,567".
            const std::string digits = text.substr(neg ? 1 : 0);
            std::string grouped = neg ? "-" : "";
            for (std::size_t i = 0; i < digits.size(); ++i) {
                if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
                grouped += digits[i];
            }
            text = grouped;
        }
    }
    buddy->SetWindowText(text.c_str());
}

void CSpinButtonCtrl::AttachToBuddy() {
    CWnd* buddy = CWnd::FromHandle(m_hBuddy);
    CWnd* parent = GetParent();
    const DWORD style = GetStyle();
    if (buddy == nullptr || parent == nullptr || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    CRect b, me;
    buddy->GetWindowRect(&b);
    // Window rectangles are in screen coordinates, but MoveWindow places a child in its parent's.
    parent->ScreenToClient(&b);
    GetWindowRect(&me);
    const int w = me.Width() > 0 ? me.Width() : 16;
    if (style & UDS_ALIGNRIGHT) {
        // The control takes its width out of the buddy: with a buddy at x 10, 100 wide, and a
        // control 16 wide, the buddy shrinks to 84 and the control goes to x 94.
        buddy->MoveWindow(b.left, b.top, std::max(0, b.Width() - w), b.Height());
        MoveWindow(b.right - w, b.top, w, b.Height());
    } else {
        buddy->MoveWindow(b.left + w, b.top, std::max(0, b.Width() - w), b.Height());
        MoveWindow(b.left, b.top, w, b.Height());
    }
}

void CSpinButtonCtrl::Step(int direction) {
    bool fromBuddy = false;
    const int current = ReadBuddy(&fromBuddy);
    // A typed number becomes the starting point, and it stays stored even if the parent cancels
    // the step.
    if (fromBuddy) m_nPos = current;
    // The increasing arrow moves towards the upper end of the range, whichever
    // way round the range was given.
    NMUPDOWN nm{NMHDR{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), UDN_DELTAPOS}, m_nPos,
                m_nUpper >= m_nLower ? direction : -direction};
    CWnd* parent = GetParent();
    const HWND self = m_hWnd;
    if (parent && ::SendMessage(parent->GetSafeHwnd(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0)
        return;
    // The parent's handler may have destroyed the window, so the handle saved before the call is
    // tested before going on.
    if (!IsWindow(self)) return;
    const int lo = std::min(m_nLower, m_nUpper), hi = std::max(m_nLower, m_nUpper);
    // The wider type keeps a position near the limits of int from overflowing when the step is
    // added.
    long long next = static_cast<long long>(m_nPos) + nm.iDelta;
    // Wrapping jumps to the opposite end and drops the excess: in 0 to 100, a step of 5 from 99
    // gives 0, not 3.
    if (next > hi) next = (GetStyle() & UDS_WRAP) ? lo : hi;
    if (next < lo) next = (GetStyle() & UDS_WRAP) ? hi : lo;
    m_nPos = static_cast<int>(next);
    m_bStepped = true;
    UpdateBuddyText();
    // Sent after the position and text are updated, so a handler that asks the control gets the
    // new value. The message holds just the low 16 bits of the position; for a wider range the
    // handler must ask.
    if (parent)
        ::SendMessage(parent->GetSafeHwnd(), Horizontal() ? WM_HSCROLL : WM_VSCROLL,
                      MAKEWPARAM(SB_THUMBPOSITION, m_nPos), reinterpret_cast<LPARAM>(m_hWnd));
}

void CSpinButtonCtrl::Paint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    const bool horz = Horizontal();
    CRect dec = r, inc = r;
    if (horz) {
        // The same midpoint decides the arrow hit in WM_LBUTTONDOWN, so the two must change
        // together.
        dec.right = inc.left = r.left + r.Width() / 2;
    } else {
        inc.bottom = dec.top = r.top + r.Height() / 2;
    }
    const bool enabled = IsWindowEnabled() != FALSE;
    DrawArrowButton(dc, inc, +1, horz, m_nPressed > 0, enabled);
    DrawArrowButton(dc, dec, -1, horz, m_nPressed < 0, enabled);
}

LRESULT CSpinButtonCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    // The two buttons cover the whole client area, so erasing first would just add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    // The second of two quick clicks arrives as a double click and has to step as well.
    case WM_LBUTTONDBLCLK: {
        CRect r;
        GetClientRect(&r);
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        m_nPressed = Horizontal() ? (pt.x >= r.left + r.Width() / 2 ? 1 : -1) : (pt.y < r.top + r.Height() / 2 ? 1 : -1);
        m_bStepped = false;
        SetCapture();
        Invalidate();
        Step(m_nPressed);
        // A handler called from Step may have destroyed the window or ended the press; no timer
        // may start then.
        if (IsWindow(m_hWnd) && m_nPressed != 0) SetTimer(kRepeatTimer, kFirstRepeatMs);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRepeatTimer) {
            if (m_nPressed == 0) {
                KillTimer(kRepeatTimer);
                return 0;
            }
            // Set before Step, so that a handler which ends the press also stops this timer.
            SetTimer(kRepeatTimer, kRepeatMs);
            Step(m_nPressed);
            return 0;
        }
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (m_nPressed != 0) {
            // Cleared before ReleaseCapture, because that brings a WM_CAPTURECHANGED, which would
            // otherwise report SB_ENDSCROLL a second time.
            m_nPressed = 0;
            KillTimer(kRepeatTimer);
            if (message == WM_LBUTTONUP) ReleaseCapture();
            Invalidate();
            CWnd* parent = GetParent();
            if (parent && m_bStepped)
                ::SendMessage(parent->GetSafeHwnd(), Horizontal() ? WM_HSCROLL : WM_VSCROLL,
                              MAKEWPARAM(SB_ENDSCROLL, m_nPos), reinterpret_cast<LPARAM>(m_hWnd));
        }
        return CWnd::DefWindowProc(message, wParam, lParam);
    case UDM_SETRANGE:
        // The upper end is in the low word. The cast to short restores the sign, so 0xFFFF is -1.
        // Setting a range leaves the current position as it is.
        m_nUpper = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        m_nLower = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    case UDM_SETRANGE32:
        m_nLower = static_cast<int>(static_cast<std::intptr_t>(wParam));
        m_nUpper = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE: return MAKELRESULT(m_nUpper, m_nLower);
    case UDM_GETRANGE32:
        if (auto* lo = reinterpret_cast<int*>(wParam)) *lo = m_nLower;
        if (auto* hi = reinterpret_cast<int*>(lParam)) *hi = m_nUpper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int old = m_nPos;
        const int want = message == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)))
                                               : static_cast<int>(lParam);
        // std::clamp needs its bounds in order, and the range may have been given with the lower
        // end above the upper.
        m_nPos = std::clamp(want, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
        UpdateBuddyText();
        return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
        bool ok = false;
        const int fromBuddy = ReadBuddy(&ok);
        const bool bad = (GetStyle() & UDS_SETBUDDYINT) && m_hBuddy && !ok;
        // A number typed in the buddy is returned as it stands, neither clamped nor stored: 500
        // comes back as 500 in a range of 0 to 100.
        const int pos = ok ? fromBuddy : m_nPos;
        if (message == UDM_GETPOS) return MAKELRESULT(pos, bad ? 1 : 0);
        if (auto* err = reinterpret_cast<BOOL*>(lParam)) *err = bad ? TRUE : FALSE;
        return pos;
    }
    case UDM_SETBUDDY: {
        const HWND old = m_hBuddy;
        m_hBuddy = reinterpret_cast<HWND>(wParam);
        AttachToBuddy();
        UpdateBuddyText();
        return reinterpret_cast<LRESULT>(old);
    }
    // A buddy destroyed in the meantime is reported as none.
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(IsWindow(m_hBuddy) ? m_hBuddy : nullptr);
    case UDM_SETBASE: {
        // 0 tells the caller that the base was refused, as it is never a valid base.
        if (wParam != 10 && wParam != 16) return 0;
        const int old = m_nBase;
        m_nBase = static_cast<int>(wParam);
        // The text must follow the base at once: an old "100" read in base 16 would mean 256.
        UpdateBuddyText();
        return old;
    }
    case UDM_GETBASE: return m_nBase;
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
