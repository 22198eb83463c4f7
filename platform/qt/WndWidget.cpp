#include "qt/WndWidget.h"

#include "DC.h"
#include "GbkText.h"
#include "MDIChildWnd.h"
#include "SysColors.h"
#include "WinApp.h"
#include "qt/UiThread.h"
#include "qt/WndPrivate.h"

#include <QBackingStore>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace {

UINT KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    UINT f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
    if (mods & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

UINT VirtualKey(const QKeyEvent* e) {
    const int k = e->key();
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9) return VK_NUMPAD0 + static_cast<UINT>(k - Qt::Key_0);
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return static_cast<UINT>(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : '8';
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    default: return 0;
    }
}

// A button pressed in a child window is told to its parents, from its own up to
// the top-level window's (WM_PARENTNOTIFY, before the child gets the press), as
// the system does: a drop-down list closes at a press anywhere else in its dialog.
void NotifyParentsOfPress(CWnd* wnd, UINT message, QPoint global) {
    if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN && message != WM_MBUTTONDOWN) return;
    for (CWnd* c = wnd; c != nullptr && (c->GetStyle() & WS_CHILD);) {
        CWnd* parent = c->GetParent();
        if (parent == nullptr || !parent->m_hWnd) return;
        const HWND h = parent->m_hWnd;
        CPoint p(global.x(), global.y());
        parent->ScreenToClient(&p);
        parent->SendMessage(WM_PARENTNOTIFY, MAKEWPARAM(message, 0), MAKELPARAM(p.x, p.y));
        c = IsWindow(h) ? CWnd::FromHandle(h) : nullptr;
    }
}

// Offers an input message to PreTranslateMessage (the application's, which walks
// the window and its parents) and then to the window. Answers whether it was taken
// before dispatch.
bool Deliver(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, QPoint global) {
    MSG msg{wnd->m_hWnd, message, wParam, lParam, GetTickCount(), {global.x(), global.y()}};
    CWinApp* app = AfxGetApp();
    if (app ? app->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(nullptr, &msg)) return true;
    LRESULT r = 0;
    uithread::DispatchToWindow(msg.hwnd, msg.message, msg.wParam, msg.lParam, &r);
    return false;
}

// The mouse over the border and caption of a frame the layer draws: a move or size
// under way follows the pointer; otherwise the window gets WM_NCHITTEST and the
// non-client message for the hit, with the screen point.
bool TranslateFrameMouse(CWnd* wnd, CWnd::Impl* d, QMouseEvent* me) {
    const HWND self = wnd->m_hWnd;
    const QPoint global = me->globalPosition().toPoint();
    const QEvent::Type type = me->type();
    if (d->ncTrack != 0) {
        if (type == QEvent::MouseMove) {
            OwnFrameTrack(wnd, global);
        } else if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
            OwnFrameTrack(wnd, global);
            if (!IsWindow(self)) return true;
            d->ncTrack = 0;
            if (::GetCapture() == self) ReleaseCapture();
            wnd->SendMessage(WM_EXITSIZEMOVE);
        }
        return true;
    }
    const LPARAM sp = MAKELPARAM(global.x(), global.y());
    const int hit = static_cast<int>(wnd->SendMessage(WM_NCHITTEST, 0, sp));
    if (!IsWindow(self)) return true;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (hit) {
    case HTLEFT: case HTRIGHT: shape = Qt::SizeHorCursor; break;
    case HTTOP: case HTBOTTOM: shape = Qt::SizeVerCursor; break;
    case HTTOPLEFT: case HTBOTTOMRIGHT: shape = Qt::SizeFDiagCursor; break;
    case HTTOPRIGHT: case HTBOTTOMLEFT: shape = Qt::SizeBDiagCursor; break;
    default: break;
    }
    d->widget->setCursor(shape);
    UINT msg = 0;
    const bool left = me->button() == Qt::LeftButton, right = me->button() == Qt::RightButton;
    switch (type) {
    case QEvent::MouseMove: msg = WM_NCMOUSEMOVE; break;
    case QEvent::MouseButtonPress: msg = left ? WM_NCLBUTTONDOWN : right ? WM_NCRBUTTONDOWN : 0; break;
    case QEvent::MouseButtonDblClick: msg = left ? WM_NCLBUTTONDBLCLK : right ? WM_NCRBUTTONDOWN : 0; break;
    case QEvent::MouseButtonRelease: msg = left ? WM_NCLBUTTONUP : right ? WM_NCRBUTTONUP : 0; break;
    default: break;
    }
    if (msg != 0) Deliver(wnd, msg, static_cast<WPARAM>(hit), sp, global);
    if (IsWindow(self) && (msg == WM_NCLBUTTONDOWN || msg == WM_NCLBUTTONUP)) d->widget->update();
    return true;
}

}  // namespace

