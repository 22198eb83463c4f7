#include "Wnd.h"

#include "LayeredWindow.h"

#include "DC.h"
#include "Dialog.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "LayeredWindow.h"
#include "Log.h"
#include "Menu.h"
#include "Paths.h"
#include "SysColors.h"
#include "WinApp.h"
#include "qt/IdlePacer.h"
#include "qt/UiThread.h"
#include "qt/WndPrivate.h"
#include "qt/WndWidget.h"

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QEventLoop>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// Each widget that carries a window, to the window's handle. Walking from a widget
// to its window (a window's parent and children, visibility up the parent chain, a
// mouse event's target) asks this for nearly every message; a Qt property looked up
// by name would first search the widget class's own properties, several dozen of them.
std::mutex g_widgetMutex;
std::unordered_map<const QWidget*, HWND> g_widgetHandles;

void SetWidgetHandle(const QWidget* w, HWND h) {
    std::lock_guard<std::mutex> lock(g_widgetMutex);
    if (h) g_widgetHandles[w] = h;
    else g_widgetHandles.erase(w);
}

// The live window that the widget carries, or null. A widget that Qt deleted with
// its parent without the window being destroyed may leave an entry behind; its
// handle then names no window, or a window with another widget.
CWnd* WndOfWidget(const QWidget* w) {
    HWND h = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_widgetMutex);
        auto it = g_widgetHandles.find(w);
        if (it == g_widgetHandles.end()) return nullptr;
        h = it->second;
    }
    CWnd* c = CWnd::FromHandle(h);
    return c && c->LayerImpl() && c->LayerImpl()->widget.data() == w ? c : nullptr;
}
constexpr int kMinTimerMs = 10;  // the original's shortest timer period

// Window classes by name (ASCII case ignored). Map nodes are stable, so the names
// handed out stay valid.
struct ClassRecord {
    std::string name;
    WNDCLASS wc{};
};
std::mutex g_classMutex;
std::map<std::string, ClassRecord>& Classes() {
    static std::map<std::string, ClassRecord> classes;
    return classes;
}

WNDCLASS DefaultClass() {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    wc.hCursor = nullptr;  // arrow
    return wc;
}

WNDCLASS LookupClass(LPCTSTR name) {
    if (name == nullptr || *name == '\0') return DefaultClass();
    std::lock_guard<std::mutex> lock(g_classMutex);
    auto it = Classes().find(gbk::ToUpper(name));
    return it == Classes().end() ? DefaultClass() : it->second.wc;
}

// The message being handled on this thread, for Default().
thread_local const MSG* t_currentMsg = nullptr;

// Invalidation requests from other threads, merged until the UI thread takes them.
std::mutex g_invalidMutex;
std::map<HWND, std::pair<QRegion, bool>> g_invalidPending;
bool g_invalidScheduled = false;

void FlushInvalidations() {
    std::map<HWND, std::pair<QRegion, bool>> todo;
    {
        std::lock_guard<std::mutex> lock(g_invalidMutex);
        todo.swap(g_invalidPending);
        g_invalidScheduled = false;
    }
    for (auto& [h, req] : todo) {
        if (CWnd* w = CWnd::FromHandle(h)) {
            for (const QRect& r : req.first) {
                CRect rc(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
                w->InvalidateRect(&rc, req.second);
            }
        }
    }
}

// The child windows in creation order; with owned, also the top-level windows
// this one owns (they go with it).
std::vector<CWnd*> ChildWindows(const CWnd* wnd, bool owned = false) {
    std::vector<CWnd*> out;
    QWidget* w = WidgetOf(wnd);
    if (!w) return out;
    for (QObject* o : w->children()) {
        auto* cw = qobject_cast<QWidget*>(o);
        if (!cw) continue;
        CWnd* c = WndOfWidget(cw);
        if (c && (owned || (c->GetStyle() & WS_CHILD))) out.push_back(c);
    }
    return out;
}

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Shows the window's icons on its Qt window (title bar, task bar), both sizes; an
// MDI child's on its frame in the client area.
void ApplyWindowIcon(CWnd::Impl* d) {
    if (!d->widget) return;
    auto* sub = qobject_cast<QMdiSubWindow*>(d->widget->parentWidget());
    if (!d->widget->isWindow() && !sub) return;
    QIcon icon;
    for (HICON h : {d->iconBig, d->iconSmall}) {
        if (auto* i = gdi::As<IconData>(h, GdiKind::Icon)) icon.addPixmap(QPixmap::fromImage(i->image));
    }
    (sub ? static_cast<QWidget*>(sub) : d->widget.data())->setWindowIcon(icon);
}

void ApplyWindowFlags(QWidget* w, DWORD style, DWORD exStyle, bool owned) {
    if (style & WS_CHILD) return;
    Qt::WindowFlags f = (exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
    if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) f |= Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    (void)owned;
    w->setWindowFlags(f);
}

}  // namespace

// ---------------------------------------------------------------- classes

BOOL RegisterClass(const WNDCLASS* lpWndClass) {
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr || *lpWndClass->lpszClassName == '\0') {
        CLog::LogString(0, "RegisterClass no class name");
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_classMutex);
    const std::string key = gbk::ToUpper(lpWndClass->lpszClassName);
    if (Classes().count(key)) return FALSE;  // already registered, as the original answers
    ClassRecord rec;
    rec.name = lpWndClass->lpszClassName;
    rec.wc = *lpWndClass;
    auto& stored = Classes()[key] = rec;
    stored.wc.lpszClassName = stored.name.c_str();
    return TRUE;
}

BOOL UnregisterClass(LPCTSTR lpszClassName) {
    if (lpszClassName == nullptr) return FALSE;
    std::lock_guard<std::mutex> lock(g_classMutex);
    return Classes().erase(gbk::ToUpper(lpszClassName)) ? TRUE : FALSE;
}

