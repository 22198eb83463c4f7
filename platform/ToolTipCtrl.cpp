/*
 * Shows a small popup with help text when the mouse rests on a registered tool, which is either a
 * whole window or a rectangle inside one. Owners register tools and pass their mouse messages to
 * RelayEvent; a move onto a tool makes it pending and starts a timer, and OnTimer then calls Show,
 * which fetches the text, sizes and places the window and starts the timer that hides it again.
 * Pending and shown tools are kept as indexes into m_tools, with -1 for none, so code that removes
 * tools must correct both. Pop is the common way back to the idle state.
 */
#include "ToolTipCtrl.h"

#include "DC.h"
#include "GdiObjects.h"
#include "Log.h"
#include "ResourceData.h"
#include "SysColors.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BEGIN_MESSAGE_MAP(CToolTipCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutoPopTimer = 2;
constexpr int kMargin = 3;

// Show measures with this font and OnPaint draws with it, so both must keep using the same one or
// the text will not fit the window. It is a stock object and is not ours to delete.
CFont* TipFont() { return CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))); }

}  // namespace

CToolTipCtrl::CToolTipCtrl() : m_crText(GetSysColor(COLOR_INFOTEXT)), m_crBack(GetSysColor(COLOR_INFOBK)) {}

CToolTipCtrl::~CToolTipCtrl() {
    if (m_hWnd) DestroyWindow();
}

// Makes the window hidden and one pixel in size, since Show gives it its real place. Only the low
// word of dwStyle is kept, so window styles in the high word such as WS_CHILD or WS_VISIBLE cannot
// conflict with WS_POPUP or show an empty tip.
BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    LPCTSTR cls = AfxRegisterWndClass(0, LoadStandardCursor(IDC_ARROW), nullptr, nullptr);
    const RECT r{0, 0, 1, 1};
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, cls, "", WS_POPUP | (dwStyle & 0xFFFF), r, pParentWnd, 0)) {
        CLog::LogString(0, "CToolTipCtrl::Create the tip window was not made");
        return FALSE;
    }
    return TRUE;
}

// The pair of window and id is the key of a tool. The pointer returned points into m_tools, so
// adding or removing a tool can invalidate it.
CToolTipCtrl::Tool* CToolTipCtrl::Find(HWND hwnd, UINT_PTR id) {
    for (Tool& t : m_tools) {
        if (t.hwnd == hwnd && t.id == id) return &t;
    }
    return nullptr;
}

const CToolTipCtrl::Tool* CToolTipCtrl::Find(HWND hwnd, UINT_PTR id) const {
    return const_cast<CToolTipCtrl*>(this)->Find(hwnd, id);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) return FALSE;
    Tool t;
    // A tool without an id is the whole window: the window's parent answers for
    // it, and the window's handle is the tool id, as the original kept them.
    if (nIDTool == 0) {
        CWnd* parent = pWnd->GetParent();
        t.hwnd = parent ? parent->GetSafeHwnd() : pWnd->GetSafeHwnd();
        t.id = reinterpret_cast<UINT_PTR>(pWnd->GetSafeHwnd());
        t.flags = TTF_IDISHWND;
    } else {
        t.hwnd = pWnd->GetSafeHwnd();
        t.id = nIDTool;
        if (lpRectTool) t.rect = *lpRectTool;
        else pWnd->GetClientRect(&t.rect);
    }
    // The callback marker is not a readable string, so it must be compared before anything treats
    // the pointer as text. Next come resource ids packed into the pointer, and only what is left
    // is copied as a string.
    if (lpszText == LPSTR_TEXTCALLBACK) t.callback = true;
    else if (lpszText != nullptr && IS_INTRESOURCE(lpszText)) t.text = AfxLoadString(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpszText)));
    else if (lpszText != nullptr) t.text = lpszText;
    // Adding the same window and id twice replaces the tool in place, so its index stays the same
    // and a pending or shown tip still refers to it.
    if (Tool* old = Find(t.hwnd, t.id)) *old = t;
    else m_tools.push_back(t);
    return TRUE;
}

