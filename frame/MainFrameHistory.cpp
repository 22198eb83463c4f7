// CMainFrame: the temporary links of last-position and track requests.
#include "MainFrame.h"

#include "BackupTrackReader.h"
#include "HistoryPlayDlg.h"
#include "HistoryRequest.h"
#include "Paths.h"
#include "HistorySockItem.h"
#include "HttpJob.h"
#include "ClientMessages.h"
#include "CoordConvertPool.h"
#include "Log.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "Document.h"
#include "MDIChildWnd.h"
#include "View.h"

#include <chrono>
#include <filesystem>

namespace {

// Every temporary link is built alike: a history link with a quarter-megabyte ring.
std::unique_ptr<CSocketManager> NewTemporaryLink(CMainFrame* frame, const std::string& plate) {
    auto link = std::make_unique<CSocketManager>(1, 0x40000);
    link->SetHost(frame);
    link->m_strViewTitle = plate;
    link->m_nHistoryRequester = g_nHistoryRequester.load();
    frame->InitLinkMode(*link);
    return link;
}

// A link a vehicle window asked for, for the plate: the track playback window's
// links are that window's to end.
bool IsVehicleWindowLink(const CHistorySockItem& item, const std::string& plate) {
    const CSocketManager* link = item.m_pLink.get();
    return item.m_strPlate == plate && !(link && link->HistoryRequester() == 1);
}

}  // namespace

CHistorySockItem::CHistorySockItem() = default;

CHistorySockItem::~CHistorySockItem() {
    if (m_pLink && (m_pLink->IsOpen() || m_pLink->IsThreadRunning())) m_pLink->StopLink();
}

void CMainFrame::SetHistoryPlate(const std::string& plate) {
    m_strHistoryPlate = plate;
    SetPlaybackPlate(plate);
}

std::string CMainFrame::GetCarIdByPlate(const std::string& plate) {
    if (!g_bCarListReady || !m_SocketManager.IsOpen()) return "";
    CCarTableLock lock(m_SocketManager);
    auto it = m_SocketManager.m_mapPlateToId.find(plate);
    return it == m_SocketManager.m_mapPlateToId.end() ? "" : it->second;
}

BOOL CMainFrame::ConnectTemporaryLink(CSocketManager* link) {
    // The main link's connect routine, without its reconnection notice: a temporary
    // link that fails says so in the log and to its caller.
    COrvekApp* app = COrvekApp::GetApp();
    if (!app || link->IsOpen()) return FALSE;
    const std::string port = std::to_string(app->m_nServerPort);
    return link->ConnectTo(app->m_strServerIP.c_str(), port.c_str(), 2, 1) && link->StartReceiveThread();
}

void CMainFrame::SweepPositionLinks() {
    // A last-position link has done its work once the server closed it (the link
    // shut itself) or after the idle limit a long-lived link would have.
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_listPositionLinks.begin(); it != m_listPositionLinks.end();) {
        if (!it->second->IsOpen() || now - it->first > std::chrono::seconds(120)) {
            it->second->StopLink();
            it = m_listPositionLinks.erase(it);
        } else {
            ++it;
        }
    }
}

BOOL CMainFrame::SendHistoryTrackReq(const std::string& plate) {
    const std::string carId = GetCarIdByPlate(plate);
    if (carId.empty()) return FALSE;
    SweepPositionLinks();
    auto link = NewTemporaryLink(this, plate);
    if (!ConnectTemporaryLink(link.get())) {
        CLog::LogString(0, "CMainFrame::SendHistoryTrackReq 连接Socket失败");
        if (link->IsOpen() || link->IsThreadRunning()) link->StopLink();
        return FALSE;
    }
    COrvekApp* app = COrvekApp::GetApp();
    BYTE frame[LAST_POSITION_FRAME_SIZE];
    BuildLastPositionPacket(frame, app ? app->m_strUserName : "", app ? app->m_strPassword : "", carId);
    link->WriteData(frame, LAST_POSITION_FRAME_SIZE, -1);
    m_listPositionLinks.emplace_back(std::chrono::steady_clock::now(), std::move(link));
    return TRUE;
}

