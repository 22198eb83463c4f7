// CMainFrame: remote commands to vehicles (anti-theft query, lock, unlock, fuel
// cut), the anti-theft message centre, the lists of sent and received messages,
// phone texts and the device information of a vehicle.
#include "MainFrame.h"

#include "AntiTheftSocket.h"
#include "CmdUI.h"
#include "DeviceInfoDlg.h"
#include "FrameMessageHost.h"
#include "GbkText.h"
#include "Log.h"
#include "Messages.h"
#include "MsgCenterDlg.h"
#include "MsgRecord.h"
#include "OrvekApp.h"
#include "PhoneSmsDlg.h"
#include "PlateChooserDlg.h"
#include "RecvMsgDlg.h"
#include "GprsMsgHtmlView.h"
#include "ProfileFile.h"
#include "SendGRPSMsgDlg.h"
#include "SentMsgDlg.h"
#include "VehicleCheckTree.h"
#include "VehiclePhotoDlg.h"
#include "WinApp.h"

namespace {

// Carries remote commands from menu or tree to the vehicle's anti-theft device and keeps the
// dialogs for sent and received messages, device information, photos and message sending. A table
// row ties a command's two ids to its code, caption and right, and the enabling, confirming and
// sending code looks commands up there. The record dialogs are made together on first use and
// destroyed together, so callers go through MakeMsgRecordDialogs and then check for a window.
// Message sending goes through a dialog or a web page, depending on a setting read at each use.
struct RemoteCommand {
    UINT treeCommand;
    UINT menuCommand;
    BYTE code;
    const char* caption;
    BYTE UserRights::*right;
};

// A new command needs a row here with both ids; the lookups and the right check then work from the
// row.
constexpr RemoteCommand kRemoteCommands[] = {
    {1324, 33032, CAntiTheftSocket::kQuery, "防盗器状态", &UserRights::QueryGuradStatus},
    {1325, 33033, CAntiTheftSocket::kLock, "远程锁车", &UserRights::LockCar},
    {1326, 33034, CAntiTheftSocket::kUnlock, "远程解锁", &UserRights::UnlockCar},
    {1327, 33035, CAntiTheftSocket::kCutFuel, "远程断油", &UserRights::CutCarGas},
};

// Either id finds the row, so 1325 and 33033 both give the lock command. The pointer refers to the
// static table and stays valid; an unknown id gives null.
const RemoteCommand* FindRemoteCommand(UINT id) {
    for (const RemoteCommand& c : kRemoteCommands)
        if (c.treeCommand == id || c.menuCommand == id) return &c;
    return nullptr;
}

}  // namespace

// No dialog is made here. This registers the frame's message host and starts the one-second timer
// on which OnTimer has CCommandSocket check its deadlines.
void CMainFrame::CreateMsgRecordDialogs() {
    m_pMessageHost = std::make_unique<CFrameMessageHost>(this);
    CMessageHost::Set(m_pMessageHost.get());
    SetTimer(TIMER_COMMAND_WAIT, 1000);
}

// The test on m_pSentMsgDlg guards all three dialogs. The pointer stays set even when Create
// fails, so creation is not tried again, and callers must check GetSafeHwnd as well as the
// pointer.
void CMainFrame::MakeMsgRecordDialogs() {
    // Once; never while the frame goes (a late record finds no list then, as before).
    if (m_pSentMsgDlg || m_bDestroying || !GetSafeHwnd()) return;
    m_pSentMsgDlg = std::make_unique<CSentMsgDlg>(this);
    if (m_pSentMsgDlg->Create(230, this)) {
        m_pSentMsgDlg->LoadMsgLog();
        // Hiding the list clears the flag, so that OnShowSentMsgs centres and shows it the next
        // time.
        m_pSentMsgDlg->m_onHide = [this] { m_bSentMsgShown = 0; };
        // Forwarding opens the send window empty first and then fills in the text. If
        // ShowSendMessage took the web page instead, there may be no dialog to fill, hence the
        // check.
        m_pSentMsgDlg->m_onForward = [this](const std::string& text) {
            ShowSendMessage("");
            if (m_pSendMsgDlg && m_pSendMsgDlg->GetSafeHwnd()) m_pSendMsgDlg->SetMessageText(text);
        };
    }
    m_pRecvMsgDlg = std::make_unique<CRecvMsgDlg>(this);
    if (m_pRecvMsgDlg->Create(265, this)) m_pRecvMsgDlg->LoadMsgLog();
    m_pDeviceInfoDlg = std::make_unique<CDeviceInfoDlg>(this);
    m_pDeviceInfoDlg->Create(184, this);
}