// Takes the caller's fields as they are: unlike the window overload, it neither fills in a client
// rectangle nor sets TTF_IDISHWND when the id is zero.
BOOL CToolTipCtrl::AddTool(const TOOLINFO* ti) {
    if (ti == nullptr || ti->hwnd == nullptr) return FALSE;
    Tool t;
    t.hwnd = ti->hwnd;
    t.id = ti->uId;
    t.flags = ti->uFlags;
    t.rect = ti->rect;
    if (ti->lpszText == LPSTR_TEXTCALLBACK) t.callback = true;
    else if (ti->lpszText != nullptr && IS_INTRESOURCE(ti->lpszText))
        t.text = AfxLoadString(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(ti->lpszText)));
    else if (ti->lpszText != nullptr) t.text = ti->lpszText;
    if (Tool* old = Find(t.hwnd, t.id)) *old = t;
    else m_tools.push_back(t);
    return TRUE;
}

void CToolTipCtrl::DelTool(const TOOLINFO* ti) {
    if (ti == nullptr) return;
    for (std::size_t i = 0; i < m_tools.size(); ++i) {
        if (m_tools[i].hwnd != ti->hwnd || m_tools[i].id != ti->uId) continue;
        // Pop has to run before the erase, while the indexes still match the list. Afterwards an
        // index above the removed one moves down: with tool 3 shown, removing tool 1 leaves it at
        // index 2.
        if (m_nShown == static_cast<int>(i) || m_nPending == static_cast<int>(i)) Pop();
        m_tools.erase(m_tools.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_nShown > static_cast<int>(i)) --m_nShown;
        if (m_nPending > static_cast<int>(i)) --m_nPending;
        return;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    const std::string text = AfxLoadString(nIDText);
    return AddTool(pWnd, text.c_str(), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    if (pWnd == nullptr) return;
    HWND h = pWnd->GetSafeHwnd();
    HWND owner = h;
    UINT_PTR id = nIDTool;
    // The same key that AddTool builds for a whole-window tool: the parent's handle with the
    // window's own handle as id. If the two differed, the tool would not be found.
    if (nIDTool == 0) {
        CWnd* parent = pWnd->GetParent();
        owner = parent ? parent->GetSafeHwnd() : h;
        id = reinterpret_cast<UINT_PTR>(h);
    }
    for (std::size_t i = 0; i < m_tools.size(); ++i) {
        if (m_tools[i].hwnd != owner || m_tools[i].id != id) continue;
        if (m_nShown == static_cast<int>(i) || m_nPending == static_cast<int>(i)) Pop();
        m_tools.erase(m_tools.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_nShown > static_cast<int>(i)) --m_nShown;
        if (m_nPending > static_cast<int>(i)) --m_nPending;
        return;
    }
}

int CToolTipCtrl::GetToolCount() const { return static_cast<int>(m_tools.size()); }

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
    if (pWnd == nullptr || lpRect == nullptr) return;
    if (Tool* t = Find(pWnd->GetSafeHwnd(), nIDTool)) t->rect = *lpRect;
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    if (pWnd == nullptr) return;
    Tool* t = nullptr;
    if (nIDTool == 0) {
        CWnd* parent = pWnd->GetParent();
        t = Find(parent ? parent->GetSafeHwnd() : pWnd->GetSafeHwnd(), reinterpret_cast<UINT_PTR>(pWnd->GetSafeHwnd()));
    } else {
        t = Find(pWnd->GetSafeHwnd(), nIDTool);
    }
    if (t == nullptr) return;
    t->callback = lpszText == LPSTR_TEXTCALLBACK;
    t->text = t->callback || lpszText == nullptr ? std::string() : std::string(lpszText);
    // A tip already on screen is shown again so that it is measured for the new text; if that text
    // is empty, Show hides it.
    if (m_nShown >= 0 && &m_tools[static_cast<std::size_t>(m_nShown)] == t) Show(m_nShown);
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
    const std::string text = AfxLoadString(nIDText);
    UpdateTipText(text.c_str(), pWnd, nIDTool);
}

// For a callback tool this asks the owner at once, so the result is the text it gives now and not
// what was last displayed. An unknown tool gives an empty string.
void CToolTipCtrl::GetText(std::string& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    str.clear();
    if (pWnd == nullptr) return;
    const Tool* t = nullptr;
    if (nIDTool == 0) {
        CWnd* parent = pWnd->GetParent();
        t = Find(parent ? parent->GetSafeHwnd() : pWnd->GetSafeHwnd(), reinterpret_cast<UINT_PTR>(pWnd->GetSafeHwnd()));
    } else {
        t = Find(pWnd->GetSafeHwnd(), nIDTool);
    }
    if (t) str = ResolveText(*t);
}

void CToolTipCtrl::Activate(BOOL bActivate) {
    m_bActive = bActivate != FALSE;
    if (!m_bActive) Pop();
}

int CToolTipCtrl::SetMaxTipWidth(int iWidth) {
    const int old = m_nMaxWidth;
    m_nMaxWidth = iWidth;
    return old;
}

void CToolTipCtrl::SetTipTextColor(COLORREF clr) {
    m_crText = clr;
    if (m_hWnd) Invalidate();
}

void CToolTipCtrl::SetTipBkColor(COLORREF clr) {
    m_crBack = clr;
    if (m_hWnd) Invalidate();
}

// Negative times become 0. TTDT_AUTOMATIC sets both delays from one value, the display time being
// ten times the initial one: 500 gives 500 and 5000. A display time of 0 means the tip does not
// time out, because Show then starts no timer.
void CToolTipCtrl::SetDelayTime(DWORD dwDuration, int iTime) {
    if (dwDuration == TTDT_INITIAL || dwDuration == TTDT_AUTOMATIC) m_nInitial = std::max(0, iTime);
    if (dwDuration == TTDT_AUTOPOP) m_nAutoPop = std::max(0, iTime);
    if (dwDuration == TTDT_AUTOMATIC) m_nAutoPop = std::max(0, iTime) * 10;
}

int CToolTipCtrl::GetDelayTime(DWORD dwDuration) const {
    return dwDuration == TTDT_AUTOPOP ? m_nAutoPop : m_nInitial;
}

// Expects the point in client coordinates of hwnd. Among overlapping rectangles the one added
// first wins, and -1 means no tool is there.
int CToolTipCtrl::ToolAt(HWND hwnd, POINT ptClient) const {
    // A rectangle inside a window is the closer tool; the whole window comes next.
    int whole = -1;
    for (std::size_t i = 0; i < m_tools.size(); ++i) {
        const Tool& t = m_tools[i];
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == hwnd && whole < 0) whole = static_cast<int>(i);
        } else if (t.hwnd == hwnd && CRect(t.rect).PtInRect(ptClient)) {
            return static_cast<int>(i);
        }
    }
    return whole;
}

