// COrvekApp: start-up, shutdown and the application worker.
#include "OrvekApp.h"

#include "AutoHideFrame.h"
#include "ChildFrame.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "ClientMessages.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Log.h"
#include "LoginDlg.h"
#include "MapPageConfig.h"
#include "Messages.h"
#include "OrvekDoc.h"
#include "Paths.h"
#include "Process.h"
#include "ProfileFile.h"
#include "RuntimeClassRegistry.h"
#include "SecretInput.h"

namespace {

COrvekApp::MainFrameFactory g_mainFrameFactory = nullptr;

// The single-instance name of the program started with a command line.
constexpr const char* kInstanceMutex = "{1B14C6C2-1AFC-4691-8324-8BC81FFC4AC3} ";

// The view classes of the 21 document templates, in registration order.
const char* const kViewClasses[] = {
    "CHistoryView",      "COrvekView",        "CMonitorListView",    "CCarStateListView", "CGisView",
    "CSuperSpeedView",   "CDevationView",     "CCopyrightCarView",   "CMonitorState",     "CHtmlLinePlanView",
    "CHtmlMapManagerView", "CGprsMsgHtmlView", "CHtmlViewEx",        "CMapOnLineView",    "CHtmlSvrView",
    "CHtmlNewsView",     "CShowMapView",      "CWebGisView",         "CMapBarView",       "CVelnorHtmlView",
    "CMultiMonitorView",
};

constexpr const char* kDocString = "\nOrvek\nOrvek\n\n\nOrvek.Document\nOrvek Document";

}  // namespace

void COrvekApp::SetMainFrameFactory(MainFrameFactory factory) { g_mainFrameFactory = factory; }

BOOL COrvekApp::ReadLogConfig() {
    if (!CLog::SetConfigFilePath(paths::Join(m_strAppPath, "LogConfigFile.ini"))) return FALSE;
    CLog::LogString(2, "ReadLogConfig File Success");
    return TRUE;
}

// Sockets need no start-up on this system; the step stays so the order is kept.
BOOL COrvekApp::InitSocketLib() { return TRUE; }

BOOL COrvekApp::InitATL() {
    m_bAtlInit = TRUE;
    return TRUE;
}

BOOL COrvekApp::SetGisServer(const std::string& name) {
    // The two servers' addresses are settings of "config.dat" ([GisServer] Official
    // and Velnor); the display names are fixed. Before the settings file is named
    // the addresses are empty.
    m_mapGisServers.clear();
    std::string official, velnor;
    if (!m_strConfigFile.empty()) {
        const std::string file = GetConfigPath();
        official = GetPrivateProfileStdString("GisServer", "Official", "", file);
        velnor = GetPrivateProfileStdString("GisServer", "Velnor", "", file);
    }
    m_mapGisServers["官方地理信息服务器"] = official;
    m_mapGisServers["Velnor地理信息服务器"] = velnor;
    m_strGisServerName = name;
    auto found = m_mapGisServers.find(name);
    m_strGisServerUrl = found == m_mapGisServers.end() ? std::string() : found->second;
    if (m_pMapabcConfig) return m_pMapabcConfig->SetMapabcAddr(m_strGisServerUrl);
    return !m_strGisServerUrl.empty();
}

void COrvekApp::ReadIEVersion() {
    // There is no browser registry here; the web views read this text only to
    // choose their page variant, and the embedded engine is current.
    m_strIEVersion = "6.00";
}

