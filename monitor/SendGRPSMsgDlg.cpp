/*
 * Sends one text to the ticked vehicles and shows how the sending goes. OnSend turns ticked plates
 * into ids, splits them into frames and gives each frame a new CGprsMsgSocket held in m_sockets.
 * The sockets report through two messages: OnGprsStatus shows the text and passes on the record,
 * OnGprsDone closes and erases the socket. The check boxes steer m_nTypeCode, which goes into each
 * frame. Presets live in the list box while a dialog is open and in SharedPresets between dialogs,
 * copied in by OnInitDialog and back by OnDestroy.
 */
#include "SendGRPSMsgDlg.h"

#include "ClientMessages.h"
#include "CommandFrame.h"
#include "GbkText.h"
#include "GprsMsgSocket.h"
#include "ImageList.h"
#include "ListBox.h"
#include "Log.h"
#include "MessageHost.h"
#include "SocketManager.h"
#include "VehicleCheckTree.h"

#include <algorithm>

namespace {
constexpr UINT IDC_MSG_TEXT = 1288;
constexpr UINT IDC_PRESETS = 1287;
constexpr UINT IDC_ADD_PRESET = 1282;
constexpr UINT IDC_DELETE_PRESET = 1283;
constexpr UINT IDC_VOICE = 1338;
constexpr UINT IDC_STORED = 1339;
constexpr UINT IDC_REPLY = 1340;
constexpr UINT IDC_TREE = 1332;
constexpr UINT IDC_STATUS = 1304;
constexpr UINT IDC_SEND = 1289;
constexpr UINT IDC_SENT_LIST = 1290;
constexpr UINT ID_SHOW_SENT_MSGS = 33030;
constexpr UINT_PTR TIMER_CLEAR_STATUS = 1;
}  // namespace

BEGIN_MESSAGE_MAP(CSendGRPSMsgDlg, CDialog)
    ON_BN_CLICKED(IDC_SEND, OnSend)
    ON_BN_CLICKED(IDC_SENT_LIST, OnSentList)
    ON_LBN_SELCHANGE(IDC_PRESETS, OnPresetChange)
    ON_BN_CLICKED(IDC_ADD_PRESET, OnAddPreset)
    ON_BN_CLICKED(IDC_DELETE_PRESET, OnDeletePreset)
    ON_BN_CLICKED(IDC_VOICE, OnVoiceOrReply)
    ON_BN_CLICKED(IDC_REPLY, OnVoiceOrReply)
    ON_BN_CLICKED(IDC_STORED, OnStored)
    ON_MESSAGE(WM_GPRSMSG_STATUS, OnGprsStatus)
    ON_MESSAGE(WM_GPRSMSG_SOCKET_DONE, OnGprsDone)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSendGRPSMsgDlg::CSendGRPSMsgDlg(CWnd* pParent) : CDialog(229, pParent) {}

CSendGRPSMsgDlg::~CSendGRPSMsgDlg() { m_sockets.clear(); }

const std::vector<std::string>& CSendGRPSMsgDlg::BuiltInPresets() {
    static const std::vector<std::string> presets {
        "下雨天路滑,请减速行驶,注意安全.",
        "下雪天路滑,请减速行驶,注意安全.",
        "迷雾天气,控制车速,安全第一.",
        "你好,请注意车速，安全第一.",
        "超速行驶,立即改速,确保安全.",
        "不听指令,强行超速,已被记录.",
        "警告:车速度太快请驾驶员注意!!",
        "再次警告: 你已超速,控制车速确保安全.",
        "注意:灾害性天气请驾驶员们一定注意安全行驶,确保乘客的安全.",
        "天雨路滑,请安全行使,如高速封闭地面道路结冰请停止发班.",
    };
    return presets;
}

std::vector<std::string>& CSendGRPSMsgDlg::SharedPresets() {
    static std::vector<std::string> presets;
    return presets;
}

void CSendGRPSMsgDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_VOICE, m_nVoice);
    DDX_Check(pDX, IDC_STORED, m_nStored);
    DDX_Check(pDX, IDC_REPLY, m_nReply);
}

BOOL CSendGRPSMsgDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The template's tree becomes the tick tree, in the same place.
    if (CWnd* old = GetDlgItem(IDC_TREE)) {
        RECT rc {};
        old->GetWindowRect(&rc);
        // Create takes the parent's client coordinates, while GetWindowRect gives screen ones.
        ScreenToClient(&rc);
        const DWORD style = old->GetStyle();
        // The old control goes first, so that only one child carries IDC_TREE.
        old->DestroyWindow();
        m_pTree = std::make_unique<CVehicleCheckTree>();
        // On failure the pointer is null again; FillTree, SelectCar and OnSend test it before use.
        if (!m_pTree->Create(style, rc, this, IDC_TREE)) m_pTree.reset();
    }
    m_pStateImages = std::make_unique<CImageList>();
    // A tree control does not own its state images, so the list is a member that outlives this
    // call.
    if (m_pStateImages->Create(262, 13, 1, 0x00FFFFFF) && m_pTree) m_pTree->SetImageList(m_pStateImages.get(), TVSIL_STATE);
    FillTree();
    m_sockets.clear();
    if (auto* presets = dynamic_cast<CListBox*>(GetDlgItem(IDC_PRESETS))) {
        for (const std::string& p : SharedPresets()) presets->AddString(p.c_str());
        // The built-in texts appear only when the run has no presets yet, or when the last list
        // saved was empty.
        if (presets->GetCount() == 0)
            for (const std::string& p : BuiltInPresets()) presets->AddString(p.c_str());
        presets->SetHorizontalExtent(500);
    }
    UpdateData(FALSE);
    return TRUE;
}

void CSendGRPSMsgDlg::FillTree() {
    // Filled once: later calls leave items and ticks as they are.
    if (!m_pTree || m_bTreeFilled) return;
    m_pTree->DeleteAllItems();
    m_pTree->Reset();
    m_pTree->InsertItem(TVIF_TEXT | TVIF_STATE, "车辆列表", 0, 0, CVehicleCheckTree::kUnticked, TVIS_STATEIMAGEMASK, 0,
                        TVI_ROOT, TVI_LAST);
    CMessageHost* host = CMessageHost::Get();
    if (CSocketManager* link = host ? host->GetMessageLink() : nullptr) m_pTree->FillFromVehicleTable(*link);
    m_bTreeFilled = TRUE;
}

void CSendGRPSMsgDlg::SelectCar(const std::string& plate) {
    FillTree();
    // With no "(" find gives npos and substr keeps the whole plate; "AB12(3)" becomes "AB12".
    m_strCurPlate = plate.substr(0, plate.find('('));
    if (m_pTree) m_pTree->CheckOnly(m_strCurPlate);
}

void CSendGRPSMsgDlg::SetMessageText(const std::string& text) { SetDlgItemText(IDC_MSG_TEXT, text.c_str()); }

void CSendGRPSMsgDlg::ClearForNewMessage() {
    SetDlgItemText(IDC_MSG_TEXT, "");
    SetDlgItemText(IDC_STATUS, "");
}

std::string CSendGRPSMsgDlg::GetStatusText() const {
    std::string text;
    GetDlgItemText(IDC_STATUS, text);
    return text;
}

void CSendGRPSMsgDlg::ShowStatus(const std::string& text, BOOL briefly) {
    SetDlgItemText(IDC_STATUS, text.c_str());
    // Stops the timer of an earlier hint, which would otherwise wipe this new text early.
    KillTimer(TIMER_CLEAR_STATUS);
    // A hint goes away by itself after a moment, without holding up the window.
    if (briefly) SetTimer(TIMER_CLEAR_STATUS, 1500);
}

void CSendGRPSMsgDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != TIMER_CLEAR_STATUS) return;
    // A window timer repeats until it is killed; one tick is enough.
    KillTimer(TIMER_CLEAR_STATUS);
    SetDlgItemText(IDC_STATUS, "");
}

BOOL CSendGRPSMsgDlg::ConnectSocket(CGprsMsgSocket* pSocket) {
    if (!pSocket) {
        CLog::LogString(0, "CSendGRPSMsgDlg::ConnectSocket pSocket is NULL");
        return FALSE;
    }
    CMessageHost* host = CMessageHost::Get();
    const BOOL ok = host ? pSocket->ConnectToServer(host->ServerHost(), host->ServerPort()) : FALSE;
    // The socket is told the outcome either way, and a missing host counts as a failed connection.
    pSocket->SetConnected(ok);
    return ok;
}

void CSendGRPSMsgDlg::OnSend() {
    UpdateData(TRUE);
    std::string text;
    GetDlgItemText(IDC_MSG_TEXT, text);
    if (text.empty()) {
        ShowStatus("发送内容不能为空!", TRUE);
        return;
    }
    // A "#" would move the fields of the record kept for this message.
    if (text.find('#') != std::string::npos) {
        ShowStatus("信息中不能包含#符!", TRUE);
        return;
    }
    m_arrCarIds.clear();
    CMessageHost* host = CMessageHost::Get();
    if (m_pTree && host)
        for (const auto& [plate, item] : m_pTree->GetChecked()) {
            const std::string id = host->VehicleIdOfPlate(plate);
            // A ticked plate for which the host gives no id is left out, and the rest still go.
            if (!id.empty()) m_arrCarIds.push_back(id);
        }
    if (m_arrCarIds.empty()) {
        ShowStatus("发送车辆不能为空!", TRUE);
        return;
    }
    // The server answers one frame a connection and ends it with its end marker, so
    // vehicles beyond what one frame names go in further frames on connections of
    // their own.
    const std::size_t perFrame = CCommandFrame::MaxTextMessageVehicles(text);
    // Read once, so every frame of this message carries the same login.
    const CCommandFrame::Login login = CCommandFrame::CurrentLogin();
    BOOL sent = TRUE;
    // With 25 vehicles and perFrame 10, from runs through 0, 10 and 20, and the parts hold 10, 10
    // and 5 ids. A frame that fails ends the loop.
    for (std::size_t from = 0; sent && from < m_arrCarIds.size(); from += perFrame) {
        const auto first = m_arrCarIds.begin() + static_cast<std::ptrdiff_t>(from);
        const std::vector<std::string> part(first, first + static_cast<std::ptrdiff_t>(
                                                               std::min(perFrame, m_arrCarIds.size() - from)));
        auto socket = std::make_unique<CGprsMsgSocket>(this);
        if (!ConnectSocket(socket.get())) {
            // This socket was not stored yet and dies with its unique_ptr; frames already sent
            // keep their connections.
            ShowStatus("无法连接到通信服务器，请检查！", FALSE);
            return;
        }
        CGprsMsgSocket* s = socket.get();
        // Moved into the map before sending, so that status messages find their socket; s stays
        // valid because the move changes the owner, not the object.
        m_sockets[s] = std::move(socket);
        s->m_strMsgText = gbk::Left(text, CCommandFrame::kMaxText);
        sent = s->SendFrame(CCommandFrame::TextMessage(login, part, m_nTypeCode, text));
        if (!sent) m_sockets.erase(s);
    }
    ShowStatus(sent ? "正在发送..." : "信息发送失败!", FALSE);
}

