/*
 * Carries text drags between the framework's OLE-style classes and Qt. On the giving side,
 * COleDataSource packs its text in two forms, raw GBK bytes and plain Unicode text, and runs a
 * QDrag. On the receiving side, COleDropTarget filters the drag events of one widget and turns
 * them into its virtual calls, handing over a COleDataObject that reads either form. The effect
 * answered to the latest enter or move is kept, and it decides whether a drop is delivered at all.
 */
#include "DragDrop.h"

#include "GbkText.h"
#include "Log.h"
#include "Wnd.h"
#include "qt/WndPrivate.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

namespace {

// Our own windows exchange the GBK bytes as they are, so nothing is lost on the
// way through UTF-8; other programs see plain text.
const char* const kGbkMime = kGbkTextFormatName;

// Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", while a lone CR stays. Walking GBK
// by bytes works here because the second byte of a GBK character is 0x40 or higher and cannot be
// mistaken for CR or LF.
std::string ToLf(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i];
    }
    return out;
}

std::string ToCrLf(const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An LF that already has its CR is left alone, so text with mixed line ends does not get
        // doubled CRs.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

// A mask with several effects yields one action, move before copy before link: copy and move
// together give move.
Qt::DropAction ToQt(DROPEFFECT e) {
    if (e & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (e & DROPEFFECT_COPY) return Qt::CopyAction;
    if (e & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DROPEFFECT FromQt(Qt::DropAction a) {
    switch (a) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction:
    // A move in which the target itself removes the original is still reported as a move.
    case Qt::TargetMoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
    }
}

DWORD KeyState(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    DWORD k = 0;
    if (mods & Qt::ControlModifier) k |= MK_CONTROL;
    if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
    if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    return k;
}

}  // namespace

struct COleDataObject::Impl {
    // Borrowed from the Qt event, not owned.
    const QMimeData* mime = nullptr;
};

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat) const {
    if (cfFormat != CF_TEXT || m_pImpl == nullptr || m_pImpl->mime == nullptr) return FALSE;
    return (m_pImpl->mime->hasFormat(kGbkMime) || m_pImpl->mime->hasText()) ? TRUE : FALSE;
}

BOOL COleDataObject::GetText(std::string& rText) const {
    rText.clear();
    if (m_pImpl == nullptr || m_pImpl->mime == nullptr) return FALSE;
    const QMimeData* m = m_pImpl->mime;
    // The GBK form comes first, as its bytes need no conversion and keep their line ends. Only
    // text from elsewhere goes through UTF-8 to GBK and gets CR LF.
    if (m->hasFormat(kGbkMime)) {
        const QByteArray b = m->data(kGbkMime);
        rText.assign(b.constData(), static_cast<std::size_t>(b.size()));
        return TRUE;
    }
    if (!m->hasText()) return FALSE;
    rText = ToCrLf(gbk::FromUtf8(m->text().toUtf8().toStdString()));
    return TRUE;
}

// The window's drag events, turned into the target's calls.
struct COleDropTarget::Impl : public QObject {
    COleDropTarget* owner = nullptr;
    HWND hWnd = nullptr;
    // Turns null by itself when the widget is destroyed before the target, and Revoke then has no
    // widget to unhook.
    QPointer<QWidget> widget;
    DROPEFFECT lastEffect = DROPEFFECT_NONE;

    // Qt gives the position within the widget, whereas targets expect client coordinates. With the
    // client area starting at (2, 20), a position of (50, 60) becomes (48, 40).
    CPoint ClientPoint(CWnd* w, QPointF pos) const {
        QPoint p = pos.toPoint();
        if (w->LayerImpl() != nullptr) p -= w->LayerImpl()->ClientRectInWidget().topLeft();
        return CPoint(p.x(), p.y());
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != widget) return false;
        const QEvent::Type t = e->type();
        if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::DragLeave && t != QEvent::Drop) return false;
        // Looked up by handle for each event, so once the window is no longer found the event goes
        // back to Qt instead of to a stale pointer.
        CWnd* w = CWnd::FromHandle(hWnd);
        if (w == nullptr) return false;
        if (t == QEvent::DragLeave) {
            lastEffect = DROPEFFECT_NONE;
            owner->OnDragLeave(w);
            return true;
        }
        auto* de = static_cast<QDropEvent*>(e);
        // The data object and its contents live on the stack for this one event; a target that
        // needs the text later must copy it out during the call.
        COleDataObject::Impl data{de->mimeData()};
        COleDataObject obj;
        obj.m_pImpl = &data;
        const CPoint pt = ClientPoint(w, de->position());
        const DWORD keys = KeyState(de->modifiers(), de->buttons());
        if (t == QEvent::Drop) {
            // Taken before the reset, so the next drag starts with no effect. A drop where the
            // last answer was none is refused without calling OnDrop.
            const DROPEFFECT effect = lastEffect;
            lastEffect = DROPEFFECT_NONE;
            if (effect == DROPEFFECT_NONE || !owner->OnDrop(w, &obj, effect, pt)) {
                de->ignore();
                return true;
            }
            // This is the action the source's exec returns, which tells it whether its text was
            // copied or moved.
            de->setDropAction(ToQt(effect));
            de->accept();
            return true;
        }
        if (t == QEvent::DragEnter) {
            lastEffect = owner->OnDragEnter(w, &obj, keys, pt);
            // Accepted either way, so that the moves keep coming: the place under
            // the cursor may take the drop further on.
            e->accept();
            de->setDropAction(ToQt(lastEffect));
            return true;
        }
        // Scrolling comes first, so OnDragOver judges the point against the content as it now
        // lies. The scroll's own answer is not used.
        owner->OnDragScroll(w, keys, pt);
        lastEffect = owner->OnDragOver(w, &obj, keys, pt);
        auto* me = static_cast<QDragMoveEvent*>(e);
        if (lastEffect == DROPEFFECT_NONE) {
            me->ignore();
        } else {
            me->setDropAction(ToQt(lastEffect));
            me->accept();
        }
        return true;
    }
};

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* pWnd) {
    // One target serves one window; Revoke has to come before registering it for another.
    if (m_pImpl) {
        CLog::LogString(0, "COleDropTarget::Register already serves a window");
        return FALSE;
    }
    QWidget* w = WidgetOf(pWnd);
    if (w == nullptr) {
        CLog::LogString(0, "COleDropTarget::Register no window");
        return FALSE;
    }
    m_pImpl = std::make_unique<Impl>();
    m_pImpl->owner = this;
    m_pImpl->hWnd = pWnd->GetSafeHwnd();
    m_pImpl->widget = w;
    w->setAcceptDrops(true);
    w->installEventFilter(m_pImpl.get());
    return TRUE;
}

