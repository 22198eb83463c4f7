#pragma once
// Fetches one file over HTTP/1.1 on a thread of its own into a local path: the body
// goes to "<path>.down", which takes the path's place only when it is complete.
// Follows redirects (at most kMaxRedirects), retries by its policy, resumes with a
// Range request when asked, reaches the server directly or through an HTTP, SOCKS 4,
// SOCKS 4a or SOCKS 5 proxy, and reports into a CDownloadEntry with synchronous
// notifications (codes below).
//
// Codes: 1 connected / retrying, 2 progress, 3 body begins, 4 complete, 5 bad URL,
// 6 no local path, 7 failed, 8 content length 0, 9 local file fault, 10 stopped.
#include "DownloadEntry.h"
#include "SockReader.h"
#include "Sync.h"
#include "WinMessages.h"
#include "WorkerThread.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

class CHttpDownload : public CWorkerThread {
public:
    enum ProxyType { PROXY_NONE = 0, PROXY_HTTP = 1, PROXY_SOCKS4 = 3, PROXY_SOCKS4A = 4, PROXY_SOCKS5 = 5 };
    enum RunResult { RUN_COMPLETE = 0, RUN_IDENTICAL = 1, RUN_STOPPED = 2, RUN_FAILED = 3, RUN_STOPPED_WAITING = -1 };
    enum RequestResult { REQ_OK = 0, REQ_RETRY = 1, REQ_REDIRECT = 2, REQ_FATAL = 3 };
    static constexpr int kBlockSize = 10240;
    // The socket is read in bulk into the reader's ring; the body still moves to the
    // file, and is reported, a block at a time.
    static constexpr int kReaderSize = 256 * 1024;
    static constexpr int kMaxRedirects = 10;

    CHttpDownload();
    ~CHttpDownload() override;

    // mode 0: fail at the first failure; 1: up to maximum retries (0 means 10);
    // 2: retry without end. waitMs: the pause before each retry.
    void SetRetry(int mode, int waitMs, int maximum);
    // Notifications by SendMessage(hWnd, message, code, 0); off unless enable is set
    // and hWnd is a window.
    void SetNotify(HWND hWnd, UINT message, BOOL enable);
    // For an owner without a window: the handler runs on the download's thread.
    void SetNotifyHandler(std::function<void(int code)> handler);
    // The lock under which the entry's fields are written (the owner's task lock).
    void SetEntryLock(CCriticalSection* lock) { m_pEntryLock = lock; }
    void SetProxy(int type, const std::string& host, int port, BOOL auth = FALSE, const std::string& user = {},
                  const std::string& password = {});
    void SetServerAuth(BOOL enable, const std::string& user, const std::string& password);
    void SetTimeouts(int connectMs, int receiveMs, int sendMs);

    // Waits for a previous run, then starts fetching url into localPath. TRUE when
    // the run is active. The entry must live until the run has ended.
    BOOL Start(const std::string& url, const std::string& localPath, CDownloadEntry* entry, BOOL fullDownload);
    // Asks the run to stop; returns at once. A wait on the network ends at once too.
    void Stop();
    int GetLastResult() const { return m_nLastResult; }

    // The steps of a run, public for their tests.
    // "http://host[:port]/path": FALSE for another scheme, no path, a bad port, or
    // blanks and control characters anywhere.
    static BOOL ParseUrl(const std::string& text, std::string& host, std::string& path, int& port);
    // The status, content length and last-modified time of a header block; for a
    // redirect the URL, host, port, path and referer are changed. REQ_* result.
    int ParseHeader(const std::string& header);
    // Reads the reply's header block up to its blank line, lines joined with
    // "\r\n": REQ_OK, REQ_RETRY when the stream ends first, REQ_FATAL when it
    // grows too long.
    static int ReadHeaderBlock(CSockReader* reader, std::string& header, DWORD timeoutMs);
    // RFC 1123 dates (the zone is GMT by definition); t unchanged when unreadable.
    static void ParseHttpDate(const std::string& value, std::time_t& t);
    static std::string Base64Encode(const std::string& text);
    // The request text of the current URL.
    std::string BuildRequest(bool withRange) const;

    const std::string& GetUrl() const { return m_strUrl; }
    const std::string& GetHost() const { return m_strHost; }
    const std::string& GetPath() const { return m_strPath; }
    int GetPort() const { return m_nPort; }
    const std::string& GetReferer() const { return m_strReferer; }
    int GetStatus() const { return m_nStatus; }
    DWORD GetContentLength() const { return m_dwContentLength; }
    std::time_t GetLastModified() const { return m_tLastModified; }
    void SetUrlForTest(const std::string& url);

protected:
    int Run() override;

private:
    std::string m_strUrl;
    std::string m_strLocalPath;
    std::string m_strTempPath;
    std::atomic<bool> m_bStop{false};
    int m_bFullDownload = 0;
    int m_bResumed = 0;
    DWORD m_dwTotal = 0;
    DWORD m_dwDone = 0;
    DWORD m_dwContentLength = 0;
    DWORD m_dwRangeStart = 0;  // the Range offset sent with the current request
    long long m_nContentRangeStart = -1;
    int m_nStatus = 0;
    std::time_t m_tLastModified = 0;
    std::string m_strReferer;
    std::string m_strUserAgent = "HttpDownload/2.0";
    int m_nConnectTimeout = 10000, m_nReceiveTimeout = 10000, m_nSendTimeout = 10000;
    int m_nRetryMode = 0, m_nRetryWait = 0, m_nRetryMax = 0;
    int m_nRetry = 0;
    int m_bNotify = 0;
    HWND m_hNotifyWnd = nullptr;
    UINT m_nNotifyMsg = 0;
    std::function<void(int)> m_notifyHandler;
    int m_bServerAuth = 0;
    std::string m_strServerUser, m_strServerPassword;
    std::string m_strProxyHost;
    int m_nProxyPort = 0;
    int m_nProxyType = PROXY_NONE;
    int m_bProxyAuth = 0;
    std::string m_strProxyUser, m_strProxyPassword;
    std::string m_strHost, m_strPath, m_strFileName;
    int m_nPort = 80;
    std::mutex m_socketLock;  // guards m_socket against Stop on the UI thread
    SOCKHANDLE m_socket = nullptr;
    CSockReader* m_pReader = nullptr;
    CEvent m_stopEvent{true, true};
    CDownloadEntry* m_pEntry = nullptr;
    CCriticalSection* m_pEntryLock = nullptr;
    std::atomic<int> m_nLastResult{RUN_COMPLETE};

    int RunOnce();
    int SendRequest();
    int ConnectThroughProxy();
    void CloseConnection();
    void Notify(int code);
    template <class F> void SetEntry(F&& change);
    // The retry policy after a failed attempt: 0 to try again, else the run's result.
    int OnAttemptFailed();
    // The end of a run whose temporary file could not be written (error: the errno
    // of the failure): the entry says why, and the bytes that cannot become the
    // archive are removed.
    int OnWriteFailed(int error);
};
