#include "EventSocket.h"

#include "Log.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {


void SetError(int error) { net::SetLastError(error); }

}  // namespace

struct CEventSocket::Impl {
    explicit Impl(CEventSocket& socket) : owner(socket) {}

    CEventSocket& owner;
    int fd = -1;
    bool connecting = false;
    bool connected = false;
    bool peerClosed = false;
    int pendingCloseError = 0;  // a reset seen while the connect completed
    QSocketNotifier* readNotifier = nullptr;
    QSocketNotifier* writeNotifier = nullptr;
    // Cleared when the socket object dies, so that a notification whose handler
    // deleted the socket touches nothing afterwards.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    QEventLoop* waitLoop = nullptr;  // a ConnectAndWait in progress
    int waitResult = 0;
    int notifying = 0;  // notifications of this socket running now (nested ones too)
    // Data was announced and the caller has not read since: no further announcement
    // until it does. The notifier stays on meanwhile and is turned off only when it
    // fires again before the read (or the handler returned without reading): a
    // handler that reads, as nearly all do, costs the loop no change of what it
    // watches, each of which wakes it once more.
    bool readAnnounced = false;

    void DropNotifiers() {
        for (QSocketNotifier** n : {&readNotifier, &writeNotifier}) {
            if (!*n) continue;
            (*n)->setEnabled(false);
            QObject::disconnect(*n, nullptr, nullptr, nullptr);
            // Inside a notification the notifier may be the one whose signal is
            // running; otherwise it goes at once, not at some later turn of the loop.
            if (notifying > 0) (*n)->deleteLater();
            else delete *n;
            *n = nullptr;
        }
    }

    // Runs a notification handler, which may delete the socket itself.
    template <typename Handler>
    void Notify(Handler handler) {
        std::shared_ptr<bool> living = alive;
        ++notifying;
        handler();
        if (*living) --notifying;
    }

    void CloseSocket() {
        DropNotifiers();
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
        fd = -1;
        connecting = false;
        connected = false;
        peerClosed = false;
        pendingCloseError = 0;
        readAnnounced = false;
    }

    void OnReadable() {
        if (!readNotifier) return;
        if (readAnnounced) {
            // Announced already and not read yet (a nested loop of the handler).
            readNotifier->setEnabled(false);
            return;
        }
        char probe;
        ssize_t n = ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        std::shared_ptr<bool> living = alive;
        if (n > 0) {
            // Announced again only after a read (Receive), as the original does.
            readAnnounced = true;
            owner.OnReceive(0);
            if (*living && readAnnounced && readNotifier) readNotifier->setEnabled(false);
            return;
        }
        readNotifier->setEnabled(false);
        const int error = pendingCloseError ? pendingCloseError : n == 0 ? 0 : net::ErrorFromErrno(errno);
        peerClosed = true;
        if (writeNotifier) writeNotifier->setEnabled(false);
        owner.OnClose(error);
        (void)living;
    }

    void OnWritable() {
        if (!writeNotifier) return;
        writeNotifier->setEnabled(false);
        std::shared_ptr<bool> living = alive;
        if (!connecting) {
            owner.OnSend(0);
            return;
        }
        connecting = false;
        int soError = 0;
        socklen_t len = sizeof(soError);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
        int error = net::ErrorFromErrno(soError);
        if (error == WSAECONNRESET) {
            // The peer accepted and reset at once: the connection stood, and its end is
            // told by OnClose like any other reset.
            pendingCloseError = error;
            error = 0;
        }
        if (error == 0) {
            connected = true;
            readNotifier->setEnabled(true);
        } else {
            CLog::LogFormat(0, "CEventSocket::Connect failed: %d", error);
            CloseSocket();
        }
        if (waitLoop) {
            waitResult = error;
            waitLoop->quit();
            return;
        }
        owner.OnConnect(error);
        if (!*living || error != 0 || fd < 0) return;
        // The original announces room to write once the connection stands.
        owner.OnSend(0);
    }
};

CEventSocket::CEventSocket() : m_impl(std::make_unique<Impl>(*this)) {}

CEventSocket::~CEventSocket() {
    *m_impl->alive = false;
    if (m_impl->waitLoop) m_impl->waitLoop->quit();
    m_impl->CloseSocket();
}

BOOL CEventSocket::Create() {
    Impl& d = *m_impl;
    if (d.fd >= 0) {
        SetError(WSAEINVAL);
        CLog::LogString(0, "CEventSocket::Create the socket exists already");
        return FALSE;
    }
    if (!QAbstractEventDispatcher::instance(QThread::currentThread())) {
        SetError(WSAEINVAL);
        CLog::LogString(0, "CEventSocket::Create this thread runs no event loop");
        return FALSE;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(net::ErrorFromErrno(errno));
        CLog::LogFormat(0, "CEventSocket::Create socket failed: %d", net::GetLastError());
        return FALSE;
    }
    d.fd = fd;
    d.readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    d.writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write);
    d.readNotifier->setEnabled(false);
    d.writeNotifier->setEnabled(false);
    Impl* impl = &d;
    QObject::connect(d.readNotifier, &QSocketNotifier::activated, [impl] { impl->Notify([impl] { impl->OnReadable(); }); });
    QObject::connect(d.writeNotifier, &QSocketNotifier::activated, [impl] { impl->Notify([impl] { impl->OnWritable(); }); });
    SetError(0);
    return TRUE;
}

