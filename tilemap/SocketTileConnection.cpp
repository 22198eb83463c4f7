/*
 * Turns the socket's counts and last error into the results a tile connection reports: a positive
 * count, 0 for the host's orderly close, kTimedOut, or -1.
 */
#include "SocketTileConnection.h"

CSocketTileConnection::CSocketTileConnection(std::unique_ptr<CBlockingSocket> socket,
                                             const std::atomic<bool>& stopping)
    : m_socket(std::move(socket)), m_stopping(stopping) {}

CSocketTileConnection::~CSocketTileConnection() { m_socket->Close(); }

int CSocketTileConnection::Send(const char* data, int length) {
    const int n = m_socket->Send(data, length, kSendTimeout);
    return n > 0 ? n : -1;
}

int CSocketTileConnection::Receive(char* buffer, int length) {
    // Any negative timeout waits without limit, until data, a close or Shutdown ends it.
    const int n = m_socket->Receive(buffer, length, m_receiveTimeout < 0 ? INFINITE : DWORD(m_receiveTimeout));
    if (n > 0) return n;
    if (n == 0) {
        // A count of 0 covers both a close and a timeout; only the last error tells them apart.
        switch (CBlockingSocket::GetLastError()) {
        case WSAEDISCON: return 0;
        case WSAETIMEDOUT: return kTimedOut;
        default: return -1;  // shut down from this side, or an error
        }
    }
    return -1;
}

void CSocketTileConnection::Shutdown() { m_socket->Shutdown(); }