LRESULT CSendGRPSMsgDlg::OnGprsStatus(WPARAM wParam, LPARAM) {
    auto* s = reinterpret_cast<CGprsMsgSocket*>(wParam);
    // Only sockets still in the map are touched, as a message can arrive after its socket was
    // erased.
    if (!m_sockets.count(s)) return 0;
    CMessageHost* host = CMessageHost::Get();
    // Without a main window, or with no record, only the status line changes.
    if (host && host->GetMainWnd() && !s->m_strRecord.empty()) host->AddSentMsgRecord(s->m_strRecord);
    SetDlgItemText(IDC_STATUS, s->m_strStatusText.c_str());
    return 0;
}

LRESULT CSendGRPSMsgDlg::OnGprsDone(WPARAM wParam, LPARAM) {
    auto* s = reinterpret_cast<CGprsMsgSocket*>(wParam);
    auto it = m_sockets.find(s);
    if (it == m_sockets.end()) return 0;
    s->Close();
    // Destroys the socket, so s must not be used past this point.
    m_sockets.erase(it);
    return 0;
}

void CSendGRPSMsgDlg::OnSentList() {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, ID_SHOW_SENT_MSGS, 0);
}

void CSendGRPSMsgDlg::OnPresetChange() {
    auto* presets = dynamic_cast<CListBox*>(GetDlgItem(IDC_PRESETS));
    if (!presets || presets->GetCurSel() < 0) return;
    std::string text;
    presets->GetText(presets->GetCurSel(), text);
    SetDlgItemText(IDC_MSG_TEXT, text.c_str());
}

void CSendGRPSMsgDlg::OnAddPreset() {
    auto* presets = dynamic_cast<CListBox*>(GetDlgItem(IDC_PRESETS));
    std::string text;
    GetDlgItemText(IDC_MSG_TEXT, text);
    if (!presets || text.empty()) return;
    // The search covers the whole list and ignores case: "slow down" in it blocks adding "slow",
    // but not "slow down now".
    if (presets->FindString(-1, text.c_str()) != LB_ERR) return;  // a preset begins with it already
    presets->AddString(text.c_str());
}

void CSendGRPSMsgDlg::OnDeletePreset() {
    auto* presets = dynamic_cast<CListBox*>(GetDlgItem(IDC_PRESETS));
    if (!presets || presets->GetCurSel() < 0) return;
    std::string text;
    presets->GetText(presets->GetCurSel(), text);
    // Built-in presets are told by their text alone, so a row equal to one of them stays.
    for (const std::string& p : BuiltInPresets())
        if (p == text) return;
    presets->DeleteString(static_cast<UINT>(presets->GetCurSel()));
}

void CSendGRPSMsgDlg::OnVoiceOrReply() {
    UpdateData(TRUE);
    // Stored cannot be combined with voice or reply; OnStored clears those two in turn.
    m_nStored = 0;
    // Voice and reply together give 8, voice alone 7, reply alone 5, neither 0. The initial 7
    // matches the voice box, which starts ticked.
    m_nTypeCode = m_nVoice && m_nReply ? 8 : m_nVoice ? 7 : m_nReply ? 5 : 0;
    UpdateData(FALSE);
}

void CSendGRPSMsgDlg::OnStored() {
    UpdateData(TRUE);
    m_nVoice = m_nReply = 0;
    m_nTypeCode = m_nStored ? 6 : 0;
    UpdateData(FALSE);
}

void CSendGRPSMsgDlg::OnDestroy() {
    if (auto* presets = dynamic_cast<CListBox*>(GetDlgItem(IDC_PRESETS))) {
        std::vector<std::string>& shared = SharedPresets();
        // The whole run's presets are replaced by this list, so the dialog destroyed last decides.
        // The child controls still exist during WM_DESTROY, which is what allows reading them
        // here.
        shared.clear();
        for (int i = 0; i < presets->GetCount(); ++i) {
            std::string text;
            presets->GetText(i, text);
            shared.push_back(text);
        }
    }
    KillTimer(TIMER_CLEAR_STATUS);
    m_sockets.clear();
    CDialog::OnDestroy();
}