BOOL CEventSocket::Connect(const char* host, UINT port) {
    Impl& d = *m_impl;
    if (d.fd < 0) {
        SetError(WSAENOTSOCK);
        return FALSE;
    }
    if (d.connecting || d.connected) {
        SetError(d.connecting ? WSAEALREADY : WSAEISCONN);
        return FALSE;
    }
    DWORD address = 0;
    if (port == 0 || port > 65535 || !net::ResolveHost(host, &address)) {
        SetError(port == 0 || port > 65535 ? WSAEADDRNOTAVAIL : WSAHOST_NOT_FOUND);
        CLog::LogFormat(0, "CEventSocket::Connect no address for %s:%u", host ? host : "", port);
        d.CloseSocket();
        return FALSE;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr.s_addr = htonl(address);
    if (::connect(d.fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == 0) {
        d.connected = true;
        d.readNotifier->setEnabled(true);
        SetError(0);
        return TRUE;
    }
    if (errno == EINPROGRESS) {
        d.connecting = true;
        d.writeNotifier->setEnabled(true);
        SetError(WSAEWOULDBLOCK);
        return FALSE;
    }
    SetError(net::ErrorFromErrno(errno));
    CLog::LogFormat(0, "CEventSocket::Connect %s:%u failed: %d", host ? host : "", port, net::GetLastError());
    d.CloseSocket();
    return FALSE;
}

BOOL CEventSocket::ConnectAndWait(const char* host, UINT port, DWORD timeoutMs) {
    if (Connect(host, port)) return TRUE;
    if (net::GetLastError() != WSAEWOULDBLOCK) return FALSE;

    Impl& d = *m_impl;
    std::shared_ptr<bool> living = d.alive;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may end the wait up to 5% early
    if (timeoutMs != INFINITE) {
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF)));
    }
    d.waitLoop = &loop;
    d.waitResult = WSAETIMEDOUT;
    loop.exec();
    if (!*living) {
        SetError(WSAESHUTDOWN);
        return FALSE;
    }
    d.waitLoop = nullptr;
    if (d.connecting) {
        CLog::LogFormat(0, "CEventSocket::ConnectAndWait %s:%u timed out", host ? host : "", port);
        d.CloseSocket();
        SetError(WSAETIMEDOUT);
        return FALSE;
    }
    if (d.waitResult == 0 && !d.connected) d.waitResult = WSAESHUTDOWN;  // closed meanwhile
    SetError(d.waitResult);
    return d.waitResult == 0 ? TRUE : FALSE;
}

int CEventSocket::Receive(void* buffer, int size) {
    Impl& d = *m_impl;
    if (d.fd < 0) {
        SetError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    if (!buffer || size <= 0) {
        SetError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    ssize_t n = ::recv(d.fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    const int err = errno;
    // Another notification is due once the caller has read, whatever it found.
    d.readAnnounced = false;
    if (d.readNotifier && d.connected && !d.peerClosed) d.readNotifier->setEnabled(true);
    if (n >= 0) {
        SetError(0);
        return static_cast<int>(n);
    }
    SetError(net::ErrorFromErrno(err));
    return SOCKET_ERROR;
}

int CEventSocket::Send(const void* data, int length) {
    Impl& d = *m_impl;
    if (d.fd < 0 || !d.connected) {
        SetError(d.fd < 0 ? WSAENOTSOCK : WSAENOTCONN);
        return SOCKET_ERROR;
    }
    if (!data || length < 0) {
        SetError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    ssize_t n = ::send(d.fd, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
        SetError(0);
        return static_cast<int>(n);
    }
    SetError(net::ErrorFromErrno(errno));
    if (net::GetLastError() == WSAEWOULDBLOCK && d.writeNotifier && !d.peerClosed) d.writeNotifier->setEnabled(true);
    return SOCKET_ERROR;
}

void CEventSocket::Close() {
    Impl& d = *m_impl;
    d.CloseSocket();
    if (d.waitLoop) {
        d.waitResult = WSAESHUTDOWN;
        d.waitLoop->quit();
    }
}

BOOL CEventSocket::IsOpen() const { return m_impl->fd >= 0; }

BOOL CEventSocket::IsConnected() const { return m_impl->fd >= 0 && m_impl->connected; }

SOCKET CEventSocket::GetSocket() const { return m_impl->fd; }

BOOL CEventSocket::GetPeerName(std::string& address, UINT& port) const {
    if (m_impl->fd < 0) {
        SetError(WSAENOTSOCK);
        return FALSE;
    }
    sockaddr_in peer{};
    socklen_t len = sizeof(peer);
    if (::getpeername(m_impl->fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
        SetError(net::ErrorFromErrno(errno));
        return FALSE;
    }
    address = net::AddressToText(ntohl(peer.sin_addr.s_addr));
    port = ntohs(peer.sin_port);
    return TRUE;
}

int CEventSocket::GetLastError() { return net::GetLastError(); }

void CEventSocket::OnConnect(int) {}
void CEventSocket::OnReceive(int) {}
void CEventSocket::OnSend(int) {}
void CEventSocket::OnClose(int) {}
