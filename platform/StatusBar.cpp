/*
 * Keeps one list of panes and serves the direct methods, the SB_ messages and painting from it.
 * Rectangles are not stored: PaneRects works them out from the current widths, styles and client
 * size whenever one is needed, so a change to a pane needs only a repaint. DefWindowProc routes
 * painting to Paint and maps the bar's window text to pane 0. Most setters also work before the
 * window exists, as they invalidate only when there is a handle.
 */
#include "StatusBar.h"

#include "DC.h"
#include "FrameWnd.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "Log.h"
#include "ResourceData.h"
#include "SysColors.h"
#include "ToolBar.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace {

// The class is registered on the first call and its name kept for every later bar.
LPCTSTR BarClass() {
    static LPCTSTR cls = AfxRegisterWndClass(0, LoadStandardCursor(IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE), nullptr);
    return cls;
}

CFont* DefaultFont() { return CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))); }

}  // namespace

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateEx(pParentWnd, 0, dwStyle, nID); }

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, UINT nID) {
    // dwStyle mixes two sets of bits: the CBRS_ ones go to the control bar, the rest to the
    // window, which is made a child whatever the caller passed.
    const DWORD barStyle = dwStyle & CBRS_ALL;
    const DWORD wndStyle = (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_CLIPSIBLINGS;
    SetBarStyle(barStyle);
    if (!CWnd::Create(BarClass(), "", wndStyle, RECT{0, 0, 200, 20}, pParentWnd, nID)) {
        CLog::LogString(0, "CStatusBar::CreateEx the bar window was not made");
        return FALSE;
    }
    // The bar's font is the desktop's GUI font, which programs measure pane texts in.
    SetFont(DefaultFont(), FALSE);
    // Placed directly at the frame's edge, outermost, as the frame lays bars out.
    if (pParentWnd && pParentWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        static_cast<CFrameWnd*>(pParentWnd)->AddControlBar(this);
    // With a parent that is not a CFrameWnd the bar still exists, but it has not been added to a
    // frame's bars.
    return TRUE;
}

// Measures with the same font choice as Paint, so that a pane sized here fits its text when drawn.
int CStatusBar::TextWidth(const std::string& text) const {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* font = GetFont();
    dc.SelectObject(font ? font : DefaultFont());
    return dc.GetTextExtent(text).cx;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    // Tested before the list is cleared, so a refused call leaves the old panes in place. A count
    // of 0 is accepted, even with a null array, and removes every pane.
    if (nIDCount < 0 || (nIDCount > 0 && lpIDArray == nullptr)) return FALSE;
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        Pane p;
        p.id = lpIDArray[i];
        // A separator after the first position keeps the defaults: no text, width 0 and a normal
        // border, which makes it 4 pixels wide once laid out. An id without a string still gets
        // its pane, so pane indexes keep matching lpIDArray.
        if (p.id != ID_SEPARATOR) {
            p.text = AfxLoadString(p.id);
            if (p.text.empty()) CLog::LogFormat(0, "CStatusBar::SetIndicators no string for indicator %u", p.id);
            p.width = TextWidth(p.text);
        } else if (i == 0) {
            p.style = SBPS_NOBORDERS | SBPS_STRETCH;
            p.text = AfxLoadString(AFX_IDS_IDLEMESSAGE);
        }
        m_panes.push_back(p);
    }
    if (m_hWnd) Invalidate();
    return TRUE;
}

// With duplicate ids, such as several separators, the first pane wins.
int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == nIDFind) return static_cast<int>(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    // The 0 for a bad index equals ID_SEPARATOR, so a caller that must tell them apart checks
    // GetCount first.
    if (nIndex < 0 || nIndex >= GetCount()) return 0;
    return m_panes[static_cast<std::size_t>(nIndex)].id;
}

// The two vectors run in parallel, one entry per pane. Example: widths 0 (stretch), 30 and 40 with
// cx 200 and cy 20 first give 0-4, 6-40 and 42-86. The 114 pixels left over widen the first pane
// to 0-118 and move the others to 120-154 and 156-200, all from y 2 to 19.
std::vector<RECT> CStatusBar::LayoutPanes(const std::vector<int>& widths, const std::vector<UINT>& styles, int cx,
                                          int cy) {
    std::vector<RECT> out;
    out.reserve(widths.size());
    int x = 0;
    for (int w : widths) {
        const int full = std::max(0, w) + 2 * kPaneBorder;
        out.push_back(RECT{x, kTop, x + full, std::max(kTop, cy - 1)});
        x += full + kGap;
    }
    // The gap after the last pane is not counted, so a stretched row ends exactly at cx.
    const int used = widths.empty() ? 0 : x - kGap;
    const int extra = cx - used;
    if (extra > 0) {
        // Only the first stretch pane gets the spare room; the panes after it move right by the
        // same amount and keep their widths.
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (!(styles[i] & SBPS_STRETCH)) continue;
            out[i].right += extra;
            for (std::size_t k = i + 1; k < out.size(); ++k) out[k].left += extra, out[k].right += extra;
            break;
        }
    }
    // Panes past the edge are cut. One that lies wholly outside ends with left and right both at
    // cx, an empty rectangle that Paint skips.
    for (RECT& r : out) {
        r.left = std::min<LONG>(r.left, cx);
        r.right = std::min<LONG>(r.right, cx);
    }
    return out;
}

