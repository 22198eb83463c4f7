#include "HtmlView.h"

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"
#include "WinApp.h"
#include "DC.h"
#include "qt/WndPrivate.h"
#include "qt/WndWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

// Qt's own setter of the process-wide share context, exported by QtGui and used by
// the web engine itself; its header is not installed.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// Set when this program switched the engine's sandbox off because it runs as root.
bool g_sandboxOffForRoot = false;

// Both must be said before the application object exists. The engine shares GL
// contexts between windows. Its sandbox cannot run as root, and there the engine
// ends the whole program at its first page (status 1, nothing shown or logged):
// as root, and only then, the sandbox is switched off, unless the caller's flags
// already do that.
//
// The engine's library, once loaded, makes the process-wide OpenGL context its
// pages share while the application object is made, whether a page ever opens or
// not: under a software renderer that is 60-120 ms and 55 MB of every start. It
// leaves a context that is already there alone, so a placeholder (made, never
// created) stands in its place until the first page puts a real one in.
QOpenGLContext* g_placeholderContext = nullptr;

const bool g_engineSetUp = [] {
    g_placeholderContext = new QOpenGLContext;
    qt_gl_set_global_share_context(g_placeholderContext);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && std::getenv("QTWEBENGINE_DISABLE_SANDBOX") == nullptr) {
        const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (flags == nullptr || std::strstr(flags, "--no-sandbox") == nullptr) {
            setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
            g_sandboxOffForRoot = true;
        }
    }
    return true;
}();

// What the engine would have made at the start, made before the first page: the
// same context, kept for the life of the application as the engine keeps its own.
void EnsureShareContext() {
    if (g_placeholderContext == nullptr || QOpenGLContext::globalShareContext() != g_placeholderContext) return;
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    // Without a GL platform (offscreen) it stays uncreated and the engine draws in
    // software, as it does when it makes the context itself.
    context->create();
    qt_gl_set_global_share_context(context);
    delete g_placeholderContext;
    g_placeholderContext = nullptr;
    qAddPostRoutine([] {
        QOpenGLContext* shared = QOpenGLContext::globalShareContext();
        qt_gl_set_global_share_context(nullptr);
        delete shared;
    });
}

// The engine ends the program when its helper process is missing: it is looked
// for where the engine itself looks, before the first page is made.
bool EngineProcessFound() {
    QString path = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!path.isEmpty()) return QFileInfo(path).isExecutable();
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
                                  QCoreApplication::applicationDirPath()}) {
        if (QFileInfo(folder + "/QtWebEngineProcess").isExecutable()) return true;
    }
    return false;
}

// Said once, at the first page, so the log tells why the engine runs without it.
void LogEngineStartOnce() {
    static const bool logged = [] {
        if (g_sandboxOffForRoot)
            CLog::LogString(0, "CHtmlView the program runs as root: the web engine's sandbox is switched off");
        return true;
    }();
    (void)logged;
}

// Stands over the page's window when there is no page to show, with the reason.
class EngineNotice : public QLabel {
public:
    EngineNotice(QWidget* host, const QString& text) : QLabel(text, host) {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setAutoFillBackground(true);
        host->installEventFilter(this);
        setGeometry(host->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
};

QString Q(const std::string& gbkText) { return QString::fromUtf8(gbk::ToUtf8(gbkText)); }
std::string G(const QString& text) { return gbk::FromUtf8(text.toUtf8().toStdString()); }

// A URL as given, or a path (Windows form, relative to the program folder) as a file URL.
QUrl UrlFromText(const std::string& text) {
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]+:");
    if (scheme.match(Q(text)).hasMatch()) return QUrl(Q(text));
    std::string path = paths::MapWindowsPath(text);
    if (path.empty() || path[0] != '/') path = paths::Join(paths::ProgramFolder(), path);
    return QUrl::fromLocalFile(Q(path));
}

// JSON-style text literal: safe inside generated script whatever the text holds.
QString JsString(const QString& s) {
    QString out = "\"";
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == '<' || u == '>')
            out += QString("\\u%1").arg(u, 4, 16, QChar('0'));
        else out += c;
    }
    return out + "\"";
}

