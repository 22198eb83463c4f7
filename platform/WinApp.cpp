#include "WinApp.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "DocManager.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "Log.h"
#include "Paths.h"
#include "PrinterDC.h"
#include "ResourceData.h"
#include "qt/GdiPrivate.h"
#include "qt/IdlePacer.h"
#include "qt/MenuQt.h"
#include "qt/UiThread.h"
#include "qt/WndPrivate.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLibraryInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLocale>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTranslator>
#include <QPushButton>
#include <QThread>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

namespace {

CWinApp* g_app = nullptr;
int g_argc = 0;
std::vector<std::string> g_argStore;
std::vector<char*> g_argv;

std::string JoinArgs(const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += args[i];
    }
    return out;
}

}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (g_app != nullptr) CLog::LogString(0, "CWinApp::CWinApp a second application object");
    g_app = this;
    m_strAppName = lpszAppName ? lpszAppName : "";
    m_pszAppName = m_strAppName.c_str();
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTSETUP* pSetup) const {
    if (pSetup == nullptr) return FALSE;
    *pSetup = m_printSetup;
    return TRUE;
}

void CWinApp::SelectPrinter(const PRINTSETUP& setup) { m_printSetup = setup; }

void CWinApp::OnFilePrintSetup() {
    PRINTSETUP setup = m_printSetup;
    if (AfxDoPrintSetupDialog(&setup, m_pMainWnd)) m_printSetup = setup;
}

void CWinApp::OnFileNew() { AfxGetDocManager()->OnFileNew(); }

void CWinApp::OnFileOpen() { AfxGetDocManager()->OnFileOpen(); }

void CWinApp::OnAppExit() {
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->SendMessage(WM_CLOSE, 0, 0);
}

int CWinApp::ExitInstance() { return m_nExitCode; }

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
    return CWnd::WalkPreTranslateTree(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, pMsg);
}

BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount == 0 && m_pMainWnd && m_pMainWnd->m_hWnd) {
        m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
    return FALSE;
}

int CWinApp::Run() {
    if (!uithread::Ready() || !IsUiThread()) {
        CLog::LogString(0, "CWinApp::Run not on the UI thread");
        return -1;
    }
    int exitCode = 0;
    {
        // The idle pass runs when the loop has run out of events, at a bounded rate
        // (see IdlePacer).
        IdlePacer idle([this](LONG lCount) { return OnIdle(lCount); });
        exitCode = QApplication::exec();
    }
    m_nExitCode = exitCode;
    // The loop has taken its quit: what runs after it (ExitInstance, a later loop)
    // may show modal windows again.
    uithread::QuitTaken();
    return ExitInstance();
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadStandardCursor(lpszCursorName); }

HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIconResource(nIDResource); }

void CWinApp::BeginWaitCursor() {
    if (m_nWaitCursor++ == 0 && uithread::Ready()) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CWinApp::EndWaitCursor() {
    if (m_nWaitCursor > 0 && --m_nWaitCursor == 0 && uithread::Ready()) QApplication::restoreOverrideCursor();
}

void CWinApp::RestoreWaitCursor() {
    if (m_nWaitCursor > 0 && uithread::Ready()) QApplication::changeOverrideCursor(Qt::WaitCursor);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

namespace {

// Qt's own dialogs (files, colours, fonts, printing) and the texts of its standard
// buttons speak the interface's language, whatever the user's locale says.
void LoadQtTranslations(QApplication* app) {
    auto* translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        CLog::LogString(0, "AfxWinInit no qtbase_zh_CN translations in " + folder.toStdString());
        delete translator;
        return;
    }
    QApplication::installTranslator(translator);
}

// Qt's dialogs and calendars name months and days and write dates as the
// interface does, in Chinese, whatever the user's locale says.
void UseChineseLocale() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

// The plugins the application object and the first windows load, loaded on a thread
// while the application object starts: the platform plugin Qt is going to pick (the
// -platform argument, else QT_QPA_PLATFORM, else xcb, the default of Qt's Linux
// builds; the first of a list, without its options), then the image format plugins,
// all of which Qt loads at the first picture it reads (each is asked whether it
// reads the format before Qt's own readers are tried). Loading takes the loader's
// lock, and Qt reaches the platform plugin some milliseconds into the application
// object, after reading every platform plugin's description: it finds it loaded, or
// waits for the rest of its loading. A plugin that Qt does not take after all
// (another plugin path, a name it does not know) is only loaded in vain. Qt's
// plugin folder is asked for here, before the application object: the thread must
// not ask while it is being made.
class PluginLoader {
public:
    PluginLoader(int argc, char* argv[]) {
        std::string platform;
        for (int i = 1; i + 1 < argc; ++i) {
            if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
                platform = argv[i + 1];
        }
        if (platform.empty()) {
            const char* env = std::getenv("QT_QPA_PLATFORM");
            platform = env != nullptr && *env != '\0' ? env : "xcb";
        }
        platform = platform.substr(0, platform.find_first_of(";:"));
        // Only a plain plugin name names a file in Qt's plugin folder: a name from the
        // command line or the environment that holds a path is left to Qt.
        if (platform.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos) platform.clear();
        const std::filesystem::path folder = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
        if (!platform.empty()) m_platform = folder / "platforms" / ("libq" + platform + ".so");
        m_images = folder / "imageformats";
    }

    // On the thread. The libraries stay loaded, as Qt's plugins do.
    void Run() const {
        if (!m_platform.empty()) dlopen(m_platform.c_str(), RTLD_LAZY);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_images, ec)) {
            if (entry.path().extension() == ".so") dlopen(entry.path().c_str(), RTLD_LAZY);
        }
    }

private:
    std::filesystem::path m_platform, m_images;
};

}  // namespace