BOOL COrvekApp::GetCommandLineLogin(std::string& user, std::string& password, BOOL& bRefused) {
    bRefused = FALSE;
    std::string passwordFile;
    std::string loginWord;
    bool haveLogin = false;
    for (std::size_t i = 1; i < m_args.size(); ++i) {
        const std::string& word = m_args[i];
        if (word == "--password-file" && i + 1 < m_args.size()) {
            passwordFile = m_args[++i];
        } else if (word == "AppRun") {
            m_bAppRun = TRUE;
        } else if (!haveLogin && word.find('&') != std::string::npos) {
            loginWord = word;
            haveLogin = true;
        }
    }
    if (!haveLogin) return FALSE;
    std::size_t amp = loginWord.find('&');
    user = loginWord.substr(0, amp);
    if (amp + 1 < loginWord.size()) {
        // Anybody on the machine can read a command line; a password there is refused.
        CLog::LogString(0, "COrvekApp::GetCommandLineLogin a password on the command line is refused");
        bRefused = TRUE;
        return TRUE;
    }
    bool read = passwordFile.empty() ? secret::ReadStandardInputLine(password)
                                     : secret::ReadOwnerOnlyFile(passwordFile, password);
    if (!read) {
        CLog::LogString(0, "COrvekApp::GetCommandLineLogin no password to log in with");
        bRefused = TRUE;
    } else if (password.size() > 16) {
        // The login frame carries 16 bytes; a longer password could never be the one typed.
        CLog::LogString(0, "COrvekApp::GetCommandLineLogin password longer than 16 bytes");
        bRefused = TRUE;
    }
    return TRUE;
}

void COrvekApp::RegisterDocTemplates() {
    AfxRegisterRuntimeClass(RUNTIME_CLASS(COrvekDoc));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CChildFrame));
    std::string absent;
    for (const char* view : kViewClasses) {
        // Views of parts of the program not in this build get no template.
        if (!AfxFindRuntimeClass(view)) {
            absent += absent.empty() ? view : std::string(" ") + view;
            continue;
        }
        auto* tmpl = new CMultiDocTemplate(129, "COrvekDoc", "CChildFrame", view);
        tmpl->SetDocString(kDocString);
        AfxGetDocManager()->AddDocTemplate(tmpl);
        m_pLastTemplate = tmpl;
    }
    if (!absent.empty()) CLog::LogFormat(2, "COrvekApp::RegisterDocTemplates views not in this build: %s", absent.c_str());
}

CDocTemplate* COrvekApp::FindTemplateByView(const std::string& viewClass) const {
    for (CDocTemplate* t : AfxGetDocManager()->GetTemplates()) {
        if (t->m_pViewClass && viewClass == t->m_pViewClass->m_lpszClassName) return t;
    }
    return nullptr;
}

