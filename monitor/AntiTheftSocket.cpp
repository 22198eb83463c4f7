/*
 * Carries one anti-theft command to the server and reports what came of it. SendCommand notes
 * plate, code and time, connects, sends the frame and arms a deadline; from then on OnReceive,
 * OnClose or OnDeadline drives the exchange to its end. They share m_bAnswered: once a reply or
 * its refusal was reported, a close or a timeout adds no second message.
 */
#include "AntiTheftSocket.h"

#include "CommandFrame.h"
#include "GbkText.h"
#include "Log.h"
#include "MessageHost.h"
#include "WinApp.h"

CAntiTheftSocket::CAntiTheftSocket(BOOL deleteOnClose) : m_bDeleteOnClose(deleteOnClose) {}

CAntiTheftSocket::~CAntiTheftSocket() { Close(); }

void CAntiTheftSocket::ShowError(const std::string& text) { AfxMessageBox(text.c_str(), MB_OK | MB_ICONERROR); }

std::string CAntiTheftSocket::CommandText(BYTE code) {
    switch (code) {
    case kQuery: return "发送指令:查询防盗器状态\r\n";
    case kLock: return "发送指令:上锁指令\r\n";
    case kUnlock: return "发送指令:解锁指令\r\n";
    case kCutFuel: return "发送指令:断油指令\r\n";
    default: return {};
    }
}

// m_sendTime is taken when SendCommand is called, so a late result still shows when the command
// was given, not when the answer came.
std::string CAntiTheftSocket::ResultText(const std::string& result) const {
    return CommandText(m_byCode) +
           StrFormat("发送时间:%02d:%02d:%02d\r\n", m_sendTime.tm_hour, m_sendTime.tm_min, m_sendTime.tm_sec) +
           "车辆牌照：" + m_strPlate + "\r\n" + "返回结果：" + result;
}

BOOL CAntiTheftSocket::ReplyResult(const CReplyFrameReader& reply, std::string& result) {
    if (reply.GetState() != CReplyFrameReader::Complete) return FALSE;
    const std::string payload = reply.Payload();
    if (reply.Code() == 0x13) {
        // Cuts at the first zero byte; without one, find gives npos and substr keeps the whole
        // payload.
        result = payload.substr(0, payload.find('\0'));
        return TRUE;
    }
    if (reply.Code() == 0x10) {  // a status byte, then the text
        // A payload of the status byte alone gives an empty result, which still counts as a reply.
        const std::string text = payload.size() > 1 ? payload.substr(1) : std::string();
        result = text.substr(0, text.find('\0'));
        return TRUE;
    }
    return FALSE;
}

BOOL CAntiTheftSocket::SendCommand(const std::string& plate, BYTE code) {
    CMessageHost* host = CMessageHost::Get();
    if (!host || !host->GetMainWnd()) return FALSE;
    m_strPlate = plate;
    m_byCode = code;
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &m_sendTime);
    const std::string vehicleId = host->VehicleIdOfPlate(plate);
    if (vehicleId.empty()) {
        // An empty vehicle ID would reach no terminal and get no answer.
        ShowError("没有找到车辆\"" + plate + "\"，指令未发送！");
        return FALSE;
    }
    if (!ConnectToServer(host->ServerHost(), host->ServerPort())) {
        Close();
        ShowError("无法连接到通信服务器，请检查！");
        return FALSE;
    }
    if (!SendWhole(CCommandFrame::AntiTheft(CCommandFrame::CurrentLogin(), vehicleId, code))) {
        Close();
        ShowError("无法连接到通信服务器，请检查！");
        return FALSE;
    }
    ArmDeadline(ReplyTimeout());
    return TRUE;
}

void CAntiTheftSocket::Report(const std::string& result) {
    CMessageHost* host = CMessageHost::Get();
    if (host && host->GetMainWnd()) host->AddAntiTheftMessage(ResultText(result));
}

// May delete the object, so a caller must return without touching a member afterwards.
void CAntiTheftSocket::Finish() {
    DisarmDeadline();
    Close();
    if (m_bDeleteOnClose) delete this;
}

void CAntiTheftSocket::OnReceive(int nErrorCode) {
    if (nErrorCode != 0) return;
    BYTE buffer[CReplyFrameReader::kBufferSize];
    const int want = m_reader.Want();
    const int n = Receive(buffer, want);
    if (n <= 0) return;  // would block, or the close that follows tells the rest
    const CReplyFrameReader::State state = m_reader.Feed(buffer, n);
    if (state == CReplyFrameReader::Incomplete) return;
    if (state == CReplyFrameReader::Refused) {
        // Bytes 2 and 3 are joined high byte first: 01 2C is logged as 300.
        CLog::LogFormat(0, "CAntiTheftSocket: reply of %d bytes refused", (m_reader.Frame()[2] << 8) | m_reader.Frame()[3]);
        m_bAnswered = TRUE;
        Report("应答格式错误，无法确认执行结果");
        Finish();
        return;
    }
    std::string result;
    if (ReplyResult(m_reader, result)) {
        m_bAnswered = TRUE;
        // The server closes when it is done; one that does not is left after a while.
        ArmDeadline(ReplyTimeout());
        Report(result);
    }
    // Makes the reader ready for a further frame on the same connection. A complete frame with
    // another code ends here unreported, and the deadline armed before keeps running.
    m_reader.Reset();
}

void CAntiTheftSocket::OnClose(int) {
    if (!m_bAnswered) Report("连接已断开，未收到应答，执行结果未知");
    Finish();
}

void CAntiTheftSocket::OnDeadline() {
    if (!m_bAnswered) Report("等待应答超时，执行结果未知");
    Finish();
}