bool JsLiteral(const CVariant& v, QString& out) {
    char buf[64];
    switch (v.vt) {
    case VT_EMPTY: out = "undefined"; return true;
    case VT_I2:
    case VT_I4: out = QString::number(v.lVal); return true;
    case VT_BOOL: out = v.lVal ? "true" : "false"; return true;
    case VT_R8:
        if (!std::isfinite(v.dblVal)) { out = "NaN"; return true; }
        std::snprintf(buf, sizeof buf, "%.17g", v.dblVal);
        out = buf;
        return true;
    case VT_BSTR: out = JsString(Q(v.strVal)); return true;
    default: return false;
    }
}

// Keeps local pages to their own folder: a file a page asks for must lie in the
// folder of the page or below. What the host navigates to itself is its choice.
class LocalFolderGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const QUrl first = info.firstPartyUrl();
        if (!url.isLocalFile() || !first.isLocalFile()) return;
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
        const QString folder = QDir::cleanPath(QFileInfo(first.toLocalFile()).absolutePath()) + "/";
        const QString target = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
        if (!target.startsWith(folder)) {
            CLog::LogFormat(0, "CHtmlView local page asked for %s outside its folder", target.toUtf8().constData());
            info.block(true);
        }
    }
};

// What the page's window.external calls reach.
class ExternalBridge : public QObject {
    Q_OBJECT
public:
    explicit ExternalBridge(CHtmlView* view) : m_view(view) {}
    Q_INVOKABLE void call(const QString& name, const QVariantList& args) {
        std::vector<std::string> texts;
        for (const QVariant& a : args) texts.push_back(G(a.toString()));
        m_view->OnExternalCall(G(name).c_str(), texts);
    }

private:
    CHtmlView* m_view;
};

// Calls made before the channel is up wait in order in a queue, so none is lost
// and the order holds. A call without arguments arrives with none.
const char* kExternalScript = R"JS(
(function () {
  var queue = [], bridge = null;
  function send(name, args) { if (bridge) bridge.call(name, args); else queue.push([name, args]); }
  var ext = new Proxy({}, { get: function (t, name) {
    if (typeof name !== 'string') return undefined;
    return function () {
      send(name, Array.prototype.slice.call(arguments).map(function (a) {
        return (a === undefined || a === null) ? '' : String(a); }));
    };
  }});
  try { Object.defineProperty(window, 'external', { value: ext, configurable: true }); } catch (e) { window.external = ext; }
  function connect() {
    if (!(window.qt && qt.webChannelTransport)) { setTimeout(connect, 5); return; }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.external;
      var q = queue; queue = [];
      q.forEach(function (c) { bridge.call(c[0], c[1]); });
    });
  }
  connect();
})();
)JS";

bool SwallowedKey(QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyRelease)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_F5) return true;
    const bool ctrl = (k->modifiers() & Qt::ControlModifier) != 0;
    return ctrl && (k->key() == Qt::Key_O || k->key() == Qt::Key_P || k->key() == Qt::Key_N);
}

}  // namespace

