// The web module: CHtmlView's page over Qt's web engine, loaded by the view with the
// first page (HtmlView.cpp), so that only a process that opens a page maps the
// engine. It links no layer of its own: CWnd, the log and the rest are the
// program's, which exports them, as it does to the controls.
#include "qt/HtmlBrowser.h"

#include "DC.h"
#include "Dialog.h"
#include "GbkText.h"
#include "HtmlView.h"
#include "Log.h"
#include "Paths.h"
#include "WinApp.h"
#include "qt/WndPrivate.h"
#include "qt/WndWidget.h"

#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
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
#include <memory>

namespace {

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

// Whether an opaque window of the same top-level window lies wholly over the widget
// (or over one of its parents): the vehicle windows behind the active one of the
// window tabs, "最新消息" behind "多车监控". See-through windows (a page's document
// window) cover nothing.
bool CoveredWhole(const QWidget* w) {
    for (const QWidget* at = w; at != nullptr && !at->isWindow(); at = at->parentWidget()) {
        const QWidget* parent = at->parentWidget();
        if (parent == nullptr) break;
        const QObjectList& kids = parent->children();
        for (qsizetype i = kids.indexOf(const_cast<QWidget*>(at)) + 1; i < kids.size(); ++i) {
            const auto* over = qobject_cast<const QWidget*>(kids[i]);
            // A window tab's frame is painted whole by its frame and the window in it.
            const bool opaque = over != nullptr && (over->testAttribute(Qt::WA_OpaquePaintEvent) ||
                                                    over->autoFillBackground() || qobject_cast<const QMdiSubWindow*>(over));
            if (opaque && !over->isWindow() && over->isVisible() && over->geometry().contains(at->geometry()))
                return true;
        }
    }
    return false;
}

// Fills the host window, keeps keys from the page, and installs itself on the
// engine's own child widgets as they appear. A page that another window covers
// whole is hidden to the engine: the engine went on drawing every covered page at
// each repaint and kept the pictures of its tiles (shared with the renderer, in
// this process too), which grew as the covered vehicle windows' maps moved, by
// about 1.6 MB a minute with ten windows. A page made visible again takes the engine
// a new frame (a blank of 150-200 ms under load), so only a page left covered for the
// rest time (CHtmlView::SetCoveredPageRestMs) is hidden: switching between the windows
// in use stays immediate. Uncovered, its widgets are painted and the page is visible
// again at once; being covered is looked at once a second.
class ViewFilter : public QObject {
public:
    ViewFilter(CHtmlView* view, QWebEngineView* web) : QObject(web), m_view(view), m_web(web) {
        auto* cover = new QTimer(this);
        QObject::connect(cover, &QTimer::timeout, this, [this] { FollowCover(); });
        cover->start(1000);
    }

    // The page is visible to the engine while its widget is shown and has not been
    // covered for the rest time.
    void FollowCover() {
        QWebEnginePage* page = m_web->page();
        if (page == nullptr || !m_web->isVisible()) return;
        if (!CoveredWhole(m_web)) {
            m_coveredSince.invalidate();
            if (!page->isVisible()) page->setVisible(true);
            return;
        }
        if (!m_coveredSince.isValid()) m_coveredSince.start();
        if (page->isVisible() && m_coveredSince.elapsed() >= qint64(CHtmlView::GetCoveredPageRestMs()))
            page->setVisible(false);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && m_web->page() != nullptr && !m_web->page()->isVisible()) FollowCover();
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
            // Esc is a dialog window's all the same: it closes the dialog as its close
            // box does, the one way to close it where no window manager draws that
            // box (a child dialog in a frame's bar is no window of its own).
            if (watched != m_web && m_doc != nullptr && m_doc->m_hWnd &&
                static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
                dynamic_cast<CDialog*>(m_view->GetTopLevelParent()) != nullptr)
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
    QElapsedTimer m_coveredSince;  // invalid while not covered
};


class Browser final : public CHtmlBrowser {
public:
    Browser(CHtmlView* view, QWidget* host, bool show);
    ~Browser() override {
        // The page calls back into the view; it must not outlive it.
        if (web) {
            page->m_view = nullptr;
            delete web.data();
        }
    }

