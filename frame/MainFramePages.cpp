// The platform pages' command links, the other programs of the suite and the pages
// the frame opens by command.
#include "MainFrame.h"

#include "ClientMessages.h"
#include "CmdUI.h"
#include "HtmlLinePlanView.h"
#include "HtmlViewEx.h"
#include "Log.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "PlatformPage.h"
#include "Process.h"
#include "ProgramLauncher.h"
#include "View.h"

namespace {

// Opens the platform's pages in child windows and starts the suite's other programs. Page commands
// go by window title: ViewFlag tells whether a page is open, FindFrameByTitle finds its frame, and
// a page's address is stored before the view is opened. Program commands build a path from the
// program folder or application path and pass on login details as arguments where the program
// takes them. The plate and id lookups lock the car table that they share with the link.
constexpr const char* kLinePlanTitle = "线路轨迹";
constexpr const char* kBusinessTitle = "事务管理";
constexpr const char* kPlatformTitle = "Velnor平台";

// The program folder with its trailing separator, as the file names are formed.
std::string ProgramFolder() {
    COrvekApp* app = COrvekApp::GetApp();
    std::string folder = app ? app->m_strAppPath : paths::ProgramFolder();
    // A folder "D:\Orvek" becomes "D:\Orvek/", and one that already ends in either slash is
    // unchanged. An empty folder stays empty, which leaves a bare file name rather than a path
    // from the root.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// The program's file is there; otherwise the box "文件...不存在!" (naming shown).
bool ProgramThere(HWND owner, const std::string& path, const std::string& shown) {
    // The existence check uses the mapped form of the path, while the message shows the name the
    // caller passed in.
    if (paths::FileExists(paths::MapWindowsPath(path))) return true;
    ::MessageBox(owner, ("文件" + shown + "不存在!").c_str(), nullptr, MB_OK);
    return false;
}

}  // namespace


// Returns a copy made under the lock, so the result stays valid when the table changes. An unknown
// id gives an empty string.
std::string CMainFrame::VehicleIdToPlate(const std::string& vehicleId) {
    CCarTableLock lock(m_SocketManager);
    auto found = m_SocketManager.m_mapIdToPlate.find(vehicleId);
    return found == m_SocketManager.m_mapIdToPlate.end() ? std::string() : found->second;
}

std::string CMainFrame::PlateToVehicleId(const std::string& plate) {
    CCarTableLock lock(m_SocketManager);
    auto found = m_SocketManager.m_mapPlateToId.find(plate);
    return found == m_SocketManager.m_mapPlateToId.end() ? std::string() : found->second;
}

std::string CMainFrame::GetManagerUrl() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_strManagerUrl : std::string();
}

std::string CMainFrame::GetNewsUrl() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_strNewsUrl : std::string();
}

void CMainFrame::OpenVehicleView(const std::string& plate) { OpenView(plate, TRUE); }

// Opens the vehicle's window first, since the history mode is sent to that window. It gets mode 2
// before the request, then 1 if the request was sent or 2 again if it failed.
void CMainFrame::PlaybackVehicle(const std::string& plate, const std::string& from, const std::string& to) {
    OpenView(plate, TRUE);
    HWND view = FindViewByTitle(plate);
    if (!view) return;
    ::SendMessage(view, WM_HISTORY_MODE, 2, 0);
    CLog::LogFormat(2, "CMainFrame::PlaybackVehicle %s %s-%s", plate.c_str(), from.c_str(), to.c_str());
    // The end of this transfer goes to the vehicle window, not to the track playback window.
    g_nHistoryRequester = 0;
    const BOOL ok = SendHistoryTrackReq(plate, from, to, 0);
    ::SendMessage(view, WM_HISTORY_MODE, ok ? 1 : 2, 0);
    if (CFrameWnd* frame = FindFrameByTitle(plate)) MDIActivate(frame);
}

void CMainFrame::OpenMultiCarView(const std::string& name, const std::string& lon, const std::string& lat) {
    OpenView("多车监控", FALSE);
    CView* view = FindView("多车监控");
    if (!view) return;
    // The three parts travel as one string with line breaks between them, so "A", "116.3" and
    // "39.9" give "A\n116.3\n39.9".
    const std::string point = name + "\n" + lon + "\n" + lat;
    // The message carries a pointer to a local string. SendMessage returns only after the view has
    // handled it; a posted message would arrive when the string is gone.
    view->SendMessage(WM_SHOWMAP_POINT, reinterpret_cast<WPARAM>(&point), 0);
}

// An open page is closed and opened again, so that the new view starts from the address just
// stored.
void CMainFrame::ReopenLineTrackView(const std::string& url) {
    platformpage::LinePlanUrl() = url;
    int* flag = ViewFlag(kLinePlanTitle);
    if (flag && *flag) {
        if (CFrameWnd* frame = FindFrameByTitle(kLinePlanTitle)) frame->SendMessage(WM_CLOSE);
        *flag = 0;
    }
    OpenView(kLinePlanTitle, FALSE);
}

// Title and address are stored in either case, but a frame that already has this title is only
// brought to the front. The open flag is the one kept under "地图管理", whatever title is passed.
void CMainFrame::OpenMapManagerView(const std::string& title, const std::string& url) {
    platformpage::MapManagerTitle() = title;
    platformpage::MapManagerUrl() = url;
    if (CFrameWnd* frame = FindFrameByTitle(title)) {
        MDIActivate(frame);
        return;
    }
    OpenViewOfClass("CHtmlMapManagerView", title, ViewFlag("地图管理"));
}

