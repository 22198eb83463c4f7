/*
 * Sends one destination frame and turns the server's replies into status texts, records and
 * notifications to the owner window. SendDest connects, sends and starts the deadline; OnReceive
 * collects a reply frame and acts on its code. m_bOpen tells a running exchange from a finished
 * one, and m_bEnded blocks later events once the final notification has begun. The owner may
 * delete the socket during that notification, so no member may be touched after it.
 */
#include "DestMsgSocket.h"

#include "ClientMessages.h"
#include "CommandFrame.h"
#include "GbkText.h"
#include "Log.h"
#include "MessageHost.h"
#include "Messages.h"
#include "MsgRecord.h"
#include "Wnd.h"

CDestMsgSocket::CDestMsgSocket() = default;

CDestMsgSocket::~CDestMsgSocket() { Close(); }

// Keeps the handle rather than the pointer, so Notify can ask IsWindow whether the owner still
// exists.
void CDestMsgSocket::SetOwner(CWnd* owner) { m_hOwner = owner ? owner->GetSafeHwnd() : nullptr; }

std::vector<BYTE> CDestMsgSocket::BuildFrame() const {
    CCommandFrame::Point p;
    p.lngDegrees = m_nLngDegrees;
    p.lngMinutes = m_nLngMinutes;
    p.lngSeconds = m_fLngSeconds;
    p.latDegrees = m_nLatDegrees;
    p.latMinutes = m_nLatMinutes;
    p.latSeconds = m_fLatSeconds;
    return CCommandFrame::Destination(CCommandFrame::CurrentLogin(), m_strVehicleId, p, m_strMsgText);
}

BOOL CDestMsgSocket::SendDest(const std::string& plate, const std::string& vehicleId, const std::string& text) {
    m_strPlate = plate;
    m_strVehicleId = vehicleId;
    m_strMsgText = text;
    CMessageHost* host = CMessageHost::Get();
    if (vehicleId.empty() || !host) {
        m_strStatusText = "没有找到车辆\"" + plate + "\"，未发送!";
        return FALSE;
    }
    if (!ConnectToServer(host->ServerHost(), host->ServerPort())) {
        Close();
        m_strStatusText = "无法连接到通信服务器，请检查！";
        return FALSE;
    }
    m_bOpen = TRUE;
    if (!SendWhole(BuildFrame())) {
        Close();
        m_bOpen = FALSE;
        m_strStatusText = "信息发送失败!";
        return FALSE;
    }
    // The deadline starts once the whole frame is out and covers the wait up to the first 0x10 or
    // 0x13 reply.
    ArmDeadline(ReplyTimeout());
    return TRUE;
}

void CDestMsgSocket::Notify(LPARAM final) {
    // Set before the message goes out: SendMessage runs the owner's handler before it returns, and
    // an event arriving meanwhile must find the exchange ended.
    if (final) m_bEnded = TRUE;
    if (m_hOwner && ::IsWindow(m_hOwner))
        ::SendMessage(m_hOwner, WM_DESTMSG_REPLY, reinterpret_cast<WPARAM>(this), final);
}

void CDestMsgSocket::EndWith(const std::string& status) {
    if (m_bEnded) return;
    DisarmDeadline();
    m_bOpen = FALSE;
    Close();
    m_strStatusText = status;
    Notify(1);  // the owner may delete the socket here
}

void CDestMsgSocket::OnReceive(int nErrorCode) {
    if (nErrorCode != 0 || m_bEnded) return;
    BYTE buffer[CReplyFrameReader::kBufferSize];
    const int n = Receive(buffer, m_reader.Want());
    if (n <= 0) return;
    const CReplyFrameReader::State state = m_reader.Feed(buffer, n);
    // A partial frame stays in the reader and the next OnReceive continues it.
    if (state == CReplyFrameReader::Incomplete) return;
    if (state == CReplyFrameReader::Refused) {
        CLog::LogString(0, "CDestMsgSocket: a reply larger than its buffer was refused");
        EndWith("目的地回复格式错误，发送结果未知!");
        return;
    }
    const BYTE code = m_reader.Code();
    const std::string payload = CMsgRecord::Clean(m_reader.PayloadText());
    // Code and payload are taken out first; the reset readies the reader for the next frame on the
    // same connection, such as 0x1C after 0x10.
    m_reader.Reset();
    CMessageHost* host = CMessageHost::Get();
    const std::string plate = CMsgRecord::Clean(m_strPlate);
    const std::string text = CMsgRecord::Clean(m_strMsgText);
    switch (code) {
    case 0x13: {
        m_strTime = CMsgRecord::Now();
        m_strRecord = "0#" + plate + "#" + text + "#" + m_strTime + "#" + payload;
        m_strStatusText = StrFormat("%s车牌:%s %s", payload.c_str(), m_strPlate.c_str(), m_strTime.c_str());
        if (host) host->AddSentMsgRecord(m_strRecord);
        DisarmDeadline();
        if (m_bOpen) {
            m_bOpen = FALSE;
            Close();
        }
        Notify(1);
        return;
    }
    case 0x10: {
        m_strTime = CMsgRecord::Now();
        m_strRecord.clear();
        if (!m_bHaveCar && host) {
            const std::string id = host->VehicleIdOfPlate(m_strPlate);
            // Degrees and minutes are packed as dddmm.mm: 116 degrees, 23 minutes, 30 seconds
            // gives 11623.5.
            const double lng = m_nLngDegrees * 100.0 + m_nLngMinutes + m_fLngSeconds / 60.0;
            const double lat = m_nLatDegrees * 100.0 + m_nLatMinutes + m_fLatSeconds / 60.0;
            m_bHaveCar = host->SetDestination(id, lng, lat);
        }
        // The last field stays empty here, because the driver's answer is appended to this same
        // record later.
        m_strRecord = "0#" + plate + "#" + text + "#" + m_strTime + "#";
        m_strStatusText = StrFormat("发送成功，等待驾驶员确认! 车牌:%s", m_strPlate.c_str());
        if (host) host->AddSentMsgRecord(m_strRecord + "发送成功，等待确认");
        // The driver may take long to answer: the dialog keeps the connection.
        DisarmDeadline();
        Notify(0);
        return;
    }
    case 0x1C:
    case 0x1D: {
        // Without a destination stored by an earlier 0x10 there is no flag to change, so the
        // answer is ignored.
        if (!m_bHaveCar) return;
        if (host) host->SetDestinationFlag(host->VehicleIdOfPlate(m_strPlate), code == 0x1C ? 1 : 0);
        m_strTime = CMsgRecord::Now();
        const std::string clock = CMsgRecord::NowClock();
        m_strStatusText = StrFormat("%s 车牌:%s %s", payload.c_str(), m_strPlate.c_str(), clock.c_str());
        m_strRecord += payload;
        if (host) host->AddSentMsgRecord(m_strRecord);
        m_bOpen = FALSE;
        Notify(1);
        return;
    }
    default: return;
    }
}

void CDestMsgSocket::OnClose(int) {
    // The exchange is already over or never began, so the owner gets no message.
    if (!m_bOpen) {
        Close();
        return;
    }
    EndWith(m_bHaveCar ? "连接已断开，未收到驾驶员确认!" : "连接已断开，未收到回复!");
}

void CDestMsgSocket::OnDeadline() { EndWith("等待回复超时，发送结果未知!"); }