BOOL CMainFrame::SendHistoryTrackReq(const std::string& plate, const std::string& start, const std::string& end,
                                     int interval) {
    const std::string carId = GetCarIdByPlate(plate);
    if (carId.empty()) {
        CLog::LogString(0, "CMainFrame::SendHistoryTrackReq VehicleID is NULL");
        return FALSE;
    }
    auto item = std::make_unique<CHistorySockItem>();
    item->m_pLink = NewTemporaryLink(this, plate);
    item->m_strPlate = plate;
    if (!ConnectTemporaryLink(item->m_pLink.get())) {
        CLog::LogString(0, "CMainFrame::SendHistoryTrackReq 连接Socket失败");
        return FALSE;  // the item stops and frees its link
    }
    item->m_strCarId = carId;
    CSocketManager* link = item->m_pLink.get();
    m_listHistorySock.push_back(std::move(item));
    BYTE frame[TRACK_REQUEST_FRAME_SIZE];
    BuildTrackRequestPacket(frame, MakeTrackRequest(CMD_TRACK_REQUEST, start, end, carId, interval));
    link->WriteData(frame, TRACK_REQUEST_FRAME_SIZE, -1);
    return TRUE;
}

int CMainFrame::FreeHistorySocket(const std::string& plate, BOOL all) {
    int freed = 0;
    for (auto it = m_listHistorySock.begin(); it != m_listHistorySock.end();) {
        if (IsVehicleWindowLink(**it, plate)) {
            it = m_listHistorySock.erase(it);
            ++freed;
            if (!all) break;
        } else {
            ++it;
        }
    }
    return freed;
}

BOOL CMainFrame::FreeReplayLink(const std::string& plate) {
    // The newest of the vehicle window's links of the plate is the transfer of its
    // current replay; earlier ones of the plate may still be listed, long ended.
    for (auto it = m_listHistorySock.end(); it != m_listHistorySock.begin();) {
        --it;
        if (!IsVehicleWindowLink(**it, plate)) continue;
        m_listHistorySock.erase(it);
        return TRUE;
    }
    return FALSE;
}

void CMainFrame::EndPlaybackTransfers() {
    // Until now each opening or restart of the window left its link, its receive
    // thread and, where the server kept it open, its connection until a disconnect;
    // and a transfer still running put its points into the next track.
    // What such a transfer still had queued is dropped, not delivered.
    m_listHistorySock.remove_if([](const std::unique_ptr<CHistorySockItem>& item) {
        if (!item->m_pLink || item->m_pLink->HistoryRequester() != 1) return false;
        item->m_pLink->AbandonLink();
        return true;
    });
}

void CMainFrame::FreeHistorySockets() {
    m_listHistorySock.clear();
    for (auto& entry : m_listPositionLinks) entry.second->StopLink();
    m_listPositionLinks.clear();
}

LRESULT CMainFrame::OnHistorySocketDone(WPARAM wParam, LPARAM) {
    // Sent by the vehicle window whose playback ended, with itself.
    auto* view = reinterpret_cast<COrvekView*>(wParam);
    if (!view) return 0;
    CDocument* doc = view->GetDocument();
    const std::string title = doc ? doc->GetTitle() : "";
    view->StopCoordConvert();
    FreeHistorySocket(title, FALSE);
    return 0;
}

COrvekView* CMainFrame::ActiveVehicleView() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? dynamic_cast<COrvekView*>(child->GetActiveView()) : nullptr;
}

COrvekView* CMainFrame::CurrentVehicleView() {
    // The window of the vehicle last chosen (its tree entry, its window or an alarm
    // row), opened when it is not open yet.
    if (m_strCurCarView.empty()) return nullptr;
    if (auto* view = dynamic_cast<COrvekView*>(FindView(m_strCurCarView))) return view;
    const std::string plate = StripTitleCount(m_strCurCarView);
    OpenView(plate, TRUE);
    return dynamic_cast<COrvekView*>(FindView(plate));
}

