/*
 * Wraps one IPv4 TCP socket whose calls give up after a time limit. The socket is non-blocking, so
 * Connect, Read and WriteAll wait in poll through WaitFor and then make the actual call. A
 * negative m_fd means no connection, and the other methods then fail or do nothing.
 */
#include "TcpConnection.h"

#include "Log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// Waits for the events within the time; remaining time is kept across EINTR.
bool WaitFor(int fd, short events, DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int timeout = -1;
        if (milliseconds != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Past the deadline the timeout is 0, a last look without waiting; a negative value
            // would make poll wait for ever.
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, timeout);
        // Errors and hang-ups also count as ready; the socket call that follows reports them.
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

CTcpConnection::~CTcpConnection() { Close(); }

BOOL CTcpConnection::Connect(std::string_view host, WORD port, DWORD milliseconds) {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string name(host);
    std::string service = std::to_string(port);
    if (::getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        CLog::LogString(0, "CTcpConnection::Connect cannot resolve " + name);
        return FALSE;
    }
    // Only the first address found is tried.
    int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
    if (fd < 0) {
        ::freeaddrinfo(found);
        CLog::LogString(0, "CTcpConnection::Connect socket failed");
        return FALSE;
    }
    int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    if (rc != 0 && errno == EINPROGRESS) {
        // Writability means the attempt has ended, well or badly, and SO_ERROR tells which. On a
        // timeout rc stays nonzero and the socket is closed below.
        if (WaitFor(fd, POLLOUT, milliseconds)) {
            int error = 0;
            socklen_t len = sizeof(error);
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            rc = error == 0 ? 0 : -1;
        }
    }
    if (rc != 0) {
        ::close(fd);
        CLog::LogFormat(0, "CTcpConnection::Connect cannot connect to %s:%u", name.c_str(), port);
        return FALSE;
    }
    m_fd = fd;
    return TRUE;
}

int CTcpConnection::Read(void* buffer, int size, DWORD milliseconds) {
    // A size of 0 is refused because a result of 0 means the peer has closed its side. A timeout
    // gives -1, like an error.
    if (m_fd < 0 || size <= 0) return -1;
    for (;;) {
        if (!WaitFor(m_fd, POLLIN, milliseconds)) return -1;
        ssize_t n = ::recv(m_fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    }
}

BOOL CTcpConnection::WriteAll(std::string_view bytes, DWORD milliseconds) {
    if (m_fd < 0) return FALSE;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // The limit applies to each wait, not to the whole write. After FALSE, part of the bytes
        // may already be sent.
        if (!WaitFor(m_fd, POLLOUT, milliseconds)) return FALSE;
        // No SIGPIPE: a peer that went away is a failed write, not the end of the program.
        ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return FALSE;
        }
    }
    return TRUE;
}

void CTcpConnection::ShutdownSend() {
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_WR);
}

void CTcpConnection::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void CTcpConnection::Reset() {
    if (m_fd < 0) return;
    // Lingering for 0 seconds makes the close drop unsent data and reset the connection, so it
    // must be set before Close.
    linger l{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
}

void CTcpConnection::SetNoDelay(BOOL on) {
    // The option belongs to the current socket, so it must be set again after each Connect.
    if (m_fd < 0) return;
    int v = on ? 1 : 0;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v);
}
