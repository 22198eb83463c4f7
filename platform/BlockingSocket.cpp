/*
 * Runs blocking-style connect, receive and send on a non-blocking socket by sleeping in poll, so
 * each wait can end by deadline or by another thread. Every call first takes a Use, which counts
 * it as a user of the descriptor, then waits in WaitFor on the socket and an eventfd together.
 * Shutdown sets the shut flag and signals that eventfd; Close does the same, then sleeps until the
 * user count is zero before closing both descriptors. The mutex guards the descriptors, the open
 * flag and the count, and is not held during poll, recv or send. Connect must succeed before the
 * transfer calls find a usable descriptor.
 */
#include "BlockingSocket.h"

#include "GbkText.h"
#include "Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {


int SetError(int error) {
    net::SetLastError(error);
    return error;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll: -1 waits without limit.
int MillisecondsLeft(bool unlimited, Clock::time_point deadline) {
    if (unlimited) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Part milliseconds are cut off, so 0.9 ms left gives 0 and poll looks once without sleeping.
    // A time-out of 0 therefore still finds a socket that is ready now.
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// For Failed, WaitFor has already set the thread's error; for the other outcomes the caller sets
// the number.
enum class Wait { Ready, TimedOut, Woken, Failed };

// Waits for the socket to become readable or writable, or for the wake-up
// descriptor. A hang-up or error on the socket counts as ready: the call that
// follows reports it.
Wait WaitFor(int fd, int wake, short events, DWORD timeoutMs, const std::atomic<bool>& shut) {
    const bool unlimited = timeoutMs == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);
    for (;;) {
        // Catches a shutdown that came before this wait began, without a system call.
        if (shut.load()) return Wait::Woken;
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        int rc = poll(fds, 2, MillisecondsLeft(unlimited, deadline));
        if (rc < 0) {
            // A signal does not restart the time-out: the next round computes what is left from
            // the same deadline.
            if (errno == EINTR) continue;
            SetError(net::ErrorFromErrno(errno));
            return Wait::Failed;
        }
        // Tested before the socket's own events, because shutting the socket down also makes it
        // ready. Woken wins even when data has arrived, so a Receive that was waiting returns 0
        // with WSAESHUTDOWN and leaves those bytes unread.
        if (shut.load() || (fds[1].revents & POLLIN)) return Wait::Woken;
        if (rc == 0) return Wait::TimedOut;
        if (fds[0].revents) return Wait::Ready;
    }
}

}  // namespace

struct CBlockingSocket::Impl {
    mutable std::mutex mutex;
    std::condition_variable idle;
    int fd = -1;
    // Eventfd that WakeLocked writes to. Nothing reads it back, so it stays readable and wakes a
    // receiver and a sender alike; each Connect makes a new one.
    int wake = -1;
    bool open = false;  // connected; fd is also set while a connect runs
    int users = 0;      // calls in progress on fd; Close waits for them
    // Atomic because waits read it without the mutex. It stays true after Close, which is how
    // later calls tell a closed socket (WSAESHUTDOWN) from one never connected (WSAENOTSOCK).
    // Connect clears it.
    std::atomic<bool> shut{false};
    std::atomic<bool> sendShut{false};  // ShutdownSend: a send is an error, WSAESHUTDOWN

    // Holds the descriptor for the length of one call.
    struct Use {
        Impl& impl;
        int fd = -1;
        int wake = -1;
        // With needOpen false a descriptor that is still connecting is accepted too; only Connect
        // asks for that. When nothing is usable, fd stays -1, no user is counted and the
        // destructor does nothing.
        explicit Use(Impl& owner, bool needOpen) : impl(owner) {
            std::lock_guard<std::mutex> lock(impl.mutex);
            if (impl.fd < 0 || (needOpen && !impl.open)) return;
            fd = impl.fd;
            wake = impl.wake;
            ++impl.users;
        }
        ~Use() {
            if (fd < 0) return;
            std::lock_guard<std::mutex> lock(impl.mutex);
            // The last user out wakes a CloseLocked that is waiting for the count to reach zero.
            if (--impl.users == 0) impl.idle.notify_all();
        }
        bool Valid() const { return fd >= 0; }
    };

