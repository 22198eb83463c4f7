// CHtmlView's front: what has to happen before the application object exists, and
// the loading of the web module (qt/HtmlBrowser.h) with the first page. Nothing
// here includes or links the web engine.
#include "HtmlView.h"

#include "GbkText.h"
#include "Log.h"
#include "Module.h"
#include "Paths.h"
#include "qt/HtmlBrowser.h"
#include "qt/WndPrivate.h"

#include <atomic>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QOpenGLContext>

#include <cstdlib>
#include <cstring>
#include <string>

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
// With the attribute set, the application object makes the process-wide OpenGL
// context the pages share, whether a page ever opens or not: under a software
// renderer that is 60-120 ms and 55 MB of every start. It leaves a context that is
// already there alone, and so does the engine when its module is loaded, so a
// placeholder (made, never created) stands in its place until the first page puts
// a real one in.
QOpenGLContext* g_placeholderContext = nullptr;

// The engine starts a renderer process for every page by default: Orvek's start
// shows the "多车监控" map page and the platform's news page and keeps the two hidden
// pages of the web logins, four renderers of 25-50 MB each. The pages are all the
// program's own, so they share one renderer: the pages of one site would share one
// anyway, and a second renderer for the platform's pages cost 20-25 MB, of which
// the pages themselves take a few. Flags the caller gives are kept and come first.
void AddEngineFlag(const char* flag) {
    std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
    // A switch the caller gave, with whatever value, is left as the caller gave it.
    const char* value = std::strchr(flag, '=');
    if (flags.find(std::string(flag, value ? value - flag : std::strlen(flag))) != std::string::npos) return;
    if (!flags.empty()) flags += ' ';
    flags += flag;
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

const bool g_engineSetUp = [] {
    AddEngineFlag("--process-per-site");
    AddEngineFlag("--renderer-process-limit=1");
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

// The web module, loaded once with the first page and kept to the end of the
// process (its code holds the pages' objects); null, logged once, when it cannot
// be loaded or makes no pages.
PFN_CREATEHTMLBROWSER EngineFactory() {
    static const PFN_CREATEHTMLBROWSER factory = []() -> PFN_CREATEHTMLBROWSER {
        const std::string path = paths::Join(paths::ProgramFolder(), kHtmlEngineModule);
        std::string error;
        void* module = modules::Open(path, error);
        if (module == nullptr) {
            CLog::LogFormat(0, "CHtmlView::Create the web module cannot be loaded: %s", error.c_str());
            return nullptr;
        }
        auto made = reinterpret_cast<PFN_CREATEHTMLBROWSER>(modules::Find(module, ORVEK_HTML_BROWSER_FACTORY, error));
        if (made == nullptr)
            CLog::LogFormat(0, "CHtmlView::Create the web module %s makes no pages: %s", path.c_str(), error.c_str());
        return made;
    }();
    return factory;
}

}  // namespace

QWidget* ShowHtmlNotice(QWidget* host, const std::string& gbkText) {
    return new EngineNotice(host, QString::fromUtf8(gbk::ToUtf8(gbkText)));
}

IMPLEMENT_DYNCREATE(CHtmlView, CView)

namespace {
std::atomic<UINT> g_coveredPageRestMs{30000};
}

void CHtmlView::SetCoveredPageRestMs(UINT ms) { g_coveredPageRestMs = ms; }
UINT CHtmlView::GetCoveredPageRestMs() { return g_coveredPageRestMs; }

CHtmlView::CHtmlView() = default;
CHtmlView::~CHtmlView() = default;

void CHtmlView::OnDraw(CDC*) {}

CWnd* CHtmlView::GetDocumentWindow() const { return m_pBrowser ? m_pBrowser->GetDocumentWindow() : nullptr; }

void CHtmlView::ShowBrowser(BOOL show) {
    // Asked before the page exists (from OnCreate), the page is made that way.
    m_bShowBrowser = show != FALSE;
    if (m_pBrowser) m_pBrowser->ShowBrowser(m_bShowBrowser);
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
    PFN_CREATEHTMLBROWSER factory = nullptr;
    if (!EngineProcessFound()) {
        // Without its helper the engine would end the program: the window stays,
        // says why, and everything else goes on.
        static const bool logged = [] {
            CLog::LogString(0, "CHtmlView::Create the web engine's helper process QtWebEngineProcess is missing");
            return true;
        }();
        (void)logged;
    } else {
        // The engine's library leaves the share context in place when it is loaded,
        // so it is made first.
        EnsureShareContext();
        factory = EngineFactory();
    }
    if (factory != nullptr) m_pBrowser.reset(factory(this, host, m_bShowBrowser));
    if (!m_pBrowser) ShowHtmlNotice(host, "网页无法显示：网页引擎未能启动。");
    return TRUE;
}

void CHtmlView::Navigate2(LPCTSTR lpszURL, DWORD, LPCTSTR, LPCTSTR lpszHeaders, const void* lpvPostData,
                          DWORD dwPostDataLen) {
    if (!m_pBrowser || lpszURL == nullptr) {
        CLog::LogString(0, "CHtmlView::Navigate2 no browser or no URL");
        return;
    }
    std::string post;
    if (lpvPostData != nullptr && dwPostDataLen > 0) post.assign(static_cast<const char*>(lpvPostData), dwPostDataLen);
    m_pBrowser->Navigate(lpszURL, lpszHeaders ? lpszHeaders : "", post);
}

void CHtmlView::Refresh() {
    if (m_pBrowser) m_pBrowser->Do(CHtmlBrowser::Command::Refresh);
}
void CHtmlView::Stop() {
    if (m_pBrowser) m_pBrowser->Do(CHtmlBrowser::Command::Stop);
}
void CHtmlView::GoBack() {
    if (m_pBrowser) m_pBrowser->Do(CHtmlBrowser::Command::Back);
}
void CHtmlView::GoForward() {
    if (m_pBrowser) m_pBrowser->Do(CHtmlBrowser::Command::Forward);
}
std::string CHtmlView::GetLocationURL() const { return m_pBrowser ? m_pBrowser->GetLocationURL() : std::string(); }
std::string CHtmlView::GetLocationName() const { return m_pBrowser ? m_pBrowser->GetLocationName() : std::string(); }
BOOL CHtmlView::GetBusy() const { return m_pBrowser && m_pBrowser->GetBusy() ? TRUE : FALSE; }

void CHtmlView::SetAlertCaption(LPCTSTR lpszCaption) {
    if (m_pBrowser) m_pBrowser->SetAlertCaption(lpszCaption);
}

BOOL CHtmlView::CallPageFunction(LPCTSTR lpszFunction, const std::vector<CVariant>& args, std::string* pResult,
                                 int nTimeoutMs) {
    if (!m_pBrowser) {
        CLog::LogString(0, "CHtmlView::CallPageFunction no page or bad function name");
        return FALSE;
    }
    return m_pBrowser->CallPageFunction(lpszFunction, args, pResult, nTimeoutMs);
}

BOOL CHtmlView::ExecScript(LPCTSTR lpszScript) { return m_pBrowser ? m_pBrowser->ExecScript(lpszScript) : FALSE; }

void CHtmlView::OnBeforeNavigate2(LPCTSTR, DWORD, LPCTSTR, const std::string&, LPCTSTR, BOOL*) {}
void CHtmlView::OnNavigateComplete2(LPCTSTR) {}
void CHtmlView::OnDocumentComplete(LPCTSTR) {}
void CHtmlView::OnTitleChange(LPCTSTR) {}
void CHtmlView::OnExternalCall(LPCTSTR, const std::vector<std::string>&) {}
