/*
 * Stands between a map page's window and its own procedure, so that a view sees the mouse first
 * and can lay its overlay over what the page painted. Hook saves the old procedure; Proc finds the
 * view again for each message by climbing the window's parents, then reads rules, button flag and
 * old procedure from that view's hook.
 */
#include "MapPageHook.h"

#include "DC.h"
#include "WebGisView.h"

#include <algorithm>

namespace {

bool Intersect(RECT& out, const RECT& a, const RECT& b) {
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    // Rectangles that only touch do not count: a right edge of 100 against a left edge of 100
    // gives no width.
    return out.left < out.right && out.top < out.bottom;
}

}  // namespace

void CMapPageHook::Hook(HWND mapWnd, BYTE* pressed, unsigned rules) {
    m_hWnd = mapWnd;
    m_pPressed = pressed;
    m_rules = rules;
    m_pfnOld = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(mapWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CMapPageHook::Proc)));
}

void CMapPageHook::Unhook() {
    if (m_hWnd && m_pfnOld && ::IsWindow(m_hWnd))
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnOld));
}

LRESULT CALLBACK CMapPageHook::Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWebGisView* view = nullptr;
    for (HWND h = hWnd; h != nullptr && view == nullptr; h = ::GetParent(h))
        view = dynamic_cast<CWebGisView*>(CWnd::FromHandle(h));
    if (view == nullptr) return 0;
    const CMapPageHook& hook = view->m_pageHook;
    const unsigned rules = hook.m_rules;
    CWnd* map = CWnd::FromHandle(hWnd);
    if ((rules & kKnownWindowsOnly) && map == nullptr) return 0;
    const WNDPROC old = hook.m_pfnOld;
    BYTE& pressed = *hook.m_pPressed;
    switch (message) {
    case WM_PAINT: {
        RECT update{0, 0, 0, 0};
        // Read before the page paints, because its painting validates the window and the update
        // rectangle would then be empty.
        if (map) map->GetUpdateRect(&update);
        const LRESULT r = CallWindowProc(old, hWnd, message, wParam, lParam);
        const bool dragging = (rules & kNoOverlayWhileDragging) && pressed != 0;
        if (view->m_nIEVersion < 9 && !dragging && view->IsPageReady() && map && view->HasOverlay()) {
            RECT part;
            // Only the area the page repainted lost its overlay, so only that part is copied.
            if (Intersect(part, update, view->m_rcMap)) {
                CDC* dc = map->GetDC();
                view->CopyOverlayTo(dc, part);
                map->ReleaseDC(dc);
            }
        }
        return r;
    }
    case WM_SETCURSOR:
        if (rules & kKeepCursor) return 0;
        return CallWindowProc(old, hWnd, message, wParam, lParam);
    case WM_MOUSEMOVE:
        view->SendMessage(message, wParam, lParam);
        return pressed == 1 ? CallWindowProc(old, hWnd, message, wParam, lParam) : 0;
    case WM_LBUTTONDOWN:
        pressed = 1;
        return CallWindowProc(old, hWnd, message, wParam, lParam);
    case WM_LBUTTONUP: {
        pressed = 0;
        const LRESULT r = CallWindowProc(old, hWnd, message, wParam, lParam);
        // The page handles the release first, so the overlay is redrawn after the page has ended
        // its drag.
        view->RedrawMap();
        return r;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MOUSEHOVER:
        view->SendMessage(message, wParam, lParam);
        return 0;
    default: return CallWindowProc(old, hWnd, message, wParam, lParam);
    }
}
