/*
 * Fetches one archive over plain HTTP/1.1 into a ".down" file and renames it to the target name
 * once the announced number of bytes has arrived. Start stores the job's data before it launches
 * the thread; Run wraps RunOnce, whose loop alternates between SendRequest (connect, ask, read the
 * header, follow redirects) and reading the body. Failed attempts go through OnAttemptFailed,
 * which decides between waiting, retrying and giving up. Unless a full download is asked for, the
 * size of the ".down" file is the resume position. Stop may come from another thread: it raises
 * m_bStop and the event, then shuts the socket down under m_socketLock to end a blocked call.
 */
#include "HttpDownload.h"

#include "GbkText.h"
#include "Log.h"
#include "Messages.h"
#include "Paths.h"
#include "Socks.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The entry state of an archive whose folder refuses the write, naming the folder.
std::string RefusedWriteState(const std::string& localPath) {
    // The slash is kept: "/backup/a.zip" gives "/backup/", and a bare file name gives "./", the
    // working directory.
    const std::size_t slash = localPath.rfind('/');
    return "写入文件失败: " + (slash == std::string::npos ? std::string("./") : localPath.substr(0, slash + 1));
}

// ReadHeaderBlock gives up beyond this size, so a server that sends header lines without end
// cannot make the string grow without limit.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// A connection lost during the body is tried again at once this many times in a
// row when it brought bytes; after that it goes through the retry policy and its wait.
constexpr int kQuickRetries = 3;
// SendRequest's result when the stop flag ended it (its others are REQ_OK, REQ_RETRY, REQ_FATAL).
constexpr int kSendStopped = 2;

// Stricter than the std::sto* functions, which skip leading blanks, take a sign and throw on empty
// text. Callers also cap the length before they convert, so the conversion cannot overflow.
bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The value of a header at the start of a line of the header block, taken from the
// text as the server sent it; FALSE when there is no such line.
bool HeaderValue(const std::string& header, const std::string& lowerHeader, const std::string& name,
                 std::string& value) {
    // The name has to be lower case and include its colon. Positions found in the lower-case copy
    // are used on the original text, so both must have the same length.
    std::size_t pos = 0;
    for (;;) {
        pos = lowerHeader.find(name, pos);
        if (pos == std::string::npos) return false;
        // A match counts only right after a line break: "x-content-length:" is not taken for
        // "content-length:", and the status line is never searched as a header. The first such
        // line wins when a header is repeated.
        if (pos >= 2 && lowerHeader.compare(pos - 2, 2, "\r\n") == 0) break;
        pos += name.size();
    }
    const std::size_t start = pos + name.size();
    const std::size_t end = header.find("\r\n", start);
    if (end == std::string::npos) return false;
    value = gbk::Trim(std::string_view(header).substr(start, end - start));
    return true;
}

std::time_t Now() { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); }

// The error_code overloads turn a file that vanishes between two calls into FALSE instead of an
// exception. On FALSE the outputs are not to be used; size may already have been written.
bool FileSizeAndTime(const std::string& gbkPath, std::uintmax_t& size, std::time_t& mtime) {
    std::error_code ec;
    const fs::path p = paths::ToFsPath(gbkPath);
    if (!fs::is_regular_file(p, ec)) return false;
    size = fs::file_size(p, ec);
    if (ec) return false;
    const auto ft = fs::last_write_time(p, ec);
    if (ec) return false;
    mtime = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(ft));
    return true;
}

}  // namespace

CHttpDownload::CHttpDownload() = default;

CHttpDownload::~CHttpDownload() {
    // A run in retry mode 2 never ends by itself: it is asked to stop first.
    Stop();
    // The thread has to be over before the connection is freed, because the body loop reads
    // through m_pReader without holding m_socketLock.
    EndThread();
    CloseConnection();
}

// Mode 0 gives up at the first failure, mode 1 counts retries against the maximum, mode 2 goes on
// until stopped. A wait of 0, which negative values become, skips the pause in OnAttemptFailed;
// mode 1 with a maximum of 0 gets 10.
void CHttpDownload::SetRetry(int mode, int waitMs, int maximum) {
    m_nRetryMode = mode;
    m_nRetryWait = waitMs < 0 ? 0 : waitMs;
    m_nRetryMax = (mode == 1 && maximum == 0) ? 10 : maximum;
}

// Window and handler share m_bNotify, so the later setter decides. Setting a window drops the
// handler, which Notify would otherwise prefer.
void CHttpDownload::SetNotify(HWND hWnd, UINT message, BOOL enable) {
    m_notifyHandler = nullptr;
    if (enable && hWnd && IsWindow(hWnd)) {
        m_bNotify = 1;
        m_hNotifyWnd = hWnd;
        m_nNotifyMsg = message;
    } else {
        m_bNotify = 0;
        m_hNotifyWnd = nullptr;
        m_nNotifyMsg = 0;
    }
}

// An empty handler switches all reports off, including those to a window set before.
void CHttpDownload::SetNotifyHandler(std::function<void(int)> handler) {
    m_notifyHandler = std::move(handler);
    m_bNotify = m_notifyHandler ? 1 : 0;
}

