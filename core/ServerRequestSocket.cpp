/*
 * Sends one enciphered request over a non-blocking socket and handles the reply. A caller
 * connects, then calls SendRequest, which builds the frame and sends what the socket takes; OnSend
 * resumes with the rest. OnReceive shows an error reply, or notifies the window of an accepted
 * one. A connection attempt clears m_bIdle, and a reply, a receive error or a close sets it again;
 * while it is clear, ConnectServerTo asks before it drops the pending request.
 */
#include "ServerRequestSocket.h"

#include "ClientMessages.h"
#include "DesCipher.h"
#include "GbkText.h"
#include "Log.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "WinApp.h"

#include <algorithm>
#include <cstring>

int BuildRequestPacket(BYTE* buffer, const std::string& user, const std::string& password,
                       const std::string& subject) {
    std::memset(buffer, 0, 255);
    buffer[0] = 0xAA;
    buffer[1] = 0xBC;
    buffer[2] = 0x00;
    buffer[3] = 0x58;
    buffer[4] = 0x06;
    // Texts longer than 16 bytes are cut, and shorter ones stay filled up with the zeros set
    // above: user at 5 to 20, password at 21 to 36, subject at 72 to 87.
    std::memcpy(buffer + 5, user.data(), std::min<std::size_t>(user.size(), 16));
    std::memcpy(buffer + 21, password.data(), std::min<std::size_t>(password.size(), 16));
    std::memcpy(buffer + 72, subject.data(), std::min<std::size_t>(subject.size(), 16));
    CDesCipher des(CDesCipher::GetLinkKey());
    des.EncryptInPlace(buffer + 4, 88);
    return REQUEST_FRAME_SIZE;
}

CServerRequestSocket::CServerRequestSocket() { std::memset(m_byFrame, 0, sizeof m_byFrame); }

CServerRequestSocket::~CServerRequestSocket() { Close(); }

int CServerRequestSocket::ShowMessage(const std::string& text, UINT type) { return AfxMessageBox(text.c_str(), type); }

int CServerRequestSocket::ConnectServer() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return 0;
    return ConnectServerTo(app->m_strServerIP, app->m_nServerPort);
}

int CServerRequestSocket::ConnectServerTo(const std::string& address, UINT port) {
    if (!m_bIdle) {
        if (ShowMessage("上次请求还未收到回复，是否放弃等待发送新的请求?", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
        Close();
        m_bConnected = 0;
    }
    // The system picks the local port: a fixed one fails while an earlier request's
    // connection still waits out its close.
    if (!IsOpen() && !Create()) {
        CLog::LogString(0, "CServerRequestSocket::ConnectServer Create failed");
        m_bConnected = 0;
        return 0;
    }
    BOOL ok = Connect(address.c_str(), port);
    if (!ok && GetLastError() == WSAEWOULDBLOCK) ok = TRUE;  // completes in the background
    // Also 1 while the connection is still being made, so SendRequest may follow at once; its
    // frame then waits for OnSend.
    m_bConnected = ok ? 1 : 0;
    m_bIdle = 0;
    if (!ok) Close();
    return m_bConnected;
}

void CServerRequestSocket::SendRequest(const std::string& subject, const std::string& extra) {
    if (!m_bConnected) return;
    COrvekApp* app = COrvekApp::GetApp();
    BuildRequestPacket(m_byFrame, app ? app->m_strUserName : "", app ? app->m_strPassword : "", subject);
    m_nSent = 0;
    m_nToSend = REQUEST_FRAME_SIZE;
    m_strPendingSubject = subject;
    m_strPendingExtra = extra;
    SendRest();
}

void CServerRequestSocket::SendRest() {
    while (m_nSent < m_nToSend) {
        // May take only part of the frame: if 40 of the 92 bytes go and the next call would block,
        // m_nSent stays 40 and a later OnSend sends the other 52.
        int n = Send(m_byFrame + m_nSent, m_nToSend - m_nSent);
        if (n == SOCKET_ERROR) {
            int error = GetLastError();
            // Would block (or still connecting): OnSend carries on with the rest.
            if (error == WSAEWOULDBLOCK || error == WSAENOTCONN) return;
            std::string text = StrFormat("Server Socket failed to send: %d", error);
            // The state is reset before the box is shown, because a modal box runs its own message
            // loop and socket events can arrive meanwhile.
            Close();
            m_bConnected = 0;
            m_nSent = m_nToSend = 0;
            ShowMessage(text, MB_OK);
            return;
        }
        m_nSent += n;
    }
    // The pending subject and extra become the last ones only when the whole frame has been handed
    // to the socket.
    if (m_nToSend > 0) {
        m_strLastExtra = m_strPendingExtra;
        m_strLastSubject = m_strPendingSubject;
        m_nSent = m_nToSend = 0;
        std::memset(m_byFrame, 0, sizeof m_byFrame);
    }
}

void CServerRequestSocket::OnSend(int nErrorCode) {
    // The event can also come while no frame waits, for example once the connection is made;
    // m_nToSend is 0 then.
    if (nErrorCode == 0 && m_nToSend > 0) SendRest();
}

void CServerRequestSocket::OnReceive(int nErrorCode) {
    if (nErrorCode != 0) return;
    BYTE buffer[4096];
    std::memset(buffer, 0, sizeof buffer);
    int n = Receive(buffer, 4095);
    if (n == SOCKET_ERROR) {
        if (GetLastError() == WSAEWOULDBLOCK) return;
        Close();
        m_bIdle = 1;
        m_bConnected = 0;
        ShowMessage("Error occurred", MB_OK);
        return;
    }
    if (n == 0) {
        Close();
        m_bIdle = 1;
        m_bConnected = 0;
        return;
    }
    if (n > 4) {
        BYTE code = buffer[4];
        std::string text(reinterpret_cast<const char*>(buffer + 5));  // the buffer ends in a zero
        if (code == 19) {
            if (!text.empty()) m_strReplyText = text;
            m_bIdle = 1;
            ShowMessage("出错消息：" + m_strReplyText, MB_OK | MB_ICONERROR);
        } else if (code == 22) {
            if (!text.empty()) m_strReplyText = text;
            m_bIdle = 1;
            // SendMessage returns only after the window has handled the message. The reply text is
            // stored before it, so GetReplyText can already be called from the handler.
            if (m_hNotifyWnd && ::IsWindow(m_hNotifyWnd)) ::SendMessage(m_hNotifyWnd, WM_REQUEST_ACCEPTED, 1, 0);
        }
    }
    m_bIdle = 1;
}

void CServerRequestSocket::OnClose(int) {
    Close();
    m_bIdle = 1;
    m_bConnected = 0;
}