    // The caller holds the mutex. The flag goes up before the wake-ups, so a thread that returns
    // from poll or recv because of them finds it set.
    void WakeLocked() {
        shut = true;
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        if (wake >= 0) {
            uint64_t one = 1;
            ssize_t ignored = ::write(wake, &one, sizeof(one));
            (void)ignored;
        }
    }

    void CloseLocked(std::unique_lock<std::mutex>& lock) {
        if (fd < 0) return;
        WakeLocked();
        // The wait releases the mutex, which the Use destructors need to count down. A thread must
        // not get here while it holds a Use itself, or the count would never reach zero.
        idle.wait(lock, [this] { return users == 0; });
        ::close(fd);
        if (wake >= 0) ::close(wake);
        fd = -1;
        wake = -1;
        open = false;
    }
};

CBlockingSocket::CBlockingSocket() : m_impl(std::make_unique<Impl>()) {}

CBlockingSocket::~CBlockingSocket() { Close(); }

// timeoutMs covers the connect itself; time spent looking up the name comes on top.
BOOL CBlockingSocket::Connect(const char* host, std::string_view service, DWORD timeoutMs) {
    if (IsOpen()) {  // checked before the name is looked up
        SetError(WSAEISCONN);
        return FALSE;
    }
    DWORD address = 0;
    if (!net::ResolveHost(host, &address)) {
        SetError(WSAHOST_NOT_FOUND);
        return FALSE;
    }
    return Connect(address, net::ResolvePort(service), timeoutMs);
}

BOOL CBlockingSocket::Connect(DWORD address, int port, DWORD timeoutMs) {
    Impl& d = *m_impl;
    {
        std::unique_lock<std::mutex> lock(d.mutex);
        // A socket that was shut down is only waiting for its Close.
        if (d.fd >= 0 && d.shut) d.CloseLocked(lock);
        // Also refuses while another thread's connect is running: fd is set by then, though IsOpen
        // still says FALSE.
        if (d.fd >= 0) {
            SetError(WSAEISCONN);
            return FALSE;
        }
        // Non-blocking, so connect returns EINPROGRESS at once and the waiting is done in WaitFor,
        // where the time-out and the wake-up apply.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            SetError(net::ErrorFromErrno(errno));
            CLog::LogFormat(0, "CBlockingSocket::Connect socket failed: %d", net::GetLastError());
            return FALSE;
        }
        int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake < 0) {
            SetError(net::ErrorFromErrno(errno));
            ::close(fd);
            CLog::LogFormat(0, "CBlockingSocket::Connect eventfd failed: %d", net::GetLastError());
            return FALSE;
        }
        d.fd = fd;
        d.wake = wake;
        d.shut = false;
        d.sendShut = false;
    }

    int error = 0;
    {
        Impl::Use use(d, false);
        // The mutex was free for a moment, so a Close from another thread may already have taken
        // the new descriptor away.
        if (!use.Valid()) {
            SetError(WSAESHUTDOWN);
            return FALSE;
        }
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(static_cast<uint16_t>(port));
        peer.sin_addr.s_addr = htonl(address);
        if (::connect(use.fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
            if (errno != EINPROGRESS) {
                error = net::ErrorFromErrno(errno);
            } else {
                switch (WaitFor(use.fd, use.wake, POLLOUT, timeoutMs, d.shut)) {
                case Wait::Ready: {
                    // Writable only means the attempt has ended. SO_ERROR tells how: 0 for
                    // connected, or an errno such as ECONNREFUSED.
                    int soError = 0;
                    socklen_t len = sizeof(soError);
                    if (::getsockopt(use.fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
                    error = net::ErrorFromErrno(soError);
                    break;
                }
                case Wait::TimedOut: error = WSAETIMEDOUT; break;
                case Wait::Woken: error = WSAESHUTDOWN; break;
                case Wait::Failed: error = net::GetLastError(); break;
                }
            }
        }
    }

    // Callers try a peer that does not answer again several times a second (a tile
    // host): its failure is written once and then counted.
    const std::string peerText = StrFormat("CBlockingSocket::Connect %s:%d", net::AddressToText(address).c_str(), port);
    std::unique_lock<std::mutex> lock(d.mutex);
    // shut is looked at again under the mutex, since a Shutdown may arrive after the wait ended
    // well. Such a connect fails with WSAESHUTDOWN.
    if (error == 0 && !d.shut) {
        d.open = true;
        SetError(0);
        lock.unlock();
        // The key is the same text the failure path passes to LogRepeat, so both lines must keep
        // using peerText.
        CLog::EndRepeat(peerText);
        return TRUE;
    }
    if (error == 0) error = WSAESHUTDOWN;
    // The Use above has gone out of scope by now; were it still alive, this call would wait for
    // its own thread.
    d.CloseLocked(lock);
    lock.unlock();
    CLog::LogRepeat(0, peerText, StrFormat("%s failed: %d", peerText.c_str(), error));
    SetError(error);
    return FALSE;
}

// Tells the state of this side only: a close by the peer does not change it, and Receive has to
// report that.
BOOL CBlockingSocket::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->open && !m_impl->shut;
}

// Still gives the descriptor after Shutdown, until Close. The caller is not counted as a user, so
// Close does not wait for it.
SOCKET CBlockingSocket::GetSocket() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->open ? m_impl->fd : INVALID_SOCKET;
}

