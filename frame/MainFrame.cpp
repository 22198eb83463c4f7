// CMainFrame: construction, creation, closing, command routing and what the
// server link asks of the frame.
#include "MainFrame.h"
#include "ProgramLauncher.h"

#include "HistoryReportSock.h"
#include "HistorySockItem.h"
#include "TrackExportProgressDlg.h"
#include "TrackReportJob.h"

#include "3GVideoDlg.h"
#include "AlarmPageBar.h"
#include "FatigueAlarmDlg.h"
#include "ListGrid.h"
#include "OverSpeedAlarmDlg.h"
#include "ClientMessages.h"
#include "CmdUI.h"
#include "DeviceInfoDlg.h"
#include "FrameMessageHost.h"
#include "GisLayerData.h"
#include "GisTreeSelection.h"
#include "CarStateTree.h"
#include "DockTreePageBar.h"
#include "FindCarDlg.h"
#include "GisInfoData.h"
#include "MultiMonitorTree.h"
#include "FrameVideoHost.h"
#include "GlobalEyeDlg.h"
#include "GlobalEyePageBar.h"
#include "LoadProbe.h"
#include "LoginSkin.h"
#include "Log.h"
#include "MDIClientWndEx.h"
#include "MsgCenterDlg.h"
#include "RecvMsgDlg.h"
#include "SendGRPSMsgDlg.h"
#include "SentMsgDlg.h"
#include "VehiclePhotoDlg.h"
#include "HtmlTipDlg.h"
#include "ProblemDlg.h"
#include "Messages.h"
#include "SysColors.h"
#include "OrvekApp.h"
#include "NetParamDlg.h"
#include "SpeedCurveWnd.h"
#include "SwitchUserDlg.h"
#include "UpgradeDlg.h"
#include "VideoDownloadProgressDlg.h"
#include "VideoPageBar.h"
#include "WebBrowserDlg.h"
#include "View.h"
#include "ViewManager.h"
#include "WinApp.h"

#include <iterator>

