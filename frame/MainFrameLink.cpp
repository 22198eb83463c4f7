// CMainFrame: the server link's connection, login and reconnection, and the timers.
#include "MainFrame.h"

#include "TrackExportProgressDlg.h"
#include "CommandSocket.h"
#include "MonitorListView.h"

#include "ClientMessages.h"
#include "CmdUI.h"
#include "GbkText.h"
#include "HtmlTipDlg.h"
#include "Log.h"
#include "LoginFrame.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "ProblemDlg.h"
#include "WinApp.h"

#include <cstring>
#include <thread>

namespace {

constexpr const char* kReconnecting = "与服务器通信中断，正在进行重连，请等待!";

}  // namespace

void CMainFrame::InitLinkMode(CSocketManager& link) {
    link.SetServerMode(0);
    link.SetAddressPrefix(0);
}

BOOL CMainFrame::ConnectServer(CSocketManager* link) {
    COrvekApp* app = COrvekApp::GetApp();
    BOOL ok = FALSE;
    if (app && link && !link->IsOpen()) {
        const std::string port = StrFormat("%d", app->m_nServerPort);
        ok = link->ConnectTo(app->m_strServerIP.c_str(), port.c_str(), 2, 1);
        if (ok) {
            ok = link->StartReceiveThread();
            if (ok) link->GetPeerName(m_serverAddr);
        }
    }
    if (!ok) ShowReconnecting();
    return ok;
}

int CMainFrame::BuildLoginFrame(BYTE* buffer) const {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return 0;
    // The rent edition names itself to the server with two letters.
    const char* edition = app->m_strFunctionType == "RENT" ? "QN" : nullptr;
    return BuildLoginPacket(buffer, app->m_strUserName, app->m_strPassword, app->m_byVersionMajor,
                            app->m_byVersionMinor, edition, 0x1A);
}

void CMainFrame::ShowReconnecting() {
    SetPaneText(0, kReconnecting);
    m_bReconnectShown = TRUE;
}

void CMainFrame::SendLogin() {
    BYTE frame[255];
    int n = BuildLoginFrame(frame);
    // Owed from before it goes: the answer may come before WriteData returns.
    m_SocketManager.AwaitLoginAnswer();
    if (n <= 0 || m_SocketManager.WriteData(frame, static_cast<UINT>(n), 5000) != n) {
        CLog::LogString(0, "CMainFrame::SendLogin WriteData failed");
    }
}

void CMainFrame::StartDispatchQuery() {
    // The query waits on the network: it runs beside the interface. One at a time;
    // the frame joins the last one before it goes.
    if (m_dispatchThread.joinable()) {
        if (m_bDispatchRunning) return;
        m_dispatchThread.join();
    }
    m_bDispatchRunning = true;
    m_dispatchThread = std::thread([this] {
        m_SocketManager.QueryDispatchStatus();
        m_bDispatchRunning = false;
    });
}

void CMainFrame::OnConnect() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    if (!app->m_strStatus.empty() && app->m_strServerFlag == "1" && !app->m_strBigScreenUrl.empty()) {
        StartDispatchQuery();
        SetTimer(TIMER_DISPATCH_STATUS, 60000);
    }
    if (m_rights.CORP_ASK) SetTimer(TIMER_CORP_ASK, 5000);
    if (m_rights.AUTO_REMIND) SetTimer(TIMER_REMIND, 5000);
    if (m_SocketManager.IsOpen()) {
        g_bCarListReady = 0;
        m_SocketManager.StopLink();
    }
    ResetLink(&m_SocketManager, FALSE);
    m_SocketManager.ClearCarData();
    if (ConnectServer(&m_SocketManager)) {
        SendLogin();
        m_bConnected = 1;
        app->LoadMonitorList();
        if (!m_bBusLinesLoaded) StartGisInfoThread();
    } else {
        ::MessageBox(m_hWnd, "网络连接失败，请重试！", "连接", MB_OK);
    }
}

void CMainFrame::OnUpdateConnect(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bConnected == 0); }