int CBlockingSocket::Receive(void* buffer, int size, DWORD timeoutMs) {
    if (!buffer || size <= 0) {
        SetError(WSAEINVAL);
        return 0;
    }
    Impl::Use use(*m_impl, true);
    if (!use.Valid()) {
        SetError(m_impl->shut ? WSAESHUTDOWN : WSAENOTSOCK);
        return m_impl->shut ? 0 : SOCKET_ERROR;
    }
    // A busy link has bytes waiting nearly every time: the first read looks without
    // waiting, so poll is asked only when nothing is there (it would double the
    // system calls per read).
    bool lookFirst = !m_impl->shut.load();
    const bool unlimited = timeoutMs == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);
    for (;;) {
        if (!lookFirst) {
            switch (WaitFor(use.fd, use.wake, POLLIN, unlimited ? INFINITE : MillisecondsLeft(false, deadline),
                            m_impl->shut)) {
            case Wait::TimedOut: SetError(WSAETIMEDOUT); return 0;
            case Wait::Woken: SetError(WSAESHUTDOWN); return 0;
            case Wait::Failed: return SOCKET_ERROR;
            case Wait::Ready: break;
            }
        }
        // After a wait no flag is needed, as the socket itself is non-blocking. If the data is
        // gone again, recv gives EAGAIN and the loop waits for the time left.
        const int flags = lookFirst ? MSG_DONTWAIT : 0;
        lookFirst = false;
        ssize_t n = ::recv(use.fd, buffer, static_cast<size_t>(size), flags);
        if (n > 0) {
            SetError(0);
            return static_cast<int>(n);
        }
        if (n == 0) {
            // recv also returns 0 after our own shutdown, so the flag decides which side ended the
            // connection.
            SetError(m_impl->shut ? WSAESHUTDOWN : WSAEDISCON);
            return 0;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        SetError(m_impl->shut ? WSAESHUTDOWN : net::ErrorFromErrno(errno));
        return net::GetLastError() == WSAESHUTDOWN ? 0 : SOCKET_ERROR;
    }
}