BOOL COrvekApp::InitInstance() {
    if (!GetAppPath()) {
        AfxMessageBox("GetAppPath Failed");
        return FALSE;
    }
    m_InterfaceConfig.m_strPath = paths::Join(m_strAppPath, "interface.xml");
    // Without its log the program still works: the lines go to standard error.
    if (!ReadLogConfig()) CLog::LogString(0, "ReadLogConfig Failed; logging to standard error");
    if (!InitSocketLib()) {
        CLog::LogString(0, "InitSocketLib Failed");
        return FALSE;
    }
    if (!InitATL()) {
        AfxMessageBox("InitATL Failed!");
        CLog::LogString(0, "InitATL Failed!");
        return FALSE;
    }
    if (!GetVersion()) return FALSE;
    // The about box's version, whichever way the login goes (the command line's
    // login never paints the login dialog).
    g_strVersionText = "v" + StrFormat("%d.%02d", m_byVersionMajor, m_byVersionMinor);
    SetGisServer("官方地理信息服务器");

    if (!m_strCmdLine.empty()) {
        m_pInstanceLock = std::make_unique<CSingleInstanceLock>(kInstanceMutex);
        if (m_pInstanceLock->AlreadyExists()) {
            AfxMessageBox("Application has already run! ");
            CLog::LogString(1, "Application has already run! ");
            return FALSE;
        }
    }

    m_strConfigFile = "config.dat";
    SetFileReadOnly(paths::Join(m_strAppPath, m_strConfigFile), FALSE);
    LoadConfig(TRUE);
    m_nLoginTimeoutMs = GetPrivateProfileInt("LOGINCONFIG", "TimeOut", 20000, GetConfigPath().c_str());
    if (m_nLoginTimeoutMs <= 0) m_nLoginTimeoutMs = 20000;
    SetGisServer(m_strGisServerName);
    if (m_pMapabcConfig) {
        if (m_pMapabcConfig->InitConfig(GetConfigPath().c_str()))
            CLog::LogString(2, "GetMapabcHtml and GetMapabcjs Success!");
        else
            CLog::LogString(0, "GetMapabcHtml and GetMapabcjs Failed!");
    }
    ReadIEVersion();
    if (!InitVersion()) {
        CLog::LogFormat(0, "InitVersion Failed! m_strFunctionType is %s", m_strFunctionType.c_str());
        return FALSE;
    }

    if (!m_strCmdLine.empty()) {
        std::string user, password;
        BOOL refused = FALSE;
        if (GetCommandLineLogin(user, password, refused)) {
            if (refused) {
                AfxMessageBox("命令行登录需要从标准输入或仅本人可读的密码文件取得密码");
                return FALSE;
            }
            // The main link may grant nothing before the server has accepted this user.
            CLoginDlg dlg;
            if (dlg.RunDirectLogin(user, password) != IDOK) return FALSE;
        }
    } else {
        CLoginDlg dlg;
        if (dlg.DoModal() != IDOK) return FALSE;
    }

    RegisterDocTemplates();

    CFrameWnd* frame = g_mainFrameFactory ? g_mainFrameFactory() : nullptr;
    if (!frame) return FALSE;
    if (!frame->LoadFrame(129, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        CLog::LogString(0, "COrvekApp::InitInstance main frame cannot be loaded");
        return FALSE;
    }
    m_pMainWnd = frame;
    // The program's icon (the tabs' too) on the main window, and so on its children.
    frame->SetIcon(LoadIconResource(128, 32, 32), TRUE);
    frame->SetIcon(LoadIconResource(128, 16, 16), FALSE);
    if (auto* autoHide = dynamic_cast<CAutoHideFrame*>(frame)) autoHide->ShowAtStart(SW_SHOWMAXIMIZED);
    else frame->ShowWindow(SW_SHOWMAXIMIZED);
    frame->UpdateWindow();

    // The program's icons come after the frame's first paint (LoadProgramIcons):
    // nothing that paint shows uses them.
    return TRUE;
}

void COrvekApp::LoadProgramIcons() {
    if (m_bProgramIconsLoaded) return;
    m_bProgramIconsLoaded = TRUE;
    m_hIcons[0] = LoadIcon(191);
    m_hIcons[1] = LoadIcon(190);
    m_hIcons[2] = LoadIcon(189);
    LoadMapIcons();
}

int COrvekApp::ExitInstance() {
    if (m_appThread.joinable()) m_appThread.join();
    m_arrRights.clear();
    for (HICON& icon : m_hIcons) icon = nullptr;
    m_vecMapIcons.clear();
    m_arrMonitorList.clear();
    if (!m_strAppPath.empty()) {
        SaveConfig();
        m_vecServers.clear();
    }
    m_bAtlInit = FALSE;
    m_pEditionProfile = nullptr;
    m_mapEditionProfiles.clear();
    m_pInstanceLock.reset();
    AfxGetDocManager()->RemoveAll();
    m_pLastTemplate = nullptr;
    return CWinApp::ExitInstance();
}

void COrvekApp::StartAppThread() {
    if (m_appThread.joinable()) return;
    m_bAppThreadRunning = TRUE;
    // The worker gets the window's handle, which stays safe to post to after the
    // window is gone; the window object itself may be deleted while it runs.
    m_hAppThreadTarget = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    m_appThread = std::thread([this] { AppThreadProc(this); });
}

UINT COrvekApp::AppThreadProc(COrvekApp* app) {
    const std::string package = paths::Join(app->m_strAppPath, "mapabc_60.zip");
    HWND hMain = app->m_hAppThreadTarget;
    if (hMain && (app->CheckNewVersion() || !app->FileExists(package))) {
        ::PostMessage(hMain, WM_NEW_VERSION, 0, 0);
    }
    app->m_bAppThreadRunning = FALSE;
    return 0;
}
