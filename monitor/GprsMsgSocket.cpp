/*
 * Sends one message frame and turns the reply stream into records and status lines for the owner
 * window. Received bytes go through the scanner, whose events lead to HandleStatus or to EndWith.
 * A finished reply, a refused one, a closed connection and a timeout all end in EndWith, which
 * reports the end once.
 */
#include "GprsMsgSocket.h"

#include "ClientMessages.h"
#include "GbkText.h"
#include "Log.h"
#include "MessageHost.h"
#include "Messages.h"
#include "MsgRecord.h"
#include "Wnd.h"

CGprsMsgSocket::CGprsMsgSocket(CWnd* owner) : m_hOwner(owner ? owner->GetSafeHwnd() : nullptr) {}

CGprsMsgSocket::~CGprsMsgSocket() { Close(); }

std::string CGprsMsgSocket::BuildRecord(const std::string& plate, const std::string& text, const std::string& time,
                                        const std::string& status, const std::string& messageId) {
    // The three "#" before the message ID enclose two empty fields: A, hi, T, ok and 7 give
    // "1#A#hi#T#ok###7".
    return StrFormat("1#%s#%s#%s#%s###%s", CMsgRecord::Clean(plate).c_str(), CMsgRecord::Clean(text).c_str(),
                     time.c_str(), CMsgRecord::Clean(status).c_str(), CMsgRecord::Clean(messageId).c_str());
}

BOOL CGprsMsgSocket::SendFrame(const std::vector<BYTE>& frame) {
    if (!SendWhole(frame)) return FALSE;
    ArmDeadline(ReplyTimeout());
    return TRUE;
}

void CGprsMsgSocket::NotifyOwner(UINT message) {
    // SendMessage returns after the owner has handled the message, so the owner can read the
    // members before the next status overwrites them.
    if (m_hOwner && ::IsWindow(m_hOwner)) ::SendMessage(m_hOwner, message, reinterpret_cast<WPARAM>(this), 0);
}

void CGprsMsgSocket::HandleStatus(const CGprsReplyScanner::Event& e, const std::string& time) {
    std::string vehicleId, status;
    // Cleared first, so a status that cannot be split does not carry the plate of the vehicle
    // before it.
    m_strPlate.clear();
    if (CGprsReplyScanner::SplitStatus(e.field1, vehicleId, status)) {
        if (CMessageHost* host = CMessageHost::Get()) m_strPlate = host->PlateOfVehicleId(vehicleId);
    }
    m_strRecord = BuildRecord(m_strPlate, m_strMsgText, time, status, e.field2);
    m_strStatusText = StrFormat("%s车牌:%s %s", status.c_str(), m_strPlate.c_str(), time.c_str());
    NotifyOwner(WM_GPRSMSG_STATUS);
}

void CGprsMsgSocket::EndWith(const std::string& status) {
    if (m_bDone) return;
    // Set before the owner is told, so a nested call made during a notification returns at the
    // top.
    m_bDone = TRUE;
    m_bConnected = FALSE;
    DisarmDeadline();
    // An ending has no record of its own; the last vehicle's record would otherwise be read as
    // belonging to it.
    m_strRecord.clear();
    m_strPlate.clear();
    m_strStatusText = status;
    if (!status.empty()) NotifyOwner(WM_GPRSMSG_STATUS);
    NotifyOwner(WM_GPRSMSG_SOCKET_DONE);  // the owner may delete the socket here
}

void CGprsMsgSocket::OnReceive(int nErrorCode) {
    if (nErrorCode != 0 || m_bDone) return;
    BYTE buffer[1024];
    const int n = Receive(buffer, sizeof buffer);
    if (n <= 0) return;  // nothing is queued on an error
    const std::string time = CMsgRecord::Now();
    CMessageHost* host = CMessageHost::Get();
    if (!host || !host->GetMainWnd()) return;
    for (const CGprsReplyScanner::Event& e : m_scanner.Feed(buffer, static_cast<std::size_t>(n))) {
        switch (e.kind) {
        case CGprsReplyScanner::Event::Status:
            // Restarted per status, so the limit applies to the silence between replies and not to
            // the whole exchange.
            ArmDeadline(ReplyTimeout());
            HandleStatus(e, time);
            break;
        case CGprsReplyScanner::Event::Done:
            EndWith(std::string());
            // Leaves at once, since the owner may have deleted this object and the scanner with
            // it.
            return;
        case CGprsReplyScanner::Event::Refused:
            CLog::LogString(0, "CGprsMsgSocket: a reply larger than the queue was refused");
            Close();
            EndWith("信息回复格式错误，发送结果未知!");
            return;
        }
    }
}

void CGprsMsgSocket::OnClose(int) {
    Close();
    EndWith("连接已断开，未收到全部回复!");
}

void CGprsMsgSocket::OnDeadline() {
    // Closed before EndWith, after which no member may be touched.
    Close();
    EndWith("等待回复超时，发送结果未知!");
}