BOOL GetClassInfo(LPCTSTR lpszClassName, WNDCLASS* lpWndClass) {
    if (lpszClassName == nullptr || lpWndClass == nullptr) return FALSE;
    std::lock_guard<std::mutex> lock(g_classMutex);
    auto it = Classes().find(gbk::ToUpper(lpszClassName));
    if (it == Classes().end()) return FALSE;
    *lpWndClass = it->second.wc;
    return TRUE;
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    const std::string name = StrFormat("Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                                       static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    WNDCLASS wc{nClassStyle, hCursor, hbrBackground, hIcon, name.c_str()};
    RegisterClass(&wc);
    std::lock_guard<std::mutex> lock(g_classMutex);
    return Classes()[gbk::ToUpper(name)].name.c_str();
}

// ---------------------------------------------------------------- Impl

int CWnd::Impl::BorderWidth() const {
    if (!(style & WS_CHILD) && widget && widget->isWindow()) return 0;  // the window manager draws frames
    if (exStyle & WS_EX_CLIENTEDGE) return 2 + ((style & WS_BORDER) ? 1 : 0);
    if ((style & WS_BORDER) || (exStyle & WS_EX_STATICEDGE)) return 1;
    return 0;
}

QRect CWnd::Impl::ClientRectInWidget() const {
    if (!widget) return QRect();
    const int b = BorderWidth();
    QRect r = widget->rect().adjusted(b, b + menuBarHeight, -b, -b).marginsRemoved(ncMargins);
    // Whether a bar is shown within the window, so a hidden window lays out as it will show.
    if (vbar && vbar->isVisibleTo(widget)) r.setRight(r.right() - GetSystemMetrics(SM_CXVSCROLL));
    if (hbar && hbar->isVisibleTo(widget)) r.setBottom(r.bottom() - GetSystemMetrics(SM_CYHSCROLL));
    if (r.width() < 0) r.setWidth(0);
    if (r.height() < 0) r.setHeight(0);
    return r;
}

void CWnd::Impl::EnsureBackBuffer() {
    const QSize sz = ClientRectInWidget().size().expandedTo(QSize(1, 1));
    if (!back || back->image.size() != sz) {
        const bool shownStraight = !back && paintedStraight && !inPaint;
        paintedStraight = false;
        if (!back && (paintWholeWhenDrawn || shownStraight)) {
            paintWholeWhenDrawn = false;
            invalid = QRegion(QRect(QPoint(0, 0), ClientRectInWidget().size()));
            eraseNeeded = true;
        }
        ResizeBackBuffer(sz);
        // The screen shows the whole client painted straight: the new picture gets
        // the same now, so what is drawn into it or shown from it follows the screen.
        if (shownStraight && wnd != nullptr) {
            // A picture drawn in place since lies over that painting, as on the screen.
            std::shared_ptr<DrawnWindowPicture> over = std::move(picture);
            if (!PaintInvalidRegion(wnd)) return;
            if (!picture) picture = std::move(over);
        }
    }
    // Whoever wants the buffer finds the picture on the screen in it.
    if (picture) PutDrawnPictureInBackBuffer(this);
}

void CWnd::Impl::FitBackBuffer() {
    if (!back) return;
    if (!pictureShown && !inPaint && back->image.size() != ClientRectInWidget().size().expandedTo(QSize(1, 1))) {
        DropBackBuffer();
        return;
    }
    EnsureBackBuffer();
}

void CWnd::Impl::ResizeBackBuffer(const QSize& sz) {
    if (!back) pictureShown = false;
    // Each picture is filled once: its pages are first touched there.
    std::shared_ptr<Surface> fresh;
    if (translucent) {
        // Starts see-through: what lies under the window shows where nothing was drawn.
        fresh = std::make_shared<Surface>();
        fresh->image = QImage(sz, QImage::Format_ARGB32_Premultiplied);
        fresh->image.fill(0);
    } else {
        fresh = gdi::NewSurface(sz.width(), sz.height(), BackgroundFill());
    }
    if (back) {
        back->Release();
        QPainter p(&fresh->image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, back->image);
    }
    back = fresh;
}

QRgb CWnd::Impl::BackgroundFill() const {
    COLORREF bg = GetSysColor(COLOR_WINDOW);
    if (BrushData* b = gdi::ResolveBrush(cls.hbrBackground)) bg = b->color;
    return gdi::ToQRgb(bg);
}

void CWnd::Impl::DropBackBuffer() {
    if (inPaint) return;  // a window hidden by its own painting keeps it till the next hide
    if (!back && paintedStraight) {
        // Nothing kept, but what the screen showed is gone: painted whole when next seen.
        paintedStraight = false;
        invalid = QRegion();
        eraseNeeded = false;
        paintWholeWhenDrawn = true;
        return;
    }
    if (!back) return;
    back->Release();
    back.reset();
    // Nothing waits for painting till it is drawn again (UpdateWindow paints nothing).
    invalid = QRegion();
    eraseNeeded = false;
    paintWholeWhenDrawn = true;
}

namespace {
// Takes from rest (in w's coordinates) what w's opaque descendants cover: a widget
// that says it paints all of itself (WA_OpaquePaintEvent: the layer's windows, the
// engine's page widget) covers its place; through others the look goes on to their
// children, as Qt's own painting does.
void SubtractOpaqueDescendants(const QWidget* w, QRegion& rest, QPoint offset) {
    for (QObject* o : w->children()) {
        auto* kid = qobject_cast<QWidget*>(o);
        if (kid == nullptr || kid->isWindow() || !kid->isVisibleTo(w)) continue;
        const QRect place = kid->geometry().translated(offset);
        if (!rest.intersects(place)) continue;
        if (kid->testAttribute(Qt::WA_OpaquePaintEvent)) {
            rest -= kid->mask().isEmpty() ? QRegion(place) : kid->mask().translated(place.topLeft());
        } else {
            QRegion inside = rest & place;
            rest -= inside;
            SubtractOpaqueDescendants(kid, inside, place.topLeft());
            rest += inside;
        }
        if (rest.isEmpty()) return;
    }
}
}  // namespace

bool CWnd::Impl::CoveredByChildren() const {
    if (widget == nullptr) return false;
    QRegion rest(ClientRectInWidget());
    SubtractOpaqueDescendants(widget, rest, QPoint(0, 0));
    return rest.isEmpty();
}

void CWnd::Impl::CheckCoveredPicture() {
    if (!back || coverCheckPending || !widget || !wnd) return;
    coverCheckPending = true;
    const HWND self = wnd->m_hWnd;
    QTimer::singleShot(0, widget, [self] {
        CWnd* w = IsWindow(self) ? CWnd::FromHandle(self) : nullptr;
        Impl* d = w ? w->LayerImpl() : nullptr;
        if (d == nullptr || !d->widget) return;
        d->coverCheckPending = false;
        if (d->back && !d->keepCoveredPicture && d->CoveredByChildren()) {
            d->DropBackBuffer();
            d->coverDropped = true;
        }
    });
}

void CWnd::Impl::AfterPaint(bool forScreen) {
    if (widget == nullptr || widget->children().isEmpty()) return;
    if (!CoveredByChildren()) coverDropped = false;
    else if (coverDropped && forScreen) keepCoveredPicture = true;
    else CheckCoveredPicture();
}

namespace {
// A hidden window and the child windows in it keep no pictures: nothing of them is
// seen until they show again, and then they are painted whole. Windows of their own
// (owned pop-ups) are not hidden with them and keep theirs.
void DropPicturesOfHidden(QWidget* w) {
    if (CWnd* c = WndFromWidget(w); c != nullptr && c->LayerImpl() != nullptr && c->LayerImpl()->widget == w)
        c->LayerImpl()->DropBackBuffer();
    for (QObject* o : w->children())
        if (auto* kid = qobject_cast<QWidget*>(o); kid != nullptr && !kid->isWindow()) DropPicturesOfHidden(kid);
}
}  // namespace

void CWnd::Impl::LayoutScrollBars() {
    if (!widget) return;
    const int b = BorderWidth();
    const QRect all = widget->rect().adjusted(b, b + menuBarHeight, -b, -b).marginsRemoved(ncMargins);
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    // Bars gained while the window is hidden are placed now, not when it shows.
    const bool hv = hbar && hbar->isVisibleTo(widget), vv = vbar && vbar->isVisibleTo(widget);
    if (vv) vbar->setGeometry(all.right() + 1 - cx, all.top(), cx, all.height() - (hv ? cy : 0));
    if (hv) hbar->setGeometry(all.left(), all.bottom() + 1 - cy, all.width() - (vv ? cx : 0), cy);
}

void WndTimerHost::timerEvent(QTimerEvent* e) {
    auto it = m_ids.find(e->timerId());
    if (it == m_ids.end() || m_wnd == nullptr || !m_wnd->m_hWnd) return;
    LRESULT r = 0;
    uithread::DispatchToWindow(m_wnd->m_hWnd, WM_TIMER, it->second, 0, &r);
}

QWidget* WidgetOf(const CWnd* wnd) {
    if (wnd == nullptr || wnd->LayerImpl() == nullptr) return nullptr;
    return wnd->LayerImpl()->widget.data();
}

CWnd* WndFromWidget(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (CWnd* c = WndOfWidget(w)) return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------- CWnd

struct CWnd::Life {
    int running = 0;          // handlers of the object on the stack
    bool ncDestroyOwed = false;
    bool gone = false;        // the object was deleted while a handler held this
};

CWnd::Life* CWnd::LayerLife() {
    if (!m_pLife) m_pLife = new Life;
    return m_pLife;
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // An object watching another object's window lets go of it; the window stays.
    if (m_hWnd && m_pfnSuper) UnsubclassWindow();
    else if (m_hWnd) DestroyWindow();
    if (m_pLife) {
        // A handler of the object still runs (it deleted it, or had it deleted): the
        // last one frees this.
        if (m_pLife->running > 0) m_pLife->gone = true;
        else delete m_pLife;
    }
}

namespace {

// Holds a window object's life while one of its handlers runs. A handler that
// turns a nested loop (a page call, a message box, a modal dialog) may find its
// window destroyed inside it (the user closed it, or every window went with the
// exit): the object, which PostNcDestroy may delete, stays until the handler has
// returned, so the code after the loop runs on a living object whose window is
// gone, not on freed memory.
class CHandlerScope {
public:
    explicit CHandlerScope(CWnd* wnd) : m_wnd(wnd), m_life(wnd->LayerLife()) { ++m_life->running; }
    ~CHandlerScope() {
        const int left = --m_life->running;
        if (m_life->gone) {
            if (left == 0) delete m_life;
            return;
        }
        if (left > 0 || !m_life->ncDestroyOwed) return;
        m_life->ncDestroyOwed = false;
        m_wnd->PostNcDestroy();  // may delete the object, and its life with it
    }
    CHandlerScope(const CHandlerScope&) = delete;
    CHandlerScope& operator=(const CHandlerScope&) = delete;

private:
    CWnd* m_wnd;
    CWnd::Life* m_life;
};

}  // namespace

CWnd* CWnd::FromHandle(HWND hWnd) { return uithread::LookupHandle(hWnd); }

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void CWnd::PostNcDestroy() {}
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

namespace {

// A scroll bar of the window's own, hidden until it has something to scroll; it
// reports to the window as WM_HSCROLL / WM_VSCROLL.
void MakeScrollBar(CWnd::Impl* d, int nBar) {
    QWidget* widget = d->widget;
    QScrollBar*& slot = nBar == SB_HORZ ? d->hbar : d->vbar;
    if (slot != nullptr || widget == nullptr) return;
    QScrollBar* bar = new QScrollBar(nBar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, widget);
    bar->hide();
    slot = bar;
    const HWND self = d->wnd->m_hWnd;
    QObject::connect(bar, &QAbstractSlider::actionTriggered, widget, [bar, nBar, self](int action) {
        UINT code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: return;
        }
        const int pos = bar->sliderPosition();
        // The window moves its own scroll bar, as on the original: the bar
        // stays where it is unless the handler sets a new position.
        if (code != SB_THUMBTRACK) bar->setSliderPosition(bar->value());
        ::SendMessage(self, nBar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, pos), 0);
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, widget, [bar, nBar, self] {
        const int pos = bar->sliderPosition();
        const UINT msg = nBar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
        ::SendMessage(self, msg, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
        ::SendMessage(self, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    });
}

}  // namespace

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void*) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, CRect(x, y, x + nWidth, y + nHeight),
                    FromHandle(hWndParent), static_cast<UINT>(reinterpret_cast<std::uintptr_t>(nIDorHMenu)),
                    lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    return CreateImpl(nullptr, dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, lpParam);
}

BOOL CWnd::CreateOverNativeWidget(void* pQWidget, DWORD dwExStyle, LPCTSTR lpszWindowName, DWORD dwStyle,
                                  const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (pQWidget == nullptr) return FALSE;
    return CreateImpl(pQWidget, dwExStyle, nullptr, lpszWindowName, dwStyle, rect, pParentWnd, nID, nullptr);
}

BOOL CWnd::CreateImpl(void* nativeWidget, DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                      DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    if (m_hWnd) {
        CLog::LogString(0, "CWnd::CreateEx the object already has a window");
        return FALSE;
    }
    if (!uithread::Ready()) {
        CLog::LogString(0, "CWnd::CreateEx no application object");
        return FALSE;
    }
    if (!IsUiThread()) {
        return static_cast<BOOL>(RunOnUiThread([&]() -> LRESULT {
            return CreateImpl(nativeWidget, dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID,
                              lpParam);
        }));
    }
    CREATESTRUCT cs{};
    cs.lpCreateParams = lpParam;
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(nID));
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    cs.dwExStyle = dwExStyle;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    CWnd* parent = FromHandle(cs.hwndParent);
    const DWORD style = static_cast<DWORD>(cs.style);
    if ((style & WS_CHILD) && parent == nullptr) {
        CLog::LogString(0, "CWnd::CreateEx child window without a live parent");
        return FALSE;
    }

    m_pImpl = std::make_shared<Impl>();
    Impl* d = m_pImpl.get();
    d->wnd = this;
    d->cls = LookupClass(cs.lpszClass);
    d->className = cs.lpszClass ? cs.lpszClass : "AfxWnd";
    d->style = style;
    d->exStyle = cs.dwExStyle;
    d->id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<std::uintptr_t>(cs.hMenu)) : 0;
    d->text = cs.lpszName ? cs.lpszName : "";
    d->owner = (style & WS_CHILD) ? nullptr : cs.hwndParent;

    QWidget* parentWidget = parent ? WidgetOf(parent) : nullptr;
    QWidget* widget = nullptr;
    if (nativeWidget) {
        widget = static_cast<QWidget*>(nativeWidget);
        widget->setParent(parentWidget);
        widget->installEventFilter(new NativeWidgetFilter(this, widget));
    } else {
        widget = new WndWidget(this, parentWidget);
        d->ownWidget = true;
    }
    d->widget = widget;
    ApplyWindowFlags(widget, style, d->exStyle, parent != nullptr);
    if (!(style & WS_CHILD)) widget->setWindowTitle(QString::fromUtf8(gbk::ToUtf8(d->text)));
    m_hWnd = uithread::RegisterHandle(this);
    SetWidgetHandle(widget, m_hWnd);
    d->timerHost = new WndTimerHost(this);

    if ((style & WS_VSCROLL) && d->ownWidget) MakeScrollBar(d, SB_VERT);
    if ((style & WS_HSCROLL) && d->ownWidget) MakeScrollBar(d, SB_HORZ);

    QRect geo(cs.x, cs.y, std::max(0, cs.cx), std::max(0, cs.cy));
    if (parent && (style & WS_CHILD)) geo.translate(parent->LayerImpl()->ClientRectInWidget().topLeft());
    widget->setGeometry(geo);
    if (style & WS_DISABLED) {
        widget->setEnabled(false);
        // A disabled child takes no input: the window under it gets the mouse.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    if (d->ownWidget) widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    d->FitBackBuffer();
    d->invalid = QRegion(QRect(QPoint(0, 0), d->ClientRectInWidget().size()));
    d->eraseNeeded = true;

    const HWND self = m_hWnd;
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (IsWindow(self)) DestroyWindow();
        return FALSE;
    }
    if (!IsWindow(self)) return FALSE;
    const QRect client = d->ClientRectInWidget();
    d->lastSize = client.size();
    d->lastPos = widget->pos();
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
    if (!IsWindow(self)) return FALSE;
    SendMessage(WM_MOVE, 0, MAKELPARAM(cs.x, cs.y));
    if (!IsWindow(self)) return FALSE;
    if (style & WS_VISIBLE) {
        d->style &= ~WS_VISIBLE;
        ShowWindow(SW_SHOW);
    } else {
        widget->setVisible(false);
    }
    return IsWindow(self);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd || !m_pImpl) return FALSE;
    if (!IsUiThread()) return static_cast<BOOL>(RunOnUiThread([this]() -> LRESULT { return DestroyWindow(); }));
    Impl* d = m_pImpl.get();
    if (d->wnd != this) return d->wnd != nullptr ? d->wnd->DestroyWindow() : FALSE;  // a watcher: the owner destroys
    if (d->destroying) return FALSE;
    d->destroying = true;
    const HWND self = m_hWnd;
    if (::GetCapture() == self) ReleaseCapture();
    if (d->widget) d->widget->hide();
    AfxDispatchToChain(this, self, WM_DESTROY, 0, 0);
    for (CWnd* child : ChildWindows(this, true)) child->DestroyWindow();
    for (auto& [id, qtId] : d->timers) d->timerHost->killTimer(qtId);
    d->timers.clear();
    d->timerHost->m_ids.clear();
    d->timerHost->m_wnd = nullptr;
    d->timerHost->deleteLater();  // may be inside its own timer event
    CancelPendingSends(self);
    AfxDispatchToChain(this, self, WM_NCDESTROY, 0, 0);
    AfxDetachSubclasses(self);
    if (d->sysMenu) {
        ::DestroyMenu(d->sysMenu);
        d->sysMenu = nullptr;
    }
    uithread::UnregisterHandle(self);
    {
        std::lock_guard<std::mutex> lock(g_invalidMutex);
        g_invalidPending.erase(self);
    }
    m_hWnd = nullptr;
    std::shared_ptr<Impl> impl = std::move(m_pImpl);
    impl->screenBufferPages.reset();
    if (QWidget* w = impl->widget.data()) {
        if (impl->ownWidget) static_cast<WndWidget*>(w)->m_wnd = nullptr;
        SetWidgetHandle(w, nullptr);
        // The widget may be inside one of its own events: it goes when the loop
        // next runs, detached from its parent now.
        w->setParent(nullptr);
        w->deleteLater();
    }
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    // Destroyed while a handler of this object runs (in a nested loop of it, or the
    // handler itself closing the window): the object goes when the last returns.
    if (m_pLife && m_pLife->running > 0) {
        m_pLife->ncDestroyOwed = true;
        return TRUE;
    }
    PostNcDestroy();  // may delete this
    return TRUE;
}