int CMainFrame::ShowMessage(const std::string& text, const std::string& caption, UINT type) {
    // An empty caption is passed as null, which makes MessageBox use its default title.
    return ::MessageBox(m_hWnd, text.c_str(), caption.empty() ? nullptr : caption.c_str(), type);
}

std::string CMainFrame::PasswordRef() {
    COrvekApp* app = COrvekApp::GetApp();
    // The launcher is created on first use and kept by the frame for later references.
    if (!m_pLauncher) m_pLauncher = std::make_unique<CProgramLauncher>();
    return app ? m_pLauncher->MakePasswordRef(app->m_strPassword) : std::string();
}

void CMainFrame::OnAreaRule() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    if (!m_rights.AREA_RULE) {
        ::MessageBox(m_hWnd, "您的帐号没有使用区域规划的权限,如需使用请与系统管理员联系。", "注意",
                     MB_OK | MB_ICONWARNING);
        return;
    }
    const std::string path = ProgramFolder() + "Pandrel.exe";
    if (!ProgramThere(m_hWnd, path, path)) return;
    std::vector<std::string> args;
    // With no m_strPandrel the program still starts, but without login arguments.
    if (!app->m_strPandrel.empty())
        args = CProgramLauncher::PandrelArgs(app->m_strPandrel, app->m_strUserName, PasswordRef());
    process::StartProgram(path, args);
}

void CMainFrame::OnBackupData() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    const std::string path = ProgramFolder() + "Corvath.exe";
    if (!ProgramThere(m_hWnd, path, path)) return;
    std::vector<std::string> args;
    // As in OnAreaRule, an empty m_strPandrel means a start without arguments.
    if (!app->m_strPandrel.empty())
        args = CProgramLauncher::CorvathArgs(app->m_strPandrel, app->m_strBackupDownloadUrl, app->m_strUserName,
                                             PasswordRef());
    process::StartProgram(path, args);
}

// TRUE lets QuillonPath choose the file, FALSE takes Quillon.exe in the program folder directly.
// If the file is absent, the message names Quillon.exe in both cases.
void CMainFrame::StartQuillon(BOOL bMainFirst) {
    const std::string folder = ProgramFolder();
    const std::string path = bMainFirst ? CProgramLauncher::QuillonPath(folder) : folder + "Quillon.exe";
    if (ProgramThere(m_hWnd, path, folder + "Quillon.exe")) process::StartProgram(path, {});
}

void CMainFrame::OnLiveUpdate() { StartQuillon(TRUE); }

LRESULT CMainFrame::OnStartUpdater(WPARAM, LPARAM) {
    // The notifier pop-up hides itself when its own click started the update.
    StartQuillon(FALSE);
    return 0;
}

void CMainFrame::OnLocalMapEdition() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    std::vector<std::string> args;
    // The arguments are joined with "," and "|", so a user name or right that contains either
    // cannot be passed on, and the start is refused.
    if (!CProgramLauncher::LoginExeArgs(app->m_strUserName, PasswordRef(), app->m_arrRights, args)) {
        ::MessageBox(m_hWnd, "用户名或权限名中含有\",\"或\"|\",无法启动本地地图版。", nullptr, MB_OK);
        return;
    }
    const std::string path = paths::Join(app->m_strAppPath, "login.exe");
    if (!process::StartProgram(path, args)) {
        CLog::LogString(0, "CMainFrame::OnLocalMapEdition login.exe could not be started");
        return;
    }
    // Reached only once login.exe has started, so a failed start leaves this window open. Posting
    // lets the handler return before the frame closes.
    PostMessage(WM_CLOSE);
}

// Opens the business page if its flag is not set, then sends the message to the frame's active
// view. If the page could not be opened, the message is dropped.
void CMainFrame::SendToBusinessPage(UINT message, WPARAM wParam) {
    int* flag = ViewFlag(kBusinessTitle);
    if (!flag || !*flag) OpenView(kBusinessTitle, FALSE);
    CFrameWnd* frame = FindFrameByTitle(kBusinessTitle);
    CView* view = frame ? frame->GetActiveView() : nullptr;
    if (view) view->SendMessage(message, wParam, 0);
}

// The command id carries the page number: 1346 sends 0 and 1348 sends 2, so the ids must stay
// consecutive.
void CMainFrame::OnPhotoPage(UINT nID) { SendToBusinessPage(WM_OPEN_PHOTO_PAGE, nID - 1346); }

void CMainFrame::ShowOverSpeedPage() { SendToBusinessPage(WM_OPEN_OVERSPEED_PAGE, 0); }

// Works as a toggle: an open page is closed and its flag cleared, otherwise the page is opened.
void CMainFrame::OnPlatformPage() {
    int* flag = ViewFlag(kPlatformTitle);
    if (flag && *flag) {
        if (CFrameWnd* frame = FindFrameByTitle(kPlatformTitle)) frame->SendMessage(WM_CLOSE);
        *flag = 0;
        return;
    }
    OpenView(kPlatformTitle, FALSE);
}

void CMainFrame::OnUpdatePlatformPage(CCmdUI* pCmdUI) {
    int* flag = ViewFlag(kPlatformTitle);
    pCmdUI->Enable(g_bCarListReady != 0);
    // The check mark follows the same flag that OnPlatformPage toggles, so it shows whether the
    // next click closes the page.
    pCmdUI->SetCheck(flag && *flag ? 1 : 0);
}
