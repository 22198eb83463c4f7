#include "HttpClient.h"

#include "GbkText.h"
#include "Log.h"
#include "Module.h"
#include "Paths.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {

// libcurl is opened with the first request, not by the loader at every start of
// every program: with the two dozen libraries it brings (TLS, Kerberos, LDAP,
// SSH ...) it is some 10 ms and 5 MB of a start that makes no request yet.
struct CurlLibrary {
    bool loaded = false;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// Loaded and initialised once (the first caller waits for it); without the library
// every request fails, logged once.
const CurlLibrary& Curl() {
    static const CurlLibrary library = [] {
        CurlLibrary c;
        std::string error;
        void* so = modules::Open("libcurl.so.4", error);
        auto take = [so, &error](auto& fn, const char* name) { return modules::Take(so, fn, name, error); };
        c.loaded = so && take(c.global_init, "curl_global_init") && take(c.easy_init, "curl_easy_init") &&
                   take(c.easy_setopt, "curl_easy_setopt") && take(c.easy_perform, "curl_easy_perform") &&
                   take(c.easy_getinfo, "curl_easy_getinfo") && take(c.easy_cleanup, "curl_easy_cleanup") &&
                   take(c.easy_strerror, "curl_easy_strerror") && take(c.share_init, "curl_share_init") &&
                   take(c.share_setopt, "curl_share_setopt") && take(c.slist_append, "curl_slist_append") &&
                   take(c.slist_free_all, "curl_slist_free_all");
        if (!c.loaded) {
            CLog::LogFormat(0, "CHttpClient libcurl cannot be loaded: %s", error.c_str());
            return c;
        }
        c.global_init(CURL_GLOBAL_DEFAULT);
        return c;
    }();
    return library;
}

// A URL for the log: without its query, which may carry a user's credentials.
std::string UrlForLog(std::string_view url) {
    size_t q = url.find_first_of("?#");
    return std::string(url.substr(0, q));
}

std::string HeaderName(std::string_view line) {
    size_t colon = line.find(':');
    return gbk::Trim(line.substr(0, colon == std::string_view::npos ? line.size() : colon));
}

struct Transfer {
    HttpReply& reply;
    const CHttpClient::BodySink* sink;
    const std::atomic<bool>* stop;
    bool following;
    bool sawLocation = false;
    bool sinkStopped = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // A new reply begins (after a redirect, a 100 Continue or a proxy's CONNECT
        // answer): only the last one is handed back.
        t.reply.headers.clear();
        t.reply.body.clear();
        t.sawLocation = false;
        size_t blank = line.find(' ');
        t.reply.status = blank == std::string_view::npos ? 0 : std::atol(std::string(line.substr(blank + 1, 3)).c_str());
        return bytes;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return bytes;
    std::string name = gbk::Trim(line.substr(0, colon));
    std::string value = gbk::Trim(line.substr(colon + 1));
    if (gbk::EqualsNoCase(name, "Location")) t.sawLocation = true;
    t.reply.headers.emplace_back(std::move(name), std::move(value));
    return bytes;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // The body of a redirect that is being followed is nobody's business.
    if (t.following && t.sawLocation && t.reply.status >= 300 && t.reply.status < 400) return bytes;
    if (t.sink) {
        if (!(*t.sink)(data, bytes)) {
            t.sinkStopped = true;
            return 0;
        }
        return bytes;
    }
    t.reply.body.append(data, bytes);
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    Transfer& t = *static_cast<Transfer*>(user);
    return t.stop && t.stop->load() ? 1 : 0;
}

int ErrorOf(CURLcode code, const Transfer& t) {
    switch (code) {
    case CURLE_OK: return HTTP_OK;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return HTTP_BAD_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HTTP_RESOLVE;
    case CURLE_COULDNT_CONNECT: return HTTP_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return HTTP_TIMEOUT;
    case CURLE_TOO_MANY_REDIRECTS: return HTTP_TOO_MANY_REDIRECTS;
    case CURLE_PROXY: return HTTP_PROXY;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return HTTP_TLS;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return HTTP_CONNECTION_LOST;
    case CURLE_ABORTED_BY_CALLBACK: return HTTP_STOPPED;
    case CURLE_WRITE_ERROR: return t.sinkStopped ? HTTP_STOPPED : HTTP_FILE;
    default: return HTTP_FAILED;
    }
}

// Open connections are kept between requests in one connection cache for the whole
// process, so the next request to the same server goes out on a connection that is
// already open instead of a new one for every file of a long download list, whichever
// object and thread sends it. Every request gets a transfer handle of its own: a handle
// that served an earlier request keeps a pointer to that reply's last header, and the
// libcurl of this system follows it when the next reply starts with a folded header line,
// after the header it points to was freed (heap corruption from a server's reply).
// A connection serves one request at a time, so parallel requests still run on
// connections of their own.
class ConnectionCache {
public:
    static ConnectionCache& Get() {
        // Never destroyed: a request may still run on a thread while the program ends.
        static ConnectionCache* cache = new ConnectionCache;
        return *cache;
    }

