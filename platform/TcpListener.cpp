/*
 * Opens a TCP socket on the loopback address and hands each arriving connection to the caller as a
 * CTcpConnection it owns. Accept gives nothing until Listen has succeeded, and a second Listen
 * drops the first socket before it opens another.
 */
#include "TcpListener.h"

#include "Log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

CTcpListener::~CTcpListener() { Close(); }

BOOL CTcpListener::Listen(WORD port) {
    Close();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        CLog::LogString(0, "CTcpListener::Listen socket failed");
        return FALSE;
    }
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        CLog::LogFormat(0, "CTcpListener::Listen cannot listen on 127.0.0.1:%u", port);
        return FALSE;
    }
    m_fd = fd;
    // getsockname has rewritten addr by now, so a request for port 0 records the port the system
    // picked.
    m_port = ntohs(addr.sin_port);
    return TRUE;
}

std::unique_ptr<CTcpConnection> CTcpListener::Accept(DWORD milliseconds) {
    if (m_fd < 0) return nullptr;
    pollfd p{m_fd, POLLIN, 0};
    // The wait happens in poll because accept4 takes no time-out; poll reads -1 as no limit.
    int timeout = milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds);
    if (::poll(&p, 1, timeout) <= 0) return nullptr;
    int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<CTcpConnection>(fd);
}

void CTcpListener::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_port = 0;
}