void CMainFrame::OnUpdateDisconnect(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bConnected == 1);
    if (m_bConnected == 0) g_bCarListReady = 0;
}

void CMainFrame::OnDisconnect() {
    KillTimer(TIMER_DISPATCH_STATUS);
    // A closed link is not reconnected behind the user's back.
    KillTimer(TIMER_RETRY_RESET);
    KillTimer(TIMER_RETRY_TIMEOUT);
    m_wndStatusBar.ClearStatePane();
    if (COrvekApp* app = COrvekApp::GetApp()) app->SaveMonitorList();
    m_requestSocket.Close();
    CloseAllChildren();
    FreeHistorySockets();
    CloseReportSocks();
    StopGlobalEye();
    ResetLink(&m_SocketManager, FALSE);
}

void CMainFrame::ResetLink(CSocketManager* link, BOOL keep) {
    if (!link || keep) return;
    g_bCarStatusReady = 0;
    g_bCarListReady = 0;
    m_bConnected = 0;
    if (link->IsOpen() || link->IsThreadRunning()) link->StopLink();
    std::memset(m_serverAddr, 0, sizeof m_serverAddr);
    if (auto* positions = dynamic_cast<CMonitorListView*>(FindView(CMonitorListView::kTitle))) positions->ResetRows();
    ClearTreeCarCount();
    ClearAlarmGrids();
    SendMessage(WM_UPDATE_CAR_COUNT, 0, 0);
    m_setStateText.clear();
    m_bBusLinesLoaded = 0;
}

void CMainFrame::ClearTreeCarCount() {
    m_nTreeCarCount = 0;
    ClearTrees();
    if (m_hWnd) SendMessage(WM_UPDATE_CAR_COUNT, 0, 0);
}

LRESULT CMainFrame::OnLinkReset(WPARAM wParam, LPARAM lParam) {
    OnLinkLost(static_cast<unsigned>(wParam), TIMER_RETRY_RESET, lParam == LINK_RESET_STALLED);
    return 0;
}

LRESULT CMainFrame::OnLinkTimeout(WPARAM wParam, LPARAM) {
    OnLinkLost(static_cast<unsigned>(wParam), TIMER_RETRY_TIMEOUT);
    return 0;
}

LRESULT CMainFrame::OnLinkReady(WPARAM wParam, LPARAM) {
    // The link works again after the window said it was lost.
    if (m_bReconnectShown && static_cast<unsigned>(wParam) == m_SocketManager.GetConnectionId() && m_bConnected) {
        SetPaneText(0, "连接成功!");
        m_bReconnectShown = FALSE;
    }
    return 0;
}

void CMainFrame::OnLinkLost(unsigned connection, UINT_PTR retryTimer, BOOL stalled) {
    // The event names the connection that was lost. Only the loss of the one the
    // main link holds now counts: another link's, or that of a connection already
    // replaced, changes nothing. Whether the link's threads have finished closing
    // when this runs does not matter: the link is stopped here in any case.
    if (connection == 0 || connection != m_SocketManager.GetConnectionId()) {
        CLog::LogString(1, "CMainFrame::OnLinkLost not the main link's current connection");
        return;
    }
    // A link closed on purpose (the disconnect command, a refused login) stays closed.
    if (m_bConnected == 0) return;
    std::string refusal;
    if (m_SocketManager.TakeLoginRefusal(refusal)) {
        OnLoginRefused(refusal);
        return;
    }
    // The server kept the connection open without answering: the window looked
    // connected all along, so it says what happened while it connects again.
    if (stalled) ShowReconnecting();
    if (m_SocketManager.IsOpen() || m_SocketManager.IsThreadRunning()) m_SocketManager.StopLink();
    if (ConnectServer(&m_SocketManager)) {
        SendLogin();
    } else {
        SetTimer(retryTimer, 5000);
        m_nReconnectCount = 0;
    }
    if (retryTimer == TIMER_RETRY_TIMEOUT) {
        // After a silent server the platform's pages log in again too.
        if (m_pProblemDlg && m_pProblemDlg->GetSafeHwnd() && m_rights.CORP_ASK) PostCorpAskLogin();
        if (m_pTipDlg && m_pTipDlg->GetSafeHwnd()) PostRemindLogin();
    }
}

