#pragma once
// What the list box, list and tree controls share: notifications to the parent,
// mouse and key input that passes the window's own message map before the widget
// acts on it, frames that match the window's border styles, and pictures of
// image lists. Included only by the layer's .cpp files.
#include "CtrlStyles.h"
#include "GdiObjects.h"
#include "ImageList.h"
#include "WinApp.h"
#include "Wnd.h"
#include "qt/GdiPrivate.h"
#include "Sync.h"
#include "qt/WndPrivate.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace itemview {

// A WM_NOTIFY from the control to its parent (the owner of a top-level control),
// which reflects it to the control's own map first. A control without either
// still gets its reflected handlers. Answers the handler's result.
inline LRESULT Notify(CWnd* ctrl, NMHDR* nm, UINT code) {
    nm->hwndFrom = ctrl->GetSafeHwnd();
    nm->idFrom = static_cast<UINT_PTR>(ctrl->GetDlgCtrlID());
    nm->code = code;
    if (CWnd* target = ctrl->GetParent()) {
        return ::SendMessage(target->GetSafeHwnd(), WM_NOTIFY, nm->idFrom, reinterpret_cast<LPARAM>(nm));
    }
    LRESULT r = 0;
    ctrl->OnChildNotify(WM_NOTIFY, nm->idFrom, reinterpret_cast<LPARAM>(nm), &r);
    return r;
}

inline UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    UINT f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
    if (mods & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// The message a mouse event of the viewport stands for; 0 for buttons the
// controls do not report.
inline UINT MouseMessage(const QMouseEvent* e) {
    const QEvent::Type t = e->type();
    if (t == QEvent::MouseMove) return WM_MOUSEMOVE;
    const bool dbl = t == QEvent::MouseButtonDblClick;
    const bool down = t == QEvent::MouseButtonPress || dbl;
    switch (e->button()) {
    case Qt::LeftButton: return dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Qt::RightButton: return dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return 0;
    }
}

// Offers a mouse event of the control's viewport (client coordinates) to
// PreTranslateMessage, then sends it to the window as its message; the window's
// default processing finds the event in *pending. offset turns viewport into
// client coordinates (a list's header band). Answers false when the event is not
// one the controls report (the caller lets the widget have it).
inline bool RouteMouse(CWnd* wnd, QMouseEvent* e, QMouseEvent** pending, QPoint offset = QPoint()) {
    const UINT msg = MouseMessage(e);
    if (msg == 0 || wnd == nullptr || !wnd->GetSafeHwnd()) return false;
    const QPoint p = e->position().toPoint() + offset;
    const QPoint g = e->globalPosition().toPoint();
    const UINT flags = MouseFlags(e->buttons(), e->modifiers());
    if (msg != WM_MOUSEMOVE) NoteMouseButtons(flags);
    MSG m{wnd->GetSafeHwnd(), msg, flags, MAKELPARAM(p.x(), p.y()), GetTickCount(), {g.x(), g.y()}};
    CWinApp* app = AfxGetApp();
    if (app ? app->PreTranslateMessage(&m) : CWnd::WalkPreTranslateTree(nullptr, &m)) return true;
    QMouseEvent* previous = *pending;
    *pending = e;
    wnd->SendMessage(msg, flags, m.lParam);
    *pending = previous;
    return true;
}

// A mouse event for a message sent by a program (no real event behind it).
inline QMouseEvent MakeMouseEvent(UINT msg, WPARAM wParam, LPARAM lParam, QWidget* viewport) {
    const QPointF p(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const QPointF g = viewport != nullptr ? QPointF(viewport->mapToGlobal(p.toPoint())) : p;
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (msg) {
    case WM_LBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::LeftButton; break;
    case WM_LBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::LeftButton; break;
    case WM_LBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::LeftButton; break;
    case WM_RBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::RightButton; break;
    case WM_RBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::RightButton; break;
    case WM_RBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::RightButton; break;
    default: break;
    }
    Qt::MouseButtons buttons;
    if (wParam & MK_LBUTTON) buttons |= Qt::LeftButton;
    if (wParam & MK_RBUTTON) buttons |= Qt::RightButton;
    Qt::KeyboardModifiers mods;
    if (wParam & MK_SHIFT) mods |= Qt::ShiftModifier;
    if (wParam & MK_CONTROL) mods |= Qt::ControlModifier;
    return QMouseEvent(type, p, p, g, button, buttons, mods);
}

// The menu key asks for a context menu when it is let go: the views pass its
// release to their window as WM_KEYUP, whose default handling asks.
inline bool PassMenuKeyRelease(CWnd* owner, const QKeyEvent* e) {
    if (owner == nullptr || e->key() != Qt::Key_Menu || e->isAutoRepeat()) return false;
    owner->SendMessage(WM_KEYUP, VK_APPS, static_cast<LPARAM>(static_cast<LONG>(0xC0000001u)));
    return true;
}

// Shift+F10 and the menu key go to the default handling, which asks for the
// context menu, and nowhere else: passed on to Qt's view they would reach the
// frame after the menu closed, whose F10 would then open the menu bar.
inline bool IsContextMenuKey(WPARAM vk) { return vk == VK_APPS || (vk == VK_F10 && GetKeyState(VK_SHIFT) < 0); }

// Virtual-key codes of the keys the controls act on, both ways.
inline UINT KeyToVk(int key) {
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return static_cast<UINT>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Menu: return VK_APPS;
    default: return 0;
    }
}

inline int VkToKey(UINT vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<int>(vk);
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    default: return 0;
    }
}

