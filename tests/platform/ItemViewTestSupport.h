#pragma once
// What the list box, list and tree tests share: a top-level parent that records
// the notifications its controls send, real mouse and key events on a control's
// viewport, and the colour of a pixel the control shows.
#include "DC.h"
#include "GdiObjects.h"
#include "UiTestSupport.h"
#include "Wnd.h"
#include "qt/WndPrivate.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <vector>

// A shown top-level window; each WM_COMMAND and WM_NOTIFY from a child is
// recorded, and onNotify may answer a notification.
class CNotifyParent : public CWnd {
public:
    struct Note {
        UINT id;
        UINT code;
    };
    std::vector<Note> commands;
    std::vector<Note> notes;
    std::function<LRESULT(NMHDR*)> onNotify;

    BOOL Make(int cx = 320, int cy = 240) {
        if (!CreateEx(0, nullptr, "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, cx, cy), nullptr, 0))
            return FALSE;
        PumpFor(20);
        return TRUE;
    }
    int Count(UINT code) const {
        int n = 0;
        for (const Note& x : notes) n += x.code == code ? 1 : 0;
        for (const Note& x : commands) n += x.code == code ? 1 : 0;
        return n;
    }
    void Clear() {
        commands.clear();
        notes.clear();
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam != 0) commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        return CWnd::OnCommand(wParam, lParam);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        // What the control takes itself (reflected) is not the parent's.
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        CWnd* child = CWnd::FromHandle(nm->hwndFrom);
        if (child != nullptr && child->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult)) return TRUE;
        notes.push_back({static_cast<UINT>(nm->idFrom), nm->code});
        if (onNotify) {
            *pResult = onNotify(nm);
            return TRUE;
        }
        return FALSE;
    }
};

inline QWidget* ViewportOf(CWnd* ctrl) {
    auto* area = qobject_cast<QAbstractScrollArea*>(WidgetOf(ctrl));
    return area != nullptr ? area->viewport() : WidgetOf(ctrl);
}

// A real press and release (or a double click) at a client point of the control.
inline void MouseAt(CWnd* ctrl, int x, int y, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers mods = Qt::NoModifier, bool doubleClick = false) {
    // Client coordinates start inside the frame; a list's viewport starts below its header.
    QWidget* vp = ViewportOf(ctrl);
    QWidget* w = WidgetOf(ctrl);
    auto* frame = qobject_cast<QFrame*>(w);
    const int fw = frame != nullptr ? frame->frameWidth() : 0;
    const QPointF p = vp == w ? QPointF(x, y) : QPointF(vp->mapFrom(w, QPoint(x + fw, y + fw)));
    const QPointF g = vp->mapToGlobal(p.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, p, p, g, button, button, mods);
    QApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, p, g, button, Qt::NoButton, mods);
    QApplication::sendEvent(vp, &release);
    if (doubleClick) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, p, p, g, button, button, mods);
        QApplication::sendEvent(vp, &dbl);
        QMouseEvent release2(QEvent::MouseButtonRelease, p, p, g, button, Qt::NoButton, mods);
        QApplication::sendEvent(vp, &release2);
    }
}

// The control may be gone after the press (an edit that Enter ends).
inline void KeyTo(CWnd* ctrl, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QPointer<QWidget> w = WidgetOf(ctrl);
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    if (w != nullptr) QApplication::sendEvent(w, &release);
}

// What the control's client area shows now.
class CSnapshot {
public:
    explicit CSnapshot(CWnd* ctrl) {
        m_ok = ctrl->CaptureClient(m_bmp);
        m_dc.CreateCompatibleDC(nullptr);
        if (m_ok) m_old = m_dc.SelectObject(&m_bmp);
    }
    ~CSnapshot() {
        if (m_ok) m_dc.SelectObject(m_old);
    }
    COLORREF At(int x, int y) { return m_ok ? m_dc.GetPixel(x, y) : CLR_INVALID; }

private:
    bool m_ok = false;
    CBitmap m_bmp;
    CDC m_dc;
    CBitmap* m_old = nullptr;
};

inline COLORREF PixelAt(CWnd* ctrl, int x, int y) { return CSnapshot(ctrl).At(x, y); }

// A real drag on a report list's header from x by dx pixels (a divider drag when x
// lies on one).
inline void DragHeader(CWnd* list, int x, int dx) {
    QHeaderView* h = qobject_cast<QTreeView*>(WidgetOf(list))->header();
    const int y = h->height() / 2;
    const QPointF p(x, y), q(x + dx, y);
    QMouseEvent press(QEvent::MouseButtonPress, p, p, h->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, q, q, h->mapToGlobal(q), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, q, q, h->mapToGlobal(q), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &release);
}