class HtmlPage : public QWebEnginePage {
public:
    HtmlPage(CHtmlView* view, QObject* parent) : QWebEnginePage(parent), m_view(view) {}
    CHtmlView* m_view;
    // The body and headers of the navigation the host asked for, for its veto.
    QUrl pendingUrl;
    std::string pendingPost;
    std::string pendingHeaders;
    std::string caption = "自定义浏览器";
    // The engine reports a vetoed navigation as a failed load; the host was the
    // one who stopped it and hears nothing more of it.
    bool vetoedMain = false;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (m_view == nullptr) return false;
        std::string post, headers;
        if (isMainFrame && url == pendingUrl) {
            post = pendingPost;
            headers = pendingHeaders;
            pendingUrl = QUrl();
        }
        (void)type;
        BOOL cancel = FALSE;
        const std::string u = G(url.toString());
        m_view->OnBeforeNavigate2(u.c_str(), 0, isMainFrame ? "" : "_frame", post, headers.c_str(), &cancel);
        if (isMainFrame) vetoedMain = cancel != FALSE;
        return !cancel;
    }
    void javaScriptAlert(const QUrl&, const QString& msg) override {
        if (m_view == nullptr) return;
        ::MessageBox(m_view->GetSafeHwnd(), G(msg).c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    }
    // The original's host showed the question as a plain box and took it as OK.
    bool javaScriptConfirm(const QUrl&, const QString& msg) override {
        if (m_view == nullptr) return false;
        ::MessageBox(m_view->GetSafeHwnd(), G(msg).c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        return true;
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
};

// The page's document window. Its default handling of a mouse message lets the
// page have the event; its painting clears the area to see-through.
class CHtmlDocWnd : public CWnd {
public:
    bool m_bToPage = false;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
            m_bToPage = true;
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            CPaintDC dc(this);
            Impl* d = LayerImpl();
            d->back->Release();
            QPainter p(&d->back->image);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setClipRegion(d->paintRegion);
            p.fillRect(d->back->image.rect(), Qt::transparent);
            return 0;
        }
        default: return CWnd::DefWindowProc(message, wParam, lParam);
        }
    }
};

constexpr const char* kDocumentClass = "Internet Explorer_Server";

// Fills the host window, keeps keys from the page, and installs itself on the
// engine's own child widgets as they appear.
class ViewFilter : public QObject {
public:
    ViewFilter(CHtmlView* view, QWebEngineView* web) : QObject(web), m_view(view), m_web(web) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_web->parentWidget()) {
            if (e->type() == QEvent::Resize || e->type() == QEvent::Show) Fit();
            return false;
        }
        if (e->type() == QEvent::ChildAdded) {
            if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) w->installEventFilter(this);
            return false;
        }
        if (SwallowedKey(e)) {
            e->accept();
            return true;
        }
        switch (e->type()) {
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: case QEvent::MouseMove:
            return ToDocumentWindow(qobject_cast<QWidget*>(watched), e);
        case QEvent::KeyPress: case QEvent::KeyRelease:
            // A page in a frame's view hands its keys to the frame's chain first, as
            // the message loop does for every window (Esc ends full screen over a
            // map). A page in a dialog keeps them: Enter and Esc are the page's.
            if (watched != m_web && m_doc != nullptr && m_doc->m_hWnd && m_view->GetParentFrame() != nullptr)
                return OfferKey(m_doc, static_cast<QKeyEvent*>(e));
            return false;
        default: return false;
        }
    }

    // The mouse over the page goes to the document window first; the page sees
    // the event only when the window's chain let it through.
    bool ToDocumentWindow(QWidget* widget, QEvent* e) {
        CHtmlDocWnd* doc = m_doc;
        // The engine's own child widgets take the input; what they leave rises to
        // the view widget, which must not report it a second time.
        if (widget == nullptr || widget == m_web || doc == nullptr || !doc->m_hWnd) return false;
        const HWND h = doc->m_hWnd;
        doc->m_bToPage = false;
        TranslateInputEvent(doc, widget, e);
        if (!IsWindow(h)) return true;
        return !doc->m_bToPage;
    }

public:
    void Fit() {
        RECT rc;
        m_view->GetClientRect(&rc);
        QWidget* host = m_web->parentWidget();
        const int b = (host->width() - rc.right) / 2;
        m_web->setGeometry(std::max(0, b), std::max(0, (host->height() - rc.bottom) / 2), rc.right, rc.bottom);
        if (m_doc != nullptr && m_doc->m_hWnd) {
            m_doc->MoveWindow(m_web->x(), m_web->y(), rc.right, rc.bottom, TRUE);
            WidgetOf(m_doc)->raise();
        }
    }

    CHtmlDocWnd* m_doc = nullptr;

private:
    CHtmlView* m_view;
    QWebEngineView* m_web;
};