BOOL AfxWinInit(int argc, char* argv[]) {
    if (uithread::Ready()) return TRUE;
    g_argStore.clear();
    for (int i = 0; i < argc; ++i) g_argStore.emplace_back(argv[i] ? argv[i] : "");
    if (g_argStore.empty()) g_argStore.emplace_back("program");
    for (auto& a : g_argStore) g_argv.push_back(a.data());
    g_argv.push_back(nullptr);
    g_argc = static_cast<int>(g_argStore.size());
    // Without TZ the C library looks the system zone file up again at every local
    // time conversion (mktime, localtime): a file-system call for each position
    // record the server link checks. Named once here (before any thread starts), the
    // zone is read once; a zone a test or the user sets in TZ still applies.
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
    // The plugins the application object and the first windows load are loaded on
    // a thread of their own while the application object is made (PluginLoader).
    std::thread plugins;
    try {
        plugins = std::thread([loader = PluginLoader(g_argc, g_argv.data())] { loader.Run(); });
    } catch (const std::system_error&) {
        // Qt loads them when it needs them then.
    }
    // Fontconfig reads its configuration (some milliseconds of XML and caches) at the
    // first font, which here comes right after the application object: it is read
    // meanwhile, on a thread of its own, while the application object connects to
    // the display. The resource scripts, which the first dialog or menu needs, are
    // parsed there after it.
    std::thread fonts;
    try {
        fonts = std::thread([] {
            FcInit();
            CResourceData::ReadAhead();
        });
    } catch (const std::system_error&) {
        // Read at the first font then.
    }
    auto* app = new QApplication(g_argc, g_argv.data());
    // Windows close as the program says (WM_CLOSE, DestroyWindow), and the loop
    // ends on PostQuitMessage, never because the last window went.
    app->setQuitOnLastWindowClosed(false);
    // Menu bars stay in their windows (each is made with setNativeMenuBar(false)):
    // said once here, a new bar does not first ask the session bus for a desktop's
    // global menu, which cost the first frame 3-4 ms.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    menuqt::UseFrameStyle();
    // Native controls (menus, trees, lists, edits) show text in the GUI font through
    // the face table, as the layer's own drawing does, not in what fontconfig
    // answers for Qt's "Sans Serif" and falls back to for Chinese.
    if (fonts.joinable()) fonts.join();
    if (plugins.joinable()) plugins.join();
    if (auto* gui = gdi::As<FontData>(GetStockObject(DEFAULT_GUI_FONT), GdiKind::Font)) QApplication::setFont(gui->font);
    LoadQtTranslations(app);
    UseChineseLocale();
    uithread::Init();
    if (g_app) {
        for (const auto& a : g_argStore) g_app->m_args.push_back(gbk::FromUtf8(a));
        g_app->m_strCmdLine = JoinArgs(g_app->m_args);
        g_app->m_lpCmdLine = g_app->m_strCmdLine.c_str();
        g_app->m_strExeName = paths::ProgramFileName();
        if (g_app->m_strAppName.empty()) {
            g_app->m_strAppName = g_app->m_strExeName;
            g_app->m_pszAppName = g_app->m_strAppName.c_str();
        }
    }
    return TRUE;
}

int AfxWinMain(int argc, char* argv[]) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        CLog::LogString(0, "AfxWinMain no application object");
        return -1;
    }
    if (!AfxWinInit(argc, argv)) return -1;
    // A read-only install is worked in through the user's copy; without one nothing
    // the program keeps (settings, logs, downloads) could be written, so it says so
    // and ends instead of running as if it could.
    const std::string problem = paths::ProgramFolderProblem();
    if (!problem.empty()) {
        const std::string text = "无法建立本用户的程序文件夹：\n" + problem + "\n\n程序文件夹 " +
                                 paths::InstallFolder() +
                                 " 只读，设置、日志和下载无处保存。\n请让 HOME（或 XDG_STATE_HOME）指向本用户可写的文件夹后再启动。";
        CLog::LogString(0, "AfxWinMain " + text);
        MessageBox(nullptr, text.c_str(), paths::ProgramFileName().c_str(), MB_OK | MB_ICONERROR);
        AfxWinTerm();
        return 1;
    }
    int result = 0;
    if (!app->InitInstance()) {
        // The original still runs ExitInstance after a refused start.
        result = app->ExitInstance();
    } else {
        result = app->Run();
    }
    AfxWinTerm();
    return result;
}