// Unhooks the filter before the Impl is destroyed and turns drops off for the widget. Repeated
// calls do nothing, so the destructor can call it whether or not a window was registered.
void COleDropTarget::Revoke() {
    if (!m_pImpl) return;
    if (m_pImpl->widget) {
        m_pImpl->widget->removeEventFilter(m_pImpl.get());
        m_pImpl->widget->setAcceptDrops(false);
    }
    m_pImpl.reset();
}

CWnd* COleDropTarget::GetRegisteredWindow() const { return m_pImpl ? CWnd::FromHandle(m_pImpl->hWnd) : nullptr; }

// The defaults refuse everything. A derived target that overrides only OnDrop gets no drops,
// because the effect stays none; it must also answer OnDragEnter or OnDragOver.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }

COleDataSource::COleDataSource() = default;
COleDataSource::~COleDataSource() = default;

void COleDataSource::CacheText(const std::string& gbkText) {
    m_text = gbkText;
    // A flag of its own, so that an empty text still counts as something to drag.
    m_bHasText = true;
}

void COleDataSource::Empty() {
    m_text.clear();
    m_bHasText = false;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, CWnd* pSource) {
    if (!m_bHasText || !IsUiThread()) {
        CLog::LogString(0, "COleDataSource::DoDragDrop nothing to drag or not on the UI thread");
        return DROPEFFECT_NONE;
    }
    QWidget* source = WidgetOf(pSource);
    // QDrag needs a source widget: without one from pSource, the widget under the cursor is taken,
    // then the focused one, then the active window.
    if (source == nullptr) source = QApplication::widgetAt(QCursor::pos());
    if (source == nullptr) source = QApplication::focusWidget();
    if (source == nullptr) source = QApplication::activeWindow();
    if (source == nullptr) {
        CLog::LogString(0, "COleDataSource::DoDragDrop no window to drag from");
        return DROPEFFECT_NONE;
    }
    auto* mime = new QMimeData;
    mime->setData(kGbkMime, QByteArray(m_text.data(), static_cast<qsizetype>(m_text.size())));
    // Other programs get Unicode with bare LF line ends; GetText puts the CRs back when it reads
    // this form.
    mime->setText(QString::fromUtf8(gbk::ToUtf8(ToLf(m_text))));
    Qt::DropActions actions;
    if (dwEffects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
    if (dwEffects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    if (dwEffects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
    // The drag is a child of the source widget. Exec handles events while it runs, so the source
    // may be destroyed meanwhile and take the drag with it; the QPointer then reads null and the
    // deletion below is skipped.
    QPointer<QDrag> drag = new QDrag(source);
    // The drag takes ownership of the mime data, so it is not deleted here.
    drag->setMimeData(mime);
    // Move is proposed whenever it is allowed, copy otherwise.
    const Qt::DropAction result = drag->exec(actions, (dwEffects & DROPEFFECT_MOVE) ? Qt::MoveAction : Qt::CopyAction);
    if (drag) drag->deleteLater();
    // Masked so that the caller sees only effects it offered. Nothing is removed from the source
    // here; after a move that is up to the caller.
    return FromQt(result) & dwEffects;
}