WndWidget::WndWidget(CWnd* wnd, QWidget* parent) : QWidget(parent), m_wnd(wnd) {
    // The back buffer covers the client area; Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setMouseTracking(true);
}

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return true;
    default: return false;
    }
}

}  // namespace

bool InputGoesNowhere(const QWidget* widget, const QEvent* e) {
    // Qt checks this inside QWidget::event, which the layer's translation comes before.
    return widget != nullptr && !widget->isEnabled() && IsUserInput(e->type());
}

bool TranslateInputEvent(CWnd* wnd, QWidget* widget, QEvent* e) {
    CWnd::Impl* d = wnd->LayerImpl();
    const HWND self = wnd->m_hWnd;
    // A disabled window, or one inside a disabled window (the owner of a modal
    // window), gets no input: the event ends here. A move or size of an own frame
    // under way still sees its release.
    if (InputGoesNowhere(widget, e) && !(d->ownFrame && d->ncTrack != 0)) {
        if (e->type() == QEvent::MouseButtonPress && !widget->window()->isEnabled()) ActivateModalWindow();
        return true;
    }
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (d->ownFrame && widget == d->widget.data() &&
            (d->ncTrack != 0 || !d->ClientRectInWidget().contains(me->position().toPoint())))
            return TranslateFrameMouse(wnd, d, me);
        const QPoint p = me->position().toPoint() - d->ClientRectInWidget().topLeft();
        const LPARAM lp = MAKELPARAM(p.x(), p.y());
        const UINT flags = KeyFlags(me->buttons(), me->modifiers());
        NoteMouseButtons(flags);
        UINT msg = WM_MOUSEMOVE;
        const bool dbl = e->type() == QEvent::MouseButtonDblClick && (d->cls.style & CS_DBLCLKS);
        const bool down = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
        if (e->type() != QEvent::MouseMove) {
            switch (me->button()) {
            case Qt::LeftButton: msg = dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
            case Qt::RightButton: msg = dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
            case Qt::MiddleButton: msg = dbl ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
            default: return true;
            }
        }
        if (msg == WM_MOUSEMOVE) {
            d->lastMouse = p;
            if ((d->trackFlags & TME_HOVER) && d->hoverTimer) d->hoverTimer->start(d->hoverMs);
        }
        if (down) {
            CMDIChildWnd::ActivateOnPress(wnd);
            if (!IsWindow(self)) return true;
            if (e->type() == QEvent::MouseButtonPress) NotifyParentsOfPress(wnd, msg, me->globalPosition().toPoint());
            if (!IsWindow(self)) return true;
        }
        if (msg == WM_MOUSEMOVE || down) {
            if (QWidget::mouseGrabber() != widget)
                wnd->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(self), MAKELPARAM(HTCLIENT, msg));
            if (!IsWindow(self)) return true;
        }
        Deliver(wnd, msg, flags, lp, me->globalPosition().toPoint());
        return true;
    }
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        const int delta = we->angleDelta().y();
        if (delta == 0) return true;
        const QPoint g = we->globalPosition().toPoint();
        Deliver(wnd, WM_MOUSEWHEEL, MAKEWPARAM(KeyFlags(we->buttons(), we->modifiers()), delta),
                MAKELPARAM(g.x(), g.y()), g);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        UINT vk = VirtualKey(ke);
        const QString text = ke->text();
        if (vk == 0 && !text.isEmpty() && text[0].unicode() < 0x80) vk = QChar(text[0]).toUpper().unicode();
        const bool press = e->type() == QEvent::KeyPress;
        const bool alt = ke->modifiers() & Qt::AltModifier;
        DWORD lp = 1;
        if (press && ke->isAutoRepeat()) lp |= 1u << 30;
        if (!press) lp |= (1u << 30) | (1u << 31);
        if (alt) lp |= 1u << 29;
        const QPoint g = QCursor::pos();
        if (vk != 0) {
            const UINT msg = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
            if (Deliver(wnd, msg, vk, static_cast<LPARAM>(static_cast<LONG>(lp)), g)) return true;
        }
        if (!press || text.isEmpty() || !IsWindow(self)) return true;
        // Characters come after their key, one message per GBK byte as an ANSI
        // window gets them.
        const std::string bytes = gbk::FromUtf8(text.toStdString());
        for (unsigned char c : bytes) {
            if (c == 0x7F || !IsWindow(self)) continue;
            Deliver(wnd, alt ? WM_SYSCHAR : WM_CHAR, c, static_cast<LPARAM>(static_cast<LONG>(lp)), g);
        }
        return true;
    }
    default: return false;
    }
}

