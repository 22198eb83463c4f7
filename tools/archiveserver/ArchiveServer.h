#pragma once
// Stand-in for the platform's file server of the daily history archives: HTTP/1.1 GET
// on 127.0.0.1 of <base>/YYYY/MM/DD/<id>.zip, with Content-Length, Last-Modified and
// Range (206). Faults can be scripted per path: a redirect, server errors for the next
// requests, a connection cut in the middle of the body. Files come from memory or
// from a folder on disk. Every request head is recorded.
#include "TcpListener.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CArchiveServer {
public:
    CArchiveServer() = default;
    ~CArchiveServer() { Stop(); }
    CArchiveServer(const CArchiveServer&) = delete;
    CArchiveServer& operator=(const CArchiveServer&) = delete;

    bool Start(unsigned short port = 0);
    void Stop();
    unsigned short GetPort() const { return m_port; }
    std::string Url(const std::string& path) const;

    // Serves these bytes at the path (absolute, "/2012/01/30/A1.zip"); the time is
    // the Last-Modified (0: no such header).
    void AddFile(const std::string& path, const std::string& bytes, std::time_t modified = 0);
    // Serves the files below this folder at their relative paths.
    void SetRootFolder(const std::string& folder);
    // The path answers with this status and Location.
    void AddRedirect(const std::string& path, const std::string& location, int status = 302);
    // The next count requests of the path answer with the status (e.g. 503).
    void FailNext(const std::string& path, int count, int status = 503);
    // The next count requests of the path send only the first bytes of the body,
    // then close the connection.
    void CutNext(const std::string& path, int count, std::size_t afterBytes);
    // Answers without a Content-Length header.
    void OmitLength(const std::string& path);

    std::vector<std::string> GetRequests() const;
    int CountRequests(const std::string& path) const;

    // Called with "GET TARGET" for every request, on the serving thread; set before Start.
    void SetRequestLog(std::function<void(const std::string&)> log) { m_requestLog = std::move(log); }

private:
    std::function<void(const std::string&)> m_requestLog;
    struct File {
        std::string bytes;
        std::time_t modified = 0;
    };
    struct Fault {
        int failCount = 0, failStatus = 503;
        int cutCount = 0;
        std::size_t cutAfter = 0;
        std::string location;
        int redirectStatus = 0;
        bool omitLength = false;
    };
    CTcpListener m_listener;
    unsigned short m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;  // guards files, faults, the folder and the requests
    std::map<std::string, File> m_files;
    std::map<std::string, Fault> m_faults;
    std::string m_strRoot;
    std::vector<std::string> m_requests;

    void Run();
    void Serve(CTcpConnection& connection);
};
