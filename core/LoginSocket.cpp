/*
 * Gathers one answer over several reads into a fixed buffer, hands it over when the peer closes,
 * and then clears the buffer for the next connection.
 */
#include "LoginSocket.h"

#include "ClientMessages.h"
#include "Messages.h"

#include <cstring>

CLoginSocket::CLoginSocket() { std::memset(m_byBuffer, 0, sizeof m_byBuffer); }

CLoginSocket::CLoginSocket(HWND notify) : CLoginSocket() { m_hNotifyWnd = notify; }

void CLoginSocket::SetNotifyWnd(HWND notify) {
    m_hNotifyWnd = notify;
    std::memset(m_byBuffer, 0, sizeof m_byBuffer);
    m_nReceived = 0;
}

void CLoginSocket::OnReceive(int) {
    BYTE scratch[512];
    int room = static_cast<int>(sizeof m_byBuffer) - m_nReceived;
    // Once 1024 bytes are held, room is 0 and later data goes to scratch uncounted, so m_nReceived
    // cannot pass the end.
    int n = room > 0 ? Receive(m_byBuffer + m_nReceived, room) : Receive(scratch, sizeof scratch);
    if (n > 0 && room > 0) m_nReceived += n;
}

void CLoginSocket::OnClose(int) {
    if (m_hNotifyWnd && ::IsWindow(m_hNotifyWnd))
        ::SendMessage(m_hNotifyWnd, WM_LOGIN_REPLY, reinterpret_cast<WPARAM>(m_byBuffer), m_nReceived);
    m_nReceived = 0;
    std::memset(m_byBuffer, 0, sizeof m_byBuffer);
}