BEGIN_MESSAGE_MAP(CMainFrame, CAutoHideFrame)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_COMMAND(ID_CONNECT, OnConnect)
    ON_COMMAND(ID_DISCONNECT, OnDisconnect)
    ON_COMMAND(ID_SWITCH_USER, OnSwitchUser)
    ON_COMMAND(ID_CAR_ICON, OnCarIcon)
    ON_COMMAND(ID_FIND_ROAD, OnFindRoad)
    ON_COMMAND(57664, OnAppAbout)
    ON_COMMAND_RANGE(33076, 33081, OnMapType)
    ON_UPDATE_COMMAND_UI_RANGE(33076, 33081, OnUpdateMapType)
    ON_COMMAND_RANGE(33048, 33048, OnAlarmSound)
    ON_COMMAND_RANGE(59154, 59165, OnAlarmSound)
    ON_COMMAND_RANGE(32999, 32999, OnViewBar)
    ON_COMMAND_RANGE(33001, 33001, OnViewBar)
    ON_UPDATE_COMMAND_UI_RANGE(32999, 32999, OnUpdateViewBar)
    ON_UPDATE_COMMAND_UI_RANGE(33001, 33001, OnUpdateViewBar)
    ON_MESSAGE(WM_PAGEBAR_BUTTON, OnPageBarButton)
    ON_UPDATE_COMMAND_UI_RANGE(33048, 33048, OnUpdateAlarmSound)
    ON_UPDATE_COMMAND_UI_RANGE(59154, 59162, OnUpdateAlarmSound)
    ON_UPDATE_COMMAND_UI_RANGE(59164, 59165, OnUpdateAlarmSound)
    ON_COMMAND_RANGE(33055, 33056, OnDisplayMode)
    ON_COMMAND_RANGE(33012, 33013, OnDisplayMode)
    ON_UPDATE_COMMAND_UI_RANGE(33055, 33056, OnUpdateDisplayMode)
    ON_UPDATE_COMMAND_UI_RANGE(33012, 33013, OnUpdateDisplayMode)
    ON_MESSAGE(WM_REDRAW_CAR_VIEWS, OnRedrawCarViews)
    ON_COMMAND(33057, OnInfoBoxColor)
    ON_COMMAND(33017, OnSetListRows)
    ON_COMMAND(33065, OnShowRoadInfo)
    ON_UPDATE_COMMAND_UI(33065, OnUpdateShowRoadInfo)
    ON_COMMAND(33011, OnSavePicture)
    ON_UPDATE_COMMAND_UI(33011, OnUpdateSavePicture)
    ON_COMMAND_RANGE(33019, 33022, OnWindowCount)
    ON_UPDATE_COMMAND_UI_RANGE(33019, 33022, OnUpdateWindowCount)
    ON_UPDATE_COMMAND_UI(ID_CONNECT, OnUpdateConnect)
    ON_UPDATE_COMMAND_UI(ID_DISCONNECT, OnUpdateDisconnect)
    ON_COMMAND(ID_NET_SETTINGS, OnNetSettings)
    ON_COMMAND_RANGE(59151, 59153, OnExternalProgram)
    ON_UPDATE_COMMAND_UI_RANGE(59151, 59153, OnUpdateNeedsData)
    ON_UPDATE_COMMAND_UI(ID_NET_SETTINGS, OnUpdateNetSettings)
    ON_MESSAGE(WM_LINK_RESET, OnLinkReset)
    ON_MESSAGE(WM_LINK_TIMEOUT, OnLinkTimeout)
    ON_MESSAGE(WM_LINK_READY, OnLinkReady)
    ON_MESSAGE(WM_NEW_VERSION, OnNewVersion)
    ON_MESSAGE(WM_UPDATE_CAR_COUNT, OnUpdateCarCount)
    ON_MESSAGE(WM_UPDATE_WND_COUNT, OnUpdateWndCount)
    ON_MESSAGE(WM_STATETREE_SETCAR, OnStateTreeSetCar)
    ON_MESSAGE(WM_STATETREE_RESETCAR, OnStateTreeResetCar)
    ON_MESSAGE(WM_CLOSE_AFFAIRS_VIEW, OnCloseAffairsView)
    ON_MESSAGE(WM_REQUEST_ACCEPTED, OnRequestAccepted)
    ON_MESSAGE(WM_HISTORY_SOCKET_DONE, OnHistorySocketDone)
    ON_MESSAGE(WM_REPORT_JOB_READY, OnReportJobReady)
    ON_MESSAGE(WM_REPORT_DATA_READY, OnReportDataReady)
    ON_MESSAGE(WM_REPORT_WRITTEN, OnReportWritten)
    ON_MESSAGE(WM_MAKE_HIDDEN_WINDOWS, OnMakeHiddenWindows)
    ON_COMMAND(33047, OnTrackReport)
    ON_COMMAND(33058, OnReportInfo)
    ON_UPDATE_COMMAND_UI(33047, OnUpdateNeedsData)
    ON_UPDATE_COMMAND_UI(33058, OnUpdateNeedsData)
    ON_COMMAND_RANGE(ID_VIEW_POSITIONS, ID_VIEW_POSITIONS, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_OPERATION, ID_VIEW_OPERATION, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_MONITORSTATE, ID_VIEW_MONITORSTATE, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_OVERSPEED, ID_VIEW_OVERSPEED, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_DEVIATION, ID_VIEW_DEVIATION, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_UNAUTHORIZED, ID_VIEW_UNAUTHORIZED, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_MULTICAR, ID_VIEW_MULTICAR, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_AFFAIRS, ID_VIEW_AFFAIRS, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_SERVICE, ID_VIEW_SERVICE, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_NEWS, ID_VIEW_NEWS, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_MAPBAR, ID_VIEW_MAPBAR, OnViewCommand)
    ON_COMMAND_RANGE(ID_VIEW_ONLINE_MAP, ID_VIEW_ONLINE_MAP, OnViewCommand)
    ON_COMMAND(ID_VIEW_GEOINFO, OnGeoInfoView)
    ON_COMMAND(ID_MAP_SERVER, OnMapServer)
    ON_COMMAND(33002, OnPlayHistory)
    ON_COMMAND(33003, OnCancelHistory)
    ON_UPDATE_COMMAND_UI(33002, OnUpdateNeedsData)
    ON_COMMAND_RANGE(ID_TREE_SEND_MSG, ID_TREE_SEND_MSG2, OnSendMsgToCar)
    ON_COMMAND(ID_SEND_MESSAGE_CMD, OnSendMessageCmd)
    ON_COMMAND_RANGE(ID_TREE_QUERY_GUARD, ID_TREE_CUT_FUEL, OnRemoteCommand)
    ON_COMMAND_RANGE(ID_QUERY_GUARD, ID_CUT_FUEL, OnRemoteCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_TREE_QUERY_GUARD, ID_TREE_CUT_FUEL, OnUpdateRemoteCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_QUERY_GUARD, ID_CUT_FUEL, OnUpdateRemoteCommand)
    ON_COMMAND(ID_MSG_CENTER, OnMsgCenter)
    ON_COMMAND(ID_PHONE_SMS, OnPhoneSms)
    ON_UPDATE_COMMAND_UI(ID_PHONE_SMS, OnUpdatePhoneSms)
    ON_COMMAND(ID_DEVICE_INFO, OnDeviceInfo)
    ON_COMMAND(ID_SHOW_SENT_MSGS, OnShowSentMsgs)
    ON_UPDATE_COMMAND_UI(ID_SHOW_SENT_MSGS, OnUpdateShowSentMsgs)
    ON_COMMAND(ID_SHOW_RECV_MSGS, OnShowRecvMsgs)
    ON_COMMAND(33049, OnPositionReport)
    ON_UPDATE_COMMAND_UI(33049, OnUpdateNeedsData)
    ON_UPDATE_COMMAND_UI(ID_VIEW_POSITIONS, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_OPERATION, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_MONITORSTATE, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_OVERSPEED, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_DEVIATION, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_UNAUTHORIZED, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_MULTICAR, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_AFFAIRS, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SERVICE, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_NEWS, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_MAPBAR, OnUpdateViewCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_ONLINE_MAP, OnUpdateViewCommand)
    ON_COMMAND_RANGE(ID_3G_CHANNEL1, ID_3G_CHANNEL1 + 7, On3GChannel)
    ON_COMMAND(ID_3G_DOWNLOAD, OnDownload3GVideo)
    ON_COMMAND_RANGE(ID_VIDEO_4WND, ID_VIDEO_6WND, OnVideoWindows)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIDEO_4WND, ID_VIDEO_6WND, OnUpdateVideoWindows)
    ON_COMMAND(ID_LOCAL_VIDEO_LIBRARY, OnLocalVideoLibrary)
    ON_COMMAND(ID_GLOBALEYE_4WND, OnGlobalEyeWindows)
    ON_UPDATE_COMMAND_UI(ID_GLOBALEYE_4WND, OnUpdateGlobalEyeWindows)
    ON_MESSAGE(WM_ALARM_OVERSPEED, OnAlarmOverSpeed)
    ON_MESSAGE(WM_OVERSPEED_DIALOG, OnOverSpeedDialog)
    ON_MESSAGE(WM_SHOW_ALARM_DIALOG, OnShowAlarmDialog)
    ON_MESSAGE(WM_CAR_UPLOAD, OnFatigueDialogReport)
    ON_NOTIFY_RANGE(NM_DBLCLK, 99, 99, OnAlarmGridDblClk)
    ON_NOTIFY_RANGE(NM_DBLCLK, 1133, 1133, OnAlarmGridDblClk)
    ON_NOTIFY_RANGE(NM_DBLCLK, 1247, 1248, OnAlarmGridDblClk)
    ON_NOTIFY_RANGE(NM_DBLCLK, 1335, 1336, OnAlarmGridDblClk)
    ON_NOTIFY_RANGE(NM_DBLCLK, 1364, 1364, OnAlarmGridDblClk)
    ON_COMMAND(33041, OnAreaRule)
    ON_COMMAND(ID_LIVE_UPDATE, OnLiveUpdate)
    ON_MESSAGE(WM_START_UPDATER, OnStartUpdater)
    ON_COMMAND(33050, OnBackupData)
    ON_COMMAND(33064, OnLocalMapEdition)
    ON_COMMAND_RANGE(1347, 1350, OnPhotoPage)
    ON_COMMAND(33071, OnPlatformPage)
    ON_UPDATE_COMMAND_UI(33071, OnUpdatePlatformPage)
    ON_COMMAND(33006, OnFindCar)
    ON_MESSAGE(WM_ADD_CLASS_NODE, OnAddClassNode)
    ON_MESSAGE(WM_ADD_STATE_CLASS_NODE, OnAddStateClassNode)
    ON_MESSAGE(WM_ADD_CHECK_CLASS_NODE, OnAddCheckClassNode)
    ON_MESSAGE(WM_TREE_CALL, OnTreeCall)
    ON_MESSAGE(WM_TREE_ADD_CARS, OnTreeAddCars)
    ON_MESSAGE(WM_TREE_CHANGE_CAR, OnTreeChangeCar)
    ON_MESSAGE(WM_GISINFO_READ, OnGisInfoRead)
    ON_MESSAGE(WM_DOWNLOAD_DONE, OnDownloadDone)
    ON_COMMAND(ID_BIG_SCREEN, OnBigScreen)
    ON_UPDATE_COMMAND_UI(ID_BIG_SCREEN, OnUpdateBigScreen)
    ON_COMMAND(1243, OnKeyMonitorOn)
    ON_COMMAND(1244, OnKeyMonitorOff)
    ON_UPDATE_COMMAND_UI_RANGE(1243, 1244, OnUpdateKeyMonitor)
