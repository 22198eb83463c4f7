#pragma once
// A TCP server on 127.0.0.1 with a port chosen by the system, for tests that need a
// real peer. Each connection runs the test's handler on a thread of its own; the
// destructor shuts every connection down (waking handlers blocked in recv) and joins.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    // The handler owns nothing: the server closes the connection when it returns,
    // unless the handler closed it itself and set fd to -1.
    using Handler = std::function<void(int& fd)>;

    explicit LoopbackServer(Handler handler, int backlog = 16) : m_handler(std::move(handler)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(m_listen, backlog);
        socklen_t len = sizeof(a);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        if (m_handler) m_acceptor = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackServer() {
        m_stop = true;
        m_stopCond.notify_all();
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_acceptor.joinable()) m_acceptor.join();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : m_workers) t.join();
        ::close(m_listen);
    }

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int Connections() const { return m_connections; }

    // For handlers that must stay silent: waits until the server stops or ms pass.
    void WaitStop(int ms) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopCond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
    }
    bool Stopping() const { return m_stop; }

    static void SendText(int fd, const std::string& text) {
        size_t sent = 0;
        while (sent < text.size()) {
            ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }
    // Reads an HTTP request: the head up to the blank line and a body of its
    // Content-Length. Empty when the peer closed first.
    static std::string ReadRequest(int fd) {
        std::string data;
        char buf[4096];
        size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n <= 0) return data;
            data.append(buf, static_cast<size_t>(n));
        }
        size_t want = 0;
        std::string lower = data.substr(0, headEnd);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t cl = lower.find("\r\ncontent-length:");
        if (cl != std::string::npos) want = std::stoul(lower.substr(cl + 17));
        while (data.size() < headEnd + 4 + want) {
            ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n <= 0) break;
            data.append(buf, static_cast<size_t>(n));
        }
        return data;
    }
    // Ends the connection with a reset instead of an orderly close.
    static void Reset(int& fd) {
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
        ::close(fd);
        fd = -1;
    }

private:
    void AcceptLoop() {
        while (!m_stop) {
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (m_stop) return;
                continue;
            }
            ++m_connections;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open.push_back(fd);
            m_workers.emplace_back([this, fd] {
                int conn = fd;
                m_handler(conn);
                std::lock_guard<std::mutex> lock(m_mutex);
                for (auto it = m_open.begin(); it != m_open.end(); ++it)
                    if (*it == fd) {
                        m_open.erase(it);
                        break;
                    }
                if (conn >= 0) ::close(conn);
            });
        }
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    std::condition_variable m_stopCond;
    std::vector<int> m_open;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};