void CToolTipCtrl::RelayEvent(LPMSG lpMsg) {
    if (lpMsg == nullptr || !m_hWnd) return;
    switch (lpMsg->message) {
    case WM_MOUSEMOVE: {
        const POINT pt{GET_X_LPARAM(lpMsg->lParam), GET_Y_LPARAM(lpMsg->lParam)};
        const int tool = m_bActive ? ToolAt(lpMsg->hwnd, pt) : -1;
        // The position is stored before the early returns below, so the tip appears where the
        // mouse is when the delay ends, not where it entered the tool.
        if (CWnd* w = CWnd::FromHandle(lpMsg->hwnd)) {
            m_ptScreen = pt;
            w->ClientToScreen(&m_ptScreen);
        }
        if (tool == m_nShown && tool >= 0) return;
        // Moving within the pending tool does not restart the timer; the delay runs from the first
        // move onto it.
        if (tool == m_nPending && tool >= 0) return;
        Pop();
        m_nPending = tool;
        if (tool >= 0) SetTimer(kInitialTimer, static_cast<UINT>(m_nInitial));
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSELEAVE:
    case WM_MOUSEWHEEL:
        Pop();
        return;
    default: return;
    }
}

// Stops both timers and forgets the pending and shown tools, so it can be called in any state once
// the window exists.
void CToolTipCtrl::Pop() {
    if (!m_hWnd) return;
    KillTimer(kInitialTimer);
    KillTimer(kAutoPopTimer);
    m_nPending = -1;
    m_nShown = -1;
    m_strShown.clear();
    if (IsWindowVisible()) ShowWindow(SW_HIDE);
}

// Shows the tip under the cursor without the initial delay. The search climbs from the innermost
// window through its parents, converting the point for each, and ends after the first window that
// is not a child.
void CToolTipCtrl::Popup() {
    if (!m_hWnd || !m_bActive) return;
    POINT pt;
    GetCursorPos(&pt);
    for (CWnd* w = CWnd::WindowFromPoint(pt); w; w = w->GetParent()) {
        POINT client = pt;
        w->ScreenToClient(&client);
        const int tool = ToolAt(w->GetSafeHwnd(), client);
        if (tool >= 0) {
            m_ptScreen = pt;
            Show(tool);
            return;
        }
        if (!(w->GetStyle() & WS_CHILD)) break;
    }
}

std::string CToolTipCtrl::ResolveText(const Tool& tool) const {
    if (!tool.callback) return tool.text;
    NMTTDISPINFO info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = tool.id;
    info.hdr.code = TTN_NEEDTEXT;
    // The text pointer starts at the built-in buffer, so the owner may either fill szText or point
    // lpszText at a string or resource id of its own. The reply is copied before returning.
    info.lpszText = info.szText;
    info.uFlags = tool.flags;
    ::SendMessage(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(tool.id), reinterpret_cast<LPARAM>(&info));
    if (info.lpszText == nullptr || info.lpszText == LPSTR_TEXTCALLBACK) return std::string();
    if (IS_INTRESOURCE(info.lpszText))
        return AfxLoadString(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(info.lpszText)));
    // The buffer may be filled to its last byte without a terminator, so the length is bounded by
    // its size.
    if (info.lpszText == info.szText) return std::string(info.szText, strnlen(info.szText, sizeof(info.szText)));
    return std::string(info.lpszText);
}

