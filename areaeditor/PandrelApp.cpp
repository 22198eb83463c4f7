/*
 * Starts the program in a fixed order: instance lock, command line, resources, tile cache,
 * document template, splash with login, then the main frame and its first download. Each stage
 * relies on the ones before it, and a failed one makes InitInstance return FALSE, which ends the
 * start. The host, port, path, login session and tile cache are kept in the application object,
 * where the other windows reach them through Get().
 */
#include "PandrelApp.h"

#include "AboutDlg.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "LoginSession.h"
#include "Log.h"
#include "MainFrame.h"
#include "Messages.h"
#include "PandrelCommandLine.h"
#include "PandrelDoc.h"
#include "PandrelIds.h"
#include "PandrelUi.h"
#include "PandrelView.h"
#include "Paths.h"
#include "PhotoTiles.h"
#include "Process.h"
#include "ProfileFile.h"
#include "RuntimeClassRegistry.h"
#include "SplashDlg.h"

#include <chrono>
#include <cstdlib>
#include <thread>

BEGIN_MESSAGE_MAP(CPandrelApp, CWinApp)
ON_COMMAND(pandrel::ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

// The application title (string 57344) that every message box without a caption of
// its own shows.
CPandrelApp::CPandrelApp() : CWinApp("KVPLA") {}

// Either both values are replaced or neither is, so the caller's defaults stay a matching pair.
// The emptiness tests are needed because strtod on an empty string also stops at the terminator
// and would pass as 0. The range test is written as a negated "inside", so that a NaN, which
// strtod can read, fails it too.
void CPandrelApp::ReadStartCentre(const std::string& configFile, double& longitude, double& latitude) {
    const std::string lng = GetPrivateProfileStdString("Distance", "CityLog", "", configFile);
    const std::string lat = GetPrivateProfileStdString("Distance", "CityLat", "", configFile);
    char* end = nullptr;
    const double x = std::strtod(lng.c_str(), &end);
    if (lng.empty() || *end != '\0') return;
    const double y = std::strtod(lat.c_str(), &end);
    if (lat.empty() || *end != '\0') return;
    // Only a place on the earth, away from (0, 0), which stands for no setting.
    if (!(x >= -180 && x <= 180 && y >= -90 && y <= 90) || (x == 0 && y == 0)) return;
    longitude = x;
    latitude = y;
}
CPandrelApp::~CPandrelApp() = default;

// Gives null when the running application is of another class, so callers have to test it.
CPandrelApp* CPandrelApp::Get() { return dynamic_cast<CPandrelApp*>(AfxGetApp()); }

BOOL CPandrelApp::InitInstance() {
    // The folder comes first: the log settings, the tiles and config.dat are all found from it.
    m_strProgramFolder = paths::ProgramFolder();
    CLog::SetConfigFilePath(paths::Join(m_strProgramFolder, "LogConfigFile.ini"));
    // One Pandrel per user: a later start brings the running window to the front.
    if (m_bSingleInstance) {
        // The lock is a member so that it lives as long as the application and not just this
        // function.
        m_pInstance = std::make_unique<CSingleInstanceLock>("Pandrel");
        if (m_pInstance->AlreadyExists()) {
            m_pInstance->SignalFirst();
            return FALSE;
        }
        m_pInstance->ListenForLaterStarts([this] { RaiseMainWindow(); });
    }
    CPandrelCommandLine line;
    // m_args starts with the program name, which Parse does not expect.
    const auto parsed = line.Parse(m_args.size() > 1 ? std::vector<std::string>(m_args.begin() + 1, m_args.end())
                                                     : std::vector<std::string>());
    if (parsed == CPandrelCommandLine::kTooFewWords) return FALSE;
    if (parsed == CPandrelCommandLine::kNoPassword) {
        CLog::LogString(0, "CPandrelApp::InitInstance no password to log in with");
        return FALSE;
    }
    if (!CPandrelUi::LoadResources(m_strResourceFolder.empty() ? CPandrelUi::DefaultResourceFolder()
                                                                : m_strResourceFolder))
        return FALSE;
    CPhotoTiles::Start(m_tiles, m_strProgramFolder);
    // The document manager keeps the template, so a repeated call must not register the classes or
    // add a template again.
    if (!m_pTemplate) {
        AfxRegisterRuntimeClass(RUNTIME_CLASS(CPandrelDoc));
        AfxRegisterRuntimeClass(RUNTIME_CLASS(CMainFrame));
        AfxRegisterRuntimeClass(RUNTIME_CLASS(CPandrelView));
        m_pTemplate = new CSingleDocTemplate(pandrel::IDR_MAINFRAME, RUNTIME_CLASS(CPandrelDoc),
                                             RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CPandrelView));
        m_pTemplate->SetDocString("Pandrel");
        AfxGetDocManager()->AddDocTemplate(m_pTemplate);
    }
    m_strHost = line.m_strHost;
    m_nPort = line.m_nPort;
    m_strPath = line.m_strPath;
    const std::string title = GetPrivateProfileStdString("Pandrel", "PandrelCaptionTitle", "区域规划",
                                                         paths::Join(m_strProgramFolder, "config.dat"));
    m_strCaptionTitle = title + "V1.0-[区域规则设置模块]";

    const auto started = std::chrono::steady_clock::now();
    auto splash = std::make_unique<CSplashDlg>();
    const bool splashShown = splash->Create(pandrel::IDD_SPLASH) != FALSE;
    if (splashShown) {
        splash->ShowWindow(SW_SHOW);
        splash->SetRange(20, 100);
    }
    m_pLogin = std::make_unique<CLoginSession>(line.m_strUser, line.m_strPassword);
    // The transport has to be in place before Login is called below.
    m_pLogin->SetHttpPost(GetHttpPost());
    if (splashShown) splash->UpdateWindow();
    // Pumping lets the splash paint before the login takes over this thread.
    PumpWaitingMessages();
    const BOOL loggedIn = m_pLogin->Login(m_strHost, m_nPort, m_strPath);
    if (splashShown) splash->SetPos(40);
    // The splash stays at least its time, also when the login failed fast.
    const int elapsed = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started).count());
    if (elapsed < m_nSplashMs) {
        const int r = m_nSplashMs - elapsed;
        // Rounded up to steps of 10 ms: 2995 ms left give 300 steps.
        const int n = (r + 9) / 10;
        for (int k = 0; k < n; ++k) {
            // Moves from 40 towards 100 over the wait. With r = 3000 the last step, k = 299, gives
            // 40 + 59 = 99; k stays below r / 10, so 100 is not reached before the loop ends.
            if (splashShown) splash->SetPos(40 + 600 * k / r);
            PumpWaitingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (splashShown) {
        splash->SetPos(100);
        splash->DestroyWindow();
    }
    splash.reset();
    if (!loggedIn) {
        // The message belongs to the session, so it is shown before the session is released.
        AfxMessageBox(m_pLogin->GetMessage().c_str());
        m_pLogin.reset();
        return FALSE;
    }
    // Opens an empty document through the template; the frame and view are created with it, and
    // the frame is then expected in m_pMainWnd.
    OnFileNew();
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (!frame) return FALSE;
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    frame->UpdateWindow();
    frame->OnDownload();
    // A failed first download has asked the program to end already.
    if (!IsWindow(frame->GetSafeHwnd())) return FALSE;
    frame->SetCaption(m_strCaptionTitle);
    return TRUE;
}

int CPandrelApp::ExitInstance() { return CWinApp::ExitInstance(); }

void CPandrelApp::OnAppAbout() {
    CAboutDlg dlg;
    dlg.m_strText = m_strCaptionTitle;
    CPandrelUi::RunModal(dlg, pandrel::IDD_ABOUT);
}

// A later start can signal while the login is still running, before there is a main window; that
// signal is dropped.
void CPandrelApp::RaiseMainWindow() {
    if (!m_pMainWnd || !m_pMainWnd->GetSafeHwnd()) return;
    m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
    m_pMainWnd->SetForegroundWindow();
}