void CMainFrame::OnPlayHistory() {
    g_nConvertedCount = 0;  // the statistics dialog counts this playback's points
    COrvekView* view = CurrentVehicleView();
    if (!view) {
        SetPaneText(0, "请先选择要回放的车辆");
        return;
    }
    CDocument* doc = view->GetDocument();
    const std::string plate = StripTitleCount(doc ? doc->GetTitle() : view->GetCarPlate());
    CHistoryPlayDlg dlg(this, m_rights.EXP_GPS_STD_TRACK);
    dlg.SetPlate(plate);
    std::time_t first = 0, second = 0;
    if (view->TakeReplayRange(&first, &second)) dlg.SetTimeAround(CTime(first), CTime(second));
    if (dlg.DoModal() != IDOK) return;
    // The dialog's loop may have closed the window meanwhile.
    if (dynamic_cast<COrvekView*>(FindView(plate)) != view) return;
    std::string start, end;
    int interval = 0;
    dlg.GetPlayParams(start, end, interval);
    view->SetPlaybackInterval(interval);
    if (start.empty() || end.empty()) return;
    if (dlg.m_nDataSource == 1) {
        view->SendMessage(WM_HISTORY_MODE, 1, dlg.m_bExportGps);
        std::string folder = dlg.m_strBackupFolder;
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
        folder += start.substr(0, 4) + "\\" + start.substr(4, 2) + "\\" + start.substr(6, 2) + "\\";
        PlayLocalBackup(view, start, end, GetCarIdByPlate(plate), folder, interval);
        return;
    }
    // The end of this transfer goes to the vehicle window, not to the track playback window.
    g_nHistoryRequester = 0;
    CCoordConvertPool::OpenPointQueue();
    if (SendHistoryTrackReq(plate, start, end, 0))
        view->SendMessage(WM_HISTORY_MODE, 1, dlg.m_bExportGps);
    else
        view->SendMessage(WM_HISTORY_MODE, 2, 0);
}

void CMainFrame::OnCancelHistory() {
    // The active vehicle window; while another window is active (the track list, a
    // page), the window of the vehicle last chosen.
    COrvekView* view = ActiveVehicleView();
    if (!view && !m_strCurCarView.empty()) view = dynamic_cast<COrvekView*>(FindView(m_strCurCarView));
    if (!view) return;
    CDocument* doc = view->GetDocument();
    const std::string plate = doc ? doc->GetTitle() : view->GetCarPlate();
    if (CFrameWnd* list = FindFrameByTitle(plate + "_列表")) list->SendMessage(WM_CLOSE);
    view->StopCoordConvert();
    FreeReplayLink(StripTitleCount(plate));
    view->SendMessage(WM_HISTORY_MODE, 2, 0);
}

void CMainFrame::PlayLocalBackup(COrvekView* view, const std::string& start, const std::string& end,
                                 const std::string& carId, const std::string& dayFolder, int intervalMs) {
    (void)intervalMs;  // the view was given it already
    if (!view) return;
    const std::string archive = paths::MapWindowsPath(dayFolder + carId + ".zip");
    std::error_code ec;
    if (carId.empty() || !std::filesystem::is_regular_file(paths::ToFsPath(archive), ec)) {
        view->SendMessage(WM_HISTORY_MODE, 2, 0);
        MessageBox("没有找到你需要回放的数据文件,请确定选择的路径下文件无误后在试", "提示信息", MB_OK | MB_ICONWARNING);
        return;
    }
    std::string text;
    if (!CBackupTrackReader::LoadEntry(archive, carId, text)) {
        // An archive that is there but unreadable ends history mode too: the window
        // would otherwise wait for points that never come.
        view->SendMessage(WM_HISTORY_MODE, 2, 0);
        return;
    }
    CCarInfo record;
    if (CarPtr live = m_SocketManager.FindCar(carId)) {
        CCarTableLock lock(m_SocketManager);
        record = *live;
    }
    record.m_strGpsDate = start.substr(0, 8);
    CBackupTrackReader::ReadPoints(text, CBackupTrackReader::TimeOfDay(start), CBackupTrackReader::TimeOfDay(end),
                                   record, [view](const CCarInfo& car) { view->AddTrackPoint(car); });
    view->PostMessage(WM_HISTORY_END, 0, 0);
}