// The type is not checked here; an unknown one makes ConnectThroughProxy return REQ_FATAL.
void CHttpDownload::SetProxy(int type, const std::string& host, int port, BOOL auth, const std::string& user,
                             const std::string& password) {
    m_nProxyType = type;
    m_strProxyHost = host;
    m_nProxyPort = port;
    m_bProxyAuth = auth ? 1 : 0;
    m_strProxyUser = user;
    m_strProxyPassword = password;
}

void CHttpDownload::SetServerAuth(BOOL enable, const std::string& user, const std::string& password) {
    m_bServerAuth = enable ? 1 : 0;
    m_strServerUser = user;
    m_strServerPassword = password;
}

void CHttpDownload::SetTimeouts(int connectMs, int receiveMs, int sendMs) {
    m_nConnectTimeout = connectMs;
    m_nReceiveTimeout = receiveMs;
    m_nSendTimeout = sendMs;
}

// Fills the address fields that BuildRequest and the relative redirects in ParseHeader read. A URL
// that does not parse leaves host and path empty and the port 0.
void CHttpDownload::SetUrlForTest(const std::string& url) {
    m_strUrl = url;
    ParseUrl(url, m_strHost, m_strPath, m_nPort);
}

// The entry is not owned and must outlive the run, which keeps writing to it. The job's fields are
// read without a lock, so they may change only after the earlier run is over.
BOOL CHttpDownload::Start(const std::string& url, const std::string& localPath, CDownloadEntry* entry,
                          BOOL fullDownload) {
    WaitThread();
    m_strUrl = url;
    m_strLocalPath = localPath;
    m_pEntry = entry;
    m_bFullDownload = fullDownload ? 1 : 0;
    // Both stop signals are cleared after the wait and before the new thread starts; a leftover
    // Stop would otherwise end the new run at once.
    m_stopEvent.ResetEvent();
    m_bStop = false;
    return StartThread();
}

void CHttpDownload::Stop() {
    // The flag goes up first, so that whatever the event or the shutdown wakes already finds it
    // set and reports a stop instead of a failed attempt. The socket is shut down here but freed
    // only in CloseConnection; the lock keeps the two apart.
    m_bStop = true;
    m_stopEvent.SetEvent();
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (m_socket) m_socket->Shutdown();
}

// Does nothing without an entry. Callers just assign fields in the change and call Notify after
// the lock is released, so a handler may take the same lock to read the entry.
template <class F> void CHttpDownload::SetEntry(F&& change) {
    if (!m_pEntry) return;
    if (m_pEntryLock) m_pEntryLock->Lock();
    change(*m_pEntry);
    if (m_pEntryLock) m_pEntryLock->Unlock();
}

// Codes sent: 1 connected or retrying, 2 progress, 3 body starts, 4 done or identical, 5 bad URL,
// 6 no local path, 7 connection failed, 8 empty answer, 9 write or rename failed, 10 stopped. A
// handler runs on the calling thread, so the download stands still until it returns.
void CHttpDownload::Notify(int code) {
    if (!m_bNotify) return;
    if (m_notifyHandler) m_notifyHandler(code);
    else if (m_hNotifyWnd) ::SendMessage(m_hNotifyWnd, m_nNotifyMsg, static_cast<WPARAM>(code), 0);
}

// The reader goes before the socket it reads from. Setting both pointers to null under the lock
// means that Stop finds either a live socket or none.
void CHttpDownload::CloseConnection() {
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (m_pReader) SockReaderFree(m_pReader, FALSE);
    m_pReader = nullptr;
    SockClose(m_socket, TRUE);
    m_socket = nullptr;
}

// Closing here covers every way out of RunOnce, which can therefore return from the middle of a
// transfer without cleaning up the connection.
int CHttpDownload::Run() {
    const int result = RunOnce();
    CloseConnection();
    m_nLastResult = result;
    return result;
}

BOOL CHttpDownload::ParseUrl(const std::string& text, std::string& host, std::string& path, int& port) {
    host.clear();
    path.clear();
    port = 0;
    const std::string url = gbk::Trim(text);
    // The unsigned type matters: bytes from 0x80 up, as in GBK file names, would be negative in a
    // signed char and be refused as control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return FALSE;  // nothing that could end the request line
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos || gbk::ToLower(url.substr(0, scheme + 3)) != "http://") return FALSE;
    const std::size_t slash = url.find('/', scheme + 3);
    if (slash == std::string::npos) return FALSE;
    const std::string hostPart = url.substr(scheme + 3, slash - scheme - 3);
    const std::size_t colon = hostPart.find(':');
    std::string h = hostPart.substr(0, colon);
    int p = 80;
    if (colon != std::string::npos) {
        const std::string portText = hostPart.substr(colon + 1);
        // Five digits at most keep std::stoi in range; 99999 gets through here and fails the port
        // check below.
        if (!IsDigits(portText) || portText.size() > 5) return FALSE;
        p = std::stoi(portText);
    }
    if (h.empty() || p < 1 || p > 65535) return FALSE;
    host = h;
    path = url.substr(slash);
    port = p;
    return TRUE;
}

