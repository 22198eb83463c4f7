#pragma once
// Orvek's main MDI frame: it holds the server link and drives its connection,
// login and reconnection, keeps the user's rights, opens every MDI window by its
// title and carries the window commands. It shows the toolbar of the interface
// file and the six-pane status bar; the trees, alarm pages and video windows of
// the later parts of the program join it as they are built.
#include "AreaData.h"
#include "AutoHideFrame.h"
#include "CarTreeHost.h"
#include "MainToolBar.h"
#include "MapViewHost.h"
#include "PageCommandHost.h"
#include "ServerLinkHost.h"
#include "ServerRequestSocket.h"
#include "SocketManager.h"
#include "MainStatusBar.h"
#include "UserRights.h"
#include "VehicleStateTable.h"
#include "GlobalEyeChannelInfo.h"
#include "HtmlCtrlHost.h"
#include "Korbex.h"
#include "VirMapLock.h"
#include "ViewRegistry.h"
#include "ReportGate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

class C3GVideoDlg;
class AlarmListGrid;
class CAlarmPageBar;
class CAntiTheftAlarmGrid;
class CFatigueAlarmDlg;
class CFatigueAlarmGrid;
class CIdleAlarmGrid;
class CIllegalDrivingGrid;
class CListGrid;
struct AlarmRecordFields;
class COverSpeedAlarmDlg;
class COverSpeedAlarmGrid;
class CTimeAreaAlarmGrid;
class CHistorySockItem;
class CHistoryReportSock;
class CTrackExportProgressDlg;
class CTrackReportJob;
class COrvekView;
class CDeviceInfoDlg;
class CFrameMessageHost;
class CMsgCenterDlg;
class CRecvMsgDlg;
class CSendGRPSMsgDlg;
class CSentMsgDlg;
class CVehiclePhotoDlg;
class CCarClassTree;
class CCarStateTree;
class CDockTreePageBar;
class CFindCarDlg;
class CGisInfoData;
class CGisInfoTree;
class CMultiMonitorTree;
class CControlBar;
class CDocTemplate;
class CGisLayerData;
class CGisTreeSelection;
class CFrameVideoHost;
class CGlobalEyeDlg;
class CHtmlTipDlg;
class CProblemDlg;
class CGlobalEyePageBar;
class CMenu;
class CVideoDownloadProgressDlg;
class CVideoPageBar;
class CWebBrowserDlg;
class CMDIClientWndEx;
class CProgramLauncher;
class CView;
class CViewManager;

// Timers of the main frame.
constexpr UINT_PTR TIMER_AFFAIRS = 100;
constexpr UINT_PTR TIMER_DISPATCH_STATUS = 101;
constexpr UINT_PTR TIMER_UNUSED = 102;
constexpr UINT_PTR TIMER_STARTUP = 103;
constexpr UINT_PTR TIMER_CORP_ASK = 104;
constexpr UINT_PTR TIMER_REMIND = 105;
constexpr UINT_PTR TIMER_COST_CALL = 999;
constexpr UINT_PTR TIMER_RETRY_RESET = 1404;
constexpr UINT_PTR TIMER_RETRY_TIMEOUT = 1405;
constexpr UINT_PTR TIMER_REPORT_WATCH = 1410;     // the running report job's answer
constexpr UINT_PTR TIMER_REPORT_FINISHED = 1411;  // the finished text a second after the last job

// The shortest time between two repaints of the alarm bar and its lists.
constexpr UINT kAlarmBarPaintPaceMs = 100;

// The frame's own notices of its report jobs.
constexpr UINT WM_REPORT_JOB_READY = WM_APP + 41;  // wParam: the job's id; it holds the gate
constexpr UINT WM_REPORT_WRITTEN = WM_APP + 42;    // wParam: the job's id; lParam: a file was written
// Posted once the frame has first been painted: the windows hidden at the start are made.
constexpr UINT WM_MAKE_HIDDEN_WINDOWS = WM_APP + 43;
// The reply deadlines of the command connections (messages, anti-theft commands).
constexpr UINT_PTR TIMER_COMMAND_WAIT = 1406;

// Commands of the frame.
constexpr UINT ID_NET_SETTINGS = 32988;
constexpr UINT ID_DISCONNECT = 32989;
constexpr UINT ID_CONNECT = 32997;
constexpr UINT ID_VIEW_AFFAIRS = 32998;
constexpr UINT ID_VIEW_MULTICAR = 33005;
constexpr UINT ID_VIEW_POSITIONS = 33015;
constexpr UINT ID_VIEW_OPERATION = 33023;
constexpr UINT ID_VIEW_SERVICE = 33028;
constexpr UINT ID_VIEW_NEWS = 33051;
constexpr UINT ID_VIEW_OVERSPEED = 33053;
constexpr UINT ID_VIEW_DEVIATION = 33054;
constexpr UINT ID_VIEW_MAPBAR = 33062;
constexpr UINT ID_VIEW_ONLINE_MAP = 1813;
constexpr UINT ID_VIEW_GEOINFO = 33094;
constexpr UINT ID_FIND_ROAD = 33007;
constexpr UINT ID_MAP_SERVER = 33068;
constexpr UINT ID_VIEW_MONITORSTATE = 33082;
constexpr UINT ID_VIEW_UNAUTHORIZED = 33084;
constexpr UINT ID_LIVE_UPDATE = 33042;
constexpr UINT ID_SWITCH_USER = 33008;
constexpr UINT ID_CAR_ICON = 33036;
constexpr UINT ID_TAB_BAR = 32771;
// Messages and remote commands: the vehicle menus of the trees (1238, 1251/1252,
// 1324-1327) and the menu "调度".
constexpr UINT ID_DEVICE_INFO = 1238;
constexpr UINT ID_TREE_SEND_MSG = 1251;
constexpr UINT ID_TREE_SEND_MSG2 = 1252;
constexpr UINT ID_TREE_QUERY_GUARD = 1324;
constexpr UINT ID_TREE_CUT_FUEL = 1327;
constexpr UINT ID_SEND_MESSAGE_CMD = 32995;
constexpr UINT ID_SHOW_SENT_MSGS = 33030;
constexpr UINT ID_MSG_CENTER = 33031;
constexpr UINT ID_QUERY_GUARD = 33032;
constexpr UINT ID_CUT_FUEL = 33035;
constexpr UINT ID_PHONE_SMS = 33037;
constexpr UINT ID_SHOW_RECV_MSGS = 33052;
constexpr UINT ID_CLOSE_ALL_WINDOWS = 32775;
// Video commands: 3G channels 1..8 of the vehicle whose menu was built last, its
// recording download, the 3G window layouts, the recording folder, the Global
// Eye window and its channels 1..32.
constexpr UINT ID_3G_CHANNEL1 = 3125;
constexpr UINT ID_3G_DOWNLOAD = 3133;
constexpr UINT ID_VIDEO_4WND = 33073;
constexpr UINT ID_VIDEO_6WND = 33074;
constexpr UINT ID_LOCAL_VIDEO_LIBRARY = 33075;
constexpr UINT ID_GLOBALEYE_4WND = 33083;
constexpr UINT ID_GLOBALEYE_CHANNEL1 = 1445;
// Bars of the video pages.
constexpr UINT IDC_VIDEO_BAR = 1424;
constexpr UINT IDC_GLOBALEYE_BAR = 1423;
constexpr UINT IDC_BROWSER_BAR = 999;
constexpr UINT ID_BIG_SCREEN = 32770;

