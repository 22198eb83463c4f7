// CMainFrame: the 3G video and Global Eye entries: the video bars and their pages,
// the vehicle menu entries and their commands, the video state of a vehicle, the
// recording download and the restart after a change of server or user.
#include "MainFrame.h"

#include "3GVideoDlg.h"
#include "CmdUI.h"
#include "DockTreePageBar.h"
#include "FrameVideoHost.h"
#include "GbkText.h"
#include "GlobalEyeDlg.h"
#include "GlobalEyePageBar.h"
#include "Log.h"
#include "Menu.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "VideoDeviceMap.h"
#include "VideoDeviceMap2.h"
#include "VideoDownloadDlg.h"
#include "VideoDownloadProgressDlg.h"
#include "VideoPageBar.h"
#include "WinApp.h"

namespace {
constexpr const char* kDownloadCaption = "3G视频下载";

// A device is looked up in the first map and, only when it is missing there, in the second, so an
// entry in the first map hides one of the same name in the second. Callers test the result for
// null before using it.
CVideoDeviceInfo* FindVideoDevice(const std::string& device) {
    if (CVideoDeviceInfo* info = GetVideoDeviceMap()->Find(device)) return info;
    return GetVideoDeviceMap2()->Find(device);
}
}  // namespace

// Has to run before MakeHiddenWindows: CreateVideoBars hands m_pVideoHost to both video pages and
// reads m_strGlobalEyeFlag to decide whether a Global Eye bar is made at all.
void CMainFrame::ReadGlobalEyeFlag() {
    m_pVideoHost = std::make_unique<CFrameVideoHost>(this);
    // config.dat of the program folder the application holds.
    COrvekApp* app = COrvekApp::GetApp();
    // Without an application object, or while its path is still empty, the folder comes from
    // paths::ProgramFolder() instead.
    const std::string folder = app && !app->m_strAppPath.empty() ? app->m_strAppPath : paths::ProgramFolder();
    m_strGlobalEyeFlag = GetPrivateProfileStdString("GlobalEye", "Flag", "", paths::Join(folder, "config.dat"));
}

// Makes the bars, dialogs and pages on first need. The getters and most commands here call it
// first, so whichever comes first does the work and later calls return at once.
void CMainFrame::MakeHiddenWindows() {
    // A call that comes before the frame has a window, or while it is being destroyed, leaves the
    // flag clear, so a call made too early does not use up the one chance to make the windows.
    if (m_bHiddenWindowsMade || m_bDestroying || !GetSafeHwnd()) return;
    // Set before the work, not after it: anything below that comes back through a getter such as
    // Get3GVideoDlg would otherwise start the whole creation again. It also means that a bar that
    // failed is not tried a second time.
    m_bHiddenWindowsMade = true;
    CreateVideoBars();
    CreateBrowserBar();
    MakeMsgRecordDialogs();
    MakeAlarmDialogs();
    CreateVirKorbex();
    CreateSpeedCurveWindow();
    MakeCheckTree();
    if (m_pTreeBar && m_pTreeBar->GetSafeHwnd()) m_pTreeBar->MakeLatePages();
    if (COrvekApp* app = COrvekApp::GetApp()) app->LoadProgramIcons();
}

LRESULT CMainFrame::OnMakeHiddenWindows(WPARAM, LPARAM) {
    MakeHiddenWindows();
    return 0;
}

// The frame keeps ownership. The result is null when the call came too early for the windows to be
// made or when the video bar could not be created, so callers have to test it.
C3GVideoDlg* CMainFrame::Get3GVideoDlg() {
    MakeHiddenWindows();
    return m_dlg3GVideo.get();
}

CGlobalEyeDlg* CMainFrame::GetGlobalEyeDlg() {
    MakeHiddenWindows();
    return m_dlgGlobalEye.get();
}

CVideoPageBar* CMainFrame::GetVideoBar() {
    MakeHiddenWindows();
    return m_pVideoBar.get();
}