// The frame the layer would draw around a child window with these styles, so
// that the viewport is the window's client area.
inline void ApplyFrame(QFrame* frame, DWORD style, DWORD exStyle) {
    if (!(style & WS_CHILD)) {
        frame->setFrameShape(QFrame::Box);
        frame->setLineWidth(1);
        return;
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Sunken);
        frame->setLineWidth(2 + ((style & WS_BORDER) ? 1 : 0));
    } else if ((style & WS_BORDER) || (exStyle & WS_EX_STATICEDGE)) {
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Plain);
        frame->setLineWidth(1);
    } else {
        frame->setFrameShape(QFrame::NoFrame);
    }
}

// The picture of one image of a list, null when the list or index is bad.
inline QImage ImageOf(CImageList* list, int index) {
    if (list == nullptr || index < 0 || index >= list->GetImageCount()) return QImage();
    HICON icon = list->ExtractIcon(index);
    auto* data = gdi::As<IconData>(icon, GdiKind::Icon);
    QImage img = data != nullptr ? data->image : QImage();
    DestroyIcon(icon);
    return img;
}

inline QSize ImageSize(CImageList* list) {
    int cx = 0, cy = 0;
    if (list == nullptr || !list->GetIconSize(&cx, &cy)) return QSize();
    return QSize(cx, cy);
}

// The label edit of a list or tree control: Enter and Esc end it (Esc cancels)
// before anything else sees them, and losing the focus ends it, later, not inside
// the edit's own focus event. Impl has EndEdit(bool cancel), the flag ending, the
// edit window edit and the item view view; the control's handle tells, when the
// delayed end runs, whether the control (and so Impl) still exists.
template <class Impl>
void EndLabelEditOnKeysAndFocus(Impl* d, HWND control, QWidget* editWidget) {
    class EditKeys : public QObject {
    public:
        EditKeys(Impl* d, HWND control, QObject* parent) : QObject(parent), m_d(d), m_control(control) {}

    protected:
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) {
                const int k = static_cast<QKeyEvent*>(e)->key();
                if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
                    m_d->EndEdit(k == Qt::Key_Escape);
                    return true;
                }
            } else if (e->type() == QEvent::FocusOut && !m_d->ending) {
                Impl* d = m_d;
                const HWND control = m_control;
                QPointer<QObject> guard(parent());
                QTimer::singleShot(0, d->view, [d, control, guard] {
                    if (!IsWindow(control) || guard == nullptr) return;
                    if (d->edit && WidgetOf(d->edit.get()) == guard.data() && !d->ending) d->EndEdit(false);
                });
            }
            return false;
        }

    private:
        Impl* m_d;
        HWND m_control;
    };
    if (editWidget != nullptr) editWidget->installEventFilter(new EditKeys(d, control, editWidget));
}

}  // namespace itemview
