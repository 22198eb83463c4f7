/*
 * Paints a progress bar with a text across it, using its own window instead of the native control.
 * SetRange and SetPos store the values, and Draw works out the bar from them at each paint. SetPos
 * also remembers the bar's width in pixels, so that small moves cause no repaint. The window text
 * messages are answered from m_text, which replaces the default text when it is not empty.
 */
#include "TextProgressCtrl.h"

#include "OffscreenDC.h"
#include "SysColors.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_DYNAMIC(CTextProgressCtrl, CProgressCtrl)

BEGIN_MESSAGE_MAP(CTextProgressCtrl, CProgressCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CTextProgressCtrl::CTextProgressCtrl(int nTextMode)
    : m_textMode(nTextMode),
      m_barColor(GetSysColor(COLOR_HIGHLIGHT)),
      m_backColor(GetSysColor(COLOR_WINDOW)),
      m_textColor(GetSysColor(COLOR_HIGHLIGHT)),
      m_textOnBarColor(GetSysColor(COLOR_WINDOW)) {}

BOOL CTextProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // A window of our own rather than the native bar: the control paints everything.
    return CWnd::Create(nullptr, "", dwStyle, rect, pParentWnd, nID);
}

// Nothing is repainted here; the next SetPos compares the bar width under the new range.
void CTextProgressCtrl::SetRange(int nLower, int nUpper) {
    m_lower = nLower;
    m_upper = nUpper;
}

int CTextProgressCtrl::SetPos(int nPos) {
    if (!m_hWnd) return -1;
    const int old = m_pos;
    m_pos = nPos;
    CRect rc;
    GetClientRect(&rc);
    // An empty range has no bar; dividing by it would give an undefined width.
    int width = 0;
    if (m_upper != m_lower) {
        // Position 25 in a range of 0 to 100 on a control 200 pixels wide gives 50.
        width = static_cast<int>(static_cast<double>(m_pos - m_lower) / (m_upper - m_lower) * rc.Width());
    }
    if (width != m_barWidth) {
        m_barWidth = width;
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    }
    return old;
}

// Counts from the lower bound: position 30 in a range of 10 to 50 gives "20/40" in mode 0 and
// "50%" in mode 1.
std::string CTextProgressCtrl::GetDefaultText() const {
    char buf[64];
    const int range = m_upper - m_lower;
    if (m_textMode == 1) {
        std::snprintf(buf, sizeof buf, "%d%%", range != 0 ? (m_pos - m_lower) * 100 / range : 0);
    } else {
        std::snprintf(buf, sizeof buf, m_textMode == 0 ? "%d/%d" : "%d//%d", m_pos - m_lower, range);
    }
    return buf;
}

void CTextProgressCtrl::Draw(CDC* pDC, const CRect& rc) {
    if (m_lower >= m_upper) return;
    const double f = static_cast<double>(m_pos - m_lower) / (m_upper - m_lower);
    COffscreenDC dc(pDC);
    RECT clip;
    dc.GetClipBox(&clip);
    dc.FillSolidRect(&clip, pDC->GetBkColor());
    CRect bar = rc;
    bar.right = bar.left + static_cast<int>(rc.Width() * f);
    CRect rest = rc;
    rest.left = bar.right;
    dc.FillSolidRect(&bar, m_barColor);
    dc.FillSolidRect(&rest, m_backColor);
    if (!m_showText) return;
    const std::string text = m_text.empty() ? GetDefaultText() : m_text;
    if (CFont* f2 = GetFont()) dc.SelectObject(f2);
    dc.SetBkMode(TRANSPARENT);
    CRect tr = rc;
    // The text is drawn twice in the same rectangle, clipped first to the bar and then to the
    // rest, so a letter across the bar's end shows both colours.
    dc.SaveDC();
    dc.IntersectClipRect(&bar);
    dc.SetTextColor(m_textOnBarColor);
    dc.DrawText(text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Clipping can only shrink the area, so the first clip must be undone or the second text would
    // have nowhere to show.
    dc.RestoreDC(-1);
    dc.SaveDC();
    dc.IntersectClipRect(&rest);
    dc.SetTextColor(m_textColor);
    dc.DrawText(text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.RestoreDC(-1);
}

void CTextProgressCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    Draw(&dc, rc);
}

// Reports the background as erased, which avoids a flicker before Draw fills the area.
BOOL CTextProgressCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CTextProgressCtrl::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    // No position within the range gives a width of -1, so the next SetPos repaints at the new
    // size.
    m_barWidth = -1;
}

LRESULT CTextProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        const char* s = reinterpret_cast<const char*>(lParam);
        const std::string text = s ? s : "";
        if (text != m_text) {
            m_text = text;
            Invalidate();
        }
        return r;
    }
    if (message == WM_GETTEXT) {
        if (wParam == 0 || lParam == 0) return 0;
        // wParam counts the closing zero: a buffer of 5 takes at most 4 characters. The zero case
        // has returned above, or the subtraction would wrap around.
        const size_t n = std::min<size_t>(m_text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), m_text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(m_text.size());
    return CProgressCtrl::WindowProc(message, wParam, lParam);
}