// ---------------------------------------------------------------- messages

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

namespace {

// Watches a top-level widget and posts its message the first time the widget is
// painted: the message is handled after that paint has reached the screen.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget* top, HWND target, UINT message, WPARAM wParam, LPARAM lParam)
        : QObject(top), m_target(target), m_message(message), m_wParam(wParam), m_lParam(lParam) {
        top->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_posted) {
            m_posted = true;
            watched->removeEventFilter(this);
            ::PostMessage(m_target, m_message, m_wParam, m_lParam);
            deleteLater();
        }
        return false;
    }

private:
    HWND m_target;
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    bool m_posted = false;
};

}  // namespace

BOOL CWnd::PostMessageAfterPaint(UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* widget = WidgetOf(this);
    if (widget == nullptr || !IsUiThread()) return FALSE;
    new FirstPaintWatcher(widget->window(), m_hWnd, message, wParam, lParam);
    return TRUE;
}

namespace {

// Makes the pages of a buffer on a thread of its own, a piece at a time (each piece
// holds the address space's lock only briefly, so the UI thread's own mappings
// never wait long for it); the pages are made writable without anything written
// into them, so painting may go on beside it. Stops at the first piece the kernel
// refuses (the buffer gone, or a kernel without MADV_POPULATE_WRITE).
class BufferPagesMaker {
public:
    BufferPagesMaker(const void* bits, std::size_t bytes) {
        const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(bits) & ~(page - 1);
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(bits) + bytes + page - 1) & ~(page - 1);
        m_thread = std::thread([this, from, to] {
            constexpr std::uintptr_t kPiece = 128 * 1024;
            for (std::uintptr_t at = from; at < to && !m_stop.load(std::memory_order_relaxed); at += kPiece) {
                const std::size_t n = static_cast<std::size_t>(std::min(kPiece, to - at));
                if (madvise(reinterpret_cast<void*>(at), n, MADV_POPULATE_WRITE) != 0) break;
            }
        });
    }
    ~BufferPagesMaker() {
        m_stop.store(true, std::memory_order_relaxed);
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

}  // namespace

BOOL CWnd::PrepareScreenBuffer(int cx, int cy) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !d->widget || !IsUiThread() || (d->style & WS_CHILD) || !d->widget->isWindow() || cx <= 0 ||
        cy <= 0)
        return FALSE;
    QWidget* w = d->widget;
    // The buffer belongs to the native window, made now rather than when it is shown.
    (void)w->winId();
    QBackingStore* store = w->backingStore();
    if (store == nullptr) return FALSE;
    // Qt brings the buffer to the window's size before each paint: at that size it
    // is kept.
    store->resize(QSize(cx, cy));
    // The X server makes its side of the buffer when it reads the request (some
    // milliseconds under Xvfb, most of them clearing memory), and the request
    // waited in the connection's queue until the showing asked the server its first
    // question, which then waited for it. Sent now, it is made while the window is
    // built.
    if (auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* c = x11->connection()) xcb_flush(c);
    QPaintDevice* device = store->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return FALSE;
    const auto* image = static_cast<const QImage*>(device);
    if (image->isNull()) return FALSE;
    try {
        d->screenBufferPages =
            std::make_shared<BufferPagesMaker>(image->constBits(), static_cast<std::size_t>(image->sizeInBytes()));
    } catch (const std::system_error&) {
        // No thread to be had: the first paint makes the pages, as it did.
        return FALSE;
    }
    return TRUE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
    for (CWnd* child : ChildWindows(this)) {
        const HWND h = child->m_hWnd;
        child->SendMessage(message, wParam, lParam);
        if (bDeep && IsWindow(h)) child->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

const MSG* CWnd::GetCurrentMessage() { return t_currentMsg; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{m_hWnd, message, wParam, lParam, 0, {0, 0}};
    const MSG* previous = t_currentMsg;
    t_currentMsg = &msg;
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    t_currentMsg = previous;
    return result;
}

LRESULT CWnd::Default() {
    const MSG* m = t_currentMsg;
    return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (!OnNotify(wParam, lParam, &r)) return FALSE;
        *pResult = r;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message);
    if (e == nullptr) return FALSE;
    *pResult = e->pfn(this, wParam, lParam, nullptr);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    const HWND hCtrl = reinterpret_cast<HWND>(lParam);
    if (hCtrl != nullptr) {
        CWnd* child = FromHandle(hCtrl);
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    } else if (nCode == 1) {
        nCode = CN_COMMAND;  // accelerators come as menu commands
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (nm == nullptr) return FALSE;
    CWnd* child = FromHandle(nm->hwndFrom);
    if (child && child->OnChildNotify(WM_NOTIFY, static_cast<WPARAM>(nm->idFrom), lParam, pResult)) return TRUE;
    AFX_NOTIFY n{pResult, nm};
    return OnCmdMsg(static_cast<UINT>(nm->idFrom), static_cast<int>(MAKELONG(LOWORD(nm->code), WM_NOTIFY)), &n, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const UINT reflected = WM_REFLECT_BASE + message;
    const UINT code = message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->code : HIWORD(wParam);
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSigEnd; ++e) {
            if (e->nMessage != reflected || e->nCode != code) continue;
            LRESULT dummy = 0;
            AFX_NOTIFY n{pResult ? pResult : &dummy, reinterpret_cast<NMHDR*>(lParam)};
            const LRESULT r = e->pfn(this, wParam, lParam, message == WM_NOTIFY ? &n : nullptr);
            if (e->nSig == AfxSigReflectNotifyEx && !r) continue;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND h = pMsg->hwnd; h != nullptr;) {
        CWnd* w = FromHandle(h);
        if (w == nullptr) break;
        if (w->PreTranslateMessage(pMsg)) return TRUE;
        if (h == hWndStop || !(w->GetStyle() & WS_CHILD)) break;
        h = ::GetParent(h);
    }
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A watcher hands what it leaves to the procedure it was put in front of.
    if (m_pfnSuper != nullptr && m_hWnd != nullptr) return CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    Impl* d = m_pImpl.get();
    if (d == nullptr) return 0;
    switch (message) {
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_ERASEBKGND: {
        auto* dc = reinterpret_cast<CDC*>(wParam);
        BrushData* b = gdi::ResolveBrush(d->cls.hbrBackground);
        if (dc == nullptr || b == nullptr) return 0;
        CRect box;
        dc->GetClipBox(&box);
        dc->FillRect(&box, CBrush::FromHandle(d->cls.hbrBackground));
        return 1;
    }
    case WM_PAINT: {
        CPaintDC dc(this);  // validates, erasing first when asked to
        return 0;
    }
    case WM_SETTEXT:
        d->text = lParam ? reinterpret_cast<LPCTSTR>(lParam) : "";
        if (d->widget && d->widget->isWindow()) d->widget->setWindowTitle(QString::fromUtf8(gbk::ToUtf8(d->text)));
        return TRUE;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<char*>(lParam);
        if (buf == nullptr || wParam == 0) return 0;
        const std::size_t n = gbk::CutLength(d->text, wParam - 1);
        d->text.copy(buf, n);
        buf[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(d->text.size());
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) Invalidate();
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETREDRAW:
        d->redraw = wParam != 0;
        if (d->widget) d->widget->setUpdatesEnabled(d->redraw);
        return 0;
    case WM_SETCURSOR: {
        if ((d->style & WS_CHILD) && GetParent() && GetParent()->SendMessage(WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (static_cast<int>(LOWORD(lParam)) != HTCLIENT) return FALSE;
        CWnd* under = FromHandle(reinterpret_cast<HWND>(wParam));
        if (under == nullptr) under = this;
        if (QWidget* w = WidgetOf(under)) w->setCursor(gdi::ToQCursor(under->LayerImpl()->cls.hCursor));
        return TRUE;
    }
    case WM_MOUSEWHEEL:
        // Unhandled wheel turns go up to the parent, as on the original.
        if ((d->style & WS_CHILD) && GetParent()) return GetParent()->SendMessage(message, wParam, lParam);
        return 0;
    case WM_CONTEXTMENU:
        if ((d->style & WS_CHILD) && GetParent()) GetParent()->SendMessage(message, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        // The context-menu request follows the button release, as on the original.
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        ClientToScreen(&pt);
        SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_SETICON: {
        HICON& slot = wParam == ICON_BIG ? d->iconBig : d->iconSmall;
        const HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        ApplyWindowIcon(d);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
        if (wParam == ICON_BIG) return reinterpret_cast<LRESULT>(d->iconBig);
        return reinterpret_cast<LRESULT>(d->iconSmall);
    case WM_NCHITTEST: {
        if (!d->ownFrame || !d->widget) return HTCLIENT;
        return OwnFrameHitTest(d, d->widget->mapFromGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))));
    }
    case WM_NCLBUTTONDOWN: {
        const int hit = static_cast<int>(wParam);
        const bool sizing = hit >= HTLEFT && hit <= HTBOTTOMRIGHT && (d->style & WS_THICKFRAME);
        if ((sizing || hit == HTCAPTION) && d->widget && d->ncTrack == 0) {
            d->ncTrack = hit;
            d->ncTrackStart = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            d->ncTrackGeometry = d->widget->geometry();
            SendMessage(WM_ENTERSIZEMOVE);
            if (IsWindow(m_hWnd)) SetCapture();
        } else if (hit == HTCLOSE) {
            d->ncPressed = HTCLOSE;
        }
        return 0;
    }
    case WM_NCLBUTTONUP: {
        const bool close = d->ncPressed == HTCLOSE && static_cast<int>(wParam) == HTCLOSE;
        d->ncPressed = 0;
        if (close) SendMessage(WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    }
    case WM_NCRBUTTONUP:
        // A right click on a caption the layer draws opens the window menu there.
        if (static_cast<int>(wParam) == HTCAPTION) ShowSystemMenu(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Shift+F10 asks for the context menu of the window with the focus, and so
        // does the menu key when it is let go; lParam -1 says the keyboard asked,
        // so the window places the menu itself (at its focused item).
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0)
            SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), -1);
        CloseOnAltF4(this, message, wParam, lParam);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_APPS) SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), -1);
        return 0;
    case WM_SYSCHAR:
        // Alt+Space opens the window menu of the top-level window.
        if (wParam == ' ') {
            CWnd* top = (d->style & WS_CHILD) ? GetTopLevelParent() : this;
            if (top != nullptr) top->SendMessage(WM_SYSCOMMAND, SC_KEYMENU, ' ');
        }
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(WM_CLOSE); return 0;
        case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(SW_RESTORE); return 0;
        case SC_KEYMENU:
            if (lParam == ' ') ShowSystemMenu(CPoint(-1, -1));
            return 0;
        default: return 0;  // moving and sizing from the keyboard are not offered
        }
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: {
        if (auto* dc = reinterpret_cast<CDC*>(wParam)) {
            dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
            dc->SetBkColor(GetSysColor(message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                                                                                                   : COLOR_BTNFACE));
        }
        return reinterpret_cast<LRESULT>(GetSysColorBrush(
            message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    default: return 0;
    }
}

// ---------------------------------------------------------------- default handlers

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }

// ---------------------------------------------------------------- timers

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*) {
    if (!m_hWnd) return 0;
    if (!IsUiThread())
        return static_cast<UINT_PTR>(RunOnUiThread([&]() -> LRESULT { return SetTimer(nIDEvent, nElapse); }));
    Impl* d = m_pImpl.get();
    KillTimer(nIDEvent);
    const int ms = std::max<int>(kMinTimerMs, static_cast<int>(std::min<UINT>(nElapse, 0x7FFFFFFF)));
    const int qtId = d->timerHost->startTimer(ms, Qt::PreciseTimer);
    if (qtId == 0) {
        CLog::LogString(0, "CWnd::SetTimer the timer could not be started");
        return 0;
    }
    d->timers[nIDEvent] = qtId;
    d->timerHost->m_ids[qtId] = nIDEvent;
    return nIDEvent ? nIDEvent : 1;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    if (!m_hWnd) return FALSE;
    if (!IsUiThread()) return static_cast<BOOL>(RunOnUiThread([&]() -> LRESULT { return KillTimer(nIDEvent); }));
    Impl* d = m_pImpl.get();
    auto it = d->timers.find(nIDEvent);
    if (it == d->timers.end()) return FALSE;
    d->timerHost->killTimer(it->second);
    d->timerHost->m_ids.erase(it->second);
    d->timers.erase(it);
    return TRUE;
}