namespace {
// A child window placed, sized or shown may now cover its parent's whole client.
void ParentCheckCovered(QWidget* child) {
    QWidget* parent = child->isWindow() ? nullptr : child->parentWidget();
    CWnd* p = parent ? WndFromWidget(parent) : nullptr;
    if (p != nullptr && p->LayerImpl() != nullptr && p->LayerImpl()->widget == parent) p->LayerImpl()->CheckCoveredPicture();
}
}  // namespace

bool WndWidget::event(QEvent* e) {
    CWnd* wnd = m_wnd;
    if (wnd == nullptr || !wnd->m_hWnd || !wnd->LayerImpl()) return QWidget::event(e);
    CWnd::Impl* d = wnd->LayerImpl();
    const HWND self = wnd->m_hWnd;
    ++d->dispatchDepth;
    bool handled = true;
    switch (e->type()) {
    case QEvent::Resize: {
        d->LayoutScrollBars();
        d->FitBackBuffer();
        ParentCheckCovered(this);
        const QSize sz = d->ClientRectInWidget().size();
        if (sz != d->lastSize) {
            d->lastSize = sz;
            // The whole client is repainted after a size change (CS_HREDRAW | CS_VREDRAW).
            d->invalid = QRegion(QRect(QPoint(0, 0), sz));
            d->eraseNeeded = true;
            UINT kind = SIZE_RESTORED;
            if (isWindow() && isMaximized()) kind = SIZE_MAXIMIZED;
            if (isWindow() && isMinimized()) kind = SIZE_MINIMIZED;
            wnd->SendMessage(WM_SIZE, kind, MAKELPARAM(sz.width(), sz.height()));
            if (!IsWindow(self)) return true;
        }
        // The borders lie along the edges: at a new size they are drawn again all
        // round (Qt repaints only what the new size uncovered of a window that
        // paints all of itself).
        if (d->BorderWidth() > 0 || d->ownFrame) update(QRegion(rect()) - QRegion(d->ClientRectInWidget()));
        handled = false;
        break;
    }
    case QEvent::Move: {
        if (pos() != d->lastPos) {
            d->lastPos = pos();
            CPoint p(0, 0);
            if (d->style & WS_CHILD) {
                if (CWnd* parent = wnd->GetParent()) {
                    wnd->ClientToScreen(&p);
                    parent->ScreenToClient(&p);
                }
            } else {
                wnd->ClientToScreen(&p);
            }
            wnd->SendMessage(WM_MOVE, 0, MAKELPARAM(p.x, p.y));
        }
        ParentCheckCovered(this);
        handled = false;
        break;
    }
    case QEvent::Show:
        ParentCheckCovered(this);
        handled = false;
        break;
    case QEvent::Close:
        e->ignore();
        // The window manager's close box of a window that takes no input (the main
        // window under a dialog it runs) does nothing but bring the dialog forward,
        // as on the original, where a disabled window's close box cannot be pressed:
        // the program ended under the open dialog.
        if (e->spontaneous() && isWindow() && (!isEnabled() || !wnd->IsWindowEnabled())) {
            ActivateModalWindow();
            break;
        }
        wnd->SendMessage(WM_CLOSE);
        break;
    case QEvent::FocusIn:
        wnd->SendMessage(WM_SETFOCUS, 0, 0);
        handled = false;
        break;
    case QEvent::FocusOut:
        wnd->SendMessage(WM_KILLFOCUS, 0, 0);
        handled = false;
        break;
    case QEvent::WindowActivate:
        if (d->ownFrame) update();  // the caption shows whether the window is active
        if (isWindow()) wnd->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
        handled = false;
        break;
    case QEvent::WindowDeactivate:
        if (d->ownFrame) update();
        if (isWindow()) wnd->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        handled = false;
        break;
    case QEvent::Leave:
        // Reported only when asked for, once per request.
        if (d->trackFlags & TME_LEAVE) {
            d->trackFlags &= ~(TME_LEAVE | TME_HOVER);
            if (d->hoverTimer) d->hoverTimer->stop();
            wnd->SendMessage(WM_MOUSELEAVE, 0, 0);
        }
        handled = false;
        break;
    case QEvent::ShortcutOverride:
        // Keys belong to the window first; Qt's shortcuts see only what it leaves.
        e->accept();
        break;
    default:
        handled = TranslateInputEvent(wnd, this, e);
        break;
    }
    if (!IsWindow(self)) return true;  // destroyed by its handler: touch nothing more
    --d->dispatchDepth;
    return handled ? true : QWidget::event(e);
}