END_MESSAGE_MAP()

CFrameWnd* CMainFrame::Create() { return new CMainFrame; }

CMainFrame::CMainFrame() {
    COrvekApp* app = COrvekApp::GetApp();
    m_nMaxCarWnd = 1;
    if (app) m_nMaxCarWnd = app->m_nWndCount;
    m_bSingleWndMode = m_nMaxCarWnd == 1 ? 1 : 0;
    if (app) app->m_nDirIcon = 0;
    static const char* const kProvinces[][2] = {
        {"11", "京"}, {"12", "津"}, {"13", "冀"}, {"14", "晋"}, {"15", "蒙"}, {"21", "辽"}, {"22", "吉"}, {"23", "黑"},
        {"31", "沪"}, {"32", "苏"}, {"33", "浙"}, {"34", "皖"}, {"35", "闽"}, {"36", "赣"}, {"37", "鲁"}, {"41", "豫"},
        {"42", "鄂"}, {"43", "湘"}, {"44", "粤"}, {"45", "桂"}, {"46", "琼"}, {"50", "渝"}, {"51", "川"}, {"52", "贵"},
        {"53", "云"}, {"54", "藏"}, {"61", "陕"}, {"62", "甘"}, {"63", "青"}, {"64", "宁"}, {"65", "新"},
    };
    for (const auto& p : kProvinces) m_mapProvinces[p[0]] = p[1];
    for (const ViewRow* row = kViewTable; row->title; ++row)
        if (row->hasFlag) m_viewFlags[row->title] = 0;
    g_bCarListReady = 0;
}

