/*
 * Collects phone numbers and a short text, turns them into one frame and sends it over a
 * connection opened for that send alone. OnInitDialog fills the plate list and m_mapPlatePhone
 * from the vehicle table, and picking a plate puts its number into the numbers field. OnOK runs
 * the send in order: UpdateData, SplitNumbers, BuildFrame, connect, SendFrame. BuildFrame reads
 * m_arrNumbers, not the typed text, so SplitNumbers must have filled it first.
 */
#include "PhoneSmsDlg.h"

#include "ComboBox.h"
#include "CommandFrame.h"
#include "GbkText.h"
#include "MessageHost.h"
#include "SocketManager.h"

namespace {
constexpr UINT IDC_SMS_PLATE = 1272;
constexpr UINT IDC_SMS_NUMBERS = 1273;
constexpr UINT IDC_SMS_TEXT = 1274;
}  // namespace

BEGIN_MESSAGE_MAP(CPhoneSmsDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_SMS_PLATE, OnPlateChange)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPhoneSmsDlg::CPhoneSmsDlg(CWnd* pParent) : CDialog(193, pParent) {}

CPhoneSmsDlg::~CPhoneSmsDlg() { m_socket.Close(); }

int CPhoneSmsDlg::Ask(const std::string& text, const std::string& caption, UINT type) {
    return MessageBox(text.c_str(), caption.c_str(), type);
}

void CPhoneSmsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SMS_NUMBERS, m_strNumbers);
    DDX_CBString(pDX, IDC_SMS_PLATE, m_strPlate);
    DDX_Text(pDX, IDC_SMS_TEXT, m_strMessage);
    // Has to follow the exchange of the same field. A text over the limit makes UpdateData return
    // FALSE, which ends OnOK with the dialog still open.
    DDV_MaxCharacters(pDX, m_strMessage, kMaxText);
}

BOOL CPhoneSmsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_arrNumbers.clear();
    CMessageHost* host = CMessageHost::Get();
    CSocketManager* link = host ? host->GetMessageLink() : nullptr;
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_SMS_PLATE));
    if (link && combo) {
        // Held for the whole walk, since the loop reads the car objects in place. If two cars
        // share a plate, the list shows it twice but the map keeps the later car's number.
        CCarTableLock lock(*link);
        for (const auto& [id, car] : link->m_mapCarList) {
            if (!car) continue;
            combo->AddString(car->m_strPlate.c_str());
            m_mapPlatePhone[car->m_strPlate] = car->m_strSim;
        }
    }
    return TRUE;
}

void CPhoneSmsDlg::OnPlateChange() {
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_SMS_PLATE));
    if (!combo || combo->GetCurSel() < 0) return;
    std::string plate;
    combo->GetLBText(combo->GetCurSel(), plate);
    auto it = m_mapPlatePhone.find(plate);
    // Replaces whatever numbers were typed before.
    SetDlgItemText(IDC_SMS_NUMBERS, it == m_mapPlatePhone.end() ? "" : it->second.c_str());
}

std::vector<std::string> CPhoneSmsDlg::SplitNumbers(const std::string& text) {
    std::vector<std::string> numbers;
    for (std::string line : gbk::Split(text, '\n')) {
        line = gbk::Trim(line);
        if (!line.empty()) numbers.push_back(line);
    }
    return numbers;
}

std::vector<BYTE> CPhoneSmsDlg::BuildFrame(std::string* error) const {
    return CCommandFrame::PhoneText(CCommandFrame::CurrentLogin(), m_arrNumbers, m_strMessage, error);
}

BOOL CPhoneSmsDlg::SendFrame(const std::vector<BYTE>& frame) {
    if (frame.empty()) return FALSE;
    // A partial send counts as a failure.
    return m_socket.Send(frame.data(), static_cast<int>(frame.size())) == static_cast<int>(frame.size());
}

void CPhoneSmsDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    m_strNumbers = gbk::Trim(m_strNumbers);
    m_arrNumbers = SplitNumbers(m_strNumbers);
    if (m_arrNumbers.empty()) {
        Ask("请输入手机号码!", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    while (!m_strMessage.empty() && m_strMessage.back() == ' ') m_strMessage.pop_back();
    std::string error;
    const std::vector<BYTE> frame = BuildFrame(&error);
    if (frame.empty()) {  // the typed numbers and text stay for a correction
        Ask(error, "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    CMessageHost* host = CMessageHost::Get();
    // Drops any socket left open, so that Create starts afresh.
    m_socket.Close();
    const BOOL connected = host && m_socket.Create() &&
                           m_socket.ConnectAndWait(host->ServerHost().c_str(), host->PhoneTextPort(), 10000);
    const BOOL sent = connected && SendFrame(frame);
    // Closed before the failure box opens, so the connection is not held while the user reads it.
    m_socket.Close();
    if (!sent) Ask("发送失败！请检查网络配置后重试！", "提示", MB_OK);
    EndDialog(sent ? IDOK : IDCANCEL);
}

BOOL CPhoneSmsDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        CWnd* focus = GetFocus();
        if (focus && focus->GetWindowText() == "发送") {
            if (Ask("确定发送内容到以上手机上吗？", "提示", MB_YESNO | MB_ICONQUESTION) == IDYES) OnOK();
            // Enter is consumed after either answer; otherwise the base class would handle the
            // same key again.
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CPhoneSmsDlg::OnDestroy() {
    m_socket.Close();
    CDialog::OnDestroy();
}