std::vector<RECT> CStatusBar::PaneRects() const {
    std::vector<int> widths;
    std::vector<UINT> styles;
    for (const Pane& p : m_panes) {
        widths.push_back(p.width);
        styles.push_back(p.style);
    }
    CRect client;
    GetClientRect(&client);
    return LayoutPanes(widths, styles, client.Width(), client.Height());
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    *lpRect = RECT{0, 0, 0, 0};
    if (nIndex < 0 || nIndex >= GetCount()) return;
    *lpRect = PaneRects()[static_cast<std::size_t>(nIndex)];
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = 0, nStyle = 0, cxWidth = 0;
        return;
    }
    const Pane& p = m_panes[static_cast<std::size_t>(nIndex)];
    nID = p.id, nStyle = p.style, cxWidth = p.width;
}

// The text is kept and cxWidth is taken as given, not measured against it.
void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    Pane& p = m_panes[static_cast<std::size_t>(nIndex)];
    p.id = nID;
    p.style = nStyle;
    p.width = cxWidth;
    if (m_hWnd) Invalidate();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return 0;
    return m_panes[static_cast<std::size_t>(nIndex)].style;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    m_panes[static_cast<std::size_t>(nIndex)].style = nStyle;
    if (m_hWnd) Invalidate();
}

std::string CStatusBar::GetPaneText(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return std::string();
    return m_panes[static_cast<std::size_t>(nIndex)].text;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
    if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
    Pane& p = m_panes[static_cast<std::size_t>(nIndex)];
    const std::string text = lpszNewText ? lpszNewText : "";
    // Writing the same text again costs no repaint, which suits callers that refresh a pane
    // repeatedly.
    if (p.text == text) return TRUE;
    p.text = text;
    if (m_hWnd) {
        CRect r;
        // The text has no part in the layout, so only this pane's rectangle needs repainting. A
        // text wider than the pane is clipped, not given more room.
        GetItemRect(nIndex, &r);
        InvalidateRect(&r);
        if (bUpdate) UpdateWindow();
    }
    return TRUE;
}

// Does nothing by default; a derived class overrides it to draw panes that the parent left
// undrawn.
void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* font = GetFont();
    dc.SelectObject(font ? font : DefaultFont());
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // Room for the text line, the borders, the top offset and the bottom pixel, but at least 20: a
    // font height of 12 needs 19 and gives 20, while 16 gives 23.
    const int cy = std::max(20, static_cast<int>(tm.tmHeight) + 2 * kPaneBorder + kTop + 1);
    int cx = 0;
    for (const Pane& p : m_panes) cx += p.width + 2 * kPaneBorder + kGap;
    if (bStretch && bHorz) cx = AFX_STRETCH_LENGTH;
    return CSize(cx, cy);
}