// Leaves t untouched when the date cannot be used, so the caller's preset stays. "Tue, 15 Nov 1994
// 12:45:26 GMT" is cut after the comma: day from characters 0-1, month from 3-5, then the year up
// to the next blank and the time from what follows.
void CHttpDownload::ParseHttpDate(const std::string& value, std::time_t& t) {
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos) return;
    std::size_t i = comma + 1;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    std::string rest = value.substr(i);
    if (rest.size() < 6) return;
    const int day = std::atoi(rest.substr(0, 2).c_str());
    static const std::string months = "jan,feb,mar,apr,may,jun,jul,aug,sep,oct,nov,dec";
    const std::size_t found = months.find(gbk::ToLower(rest.substr(3, 3)));
    // Names stand four characters apart: "nov" is found at 40 and gives 40 / 4 + 1 = 11. The
    // remainder test rejects matches across a comma, such as "an," at 1; an unknown month counts
    // as January.
    const int month = (found == std::string::npos || found % 4 != 0) ? 1 : static_cast<int>(found / 4 + 1);
    rest = rest.substr(6);
    std::size_t j = 0;
    while (j < rest.size() && (rest[j] == ' ' || rest[j] == '\t')) ++j;
    rest = rest.substr(j);
    int year = 2000;
    const std::size_t sep = rest.find_first_of(" \t");
    std::string timeText = rest;
    if (sep != std::string::npos) {
        year = std::atoi(rest.substr(0, sep).c_str());
        timeText = rest.substr(sep + 1);
    }
    // Reads two digits at a fixed place in "12:45:26"; parts beyond the end of the text count as
    // 0.
    auto field = [&](std::size_t at) { return at < timeText.size() ? std::atoi(timeText.substr(at, 2).c_str()) : 0; };
    const int hour = field(0), minute = field(3), second = field(6);
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    // A second of 60 is a leap second and simply runs over into the next minute in the sum below.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 60) return;
    // The time ends up as the file's time through the clocks' nanoseconds, which
    // hold only about 1882 to 2262: a date outside this range is no file time
    // and decides no resume.
    static constexpr sys_days kFirst = std::chrono::year{1900} / 1 / 1;
    static constexpr sys_days kEnd = std::chrono::year{2262} / 1 / 1;
    if (sys_days{ymd} < kFirst || sys_days{ymd} >= kEnd) return;
    const sys_seconds s = sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second};
    t = static_cast<std::time_t>(s.time_since_epoch().count());
}