bool PaintInvalidRegion(CWnd* wnd) {
    CWnd::Impl* d = wnd->LayerImpl();
    const HWND self = wnd->m_hWnd;
    if (d->clearsItself && !d->back && d->wndProc == nullptr) {
        d->invalid = QRegion();
        d->eraseNeeded = false;
        return true;
    }
    d->EnsureBackBuffer();
    if (d->invalid.isEmpty() || !d->redraw || d->inPaint) return true;
    d->paintRegion = d->invalid;
    d->paintErase = d->eraseNeeded;
    d->invalid = QRegion();
    d->eraseNeeded = false;
    d->inPaint = true;
    ++d->dispatchDepth;
    wnd->SendMessage(WM_PAINT);
    if (!IsWindow(self)) return false;
    --d->dispatchDepth;
    d->inPaint = false;
    d->paintRegion = QRegion();
    return true;
}

namespace {
bool g_paintStraight = true;
}  // namespace

void SetWindowsPaintedStraight(bool on) { g_paintStraight = on; }

bool PaintStraight(CWnd* wnd, QPainter& painter, const QRect& client, bool* destroyed) {
    CWnd::Impl* d = wnd->LayerImpl();
    *destroyed = false;
    if (!g_paintStraight || d->back || d->picture || d->translucent || d->clearsItself || !d->redraw || d->inPaint ||
        client.isEmpty() || !d->widget)
        return false;
    // A whole paint; or, for a window the screen shows as it painted it straight, a
    // part of it (the rest is on the screen still), unless its repaints are paced
    // (what waits is shown later than it is painted).
    const QRegion whole(QRect(QPoint(0, 0), client.size()));
    const bool wholeOwed = d->paintWholeWhenDrawn || (whole - d->invalid).isEmpty();
    const bool partOwed = !wholeOwed && d->paintedStraight && !d->invalid.isEmpty() && d->paintPaceMs == 0 &&
                          d->pacedPending.isEmpty();
    if (!wholeOwed && !partOwed) return false;
    if (!painter.begin(d->widget.data())) return false;
    // For the screen only: a grab or a render into a picture shows nobody what the
    // window keeps.
    QBackingStore* store = d->widget->window()->backingStore();
    int pitch = 0;
    uchar* bits = nullptr;
    QRegion visible;
    if (store != nullptr && painter.paintEngine() != nullptr && painter.paintEngine()->paintDevice() == store->paintDevice())
        bits = ClientPixelsInPlace(painter, client, &pitch, &visible);
    painter.end();
    if (bits == nullptr) return false;
    // Asked for more than was invalidated (a window moved off it): there the screen
    // holds someone else's pixels.
    if (partOwed && !(visible - d->invalid).isEmpty()) return false;
    // The client's pixels seen as a picture of the back buffer's format, filled as a
    // new back buffer is where they are seen; the handler paints them as it would
    // paint its picture, clipped to that part (the rest holds what lies over it).
    auto surface = std::make_shared<Surface>();
    surface->image = QImage(bits, client.width(), client.height(), pitch, QImage::Format_RGB32);
    if (partOwed) {
        // The part is painted over what the screen shows there, as over its picture.
    } else if (visible == whole) {
        surface->image.fill(d->BackgroundFill());
    } else {
        QPainter fill(&surface->image);
        fill.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : visible) fill.fillRect(r, QColor::fromRgb(d->BackgroundFill()));
    }
    if (d->paintWholeWhenDrawn) {
        d->paintWholeWhenDrawn = false;
        d->eraseNeeded = true;
    }
    d->invalid = visible;
    d->back = surface;
    d->paintingStraight = true;
    if (!PaintInvalidRegion(wnd)) {
        *destroyed = true;
        return true;
    }
    d->paintingStraight = false;
    surface->Release();
    const bool untouched = surface->image.constBits() == bits;
    if (d->back == surface && untouched && surface.use_count() == 2) {
        d->back.reset();
        d->paintedStraight = true;
        return true;
    }
    // Kept past the painting (a DC), or the buffer was replaced meanwhile (a resize):
    // whoever holds these pixels gets a picture of its own; the window shows the
    // buffer it has then, as it would have shown its picture. What lay under its
    // child windows is someone else's there, and is painted when next asked for.
    if (untouched) surface->image = surface->image.copy();
    d->paintedStraight = false;
    d->invalid += whole - visible;
    return true;
}