void AfxWinTerm() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->thread() != QThread::currentThread()) return;
    delete app;
}

namespace {
std::mutex g_hookMutex;
MessageBoxHook g_messageBoxHook;
}  // namespace

void AfxSetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_messageBoxHook = std::move(hook);
}

namespace {
// What a title bar takes besides the caption: the icon, the margins and three buttons.
constexpr int kMessageBoxTitleRoom = 140;
}  // namespace

int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType) {
    {
        MessageBoxHook hook;
        {
            std::lock_guard<std::mutex> lock(g_hookMutex);
            hook = g_messageBoxHook;
        }
        if (hook) {
            return hook(lpText ? lpText : "", lpCaption ? lpCaption : (g_app ? g_app->m_strAppName : ""), uType);
        }
    }
    if (!uithread::Ready()) {
        CLog::LogString(0, std::string("MessageBox no UI for: ") + (lpText ? lpText : ""));
        return IDCANCEL;
    }
    const std::string text = lpText ? lpText : "";
    std::string caption = lpCaption ? lpCaption : (g_app ? g_app->m_strAppName : "");
    if (!IsUiThread()) {
        return static_cast<int>(RunOnUiThread([=]() -> LRESULT {
            return MessageBox(hWnd, text.c_str(), caption.c_str(), uType);
        }));
    }
    // The box is owned by the window's top-level window, which takes no input until it ends.
    CWnd* owner = CWnd::FromHandle(hWnd) != nullptr ? CWnd::GetSafeOwner(CWnd::FromHandle(hWnd)) : nullptr;
    ModalOwnerLock lock(owner);
    QWidget* parent = WidgetOf(owner);
    if (parent) parent = parent->window();
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromUtf8(gbk::ToUtf8(caption)));
    box.setText(QString::fromUtf8(gbk::ToUtf8(text)));
    switch (uType & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // The letters in brackets are the buttons' mnemonics, as on the original: the
    // letter alone or with Alt presses the button (the box takes a plain letter for
    // the button whose mnemonic it is).
    struct Button {
        int id;
        const char* label;
        QMessageBox::ButtonRole role;
    };
    std::vector<Button> buttons;
    switch (uType & 0x0F) {
    case MB_OKCANCEL: buttons = {{IDOK, "确定", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{IDABORT, "中止(&A)", QMessageBox::RejectRole}, {IDRETRY, "重试(&R)", QMessageBox::AcceptRole},
                   {IDIGNORE, "忽略(&I)", QMessageBox::AcceptRole}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{IDYES, "是(&Y)", QMessageBox::YesRole}, {IDNO, "否(&N)", QMessageBox::NoRole},
                   {IDCANCEL, "取消", QMessageBox::RejectRole}};
        break;
    case MB_YESNO: buttons = {{IDYES, "是(&Y)", QMessageBox::YesRole}, {IDNO, "否(&N)", QMessageBox::NoRole}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "重试(&R)", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}}; break;
    default: buttons = {{IDOK, "确定", QMessageBox::AcceptRole}}; break;
    }
    std::vector<std::pair<QAbstractButton*, int>> ids;
    for (const Button& b : buttons) {
        QPushButton* pb = box.addButton(QString::fromUtf8(gbk::ToUtf8(b.label)), b.role);
        ids.emplace_back(pb, b.id);
    }
    const std::size_t def = (uType & MB_DEFBUTTON3) ? 2 : (uType & MB_DEFBUTTON2) ? 1 : 0;
    if (def < ids.size()) box.setDefaultButton(static_cast<QPushButton*>(ids[def].first));
    // Esc and the close box answer IDCANCEL where there is one, else IDNO (the
    // answer that does nothing), else the only button.
    auto buttonOf = [&](int id) -> QAbstractButton* {
        auto it = std::find_if(ids.begin(), ids.end(), [id](auto& p) { return p.second == id; });
        return it != ids.end() ? it->first : nullptr;
    };
    const bool hasCancel = buttonOf(IDCANCEL) != nullptr;
    QAbstractButton* escape = hasCancel ? buttonOf(IDCANCEL) : buttonOf(IDNO);
    if (escape == nullptr && ids.size() == 1) escape = ids.front().first;
    if (escape != nullptr) box.setEscapeButton(escape);
    if (uType & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The box is at least as wide as its caption and the title bar's buttons, or a
    // window manager cuts the caption of a short message ("KVPLA" became "K…A").
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) +
                               kMessageBoxTitleRoom;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    ModalOwnerLock::Admit(&box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (auto& [button, id] : ids)
        if (button == clicked) return id;
    return hasCancel ? IDCANCEL : (buttons.size() == 1 ? buttons.front().id : IDCANCEL);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
    // The innermost modal window owns it (a box from a dialog keeps the dialog out
    // of reach too), else the main window.
    CWnd* owner = CWnd::GetSafeOwner(nullptr);
    return MessageBox(owner ? owner->m_hWnd : nullptr, lpszText, nullptr, nType);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}