    CWnd* GetDocumentWindow() override { return doc.m_hWnd ? &doc : nullptr; }
    void ShowBrowser(bool show) override {
        if (web) web->setVisible(show);
        if (doc.m_hWnd) doc.ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    void Navigate(const std::string& url, const std::string& headers, const std::string& post) override;
    void Do(Command command) override {
        if (!web) return;
        static constexpr QWebEnginePage::WebAction actions[] = {QWebEnginePage::Reload, QWebEnginePage::Stop,
                                                                QWebEnginePage::Back, QWebEnginePage::Forward};
        page->triggerAction(actions[static_cast<int>(command)]);
    }
    std::string GetLocationURL() const override { return web ? G(page->url().toString()) : std::string(); }
    std::string GetLocationName() const override { return web ? G(page->title()) : std::string(); }
    bool GetBusy() const override { return busy; }
    BOOL CallPageFunction(LPCTSTR lpszFunction, const std::vector<CVariant>& args, std::string* pResult,
                          int nTimeoutMs) override;
    BOOL ExecScript(LPCTSTR lpszScript) override {
        if (!web || lpszScript == nullptr) return FALSE;
        page->runJavaScript(Q(lpszScript), QWebEngineScript::MainWorld);
        return TRUE;
    }
    void SetAlertCaption(LPCTSTR lpszCaption) override {
        if (web) page->caption = lpszCaption ? lpszCaption : "";
    }

private:
    CHtmlView* m_view;
    QPointer<QWebEngineView> web;
    CHtmlDocWnd doc;
    HtmlPage* page = nullptr;
    QWebChannel* channel = nullptr;
    ExternalBridge* bridge = nullptr;
    bool busy = false;
    QPointer<QWidget> notice;  // over the page while its engine process is gone
};

Browser::Browser(CHtmlView* view, QWidget* host, bool show) : m_view(view) {
    web = new QWebEngineView(host);
    page = new HtmlPage(view, web);
    page->setUrlRequestInterceptor(new LocalFolderGuard(page));
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);

    bridge = new ExternalBridge(view);
    bridge->setParent(page);
    channel = new QWebChannel(page);
    channel->registerObject("external", bridge);
    page->setWebChannel(channel);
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
    page->scripts().insert(script);

    web->setPage(page);
    web->setContextMenuPolicy(Qt::NoContextMenu);
    auto* filter = new ViewFilter(view, web);
    web->installEventFilter(filter);
    host->installEventFilter(filter);
    web->setVisible(show);

    static const bool registered = [] {
        WNDCLASS cls{};
        cls.style = CS_DBLCLKS;
        cls.lpszClassName = kDocumentClass;
        return RegisterClass(&cls) != FALSE;
    }();
    (void)registered;
    RECT rc;
    view->GetClientRect(&rc);
    if (doc.Create(kDocumentClass, "", WS_CHILD | (show ? WS_VISIBLE : 0), rc, view, 0)) {
        QWidget* w = WidgetOf(&doc);
        doc.LayerImpl()->translucent = true;
        doc.LayerImpl()->back.reset();
        doc.LayerImpl()->clearsItself = true;
        w->setAttribute(Qt::WA_OpaquePaintEvent, false);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        filter->m_doc = &doc;
    } else {
        CLog::LogString(0, "CHtmlView::Create the document window cannot be made");
    }
    filter->Fit();