CVideoPageBar* CMainFrame::GetBrowserBar() {
    MakeHiddenWindows();
    return m_pBrowserBar.get();
}

// Also null whenever m_strGlobalEyeFlag is not "1", since CreateVideoBars then returns before it
// makes this bar.
CGlobalEyePageBar* CMainFrame::GetGlobalEyeBar() {
    MakeHiddenWindows();
    return m_pGlobalEyeBar.get();
}

// Each bar is built in the same order: the bar window, the dialog as its child, the dialog as a
// page, then styles and docking. The style has no WS_VISIBLE, so the bars wait hidden until
// ShowControlBar is called for them.
void CMainFrame::CreateVideoBars() {
    const DWORD style = WS_CHILD | CBRS_TOP;
    m_pVideoBar = std::make_unique<CVideoPageBar>();
    // When Create fails the bar object still exists without a window and m_dlg3GVideo stays null.
    // That is why the other methods test GetSafeHwnd() as well as the pointer.
    if (m_pVideoBar->Create("VideoBar", this, CSize(400, 400), TRUE, IDC_VIDEO_BAR, style)) {
        m_dlg3GVideo = std::make_unique<C3GVideoDlg>(m_pVideoBar.get());
        // The host is set before Create so that the dialog already has it while its window is
        // being initialised.
        m_dlg3GVideo->SetHost(m_pVideoHost.get());
        if (m_dlg3GVideo->Create(IDD_3GVIDEO, m_pVideoBar.get())) m_pVideoBar->AddPage(m_dlg3GVideo.get(), "3G 视频监控");
        m_pVideoBar->SetBarStyle(m_pVideoBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
        m_pVideoBar->EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(m_pVideoBar.get(), AFX_IDW_DOCKBAR_RIGHT);
    } else {
        CLog::LogString(0, "CMainFrame the video bar was not made");
    }
    // Leaving here keeps m_pGlobalEyeBar and m_dlgGlobalEye null, and the Global Eye methods below
    // take that as "not enabled".
    if (m_strGlobalEyeFlag != "1") return;
    m_pGlobalEyeBar = std::make_unique<CGlobalEyePageBar>();
    if (!m_pGlobalEyeBar->Create("GlobalEyeBar", this, CSize(400, 400), TRUE, IDC_GLOBALEYE_BAR, style)) {
        CLog::LogString(0, "CMainFrame the Global Eye bar was not made");
        return;
    }
    m_dlgGlobalEye = std::make_unique<CGlobalEyeDlg>(m_pGlobalEyeBar.get());
    m_dlgGlobalEye->SetHost(m_pVideoHost.get());
    if (m_dlgGlobalEye->Create(IDD_GLOBALEYE, m_pGlobalEyeBar.get())) m_pGlobalEyeBar->AddPage(m_dlgGlobalEye.get(), "全球眼");
    m_pGlobalEyeBar->SetBarStyle(m_pGlobalEyeBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_pGlobalEyeBar->EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(m_pGlobalEyeBar.get(), AFX_IDW_DOCKBAR_RIGHT);
}

// Only the window of the progress dialog is destroyed here; the object stays with its unique_ptr.
// It goes before the device maps are freed.
void CMainFrame::DestroyVideo() {
    if (m_pVideoDownloadProgress && m_pVideoDownloadProgress->GetSafeHwnd()) m_pVideoDownloadProgress->DestroyWindow();
    FreeVideoDeviceMaps();
}

// Adds the channel entries of a vehicle whose device is online. The result is 1 only if at least
// one channel entry was added; the download entry alone leaves it 0.
int CMainFrame::Append3GVideoMenu(CMenu* pMenu, const std::string& vehicleId) {
    if (pMenu == nullptr || vehicleId.empty()) return 0;
    std::string device;
    {
        // The lock covers just the copy of the device ID and is released before the device maps
        // are searched and the menu is built.
        CCarTableLock lock(m_SocketManager);
        auto it = m_SocketManager.m_mapCarList.find(vehicleId);
        if (it == m_SocketManager.m_mapCarList.end() || !it->second) return 0;
        device = it->second->m_strDeviceID;
    }
    CVideoDeviceInfo* info = FindVideoDevice(device);
    if (info == nullptr || !info->m_bOnline) return 0;
    // A menu command carries nothing but its ID, so the device and vehicle are remembered here for
    // On3GChannel and OnDownload3GVideo. The last menu built decides which vehicle those commands
    // act on.
    m_str3GDevice = info->m_strDevice;
    m_str3GVehicle = vehicleId;
    int result = 0;
    if (m_rights.VIDEO_3G == 1) {
        // No more than eight entries are added, with consecutive IDs from ID_3G_CHANNEL1.
        // On3GChannel reverses the sum: i = 2 gives ID_3G_CHANNEL1 + 2, which opens channel "3".
        for (int i = 0; i < info->m_nChannelCount && i < 8; ++i) {
            pMenu->AppendMenu(MF_STRING, ID_3G_CHANNEL1 + i, info->m_strChannelName[i].c_str());
            result = 1;
        }
        pMenu->AppendMenu(MF_SEPARATOR);
    }
    if (m_rights.DOWNLOAD_3G == 1) pMenu->AppendMenu(MF_STRING, ID_3G_DOWNLOAD, "下载3G视频");
    return result;
}

// Does not make the hidden windows itself, so until they exist each key reads as not installed,
// the same text as for a key the page does not know.
std::string CMainFrame::GetVideoStateText(const std::string& key) const {
    if (!m_dlg3GVideo) return "未安装";
    const auto& states = m_dlg3GVideo->GetDeviceStates();
    auto it = states.find(key);
    if (it == states.end()) return "未安装";
    if (it->second == VIDEO_STATE_OFFLINE) return "未上线";
    if (it->second == VIDEO_STATE_ONLINE) return "在线";
    return "未安装";
}

// The state values double as colours: what the page stores for a device is returned unchanged as
// the COLORREF, and an unknown key gets VIDEO_STATE_NONE.
COLORREF CMainFrame::GetVideoStateColor(const std::string& key) const {
    if (!m_dlg3GVideo) return VIDEO_STATE_NONE;
    const auto& states = m_dlg3GVideo->GetDeviceStates();
    auto it = states.find(key);
    return it == states.end() ? VIDEO_STATE_NONE : it->second;
}

BOOL CMainFrame::HasGlobalEye(const std::string& vehicleKey) const {
    return m_rights.GLOBAL_EYE == 1 && m_mapGlobalEye.count(vehicleKey) ? TRUE : FALSE;
}

// Returns 1 in all cases, so the result does not tell whether a submenu was added.
int CMainFrame::AppendGlobalEyeMenu(CMenu* pMenu, const std::string& vehicleKey) {
    auto found = m_mapGlobalEye.find(vehicleKey);
    if (pMenu == nullptr || m_rights.GLOBAL_EYE != 1 || found == m_mapGlobalEye.end()) return 1;
    CMenu popup;
    popup.CreatePopupMenu();
    // Points into m_mapGlobalEye rather than copying, so the entry has to stay in the map until
    // PlayGlobalEyeChannel has used it for the chosen command.
    m_pGlobalEyeChannels = &found->second;
    // Empty channels are skipped but the numbering is kept: with only channels 1 and 3 filled, the
    // entries get ID_GLOBALEYE_CHANNEL1 and ID_GLOBALEYE_CHANNEL1 + 2.
    for (int k = 1; k <= CGlobalEyeChannelInfo::kChannels; ++k)
        if (!found->second.m_strChannels[k - 1].empty())
            popup.AppendMenu(MF_STRING, ID_GLOBALEYE_CHANNEL1 - 1 + k, StrFormat("通道%d", k).c_str());
    // Detach passes the popup handle to the parent menu; otherwise the local CMenu would destroy
    // the submenu when it goes out of scope.
    pMenu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "全球眼");
    return 1;
}

// The index counts from 0 within the vehicle whose menu was built last. The bar is shown only
// after the page has accepted the channel, so a refusal leaves the display as it was.
BOOL CMainFrame::PlayGlobalEyeChannel(int index) {
    MakeHiddenWindows();
    if (!m_pGlobalEyeChannels || index < 0 || index >= CGlobalEyeChannelInfo::kChannels) return FALSE;
    const std::string& device = m_pGlobalEyeChannels->m_strChannels[index];
    if (device.empty()) return FALSE;
    if (!m_dlgGlobalEye) {
        // [GlobalEye] Flag is not "1": the frame made no Global Eye page.
        SetPaneText(0, "全球眼视频窗口未启用");
        return FALSE;
    }
    if (!m_dlgGlobalEye->PlayChannel(m_pGlobalEyeChannels->m_strVehicleID, device)) return FALSE;
    ShowGlobalEyeBar();
    return TRUE;
}

void CMainFrame::ShowGlobalEyeBar() {
    MakeHiddenWindows();
    if (m_rights.GLOBAL_EYE == 1 && m_pGlobalEyeBar && m_pGlobalEyeBar->GetSafeHwnd())
        ShowControlBar(m_pGlobalEyeBar.get(), TRUE, FALSE);
}

void CMainFrame::ShowVideoBar() {
    MakeHiddenWindows();
    if (m_pVideoBar && m_pVideoBar->GetSafeHwnd()) ShowControlBar(m_pVideoBar.get(), TRUE, FALSE);
}

// Works on the device that Append3GVideoMenu remembered. Channel numbers go to the page as text
// counted from 1, and the bar comes up only when OpenChannel returns 1.
void CMainFrame::On3GChannel(UINT nID) {
    MakeHiddenWindows();
    if (!m_dlg3GVideo) return;
    const int result = m_dlg3GVideo->OpenChannel(m_str3GDevice, std::to_string(nID - ID_3G_CHANNEL1 + 1));
    if (!m_bVideo6Wnd) m_bVideo4Wnd = 1;
    if (result == 1) ShowVideoBar();
}

// Asks for the download in a modal dialog, then hands over to the progress dialog, which runs the
// query. One download runs at a time, guarded by m_bDownloading3G.
void CMainFrame::OnDownload3GVideo() {
    MakeHiddenWindows();
    if (m_bDownloading3G == 1) {
        MessageBox("正在下载视频!", kDownloadCaption);
        return;
    }
    CVideoDownloadDlg dlg(m_dlg3GVideo.get(), this);
    // A device that is unknown or offline leaves the channel list empty, but the dialog still
    // opens.
    if (CVideoDeviceInfo* info = FindVideoDevice(m_str3GDevice); info && info->m_bOnline)
        for (int i = 0; i < info->m_nChannelCount; ++i) dlg.m_arrChannelNames.push_back(info->m_strChannelName[i]);
    dlg.m_strDevice = m_str3GDevice;
    if (dlg.DoModal() != IDOK) return;
    std::string plate;
    bool found = false;
    {
        // Looked up only after the modal dialog has closed, because the vehicle table can change
        // while it is open. The plate is copied so that the lock need not be held while windows
        // are made.
        CCarTableLock lock(m_SocketManager);
        auto it = m_SocketManager.m_mapCarList.find(m_str3GVehicle);
        if (it != m_SocketManager.m_mapCarList.end() && it->second) {
            found = true;
            plate = it->second->m_strPlate;
        }
    }
    if (!found) {
        AfxMessageBox("找不到下载车辆!");
        return;
    }
    // Set only once the ways out by cancel and by missing vehicle are behind, so neither of them
    // blocks the next download.
    m_bDownloading3G = 1;
    // The progress dialog is made once and used again for later downloads, which is why ResetState
    // has to clear it before StartQuery.
    if (!m_pVideoDownloadProgress) {
        m_pVideoDownloadProgress = std::make_unique<CVideoDownloadProgressDlg>(m_dlg3GVideo.get(), m_pVideoHost.get(), this);
        m_pVideoDownloadProgress->Create(this);
    }
    m_pVideoDownloadProgress->ResetState();
    m_pVideoDownloadProgress->m_strPlate = plate;
    m_pVideoDownloadProgress->StartQuery();
    if (!plate.empty()) {
        m_pVideoDownloadProgress->CenterWindow();
        m_pVideoDownloadProgress->ShowWindow(SW_SHOW);
    }
}

// Reports are passed on only while the progress window exists and a download is marked as running;
// one that arrives outside that time is dropped.
void CMainFrame::OnVideoDownloadStatus(const std::string& result, const std::string& url, const std::string& size) {
    if (m_pVideoDownloadProgress && m_pVideoDownloadProgress->GetSafeHwnd() && m_bDownloading3G == 1)
        m_pVideoDownloadProgress->OnDownloadStatus(result, url, size);
}

void CMainFrame::OnVideoWindows(UINT nID) {
    MakeHiddenWindows();
    if (!m_pVideoBar || !m_pVideoBar->GetSafeHwnd()) return;
    const BOOL visible = !m_pVideoBar->IsWindowVisible();
    ShowControlBar(m_pVideoBar.get(), visible, FALSE);
    // The references pick which of the two marks belongs to the pressed command. For example,
    // ID_VIDEO_6WND with the bar hidden shows the bar, sets m_bVideo6Wnd to 1 and m_bVideo4Wnd to
    // 0, and gives the page the layout 6.
    int& pressed = nID == ID_VIDEO_4WND ? m_bVideo4Wnd : m_bVideo6Wnd;
    int& other = nID == ID_VIDEO_4WND ? m_bVideo6Wnd : m_bVideo4Wnd;
    pressed = visible ? 1 : 0;
    if (visible) other = 0;
    if (m_dlg3GVideo) m_dlg3GVideo->SetLayout(nID == ID_VIDEO_4WND ? 4 : 6);
}

void CMainFrame::OnUpdateVideoWindows(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(pCmdUI->m_nID == ID_VIDEO_4WND ? m_bVideo4Wnd : m_bVideo6Wnd);
}

void CMainFrame::OnLocalVideoLibrary() {
    MakeHiddenWindows();
    if (m_dlg3GVideo) m_dlg3GVideo->OpenRecordingFolder();
}

void CMainFrame::OnGlobalEyeWindows() {
    MakeHiddenWindows();
    if (!m_pGlobalEyeBar || !m_pGlobalEyeBar->GetSafeHwnd()) return;
    const BOOL visible = !m_pGlobalEyeBar->IsWindowVisible();
    ShowControlBar(m_pGlobalEyeBar.get(), visible, FALSE);
    m_bGlobalEyeWnd = visible ? 1 : 0;
}

void CMainFrame::OnUpdateGlobalEyeWindows(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_strGlobalEyeFlag == "1");
    pCmdUI->SetCheck(m_bGlobalEyeWnd);
}

// Does not call MakeHiddenWindows: if the page was never made there is nothing to restart. The old
// link is dropped and the page closed and reset before ConnectServers, so the new connection
// starts from a cleared page.
void CMainFrame::RestartVideo() {
    if (m_rights.VIDEO_3G != 1 || !m_dlg3GVideo || !m_dlg3GVideo->GetSafeHwnd()) return;
    m_dlg3GVideo->Link1().Disconnect();
    m_dlg3GVideo->OnClose();
    m_dlg3GVideo->Reset();
    m_dlg3GVideo->ConnectServers();
}

void CMainFrame::StopGlobalEye() {
    if (m_rights.GLOBAL_EYE == 1 && m_strGlobalEyeFlag == "1" && m_dlgGlobalEye && m_dlgGlobalEye->GetSafeHwnd())
        m_dlgGlobalEye->StopAll();
}