// Every three bytes become four characters of six bits each: "a:b" gives "YTpi". The unsigned char
// casts keep bytes from 0x80 up from spreading their sign bit over the neighbouring bits.
std::string CHttpDownload::Base64Encode(const std::string& text) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for texts shorter than two
    // bytes.
    for (; i + 2 < text.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8) |
                           static_cast<unsigned char>(text[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One or two bytes are left over and padded to four characters: "a" gives "YQ==", "a:" gives
    // "YTo=".
    if (i < text.size()) {
        unsigned v = static_cast<unsigned char>(text[i]) << 16;
        if (i + 1 < text.size()) v |= static_cast<unsigned char>(text[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < text.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Sorts an answer into go on, redirect, retry or give up, and fills the fields SendRequest needs.
// They are reset first, so nothing from the previous answer survives into this one.
int CHttpDownload::ParseHeader(const std::string& header) {
    m_nStatus = 0;
    m_dwContentLength = 0;
    // Stands when the server sends no usable date; the finished file is then stamped with the time
    // of this answer.
    m_tLastModified = Now();
    m_nContentRangeStart = -1;
    const std::string lower = gbk::ToLower(header);
    const std::size_t lineEnd = header.find("\r\n");
    if (lineEnd == std::string::npos) return REQ_FATAL;
    const std::string first = gbk::Trim(std::string_view(header).substr(0, lineEnd));
    const std::size_t sp1 = first.find(' ');
    if (sp1 == std::string::npos) return REQ_FATAL;
    std::size_t sp2 = first.find(' ', sp1 + 1);
    if (sp2 == std::string::npos) sp2 = first.size();  // a status line without a reason phrase
    const std::string statusText = first.substr(sp1 + 1, sp2 - sp1 - 1);
    // The cap of three digits keeps std::stoi in range; "HTTP/1.1 200 OK" yields "200".
    if (!IsDigits(statusText) || statusText.size() > 3) return REQ_FATAL;
    m_nStatus = std::stoi(statusText);

    if (m_nStatus >= 300 && m_nStatus <= 399) {
        std::string location;
        if (!HeaderValue(header, lower, "location:", location) || location.empty()) return REQ_FATAL;
        // The address that sent us on becomes the Referer of the next request, so it has to be
        // saved before m_strUrl changes.
        m_strReferer = m_strUrl;
        std::string url;
        const std::size_t scheme = location.find("://");
        if (scheme != std::string::npos && gbk::ToLower(location.substr(0, scheme)) != "http") {
            CLog::LogString(0, "CHttpDownload::ParseHeader redirect to another scheme refused");
            return REQ_FATAL;
        }
        if (gbk::ToLower(location).find("http://") != std::string::npos) {
            url = location;
        } else {
            location = gbk::Replace(location, '\\', '/');
            // A path from the server's root keeps the current host, and the port only where it is
            // not 80. Reading the first character is fine because an empty location was refused
            // above.
            if (location[0] == '/') {
                url = "http://" + m_strHost + (m_nPort != 80 ? ":" + std::to_string(m_nPort) : "") + location;
            } else {
                int removals = 0;
                for (std::size_t up; (up = location.find("../")) != std::string::npos; ++removals)
                    location.erase(0, up + 3);
                url = m_strUrl;
                for (int i = 0; i <= removals; ++i) {
                    const std::size_t slash = url.rfind('/');
                    // Never into the scheme's "//": the host stays.
                    if (slash == std::string::npos || slash < url.find("://") + 3) break;
                    url.resize(slash);
                }
                url += "/" + location;
            }
        }
        // Parsed into locals, so that an unusable target leaves the current address fields as they
        // were.
        std::string host, path;
        int port = 0;
        if (!ParseUrl(url, host, path, port)) return REQ_FATAL;
        m_strUrl = gbk::Trim(url);
        m_strHost = host;
        m_strPath = path;
        m_nPort = port;
        return REQ_REDIRECT;
    }
    // A server error may pass, so it is worth another try; a 4xx will not change by asking again.
    // SendRequest still treats 416 separately, by looking at m_nStatus.
    if (m_nStatus >= 500) return REQ_RETRY;
    if (m_nStatus >= 400) return REQ_FATAL;

    std::string length;
    // The length is mandatory, because the body loop knows the end of the file only by counting.
    // Ten digits hold the largest DWORD, 4294967295; the check below refuses the ten-digit values
    // above it.
    if (!HeaderValue(header, lower, "content-length:", length) || !IsDigits(length) || length.size() > 10)
        return REQ_FATAL;
    const unsigned long long value = std::stoull(length);
    if (value > 0xFFFFFFFFull) return REQ_FATAL;
    m_dwContentLength = static_cast<DWORD>(value);
    std::string modified;
    if (HeaderValue(header, lower, "last-modified:", modified)) ParseHttpDate(gbk::ToLower(modified), m_tLastModified);
    std::string range;
    if (m_nStatus == 206 && HeaderValue(header, lower, "content-range:", range)) {
        // "bytes N-M/T": where the part starts.
        const std::size_t digits = range.find_first_of("0123456789");
        // In "bytes 500-999/1000" the first digit is at 6 and the dash at 9, which gives 500. If
        // it cannot be read the start stays -1, and SendRequest then has nothing to compare.
        const std::size_t dash = range.find('-', digits == std::string::npos ? 0 : digits);
        if (digits != std::string::npos && dash != std::string::npos && IsDigits(range.substr(digits, dash - digits)) &&
            dash - digits <= 10)
            m_nContentRangeStart = std::stoll(range.substr(digits, dash - digits));
    }
    return REQ_OK;
}

std::string CHttpDownload::BuildRequest(bool withRange) const {
    // An HTTP proxy needs the whole URL to find the server; on a direct or SOCKS connection the
    // server gets the path alone.
    std::string r = "GET " + (m_nProxyType == PROXY_HTTP ? m_strUrl : m_strPath) + " HTTP/1.1\r\n";
    if (m_nProxyType == PROXY_HTTP && m_bProxyAuth)
        r += "Proxy-Authorization: Basic " + Base64Encode(m_strProxyUser + ":" + m_strProxyPassword) + "\r\n";
    if (m_bServerAuth)
        r += "Authorization: Basic " + Base64Encode(m_strServerUser + ":" + m_strServerPassword) + "\r\n";
    r += "Host: " + m_strHost + "\r\n";
    r += "Accept: */*\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";
    r += "User-Agent: " + m_strUserAgent + "\r\n";
    if (!m_strReferer.empty()) r += "Referer: " + m_strReferer + "\r\n";
    r += "Connection: close\r\n";
    // The open end asks for everything from that byte on: with 500 bytes on disk, "bytes=500-".
    if (withRange) r += StrFormat("Range: bytes=%lu-\r\n", static_cast<unsigned long>(m_dwRangeStart));
    r += "\r\n";
    return r;
}

// Expects a fresh m_socket and m_pReader from SendRequest and returns REQ_OK once bytes sent on
// the socket reach the web server, or the HTTP proxy. Proxy replies are read through the same
// reader as the HTTP answer, so bytes it has buffered ahead are not lost.
int CHttpDownload::ConnectThroughProxy() {
    const DWORD timeout = static_cast<DWORD>(m_nConnectTimeout);
    const DWORD sendTimeout = static_cast<DWORD>(m_nSendTimeout);
    const DWORD recvTimeout = static_cast<DWORD>(m_nReceiveTimeout);
    SOCKS_REPLY reply;
    switch (m_nProxyType) {
    case PROXY_NONE:
        return SockConnectHost(m_socket, m_strHost, m_nPort, timeout) == 0 ? REQ_OK : REQ_RETRY;
    case PROXY_HTTP:
        return SockConnectHost(m_socket, m_strProxyHost, m_nProxyPort, timeout) == 0 ? REQ_OK : REQ_RETRY;
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A: {
        // SOCKS 4 carries only an IPv4 address, so the name must be resolved on this side. With
        // 4a, a name that does not resolve here is passed on for the proxy to resolve.
        const DWORD address = SockResolve(m_strHost);
        const bool socks4a = m_nProxyType == PROXY_SOCKS4A && address == SOCK_ADDR_NONE;
        if (!socks4a && address == SOCK_ADDR_NONE) return REQ_RETRY;
        if (SockConnectHost(m_socket, m_strProxyHost, m_nProxyPort, timeout) != 0) return REQ_RETRY;
        const WORD port = static_cast<WORD>(m_nPort);
        const int sent = socks4a ? Socks4aConnect(m_socket, SOCKS_CMD_CONNECT, port, m_strHost, m_strProxyUser, sendTimeout)
                                 : Socks4Connect(m_socket, SOCKS_CMD_CONNECT, port, address, m_strProxyUser, sendTimeout);
        const SocksReplyKind kind = socks4a ? SOCKS_REPLY_V4A : SOCKS_REPLY_V4;
        if (sent != 0 || SocksReadReply(m_pReader, kind, reply, recvTimeout) != 0) return REQ_RETRY;
        if (!SocksCheckReply(reply, kind)) {
            CLog::LogFormat(0, "CHttpDownload::SendRequest SOCKS 4 proxy refused with %d", reply.status);
            return REQ_RETRY;
        }
        return REQ_OK;
    }
    case PROXY_SOCKS5: {
        if (SockConnectHost(m_socket, m_strProxyHost, m_nProxyPort, timeout) != 0) return REQ_RETRY;
        // Method 0 is no authentication, 2 is user and password. The count of 1 or 2 in the
        // greeting hides method 2 when there is no login to offer.
        const BYTE methods[2] = {0, 2};
        if (Socks5Greeting(m_socket, m_bProxyAuth ? 2 : 1, methods, sendTimeout) != 0 ||
            SocksReadReply(m_pReader, SOCKS_REPLY_V5_METHOD, reply, recvTimeout) != 0)
            return REQ_RETRY;
        if (!SocksCheckReply(reply, SOCKS_REPLY_V5_METHOD)) {
            CLog::LogFormat(0, "CHttpDownload::SendRequest SOCKS 5 proxy offers no method we can use (%d)", reply.status);
            return REQ_RETRY;
        }
        // The proxy picks the method. After 2 it expects the login before any connect command;
        // after 0 the connect command follows directly.
        if (reply.status == 2 && m_bProxyAuth) {
            if (Socks5Auth(m_socket, m_strProxyUser, m_strProxyPassword, sendTimeout) != 0 ||
                SocksReadReply(m_pReader, SOCKS_REPLY_V5_AUTH, reply, recvTimeout) != 0)
                return REQ_RETRY;
            if (!SocksCheckReply(reply, SOCKS_REPLY_V5_AUTH)) {
                CLog::LogString(0, "CHttpDownload::SendRequest SOCKS 5 proxy refused the user");
                return REQ_RETRY;
            }
        } else if (reply.status != 0) {
            CLog::LogFormat(0, "CHttpDownload::SendRequest SOCKS 5 method %d not offered", reply.status);
            return REQ_FATAL;
        }
        // An address is sent when the name resolves here, otherwise the name itself, leaving the
        // lookup to the proxy.
        const DWORD address = SockResolve(m_strHost);
        int sent;
        if (address != SOCK_ADDR_NONE) {
            std::string bytes;
            // Highest byte first, as the protocol wants it: 0xC0A80001 becomes C0 A8 00 01.
            for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((address >> shift) & 0xFF);
            sent = Socks5Connect(m_socket, SOCKS_CMD_CONNECT, SOCKS5_ATYP_IPV4, bytes, static_cast<WORD>(m_nPort),
                                 sendTimeout);
        } else {
            sent = Socks5Connect(m_socket, SOCKS_CMD_CONNECT, SOCKS5_ATYP_NAME, m_strHost, static_cast<WORD>(m_nPort),
                                 sendTimeout);
        }
        if (sent != 0 || SocksReadReply(m_pReader, SOCKS_REPLY_V5, reply, recvTimeout) != 0) return REQ_RETRY;
        if (!SocksCheckReply(reply, SOCKS_REPLY_V5)) {
            CLog::LogFormat(0, "CHttpDownload::SendRequest SOCKS 5 proxy refused the connection (%d)", reply.status);
            return REQ_RETRY;
        }
        return REQ_OK;
    }
    default:
        CLog::LogFormat(0, "CHttpDownload::SendRequest unknown proxy type %d", m_nProxyType);
        return REQ_FATAL;
    }
}

// Collects the lines up to the blank one, each closed with CRLF again, since ParseHeader and
// HeaderValue search for those line ends. A line longer than the buffer arrives in pieces and is
// joined without a break.
int CHttpDownload::ReadHeaderBlock(CSockReader* reader, std::string& header, DWORD timeoutMs) {
    char line[1024];
    for (;;) {
        int completion = 0;
        if (SockReadLine(reader, line, sizeof(line), completion, timeoutMs) != 0) return REQ_RETRY;
        // An empty piece is the blank line only when the text before it ended a line. After a long
        // line that exactly filled the buffer, it is merely the rest of that line.
        if (completion == 0 && line[0] == '\0' && (header.empty() || header.ends_with("\r\n"))) return REQ_OK;
        header += line;
        if (completion == 0) header += "\r\n";
        if (header.size() > kMaxHeaderBytes) {
            CLog::LogString(0, "CHttpDownload::SendRequest header too long");
            return REQ_FATAL;
        }
    }
}

// Each turn of the loop uses a new connection; redirects and refused ranges take another turn. On
// REQ_OK the reader stands at the first body byte, and m_bResumed, m_dwDone and m_dwTotal describe
// what is on disk and what is to come.
int CHttpDownload::SendRequest() {
    int redirects = 0;
    for (;;) {
        m_dwDone = 0;
        m_dwContentLength = 0;
        CloseConnection();
        {
            // Stop raises the flag before it takes this lock. So either it finds the new socket
            // and shuts it down, or the check below sees the flag.
            std::lock_guard<std::mutex> lock(m_socketLock);
            m_socket = SockCreate();
            m_pReader = m_socket ? SockReaderCreate(m_socket, kReaderSize) : nullptr;
            if (!m_pReader) {
                CLog::LogString(0, "CHttpDownload::SendRequest no socket");
                return REQ_FATAL;
            }
            // A stop that came before the socket existed could not shut it down.
            if (m_bStop) return kSendStopped;
        }
        const int connected = ConnectThroughProxy();
        // Tested before the result: a shutdown by Stop makes the connect fail, which would
        // otherwise count as a failed attempt.
        if (m_bStop) return kSendStopped;
        if (connected != REQ_OK) return connected;

        bool withRange = false;
        m_dwRangeStart = 0;
        if (!m_bFullDownload) {
            std::uintmax_t size = 0;
            std::time_t t = 0;
            // The size is measured anew on each turn, because an earlier attempt may have added
            // bytes. An empty file needs no range, and the upper bound keeps the size within a
            // DWORD.
            if (FileSizeAndTime(m_strTempPath, size, t) && size > 0 && size < 0xFFFFFFFFull) {
                withRange = true;
                m_dwRangeStart = static_cast<DWORD>(size);
            }
        }
        m_dwDone = m_dwRangeStart;
        const std::string request = BuildRequest(withRange);
        const int length = static_cast<int>(request.size());
        if (SockSendAll(m_socket, request.data(), length, static_cast<DWORD>(m_nSendTimeout)) < length) return REQ_RETRY;
        if (m_bStop) return kSendStopped;

        std::string header;
        const int read = ReadHeaderBlock(m_pReader, header, static_cast<DWORD>(m_nReceiveTimeout));
        if (read == REQ_RETRY) return m_bStop ? kSendStopped : REQ_RETRY;
        if (read != REQ_OK) return read;
        switch (ParseHeader(header)) {
        case REQ_OK:
            if (!withRange) {
                m_bResumed = 0;
                m_dwDone = 0;
                m_dwTotal = m_dwContentLength;
            } else if (m_nStatus == 206) {
                if (m_nContentRangeStart >= 0 && m_nContentRangeStart != static_cast<long long>(m_dwRangeStart)) {
                    // A part that does not continue our bytes would corrupt the file.
                    CLog::LogString(0, "CHttpDownload::SendRequest 206 for another range; starting over");
                    std::error_code ec;
                    fs::remove(paths::ToFsPath(m_strTempPath), ec);
                    return REQ_RETRY;
                }
                m_bResumed = 1;
                // The length of a 206 covers only the part: with 400 bytes on disk and 600
                // announced, the total is 1000.
                m_dwTotal = m_dwContentLength + m_dwDone;
            } else {
                // The server ignored the range and sends the whole file. With m_bResumed at 0,
                // RunOnce opens the temp file with "wb", which drops the old bytes.
                m_bResumed = 0;
                m_dwDone = 0;
                m_dwTotal = m_dwContentLength;
            }
            return REQ_OK;
        case REQ_RETRY:
            CLog::LogFormat(0, "CHttpDownload::SendRequest status %d", m_nStatus);
            return REQ_RETRY;
        case REQ_REDIRECT:
            if (++redirects > kMaxRedirects) {
                CLog::LogString(0, "CHttpDownload::SendRequest too many redirects");
                return REQ_FATAL;
            }
            continue;
        default:
            // Shares the counter with the redirects, so the two together cannot loop for ever. A
            // temp file that already has the archive's full length ends up here too, since its
            // range starts past the last byte. With the file removed, the next turn asks without a
            // range.
            if (m_nStatus == 416 && withRange && ++redirects <= kMaxRedirects) {
                // Our partial file is not a beginning of theirs: start again from byte 0.
                CLog::LogString(1, "CHttpDownload::SendRequest range refused; starting over");
                std::error_code ec;
                fs::remove(paths::ToFsPath(m_strTempPath), ec);
                continue;
            }
            CLog::LogFormat(0, "CHttpDownload::SendRequest refused answer, status %d", m_nStatus);
            return REQ_FATAL;
        }
    }
}

// Returns 0 for "try again" and otherwise the result with which RunOnce ends, so none of the RUN_
// codes returned here may be 0.
int CHttpDownload::OnAttemptFailed() {
    auto setState = [this](const char* state) { SetEntry([&](CDownloadEntry& e) { e.m_strState = state; }); };
    if (m_bStop) {
        setState("已停止...");
        Notify(10);
        return RUN_STOPPED;
    }
    switch (m_nRetryMode) {
    case 0:
        setState("连接失败");
        Notify(7);
        return RUN_FAILED;
    case 1:
        // m_nRetry runs through the whole job; bytes received in between do not set it back.
        if (m_nRetry > m_nRetryMax) {
            setState("连接失败...");
            Notify(7);
            return RUN_FAILED;
        }
        ++m_nRetry;
        SetEntry([&](CDownloadEntry& e) {
            e.m_strState = "重试...";
            e.m_nRetry = m_nRetry;
        });
        Notify(1);
        break;
    case 2:
        // Unlike mode 1, this adds to the entry's own counter, which therefore goes on from the
        // value it had before the run.
        ++m_nRetry;
        SetEntry([&](CDownloadEntry& e) {
            e.m_strState = "重试...";
            ++e.m_nRetry;
        });
        Notify(1);
        break;
    default:
        setState("连接失败...");
        Notify(7);
        return RUN_FAILED;
    }
    // Waiting on the event instead of sleeping lets Stop cut the pause short. Without a pause, the
    // next SendRequest notices the flag.
    if (m_nRetryWait > 0 && m_stopEvent.Wait(static_cast<DWORD>(m_nRetryWait)) == WAIT_OBJECT_0) {
        setState("已停止...");
        Notify(10);
        return RUN_STOPPED_WAITING;
    }
    return 0;
}

// Takes the error as a value because later calls may change errno. The caller has closed the file
// by now. The temp file goes on every write error, so the next run starts from byte 0.
int CHttpDownload::OnWriteFailed(int error) {
    CLog::LogString(0, "CHttpDownload::Run cannot write " + m_strTempPath + ": " + std::strerror(error));
    // The user paused nothing: "已停止..." would send them looking for a pause. A
    // partial file on a full disk can never be finished, and left behind it only
    // holds the space that the next archives need.
    // A folder that refuses the write is named: the user has to pick another or be
    // given the right to it.
    const std::string state = error == ENOSPC || error == EDQUOT ? "磁盘空间不足" : RefusedWriteState(m_strLocalPath);
    std::error_code ec;
    fs::remove(paths::ToFsPath(m_strTempPath), ec);
    SetEntry([&](CDownloadEntry& e) { e.m_strState = state; });
    Notify(9);
    return RUN_FAILED;
}

int CHttpDownload::RunOnce() {
    auto setState = [this](const char* state) { SetEntry([&](CDownloadEntry& e) { e.m_strState = state; }); };
    m_nRetry = 0;
    // Redirects overwrite m_strUrl and the address fields for the rest of the run, so a retry goes
    // straight to the last address with its Referer. Only the start of a run clears this.
    m_strReferer.clear();
    m_strUrl = gbk::Trim(m_strUrl);
    if (!ParseUrl(m_strUrl, m_strHost, m_strPath, m_nPort)) {
        m_strUrl = "http://" + m_strUrl;
        if (!ParseUrl(m_strUrl, m_strHost, m_strPath, m_nPort)) {
            CLog::LogString(0, "CHttpDownload::Run unusable URL");
            Notify(5);
            return RUN_FAILED;
        }
    }
    m_strLocalPath = gbk::Trim(m_strLocalPath);
    if (m_strLocalPath.empty()) {
        Notify(6);
        return RUN_FAILED;
    }
    // Lies in the same folder as the target, so the final rename stays within one file system and
    // needs no copying.
    m_strTempPath = m_strLocalPath + ".down";
    m_dwDone = m_dwTotal = m_dwContentLength = 0;
    bool firstReport = true;
    int quickRetries = 0;
    std::vector<char> block(kBlockSize);

    for (;;) {
        const int sent = SendRequest();
        if (sent == kSendStopped) {
            setState("已停止...");
            Notify(10);
            return RUN_STOPPED;
        }
        if (sent == REQ_FATAL) {
            setState("连接失败");
            Notify(7);
            return RUN_FAILED;
        }
        if (sent == REQ_RETRY) {
            const int r = OnAttemptFailed();
            if (r != 0) return r;
            continue;
        }

        setState("已连接...");
        Notify(1);
        // An archive of 0 bytes is refused. The body loop below relies on this, as it reads before
        // it compares with the total.
        if (m_dwContentLength == 0) {
            setState("文件异常...");
            Notify(8);
            return RUN_FAILED;
        }
        SetEntry([&](CDownloadEntry& e) { e.m_dwSize = m_dwContentLength; });
        // Compares the archive already in place with the answer's header and skips the body when
        // both agree. This works because a finished file is stamped with the server's time at the
        // end; the 2 seconds absorb file systems that store times coarsely.
        if (!m_bFullDownload) {
            std::uintmax_t size = 0;
            std::time_t mtime = 0;
            if (FileSizeAndTime(m_strLocalPath, size, mtime) && size == m_dwTotal &&
                (mtime > m_tLastModified ? mtime - m_tLastModified : m_tLastModified - mtime) <= 2) {
                SetEntry([&](CDownloadEntry& e) {
                    e.m_strState = "已完成";
                    e.m_dwDone = m_dwContentLength;
                });
                Notify(4);
                return RUN_IDENTICAL;
            }
        }
        const fs::path tempPath = paths::ToFsPath(m_strTempPath);
        // The mode has to match what SendRequest settled: "ab" continues at the byte the range
        // started from, "wb" begins an empty file.
        std::FILE* file = std::fopen(tempPath.c_str(), m_bResumed ? "ab" : "wb");
        if (!file) {
            // Saved at once, before another call can overwrite errno.
            const int error = errno;
            return OnWriteFailed(error);
        }
        // Blocks are small; the file is written in bigger chunks.
        std::setvbuf(file, nullptr, _IOFBF, kReaderSize);
        {
            // "/files/a.zip" gives "a.zip"; a path of just "/" is kept as it is.
            const std::size_t slash = m_strPath.rfind('/');
            m_strFileName = (slash == std::string::npos || m_strPath.size() <= 1) ? m_strPath : m_strPath.substr(slash + 1);
        }
        if (firstReport && m_bNotify) {
            SetEntry([&](CDownloadEntry& e) {
                e.m_strFileName = m_strFileName;
                e.m_dwSize = m_dwTotal;
                e.m_dwDone = m_dwDone;
            });
            Notify(2);
            firstReport = false;
        }
        setState("正在下载...");
        Notify(3);

        bool progressed = false, lost = false;
        do {
            if (m_bStop) {
                // Closing writes out the buffered bytes, and the temp file stays, so a later run
                // can resume from it.
                std::fclose(file);
                SetEntry([&](CDownloadEntry& e) {
                    e.m_strState = "已停止...";
                    e.m_dwDone = m_dwDone;
                    e.m_fPercent = m_dwTotal ? static_cast<float>(m_dwDone * 100.0 / m_dwTotal) : 0;
                });
                Notify(10);
                return RUN_STOPPED;
            }
            const DWORD started = GetTickCount();
            // Never more than the answer announced: bytes beyond it are not the file's.
            const int want = static_cast<int>(std::min<DWORD>(kBlockSize, m_dwTotal - m_dwDone));
            const int n = SockReadBlock(m_pReader, block.data(), want, static_cast<DWORD>(m_nReceiveTimeout));
            // End of stream, error and timeout are all treated as a lost connection. The file must
            // be closed before the next SendRequest measures it, or the bytes still in the buffer
            // would be missing from the range start.
            if (n <= 0) {
                std::fclose(file);
                Notify(2);
                lost = true;
                break;
            }
            if (std::fwrite(block.data(), 1, static_cast<std::size_t>(n), file) != static_cast<std::size_t>(n)) {
                // A disk that is full stays full: trying again would only loop.
                const int error = errno;
                std::fclose(file);
                return OnWriteFailed(error);
            }
            // The unsigned difference stays right when the tick counter wraps. A read of under a
            // second counts as one second: 4096 bytes in 200 ms show as 4.0 KB/s.
            const DWORD seconds = (GetTickCount() - started) / 1000;
            const float speed = static_cast<float>(n / 1024.0 / (seconds >= 1 ? seconds : 1));
            m_dwDone += static_cast<DWORD>(n);
            progressed = true;
            if (m_bNotify) {
                SetEntry([&](CDownloadEntry& e) {
                    e.m_dwDone = m_dwDone;
                    // The factor 100.0 makes this a double calculation; in DWORD the product would
                    // overflow from about 43 MB on.
                    e.m_fPercent = static_cast<float>(m_dwDone * 100.0 / m_dwTotal);
                    e.m_fSpeed = speed;
                });
                Notify(2);
            }
        } while (m_dwDone < m_dwTotal);

        if (lost) {
            // Stop's shutdown also ends the read with an error, so the flag is tested before the
            // loss is counted as a failure.
            if (m_bStop) {
                SetEntry([&](CDownloadEntry& e) {
                    e.m_strState = "已停止...";
                    e.m_dwDone = m_dwDone;
                    e.m_fPercent = m_dwTotal ? static_cast<float>(m_dwDone * 100.0 / m_dwTotal) : 0;
                });
                Notify(10);
                return RUN_STOPPED;
            }
            // A quick retry neither waits nor touches m_nRetry. After three of them the next loss
            // goes through OnAttemptFailed, and the count starts again; a connection that brought
            // no bytes goes there directly.
            if (progressed && quickRetries < kQuickRetries) {
                ++quickRetries;
                continue;
            }
            quickRetries = 0;
            const int r = OnAttemptFailed();
            if (r != 0) return r;
            continue;
        }

        // The last buffered bytes reach the disk only here, so a full disk may show up first in
        // this result. Renaming without the check could put a truncated archive in place.
        if (std::fclose(file) != 0) return OnWriteFailed(errno);
        CloseConnection();
        // rename replaces the old archive in one step: there is never a moment
        // without a whole file under the name, and a failure keeps both.
        std::error_code ec;
        const fs::path localPath = paths::ToFsPath(m_strLocalPath);
        fs::rename(tempPath, localPath, ec);
        if (ec) {
            CLog::LogString(0, "CHttpDownload::Run cannot rename to " + m_strLocalPath + ": " + ec.message());
            SetEntry([&](CDownloadEntry& e) { e.m_strState = RefusedWriteState(m_strLocalPath); });
            Notify(9);
            return RUN_FAILED;
        }
        // Gives the archive the server's time, which the comparison before the download looks for
        // next time. An error is ignored: the file is complete and merely keeps the time it was
        // written.
        fs::last_write_time(localPath,
                            std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(m_tLastModified)),
                            ec);
        SetEntry([&](CDownloadEntry& e) {
            e.m_strState = "已完成";
            e.m_bFinished = true;
        });
        Notify(4);
        return RUN_COMPLETE;
    }
}
