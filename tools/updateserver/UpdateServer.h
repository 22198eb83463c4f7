#pragma once
// Stand-in for the update server: an HTTP/1.1 server on 127.0.0.1 that answers GET
// with the files of a folder (the update list is one of them), keeping connections
// alive as web servers do. For the tests it can cut a file's body short, and it
// records the paths asked for.
#include "TcpListener.h"
#include "WinTypes.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CUpdateServer {
public:
    // root: the folder served (UTF-8 file-system path).
    explicit CUpdateServer(std::string root);
    ~CUpdateServer();
    CUpdateServer(const CUpdateServer&) = delete;
    CUpdateServer& operator=(const CUpdateServer&) = delete;

    BOOL Start(WORD port = 0);
    void Stop();
    WORD GetPort() const { return m_listener.GetPort(); }
    std::string BaseUrl() const;

    // The file at this path is announced whole but only its first bytes are sent,
    // then the connection closes.
    void SetTruncated(const std::string& path, std::size_t bytesSent);
    std::vector<std::string> RequestedPaths();
    // Connections accepted so far: clients that keep theirs open make few.
    int Connections() const { return m_accepted; }

    // Called with "METHOD TARGET" for every request, on the serving thread; set before Start.
    void SetRequestLog(std::function<void(const std::string&)> log) { m_requestLog = std::move(log); }

private:
    std::function<void(const std::string&)> m_requestLog;
    void AcceptLoop();
    void Serve(std::unique_ptr<CTcpConnection> connection);
    // Answers one request; FALSE when the connection is to close.
    bool Answer(CTcpConnection& connection, const std::string& method, const std::string& target, bool keepAlive);

    std::string m_root;
    CTcpListener m_listener;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_acceptThread;
    std::mutex m_lock;  // guards the members below
    std::vector<std::thread> m_connections;
    std::map<std::string, std::size_t> m_truncated;
    std::vector<std::string> m_requested;
};