CMainFrame::~CMainFrame() {
    // The link's threads end before the frame's members go.
    m_bDestroying = true;
    FreeHistorySockets();
    CloseReportSocks();
    m_SocketManager.StopLink();
    m_SocketManager.SetHost(nullptr);
    if (m_dispatchThread.joinable()) m_dispatchThread.join();
}

CMDIClientWnd* CMainFrame::NewMDIClient() {
    m_pClientWrapper = new CMDIClientWndEx;
    return m_pClientWrapper;
}

CViewManager* CMainFrame::GetViewManager() const {
    return m_pClientWrapper ? m_pClientWrapper->GetTabBar() : nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    COrvekApp* app = COrvekApp::GetApp();
    if (app) {
        const std::string version = FormatLoginVersion(app->m_byVersionMajor, app->m_byVersionMinor);
        m_strTitle.clear();
        if (app->m_pEditionProfile) app->m_pEditionProfile->GetWindowTitle(m_strTitle, version);
    }
    // Document names never join the caption.
    cs.style &= ~static_cast<LONG>(FWS_ADDTOTITLE);
    return CAutoHideFrame::PreCreateWindow(cs);
}

namespace {

// The screen's work area, where the frame is shown.
bool WorkArea(RECT& work) {
    return SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left && work.bottom > work.top;
}

}  // namespace

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CAutoHideFrame::OnCreate(lpCreateStruct) == -1) return -1;
    SetWindowText(m_strTitle.c_str());
    // The screen buffer's pages are made beside the building of the window, which
    // the first paint would otherwise wait for: the buffer is made at the size the
    // window is shown at (ShowAtStart), which Qt keeps.
    if (RECT work {}; WorkArea(work)) PrepareScreenBuffer(work.right - work.left, work.bottom - work.top);
    // The toolbar and the status bar are the frame's own: without either the
    // frame is not made.
    COrvekApp* app = COrvekApp::GetApp();
    static const std::vector<std::string> kNoButtons;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                   CBRS_SIZE_DYNAMIC,
                               RECT {0, 0, 0, 0}, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.CreateButtons(app ? app->m_InterfaceConfig.m_vecToolbarButtons : kNoButtons)) {
        CLog::LogString(0, "CMainFrame::OnCreate toolbar not created");
        return -1;
    }
    static const UINT kIndicators[] = {ID_SEPARATOR,         ID_INDICATOR_STATE,   ID_INDICATOR_TOTAL,
                                       ID_INDICATOR_CAR_COUNT, ID_INDICATOR_MONITOR, ID_INDICATOR_WND_COUNT};
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)))) {
        CLog::LogString(0, "CMainFrame::OnCreate status bar not created");
        return -1;
    }
    EnableDocking(CBRS_ALIGN_ANY);
    CreateTreeBar();
    if (!CreateAlarmBar()) return -1;
    ReadGlobalEyeFlag();
    // The state pane is drawn by its owner, over a good half of the screen.
    m_wndStatusBar.SetPaneInfo(1, ID_STATE_PANE, SBPS_OWNERDRAW,
                               static_cast<int>(GetSystemMetrics(SM_CXSCREEN) * 0.55));
    SetupIconFolders();
    ClearTreeCarCount();
    ResetAlarmGrids();
    if (CListGrid* fatigue = GetAlarmGrid(99)) fatigue->InitGrid();
    if (CListGrid* timeArea = GetAlarmGrid(1335)) timeArea->InitGrid();
    if (CAlarmPageBar* bar = GetAlarmBar()) {
        DockControlBar(bar, AFX_IDW_DOCKBAR_BOTTOM);
        // The alarm lists and their captions change with nearly every burst of
        // position records: ten repaints a second show them as they are.
        bar->SetPaintPace(kAlarmBarPaintPaceMs);
    }
    CreateAlarmDialogs();
    InitLinkMode(m_SocketManager);
    m_SocketManager.SetHost(this);
    if (m_pClientWrapper) m_pClientWrapper->SubclassMDIClient(this, nullptr, ID_TAB_BAR);
    // The client keeps the list of open windows in the "窗口" menu of the bar and
    // takes the entries Orvek does not offer out of it.
    MDISetMenu(nullptr);
    SetPaneText(1, "");
    SetPaneText(3, "0");
    SetPaneText(5, "0");
    m_requestSocket.SetNotifyWnd(m_hWnd);
    m_bStartupPending = TRUE;
    ParseRights();
    SetTimer(TIMER_STARTUP, 100);
    OnConnect();
    SetTimer(TIMER_AFFAIRS, 1000);
    CreateMsgRecordDialogs();
    // What is hidden at the start need not stand before the window is first seen.
    PostMessageAfterPaint(WM_MAKE_HIDDEN_WINDOWS);
    // Measurements only: nothing unless the load benchmark asks for it.
    CLoadProbe::CreateFromEnvironment(this);
    return 0;
}

