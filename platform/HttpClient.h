#pragma once
// Blocking HTTP and HTTPS requests, callable from any thread. Requests running at the
// same time run on connections of their own, so requests on different CHttpClient
// objects run in parallel; one object serves one thread at a time (it holds the
// settings). A connection left open by a finished request (HTTP/1.1 keep-alive) is
// taken again by a later request to the same server, from any object and thread.
//
// A request succeeds (TRUE) when a whole reply came back, whatever its status: the
// caller judges the status, as the original's callers did. Everything else is a
// failure (FALSE) with a code and a text: no connection, a time-out, a reply cut
// short, a reset, too many redirects, a stop. DownloadFile also fails on a status
// outside 200..299, and never leaves a partial file under the target's name.
//
// Proxies: by default the user's proxy settings of the environment (http_proxy,
// https_proxy, all_proxy, no_proxy) as on the original, where the system's settings
// applied; a proxy can be given explicitly instead, or none.
#include "WinTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum HttpError {
    HTTP_OK = 0,
    HTTP_BAD_URL = 1,            // not an http or https URL, or malformed
    HTTP_RESOLVE = 2,            // host or proxy name did not resolve
    HTTP_CONNECT = 3,            // no connection to the server or the proxy
    HTTP_TIMEOUT = 4,            // connect, silence or total time-out
    HTTP_TOO_MANY_REDIRECTS = 5,
    HTTP_PROXY = 6,              // the proxy refused (407 included) or failed
    HTTP_TLS = 7,                // secure connection or certificate failure
    HTTP_CONNECTION_LOST = 8,    // reset, closed before the reply, or a reply cut short
    HTTP_STATUS = 9,             // DownloadFile: the final status is not 2xx
    HTTP_FILE = 10,              // DownloadFile: the file cannot be written
    HTTP_STOPPED = 11,           // the stop flag was set, or the body sink said stop
    HTTP_FAILED = 12,            // anything else
};

struct HttpProxy {
    enum Kind { FromEnvironment, None, Http, Socks4, Socks5 };
    Kind kind = FromEnvironment;
    std::string host;
    int port = 0;
    std::string user;      // optional credentials (SOCKS 4 takes the user only)
    std::string password;
};

struct HttpReply {
    long status = 0;                                          // of the final reply
    std::vector<std::pair<std::string, std::string>> headers;  // of the final reply, in order
    std::string body;                                         // empty when a sink took it
    std::string effectiveUrl;                                 // after redirects
    std::int64_t fileTime = -1;  // Last-Modified in seconds since 1970, -1 when not given
    int error = HTTP_OK;
    std::string errorText;  // GBK, like all text

    // The first header of that name, compared without regard to ASCII case.
    std::string GetHeader(std::string_view name) const;
};

class CHttpClient {
public:
    // Takes a part of the body as it arrives; FALSE ends the transfer (HTTP_STOPPED).
    using BodySink = std::function<bool(const char* data, std::size_t size)>;

    CHttpClient();

    // Time-outs in milliseconds; INFINITE for none. The silence time-out ends a
    // transfer that moved no byte for that long (checked about once a second).
    void SetConnectTimeout(DWORD ms) { m_connectTimeout = ms; }
    void SetSilenceTimeout(DWORD ms) { m_silenceTimeout = ms; }
    void SetTotalTimeout(DWORD ms) { m_totalTimeout = ms; }
    // Redirects followed at most; 0 returns the 3xx reply itself.
    void SetMaxRedirects(int count) { m_maxRedirects = count; }
    void SetProxy(const HttpProxy& proxy) { m_proxy = proxy; }
    void SetUserAgent(std::string_view agent) { m_userAgent = agent; }
    // "Name: value" (or "Name:value"); a later header of the same name replaces an
    // earlier one. The text goes out as it stands.
    void AddHeader(std::string_view line);
    // Several lines separated by "\r\n", as the original's header texts are written.
    void AddHeaders(std::string_view block);
    bool HasHeader(std::string_view name) const;
    void ClearHeaders() { m_headers.clear(); }
    // The next requests ask for the body from this byte on (Range); -1 for all.
    void SetRangeFrom(std::int64_t offset) { m_rangeFrom = offset; }
    // A flag another thread sets to end a running request (HTTP_STOPPED); null for none.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    BOOL Get(std::string_view url, HttpReply& reply);
    BOOL Get(std::string_view url, HttpReply& reply, const BodySink& sink);
    // The body goes out with its length declared, as given; no Content-Type unless
    // the caller adds one.
    BOOL Post(std::string_view url, std::string_view body, HttpReply& reply);
    BOOL Post(std::string_view url, std::string_view body, HttpReply& reply, const BodySink& sink);

    // Downloads to a file (GBK path) through "<path>.part", renamed over the target
    // only when the whole body has arrived with a 2xx status. With resume, an
    // existing "<path>.part" is continued with a Range request (a server that sends
    // the whole body again is written from the start) and is kept after a failure
    // for the next attempt; without resume it is removed after a failure.
    BOOL DownloadFile(std::string_view url, std::string_view gbkPath, HttpReply& reply, bool resume = false);

    // Percent-encodes what may not stand in a URL as it is (blanks, control
    // characters, bytes above 0x7F, and " < > \ ^ ` { | }), leaving the rest alone,
    // so that a URL written with a blank in its query still goes out as the caller meant.
    static std::string EscapeUrl(std::string_view url);
    // Percent-encodes everything but letters, digits and "-._~": for one query value.
    static std::string EscapeComponent(std::string_view text);

private:
    BOOL Perform(const char* method, std::string_view url, const std::string_view* body, HttpReply& reply,
                 const BodySink* sink);

    DWORD m_connectTimeout = 15000;
    DWORD m_silenceTimeout = 30000;
    DWORD m_totalTimeout = INFINITE;
    int m_maxRedirects = 5;
    HttpProxy m_proxy;
    std::string m_userAgent;
    std::vector<std::string> m_headers;
    std::int64_t m_rangeFrom = -1;
    const std::atomic<bool>* m_stop = nullptr;
};