// ---------------------------------------------------------------- state

namespace {

// The top-level window that owns the window w: the owner it was given (a dialog's
// parent window, or that window's top-level window), else its Qt parent's window.
QWidget* OwnerWindow(QWidget* w) {
    if (CWnd* c = WndFromWidget(w))
        if (CWnd* o = c->GetWindow(GW_OWNER))
            if (QWidget* ow = WidgetOf(o)) return ow->window();
    return w->parentWidget() != nullptr ? w->parentWidget()->window() : nullptr;
}

// Raises a top-level window and then the shown windows it owns over it (theirs over
// them), as the system keeps owned windows above their owner whatever brings the
// owner to the front: without a window manager nothing else would, and a dialog
// running over the main window would go under it, out of the user's reach.
void RaiseWithOwned(QWidget* top, int depth = 0) {
    top->raise();
    if (depth > 8) return;  // an owner loop would otherwise never end
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != top && w->isVisible() && w->windowType() != Qt::Popup && OwnerWindow(w) == top)
            RaiseWithOwned(w, depth + 1);
}

CWnd* InnermostModalWindow();

// Whether w is the window top or a window it owns, directly or further down.
bool OwnedBy(QWidget* w, QWidget* top) {
    for (int depth = 0; w != nullptr && depth < 10; w = OwnerWindow(w), ++depth)
        if (w == top) return true;
    return false;
}

// The window of the innermost modal loop that runs, if any.
QWidget* RunningModalWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        if (CWnd* w = InnermostModalWindow()) modal = WidgetOf(w);
    return modal != nullptr ? modal->window() : nullptr;
}

// The modal window that runs over top (owned by it, directly or further down), if any.
QWidget* ModalOver(QWidget* top) {
    QWidget* modal = RunningModalWindow();
    return modal != nullptr && modal != top && OwnedBy(modal, top) ? modal : nullptr;
}

// The modal window that must stay over w: while a modal loop runs, a window outside
// it (neither the modal window nor one it owns, nor a modal window itself about to
// run its loop) that shows or is brought to the front stays under it, and leaves it
// the keys, as window managers keep a modal dialog over its program: without one, a
// page that pops up would cover the dialog the user is answering.
QWidget* ModalToKeepOver(QWidget* w) {
    QWidget* modal = RunningModalWindow();
    if (modal == nullptr || w == nullptr || w->isModal() || OwnedBy(w, modal)) return nullptr;
    if (auto* dlg = dynamic_cast<CDialog*>(WndFromWidget(w)); dlg != nullptr && dlg->IsModalDialog()) return nullptr;
    return modal;
}

}  // namespace

BOOL CWnd::ShowWindow(int nCmdShow) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !d->widget) return FALSE;
    const BOOL wasVisible = (d->style & WS_VISIBLE) ? TRUE : FALSE;
    const bool show = nCmdShow != SW_HIDE;
    if (show != static_cast<bool>(wasVisible)) {
        SendMessage(WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!m_hWnd) return wasVisible;
    }
    if (show) d->style |= WS_VISIBLE;
    else d->style &= ~WS_VISIBLE;
    QWidget* w = d->widget;
    switch (nCmdShow) {
    case SW_HIDE: {
        const bool hadKeys = w->isWindow() && w->isActiveWindow();
        w->hide();
        DropPicturesOfHidden(w);
        // A top-level window that hides with the keyboard hands it to its owner, as
        // the system does; without a window manager nobody else would, and the keys
        // went nowhere until the user clicked a window.
        CWnd* owner = hadKeys ? GetOwner() : nullptr;
        if (owner != nullptr && owner->GetSafeHwnd() != nullptr) owner = owner->GetTopLevelParent();
        if (owner != nullptr && owner != this && owner->GetSafeHwnd() != nullptr && owner->IsWindowVisible()) {
            QWidget* top = owner->m_pImpl->widget ? owner->m_pImpl->widget->window() : nullptr;
            if (top != nullptr && top->isVisible()) {
                QWidget* modal = top->isEnabled() && owner->IsWindowEnabled() ? ModalToKeepOver(top) : ModalOver(top);
                (modal != nullptr && modal != w ? modal : top)->activateWindow();
            }
        }
        break;
    }
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: w->showMinimized(); break;
    case SW_RESTORE: w->showNormal(); break;
    case SW_SHOWNA: case SW_SHOWNOACTIVATE:
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        break;
    default: w->show(); break;
    }
    if (show && !wasVisible && w->isWindow())
        if (QWidget* modal = ModalToKeepOver(w)) RaiseWithOwned(modal);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    const Impl* d = m_pImpl.get();
    if (!m_hWnd || !d) return FALSE;
    for (const CWnd* w = this; w != nullptr; w = w->GetParent()) {
        if (!(w->GetStyle() & WS_VISIBLE)) return FALSE;
        if (!(w->GetStyle() & WS_CHILD)) break;
    }
    return TRUE;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d) return FALSE;
    const BOOL wasDisabled = (d->style & WS_DISABLED) ? TRUE : FALSE;
    if (bEnable) d->style &= ~WS_DISABLED;
    else d->style |= WS_DISABLED;
    if (d->widget) {
        d->widget->setEnabled(bEnable != FALSE);
        if (d->style & WS_CHILD) d->widget->setAttribute(Qt::WA_TransparentForMouseEvents, !bEnable);
    }
    if (wasDisabled == (bEnable ? TRUE : FALSE)) SendMessage(WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && m_pImpl && !(m_pImpl->style & WS_DISABLED); }

BOOL CWnd::IsIconic() const { return m_hWnd && m_pImpl->widget && m_pImpl->widget->isMinimized(); }
BOOL CWnd::IsZoomed() const { return m_hWnd && m_pImpl->widget && m_pImpl->widget->isMaximized(); }

DWORD CWnd::GetStyle() const { return m_pImpl ? m_pImpl->style : 0; }
DWORD CWnd::GetExStyle() const { return m_pImpl ? m_pImpl->exStyle : 0; }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d) return FALSE;
    const DWORD before = d->style;
    const DWORD after = (before & ~dwRemove) | dwAdd;
    if (after == before) return FALSE;
    d->style = after;
    if ((before ^ after) & WS_DISABLED) {
        d->style = before;
        EnableWindow(!(after & WS_DISABLED));
    }
    if ((before ^ after) & WS_VISIBLE) {
        d->style = (d->style & ~WS_VISIBLE) | (before & WS_VISIBLE);
        ShowWindow((after & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
    }
    if ((before ^ after) & WS_BORDER) {
        d->FitBackBuffer();
        Invalidate();
    }
    if (d->ownFrame && d->widget) d->widget->update();  // the caption shows the close box by the style
    // Controls whose behaviour hangs on their styles learn of the change, as on the original.
    STYLESTRUCT ss{before, d->style};
    SendMessage(WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE), reinterpret_cast<LPARAM>(&ss));
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d) return FALSE;
    const DWORD after = (d->exStyle & ~dwRemove) | dwAdd;
    if (after == d->exStyle) return FALSE;
    d->exStyle = after;
    d->FitBackBuffer();
    d->LayoutScrollBars();
    Invalidate();
    return TRUE;
}

int CWnd::GetDlgCtrlID() const { return m_pImpl ? m_pImpl->id : 0; }

int CWnd::SetDlgCtrlID(int nID) {
    if (!m_pImpl) return 0;
    const int old = m_pImpl->id;
    m_pImpl->id = nID;
    return old;
}

// ---------------------------------------------------------------- geometry

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    SetWindowPos(nullptr, x, y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
    if (r) MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !d->widget) return FALSE;
    if (!IsUiThread()) {
        return static_cast<BOOL>(RunOnUiThread(
            [&]() -> LRESULT { return SetWindowPos(pWndInsertAfter, x, y, cx, cy, nFlags); }));
    }
    QWidget* w = d->widget;
    QPoint offset;
    if ((d->style & WS_CHILD) && GetParent()) offset = GetParent()->LayerImpl()->ClientRectInWidget().topLeft();
    QRect geo = w->geometry();
    if (!(nFlags & SWP_NOMOVE)) geo.moveTopLeft(QPoint(x, y) + offset);
    if (!(nFlags & SWP_NOSIZE)) geo.setSize(QSize(std::max(0, cx), std::max(0, cy)));
    if (geo != w->geometry()) w->setGeometry(geo);
    if (!(nFlags & SWP_NOZORDER)) {
        const HWND after = pWndInsertAfter ? pWndInsertAfter->m_hWnd : HWND_TOP;
        if (pWndInsertAfter == nullptr || after == HWND_TOP || after == HWND_TOPMOST) w->raise();
        else if (after == HWND_BOTTOM) w->lower();
        else if (QWidget* other = WidgetOf(pWndInsertAfter)) w->stackUnder(other);
    }
    if (nFlags & SWP_SHOWWINDOW) ShowWindow((nFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (nFlags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    if (nFlags & SWP_FRAMECHANGED) {
        d->FitBackBuffer();
        d->LayoutScrollBars();
        Invalidate();
    }
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    const Impl* d = m_pImpl.get();
    if (!lpRect) return;
    if (!m_hWnd || !d || !d->widget) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    const QPoint tl = d->widget->mapToGlobal(QPoint(0, 0));
    *lpRect = RECT{tl.x(), tl.y(), tl.x() + d->widget->width(), tl.y() + d->widget->height()};
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    if (!lpRect) return;
    const Impl* d = m_pImpl.get();
    if (!m_hWnd || !d) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    const QRect r = d->ClientRectInWidget();
    *lpRect = RECT{0, 0, r.width(), r.height()};
}

void CWnd::ClientToScreen(LPPOINT p) const {
    const Impl* d = m_pImpl.get();
    if (!p || !d || !d->widget) return;
    const QPoint g = d->widget->mapToGlobal(d->ClientRectInWidget().topLeft() + QPoint(p->x, p->y));
    p->x = g.x();
    p->y = g.y();
}

void CWnd::ClientToScreen(LPRECT r) const {
    if (!r) return;
    POINT tl{r->left, r->top}, br{r->right, r->bottom};
    ClientToScreen(&tl);
    ClientToScreen(&br);
    *r = RECT{tl.x, tl.y, br.x, br.y};
}

void CWnd::ScreenToClient(LPPOINT p) const {
    const Impl* d = m_pImpl.get();
    if (!p || !d || !d->widget) return;
    const QPoint l = d->widget->mapFromGlobal(QPoint(p->x, p->y)) - d->ClientRectInWidget().topLeft();
    p->x = l.x();
    p->y = l.y();
}

void CWnd::ScreenToClient(LPRECT r) const {
    if (!r) return;
    POINT tl{r->left, r->top}, br{r->right, r->bottom};
    ScreenToClient(&tl);
    ScreenToClient(&br);
    *r = RECT{tl.x, tl.y, br.x, br.y};
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    for (UINT i = 0; i < nCount; ++i) {
        ClientToScreen(&lpPoint[i]);
        if (pwndTo) pwndTo->ScreenToClient(&lpPoint[i]);
    }
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
    MapWindowPoints(pwndTo, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    CRect mine, around;
    GetWindowRect(&mine);
    CWnd* ref = pAlternateOwner ? pAlternateOwner : (GetStyle() & WS_CHILD ? GetParent() : GetOwner());
    if (ref) ref->GetWindowRect(&around);
    else SystemParametersInfo(SPI_GETWORKAREA, 0, &around, 0);
    int x = around.left + (around.Width() - mine.Width()) / 2;
    int y = around.top + (around.Height() - mine.Height()) / 2;
    if (GetStyle() & WS_CHILD) {
        CPoint p(x, y);
        GetParent()->ScreenToClient(&p);
        x = p.x, y = p.y;
    }
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- painting

void CWnd::Invalidate(BOOL bErase) { InvalidateRect(nullptr, bErase); }

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    if (!IsUiThread()) {
        const HWND h = m_hWnd;
        if (!IsWindow(h)) return;
        const QRegion r = lpRect ? QRegion(ToQRect(*lpRect)) : QRegion(QRect(-0x4000, -0x4000, 0x8000, 0x8000));
        bool schedule = false;
        {
            std::lock_guard<std::mutex> lock(g_invalidMutex);
            auto& e = g_invalidPending[h];
            e.first += r;
            e.second = e.second || bErase;
            schedule = !g_invalidScheduled;
            g_invalidScheduled = true;
        }
        if (schedule)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { FlushInvalidations(); }, Qt::QueuedConnection);
        return;
    }
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !d->widget) return;
    const QRect client(QPoint(0, 0), d->ClientRectInWidget().size());
    const QRect r = lpRect ? ToQRect(*lpRect).intersected(client) : client;
    if (r.isEmpty()) return;
    d->invalid += r;
    if (bErase) d->eraseNeeded = true;
    d->RequestUpdate(r);
}

void CWnd::Impl::RequestUpdate(const QRect& r) {
    if (paintPaceMs <= 0) {
        widget->update(r.translated(ClientRectInWidget().topLeft()));
        return;
    }
    pacedPending += r;
    const auto now = std::chrono::steady_clock::now();
    const auto pace = std::chrono::milliseconds(paintPaceMs);
    // For a pace after the user's input, no pacing: a click shows its answer at once.
    const bool input = now - IdlePacer::LastInput() < pace;
    if (paintPaceTimer && paintPaceTimer->isActive() && !input) return;
    if (input || now - lastPacedUpdate >= pace) {
        if (paintPaceTimer) paintPaceTimer->stop();
        lastPacedUpdate = now;
        FlushPacedUpdate();
        return;
    }
    if (!paintPaceTimer) {
        paintPaceTimer = new QTimer(widget);
        paintPaceTimer->setSingleShot(true);
        const HWND self = wnd ? wnd->m_hWnd : nullptr;
        QObject::connect(paintPaceTimer, &QTimer::timeout, paintPaceTimer, [self] {
            CWnd* w = IsWindow(self) ? CWnd::FromHandle(self) : nullptr;
            Impl* d = w ? w->LayerImpl() : nullptr;
            if (!d || !d->widget) return;
            d->lastPacedUpdate = std::chrono::steady_clock::now();
            d->FlushPacedUpdate();
        });
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(lastPacedUpdate + pace - now);
    paintPaceTimer->start(static_cast<int>(std::max<long long>(1, wait.count())));
}

void CWnd::Impl::FlushPacedUpdate() {
    if (pacedPending.isEmpty()) return;
    // Asked even when nothing is invalid any more: a repaint for another reason (an
    // earlier request, UpdateWindow) painted the buffer there, the screen may not
    // show it yet.
    if (widget) widget->update(pacedPending.translated(ClientRectInWidget().topLeft()));
    pacedPending = QRegion();
}

void CWnd::SetPaintPace(UINT nMilliseconds) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d) return;
    d->paintPaceMs = static_cast<int>(nMilliseconds);
    if (d->paintPaceMs == 0) {
        if (d->paintPaceTimer) d->paintPaceTimer->stop();
        d->FlushPacedUpdate();
    }
    for (CWnd* child : ChildWindows(this)) child->SetPaintPace(nMilliseconds);
}