void CMainFrame::OnLoginRefused(const std::string& serverText) {
    // The server no longer takes this user's login (a password changed meanwhile):
    // trying again would be refused again. Say so once, close the session so the
    // window no longer looks logged in, and go back to the login.
    KillTimer(TIMER_RETRY_RESET);
    KillTimer(TIMER_RETRY_TIMEOUT);
    m_nReconnectCount = 0;
    m_SocketManager.StopLink();
    const std::string text = CLoginReply::RefusalText(serverText);
    ::MessageBox(m_hWnd, text.c_str(), "登录", MB_OK);
    OnDisconnect();
    SetPaneText(0, text.c_str());
    PostMessage(WM_COMMAND, ID_SWITCH_USER, 0);
}

BOOL CMainFrame::ReconnectAndLogin() {
    if (m_SocketManager.IsOpen() || m_SocketManager.IsThreadRunning()) m_SocketManager.StopLink();
    if (!ConnectServer(&m_SocketManager)) return FALSE;
    SendLogin();
    return TRUE;
}

void CMainFrame::RetryConnect(UINT_PTR nTimer) {
    if (m_nReconnectCount >= 3) {
        KillTimer(nTimer);
        const char* text =
            nTimer == TIMER_RETRY_RESET ? "本地中断，请检查网络并重新连接" : "服务器中断，请检查网络并重新连接";
        ::MessageBox(m_hWnd, text, nullptr, MB_OK);
        OnDisconnect();
        // Nothing tries again now: the status line stops saying that it reconnects.
        SetPaneText(0, text);
        return;
    }
    if (ReconnectAndLogin()) {
        SetPaneText(0, "连接成功!");
        m_bReconnectShown = FALSE;
        KillTimer(nTimer);
        m_nReconnectCount = 0;
        return;
    }
    ++m_nReconnectCount;
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    COrvekApp* app = COrvekApp::GetApp();
    switch (nIDEvent) {
    case TIMER_AFFAIRS:
        if (m_bAffairsReload == 1) CloseAffairsView();
        break;
    case TIMER_DISPATCH_STATUS:
        KillTimer(TIMER_DISPATCH_STATUS);
        StartDispatchQuery();
        SetTimer(TIMER_DISPATCH_STATUS, 60000);
        KillTimer(TIMER_UNUSED);
        break;
    case TIMER_UNUSED:
        KillTimer(TIMER_UNUSED);
        break;
    case TIMER_STARTUP:
        KillTimer(TIMER_STARTUP);
        m_bStartupPending = FALSE;
        StartRightsDownloads();
        if (app && app->m_bAppRun) {
            OnConnect();
        } else {
            if (m_rights.VIEW_NEWS) OpenView("最新消息", FALSE);
            if (m_rights.VIEW_MAP) OpenView("多车监控", FALSE);
        }
        if (app) app->StartAppThread();
        break;
    case TIMER_CORP_ASK:
        KillTimer(TIMER_CORP_ASK);
        PostCorpAskLogin();
        break;
    case TIMER_REMIND:
        KillTimer(TIMER_REMIND);
        PostRemindLogin();
        break;
    case TIMER_COST_CALL:
        KillTimer(TIMER_COST_CALL);
        ShowCostCall();
        break;
    case TIMER_RETRY_RESET:
    case TIMER_RETRY_TIMEOUT:
        RetryConnect(nIDEvent);
        break;
    case TIMER_REPORT_WATCH:
        CheckReportWatch();
        break;
    case TIMER_REPORT_FINISHED:
        KillTimer(TIMER_REPORT_FINISHED);
        if (m_pReportProgressDlg && m_nReportDone >= m_nReportTotal) m_pReportProgressDlg->ShowFinished();
        break;
    case TIMER_COMMAND_WAIT:
        CCommandSocket::CheckDeadlines();
        break;
    default:
        break;
    }
}
