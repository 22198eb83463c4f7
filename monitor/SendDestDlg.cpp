/*
 * Checks a typed destination and sends it to one vehicle over a connection of its own. OnOK reads
 * the controls, copies the point into a new CDestMsgSocket, stores it in m_sockets and starts it.
 * The socket's progress comes back as WM_DESTMSG_REPLY, whose handler shows its text and drops the
 * socket once the exchange is over. The map is the sole owner, so taking an entry out destroys
 * that connection.
 */
#include "SendDestDlg.h"

#include "ClientMessages.h"
#include "ComboBox.h"
#include "DestMsgSocket.h"
#include "GbkText.h"
#include "MessageHost.h"
#include "PlateCombo.h"

namespace {
constexpr UINT IDC_DEST_STATUS = 1305;
constexpr UINT IDC_DEST_TEXT = 1274;
constexpr UINT IDC_DEST_PLATE = 1295;
}  // namespace

BEGIN_MESSAGE_MAP(CSendDestDlg, CDialog)
    ON_MESSAGE(WM_DESTMSG_REPLY, OnDestMsgReply)
    ON_CBN_DROPDOWN(IDC_DEST_PLATE, OnPlateDropDown)
    ON_CBN_EDITUPDATE(IDC_DEST_PLATE, OnPlateEditUpdate)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSendDestDlg::CSendDestDlg(CWnd* pParent) : CDialog(231, pParent) {}

CSendDestDlg::~CSendDestDlg() { m_sockets.clear(); }

void CSendDestDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DEST_TEXT, m_strMsgText);
    DDX_CBString(pDX, IDC_DEST_PLATE, m_strPlate);
    // Each range check directly follows the exchange of its own field, since a failed check puts
    // the focus back on the control exchanged last.
    DDX_Text(pDX, 1296, m_nLngDegrees);
    DDV_MinMaxInt(pDX, m_nLngDegrees, 0, 180);
    DDX_Text(pDX, 1297, m_nLngMinutes);
    DDV_MinMaxInt(pDX, m_nLngMinutes, 0, 60);
    DDX_Text(pDX, 1299, m_nLatDegrees);
    DDV_MinMaxInt(pDX, m_nLatDegrees, 0, 180);
    DDX_Text(pDX, 1300, m_nLatMinutes);
    DDV_MinMaxInt(pDX, m_nLatMinutes, 0, 60);
    DDX_Text(pDX, 1298, m_dLngSeconds);
    DDV_MinMaxDouble(pDX, m_dLngSeconds, 0, 100);
    DDX_Text(pDX, 1301, m_dLatSeconds);
    DDV_MinMaxDouble(pDX, m_dLatSeconds, 0, 100);
}

void CSendDestDlg::ShowFor(const std::string& plate, const std::string& text, int lngDegrees, int lngMinutes,
                           float lngSeconds, int latDegrees, int latMinutes, float latSeconds) {
    m_strPlate = plate;
    m_strMsgText = text;
    m_nLngDegrees = lngDegrees;
    m_nLngMinutes = lngMinutes;
    m_dLngSeconds = lngSeconds;
    m_nLatDegrees = latDegrees;
    m_nLatMinutes = latMinutes;
    m_dLatSeconds = latSeconds;
    UpdateData(FALSE);
    ShowWindow(SW_SHOW);
}

std::string CSendDestDlg::GetStatusText() const {
    std::string text;
    GetDlgItemText(IDC_DEST_STATUS, text);
    return text;
}

void CSendDestDlg::OnOK() {
    // Fails when a number cannot be read or is out of range; nothing is sent then.
    if (!UpdateData(TRUE)) return;
    GetDlgItemText(IDC_DEST_PLATE, m_strPlate);
    GetDlgItemText(IDC_DEST_TEXT, m_strMsgText);
    m_strPlate = gbk::Trim(m_strPlate);
    if (m_strPlate.empty() || m_strMsgText.empty()) return;
    // A "#" would move the fields of the record kept for this message.
    if (m_strMsgText.find('#') != std::string::npos) {
        SetDlgItemText(IDC_DEST_STATUS, "信息中不能包含#符!");
        return;
    }
    CMessageHost* host = CMessageHost::Get();
    // Without a host the id is empty, and the send still goes ahead with the plate.
    const std::string vehicleId = host ? host->VehicleIdOfPlate(m_strPlate) : std::string();
    auto socket = std::make_unique<CDestMsgSocket>();
    CDestMsgSocket* s = socket.get();
    s->SetOwner(this);
    s->m_nLngDegrees = m_nLngDegrees;
    s->m_nLngMinutes = m_nLngMinutes;
    s->m_fLngSeconds = static_cast<float>(m_dLngSeconds);
    s->m_nLatDegrees = m_nLatDegrees;
    s->m_nLatMinutes = m_nLatMinutes;
    s->m_fLatSeconds = static_cast<float>(m_dLatSeconds);
    SetDlgItemText(IDC_DEST_STATUS, "正在发送...");
    // Stored before the send, so that a reply is matched even if it comes during SendDest.
    m_sockets[s] = std::move(socket);
    if (!s->SendDest(m_strPlate, vehicleId, m_strMsgText)) {
        // The text is read first, as erase destroys the socket s points to.
        SetDlgItemText(IDC_DEST_STATUS, s->m_strStatusText.c_str());
        m_sockets.erase(s);
    }
    // Puts the trimmed plate back into its box.
    UpdateData(FALSE);
}

LRESULT CSendDestDlg::OnDestMsgReply(WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<CDestMsgSocket*>(wParam);
    auto it = m_sockets.find(s);
    // A message may name a socket already erased, so the pointer serves only as a key until the
    // map confirms it.
    if (it == m_sockets.end()) return 0;
    SetDlgItemText(IDC_DEST_STATUS, s->m_strStatusText.c_str());
    // A non-zero lParam ends the exchange; other replies leave the connection open for further
    // ones.
    if (lParam) {
        s->Close();
        m_sockets.erase(it);
    }
    return 0;
}

void CSendDestDlg::OnPlateDropDown() {
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_DEST_PLATE))) CPlateCombo::Refill(*combo, m_strPlate);
}

void CSendDestDlg::OnPlateEditUpdate() {
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_DEST_PLATE))) CPlateCombo::OnEditUpdate(*combo, m_strPlate);
}

void CSendDestDlg::OnDestroy() {
    // Ends what is still in flight while the window it reports to exists.
    m_sockets.clear();
    CDialog::OnDestroy();
}