void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) {
    if (pRgn == nullptr) {
        Invalidate(bErase);
        return;
    }
    auto* rd = gdi::As<RegionData>(pRgn->m_hObject, GdiKind::Region);
    if (!rd) return;
    for (const QRect& r : rd->region) {
        CRect rc(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        InvalidateRect(&rc, bErase);
    }
}

void CWnd::ValidateRect(LPCRECT lpRect) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d) return;
    if (lpRect) d->invalid -= ToQRect(*lpRect);
    else d->invalid = QRegion();
}

BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d) return FALSE;
    // While WM_PAINT is handled the region being repainted is the update region,
    // until the painting of the handler that began it ends.
    const QRegion& region = d->inPaint ? d->paintRegion : d->invalid;
    const QRect b = region.boundingRect();
    if (lpRect) *lpRect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return !region.isEmpty();
}

void CWnd::UpdateWindow() {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !d->widget || !IsWindowVisible()) return;
    // A window whose picture was let go is painted whole when it is next seen; while
    // its children cover all of it, nothing of it is.
    const bool whole = !d->back && d->paintWholeWhenDrawn;
    if (whole ? d->CoveredByChildren() : d->invalid.isEmpty()) return;
    // Nor is anything of a window never drawn yet while they cover it (the main window
    // under its bars and window area): its picture would be let go unseen.
    if (!d->back && !whole && d->CoveredByChildren()) return;
    // WM_PAINT now, as the original sends it; the screen shows the result at the
    // widget's next repaint.
    if (!PaintInvalidRegion(this)) return;
    d->AfterPaint(false);
    d->widget->update(d->ClientRectInWidget());
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
    if (!m_hWnd) return FALSE;
    if (flags & RDW_INVALIDATE) {
        if (prgnUpdate) InvalidateRgn(prgnUpdate, (flags & RDW_ERASE) != 0);
        else InvalidateRect(lpRectUpdate, (flags & RDW_ERASE) != 0);
        if (flags & RDW_ALLCHILDREN) {
            for (CWnd* c : ChildWindows(this)) c->RedrawWindow(nullptr, nullptr, flags & ~RDW_UPDATENOW);
        }
    }
    if (flags & RDW_VALIDATE) ValidateRect(lpRectUpdate);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        UpdateWindow();
        if (flags & RDW_ALLCHILDREN)
            for (CWnd* c : ChildWindows(this)) c->UpdateWindow();
    }
    return TRUE;
}

void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, bRedraw, 0); }

CDC* CWnd::GetDC() {
    if (!m_hWnd || !m_pImpl) return nullptr;
    auto* dc = new CDC;
    dc->AttachToWindow(this, false);
    return dc;
}

CDC* CWnd::GetWindowDC() { return GetDC(); }

int CWnd::ReleaseDC(CDC* pDC) {
    if (pDC == nullptr) return 0;
    delete pDC;  // a window DC asks for the repaint that shows what it drew
    return 1;
}

// ---------------------------------------------------------------- text and font

void CWnd::SetWindowText(LPCTSTR lpszString) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString)); }

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    if (nMaxCount <= 0) return 0;
    return static_cast<int>(SendMessage(WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpszStringBuf)));
}

void CWnd::GetWindowText(std::string& rString) const {
    const int n = GetWindowTextLength();
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    const int got = GetWindowText(s.data(), n + 1);
    s.resize(static_cast<std::size_t>(std::max(0, got)));
    rString = s;
}

std::string CWnd::GetWindowText() const {
    std::string s;
    GetWindowText(s);
    return s;
}

int CWnd::GetWindowTextLength() const { return static_cast<int>(SendMessage(WM_GETTEXTLENGTH)); }

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

// ---------------------------------------------------------------- focus, capture

CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (m_hWnd && m_pImpl->widget) m_pImpl->widget->setFocus(Qt::OtherFocusReason);
    return old;
}

CWnd* CWnd::GetFocus() { return WndFromWidget(QApplication::focusWidget()); }

CWnd* CWnd::SetCapture() {
    CWnd* old = GetCapture();
    if (!m_hWnd || !m_pImpl->widget || old == this) return old;
    if (old) ReleaseCapture();
    m_pImpl->widget->grabMouse();
    return old;
}

CWnd* CWnd::GetCapture() { return WndFromWidget(QWidget::mouseGrabber()); }

CWnd* CWnd::GetActiveWindow() { return WndFromWidget(QApplication::activeWindow()); }

CWnd* CWnd::SetActiveWindow() {
    CWnd* old = GetActiveWindow();
    if (m_hWnd && m_pImpl->widget) m_pImpl->widget->activateWindow();
    return old;
}

BOOL CWnd::SetForegroundWindow() {
    if (!m_hWnd || !m_pImpl->widget) return FALSE;
    QWidget* top = m_pImpl->widget->window();
    RaiseWithOwned(top);
    // A window disabled under a modal one hands the activation to it, as a click on
    // it would, and a window outside a running modal loop leaves it the keys: they go
    // where the user can answer them.
    CWnd* topWnd = WndFromWidget(top);
    const bool disabled = (topWnd != nullptr && !topWnd->IsWindowEnabled()) || !top->isEnabled();
    QWidget* modal = disabled ? ModalOver(top) : ModalToKeepOver(top);
    if (modal != nullptr) {
        RaiseWithOwned(modal);
        modal->activateWindow();
    } else {
        top->activateWindow();
    }
    return TRUE;
}

void CWnd::BringWindowToTop() {
    if (!m_hWnd || !m_pImpl->widget) return;
    QWidget* w = m_pImpl->widget;
    if (!w->isWindow()) {
        w->raise();
        return;
    }
    RaiseWithOwned(w);
    // A modal window running over w (owned by it or not) comes on top again.
    if (QWidget* modal = ModalToKeepOver(w)) RaiseWithOwned(modal);
}

namespace {
std::atomic<UINT> g_mouseButtons{0};
}  // namespace

void NoteMouseButtons(UINT mk) { g_mouseButtons = mk & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON); }

short GetAsyncKeyState(int vKey) {
    bool down = false;
    switch (vKey) {
    case VK_LBUTTON: down = g_mouseButtons & MK_LBUTTON; break;
    case VK_RBUTTON: down = g_mouseButtons & MK_RBUTTON; break;
    case VK_MBUTTON: down = g_mouseButtons & MK_MBUTTON; break;
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: {
        if (!IsUiThread()) return 0;  // Qt answers keyboard state on its own thread only
        const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        down = vKey == VK_SHIFT ? (m & Qt::ShiftModifier) : vKey == VK_CONTROL ? (m & Qt::ControlModifier) : (m & Qt::AltModifier);
        break;
    }
    default: return 0;
    }
    return down ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int nVirtKey) {
    // The state as of the input being handled, not as the keyboard is now: a
    // Shift+F10 typed quickly has Shift up again before its F10 is dispatched.
    if ((nVirtKey == VK_SHIFT || nVirtKey == VK_CONTROL || nVirtKey == VK_MENU) && IsUiThread()) {
        const Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
        const bool down = nVirtKey == VK_SHIFT     ? (m & Qt::ShiftModifier)
                          : nVirtKey == VK_CONTROL ? (m & Qt::ControlModifier)
                                                   : (m & Qt::AltModifier);
        return down ? static_cast<short>(0x8000) : 0;
    }
    return GetAsyncKeyState(nVirtKey);
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* t) {
    if (t == nullptr || t->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
    CWnd* w = CWnd::FromHandle(t->hwndTrack);
    if (w == nullptr) return FALSE;
    CWnd::Impl* d = w->LayerImpl();
    const DWORD kinds = t->dwFlags & (TME_HOVER | TME_LEAVE);
    if (t->dwFlags & TME_CANCEL) {
        d->trackFlags &= ~kinds;
    } else {
        d->trackFlags |= kinds;
        if (kinds & TME_HOVER) d->hoverMs = t->dwHoverTime == HOVER_DEFAULT ? 400 : static_cast<int>(std::max<DWORD>(1, t->dwHoverTime));
    }
    if (!d->hoverTimer) {
        d->hoverTimer = new QTimer(d->widget);
        d->hoverTimer->setSingleShot(true);
        const HWND h = w->m_hWnd;
        QObject::connect(d->hoverTimer, &QTimer::timeout, [h] {
            CWnd* target = CWnd::FromHandle(h);
            if (!target || !(target->LayerImpl()->trackFlags & TME_HOVER)) return;
            CWnd::Impl* td = target->LayerImpl();
            td->trackFlags &= ~TME_HOVER;
            target->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(td->lastMouse.x(), td->lastMouse.y()));
        });
    }
    if (d->trackFlags & TME_HOVER) d->hoverTimer->start(d->hoverMs);
    else d->hoverTimer->stop();
    return TRUE;
}

BOOL ReleaseCapture() {
    QWidget* grabber = QWidget::mouseGrabber();
    if (!grabber) return TRUE;
    CWnd* loser = WndFromWidget(grabber);
    grabber->releaseMouse();
    if (loser) loser->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return CWnd::GetCapture() ? CWnd::GetCapture()->m_hWnd : nullptr; }
HWND GetFocus() { return CWnd::GetFocus() ? CWnd::GetFocus()->m_hWnd : nullptr; }

HWND SetFocus(HWND hWnd) {
    CWnd* w = CWnd::FromHandle(hWnd);
    CWnd* old = w ? w->SetFocus() : CWnd::GetFocus();
    return old ? old->m_hWnd : nullptr;
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
    CWnd* p = CWnd::FromHandle(hWndParent);
    return p ? p->IsChild(CWnd::FromHandle(hWnd)) : FALSE;
}