void CStatusBar::Paint() {
    CPaintDC dc(this);
    // Copied to a local because the parent's WM_DRAWITEM handler may destroy the bar, after which
    // its members cannot be read.
    const HWND self = m_hWnd;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    CFont* font = GetFont();
    CFont* oldFont = dc.SelectObject(font ? font : DefaultFont());
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    const std::vector<RECT> rects = PaneRects();
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& p = m_panes[i];
        CRect r(rects[i]);
        if (r.IsRectEmpty()) continue;
        // Light above and dark below looks raised; the next branch swaps the colours for a sunken
        // pane. SBPS_POPOUT is tested first and so wins over SBPS_NOBORDERS.
        if (p.style & SBPS_POPOUT) dc.Draw3dRect(&r, hi, sh);
        else if (!(p.style & SBPS_NOBORDERS)) dc.Draw3dRect(&r, sh, hi);
        CRect inner = r;
        inner.DeflateRect(kPaneBorder, 1);
        if (p.style & SBPS_OWNERDRAW) {
            DRAWITEMSTRUCT dis{0, static_cast<UINT>(GetDlgCtrlID()), static_cast<UINT>(i), ODA_DRAWENTIRE, 0,
                               m_hWnd, &dc, inner, static_cast<std::uintptr_t>(p.data)};
            // Saving and restoring the state keeps this pane's clip, and whatever the drawing code
            // selects, from reaching the next pane.
            dc.SaveDC();
            dc.IntersectClipRect(&inner);
            CWnd* parent = GetParent();
            const LRESULT done =
                parent ? ::SendMessage(parent->GetSafeHwnd(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis)) : 0;
            if (!IsWindow(self)) return;
            if (done == 0) DrawItem(&dis);
            dc.RestoreDC(-1);
            continue;
        }
        // Leading tabs centre ("\t") or right-align ("\t\t") the text, as the
        // original's panes do.
        std::string text = p.text;
        UINT align = DT_LEFT;
        // Two tabs must be tested before one, since such a text also starts with a single tab. The
        // tabs are removed from the local copy only: "\tReady" draws "Ready" centred, and
        // GetPaneText still returns the tab.
        if (text.rfind("\t\t", 0) == 0) align = DT_RIGHT, text.erase(0, 2);
        else if (text.rfind('\t', 0) == 0) align = DT_CENTER, text.erase(0, 1);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor((p.style & SBPS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        dc.SaveDC();
        dc.IntersectClipRect(&inner);
        dc.DrawText(text, &inner, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc.RestoreDC(-1);
    }
    dc.SelectObject(oldFont);
}

LRESULT CStatusBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The SB_ messages carry the pane in the low byte and drawing flags above it: 0x1002 means
    // pane 2, owner-drawn. The masked value cannot be negative, so the cases below test only the
    // upper bound.
    const int index = static_cast<int>(wParam & 0xFF);
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        // A new width moves or resizes panes when one stretches, so the whole bar is repainted.
        Invalidate();
        return CControlBar::DefWindowProc(message, wParam, lParam);
    case WM_SETTEXT:
        // The bar's text is the message line's.
        CControlBar::DefWindowProc(message, wParam, lParam);
        if (!m_panes.empty()) SetPaneText(0, reinterpret_cast<LPCTSTR>(lParam), FALSE);
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        const std::string text = m_panes.empty() ? std::string() : m_panes[0].text;
        if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        auto* buf = reinterpret_cast<char*>(lParam);
        if (buf == nullptr || wParam == 0) return 0;
        // wParam counts the terminator, so the text is offered one byte less.
        const std::size_t n = gbk::CutLength(text, wParam - 1);
        std::memcpy(buf, text.data(), n);
        buf[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case SB_SETTEXT: {
        if (index >= GetCount()) return FALSE;
        Pane& p = m_panes[static_cast<std::size_t>(index)];
        // Here lParam is the parent's own data, not a string. It is stored as it is, the pane's
        // text stays, and the repaint happens even for an equal value, as what it refers to may
        // have changed.
        if (wParam & SBT_OWNERDRAW) {
            p.style |= SBPS_OWNERDRAW;
            p.data = lParam;
            Invalidate();
            return TRUE;
        }
        // Each message states the drawing type anew, so the old bits go first; SBPS_STRETCH and
        // SBPS_DISABLED survive.
        p.style &= ~(SBPS_OWNERDRAW | SBPS_NOBORDERS | SBPS_POPOUT);
        if (wParam & SBT_NOBORDERS) p.style |= SBPS_NOBORDERS;
        if (wParam & SBT_POPOUT) p.style |= SBPS_POPOUT;
        return SetPaneText(index, reinterpret_cast<LPCTSTR>(lParam), FALSE);
    }
    case SB_GETTEXT:
    case SB_GETTEXTLENGTH: {
        if (index >= GetCount()) return 0;
        const Pane& p = m_panes[static_cast<std::size_t>(index)];
        // The border bits have the same values in the SBPS_ and SBT_ sets, so they can be returned
        // unconverted.
        const UINT type = (p.style & SBPS_OWNERDRAW) ? SBT_OWNERDRAW : (p.style & (SBPS_NOBORDERS | SBPS_POPOUT));
        if (message == SB_GETTEXT && (p.style & SBPS_OWNERDRAW)) return p.data;
        if (message == SB_GETTEXT && lParam != 0) {
            std::memcpy(reinterpret_cast<char*>(lParam), p.text.c_str(), p.text.size() + 1);
        }
        // The length goes in the low word and the type in the high word: a borderless "CAP"
        // answers 0x01000003.
        return MAKELRESULT(static_cast<int>(p.text.size()), static_cast<int>(type));
    }
    case SB_GETRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r == nullptr || index >= GetCount()) return FALSE;
        GetItemRect(index, r);
        return TRUE;
    }
    default: return CControlBar::DefWindowProc(message, wParam, lParam);
    }
}