CSentMsgDlg* CMainFrame::GetSentMsgDlg() {
    MakeMsgRecordDialogs();
    return m_pSentMsgDlg.get();
}

CRecvMsgDlg* CMainFrame::GetRecvMsgDlg() {
    MakeMsgRecordDialogs();
    return m_pRecvMsgDlg.get();
}

CDeviceInfoDlg* CMainFrame::GetDeviceInfoDlg() {
    MakeMsgRecordDialogs();
    return m_pDeviceInfoDlg.get();
}

// Windows are destroyed while their objects still exist, and only then are the objects freed. The
// message host goes last, so it is still registered while the windows close.
void CMainFrame::DestroyMsgDialogs() {
    KillTimer(TIMER_COMMAND_WAIT);
    // The lists write their files as their windows go.
    if (m_pPhotoDlg && m_pPhotoDlg->GetSafeHwnd()) m_pPhotoDlg->ClearPhoto();
    for (CWnd* dlg : std::initializer_list<CWnd*> {m_pSendMsgDlg.get(), m_pSentMsgDlg.get(), m_pRecvMsgDlg.get(),
                                                   m_pMsgCenter.get(), m_pDeviceInfoDlg.get(), m_pPhotoDlg.get()})
        if (dlg && dlg->GetSafeHwnd()) dlg->DestroyWindow();
    m_pSentMsgDlg.reset();
    m_pRecvMsgDlg.reset();
    m_pMsgCenter.reset();
    m_pDeviceInfoDlg.reset();
    m_pPhotoDlg.reset();
    m_pSendMsgDlg.reset();
    // The global host is cleared only if it is still this frame's, so another one registered
    // meanwhile is left in place.
    if (CMessageHost::Get() == m_pMessageHost.get()) CMessageHost::Set(nullptr);
    m_pMessageHost.reset();
}

// Returns TRUE only for an explicit yes. MB_DEFBUTTON2 makes "no" the default button, so a stray
// Enter refuses. A code that is not in the table is shown with a general caption.
BOOL CMainFrame::ConfirmRemoteCommand(const std::string& plate, BYTE code) {
    const RemoteCommand* command = nullptr;
    for (const RemoteCommand& c : kRemoteCommands)
        if (c.code == code) command = &c;
    const std::string question = StrFormat("确定要对车辆 %s 执行“%s”吗？", plate.c_str(),
                                           command ? command->caption : "远程指令");
    return AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES ? TRUE : FALSE;
}

// FALSE covers an empty plate, a refusal by the user and a failed send. TRUE means only that the
// command went out; the vehicle's answer comes later.
BOOL CMainFrame::SendRemoteCommand(const std::string& plate, BYTE code) {
    if (plate.empty()) return FALSE;
    // A lock or a fuel cut acts on a vehicle that may be moving: never on a slip of
    // the mouse or of the Enter key.
    if (code != CAntiTheftSocket::kQuery && !ConfirmRemoteCommand(plate, code)) return FALSE;
    auto* socket = new CAntiTheftSocket(TRUE);
    if (!socket->SendCommand(plate, code)) {
        // A failed send leaves the socket with this method, which deletes it. After a successful
        // send no pointer is kept here.
        delete socket;
        return FALSE;
    }
    SetPaneText(0, StrFormat("已发送指令，车牌:%s，等待返回结果...", plate.c_str()));
    return TRUE;
}