    CURL* Take() {
        if (!Curl().loaded) return nullptr;
        CURL* handle = Curl().easy_init();
        if (handle && m_share) Curl().easy_setopt(handle, CURLOPT_SHARE, m_share);
        return handle;
    }

    void Give(CURL* handle) {
        // The handle's connections stay in the shared cache.
        Curl().easy_cleanup(handle);
    }

private:
    ConnectionCache() : m_share(Curl().loaded ? Curl().share_init() : nullptr) {
        if (!m_share) return;
        Curl().share_setopt(m_share, CURLSHOPT_LOCKFUNC, Lock);
        Curl().share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, Unlock);
        Curl().share_setopt(m_share, CURLSHOPT_USERDATA, this);
        Curl().share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        Curl().share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }

    std::mutex& MutexOf(curl_lock_data data) {
        return m_mutexes[static_cast<std::size_t>(data) % kMutexes];
    }
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<ConnectionCache*>(user)->MutexOf(data).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<ConnectionCache*>(user)->MutexOf(data).unlock();
    }

    static constexpr std::size_t kMutexes = CURL_LOCK_DATA_LAST;
    CURLSH* m_share;
    std::mutex m_mutexes[kMutexes];
};

struct EasyHandle {
    EasyHandle() : handle(ConnectionCache::Get().Take()) {}
    ~EasyHandle() {
        if (handle) ConnectionCache::Get().Give(handle);
        if (headers) Curl().slist_free_all(headers);
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    CURL* handle;
    curl_slist* headers = nullptr;
};

long MsOption(DWORD ms) { return ms == INFINITE ? 0L : static_cast<long>(ms); }

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void AppendEscaped(std::string& out, unsigned char c) {
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
}

}  // namespace

std::string HttpReply::GetHeader(std::string_view name) const {
    for (const auto& h : headers)
        if (gbk::EqualsNoCase(h.first, name)) return h.second;
    return {};
}

CHttpClient::CHttpClient() = default;

void CHttpClient::AddHeader(std::string_view line) {
    std::string text = gbk::Trim(line);
    if (text.empty() || text.find(':') == std::string::npos) return;
    // A CR or LF inside a header would let the text add lines of its own.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    const std::string name = HeaderName(text);
    for (std::string& existing : m_headers)
        if (gbk::EqualsNoCase(HeaderName(existing), name)) {
            existing = text;
            return;
        }
    m_headers.push_back(text);
}

void CHttpClient::AddHeaders(std::string_view block) {
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = block.size();
        AddHeader(block.substr(start, end - start));
        start = end + 1;
    }
}

bool CHttpClient::HasHeader(std::string_view name) const {
    for (const std::string& existing : m_headers)
        if (gbk::EqualsNoCase(HeaderName(existing), gbk::Trim(name))) return true;
    return false;
}

BOOL CHttpClient::Get(std::string_view url, HttpReply& reply) { return Perform("GET", url, nullptr, reply, nullptr); }

BOOL CHttpClient::Get(std::string_view url, HttpReply& reply, const BodySink& sink) {
    return Perform("GET", url, nullptr, reply, &sink);
}

