/*
 * Keeps one QSystemTrayIcon for each window and id pair in a single static map and drives it
 * through Shell_NotifyIcon. Adding creates the entry, connects its signals and copies the flagged
 * fields in with Apply; modifying runs Apply again on the stored entry; deleting erases it. Clicks
 * travel the other way: a Qt signal calls Notify, which looks the entry up and posts its callback
 * message to the window. The map has no lock, so calls from outside the UI thread are refused.
 */
#include "TrayIcon.h"

#include "GbkText.h"
#include "Log.h"
#include "Messages.h"
#include "Wnd.h"
#include "qt/GdiPrivate.h"
#include "qt/WndPrivate.h"

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {

struct TrayEntry {
    std::unique_ptr<QSystemTrayIcon> icon;
    UINT callback = 0;
};

using Key = std::pair<HWND, UINT>;

std::map<Key, TrayEntry>& Icons() {
    static std::map<Key, TrayEntry> icons;
    return icons;
}

// A fixed-size text field, read up to its NUL or its end.
QString Field(const char* s, std::size_t size) {
    // strnlen stops at the field's size, so a 128-byte tip with no NUL yields 128 bytes and
    // nothing behind it is read.
    return QString::fromUtf8(gbk::ToUtf8(std::string(s, strnlen(s, size))));
}

QIcon ToIcon(HICON h) {
    auto* d = gdi::As<IconData>(h, GdiKind::Icon);
    return d != nullptr && !d->image.isNull() ? QIcon(QPixmap::fromImage(d->image)) : QIcon();
}

void Notify(const Key& key, UINT mouseMessage) {
    // Looked up afresh for each event, so an entry erased meanwhile posts nothing; a callback of 0
    // means no message was set.
    auto it = Icons().find(key);
    if (it == Icons().end() || it->second.callback == 0) return;
    ::PostMessage(key.first, it->second.callback, key.second, mouseMessage);
}

// Only fields whose flag is set change, so a modify with NIF_TIP alone keeps the picture and
// callback.
void Apply(TrayEntry& e, const NOTIFYICONDATA& d) {
    if (d.uFlags & NIF_MESSAGE) e.callback = d.uCallbackMessage;
    if (d.uFlags & NIF_ICON) e.icon->setIcon(ToIcon(d.hIcon));
    if (d.uFlags & NIF_TIP) e.icon->setToolTip(Field(d.szTip, sizeof d.szTip));
    // dwStateMask must select NIS_HIDDEN, otherwise visibility stays as it was.
    if ((d.uFlags & NIF_STATE) && (d.dwStateMask & NIS_HIDDEN)) e.icon->setVisible((d.dwState & NIS_HIDDEN) == 0);
    if ((d.uFlags & NIF_INFO) && d.szInfo[0] != '\0') {
        QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
        // The low four bits choose the picture: 0x11 gives 1, Information.
        switch (d.dwInfoFlags & 0x0F) {
        case NIIF_INFO: kind = QSystemTrayIcon::Information; break;
        case NIIF_WARNING: kind = QSystemTrayIcon::Warning; break;
        case NIIF_ERROR: kind = QSystemTrayIcon::Critical; break;
        default: break;
        }
        e.icon->showMessage(Field(d.szInfoTitle, sizeof d.szInfoTitle), Field(d.szInfo, sizeof d.szInfo), kind,
                            static_cast<int>(d.uTimeout));
    }
}

}  // namespace

// The thread test comes first, so Qt is not asked from another thread.
BOOL IsNotifyAreaAvailable() { return IsUiThread() && QSystemTrayIcon::isSystemTrayAvailable() ? TRUE : FALSE; }

BOOL Shell_NotifyIcon(DWORD dwMessage, PNOTIFYICONDATA lpData) {
    if (lpData == nullptr || !IsUiThread()) {
        CLog::LogString(0, "Shell_NotifyIcon no data or not on the UI thread");
        return FALSE;
    }
    const Key key(lpData->hWnd, lpData->uID);
    auto it = Icons().find(key);
    switch (dwMessage) {
    case NIM_ADD: {
        CWnd* wnd = CWnd::FromHandle(lpData->hWnd);
        if (wnd == nullptr || it != Icons().end()) {
            CLog::LogString(0, "Shell_NotifyIcon NIM_ADD no window, or the icon is there already");
            return FALSE;
        }
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            CLog::LogString(0, "Shell_NotifyIcon the desktop has no notification area");
            return FALSE;
        }
        // Map nodes do not move, so this reference survives later inserts.
        TrayEntry& e = Icons()[key];
        e.icon = std::make_unique<QSystemTrayIcon>();
        QSystemTrayIcon* icon = e.icon.get();
        // The key is captured by value and the icon is the context object, so the connection ends
        // with the icon.
        QObject::connect(icon, &QSystemTrayIcon::activated, icon, [key](QSystemTrayIcon::ActivationReason r) {
            switch (r) {
            // Qt reports a click as one activation; the window expects a press and then a release.
            case QSystemTrayIcon::Trigger: Notify(key, WM_LBUTTONDOWN); Notify(key, WM_LBUTTONUP); break;
            case QSystemTrayIcon::DoubleClick: Notify(key, WM_LBUTTONDBLCLK); break;
            case QSystemTrayIcon::Context: Notify(key, WM_RBUTTONDOWN); Notify(key, WM_RBUTTONUP); break;
            case QSystemTrayIcon::MiddleClick: Notify(key, WM_MBUTTONDOWN); Notify(key, WM_MBUTTONUP); break;
            default: break;
            }
        });
        QObject::connect(icon, &QSystemTrayIcon::messageClicked, icon, [key] { Notify(key, NIN_BALLOONUSERCLICK); });
        // The icon goes with its window.
        if (QWidget* w = WidgetOf(wnd))
            QObject::connect(w, &QObject::destroyed, icon, [key] { Icons().erase(key); });
        // Applied before show(), so the icon appears with its picture and tooltip set.
        Apply(e, *lpData);
        if (!((lpData->uFlags & NIF_STATE) && (lpData->dwState & NIS_HIDDEN))) icon->show();
        return TRUE;
    }
    case NIM_MODIFY:
        if (it == Icons().end()) {
            CLog::LogString(0, "Shell_NotifyIcon NIM_MODIFY no such icon");
            return FALSE;
        }
        Apply(it->second, *lpData);
        return TRUE;
    case NIM_DELETE:
        if (it == Icons().end()) {
            CLog::LogString(0, "Shell_NotifyIcon NIM_DELETE no such icon");
            return FALSE;
        }
        // Destroys the QSystemTrayIcon too, which ends its connections.
        Icons().erase(it);
        return TRUE;
    default:
        CLog::LogString(0, "Shell_NotifyIcon unknown message");
        return FALSE;
    }
}