void CMainFrame::OnRemoteCommand(UINT nID) {
    const RemoteCommand* command = FindRemoteCommand(nID);
    if (!command) return;
    // The tree command acts on the vehicle of the current view, whereas the menu command has no
    // vehicle yet and asks for one through the plate chooser.
    if (nID == command->treeCommand) {
        SendRemoteCommand(StripTitleCount(m_strCurCarView), command->code);
        return;
    }
    PlateChooserDlg dlg(command->caption, this);
    if (dlg.DoModal() != IDOK) return;
    if (dlg.m_strPlate.empty()) {
        AfxMessageBox("没有找到您选择的车辆，请确认后重试！", MB_OK);
        return;
    }
    SendRemoteCommand(dlg.m_strPlate, command->code);
}

void CMainFrame::OnUpdateRemoteCommand(CCmdUI* pCmdUI) {
    const RemoteCommand* command = FindRemoteCommand(pCmdUI->m_nID);
    BOOL enable = command && m_rights.*(command->right);
    // The menu command also needs the car list to be ready, because it chooses from it. The tree
    // command depends on the right alone.
    if (command && pCmdUI->m_nID == command->menuCommand && !g_bCarListReady) enable = FALSE;
    pCmdUI->Enable(enable);
}

void CMainFrame::OnMsgCenter() {
    if (!m_pMsgCenter) {
        m_pMsgCenter = std::make_unique<CMsgCenterDlg>(this);
        if (!m_pMsgCenter->Create(233, this)) {
            // Dropping the failed dialog lets the next call try to create it again.
            m_pMsgCenter.reset();
            return;
        }
    }
    m_pMsgCenter->CenterWindow();
    m_pMsgCenter->ShowWindow(SW_SHOW);
}

// Brings up the message centre before adding the text, so the dialog exists by then. Clearing the
// pane removes the waiting text that SendRemoteCommand put there.
void CMainFrame::AddAntiTheftMessage(const std::string& text) {
    OnMsgCenter();
    if (m_pMsgCenter) m_pMsgCenter->AddMessage(text);
    SetPaneText(0, "");
}

void CMainFrame::AddSentMsgRecord(const std::string& record) {
    MakeMsgRecordDialogs();
    if (!m_pSentMsgDlg || !m_pSentMsgDlg->GetSafeHwnd()) return;
    m_pSentMsgDlg->AddSentRecord(record);
}

void CMainFrame::AddRecvMsgRecord(const std::string& record) {
    MakeMsgRecordDialogs();
    if (!m_pRecvMsgDlg || !m_pRecvMsgDlg->GetSafeHwnd()) return;
    m_pRecvMsgDlg->AddRecord(record);
}

void CMainFrame::SetMsgAnswered(const std::string& answerTime, const std::string& messageId) {
    MakeMsgRecordDialogs();
    // The link calls this on the interface thread, in its queue's order.
    if (m_pSentMsgDlg && m_pSentMsgDlg->GetSafeHwnd()) m_pSentMsgDlg->SetAnswered(answerTime, messageId);
}

void CMainFrame::AddDriverMessage(const std::string& plate, const std::string& date, const std::string& time,
                                  int kind, const std::string& text) {
    AddRecvMsgRecord(CMsgRecord::Received(kind, plate, date, time, text));
}

void CMainFrame::OnShowSentMsgs() {
    MakeMsgRecordDialogs();
    if (!m_pSentMsgDlg || !m_pSentMsgDlg->GetSafeHwnd()) return;
    // Centres the list only when it was hidden; a list already on screen keeps its position and is
    // just activated.
    if (!m_bSentMsgShown) {
        m_pSentMsgDlg->CenterWindow();
        m_pSentMsgDlg->ShowWindow(SW_SHOW);
        m_bSentMsgShown = 1;
    }
    m_pSentMsgDlg->SetActiveWindow();
}

