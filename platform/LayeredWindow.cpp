/*
 * Sets and reads the constant alpha of a whole top-level window through Qt's window opacity.
 * SetLayeredWindowAttributes first checks the window, the request and IsLayeringSupported, then
 * stores the alpha byte as a widget property. GetLayeredWindowAttributes answers from that
 * property alone and does not ask the window system.
 */
#include "LayeredWindow.h"

#include "Log.h"
#include "Wnd.h"
#include "qt/WndPrivate.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <string>

namespace {

// On X11 windows blend only while a compositing manager owns the selection
// _NET_WM_CM_S<screen>.
bool X11HasCompositor() {
    // Null when Qt does not run on X11; without a connection there is nothing to ask.
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr) return false;
    const std::string name = "_NET_WM_CM_S0";
    // The 1 means "only if it exists": the atom is not created by asking, and a missing one shows
    // that no manager has claimed the selection. Replies belong to the caller and are freed here.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (atom == nullptr) return false;
    const xcb_atom_t a = atom->atom;
    free(atom);
    if (a == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    if (owner == nullptr) return false;
    const bool has = owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return has;
}

constexpr char kAlphaProperty[] = "orvekLayeredAlpha";

}  // namespace

// Other threads get FALSE before the platform or the X connection is touched.
BOOL IsLayeringSupported() {
    if (!IsUiThread()) return FALSE;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) return X11HasCompositor() ? TRUE : FALSE;
    return (platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("windows") ||
            platform == QLatin1String("cocoa"))
               ? TRUE
               : FALSE;
}

BOOL SetLayeredWindowAttributes(HWND hWnd, COLORREF, BYTE bAlpha, DWORD dwFlags) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    QWidget* w = WidgetOf(wnd);
    if (w == nullptr || !w->isWindow() || !(wnd->GetExStyle() & WS_EX_LAYERED)) {
        CLog::LogString(0, "SetLayeredWindowAttributes not a layered top-level window");
        return FALSE;
    }
    if (dwFlags & LWA_COLORKEY) {
        CLog::LogString(0, "SetLayeredWindowAttributes colour keys are not offered");
        return FALSE;
    }
    if (!IsLayeringSupported()) {
        CLog::LogString(0, "SetLayeredWindowAttributes the window system cannot blend windows");
        return FALSE;
    }
    // An alpha of 128 becomes an opacity of about 0.502. The property keeps the exact byte, and
    // its absence tells the getter that no alpha was set: it then answers 255 with no flags.
    if (dwFlags & LWA_ALPHA) {
        w->setWindowOpacity(bAlpha / 255.0);
        w->setProperty(kAlphaProperty, static_cast<int>(bAlpha));
    }
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hWnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    QWidget* w = WidgetOf(wnd);
    if (w == nullptr || !(wnd->GetExStyle() & WS_EX_LAYERED)) return FALSE;
    const QVariant alpha = w->property(kAlphaProperty);
    if (pcrKey != nullptr) *pcrKey = 0;
    if (pbAlpha != nullptr) *pbAlpha = static_cast<BYTE>(alpha.isValid() ? alpha.toInt() : 255);
    if (pdwFlags != nullptr) *pdwFlags = alpha.isValid() ? LWA_ALPHA : 0;
    return TRUE;
}