int CBlockingSocket::Send(const void* data, int length, DWORD timeoutMs) {
    if (!data || length <= 0) {
        SetError(WSAEINVAL);
        return 0;
    }
    Impl::Use use(*m_impl, true);
    if (!use.Valid()) {
        SetError(m_impl->shut ? WSAESHUTDOWN : WSAENOTSOCK);
        return m_impl->shut ? 0 : SOCKET_ERROR;
    }
    const bool unlimited = timeoutMs == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);
    for (;;) {
        switch (WaitFor(use.fd, use.wake, POLLOUT, unlimited ? INFINITE : MillisecondsLeft(false, deadline),
                        m_impl->shut)) {
        case Wait::TimedOut: SetError(WSAETIMEDOUT); return 0;
        case Wait::Woken: SetError(WSAESHUTDOWN); return 0;
        case Wait::Failed: return SOCKET_ERROR;
        case Wait::Ready: break;
        }
        // MSG_NOSIGNAL: a peer that has gone away must give an error, not SIGPIPE.
        ssize_t n = ::send(use.fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
        if (n >= 0) {
            SetError(0);
            return static_cast<int>(n);
        }
        if (errno == EAGAIN || errno == EINTR) continue;
        // After ShutdownSend the broken pipe is the caller's own doing and is reported as an error
        // (-1), while a full Shutdown gives 0.
        if (errno == EPIPE && m_impl->sendShut && !m_impl->shut) {
            SetError(WSAESHUTDOWN);
            return SOCKET_ERROR;
        }
        SetError(m_impl->shut ? WSAESHUTDOWN : net::ErrorFromErrno(errno));
        return net::GetLastError() == WSAESHUTDOWN ? 0 : SOCKET_ERROR;
    }
}

// On FALSE part of the data may already be sent, and the amount is not reported. A length of 0
// returns TRUE without touching the socket or the last error.
BOOL CBlockingSocket::SendAll(const void* data, int length, DWORD timeoutMs) {
    if (!data || length < 0) {
        SetError(WSAEINVAL);
        return FALSE;
    }
    const bool unlimited = timeoutMs == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);
    const char* p = static_cast<const char*>(data);
    int left = length;
    while (left > 0) {
        DWORD wait = unlimited ? INFINITE : static_cast<DWORD>(MillisecondsLeft(false, deadline));
        int n = Send(p, left, wait);
        if (n <= 0) return FALSE;
        // Send may take less than asked: of 10000 bytes it may accept 6000, and the next round
        // offers the remaining 4000 with the time still left.
        p += n;
        left -= n;
    }
    return TRUE;
}

BOOL CBlockingSocket::ShutdownSend() {
    Impl::Use use(*m_impl, true);
    if (!use.Valid()) {
        SetError(WSAENOTSOCK);
        return FALSE;
    }
    // Set before the system call, so a Send in another thread that fails because of it already
    // finds the flag.
    m_impl->sendShut = true;
    if (::shutdown(use.fd, SHUT_WR) != 0) {
        SetError(net::ErrorFromErrno(errno));
        return FALSE;
    }
    SetError(0);
    return TRUE;
}

void CBlockingSocket::Shutdown() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->fd >= 0) m_impl->WakeLocked();
}

void CBlockingSocket::Close() {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    m_impl->CloseLocked(lock);
}

BOOL CBlockingSocket::GetPeerName(std::string& address, UINT& port) const {
    sockaddr_in peer{};
    // A single pointer argument picks the overload below, which fills peer in network order; the
    // two conversions after it bring address and port to host order.
    if (!GetPeerName(&peer)) return FALSE;
    address = net::AddressToText(ntohl(peer.sin_addr.s_addr));
    port = ntohs(peer.sin_port);
    return TRUE;
}

BOOL CBlockingSocket::GetPeerName(void* sockaddr16) const {
    if (!sockaddr16) return FALSE;
    Impl::Use use(*m_impl, true);
    if (!use.Valid()) {
        SetError(WSAENOTSOCK);
        return FALSE;
    }
    sockaddr_in peer{};
    socklen_t len = sizeof(peer);
    if (::getpeername(use.fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
        SetError(net::ErrorFromErrno(errno));
        return FALSE;
    }
    // The caller's buffer must hold all 16 bytes: family 2, port 2, address 4 and padding 8.
    static_assert(sizeof(peer) == 16, "the original's socket address is 16 bytes");
    std::memcpy(sockaddr16, &peer, sizeof(peer));
    return TRUE;
}

int CBlockingSocket::GetLastError() { return net::GetLastError(); }