struct CHtmlView::Browser {
    QPointer<QWebEngineView> web;
    CHtmlDocWnd doc;
    HtmlPage* page = nullptr;
    QWebChannel* channel = nullptr;
    ExternalBridge* bridge = nullptr;
    bool busy = false;
    QPointer<QLabel> notice;  // over the page while its engine process is gone
};

IMPLEMENT_DYNCREATE(CHtmlView, CView)

CHtmlView::CHtmlView() = default;
CHtmlView::~CHtmlView() {
    if (m_pBrowser && m_pBrowser->web) {
        // The page calls back into this object; it must not outlive it.
        m_pBrowser->page->m_view = nullptr;
        delete m_pBrowser->web.data();
    }
}

void CHtmlView::OnDraw(CDC*) {}

CWnd* CHtmlView::GetDocumentWindow() const {
    return m_pBrowser && m_pBrowser->doc.m_hWnd ? &m_pBrowser->doc : nullptr;
}

void CHtmlView::ShowBrowser(BOOL show) {
    // Asked before the page exists (from OnCreate), the page is made that way.
    m_bShowBrowser = show != FALSE;
    if (!m_pBrowser) return;
    if (m_pBrowser->web) m_pBrowser->web->setVisible(show != FALSE);
    if (m_pBrowser->doc.m_hWnd) m_pBrowser->doc.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

BOOL CHtmlView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, void* pContext) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CHtmlView::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                         const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    if (!CView::CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, lpParam))
        return FALSE;
    QWidget* host = WidgetOf(this);
    if (host == nullptr) return FALSE;
    LogEngineStartOnce();
    if (!EngineProcessFound()) {
        // Without its helper the engine would end the program: the window stays,
        // says why, and everything else goes on.
        static const bool logged = [] {
            CLog::LogString(0, "CHtmlView::Create the web engine's helper process QtWebEngineProcess is missing");
            return true;
        }();
        (void)logged;
        new EngineNotice(host, Q("网页无法显示：网页引擎未能启动。"));
        return TRUE;
    }
    EnsureShareContext();
    m_pBrowser = std::make_unique<Browser>();
    Browser* b = m_pBrowser.get();
    b->web = new QWebEngineView(host);
    b->page = new HtmlPage(this, b->web);
    b->page->setUrlRequestInterceptor(new LocalFolderGuard(b->page));
    QWebEngineSettings* s = b->page->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);

    b->bridge = new ExternalBridge(this);
    b->bridge->setParent(b->page);
    b->channel = new QWebChannel(b->page);
    b->channel->registerObject("external", b->bridge);
    b->page->setWebChannel(b->channel);
    QFile lib(":/qtwebchannel/qwebchannel.js");
    QString source;
    if (lib.open(QIODevice::ReadOnly)) source = QString::fromUtf8(lib.readAll());
    else CLog::LogString(0, "CHtmlView::Create the web channel script is missing");
    QWebEngineScript script;
    script.setName("orvek-external");
    script.setSourceCode(source + "\n" + kExternalScript);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    b->page->scripts().insert(script);

    b->web->setPage(b->page);
    b->web->setContextMenuPolicy(Qt::NoContextMenu);
    auto* filter = new ViewFilter(this, b->web);
    b->web->installEventFilter(filter);
    host->installEventFilter(filter);
    b->web->setVisible(m_bShowBrowser);

    static const bool registered = [] {
        WNDCLASS cls{};
        cls.style = CS_DBLCLKS;
        cls.lpszClassName = kDocumentClass;
        return RegisterClass(&cls) != FALSE;
    }();
    (void)registered;
    RECT rc;
    GetClientRect(&rc);
    if (b->doc.Create(kDocumentClass, "", WS_CHILD | (m_bShowBrowser ? WS_VISIBLE : 0), rc, this, 0)) {
        QWidget* w = WidgetOf(&b->doc);
        b->doc.LayerImpl()->translucent = true;
        b->doc.LayerImpl()->back.reset();
        b->doc.LayerImpl()->EnsureBackBuffer();
        w->setAttribute(Qt::WA_OpaquePaintEvent, false);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        filter->m_doc = &b->doc;
    } else {
        CLog::LogString(0, "CHtmlView::Create the document window cannot be made");
    }
    filter->Fit();

    QObject::connect(b->page, &QWebEnginePage::loadStarted, b->web, [b] {
        b->busy = true;
        if (b->notice) b->notice->hide();
    });
    // A page whose engine process ended is left blank by the engine: the window
    // says so until the next page loads (which starts a new process).
    QObject::connect(b->page, &QWebEnginePage::renderProcessTerminated, b->web,
                     [host, b](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                         CLog::LogString(0, StrFormat("CHtmlView the web engine's page process ended (status %d, code %d)",
                                                      static_cast<int>(status), code).c_str());
                         b->busy = false;
                         if (!b->notice) b->notice = new EngineNotice(host, Q("网页无法显示：网页引擎已停止。"));
                         b->notice->setGeometry(host->rect());
                         b->notice->raise();
                         b->notice->show();
                     });
    QObject::connect(b->page, &QWebEnginePage::urlChanged, b->web, [this, b](const QUrl& url) {
        if (b->page->m_view) OnNavigateComplete2(G(url.toString()).c_str());
    });
    QObject::connect(b->page, &QWebEnginePage::loadFinished, b->web, [this, b](bool ok) {
        b->busy = false;
        if (!ok && b->page->vetoedMain) {
            b->page->vetoedMain = false;
            return;
        }
        if (b->page->m_view) OnDocumentComplete(G(b->page->url().toString()).c_str());
    });
    QObject::connect(b->page, &QWebEnginePage::titleChanged, b->web, [this, b](const QString& title) {
        if (b->page->m_view) OnTitleChange(G(title).c_str());
    });
    return TRUE;
}