BOOL CHttpClient::Post(std::string_view url, std::string_view body, HttpReply& reply) {
    return Perform("POST", url, &body, reply, nullptr);
}

BOOL CHttpClient::Post(std::string_view url, std::string_view body, HttpReply& reply, const BodySink& sink) {
    return Perform("POST", url, &body, reply, &sink);
}

BOOL CHttpClient::Perform(const char* method, std::string_view url, const std::string_view* body, HttpReply& reply,
                          const BodySink* sink) {
    reply = HttpReply();
    EasyHandle easy;
    if (!easy.handle) {
        reply.error = HTTP_FAILED;
        reply.errorText = "cannot start a transfer";
        CLog::LogFormat(0, "CHttpClient::%s curl_easy_init failed", method);
        return FALSE;
    }
    CURL* h = easy.handle;
    const std::string urlText(url);
    Transfer transfer{reply, sink, m_stop, m_maxRedirects > 0};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Curl().easy_setopt(h, CURLOPT_URL, urlText.c_str());
    // Only web addresses: a URL from a server or a file must not reach file:// or
    // any of the other protocols libcurl knows, not even through a redirect.
    Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    Curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, MsOption(m_connectTimeout));
    Curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, MsOption(m_totalTimeout));
    if (m_silenceTimeout != INFINITE) {
        Curl().easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl().easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>((m_silenceTimeout + 999) / 1000));
    }
    Curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, m_maxRedirects > 0 ? 1L : 0L);
    Curl().easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(m_maxRedirects));
    Curl().easy_setopt(h, CURLOPT_FILETIME, 1L);

    switch (m_proxy.kind) {
    case HttpProxy::FromEnvironment: break;  // libcurl reads the proxy variables itself
    case HttpProxy::None: Curl().easy_setopt(h, CURLOPT_PROXY, ""); break;
    case HttpProxy::Http:
    case HttpProxy::Socks4:
    case HttpProxy::Socks5: {
        const char* scheme = m_proxy.kind == HttpProxy::Http     ? "http://"
                             : m_proxy.kind == HttpProxy::Socks4 ? "socks4://"
                                                                 : "socks5h://";
        std::string proxy = scheme + m_proxy.host + ":" + std::to_string(m_proxy.port);
        Curl().easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
        // A proxy given explicitly serves every host; the environment's exceptions
        // belong to the environment's proxy.
        Curl().easy_setopt(h, CURLOPT_NOPROXY, "");
        if (!m_proxy.user.empty()) {
            Curl().easy_setopt(h, CURLOPT_PROXYUSERNAME, m_proxy.user.c_str());
            Curl().easy_setopt(h, CURLOPT_PROXYPASSWORD, m_proxy.password.c_str());
        }
        break;
    }
    }

    for (const std::string& line : m_headers) easy.headers = Curl().slist_append(easy.headers, line.c_str());
    // Servers of the original never saw "Expect: 100-continue", and some answer it badly.
    easy.headers = Curl().slist_append(easy.headers, "Expect:");
    if (body && !HasHeader("Content-Type")) easy.headers = Curl().slist_append(easy.headers, "Content-Type:");
    Curl().easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);
    if (!m_userAgent.empty()) Curl().easy_setopt(h, CURLOPT_USERAGENT, m_userAgent.c_str());
    std::string range;
    if (m_rangeFrom >= 0) {
        range = std::to_string(m_rangeFrom) + "-";
        Curl().easy_setopt(h, CURLOPT_RANGE, range.c_str());
    }
    if (body) {
        Curl().easy_setopt(h, CURLOPT_POST, 1L);
        Curl().easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
        Curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
        Curl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    Curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    Curl().easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    Curl().easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    Curl().easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = Curl().easy_perform(h);

    long status = 0;
    if (Curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status) reply.status = status;
    char* effective = nullptr;
    if (Curl().easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        reply.effectiveUrl = effective;
    curl_off_t fileTime = -1;
    if (Curl().easy_getinfo(h, CURLINFO_FILETIME_T, &fileTime) == CURLE_OK) reply.fileTime = fileTime;

    if (code == CURLE_OK && reply.status != 407) return TRUE;
    if (code == CURLE_OK) {
        // The proxy's refusal is no reply of the server the caller asked.
        reply.error = HTTP_PROXY;
        reply.errorText = "the proxy asks for other credentials (407)";
    } else {
        reply.error = ErrorOf(code, transfer);
        reply.errorText = errorBuffer[0] ? errorBuffer : Curl().easy_strerror(code);
    }
    CLog::LogFormat(0, "CHttpClient::%s %s failed: %d %s", method, UrlForLog(url).c_str(), reply.error,
                    reply.errorText.c_str());
    return FALSE;
}

BOOL CHttpClient::DownloadFile(std::string_view url, std::string_view gbkPath, HttpReply& reply, bool resume) {
    namespace fs = std::filesystem;
    const fs::path target = paths::ToFsPath(gbkPath);
    fs::path part = target;
    part += ".part";
    std::error_code ec;
    std::int64_t offset = 0;
    if (resume && fs::is_regular_file(part, ec)) offset = static_cast<std::int64_t>(fs::file_size(part, ec));
    if (!resume || ec) offset = 0;

    const std::int64_t savedRange = m_rangeFrom;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::FILE* file = nullptr;
        bool fileFailed = false;
        bool badRange = false;
        BodySink toFile = [&](const char* data, std::size_t size) {
            if (reply.status < 200 || reply.status > 299) return true;  // an error page: not for the file
            if (!file) {
                const char* mode = "wb";
                if (reply.status == 206) {
                    // Only a continuation of exactly our bytes may be appended.
                    std::string contentRange = reply.GetHeader("Content-Range");
                    std::string expected = "bytes " + std::to_string(offset) + "-";
                    if (offset <= 0 || contentRange.compare(0, expected.size(), expected) != 0) {
                        badRange = true;
                        return false;
                    }
                    mode = "ab";
                }
                file = std::fopen(part.c_str(), mode);
                if (!file) {
                    fileFailed = true;
                    return false;
                }
            }
            if (std::fwrite(data, 1, size, file) != size) {
                fileFailed = true;
                return false;
            }
            return true;
        };

        m_rangeFrom = offset > 0 ? offset : -1;
        BOOL ok = Perform("GET", url, nullptr, reply, &toFile);
        m_rangeFrom = savedRange;

        if (ok && reply.status >= 200 && reply.status <= 299 && !file) {
            // An empty body, or a 206 with nothing left: the file is what we have.
            file = std::fopen(part.c_str(), reply.status == 206 ? "ab" : "wb");
            if (!file) fileFailed = true;
        }
        if (file && std::fclose(file) != 0) fileFailed = true;

        if (ok && reply.status == 416 && offset > 0 && attempt == 0) {
            // The server has nothing beyond our bytes and cannot tell us whether they are
            // the whole file: start over rather than pass them off as complete.
            fs::remove(part, ec);
            offset = 0;
            continue;
        }
        if (fileFailed || badRange) {
            reply.error = fileFailed ? HTTP_FILE : HTTP_FAILED;
            reply.errorText = fileFailed ? "cannot write " + paths::FromFsPath(part) : "reply does not continue the partial file";
            ok = FALSE;
            if (badRange) resume = false;
        } else if (ok && (reply.status < 200 || reply.status > 299)) {
            reply.error = HTTP_STATUS;
            reply.errorText = "HTTP status " + std::to_string(reply.status);
            ok = FALSE;
        }
        if (ok) {
            fs::rename(part, target, ec);
            if (!ec) return TRUE;
            reply.error = HTTP_FILE;
            reply.errorText = "cannot rename to " + paths::FromFsPath(target);
        }
        if (!resume) fs::remove(part, ec);
        CLog::LogFormat(0, "CHttpClient::DownloadFile %s failed: %d %s", UrlForLog(url).c_str(), reply.error,
                        reply.errorText.c_str());
        return FALSE;
    }
    return FALSE;
}

std::string CHttpClient::EscapeUrl(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            AppendEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string CHttpClient::EscapeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (IsUnreserved(c))
            out += static_cast<char>(c);
        else
            AppendEscaped(out, c);
    }
    return out;
}