int GetClassName(HWND hWnd, LPTSTR lpClassName, int nMaxCount) {
    CWnd* w = CWnd::FromHandle(hWnd);
    if (w == nullptr || lpClassName == nullptr || nMaxCount <= 0) return 0;
    const std::string& name = w->LayerImpl()->className;
    const int n = std::min<int>(nMaxCount - 1, static_cast<int>(name.size()));
    std::memcpy(lpClassName, name.data(), static_cast<std::size_t>(n));
    lpClassName[n] = '\0';
    return n;
}

HWND GetParent(HWND hWnd) {
    CWnd* w = CWnd::FromHandle(hWnd);
    CWnd* p = w ? w->GetParent() : nullptr;
    return p ? p->m_hWnd : nullptr;
}

BOOL InvalidateRect(HWND hWnd, LPCRECT lpRect, BOOL bErase) {
    if (!IsWindow(hWnd)) return FALSE;
    if (IsUiThread()) {
        CWnd::FromHandle(hWnd)->InvalidateRect(lpRect, bErase);
        return TRUE;
    }
    // Other threads never touch the object: the request is queued by handle.
    const QRegion r = lpRect ? QRegion(ToQRect(*lpRect)) : QRegion(QRect(-0x4000, -0x4000, 0x8000, 0x8000));
    bool schedule = false;
    {
        std::lock_guard<std::mutex> lock(g_invalidMutex);
        auto& e = g_invalidPending[hWnd];
        e.first += r;
        e.second = e.second || bErase;
        schedule = !g_invalidScheduled;
        g_invalidScheduled = true;
    }
    if (schedule) QMetaObject::invokeMethod(QCoreApplication::instance(), [] { FlushInvalidations(); }, Qt::QueuedConnection);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) return FALSE;
    const QPoint p = QCursor::pos();
    lpPoint->x = p.x();
    lpPoint->y = p.y();
    return TRUE;
}

HCURSOR SetCursor(HCURSOR hCursor) {
    static HCURSOR current = nullptr;
    HCURSOR old = current;
    current = hCursor;
    if (QWidget* w = QApplication::widgetAt(QCursor::pos())) w->setCursor(gdi::ToQCursor(hCursor));
    return old;
}

// ---------------------------------------------------------------- relations

CWnd* CWnd::GetParent() const {
    const Impl* d = m_pImpl.get();
    if (!m_hWnd || !d) return nullptr;
    if (!(d->style & WS_CHILD)) return FromHandle(d->owner);
    return d->widget ? WndFromWidget(d->widget->parentWidget()) : nullptr;
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !d->widget) return nullptr;
    CWnd* old = GetParent();
    QWidget* pw = WidgetOf(pWndNewParent);
    const bool visible = d->widget->isVisibleTo(d->widget->parentWidget());
    const QPoint pos = d->widget->pos();
    d->widget->setParent(pw, (d->style & WS_CHILD) ? Qt::Widget : d->widget->windowFlags());
    d->widget->move(pos);
    if (!(d->style & WS_CHILD)) d->owner = pWndNewParent ? pWndNewParent->m_hWnd : nullptr;
    d->widget->setVisible(visible || (d->style & WS_VISIBLE));
    return old;
}

CWnd* CWnd::GetOwner() const {
    const Impl* d = m_pImpl.get();
    if (!d) return nullptr;
    if (CWnd* o = FromHandle(d->owner)) return o;
    return GetParent();
}

void CWnd::SetOwner(CWnd* pOwnerWnd) {
    if (m_pImpl) m_pImpl->owner = pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
    const CWnd* w = this;
    while (w && (w->GetStyle() & WS_CHILD) && w->GetParent()) w = w->GetParent();
    return const_cast<CWnd*>(w);
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
    if (!m_hWnd) return nullptr;
    if (nCmd == GW_CHILD) {
        auto kids = ChildWindows(this);
        return kids.empty() ? nullptr : kids.front();
    }
    if (nCmd == GW_OWNER) return FromHandle(m_pImpl->owner);
    CWnd* parent = (GetStyle() & WS_CHILD) ? GetParent() : nullptr;
    if (!parent) return nullptr;
    auto sibs = ChildWindows(parent);
    auto it = std::find(sibs.begin(), sibs.end(), this);
    if (it == sibs.end()) return nullptr;
    switch (nCmd) {
    case GW_HWNDFIRST: return sibs.front();
    case GW_HWNDLAST: return sibs.back();
    case GW_HWNDNEXT: return (it + 1) == sibs.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == sibs.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

CWnd* CWnd::GetDlgItem(int nID) const {
    for (CWnd* c : ChildWindows(this))
        if (c->GetDlgCtrlID() == nID) return c;
    return nullptr;
}

BOOL CWnd::IsChild(const CWnd* pWnd) const {
    for (const CWnd* w = pWnd; w != nullptr && (w->GetStyle() & WS_CHILD); w = w->GetParent()) {
        if (w->GetParent() == this) return TRUE;
    }
    return FALSE;
}

CWnd* CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        CWnd* w = WndOfWidget(top);
        if (!w || (w->GetStyle() & WS_CHILD)) continue;
        if (lpszClassName && gbk::CompareNoCase(w->LayerImpl()->className, lpszClassName) != 0) continue;
        if (lpszWindowName && w->LayerImpl()->text != lpszWindowName) continue;
        return w;
    }
    return nullptr;
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
    const CPoint p(point);
    for (CWnd* c : ChildWindows(this)) {
        CRect r;
        c->GetWindowRect(&r);
        ScreenToClient(&r);
        if (r.PtInRect(p)) return c;
    }
    CRect mine;
    GetClientRect(&mine);
    return mine.PtInRect(p) ? const_cast<CWnd*>(this) : nullptr;
}

CWnd* CWnd::WindowFromPoint(POINT point) { return WndFromWidget(QApplication::widgetAt(point.x, point.y)); }

// ---------------------------------------------------------------- properties

BOOL CWnd::SetProp(LPCTSTR lpString, std::intptr_t hData) {
    if (!m_hWnd || !lpString) return FALSE;
    m_pImpl->props[gbk::ToUpper(lpString)] = hData;
    return TRUE;
}

std::intptr_t CWnd::GetProp(LPCTSTR lpString) const {
    if (!m_hWnd || !lpString) return 0;
    auto it = m_pImpl->props.find(gbk::ToUpper(lpString));
    return it == m_pImpl->props.end() ? 0 : it->second;
}

std::intptr_t CWnd::RemoveProp(LPCTSTR lpString) {
    if (!m_hWnd || !lpString) return 0;
    auto it = m_pImpl->props.find(gbk::ToUpper(lpString));
    if (it == m_pImpl->props.end()) return 0;
    const std::intptr_t v = it->second;
    m_pImpl->props.erase(it);
    return v;
}

// ---------------------------------------------------------------- scroll bars

namespace {

void ApplyScrollInfo(CWnd::Impl* d, int nBar) {
    QScrollBar* bar = nBar == SB_HORZ ? d->hbar : d->vbar;
    if (!bar) return;
    const SCROLLINFO& si = nBar == SB_HORZ ? d->hinfo : d->vinfo;
    const int page = static_cast<int>(si.nPage);
    const int maxPos = std::max(si.nMin, si.nMax - std::max(page, 1) + 1);
    const QSignalBlocker block(bar);
    bar->setRange(si.nMin, page > 0 ? maxPos : si.nMax);
    bar->setPageStep(std::max(page, 1));
    bar->setSingleStep(1);
    bar->setValue(si.nPos);
    // A bar with nothing to scroll is hidden, as on the original.
    const bool needed = si.nMax > si.nMin && (page == 0 || page <= si.nMax - si.nMin);
    if (bar->isVisibleTo(d->widget) != needed) {
        bar->setVisible(needed);
        d->LayoutScrollBars();
        d->FitBackBuffer();
        const QSize sz = d->ClientRectInWidget().size();
        if (sz != d->lastSize) {
            d->lastSize = sz;
            d->invalid = QRegion(QRect(QPoint(0, 0), sz));
            d->wnd->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(sz.width(), sz.height()));
        }
    }
}

}  // namespace

BOOL CWnd::SetScrollInfo(int nBar, SCROLLINFO* si, BOOL) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !si || (nBar != SB_HORZ && nBar != SB_VERT)) return FALSE;
    SCROLLINFO& cur = nBar == SB_HORZ ? d->hinfo : d->vinfo;
    if (si->fMask & SIF_RANGE) cur.nMin = si->nMin, cur.nMax = si->nMax;
    if (si->fMask & SIF_PAGE) cur.nPage = si->nPage;
    if (si->fMask & SIF_POS) cur.nPos = si->nPos;
    const int page = static_cast<int>(cur.nPage);
    const int maxPos = std::max(cur.nMin, cur.nMax - std::max(page - 1, 0));
    cur.nPos = std::clamp(cur.nPos, cur.nMin, maxPos);
    ApplyScrollInfo(d, nBar);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int nBar, SCROLLINFO* si, UINT nMask) const {
    const Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !si || (nBar != SB_HORZ && nBar != SB_VERT)) return FALSE;
    const SCROLLINFO& cur = nBar == SB_HORZ ? d->hinfo : d->vinfo;
    const QScrollBar* bar = nBar == SB_HORZ ? d->hbar : d->vbar;
    if (nMask & SIF_RANGE) si->nMin = cur.nMin, si->nMax = cur.nMax;
    if (nMask & SIF_PAGE) si->nPage = cur.nPage;
    if (nMask & SIF_POS) si->nPos = cur.nPos;
    if (nMask & SIF_TRACKPOS) si->nTrackPos = bar ? bar->sliderPosition() : cur.nPos;
    si->fMask = nMask;
    return TRUE;
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
    const int old = GetScrollPos(nBar);
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(nBar, &si, bRedraw);
    return old;
}

int CWnd::GetScrollPos(int nBar) const {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(nBar, &si, SIF_POS) ? si.nPos : 0;
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(nBar, &si, bRedraw);
}

void CWnd::GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const {
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(nBar, &si, SIF_RANGE);
    if (lpMinPos) *lpMinPos = si.nMin;
    if (lpMaxPos) *lpMaxPos = si.nMax;
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d) return;
    // As on the original, showing a bar the window was made without gives it one
    // (a grid made without WS_VSCROLL still scrolls by its bar).
    if (bShow && d->ownWidget) {
        if (nBar != SB_VERT) MakeScrollBar(d, SB_HORZ);
        if (nBar != SB_HORZ) MakeScrollBar(d, SB_VERT);
    }
    for (QScrollBar* bar : {nBar != SB_VERT ? d->hbar : nullptr, nBar != SB_HORZ ? d->vbar : nullptr}) {
        if (bar) bar->setVisible(bShow != FALSE);
    }
    d->LayoutScrollBars();
    d->FitBackBuffer();
}

// ---------------------------------------------------------------- shape and look

int CWnd::SetWindowRgn(HRGN hRgn, BOOL bRedraw) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !d->widget) return 0;
    auto* rd = gdi::As<RegionData>(hRgn, GdiKind::Region);
    if (rd) d->widget->setMask(rd->region);
    else d->widget->clearMask();
    if (hRgn) DeleteObject(hRgn);  // the window owns it now
    if (bRedraw) Invalidate();
    return 1;
}

BOOL CWnd::SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
    // One rule for both forms: a window system that cannot blend says FALSE.
    return ::SetLayeredWindowAttributes(m_hWnd, crKey, bAlpha, dwFlags);
}

BOOL CWnd::CaptureClient(CBitmap& bitmap) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !d->widget) return FALSE;
    PaintInvalidRegion(this);
    const QRect client = d->ClientRectInWidget();
    QImage img = d->widget->grab(client).toImage().convertToFormat(QImage::Format_RGB32);
    if (img.size() != client.size()) {
        // A widget that was never shown cannot be grabbed; the back buffer is what it shows.
        d->EnsureBackBuffer();
        d->back->Release();
        img = d->back->image.copy();
    }
    if (!bitmap.CreateCompatibleBitmap(nullptr, img.width(), img.height())) return FALSE;
    auto* b = gdi::As<BitmapData>(bitmap.m_hObject, GdiKind::Bitmap);
    b->surface->image = img;
    return TRUE;
}