void CHtmlView::Navigate2(LPCTSTR lpszURL, DWORD, LPCTSTR, LPCTSTR lpszHeaders, const void* lpvPostData,
                          DWORD dwPostDataLen) {
    if (!m_pBrowser || !m_pBrowser->web || lpszURL == nullptr) {
        CLog::LogString(0, "CHtmlView::Navigate2 no browser or no URL");
        return;
    }
    HtmlPage* page = m_pBrowser->page;
    const QUrl url = UrlFromText(lpszURL);
    QWebEngineHttpRequest request(url);
    const std::string headers = lpszHeaders ? lpszHeaders : "";
    for (const std::string& line : gbk::Split(headers, '\n')) {
        const std::string l = gbk::Trim(line);
        const std::size_t colon = l.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        request.setHeader(QByteArray::fromStdString(gbk::Trim(l.substr(0, colon))),
                          QByteArray::fromStdString(gbk::Trim(l.substr(colon + 1))));
    }
    std::string post;
    if (lpvPostData != nullptr && dwPostDataLen > 0) {
        post.assign(static_cast<const char*>(lpvPostData), dwPostDataLen);
        request.setMethod(QWebEngineHttpRequest::Post);
        request.setPostData(QByteArray::fromStdString(post));
    }
    page->pendingUrl = url;
    page->pendingPost = post;
    page->pendingHeaders = headers;
    page->load(request);
}

void CHtmlView::Refresh() {
    if (m_pBrowser && m_pBrowser->web) m_pBrowser->page->triggerAction(QWebEnginePage::Reload);
}
void CHtmlView::Stop() {
    if (m_pBrowser && m_pBrowser->web) m_pBrowser->page->triggerAction(QWebEnginePage::Stop);
}
void CHtmlView::GoBack() {
    if (m_pBrowser && m_pBrowser->web) m_pBrowser->page->triggerAction(QWebEnginePage::Back);
}
void CHtmlView::GoForward() {
    if (m_pBrowser && m_pBrowser->web) m_pBrowser->page->triggerAction(QWebEnginePage::Forward);
}
std::string CHtmlView::GetLocationURL() const {
    return m_pBrowser && m_pBrowser->web ? G(m_pBrowser->page->url().toString()) : std::string();
}
std::string CHtmlView::GetLocationName() const {
    return m_pBrowser && m_pBrowser->web ? G(m_pBrowser->page->title()) : std::string();
}
BOOL CHtmlView::GetBusy() const { return m_pBrowser && m_pBrowser->busy ? TRUE : FALSE; }