void WndWidget::paintEvent(QPaintEvent* e) {
    CWnd* wnd = m_wnd;
    QPainter painter;
    if (wnd == nullptr || !wnd->m_hWnd || !wnd->LayerImpl()) {
        painter.begin(this);
        painter.fillRect(rect(), gdi::ToQColor(GetSysColor(COLOR_BTNFACE)));
        return;
    }
    CWnd::Impl* d = wnd->LayerImpl();
    const QRect client = d->ClientRectInWidget();
    // Only the parts around the client (a frame's menu strip, borders) are asked for:
    // a picture let go is not made again for them.
    const bool clientShown = !d->back && e != nullptr ? e->region().intersects(client) : true;
    // A drawn picture with nothing to paint over it (no paint waiting, no whole paint
    // owed since its picture was let go) may go straight to the screen.
    const bool drawnPicture = clientShown && d->picture && d->invalid.isEmpty() && (d->back || !d->paintWholeWhenDrawn);
    if (clientShown && !drawnPicture) {
        bool destroyed = false;
        const bool straight = PaintStraight(wnd, painter, client, &destroyed);
        if (destroyed) return;
        if (!straight) {
            if (!PaintInvalidRegion(wnd)) return;  // destroyed while painting
            if (!d->back) return;                  // see-through, with nothing drawn on it
        }
        // Painted while its children lie over all of it (the frame's first paint).
        d->AfterPaint(true);
        if (d->back) d->back->Release();
    }
    painter.begin(this);
    if (drawnPicture && !PaintDrawnPictureInPlace(d, painter, client)) {
        d->EnsureBackBuffer();
        d->back->Release();
        painter.drawImage(client.topLeft(), d->back->image);
        d->pictureShown = true;
    } else if (clientShown && !drawnPicture && d->back) {
        painter.drawImage(client.topLeft(), d->back->image);
        d->pictureShown = true;
    }
    if (d->ownFrame) PaintOwnFrame(painter, d);
    // The borders the styles ask for, drawn as the classic scheme draws them.
    const int b = d->BorderWidth();
    if (b > 0) {
        const QRect r = rect();
        auto line = [&](int x, int y, int w, int h, int color) { painter.fillRect(x, y, w, h, gdi::ToQColor(GetSysColor(color))); };
        if (d->exStyle & WS_EX_CLIENTEDGE) {
            line(0, 0, r.width(), 1, COLOR_BTNSHADOW);
            line(0, 0, 1, r.height(), COLOR_BTNSHADOW);
            line(0, r.height() - 1, r.width(), 1, COLOR_BTNHIGHLIGHT);
            line(r.width() - 1, 0, 1, r.height(), COLOR_BTNHIGHLIGHT);
            line(1, 1, r.width() - 2, 1, COLOR_3DDKSHADOW);
            line(1, 1, 1, r.height() - 2, COLOR_3DDKSHADOW);
            line(1, r.height() - 2, r.width() - 2, 1, COLOR_3DLIGHT);
            line(r.width() - 2, 1, 1, r.height() - 2, COLOR_3DLIGHT);
        } else if (d->exStyle & WS_EX_STATICEDGE) {
            line(0, 0, r.width(), 1, COLOR_BTNSHADOW);
            line(0, 0, 1, r.height(), COLOR_BTNSHADOW);
            line(0, r.height() - 1, r.width(), 1, COLOR_BTNHIGHLIGHT);
            line(r.width() - 1, 0, 1, r.height(), COLOR_BTNHIGHLIGHT);
        } else {
            painter.setPen(gdi::ToQColor(GetSysColor(COLOR_WINDOWFRAME)));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    if (d->hbar && d->vbar && d->hbar->isVisibleTo(this) && d->vbar->isVisibleTo(this)) {
        painter.fillRect(QRect(d->vbar->x(), d->hbar->y(), d->vbar->width(), d->hbar->height()),
                         gdi::ToQColor(GetSysColor(COLOR_BTNFACE)));
    }
}

bool OfferKey(CWnd* wnd, const QKeyEvent* ke) {
    const UINT vk = VirtualKey(ke);
    if (vk == 0) return false;
    const bool press = ke->type() == QEvent::KeyPress;
    const bool alt = ke->modifiers() & Qt::AltModifier;
    const UINT msg = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    DWORD lp = 1;
    if (press && ke->isAutoRepeat()) lp |= 1u << 30;
    if (!press) lp |= (1u << 30) | (1u << 31);
    MSG m{wnd->m_hWnd, msg, vk, static_cast<LPARAM>(static_cast<LONG>(lp)), GetTickCount(), {0, 0}};
    CWinApp* app = AfxGetApp();
    if (app ? app->PreTranslateMessage(&m) : CWnd::WalkPreTranslateTree(nullptr, &m)) return true;
    // A native control leaves the key's default handling to nobody: Alt+F4 is the
    // system's here too.
    return CloseOnAltF4(wnd, m.message, m.wParam, m.lParam);
}

bool NativeWidgetFilter::eventFilter(QObject* watched, QEvent* e) {
    // The window object may be gone while Qt still delivers events to the widget.
    CWnd* wnd = WndFromWidget(qobject_cast<QWidget*>(watched));
    if (wnd == nullptr || wnd != m_wnd) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    CWnd::Impl* d = wnd->LayerImpl();
    // Input of a disabled control is Qt's to drop; none of it is offered to the
    // windows' pre-translation (the frame's accelerators) nor activates a child.
    if (InputGoesNowhere(widget, e)) {
        if (e->type() == QEvent::MouseButtonPress && !widget->window()->isEnabled()) ActivateModalWindow();
        return false;
    }
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return OfferKey(wnd, static_cast<QKeyEvent*>(e));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        const UINT flags = KeyFlags(me->buttons(), me->modifiers());
        NoteMouseButtons(flags);
        const bool down = e->type() != QEvent::MouseButtonRelease;
        UINT msg = 0;
        switch (me->button()) {
        case Qt::LeftButton: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case Qt::RightButton: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        default: return false;
        }
        if (e->type() == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton) msg = WM_LBUTTONDBLCLK;
        if (down) {
            const HWND self = wnd->m_hWnd;
            CMDIChildWnd::ActivateOnPress(wnd);
            if (!IsWindow(self)) return true;
            if (e->type() == QEvent::MouseButtonPress) NotifyParentsOfPress(wnd, msg, me->globalPosition().toPoint());
            if (!IsWindow(self)) return true;
        }
        const QPoint p = me->position().toPoint();
        const QPoint g = me->globalPosition().toPoint();
        MSG m{wnd->m_hWnd, msg, flags, MAKELPARAM(p.x(), p.y()), GetTickCount(), {g.x(), g.y()}};
        CWinApp* app = AfxGetApp();
        return app ? app->PreTranslateMessage(&m) : CWnd::WalkPreTranslateTree(nullptr, &m);
    }
    case QEvent::Resize: {
        const QSize sz = widget ? widget->size() : QSize();
        if (sz != d->lastSize) {
            d->lastSize = sz;
            wnd->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(sz.width(), sz.height()));
        }
        return false;
    }
    case QEvent::FocusIn: wnd->SendMessage(WM_SETFOCUS, 0, 0); return false;
    case QEvent::FocusOut: wnd->SendMessage(WM_KILLFOCUS, 0, 0); return false;
    default: return false;
    }
}
