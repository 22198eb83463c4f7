#pragma once
// Plays the user at a modal dialog: real mouse clicks on its buttons and real keys
// in its fields, sent as Qt input events, so they take the path a user's input
// takes (the layer's key filter, the dialog's message pre-translation, the
// button's own click).
#include "Wnd.h"
#include "qt/WndPrivate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <functional>
#include <string>
#include <utility>

// A left click in the middle of the dialog's control id.
inline void ClickDlgItem(CWnd* dlg, int id) {
    CWnd* item = dlg->GetDlgItem(id);
    QPointer<QWidget> w = item ? WidgetOf(item) : nullptr;
    if (!w) return;
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    const QPointF g = w->mapToGlobal(p.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, p, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    if (w) QApplication::sendEvent(w, &release);
}

// A press and release of the key in the window (the window may be gone after it).
inline void KeyInWnd(CWnd* wnd, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QPointer<QWidget> w = wnd ? WidgetOf(wnd) : nullptr;
    if (!w) return;
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    if (w) QApplication::sendEvent(w, &release);
}

// The focus to control id, then the key there.
inline void KeyInDlgItem(CWnd* dlg, int id, int key) {
    CWnd* item = dlg->GetDlgItem(id);
    if (!item) return;
    item->SetFocus();
    KeyInWnd(item, key);
}

// Waits, from a timer of its own, for the dialog with the caption to become the
// active window; then runs act(dialog) once. While the dialog stays active
// afterwards, then(dialog) runs at each tick until it answers true (for instance
// to cancel once a message box came). The acts run inside the dialog's own modal
// loop, as a user's input would.
class CDialogDriver : public CWnd {
public:
    using Act = std::function<void(CWnd*)>;
    using Then = std::function<bool(CWnd*)>;
    CDialogDriver(std::string caption, Act act, Then then = nullptr)
        : m_strCaption(std::move(caption)), m_act(std::move(act)), m_then(std::move(then)) {}
    ~CDialogDriver() override {
        if (m_hWnd) DestroyWindow();
    }
    BOOL Start() {
        if (!CreateEx(0, nullptr, "driver", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0)) return FALSE;
        return SetTimer(1, 30) != 0;
    }
    bool m_bActed = false;
    bool m_bDone = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_TIMER || wParam != 1) return CWnd::WindowProc(message, wParam, lParam);
        CWnd* active = CWnd::GetActiveWindow();
        if (!active || active == this || active->GetWindowText() != m_strCaption) return 0;
        if (!m_bActed) {
            m_bActed = true;
            if (m_act) m_act(active);
        } else if (!m_bDone && m_then && m_then(active)) {
            m_bDone = true;
            KillTimer(1);
        }
        return 0;
    }

private:
    std::string m_strCaption;
    Act m_act;
    Then m_then;
};