void CHtmlView::SetAlertCaption(LPCTSTR lpszCaption) {
    if (m_pBrowser && m_pBrowser->page) m_pBrowser->page->caption = lpszCaption ? lpszCaption : "";
}

BOOL CHtmlView::CallPageFunction(LPCTSTR lpszFunction, const std::vector<CVariant>& args, std::string* pResult,
                                 int nTimeoutMs) {
    static const QRegularExpression name("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$");
    if (!m_pBrowser || !m_pBrowser->web || lpszFunction == nullptr || !name.match(lpszFunction).hasMatch()) {
        CLog::LogString(0, "CHtmlView::CallPageFunction no page or bad function name");
        return FALSE;
    }
    QStringList literals;
    for (const CVariant& a : args) {
        QString lit;
        if (!JsLiteral(a, lit)) {
            CLog::LogFormat(0, "CHtmlView::CallPageFunction %s: an argument cannot go to a page", lpszFunction);
            return FALSE;
        }
        literals << lit;
    }
    const QString fn = QString::fromLatin1(lpszFunction);
    const QString code = QString("(function(){try{if(typeof %1!=='function')return null;var r=%1(%2);"
                                 "return (r===undefined||r===null)?'':String(r);}catch(e){return null;}})()")
                             .arg(fn, literals.join(','));
    struct Wait {
        bool done = false;
        QVariant value;
        QEventLoop loop;
    };
    auto wait = std::make_shared<Wait>();
    std::weak_ptr<Wait> weak = wait;
    m_pBrowser->page->runJavaScript(code, QWebEngineScript::MainWorld, [weak](const QVariant& v) {
        if (auto w = weak.lock()) {
            w->done = true;
            w->value = v;
            w->loop.quit();
        }
    });
    QTimer::singleShot(nTimeoutMs, &wait->loop, [w = wait.get()] { w->loop.quit(); });
    if (!wait->done) wait->loop.exec();
    // A page that is busy or hidden misses every call of a polling window in the same
    // way: one line per view and function until it answers again, then the count.
    const std::string repeatKey = StrFormat("CHtmlView::CallPageFunction %p %s", static_cast<void*>(this), lpszFunction);
    if (!wait->done) {
        CLog::LogRepeat(0, repeatKey, StrFormat("CHtmlView::CallPageFunction %s did not answer in time", lpszFunction));
        return FALSE;
    }
    CLog::EndRepeat(repeatKey);
    if (wait->value.isNull() || !wait->value.isValid()) {
        CLog::LogFormat(0, "CHtmlView::CallPageFunction %s is not a function of the page or threw", lpszFunction);
        return FALSE;
    }
    if (pResult) *pResult = G(wait->value.toString());
    return TRUE;
}

BOOL CHtmlView::ExecScript(LPCTSTR lpszScript) {
    if (!m_pBrowser || !m_pBrowser->web || lpszScript == nullptr) return FALSE;
    m_pBrowser->page->runJavaScript(Q(lpszScript), QWebEngineScript::MainWorld);
    return TRUE;
}

void CHtmlView::OnBeforeNavigate2(LPCTSTR, DWORD, LPCTSTR, const std::string&, LPCTSTR, BOOL*) {}
void CHtmlView::OnNavigateComplete2(LPCTSTR) {}
void CHtmlView::OnDocumentComplete(LPCTSTR) {}
void CHtmlView::OnTitleChange(LPCTSTR) {}
void CHtmlView::OnExternalCall(LPCTSTR, const std::vector<std::string>&) {}

#include "HtmlView.moc"