void CMainFrame::OnUpdateShowSentMsgs(CCmdUI* pCmdUI) {
    pCmdUI->Enable(g_bCarListReady && m_rights.SendMessage ? TRUE : FALSE);
}

void CMainFrame::OnShowRecvMsgs() {
    MakeMsgRecordDialogs();
    if (!m_pRecvMsgDlg || !m_pRecvMsgDlg->GetSafeHwnd()) return;
    m_pRecvMsgDlg->CenterWindow();
    m_pRecvMsgDlg->ShowWindow(SW_SHOW);
    m_pRecvMsgDlg->SetActiveWindow();
}

void CMainFrame::OnPhoneSms() {
    CPhoneSmsDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnUpdatePhoneSms(CCmdUI* pCmdUI) { pCmdUI->Enable(g_bCarListReady && m_rights.MSG_PRIV_SEND ? TRUE : FALSE); }

// Only sends the request. The connection is opened before the id is looked up, so a plate without
// an id must close it again.
void CMainFrame::OnDeviceInfo() {
    const std::string plate = StripTitleCount(m_strCurCarView);
    if (!m_pMessageHost) return;
    if (!m_requestSocket.ConnectServer()) return;
    const std::string vehicleId = m_pMessageHost->VehicleIdOfPlate(plate);
    if (vehicleId.empty()) {
        m_requestSocket.Close();
        return;
    }
    m_requestSocket.SendRequest(vehicleId, plate);
}

// Joins the reply held by m_requestSocket with the car table's entry for the request's subject.
// Nothing is shown if that vehicle has left the table.
void CMainFrame::ShowDeviceInfo() {
    MakeMsgRecordDialogs();
    if (!m_pDeviceInfoDlg || !m_pDeviceInfoDlg->GetSafeHwnd()) return;
    std::string reply = m_requestSocket.GetReplyText();
    // Without the PhoneInfo right the reply is redacted before it becomes part of the text.
    if (!m_rights.PhoneInfo) reply = CDeviceInfoDlg::RedactPhoneInfo(reply);
    std::string text;
    {
        // The car entry is read only while the table is locked. The finished text is a copy, so
        // the lock is released before the dialog is touched.
        CCarTableLock lock(m_SocketManager);
        auto it = m_SocketManager.m_mapCarList.find(m_requestSocket.m_strLastSubject);
        if (it == m_SocketManager.m_mapCarList.end() || !it->second) return;
        const CCarInfo& car = *it->second;
        std::string date, time;
        const std::string& d = car.m_strGpsDate;
        // "20240315" becomes "2024年03月15日"; a date of another length leaves the field empty.
        if (d.size() == 8) date = d.substr(0, 4) + "年" + d.substr(4, 2) + "月" + d.substr(6, 2) + "日";
        // The link keeps the time as "HH:MM:SS"; six digits are taken too.
        std::string t;
        for (char c : car.m_strGpsTime)
            if (c != ':') t += c;
        // "08:05:09" loses its colons to become "080509" and is shown as "08点05分09秒". Any other
        // length leaves the time empty.
        if (t.size() == 6) time = t.substr(0, 2) + "点" + t.substr(2, 2) + "分" + t.substr(4, 2) + "秒";
        text = "车牌号码：" + car.m_strPlate + "\r\n" + "设备编号：" + car.m_strCarID + "\r\n" + "   状态：" +
               car.m_strStateText + "\r\n" + "   时间：" + date + time + "\r\n" + "   经度：" + car.m_strLngText +
               "\r\n" + "   纬度：" + car.m_strLatText + "\r\n" + "地理位置：" + "\r\n" + reply;
    }
    m_pDeviceInfoDlg->SetInfoText(text);
    m_pDeviceInfoDlg->CenterWindow();
    m_pDeviceInfoDlg->ShowWindow(SW_SHOW);
}

void CMainFrame::ShowVehiclePhoto(const std::string& url, const std::string& plate, const std::string& time) {
    if (!m_pPhotoDlg) {
        m_pPhotoDlg = std::make_unique<CVehiclePhotoDlg>(this);
        if (!m_pPhotoDlg->Create(288, this)) {
            m_pPhotoDlg.reset();
            return;
        }
    }
    m_pPhotoDlg->ShowWindow(SW_SHOW);
    m_pPhotoDlg->ShowPhoto(url, plate, time);
}

// Type "1" or an empty setting uses the dialog, "0" uses the web page, and other values do
// nothing. The dialog expects the vehicle as SelectCar takes it, the page expects vehicle ids, so
// the caller must pass the form that fits the type.
void CMainFrame::ShowSendMessage(const std::string& vehicle) {
    const std::string type = SendMsgType();
    if (type == "1" || type.empty()) {
        if (!m_pSendMsgDlg) {
            m_pSendMsgDlg = std::make_unique<CSendGRPSMsgDlg>(this);
            if (!m_pSendMsgDlg->Create(229, this)) {
                m_pSendMsgDlg.reset();
                return;
            }
            m_pSendMsgDlg->CenterWindow();
        } else {
            // The dialog is kept between uses, so the last message is cleared before the new
            // vehicle is selected.
            m_pSendMsgDlg->ClearForNewMessage();
        }
        m_pSendMsgDlg->SelectCar(vehicle);
        m_pSendMsgDlg->ShowWindow(SW_SHOW);
        m_pSendMsgDlg->SetActiveWindow();
        return;
    }
    if (type != "0") return;
    const char* title = "发送消息";
    // Set before the page opens, so that the vehicle is already waiting for the new view.
    if (!vehicle.empty()) CGprsMsgHtmlView::SetPendingVehicle(vehicle);
    int* open = ViewFlag(title);
    if (open && *open) {
        // The page logs in for one vehicle: it opens again for another, or closes.
        if (CFrameWnd* child = FindFrameByTitle(title)) child->SendMessage(WM_CLOSE);
        *open = 0;
        // With no vehicle given, an open page is simply closed, so the plain command works as a
        // toggle. Taking the pending vehicle empties it for the next opening.
        if (vehicle.empty()) {
            CGprsMsgHtmlView::TakePendingVehicle();
            return;
        }
    }
    OpenView(title, FALSE);
}

void CMainFrame::OnSendMsgToCar(UINT) {
    const std::string plate = StripTitleCount(m_strCurCarView);
    const std::string vehicleId = m_pMessageHost ? m_pMessageHost->VehicleIdOfPlate(plate) : std::string();
    if (vehicleId.empty()) return;
    const std::string type = SendMsgType();
    // The dialog gets the current view's title as it stands, the web page the vehicle id.
    ShowSendMessage(type == "1" || type.empty() ? m_strCurCarView : vehicleId);
}

std::string CMainFrame::SendMsgType() {
    // Read at each use: the platform may switch to its web page while Orvek runs.
    COrvekApp* app = COrvekApp::GetApp();
    return app ? GetPrivateProfileStdString("SvrFlag", "SendMsgType", "", app->GetConfigPath()) : "";
}

// The web page takes the whole list of ids at once. The dialog gets the first plate through
// ShowSendMessage and the others by ticks in its tree.
void CMainFrame::ShowSendMessageToPlates(const std::vector<std::string>& plates) {
    if (plates.empty()) return;
    if (SendMsgType() == "0") {
        ShowSendMessage(m_pMessageHost ? m_pMessageHost->VehicleIdList(plates) : std::string());
        return;
    }
    ShowSendMessage(plates[0]);
    CVehicleCheckTree* tree = m_pSendMsgDlg ? m_pSendMsgDlg->GetTree() : nullptr;
    if (!tree) return;
    // Starts at 1 because the first plate has already been selected; plates that the tree does not
    // hold are skipped.
    for (std::size_t i = 1; i < plates.size(); ++i) {
        auto it = tree->GetVehicles().find(plates[i]);
        if (it != tree->GetVehicles().end()) tree->ToggleItemCheck(it->second);
    }
}

void CMainFrame::OnSendMessageCmd() { ShowSendMessage(""); }