BOOL CWnd::FlashWindow(BOOL) {
    if (!m_hWnd || !m_pImpl->widget) return FALSE;
    QApplication::alert(m_pImpl->widget->window(), 0);
    return TRUE;
}

// ---------------------------------------------------------------- modal loop

namespace {
// The windows whose modal loops run, innermost last (UI thread only).
std::vector<HWND> g_modalWindows;
}  // namespace

int CWnd::RunModalLoop(DWORD) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || !d || !IsUiThread()) return -1;
    if (d->modalEnded) {
        d->modalEnded = false;
        return d->modalResult;
    }
    const HWND self = m_hWnd;
    QEventLoop loop;
    d->modalLoop = &loop;
    g_modalWindows.push_back(self);
    loop.exec(QEventLoop::AllEvents);
    g_modalWindows.erase(std::find(g_modalWindows.begin(), g_modalWindows.end(), self));
    if (!IsWindow(self)) return -1;
    d = m_pImpl.get();
    d->modalLoop = nullptr;
    if (!d->modalEnded) return -1;  // the application is quitting
    d->modalEnded = false;
    return d->modalResult;
}

void CWnd::EndModalLoop(int nResult) {
    Impl* d = m_pImpl.get();
    if (!d) return;
    d->modalResult = nResult;
    d->modalEnded = true;
    if (d->modalLoop) d->modalLoop->exit(nResult);
}

BOOL CWnd::ContinueModal() { return m_pImpl && !m_pImpl->modalEnded && !uithread::QuitRequested(); }

namespace {

// The innermost modal window that is a shown top-level window (a bar's drag loop
// runs on the bar, a child); null when none runs.
CWnd* InnermostModalWindow() {
    for (auto it = g_modalWindows.rbegin(); it != g_modalWindows.rend(); ++it) {
        CWnd* w = CWnd::FromHandle(*it);
        if (w != nullptr && !(w->GetStyle() & WS_CHILD) && w->IsWindowVisible()) return w;
    }
    return nullptr;
}

}  // namespace

CWnd* CWnd::GetSafeOwner(CWnd* pParent) {
    // A pop-up cannot be owned by a child window: its top-level window owns it.
    if (pParent != nullptr && pParent->GetSafeHwnd() != nullptr) return pParent->GetTopLevelParent();
    if (CWnd* modal = InnermostModalWindow()) return modal;
    CWnd* main = AfxGetMainWnd();
    return main != nullptr && main->GetSafeHwnd() != nullptr ? main : nullptr;
}

bool CloseOnAltF4(CWnd* wnd, UINT message, WPARAM vk, LPARAM lParam) {
    // As the system's default handling does: a window manager takes the key before
    // the program sees it; without one the key reached the program and did nothing.
    // Posted, as the key's own handling still runs in the window that closes. A held
    // key closes once.
    if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr || message != WM_SYSKEYDOWN || vk != VK_F4 ||
        (lParam & (1 << 30)) != 0)
        return false;
    CWnd* top = (wnd->GetStyle() & WS_CHILD) ? wnd->GetTopLevelParent() : wnd;
    if (top == nullptr || top->GetSafeHwnd() == nullptr) return false;
    top->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

ModalOwnerLock::ModalOwnerLock(CWnd* owner) {
    if (owner == nullptr || owner->GetSafeHwnd() == nullptr || !owner->IsWindowEnabled()) return;
    m_hOwner = owner->GetSafeHwnd();
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && WidgetOf(owner) != nullptr && focus->window() == WidgetOf(owner)->window()) m_focus = focus;
    owner->EnableWindow(FALSE);
}

void ActivateModalWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        if (CWnd* w = InnermostModalWindow()) modal = WidgetOf(w);
    }
    // Asked again even when Qt holds it active already: without a window manager
    // the keys go to the window under the pointer until a window takes the focus.
    if (modal == nullptr) return;
    modal->window()->raise();
    modal->window()->activateWindow();
}

namespace {

// Without a window manager nobody gives a new window the keyboard: the keys go to
// the window under the pointer (often none), so Esc, Enter and the mnemonics of a
// dialog did nothing until it was clicked. A window manager would activate it at
// its mapping; the window asks for that itself each time it is shown. Qt holds a
// request made before the window is mapped until it is.
class ActivateOnShow : public QObject {
public:
    // Known by its name: without its own meta-object a typed look-up would take any child.
    static constexpr const char* kName = "orvek-activate-on-show";
    explicit ActivateOnShow(QWidget* window) : QObject(window) {
        setObjectName(kName);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = static_cast<QWidget*>(watched);
        // A window the X server maps comes on top of the others: only the focus is asked for.
        if (e->type() == QEvent::Show && w->isWindow() && !w->testAttribute(Qt::WA_ShowWithoutActivating) &&
            ModalToKeepOver(w) == nullptr)
            w->activateWindow();
        return false;
    }
};

}  // namespace

void ActivateWhenShown(QWidget* window) {
    if (window == nullptr || !window->isWindow() ||
        window->findChild<QObject*>(ActivateOnShow::kName, Qt::FindDirectChildrenOnly) != nullptr)
        return;
    new ActivateOnShow(window);
}

void ModalOwnerLock::Admit(QWidget* modal) {
    if (modal == nullptr || !modal->isWindow()) return;
    if (!modal->isEnabled()) modal->setEnabled(true);
    ActivateWhenShown(modal);
}

ModalOwnerLock::~ModalOwnerLock() {
    CWnd* owner = CWnd::FromHandle(m_hOwner);
    if (owner == nullptr) return;
    owner->EnableWindow(TRUE);
    // A Qt dialog (a message box, a file dialog) that ended with the keyboard leaves
    // it to nobody: without a window manager the keys then went nowhere, and the
    // login dialog under "用户名或密码错误!" took no typing until it was clicked. The
    // owner takes them back, as the system hands them to it.
    QWidget* top = WidgetOf(owner) != nullptr ? WidgetOf(owner)->window() : nullptr;
    // The control the user was in takes the keys back (the password field after a
    // refused login, not the user name), also when the window is activated later.
    if (m_focus != nullptr && top != nullptr && m_focus->window() == top && m_focus->isVisible() &&
        m_focus->isEnabled())
        m_focus->setFocus(Qt::ActiveWindowFocusReason);
    QWidget* active = QApplication::activeWindow();
    if (top == nullptr || !top->isVisible() || (active != nullptr && active->isVisible())) return;
    QWidget* modal = ModalToKeepOver(top);
    (modal != nullptr ? modal : top)->activateWindow();
}

// ---------------------------------------------------------------- procedure chains

namespace {

// An object that watches a window (SubclassWindow) stands in the window's chain
// as a token: an address no code can live at (the top bit set, outside user
// space), looked up here. A token whose object let go stays as a plain link to
// the procedure behind it, so procedures put in front of it later still reach
// the rest of the chain. UI thread only.
struct ChainLink {
    CWnd* obj;
    WNDPROC super;
    HWND hwnd;
};
std::map<std::uintptr_t, ChainLink> g_links;
std::uintptr_t g_nextToken = 0x8000000000000010ull;
constexpr std::uintptr_t kTokenBit = 0x8000000000000000ull;

std::uintptr_t ProcValue(WNDPROC p) { return reinterpret_cast<std::uintptr_t>(p); }

WNDPROC CurrentProc(const CWnd::Impl* d) { return d->wndProc != nullptr ? d->wndProc : &AfxWndProc; }

}  // namespace

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    return wnd != nullptr ? wnd->WindowProc(message, wParam, lParam) : 0;
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (lpPrevWndFunc == nullptr) return 0;
    const std::uintptr_t v = ProcValue(lpPrevWndFunc);
    if (v & kTokenBit) {
        auto it = g_links.find(v);
        if (it == g_links.end()) return 0;  // a link of a window that is gone: never called as code
        const ChainLink link = it->second;
        if (link.obj != nullptr && link.obj->m_hWnd == hWnd) {
            CHandlerScope scope(link.obj);
            return link.obj->WindowProc(message, wParam, lParam);
        }
        return CallWindowProc(link.super, hWnd, message, wParam, lParam);
    }
    return lpPrevWndFunc(hWnd, message, wParam, lParam);
}

LRESULT AfxDispatchToChain(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CHandlerScope scope(pWnd);
    const CWnd::Impl* d = pWnd->LayerImpl();
    if (d == nullptr || d->wndProc == nullptr) return pWnd->WindowProc(message, wParam, lParam);
    return CallWindowProc(d->wndProc, hWnd, message, wParam, lParam);
}

CWnd* AfxChainHead(HWND hWnd) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    const CWnd::Impl* d = wnd != nullptr ? wnd->LayerImpl() : nullptr;
    if (d == nullptr || d->wndProc == nullptr || !(ProcValue(d->wndProc) & kTokenBit)) return wnd;
    auto it = g_links.find(ProcValue(d->wndProc));
    if (it == g_links.end() || it->second.obj == nullptr || it->second.obj->m_hWnd != hWnd) return wnd;
    return it->second.obj;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!IsUiThread()) {
        CLog::LogString(0, "CWnd::SubclassWindow not on the UI thread");
        return FALSE;
    }
    if (m_hWnd != nullptr) {
        CLog::LogString(0, "CWnd::SubclassWindow the object already has a window");
        return FALSE;
    }
    CWnd* owner = FromHandle(hWnd);
    if (owner == nullptr || !owner->m_pImpl) {
        CLog::LogString(0, "CWnd::SubclassWindow no such window");
        return FALSE;
    }
    const std::uintptr_t token = g_nextToken;
    g_nextToken += 0x10;
    m_pfnSuper = CurrentProc(owner->m_pImpl.get());
    g_links[token] = ChainLink{this, m_pfnSuper, hWnd};
    owner->m_pImpl->wndProc = reinterpret_cast<WNDPROC>(token);
    m_pImpl = owner->m_pImpl;
    m_hWnd = hWnd;
    return TRUE;
}

void CWnd::DetachSubclass() {
    m_hWnd = nullptr;
    m_pImpl.reset();
    m_pfnSuper = nullptr;
}

HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper == nullptr || m_hWnd == nullptr) return nullptr;
    const HWND h = m_hWnd;
    Impl* d = m_pImpl.get();
    for (auto it = g_links.begin(); it != g_links.end(); ++it) {
        if (it->second.obj != this) continue;
        if (d != nullptr && ProcValue(d->wndProc) == it->first) {
            // At the front of the chain: the procedure behind takes its place.
            d->wndProc = it->second.super == &AfxWndProc ? nullptr : it->second.super;
            g_links.erase(it);
        } else {
            it->second.obj = nullptr;  // something was put in front later: stay as a plain link
        }
        break;
    }
    DetachSubclass();
    return h;
}

void AfxDetachSubclasses(HWND hWnd) {
    std::vector<CWnd*> watchers;
    for (auto it = g_links.begin(); it != g_links.end();) {
        if (it->second.hwnd == hWnd) {
            if (it->second.obj != nullptr) watchers.push_back(it->second.obj);
            it = g_links.erase(it);
        } else {
            ++it;
        }
    }
    for (CWnd* w : watchers) {
        w->DetachSubclass();
        // As for the window's own object: a watcher whose handler runs goes after it.
        if (w->m_pLife && w->m_pLife->running > 0) {
            w->m_pLife->ncDestroyOwed = true;
            continue;
        }
        w->PostNcDestroy();  // may delete the watcher
    }
}

LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    if (!IsUiThread()) {
        return static_cast<LONG_PTR>(
            RunOnUiThread([=]() -> LRESULT { return SetWindowLongPtr(hWnd, nIndex, dwNewLong); }));
    }
    CWnd* wnd = CWnd::FromHandle(hWnd);
    CWnd::Impl* d = wnd != nullptr ? wnd->LayerImpl() : nullptr;
    if (d == nullptr) {
        CLog::LogString(0, "SetWindowLongPtr no such window");
        return 0;
    }
    switch (nIndex) {
    case GWLP_WNDPROC: {
        const WNDPROC old = CurrentProc(d);
        auto proc = reinterpret_cast<WNDPROC>(dwNewLong);
        if (proc == nullptr) return 0;  // a window always has a procedure
        d->wndProc = proc == &AfxWndProc ? nullptr : proc;
        return reinterpret_cast<LONG_PTR>(old);
    }
    case GWL_STYLE: {
        const DWORD old = d->style;
        const auto now = static_cast<DWORD>(dwNewLong);
        wnd->ModifyStyle(old & ~now, now & ~old);
        return static_cast<LONG_PTR>(old);
    }
    case GWL_EXSTYLE: {
        const DWORD old = d->exStyle;
        const auto now = static_cast<DWORD>(dwNewLong);
        wnd->ModifyStyleEx(old & ~now, now & ~old);
        return static_cast<LONG_PTR>(old);
    }
    case GWLP_ID: return wnd->SetDlgCtrlID(static_cast<int>(dwNewLong));
    case GWLP_USERDATA: {
        const LONG_PTR old = d->userData;
        d->userData = dwNewLong;
        return old;
    }
    default: CLog::LogFormat(0, "SetWindowLongPtr index %d not kept", nIndex); return 0;
    }
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex) {
    if (!IsUiThread())
        return static_cast<LONG_PTR>(RunOnUiThread([=]() -> LRESULT { return GetWindowLongPtr(hWnd, nIndex); }));
    CWnd* wnd = CWnd::FromHandle(hWnd);
    const CWnd::Impl* d = wnd != nullptr ? wnd->LayerImpl() : nullptr;
    if (d == nullptr) return 0;
    switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(CurrentProc(d));
    case GWL_STYLE: return static_cast<LONG_PTR>(d->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(d->exStyle);
    case GWLP_ID: return d->id;
    case GWLP_USERDATA: return d->userData;
    default: return 0;
    }
}

// ---------------------------------------------------------------- icons and the window menu

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || d == nullptr) return nullptr;
    if (bRevert) {
        if (d->sysMenu) ::DestroyMenu(d->sysMenu);
        d->sysMenu = nullptr;
        return nullptr;
    }
    if (d->sysMenu == nullptr || !IsMenu(d->sysMenu)) {
        // The standard items, those the window's style allows.
        CMenu menu;
        menu.CreatePopupMenu();
        const DWORD style = d->style;
        if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) menu.AppendMenu(MF_STRING, SC_RESTORE, "还原(&R)");
        menu.AppendMenu(MF_STRING, SC_MOVE, "移动(&M)");
        if (style & WS_THICKFRAME) menu.AppendMenu(MF_STRING, SC_SIZE, "大小(&S)");
        if (style & WS_MINIMIZEBOX) menu.AppendMenu(MF_STRING, SC_MINIMIZE, "最小化(&N)");
        if (style & WS_MAXIMIZEBOX) menu.AppendMenu(MF_STRING, SC_MAXIMIZE, "最大化(&X)");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
        menu.SetMenuDefaultItem(SC_CLOSE);
        d->sysMenu = menu.Detach();
    }
    return CMenu::FromHandle(d->sysMenu);
}

void CWnd::ShowSystemMenu(CPoint pt) {
    Impl* d = m_pImpl.get();
    if (!m_hWnd || d == nullptr || !(d->style & WS_SYSMENU)) return;
    CMenu* menu = GetSystemMenu(FALSE);
    if (menu == nullptr) return;
    // Restore only for a minimised or maximised window; no moving or sizing of a maximised one.
    const BOOL iconic = IsIconic(), zoomed = IsZoomed();
    menu->EnableMenuItem(SC_RESTORE, (iconic || zoomed) ? MF_ENABLED : MF_GRAYED);
    menu->EnableMenuItem(SC_MOVE, zoomed ? MF_GRAYED : MF_ENABLED);
    menu->EnableMenuItem(SC_SIZE, (zoomed || iconic) ? MF_GRAYED : MF_ENABLED);
    menu->EnableMenuItem(SC_MINIMIZE, iconic ? MF_GRAYED : MF_ENABLED);
    menu->EnableMenuItem(SC_MAXIMIZE, zoomed ? MF_GRAYED : MF_ENABLED);
    if (pt.x == -1 && pt.y == -1) {
        CRect rc;
        GetWindowRect(&rc);
        pt = CPoint(rc.left, rc.top + d->ncMargins.top());
    }
    menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_SYSTEMMENU, pt.x, pt.y, this);
}

ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    const CWnd::Impl* d = wnd != nullptr ? wnd->LayerImpl() : nullptr;
    if (d == nullptr) return 0;
    switch (nIndex) {
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(d->cls.hIcon);
    case GCLP_HICONSM:
        return reinterpret_cast<ULONG_PTR>(d->cls.hIconSm != nullptr ? d->cls.hIconSm : d->cls.hIcon);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(d->cls.hCursor);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(d->cls.hbrBackground);
    case GCL_STYLE: return d->cls.style;
    default: return 0;
    }
}

HICON ExtractIcon(HINSTANCE, LPCTSTR lpszExeFileName, UINT nIconIndex) {
    if (lpszExeFileName == nullptr || *lpszExeFileName == '\0') return nullptr;
    QImageReader reader(QString::fromStdString(paths::ToFsPath(lpszExeFileName).string()), "ico");
    const int count = reader.canRead() ? reader.imageCount() : 0;
    if (nIconIndex == static_cast<UINT>(-1)) return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(count));
    if (static_cast<int>(nIconIndex) >= count || (nIconIndex > 0 && !reader.jumpToImage(static_cast<int>(nIconIndex)))) {
        CLog::LogString(0, std::string("ExtractIcon no such icon in ") + lpszExeFileName);
        return nullptr;
    }
    QImage img = reader.read();
    if (img.isNull()) {
        CLog::LogString(0, std::string("ExtractIcon cannot read ") + lpszExeFileName);
        return nullptr;
    }
    auto* icon = new IconData;
    icon->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return icon;
}

// ---------------------------------------------------------------- frames the layer draws

namespace {
int FrameThickness() { return GetSystemMetrics(SM_CXFRAME); }
int CaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION); }
}  // namespace

void AfxUseOwnFrame(CWnd* wnd) {
    CWnd::Impl* d = wnd != nullptr ? wnd->LayerImpl() : nullptr;
    if (d == nullptr || !d->widget || (d->style & WS_CHILD)) return;
    QWidget* w = d->widget;
    const bool visible = w->isVisible();
    w->setWindowFlags(w->windowFlags() | Qt::FramelessWindowHint);
    const int f = FrameThickness();
    d->ownFrame = true;
    d->ncMargins = QMargins(f, f + ((d->style & WS_CAPTION) == WS_CAPTION ? CaptionHeight() : 0), f, f);
    d->FitBackBuffer();
    const QSize client = d->ClientRectInWidget().size();
    d->lastSize = client;
    wnd->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
    wnd->Invalidate();
    if (visible) w->show();
}

QRect OwnFrameCloseBox(const CWnd::Impl* d) {
    if (!d->widget || !(d->style & WS_SYSMENU) || (d->style & WS_CAPTION) != WS_CAPTION) return QRect();
    const int f = FrameThickness(), c = CaptionHeight();
    const int w = d->widget->width();
    return QRect(w - f - c + 1, f + 2, c - 3, c - 4);
}

int OwnFrameHitTest(const CWnd::Impl* d, QPoint p) {
    if (!d->widget) return HTNOWHERE;
    const int w = d->widget->width(), h = d->widget->height();
    if (!QRect(0, 0, w, h).contains(p)) return HTNOWHERE;
    if (d->ClientRectInWidget().contains(p)) return HTCLIENT;
    const int f = FrameThickness();
    if (d->style & WS_THICKFRAME) {
        const bool left = p.x() < f, right = p.x() >= w - f, top = p.y() < f, bottom = p.y() >= h - f;
        if (left || right || top || bottom) {
            // A corner reaches along each of its edges as far as a caption is high.
            const int corner = f + CaptionHeight();
            const bool nearTop = p.y() < corner, nearBottom = p.y() >= h - corner;
            const bool nearLeft = p.x() < corner, nearRight = p.x() >= w - corner;
            if ((left && nearTop) || (top && nearLeft)) return HTTOPLEFT;
            if ((right && nearTop) || (top && nearRight)) return HTTOPRIGHT;
            if ((left && nearBottom) || (bottom && nearLeft)) return HTBOTTOMLEFT;
            if ((right && nearBottom) || (bottom && nearRight)) return HTBOTTOMRIGHT;
            return left ? HTLEFT : right ? HTRIGHT : top ? HTTOP : HTBOTTOM;
        }
    }
    if (p.y() < d->ncMargins.top() && p.y() >= f) {
        if (OwnFrameCloseBox(d).contains(p)) return HTCLOSE;
        return HTCAPTION;
    }
    return HTBORDER;
}

void OwnFrameTrack(CWnd* wnd, QPoint global) {
    CWnd::Impl* d = wnd->LayerImpl();
    if (d == nullptr || d->ncTrack == 0) return;
    const QPoint delta = global - d->ncTrackStart;
    QRect g = d->ncTrackGeometry;
    const int minW = 2 * FrameThickness() + 2 * CaptionHeight(), minH = d->ncMargins.top() + FrameThickness() + 1;
    const int hit = d->ncTrack;
    if (hit == HTCAPTION) {
        g.translate(delta);
    } else {
        if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) g.setLeft(std::min(g.left() + delta.x(), g.right() + 1 - minW));
        if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) g.setRight(std::max(g.right() + delta.x(), g.left() + minW - 1));
        if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) g.setTop(std::min(g.top() + delta.y(), g.bottom() + 1 - minH));
        if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) g.setBottom(std::max(g.bottom() + delta.y(), g.top() + minH - 1));
    }
    wnd->SetWindowPos(nullptr, g.x(), g.y(), g.width(), g.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaintOwnFrame(QPainter& p, const CWnd::Impl* d) {
    if (!d->widget) return;
    const QRect all = d->widget->rect();
    const QRect client = d->ClientRectInWidget();
    const auto color = [](int index) { return gdi::ToQColor(GetSysColor(index)); };
    QRegion frame(all);
    frame -= QRegion(client);
    p.save();
    p.setClipRegion(frame);
    p.fillRect(all, color(COLOR_BTNFACE));
    // A raised outer edge, as the classic scheme draws a sizing frame.
    const int w = all.width(), h = all.height();
    p.fillRect(0, 0, w, 1, color(COLOR_3DLIGHT));
    p.fillRect(0, 0, 1, h, color(COLOR_3DLIGHT));
    p.fillRect(1, 1, w - 2, 1, color(COLOR_BTNHIGHLIGHT));
    p.fillRect(1, 1, 1, h - 2, color(COLOR_BTNHIGHLIGHT));
    p.fillRect(0, h - 1, w, 1, color(COLOR_3DDKSHADOW));
    p.fillRect(w - 1, 0, 1, h, color(COLOR_3DDKSHADOW));
    p.fillRect(1, h - 2, w - 2, 1, color(COLOR_BTNSHADOW));
    p.fillRect(w - 2, 1, 1, h - 2, color(COLOR_BTNSHADOW));
    const int f = FrameThickness();
    if (d->ncMargins.top() > f) {
        const QRect band(f, f, w - 2 * f, d->ncMargins.top() - f - 1);
        const bool active = d->widget->isActiveWindow();
        p.fillRect(band, color(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        QFont font = p.font();
        font.setPixelSize(std::max(8, band.height() - 4));
        font.setBold(true);
        p.setFont(font);
        p.setPen(color(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        const QRect closeBox = OwnFrameCloseBox(d);
        QRect text = band.adjusted(3, 0, closeBox.isEmpty() ? -2 : -(closeBox.width() + 4), 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QString::fromUtf8(gbk::ToUtf8(d->text)));
        if (!closeBox.isEmpty()) {
            const bool down = d->ncPressed == HTCLOSE;
            p.fillRect(closeBox, color(COLOR_BTNFACE));
            p.fillRect(closeBox.left(), closeBox.top(), closeBox.width(), 1, color(down ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
            p.fillRect(closeBox.left(), closeBox.top(), 1, closeBox.height(), color(down ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
            p.fillRect(closeBox.left(), closeBox.bottom(), closeBox.width(), 1, color(down ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW));
            p.fillRect(closeBox.right(), closeBox.top(), 1, closeBox.height(), color(down ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW));
            // The cross: two diagonals, two pixels thick.
            p.setPen(QPen(color(COLOR_BTNTEXT), 1));
            const QRect x = closeBox.adjusted(3, 3, -4, -4);
            for (int k = 0; k < 2; ++k) {
                p.drawLine(x.left() + k, x.top(), x.right() + k - 1, x.bottom());
                p.drawLine(x.right() + k - 1, x.top(), x.left() + k, x.bottom());
            }
        }
    }
    p.restore();
}