    QObject::connect(page, &QWebEnginePage::loadStarted, web, [this] {
        busy = true;
        if (notice) notice->hide();
    });
    // A page whose engine process ended is left blank by the engine: the window
    // says so until the next page loads (which starts a new process).
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, web,
                     [host, this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                         CLog::LogString(0, StrFormat("CHtmlView the web engine's page process ended (status %d, code %d)",
                                                      static_cast<int>(status), code).c_str());
                         busy = false;
                         if (!notice) notice = ShowHtmlNotice(host, "网页无法显示：网页引擎已停止。");
                         notice->setGeometry(host->rect());
                         notice->raise();
                         notice->show();
                     });
    QObject::connect(page, &QWebEnginePage::urlChanged, web, [this](const QUrl& url) {
        if (page->m_view) m_view->OnNavigateComplete2(G(url.toString()).c_str());
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, web, [this](bool ok) {
        busy = false;
        if (!ok && page->vetoedMain) {
            page->vetoedMain = false;
            return;
        }
        if (page->m_view) m_view->OnDocumentComplete(G(page->url().toString()).c_str());
    });
    QObject::connect(page, &QWebEnginePage::titleChanged, web, [this](const QString& title) {
        if (page->m_view) m_view->OnTitleChange(G(title).c_str());
    });
}

void Browser::Navigate(const std::string& text, const std::string& headers, const std::string& post) {
    if (!web) {
        CLog::LogString(0, "CHtmlView::Navigate2 no browser or no URL");
        return;
    }
    const QUrl url = UrlFromText(text);
    QWebEngineHttpRequest request(url);
    for (const std::string& line : gbk::Split(headers, '\n')) {
        const std::string l = gbk::Trim(line);
        const std::size_t colon = l.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        request.setHeader(QByteArray::fromStdString(gbk::Trim(l.substr(0, colon))),
                          QByteArray::fromStdString(gbk::Trim(l.substr(colon + 1))));
    }
    if (!post.empty()) {
        request.setMethod(QWebEngineHttpRequest::Post);
        request.setPostData(QByteArray::fromStdString(post));
    }
    page->pendingUrl = url;
    page->pendingPost = post;
    page->pendingHeaders = headers;
    page->load(request);
}

BOOL Browser::CallPageFunction(LPCTSTR lpszFunction, const std::vector<CVariant>& args, std::string* pResult,
                               int nTimeoutMs) {
    static const QRegularExpression name("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$");
    if (!web || lpszFunction == nullptr || !name.match(lpszFunction).hasMatch()) {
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
    page->runJavaScript(code, QWebEngineScript::MainWorld, [weak](const QVariant& v) {
        if (auto w = weak.lock()) {
            w->done = true;
            w->value = v;
            w->loop.quit();
        }
    });
    QTimer::singleShot(nTimeoutMs, &wait->loop, [w = wait.get()] { w->loop.quit(); });
    // The page goes with its window, which the user may close while the call waits
    // (the loop runs input): the wait ends then, not at the time-out, and nothing of
    // the page is touched after it.
    QPointer<HtmlPage> alive = page;
    QObject::connect(page, &QObject::destroyed, &wait->loop, &QEventLoop::quit);
    if (!wait->done) wait->loop.exec();
    if (!alive) return FALSE;
    // A page that is busy or hidden misses every call of a polling window in the same
    // way: one line per view and function until it answers again, then the count.
    const std::string repeatKey = StrFormat("CHtmlView::CallPageFunction %p %s", static_cast<void*>(m_view), lpszFunction);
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

// Pages reach the screen through Qt Quick, which draws with the OpenGL it finds.
// Where that is a software rasterizer (a machine without a graphics card's driver: a
// virtual machine, a remote desktop, Xvfb), every frame of every page window went
// through it on all the processors, and a page window's frames come with any repaint
// of the window it sits in: a working day's ten vehicle windows cost over a core.
// Qt Quick's own software renderer shows the same pages for a few per cent; a
// graphics card's OpenGL is kept. Asked once, before the first page is made, and
// left to whoever chose a renderer already (QT_QUICK_BACKEND, QSG_RHI_BACKEND).
bool SoftwareRasterizer(QOpenGLContext* context) {
    if (context == nullptr || !context->isValid()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface)) return false;
    const auto* text = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(text ? text : "");
    context->doneCurrent();
    CLog::LogString(2, StrFormat("CHtmlView the system's OpenGL is %s", G(renderer).c_str()));
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.contains(QLatin1String(software), Qt::CaseInsensitive)) return true;
    return false;
}

void ChooseQuickRenderer() {
    static const bool chosen = [] {
        if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) return true;
        if (SoftwareRasterizer(QOpenGLContext::globalShareContext())) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            CLog::LogString(2, "CHtmlView the system's OpenGL draws in software: pages are drawn by Qt Quick's own renderer");
        }
        return true;
    }();
    (void)chosen;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CHtmlBrowser* OrvekCreateHtmlBrowser(CHtmlView* view, QWidget* host,
                                                                                      bool show) {
    ChooseQuickRenderer();
    return new Browser(view, host, show);
}

#include "HtmlBrowser.moc"