void CMainFrame::ShowAtStart(int nCmdShow) {
    // Without a window manager nothing maximises a window: the frame starts out
    // covering the work area, so it fills the screen either way.
    RECT work {};
    if (nCmdShow == SW_SHOWMAXIMIZED && WorkArea(work)) {
        MoveWindow(work.left, work.top, work.right - work.left, work.bottom - work.top);
    }
    if (m_pClientWrapper) m_pClientWrapper->RestoreWindowPlacement(nCmdShow);
    else ShowWindow(nCmdShow);
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The client wrapper has the window commands (tabs, full screen, close all).
    if (m_pClientWrapper && m_pClientWrapper->GetSafeHwnd() &&
        m_pClientWrapper->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    return CAutoHideFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    const BOOL handled = CAutoHideFrame::OnCommand(wParam, lParam);
    // A vehicle menu's plate is for the one command that menu sent: a later
    // "轨迹报表" of the menu bar must not take it for a choice of the user's.
    m_strReportPlate.clear();
    return handled;
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
    // Esc ends the big screen as a whole, not only its full-screen part.
    if (m_bBigScreen && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) LeaveBigScreen();
    if (m_pClientWrapper) m_pClientWrapper->PreTranslateFrameMessage(pMsg);
    return CAutoHideFrame::PreTranslateMessage(pMsg);
}

void CMainFrame::GetFrameBars(std::vector<CControlBar*>& bars) {
    if (m_wndToolBar.GetSafeHwnd()) bars.push_back(&m_wndToolBar);
    if (m_wndStatusBar.GetSafeHwnd()) bars.push_back(&m_wndStatusBar);
}

void CMainFrame::OnTabSelChanged() {}

void CMainFrame::SetPaneText(int pane, const std::string& text) {
    if (m_wndStatusBar.GetSafeHwnd()) m_wndStatusBar.SetPaneText(pane, text.c_str());
}

std::string CMainFrame::GetPaneText(int pane) const {
    return m_wndStatusBar.GetSafeHwnd() ? m_wndStatusBar.GetPaneText(pane) : std::string();
}

void CMainFrame::CloseAllChildren() {
    if (m_pClientWrapper && m_pClientWrapper->GetSafeHwnd()) m_pClientWrapper->OnCloseAllWindows();
}

void CMainFrame::OnClose() {
    // The settings are written first: whatever goes wrong while the windows close
    // must not take the user's settings with it (the exit writes them again).
    if (COrvekApp* app = COrvekApp::GetApp(); app != nullptr && !app->m_strAppPath.empty()) app->SaveConfig();
    if (m_dlg3GVideo && m_dlg3GVideo->GetSafeHwnd()) m_dlg3GVideo->SendMessage(WM_CLOSE);
    g_bCarListReady = 0;
    m_requestSocket.Close();
    CloseAllChildren();
    ResetLink(&m_SocketManager, FALSE);
    CAutoHideFrame::OnClose();
}

void CMainFrame::OnDestroy() {
    KillTimer(TIMER_AFFAIRS);
    // The link's threads end while the windows they look up still stand; a look-up
    // already on its way finds the frame going and answers nothing.
    // The parsers use the host without asking again, so it is taken away only once
    // the link's threads have ended.
    m_bDestroying = true;
    FreeHistorySockets();
    CloseReportSocks();
    if (m_pReportProgressDlg && m_pReportProgressDlg->GetSafeHwnd()) m_pReportProgressDlg->DestroyWindow();
    m_SocketManager.StopLink();
    m_SocketManager.SetHost(nullptr);
    DestroyMsgDialogs();
    JoinPositionReport();
    StopTreeWorkers();
    DestroyVideo();
    DestroyWebDialogs();
    m_viewRegistry.Clear();
    CAutoHideFrame::OnDestroy();
}

LRESULT CMainFrame::OnNewVersion(WPARAM, LPARAM) {
    CUpgradeDlg dlg(this);
    dlg.SetMessage("发现新的版本,当前版本仍然可用\r\n\r\n请确定是否升级 ?");
    if (dlg.DoModal() == IDOK) PostMessage(WM_COMMAND, ID_LIVE_UPDATE, 0);
    return 0;
}

void CMainFrame::OnSwitchUser() {
    CSwitchUserDlg dlg(this);
    if (dlg.DoModal() == IDOK && m_rights.CORP_ASK) PostCorpAskLogin();
}

void CMainFrame::OnNetSettings() {
    CNetParamDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnUpdateNetSettings(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bConnected == 0);
    pCmdUI->SetCheck(m_bNetDlgOpen ? 1 : 0);
}

LRESULT CMainFrame::OnRequestAccepted(WPARAM wParam, LPARAM) {
    if (wParam == 1) ShowDeviceInfo();
    return 0;
}

// What the server link asks of the frame. The parse thread calls these; windows
// are found in the registry of open windows, without a trip to the interface thread.
HWND CMainFrame::GetMainWnd() { return m_hWnd; }

HWND CMainFrame::FindViewByTitle(const std::string& title) {
    // Asked for several times a record: while no window is open it costs nothing,
    // and the title is looked up up to its count without a copy.
    if (m_viewRegistry.GetCount() == 0) return nullptr;
    const std::string_view text(title);
    return m_viewRegistry.FindView(text.substr(0, text.find('(')));
}

HWND CMainFrame::FindVehicleView(const std::string& title, BOOL* playback) {
    if (playback) *playback = FALSE;
    std::string plate = title;
    std::size_t paren = plate.find('(');
    if (paren != std::string::npos && paren > 0) plate.erase(paren);
    return m_viewRegistry.FindView(plate);
}