void CToolTipCtrl::Show(int nTool) {
    if (nTool < 0 || nTool >= static_cast<int>(m_tools.size())) return;
    const std::string text = ResolveText(m_tools[static_cast<std::size_t>(nTool)]);
    KillTimer(kInitialTimer);
    m_nPending = -1;
    // With both indexes cleared, the next mouse move over this tool starts a new wait and asks for
    // the text again.
    if (text.empty()) {
        // No text: nothing shows, as the original's tip stays hidden.
        Pop();
        return;
    }
    m_nShown = nTool;
    m_strShown = text;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* oldFont = dc.SelectObject(TipFont());
    // Without a maximum width the text is measured in a practically unlimited rectangle and breaks
    // only at its own line ends.
    CRect calc(0, 0, m_nMaxWidth > 0 ? m_nMaxWidth : 32767, 0);
    const UINT fmt = DT_CALCRECT | DT_NOPREFIX | (m_nMaxWidth > 0 ? DT_WORDBREAK : 0) | DT_EXPANDTABS;
    dc.DrawText(text, &calc, fmt);
    dc.SelectObject(oldFont);
    // Adds the margin and a one-pixel frame on both sides: text of 60 by 13 gives a window of 68
    // by 21. OnPaint insets by the same 4 pixels.
    const int cx = calc.Width() + 2 * kMargin + 2;
    const int cy = calc.Height() + 2 * kMargin + 2;
    // Below and right of the cursor, kept on the screen.
    int x = m_ptScreen.x;
    int y = m_ptScreen.y + 20;
    const int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
    if (x + cx > sx) x = std::max(0, sx - cx);
    // A tip that would pass the bottom goes above the cursor, not merely up to the edge, where it
    // would cover the pointer. On a screen 1080 high with the cursor at 1070 and a height of 21, y
    // becomes 1047.
    if (y + cy > sy) y = std::max(0, m_ptScreen.y - cy - 2);
    SetWindowPos(nullptr, x, y, cx, cy, SWP_NOACTIVATE | SWP_NOZORDER);
    Invalidate();
    // Shown without activation, so the window being worked in keeps the keyboard focus.
    ShowWindow(SW_SHOWNA);
    if (m_nAutoPop > 0) SetTimer(kAutoPopTimer, static_cast<UINT>(m_nAutoPop));
}

void CToolTipCtrl::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kInitialTimer) {
        // Window timers repeat until killed, and this one is meant to fire once per wait.
        KillTimer(kInitialTimer);
        if (m_nPending >= 0 && m_bActive) Show(m_nPending);
    } else if (nIDEvent == kAutoPopTimer) {
        Pop();
    }
}

void CToolTipCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, m_crBack);
    CBrush frame(GetSysColor(COLOR_WINDOWFRAME));
    dc.FrameRect(&r, &frame);
    r.DeflateRect(kMargin + 1, kMargin + 1);
    CFont* oldFont = dc.SelectObject(TipFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    // These flags must match those used for measuring in Show, apart from DT_CALCRECT, or lines
    // would break differently from the size computed.
    dc.DrawText(m_strShown, &r, DT_NOPREFIX | DT_EXPANDTABS | (m_nMaxWidth > 0 ? DT_WORDBREAK : 0));
    dc.SelectObject(oldFont);
}
