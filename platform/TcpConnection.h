#pragma once
// A blocking TCP stream with time-outs on every wait: the accepted side of
// CTcpListener, or a connection made to a host and port. One thread uses it at a
// time; the owner closes it (the destructor does too).
#include "WinTypes.h"

#include <string>
#include <string_view>

class CTcpConnection {
public:
    CTcpConnection() = default;
    // Takes over a connected socket descriptor (used by CTcpListener).
    explicit CTcpConnection(int socketHandle) : m_fd(socketHandle) {}
    ~CTcpConnection();
    CTcpConnection(const CTcpConnection&) = delete;
    CTcpConnection& operator=(const CTcpConnection&) = delete;

    // Connects to a host name or IPv4 address within the time. FALSE on failure.
    BOOL Connect(std::string_view host, WORD port, DWORD milliseconds);
    // Bytes read (at most size), 0 when the peer has closed its side, -1 on failure
    // or when nothing arrived within the time.
    int Read(void* buffer, int size, DWORD milliseconds);
    // Writes every byte within the time. FALSE on failure, time-out or a closed peer.
    BOOL WriteAll(std::string_view bytes, DWORD milliseconds);
    // Tells the peer nothing more will be sent; reading stays possible.
    void ShutdownSend();
    void Close();
    // Closes at once with a reset, as a failing peer would: the other side's next
    // read fails with a reset instead of seeing an orderly close.
    void Reset();
    // Sends each write at once instead of gathering small writes.
    void SetNoDelay(BOOL on);
    BOOL IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