// Status bar indicators and the owner-drawn state pane.
constexpr UINT ID_INDICATOR_STATE = 59150;
constexpr UINT ID_INDICATOR_TOTAL = 59140;
constexpr UINT ID_INDICATOR_CAR_COUNT = 59143;
constexpr UINT ID_INDICATOR_MONITOR = 59144;
constexpr UINT ID_INDICATOR_WND_COUNT = 59145;
constexpr UINT ID_STATE_PANE = 314;
// The frame's own: shows the over-speed (wParam 0) or fatigue (1) alarm dialog.
constexpr UINT WM_SHOW_ALARM_DIALOG = 0x9270;

// The frame's own messages: a tree call made on another thread, and the
// geographic information read by its worker (lParam: the CGisInfoData).
constexpr UINT WM_TREE_CALL = 0x9C40;
constexpr UINT WM_GISINFO_READ = 0x9C41;
// A download ended (wParam 1 Global Eye, 2 areas; lParam the CAreaData or null on failure).
constexpr UINT WM_DOWNLOAD_DONE = 0x9C42;

class CMainFrame : public CAutoHideFrame,
                   public CServerLinkHost,
                   public CMapViewHost,
                   public CCarTreeHost,
                   public CPageCommandHost,
                   public CHtmlCtrlHost {
public:
    CMainFrame();
    ~CMainFrame() override;

    // The factory the application calls to make the frame.
    static CFrameWnd* Create();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void ShowAtStart(int nCmdShow) override;
    void OnChildFrameClosed(const std::string& title) override;
    void OnTabSelChanged() override;
    void OnMDIChildChanged(CMDIChildWnd* pChild, BOOL bGone) override;
    void GetFrameBars(std::vector<CControlBar*>& bars);

    // Server link (connect, login, reconnection).
    void InitLinkMode(CSocketManager& link);
    BOOL ConnectServer(CSocketManager* link);
    void SendLogin();
    // The 84-byte login of the main link (command 0x1A), enciphered.
    int BuildLoginFrame(BYTE* buffer) const;
    void ResetLink(CSocketManager* link, BOOL keep);
    void RetryConnect(UINT_PTR nTimer);
    BOOL ReconnectAndLogin();
    void ClearTreeCarCount();
    // Loads the vehicle, taxi and direction icons of the program folder into m_stateTable.
    void SetupIconFolders();
    afx_msg void OnConnect();
    afx_msg void OnDisconnect();
    afx_msg void OnUpdateConnect(CCmdUI* pCmdUI);
    afx_msg void OnUpdateDisconnect(CCmdUI* pCmdUI);
    afx_msg LRESULT OnLinkReset(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLinkTimeout(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLinkReady(WPARAM wParam, LPARAM lParam);
    // The main link lost its connection: reconnect, or start the retry timer.
    // Stalled: the link gave it up, the server having stopped answering.
    void OnLinkLost(unsigned connection, UINT_PTR retryTimer, BOOL stalled = FALSE);
    // Pane 0 says the link is lost and being connected again.
    void ShowReconnecting();
    void OnLoginRefused(const std::string& serverText);
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    // Rights. The downloads the rights ask for ("GlobalEye.xml", the area data) start
    // with them, or, while the frame is being made, with the start-up step: their
    // threads load the HTTP library, and every thread the frame starts meanwhile
    // waits for the loader (18 ms of the start).
    void ParseRights();
    void StartRightsDownloads();
    BOOL m_bStartupPending = FALSE;
    void ClearRights();
    UserRights m_rights;

    // Views and windows.
    CView* OpenView(const std::string& title, BOOL bVehicle);
    BOOL IsShowView(const std::string& title);
    CView* FindView(const std::string& title);
    CFrameWnd* FindFrameByTitle(const std::string& title);
    CDocTemplate* FindDocTemplate(const std::string& viewClass);
    static std::string StripTitleCount(const std::string& text);
    BOOL IsMonitoredCar(const std::string& plate);
    CViewManager* GetViewManager() const;
    CMDIClientWndEx* GetClientWrapper() const { return m_pClientWrapper; }
    // The open windows by caption, kept as they open, close and are renamed.
    const CViewRegistry& GetViewRegistry() const { return m_viewRegistry; }
    // The view-open flag of a title of the view table; null for other titles.
    int* ViewFlag(const std::string& title);

    // 3G video and Global Eye entries (MainFrameVideo.cpp).
    int Append3GVideoMenu(CMenu* pMenu, const std::string& vehicleId) override;
    std::string GetVideoStateText(const std::string& key) const;
    COLORREF GetVideoStateColor(const std::string& key) const;
    BOOL HasGlobalEye(const std::string& vehicleKey) const;
    int AppendGlobalEyeMenu(CMenu* pMenu, const std::string& vehicleKey) override;
    BOOL PlayGlobalEyeChannel(int index) override;
    void ShowGlobalEyeBar();
    // The day's over-speed page of "事务管理", opened first when it is not open.
    void ShowOverSpeedPage();

    // The web logins of the ask page (problem dialog) and the tip page (tip
    // dialog): the dialog's window is made hidden when it has none, and the login
    // form is posted into it. Nothing when the page's address is not set.
    void PostCorpAskLogin();
    void PostRemindLogin();
    // Flashes the taskbar button while the frame is minimised.
    void FlashIfIconic();
    CHtmlTipDlg* GetTipDlg() const { return m_pTipDlg.get(); }
    CProblemDlg* GetProblemDlg() const { return m_pProblemDlg.get(); }
    // CHtmlCtrlHost
    std::vector<std::string> GetAskKeywords() override;
    void ShowTipDialog(BOOL bShow) override;
    void PopUpProblemDialog() override;
    void RepeatAskLogin() override;
    // Set by the first ask-keyword match; later matches pop the problem dialog up.
    int m_bProblemArmed = 0;
    void ShowVideoBar();
    void OnVideoDownloadStatus(const std::string& result, const std::string& url, const std::string& size);
    // After a change of server or user: the 3G dialog starts again with the new
    // settings; the Global Eye players stop.
    void RestartVideo();
    void StopGlobalEye();
    // The hidden bars (video, Global Eye, big screen) are made once the frame has
    // first been painted, or at their first use before that: these make them.
    C3GVideoDlg* Get3GVideoDlg();
    CGlobalEyeDlg* GetGlobalEyeDlg();
    CVideoDownloadProgressDlg* GetDownloadProgressDlg() const { return m_pVideoDownloadProgress.get(); }
    CVideoPageBar* GetVideoBar();
    CVideoPageBar* GetBrowserBar();
    CGlobalEyePageBar* GetGlobalEyeBar();
    bool HiddenWindowsMade() const { return m_bHiddenWindowsMade; }
    bool AlarmDialogsMade() const { return m_alarms && m_alarms->dialogsMade; }
    bool SpeedCurveWindowMade() const { return m_pSpeedCurveWnd != nullptr; }
    afx_msg void On3GChannel(UINT nID);
    afx_msg void OnDownload3GVideo();
    afx_msg void OnVideoWindows(UINT nID);
    afx_msg void OnUpdateVideoWindows(CCmdUI* pCmdUI);
    afx_msg void OnLocalVideoLibrary();
    afx_msg void OnGlobalEyeWindows();
    afx_msg void OnUpdateGlobalEyeWindows(CCmdUI* pCmdUI);

    std::string m_str3GDevice;
    std::string m_str3GVehicle;
    int m_bDownloading3G = 0;
    int m_bVideo4Wnd = 0;
    int m_bVideo6Wnd = 0;
    int m_bGlobalEyeWnd = 0;
    std::string m_strGlobalEyeFlag;

    // Messages and remote commands (MainFrameMessages.cpp).
    void AddAntiTheftMessage(const std::string& text);
    void AddSentMsgRecord(const std::string& record);
    void AddRecvMsgRecord(const std::string& record);
    void ShowDeviceInfo();
    void CreateMsgRecordDialogs();
    void DestroyMsgDialogs();
    // Sends a remote command for the plate once the user confirmed a lock, unlock
    // or fuel cut; FALSE when nothing went out.
    BOOL SendRemoteCommand(const std::string& plate, BYTE code);
    // The question before a lock, unlock or fuel cut: TRUE when the user answered
    // 是. 否 is the default, the answer of Enter until the focus moves.
    static BOOL ConfirmRemoteCommand(const std::string& plate, BYTE code);
    CMsgCenterDlg* GetMsgCenter() const { return m_pMsgCenter.get(); }
    // The message-record and device dialogs, hidden until asked for, are made with
    // the hidden bars or at their first use before that (a record that comes, a
    // command): these make them.
    CSentMsgDlg* GetSentMsgDlg();
    CRecvMsgDlg* GetRecvMsgDlg();
    CDeviceInfoDlg* GetDeviceInfoDlg();
    void MakeMsgRecordDialogs();
    afx_msg void OnRemoteCommand(UINT nID);
    afx_msg void OnUpdateRemoteCommand(CCmdUI* pCmdUI);
    afx_msg void OnMsgCenter();
    afx_msg void OnPhoneSms();
    afx_msg void OnUpdatePhoneSms(CCmdUI* pCmdUI);
    afx_msg void OnDeviceInfo();
    afx_msg void OnShowSentMsgs();
    afx_msg void OnUpdateShowSentMsgs(CCmdUI* pCmdUI);
    afx_msg void OnShowRecvMsgs();
    int m_bSentMsgShown = 0;
    // The send-message dialog, or the message web page ([SvrFlag] SendMsgType "0"),
    // for a vehicle (plate, title or vehicle ID; empty for none).
    void ShowSendMessage(const std::string& vehicle);
    CSendGRPSMsgDlg* GetSendMsgDlg() const { return m_pSendMsgDlg.get(); }
    // The send entry of the list views for the plates selected there: the web page
    // gets their vehicle IDs joined by ","; the dialog gets the first plate, and the
    // others are ticked over in its tree.
    void ShowSendMessageToPlates(const std::vector<std::string>& plates) override;
    // [SvrFlag] SendMsgType of "config.dat", read at each use.
    static std::string SendMsgType();
    afx_msg void OnSendMsgToCar(UINT nID);
    afx_msg void OnSendMessageCmd();
    // The cost reminder of timer 999 (modal), and the position report of 33049
    // whose worker walks the table under the hidden map's lock (MainFrameSmallDialogs.cpp).
    void ShowCostCall();
    afx_msg void OnPositionReport();
    void JoinPositionReport();
    std::string m_strPositionReportCompany;
    std::thread m_positionReportWorker;
    std::atomic<int> m_nPositionReportWalked {0};
    // The vehicle photo window, made on first use and kept.
    void ShowVehiclePhoto(const std::string& url, const std::string& plate, const std::string& time);
    CVehiclePhotoDlg* GetPhotoDlg() const { return m_pPhotoDlg.get(); }

    // Status panes 0..5 of the status bar; empty while the bar has no window.
    void SetPaneText(int pane, const std::string& text);
    std::string GetPaneText(int pane) const;

    // CServerLinkHost: what the link asks of the frame (from its parse thread).
    HWND GetMainWnd() override;
    HWND FindViewByTitle(const std::string& title) override;
    HWND FindVehicleView(const std::string& title, BOOL* playback) override;
    bool ViewWants(HWND view, const CCarInfo& car) override { return m_viewRegistry.Wants(view, car); }
    // A view that takes only some vehicles' records registers its filter here while
    // it stands (interface thread; null takes it away).
    void SetViewRecordFilter(HWND view, std::shared_ptr<const CViewRecordFilter> filter) {
        m_viewRegistry.SetFilter(view, std::move(filter));
    }
    HWND GetAlarmWindow(AlarmWindow which) override;
    bool AlarmWindowWants(AlarmWindow which, const CCarInfo& car) override;
    void* InsertCarInStateTree(const std::string& label, const std::string& classKey) override;
    void* UpdateCarInStateTree(const std::string& newLabel, const std::string& classKey,
                               const std::string& oldLabel) override;
    void SetTreeItemMark(void* item, int mark) override;
    bool TakesTreeBatches() override { return true; }
    void SetMsgAnswered(const std::string& answerTime, const std::string& messageId) override;
    void AddDriverMessage(const std::string& plate, const std::string& date, const std::string& time, int kind,
                          const std::string& text) override;
    int FatigueGridHasCar(const std::string& carId) override;
    void ShowFatigueDialog() override;
    void ShowOverSpeedDialog() override;
    CSocketManager* GetMainLink() override { return &m_SocketManager; }

    // The hidden vector map: made once after the frame's first paint (or at once by
    // a lookup or the about box before it), used by the views' position lookups
    // under its lock (CreateVirKorbex, check m_bVirMapReady, LockVirMap, call,
    // UnlockVirMap).
    void CreateVirKorbex();
    void LockVirMap();
    void UnlockVirMap();
    std::string GetRoadName(double longitude, double latitude, int flag);
    CKorbex m_wndVirMap;
    int m_bVirMapReady = 0;
    bool m_bVirMapTried = false;
    CVirMapLock m_virMapLock;

    // CMapViewHost: what the map views ask of the frame (MainFrameMapHost.cpp).
    CSocketManager* GetCarLink() override { return &m_SocketManager; }
    CView* OpenMapView(const std::string& title, BOOL bVehicle) override { return OpenView(title, bVehicle); }
    CView* FindMapView(const std::string& title) override;
    CGisLayerData* GetGisLayerData() override;
    CGisTreeSelection* GetGisSelection() override;
    HICON GetCarIcon(const CCarInfo& car) override;
    BOOL IsLargeIcon(BYTE iconKind) override;
    HICON GetDirectionIcon(int heading) override;
    HICON GetStateIcon(const std::string& state, int type, int heading) override;
    int RunSpeedColorDialog() override;
    MapViewRights GetRights() override;
    std::string GetCurCarView() override { return m_strCurCarView; }
    void SetCurCarView(const std::string& title) override { m_strCurCarView = title; }
    void SetReportPlate(const std::string& plate) override { m_strReportPlate = plate; }
    BOOL SendHistoryTrackReq(const std::string& plate) override;
    BOOL SendHistoryTrackReq(const std::string& plate, const std::string& start, const std::string& end,
                             int interval) override;
    // The track playback window's links: it shows one track, so its new request and
    // its closing end what it asked for before.
    void EndPlaybackTransfers() override;
    void SetStatusText(const std::string& text) override { SetPaneText(0, text); }
    std::unique_ptr<CDialog> CreateSendDestDlg() override;
    // Hidden until a vehicle window shows its chart there: made after the first
    // paint, or at once by the first view that asks.
    CSpeedCurveWnd* GetSpeedCurveWnd() override {
        CreateSpeedCurveWindow();
        return m_pSpeedCurveWnd.get();
    }
    BOOL IsSpeedCurveOn() override { return m_bSingleWndMode ? TRUE : FALSE; }
    // The speed-curve window, made once and hidden at the frame's creation.
    void CreateSpeedCurveWindow();
    // The display settings commands (MainFrameDisplay.cpp).
    afx_msg void OnInfoBoxColor();
    afx_msg void OnSetListRows();
    afx_msg void OnShowRoadInfo();
    afx_msg void OnUpdateShowRoadInfo(CCmdUI* pCmdUI);
    afx_msg void OnSavePicture();
    afx_msg void OnUpdateSavePicture(CCmdUI* pCmdUI);
    // The picture file of a chosen name: every ".bmp" taken out, one put at the end.
    static std::string PictureFileName(const std::string& chosen);
    void ShowSendDestDlg(CDialog* dlg, const SendDestPoint& point) override;
    std::unique_ptr<CMultiCarFilter> CreateMultiCarFilterBar(CWnd* parent) override;
    void ClearGisTreeTicks() override;
    BOOL IsBigScreen() override { return m_bBigScreen != 0; }
    // Opens or activates the geographic-information window "地理信息".
    void OpenGeoInfoView();
    // The geographic information the map views draw and the tree's ticks.
    std::unique_ptr<CGisLayerData> m_pGisLayers;
    std::unique_ptr<CGisTreeSelection> m_pGisSelection;
    std::string m_strReportPlate;

    // Vehicle trees (MainFrameTrees.cpp).
    // CCarTreeHost: what the vehicle trees ask of the frame.
    CWnd* GetCommandWnd() override { return this; }
    // The track playback window replays this plate; the link routes its points by it.
    void SetHistoryPlate(const std::string& plate) override;
    void OpenCarView(const std::string& title, BOOL bVehicle) override;
    BOOL IsLinkOpen() override;
    BOOL IsLinkOnline() override { return m_bConnected ? TRUE : FALSE; }
    std::vector<CarTreeMatch> FindPlates(const std::string& text) override;
    CarTreeCameras GetCameras(const std::string& plate) override;
    CarTreeRights GetTreeRights() override;
    std::string GetHistoryViewFlag() override;
    std::string GetGprsType() override;
    std::vector<HTREEITEM> GetClassRoots() override { return m_listClassRoots; }
    std::vector<HTREEITEM> GetStateRoots() override { return m_listStateRoots; }
    // The find dialog's search, in the tree of the tree bar's active page.
    void FindCarInTree(const std::string& plate);
    void FindNextCarInTree();
    void FindPrevCarInTree();
    CCarClassTree* ActiveSearchTree();
    CCarClassTree* GetClassTree() const { return m_treeClass.get(); }
    CCarStateTree* GetStateTree() { return StateTree(); }
    CDockTreePageBar* GetTreeBar() const { return m_pTreeBar.get(); }
    CFindCarDlg* GetFindDlg() const { return m_pFindDlg.get(); }
    afx_msg void OnFindCar();
    // Filing the link's classes and vehicles into the trees.
    void CreateTreeBar();
    void ClearTrees();
    // The state-tree path of the hand-over fields: classes from the top down, then
    // the state (empty without classes).
    std::vector<std::string> HandOverPath(const std::string& state) const;
    static std::vector<std::string> StateTreePath(const std::list<std::string>& handed, const std::string& state);
    // The same into a vector of the caller's, whose texts are written over.
    static void FillStateTreePath(std::vector<std::string>& path, const std::list<std::string>& handed,
                                  const std::string& state);
    // The paths of the state change being handled, kept for the next one.
    std::vector<std::string> m_changeOldPath, m_changePath;
    void FileCarInStateTree(const std::vector<std::string>& path, const std::string& plate);
    // Files the vehicle under its state node (made as needed) without counting: the
    // vehicle's item, the state node in stateNode (null at the root), *inserted set
    // when the item is new. With a known state node the path is not walked.
    HTREEITEM PlaceCarInStateTree(const std::vector<std::string>& path, const std::string& plate,
                                  HTREEITEM& stateNode, HTREEITEM knownStateNode = nullptr, bool* inserted = nullptr);
    // A batch of new vehicles into both trees; counts and texts written once.
    void FileCarBatch(const TreeCarBatch& batch);
    // The status bar's share of a state-node change, and its totals shown (later).
    void CountStateCar(const std::string& state, bool added);
    void ShowCarCounts();
    BOOL DelCarInStateTree(const std::vector<std::string>& path, const std::string& plate);
    // The vehicle's item directly under the state node (null: among the roots) taken
    // out, the node's count lowered (the node goes with its last vehicle) and the
    // status bar's share counted; the total is shown when showCount is set.
    BOOL DelCarUnderStateNode(HTREEITEM state, const std::string& plate, bool showCount);
    // The state node of a path key (see m_mapStateNodes), or null when none is known.
    HTREEITEM KnownStateNode(const std::string& key);
    BOOL SetCarTextInStateTree(const std::vector<std::string>& path, const std::string& plate, const std::string& text);
    void AddClassNode(int tree, const std::string& id, const std::string& parent);
    bool CountsOn() const;
    afx_msg LRESULT OnAddClassNode(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddStateClassNode(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddCheckClassNode(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTreeCall(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTreeAddCars(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTreeChangeCar(WPARAM wParam, LPARAM lParam);
    afx_msg void OnKeyMonitorOn();
    afx_msg void OnKeyMonitorOff();
    afx_msg void OnUpdateKeyMonitor(CCmdUI* pCmdUI);
    // The geographic-information file: read on a worker after each connection,
    // handed over finished, and the "地理信息" tree filled from it.
    void StartGisInfoThread();
    void StopTreeWorkers();
    void StopTreeWorkersFinished();
    std::atomic<bool> m_bGisRunning {false};
    std::atomic<bool> m_bGlobalEyeRunning {false};
    std::atomic<bool> m_bAreaRunning {false};
    void FillLineClassTree();
    afx_msg LRESULT OnGisInfoRead(WPARAM wParam, LPARAM lParam);
    CGisInfoTree* GetGisInfoTree() const { return m_treeGisInfo.get(); }
    CMultiMonitorTree* GetCheckTree() {
        MakeCheckTree();
        return m_treeCheck.get();
    }
    void MakeCheckTree();
    // The geographic tree, made as a child of the tree bar's page when it is first
    // needed (see CreateTreeBar).
    CWnd* MakeGisTree(CWnd* bar);
    // The state tree likewise; StateTree makes it at once where it is not made yet.
    CWnd* MakeStateTree(CWnd* bar);
    CCarStateTree* StateTree();
    CGisInfoData* GetGisInfo() const { return m_pGisInfo.get(); }
    // The Global Eye channel file and the user's drawn areas, fetched after the
    // rights are read (workers; the results come back by message).
    void DownloadGlobalEyeFile(const std::string& url);
    void DownloadAreaData(const std::string& url);
    afx_msg LRESULT OnDownloadDone(WPARAM wParam, LPARAM lParam);
    std::vector<AreaCircle> m_listAreaCircles;
    std::vector<std::vector<AreaPoint>> m_listAreaShapes;
    std::thread m_globalEyeThread;
    std::thread m_areaThread;
    std::unique_ptr<CGisInfoTree> m_treeGisInfo;
    std::unique_ptr<CMultiMonitorTree> m_treeCheck;
    std::shared_ptr<CGisInfoData> m_pGisInfo;
    std::thread m_gisThread;
    std::map<std::string, HTREEITEM> m_mapClassItems;
    std::map<std::string, HTREEITEM> m_mapStateClassItems;
    std::map<std::string, HTREEITEM> m_mapCheckClassItems;
    // Class nodes (ID, parent) of the multi-select tree that came before the tree was
    // made; it files them when it is.
    std::vector<std::pair<std::string, std::string>> m_pendingCheckNodes;
    std::vector<std::pair<std::string, std::string>> m_pendingStateNodes;
    std::set<std::string> m_setClassParents;
    HTREEITEM m_hLastStateCarItem = nullptr;
    std::unique_ptr<CDockTreePageBar> m_pTreeBar;
    std::unique_ptr<CCarClassTree> m_treeClass;
    std::unique_ptr<CCarStateTree> m_treeState;
    std::unique_ptr<CFindCarDlg> m_pFindDlg;
    std::vector<HTREEITEM> m_listClassRoots;
    std::vector<HTREEITEM> m_listStateRoots;
    // The state tree's class nodes by their class path (names joined by zero bytes).
    std::unordered_map<std::string, HTREEITEM> m_mapStatePathItems;
    // The state tree's state nodes by path: the class names from the top down, each
    // ended by a zero byte, then the state. An entry whose node has gone is dropped
    // when met; handles never come back, so it never names another item.
    std::unordered_map<std::string, HTREEITEM> m_mapStateNodes;
    std::string m_strStateKey;   // the key of the path being handled
    std::string m_strNodeText;   // a state node's text being written
    std::string m_strNodeName;   // a state node's name being counted
    std::string m_strClassTreeTitle = "车辆分类";
    std::string m_strStateTreeTitle = "状态分类";
    std::string m_strHistoryPlate;
    // CPageCommandHost: the platform pages' command links (MainFramePages.cpp).
    // IsLinkOpen (both hosts ask it): with the trees above.
    std::string VehicleIdToPlate(const std::string& vehicleId) override;
    std::string PlateToVehicleId(const std::string& plate) override;
    std::string GetManagerUrl() override;
    std::string GetNewsUrl() override;
    void OpenVehicleView(const std::string& plate) override;
    void PlaybackVehicle(const std::string& plate, const std::string& from, const std::string& to) override;
    void ShowTrackReport(const std::string& plate, const std::string& vehicleId, const std::string& from,
                         const std::string& to) override;
    void OpenMultiCarView(const std::string& name, const std::string& lon, const std::string& lat) override;
    void ReopenLineTrackView(const std::string& url) override;
    void OpenMapManagerView(const std::string& title, const std::string& url) override;
    void SetReloadRequest() override { m_bAffairsReload = 1; }
    int ShowMessage(const std::string& text, const std::string& caption, UINT type) override;
    // Creates a window of the view class under the title (the tail of OpenView).
    CView* OpenViewOfClass(const char* viewClass, const std::string& title, int* flag);

    // The other programs and the pages opened by command (MainFramePages.cpp).
    afx_msg void OnAreaRule();
    afx_msg void OnLiveUpdate();
    afx_msg LRESULT OnStartUpdater(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBackupData();
    afx_msg void OnLocalMapEdition();
    afx_msg void OnPhotoPage(UINT nID);
    // Sends the "事务管理" view a message, opening the window first when it is not open.
    void SendToBusinessPage(UINT message, WPARAM wParam);
    afx_msg void OnPlatformPage();
    afx_msg void OnUpdatePlatformPage(CCmdUI* pCmdUI);
    void StartQuillon(BOOL bMainFirst);
    // "@file" of the logged-in user's password for a program's command line.
    std::string PasswordRef();
    std::unique_ptr<CProgramLauncher> m_pLauncher;

    CMainToolBar m_wndToolBar;
    CMainStatusBar m_wndStatusBar;
    CVehicleStateTable m_stateTable;
    CSocketManager m_SocketManager;
    CServerRequestSocket m_requestSocket;
    BYTE m_serverAddr[16] = {};
    int m_bConnected = 0;
    int m_bNetDlgOpen = 0;
    int m_bBusLinesLoaded = 0;
    int m_nReconnectCount = 0;
    // Pane 0 says the link was lost: once it works again, pane 0 says so.
    BOOL m_bReconnectShown = FALSE;
    int m_nTreeCarCount = 0;
    int m_nMaxCarWnd = 1;
    int m_bSingleWndMode = 0;
    int m_bAffairsReload = 0;
    int m_bBigScreen = 0;
    int m_nTreeBarState = 22;   // 20 hidden, 22 shown
    int m_nAlarmBarState = 22;
    std::string m_strCurCarView;
    std::set<std::string> m_setStateText;
    std::map<std::string, std::string> m_mapProvinces;
    // "GlobalEye.xml": vehicle ID -> channels and account.
    std::map<std::string, CGlobalEyeChannelInfo> m_mapGlobalEye;
    const CGlobalEyeChannelInfo* m_pGlobalEyeChannels = nullptr;  // the vehicle of the menu built last

    // Alarm pages and dialogs (MainFrameAlarms.cpp).
    BOOL CreateAlarmBar();
    void CreateAlarmDialogs();
    // The alarm lists' first layout (again after a new login).
    void ResetAlarmGrids();
    // Empties every alarm list and its caption's count (new login, disconnect).
    void ClearAlarmGrids();
    // The caption of the first alarm page whose title contains the key (and the
    // bar's title when that page is the active one).
    void SetAlarmPageCaption(const std::string& key, const std::string& caption);
    CAlarmPageBar* GetAlarmBar() const;
    // The alarm list of a control id (1133 over-speed ... 99 fatigue); null when none.
    CListGrid* GetAlarmGrid(UINT id) const;
    // The over-speed and fatigue dialogs, their windows made at once when not yet.
    COverSpeedAlarmDlg* GetOverSpeedDlg();
    CFatigueAlarmDlg* GetFatigueDlg();
    // Their windows (hidden), once; the step after the first paint makes them, or
    // whatever needs one before.
    void MakeAlarmDialogs();
    // A report for the fatigue dialog's list that came before its window.
    afx_msg LRESULT OnFatigueDialogReport(WPARAM wParam, LPARAM lParam);
    // The time an over-speed run of reports started, kept per vehicle ID (0: none).
    std::time_t GetOverSpeedReportTime(const std::string& carId) const;
    static std::time_t NextOverSpeedReportTime(std::time_t kept, std::time_t report);
    afx_msg LRESULT OnAlarmOverSpeed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOverSpeedDialog(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowAlarmDialog(WPARAM wParam, LPARAM lParam);
    afx_msg void OnAlarmGridDblClk(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    // History requests over temporary links (MainFrameHistory.cpp).
    // The vehicle ID of a plate while the link is online; empty otherwise.
    std::string GetCarIdByPlate(const std::string& plate);
    BOOL ConnectTemporaryLink(CSocketManager* link);
    // Frees the first (or every) vehicle window's track link of a plate; answers how
    // many went.
    int FreeHistorySocket(const std::string& plate, BOOL all);
    // Ends the transfer of the plate's vehicle window replay (its newest link).
    BOOL FreeReplayLink(const std::string& plate);
    void FreeHistorySockets();
    void SweepPositionLinks();
    afx_msg LRESULT OnHistorySocketDone(WPARAM wParam, LPARAM lParam);
    // Dialog 147 for the window of m_strCurCarView, then the server's track or a backup.
    afx_msg void OnPlayHistory();
    afx_msg void OnCancelHistory();
    COrvekView* ActiveVehicleView();
    // The window titled m_strCurCarView, opened for its plate when there is none.
    COrvekView* CurrentVehicleView();
    // One day of a vehicle from "<day folder><vehicle ID>.zip" into the window.
    void PlayLocalBackup(COrvekView* view, const std::string& start, const std::string& end,
                         const std::string& carId, const std::string& dayFolder, int intervalMs);
    // Track links in request order; a last-position link with the time it was made.
    std::list<std::unique_ptr<CHistorySockItem>> m_listHistorySock;
    std::list<std::pair<std::chrono::steady_clock::time_point, std::unique_ptr<CSocketManager>>> m_listPositionLinks;

    // Track report jobs (MainFrameReport.cpp).
    afx_msg void OnTrackReport();
    afx_msg void OnReportInfo();
    // One job per day and vehicle (plate, vehicle ID), in that order, behind the gate.
    void StartReportJobs(const std::vector<std::pair<std::string, std::string>>& vehicles,
                         const std::list<std::pair<std::string, std::string>>& days, const std::string& folder,
                         int format, int interval);
    void QueueReportJob(std::unique_ptr<CTrackReportJob> job);
    BOOL SendHistoryReportRequest(CTrackReportJob* job);
    afx_msg LRESULT OnReportJobReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnReportDataReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnReportWritten(WPARAM wParam, LPARAM lParam);
    CHistoryReportSock* FindReportSock(const void* link);
    void RemoveReportSock(CHistoryReportSock* link);
    void CloseReportSocks();
    void FinishReportJob(BOOL written);
    void CheckReportWatch();
    CTrackExportProgressDlg* ReportProgress();
    std::map<std::string, std::string> RunningReportJobs() const;
    std::list<std::unique_ptr<CHistoryReportSock>> m_listReportSock;
    CReportGate m_csReport;
    CTrackReportJob* m_pCurReportJob = nullptr;
    std::map<unsigned, std::unique_ptr<CTrackReportJob>> m_mapReportJobs;
    std::unique_ptr<CTrackExportProgressDlg> m_pReportProgressDlg;
    int m_nReportDone = 0;
    int m_nReportTotal = 0;
    int m_nReportFailed = 0;
    int m_nReportTimeoutSec = 180;
    int m_nReportFilePauseMs = 0;  // the report link's pause per located point (none)
    std::chrono::steady_clock::time_point m_tmReportSent;
    std::thread m_reportWorker;
    std::thread m_reportWriter;
    std::mutex m_reportQueueMutex;
    std::condition_variable m_reportQueueWake;
    std::deque<unsigned> m_queueReportJobs;
    bool m_bReportWorkerStop = false;

protected:
    CMDIClientWnd* NewMDIClient() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnNewVersion(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUpdateCarCount(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUpdateWndCount(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStateTreeSetCar(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStateTreeResetCar(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCloseAffairsView(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRequestAccepted(WPARAM wParam, LPARAM lParam);
    afx_msg void OnViewCommand(UINT nID);
    afx_msg void OnGeoInfoView();
    afx_msg void OnFindRoad();
    afx_msg void OnAppAbout();
    afx_msg void OnMapServer();
    // The vehicle window's commands whose windows come with later parts.
    afx_msg void OnSwitchUser();
    afx_msg void OnCarIcon();
    afx_msg void OnNetSettings();
    afx_msg void OnExternalProgram(UINT nID);
    afx_msg void OnUpdateNetSettings(CCmdUI* pCmdUI);
    afx_msg void OnMapType(UINT nID);
    afx_msg void OnUpdateMapType(CCmdUI* pCmdUI);
    afx_msg void OnAlarmSound(UINT nID);
    afx_msg void OnViewBar(UINT nID);
    afx_msg void OnUpdateViewBar(CCmdUI* pCmdUI);
    afx_msg LRESULT OnPageBarButton(WPARAM wParam, LPARAM lParam);
    afx_msg void OnUpdateAlarmSound(CCmdUI* pCmdUI);
    afx_msg void OnDisplayMode(UINT nID);
    afx_msg void OnUpdateDisplayMode(CCmdUI* pCmdUI);
    afx_msg LRESULT OnRedrawCarViews(WPARAM wParam, LPARAM lParam);
    afx_msg void OnWindowCount(UINT nID);
    afx_msg void OnUpdateWindowCount(CCmdUI* pCmdUI);
    afx_msg void OnUpdateViewCommand(CCmdUI* pCmdUI);
    afx_msg void OnUpdateNeedsData(CCmdUI* pCmdUI);
    void CloseAffairsView();
    void CloseAllChildren();
    void StartDispatchQuery();
    DECLARE_MESSAGE_MAP()

private:
    struct ViewRow {
        const char* title;
        const char* viewClass;
        UINT command;  // 0: opened only by title
        bool hasFlag;
    };
    static const ViewRow kViewTable[];
    std::map<std::string, int> m_viewFlags;
    // The Global Eye setting of config.dat and the video pages' host, at the frame's
    // creation: the toolbar's Global Eye button is enabled by the setting.
    void ReadGlobalEyeFlag();
    void CreateVideoBars();
    // The windows hidden at the start: the bars in the order they dock (the video
    // bars, then the big screen's), and the message-record and device dialogs.
    // Once; after the frame's first paint (the message below) or when something
    // needs them earlier.
    void MakeHiddenWindows();
    afx_msg LRESULT OnMakeHiddenWindows(WPARAM wParam, LPARAM lParam);
    bool m_bHiddenWindowsMade = false;
    void DestroyVideo();
    // The big-screen page's bar "TestBar" (picture-map mode only) and the
    // presentation it belongs to.
    void CreateBrowserBar();
    void LeaveBigScreen();
    afx_msg void OnBigScreen();
    afx_msg void OnUpdateBigScreen(CCmdUI* pCmdUI);

    CMDIClientWndEx* m_pClientWrapper = nullptr;
    std::unique_ptr<CFrameVideoHost> m_pVideoHost;
    std::unique_ptr<CVideoPageBar> m_pVideoBar;
    std::unique_ptr<CGlobalEyePageBar> m_pGlobalEyeBar;
    std::unique_ptr<CVideoPageBar> m_pBrowserBar;
    std::unique_ptr<CWebBrowserDlg> m_pBrowserDlg;
    std::unique_ptr<C3GVideoDlg> m_dlg3GVideo;
    std::unique_ptr<CGlobalEyeDlg> m_dlgGlobalEye;
    // The tip and ask pages' dialogs, made with the frame, their windows at the
    // first web login.
    std::unique_ptr<CHtmlTipDlg> m_pTipDlg;
    std::unique_ptr<CProblemDlg> m_pProblemDlg;
    void DestroyWebDialogs();
    std::unique_ptr<CVideoDownloadProgressDlg> m_pVideoDownloadProgress;
    std::unique_ptr<CFrameMessageHost> m_pMessageHost;
    std::unique_ptr<CMsgCenterDlg> m_pMsgCenter;
    std::unique_ptr<CSentMsgDlg> m_pSentMsgDlg;
    std::unique_ptr<CRecvMsgDlg> m_pRecvMsgDlg;
    std::unique_ptr<CDeviceInfoDlg> m_pDeviceInfoDlg;
    std::unique_ptr<CVehiclePhotoDlg> m_pPhotoDlg;
    std::unique_ptr<CSendGRPSMsgDlg> m_pSendMsgDlg;
    std::unique_ptr<CSpeedCurveWnd> m_pSpeedCurveWnd;
    CViewRegistry m_viewRegistry;
    struct AlarmPages {
        AlarmPages();
        ~AlarmPages();
        std::unique_ptr<CAlarmPageBar> bar;
        std::unique_ptr<COverSpeedAlarmGrid> overSpeed;
        std::unique_ptr<CIdleAlarmGrid> idle;
        std::unique_ptr<AlarmListGrid> illegalUse;
        std::unique_ptr<CAntiTheftAlarmGrid> antiTheft;
        std::unique_ptr<CIllegalDrivingGrid> illegalDrive;
        std::unique_ptr<CFatigueAlarmGrid> fatigue;
        std::unique_ptr<CTimeAreaAlarmGrid> timeArea;
        std::unique_ptr<COverSpeedAlarmDlg> overSpeedDlg;
        std::unique_ptr<CFatigueAlarmDlg> fatigueDlg;
        bool dialogsMade = false;
        // The link has changed its set of vehicles over the limit since the start.
        bool overSpeedSetChanged = false;
        // By AlarmWindow; the parse thread reads them.
        std::atomic<HWND> handles[7] {};
        // The start of each vehicle's run of over-speed reports, with the GPS date and
        // time of its last report packed in one number (PackGpsTime; 0: none): a
        // report that repeats them (most do, the time has whole seconds) leaves the
        // start as it is. Beside them the over-speed list's row of the last report,
        // which the list takes while the row still shows the vehicle.
        struct ReportTime {
            std::time_t kept = 0;
            std::uint64_t gpsTime = 0;
            int row = 0;
        };
        // By vehicle ID; a vehicle of a large fleet has one (MainFrameAlarms.cpp).
        struct ReportTimes;
        std::unique_ptr<ReportTimes> reportTimes;
        // The fields of the report being handled, read into the same texts each time.
        std::unique_ptr<AlarmRecordFields> fields;
        // The over-speed page's caption for the count it was made for.
        std::string overSpeedCaption;
        int overSpeedCaptionCount = 0;
    };
    std::unique_ptr<AlarmPages> m_alarms;
    std::string AlarmRowPlate(UINT id, NMHDR* pNMHDR);
    void ReplayOverSpeed(const std::string& plate, int row);
    std::thread m_dispatchThread;
    std::atomic<bool> m_bDispatchRunning {false};
    bool m_bDestroying = false;
};
