/*
 * Runs a small HTTP server for map tiles, place lookups and plain files that can also misbehave on
 * request. One accept thread hands each connection to its own worker, which collects request
 * heads, logs them and answers them in turn until one side ends it. Answer takes a pending fault,
 * then picks a handler by path; the handlers' result travels back to the worker and decides
 * whether the connection stays open. Settings guarded by m_lock are copied out before a handler
 * writes to its socket, so a slow client does not hold up the others.
 */
#include "TileServer.h"

#include "TilePicture.h"

#include <zlib.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD kWriteMs = 5000;
constexpr std::size_t kMaxRequestHead = 8192;
// A waiting read comes back this often, so that the worker can look at m_stop.
constexpr int kReadSliceMs = 50;

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// The value of a request header (names in any case), empty when absent.
std::string Header(const std::string& head, const std::string& name) {
    const std::string wanted = Lower(name);
    // pos stands on the line break before the header being read, so the search starts behind the
    // request line. The first header of the name wins. The blank line at the end has no colon and
    // is passed over.
    for (std::size_t pos = head.find("\r\n"); pos != std::string::npos && pos + 2 < head.size();) {
        const std::size_t next = head.find("\r\n", pos + 2);
        const std::string line = head.substr(pos + 2, (next == std::string::npos ? head.size() : next) - pos - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && Lower(Trim(line.substr(0, colon))) == wanted)
            return Trim(line.substr(colon + 1));
        pos = next;
    }
    return {};
}

// An escape that is cut short or has no two hex digits is copied as it stands: "%2Fa+b%4" becomes
// "/a b%4".
std::string PercentDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Values are decoded, names are not. A later duplicate replaces an earlier one, and a name without
// "=" gets an empty value: "x=1&y&x=2" gives x "2" and y "". The loop runs to pos == size so that
// an empty last pair ends it normally.
std::map<std::string, std::string> Query(const std::string& target) {
    std::map<std::string, std::string> params;
    const std::size_t q = target.find('?');
    if (q == std::string::npos) return params;
    const std::string query = target.substr(q + 1);
    for (std::size_t pos = 0; pos <= query.size();) {
        std::size_t amp = query.find('&', pos);
        if (amp == std::string::npos) amp = query.size();
        const std::string pair = query.substr(pos, amp - pos);
        const std::size_t eq = pair.find('=');
        if (!pair.empty()) params[pair.substr(0, eq)] = eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1));
        pos = amp + 1;
    }
    return params;
}

// Takes an optional minus and digits only. The limit of 12 characters keeps the number well inside
// long long, and value is left alone on failure.
bool ParseInt(const std::string& s, long long& value) {
    if (s.empty() || s.size() > 12) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    value = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

std::string HttpDate() {
    // gmtime returns a pointer to shared storage, so the workers must format their dates one at a
    // time.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    const std::time_t now = std::time(nullptr);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&now));
    return text;
}

std::string StatusPage(int status, const char* reason, bool close) {
    const std::string body = "<html><body><h1>" + std::to_string(status) + " " + reason + "</h1></body></html>";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nDate: " + HttpDate() +
           "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           (close ? "Connection: close\r\n" : "") + "\r\n" + body;
}

// Returns an empty string when zlib cannot start. The window argument 31 is zlib's 15 bits plus
// 16, which asks for a gzip wrapper instead of a zlib one.
std::string Gzip(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound makes room for the worst case, so a single deflate call with Z_FINISH
    // completes; the string is then cut to the bytes produced.
    std::string out(deflateBound(&z, uLong(data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Each chunk has its size in hex before it: 9000 bytes go out as fa0, fa0 and 3e8, then the
// closing zero chunk. An empty body gives the closing chunk alone.
std::string Chunked(const std::string& body) {
    std::string out;
    for (std::size_t pos = 0; pos < body.size(); pos += 4000) {
        const std::size_t n = std::min<std::size_t>(4000, body.size() - pos);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size + body.substr(pos, n) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Finds the first opening and the first closing tag, and only an opening tag without attributes.
// In "<x>121.5</x>" the closing tag is at 8, so 8 - 0 - 1 - 2 = 5 characters are taken from
// position 3.
std::string InnerText(const std::string& xml, const std::string& tag) {
    const std::size_t b = xml.find("<" + tag + ">");
    const std::size_t e = xml.find("</" + tag + ">");
    if (b == std::string::npos || e == std::string::npos || e < b) return {};
    return xml.substr(b + tag.size() + 2, e - b - tag.size() - 2);
}

// Rounding to a millionth of a degree lets a point that went through text find its entry again:
// 121.5 becomes 121500000.
std::pair<long long, long long> PlaceKey(double lng, double lat) {
    return {std::llround(lng * 1e6), std::llround(lat * 1e6)};
}

// What the service answers for a point it has no special answer for.
const char* const kDefaultPlace =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>"
    "<spatial_response type=\"SpatialBean\" servername=\"stand-in\">"
    "<Province code=\"310000\"><name>上海市</name></Province>"
    "<City code=\"310100\"><name>上海市</name><CityCode>021</CityCode></City>"
    "<District code=\"310115\"><name>浦东新区</name></District>"
    "<roadList><Road><name>世纪大道</name><distance>35</distance></Road></roadList>"
    "<crossPoiList><Cross><name>世纪大道--浦东南路</name><distance>120</distance></Cross></crossPoiList>"
    "</spatial_response>";

}  // namespace

CTileServer::CTileServer() = default;

// The threads use this object and must be joined before its members go.
CTileServer::~CTileServer() { Stop(); }

// Also restarts a running server, since Stop comes first. On failure the server stays stopped,
// with port 0.
bool CTileServer::Start(unsigned short port) {
    Stop();
    if (!m_listener.Listen(port)) return false;
    m_port = m_listener.GetPort();
    // Must be cleared before the thread starts, or Run would end at once.
    m_stop = false;
    m_acceptThread = std::thread([this] { Run(); });
    return true;
}

void CTileServer::Stop() {
    m_stop = true;
    // The accept thread goes first because it adds and erases workers; only once it has ended may
    // the list be walked here. Stop must not be called from one of these threads, which would then
    // wait for itself.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    for (Worker& w : m_workers) w.thread.join();
    m_workers.clear();
    m_listener.Close();
    m_port = 0;
}

// Replaces any earlier fault. A positive count is the number of times it strikes, a negative one
// lasts until the next call, and 0 switches it off.
void CTileServer::SetFault(Fault fault, int count) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_fault = fault;
    m_faultCount = fault == kNone ? 0 : count;
}

// Exact, case-sensitive names; an unknown one leaves fault unchanged. Some faults, such as kGzip,
// have no name here and are set through SetFault only.
bool CTileServer::FaultByName(const std::string& name, Fault& fault) {
    static const std::map<std::string, Fault> names = {
        {"none", kNone},       {"404", kNotFound},           {"500", kServerError},
        {"slow", kSlow},       {"cut-header", kCutAfterHeader}, {"cut-body", kCutBody},
        {"no-reply", kNoReply}, {"refuse", kRefuse},          {"not-http", kNotHttp},
    };
    auto it = names.find(name);
    if (it == names.end()) return false;
    fault = it->second;
    return true;
}

void CTileServer::SetLastModified(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lastModified = text;
}

void CTileServer::SetCityTiles(bool on) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_cityTiles = on;
    // The date changes with the pictures, so a client holding a tile of the other kind is not told
    // 304. This replaces a text given to SetLastModified.
    m_lastModified = on ? "Tue, 02 Jan 2024 00:00:00 GMT" : "Mon, 01 Jan 2024 00:00:00 GMT";
}

void CTileServer::SetWebFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_webFolder = folder;
}

// Answers 400 when a number cannot be read and 404 when the tile does not exist at its level. As
// in the other tile and place handlers, the result is true when the connection may carry another
// request.
bool CTileServer::AnswerDemoTile(CTcpConnection& connection, const std::string& path, bool clientCloses) {
    // "/demo/Z/X/Y.gif"
    long long v[3] = {};
    // Behind "/demo/". For "/demo/17/109757/53564.gif" the loop reads 17, 109757 and 53564 and
    // leaves pos at "gif".
    std::size_t pos = 6;
    for (int k = 0; k < 3; ++k) {
        const std::size_t end = path.find(k < 2 ? '/' : '.', pos);
        if (end == std::string::npos || !ParseInt(path.substr(pos, end - pos), v[k])) {
            return connection.WriteAll(StatusPage(400, "Bad Request", clientCloses), kWriteMs) && !clientCloses;
        }
        pos = end + 1;
    }
    const long long zoom = v[0], x = v[1], y = v[2];
    // The level is tested before it is used as a shift count. Level 20 has 1048576 tiles a side,
    // so the casts to int below lose nothing.
    if (path.substr(pos) != "gif" || zoom < 0 || zoom > 20 || x < 0 || y < 0 || x >= (1LL << zoom) ||
        y >= (1LL << zoom)) {
        return connection.WriteAll(StatusPage(404, "Not Found", clientCloses), kWriteMs) && !clientCloses;
    }
    const std::string body = CTilePicture::MakeDemoGif(int(zoom), int(x), int(y));
    const std::string reply = "HTTP/1.1 200 OK\r\nDate: " + HttpDate() +
                              "\r\nServer: TileServer\r\nContent-Type: image/gif\r\nCache-Control: max-age=3600"
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                              (clientCloses ? "Connection: close\r\n" : "") + "\r\n" + body;
    return connection.WriteAll(reply, kWriteMs) && !clientCloses;
}

// Returns true once a file was found and a reply tried, even if the write failed. False means
// nothing was sent, so Answer can still send its 404.
bool CTileServer::AnswerFile(CTcpConnection& connection, const std::string& path, bool clientCloses) {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        folder = m_webFolder;
    }
    // Decoded before the checks, so that an escaped ".." or backslash is seen as well.
    const std::string name = PercentDecode(path);
    // Only plain relative names below the folder: no "..", no backslashes, no NULs.
    if (folder.empty() || name.size() < 2 || name[0] != '/' || name.find("..") != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    // The name keeps its leading slash, so the folder needs none at its end.
    std::ifstream in(folder + name, std::ios::binary);
    if (!in) return false;
    std::ostringstream data;
    data << in.rdbuf();
    const std::string body = data.str();
    std::string type = "application/octet-stream";
    // Taken from the last dot and compared exactly: "a.PNG" or a name without a dot stays
    // application/octet-stream.
    const std::string ext = name.substr(name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
    if (ext == ".html") type = "text/html; charset=utf-8";
    else if (ext == ".js") type = "application/javascript; charset=utf-8";
    else if (ext == ".css") type = "text/css";
    else if (ext == ".png") type = "image/png";
    else if (ext == ".gif") type = "image/gif";
    const std::string reply = "HTTP/1.1 200 OK\r\nDate: " + HttpDate() + "\r\nContent-Type: " + type +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                              (clientCloses ? "Connection: close\r\n" : "") + "\r\n" + body;
    connection.WriteAll(reply, kWriteMs);
    return true;
}

void CTileServer::SetAccessKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_accessKey = key;
}

// Points that round to the same key share one reply, and the latest call wins.
void CTileServer::SetPlaceReply(double lng, double lat, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_placeReplies[PlaceKey(lng, lat)] = body;
}

std::vector<std::string> CTileServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

// Looks only at stored heads, so requests made while SetKeepRequests is off are not counted. The
// prefix is compared right behind the method: "/demo/" matches "GET /demo/3/1/2.gif".
int CTileServer::RequestCount(const std::string& targetPrefix) const {
    std::lock_guard<std::mutex> lock(m_lock);
    int n = 0;
    for (const std::string& r : m_requests) {
        const std::size_t sp = r.find(' ');
        if (sp != std::string::npos && r.compare(sp + 1, targetPrefix.size(), targetPrefix) == 0) ++n;
    }
    return n;
}

std::string CTileServer::CountsText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::string text = "connections " + std::to_string(m_connections) + "\nrequests " +
                       std::to_string(m_requestTotal) + "\n";
    for (const auto& [target, n] : m_targetCounts) text += std::to_string(n) + " " + target + "\n";
    return text;
}

// Writes beside the target and renames at the end, so a reader of the file does not meet half a
// text. The inner block closes the stream before the rename. CountsText takes m_lock itself, so
// the caller must not hold it.
bool CTileServer::WriteCounts(const std::string& file) const {
    const std::string temp = file + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << CountsText();
        if (!out.flush()) return false;
    }
    return std::rename(temp.c_str(), file.c_str()) == 0;
}

// Switching this off saves the memory of the stored heads; the totals and the counts per target go
// on.
void CTileServer::SetKeepRequests(bool keep) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_keepRequests = keep;
}

// Resets the closed count too, so WaitForClosedConnections counts from here. A connection open
// across this call is still counted when it closes. Faults and settings stay.
void CTileServer::ClearLog() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.clear();
    m_requestTotal = 0;
    m_targetCounts.clear();
    m_connections = 0;
    m_closed = 0;
}

void CTileServer::CountClosed() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_closed;
    }
    // Notified after the lock is released, so a woken waiter can take it at once.
    m_closedChanged.notify_all();
}

// Returns at once if the count is already reached, and false when the time runs out first.
bool CTileServer::WaitForClosedConnections(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_closedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_closed >= count; });
}

// kRefuse is given only to new connections, the other faults only to requests, so neither uses up
// the other's count. After SetFault(kSlow, 2) two requests get kSlow, and the second sets the
// fault back to kNone.
CTileServer::Fault CTileServer::TakeFault(bool forConnection) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fault == kNone || m_faultCount == 0 || (m_fault == kRefuse) != forConnection) return kNone;
    const Fault f = m_fault;
    if (m_faultCount > 0 && --m_faultCount == 0) m_fault = kNone;
    return f;
}

// Sleeps in steps of 10 ms so that Stop is noticed; false means the server is stopping.
bool CTileServer::Pause(int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (!m_stop && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !m_stop;
}

void CTileServer::Run() {
    while (!m_stop) {
        // Ended connections are joined as new ones come, so a long run keeps few threads.
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (*it->done) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
        // Comes back without a connection after a short wait, which lets the loop test m_stop.
        std::unique_ptr<CTcpConnection> connection = m_listener.Accept(100);
        if (!connection) continue;
        ++m_connections;
        // A refused client is accepted and then closed without a byte, and counts both as a
        // connection and as a closed one.
        if (TakeFault(true) == kRefuse) {
            connection->Close();
            CountClosed();
            continue;
        }
        // Shared by the thread and the worker list, so the flag lives as long as either needs it.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_workers.push_back({std::thread([this, done, c = std::shared_ptr<CTcpConnection>(std::move(connection))] {
                                 // The order matters: the socket is closed before it is counted,
                                 // so a waiter finds it closed, and done comes last because Run
                                 // joins a thread as soon as it sees the flag.
                                 Serve(*c);
                                 c->Close();
                                 CountClosed();
                                 *done = true;
                             }),
                             done});
    }
}

void CTileServer::Serve(CTcpConnection& connection) {
    // Bytes received but not yet answered: part of a head, or several requests sent in one go.
    std::string data;
    char buffer[4096];
    Clock::time_point lastActivity = Clock::now();
    while (!m_stop) {
        const std::size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) {
            // Tested before each read, so data can reach 8192 + 4096 bytes before the 431 goes
            // out.
            if (data.size() > kMaxRequestHead) {
                connection.WriteAll(StatusPage(431, "Request Header Fields Too Large", true), kWriteMs);
                return;
            }
            const int n = connection.Read(buffer, sizeof buffer, kReadSliceMs);
            if (n == 0) return;  // the client closed its side
            if (n < 0) {
                // Idle time runs from the last bytes received or the last answer, whichever is
                // later.
                if (Clock::now() - lastActivity > std::chrono::milliseconds(m_idleTimeoutMs.load())) return;
                continue;
            }
            data.append(buffer, std::size_t(n));
            lastActivity = Clock::now();
            continue;
        }
        const std::string head = data.substr(0, end + 4);
        // Whatever follows the head stays for the next round.
        data.erase(0, end + 4);
        {
            const std::size_t sp = head.find(' ');
            const std::size_t end = sp == std::string::npos ? sp : head.find(' ', sp + 1);
            // Logged before the answer, so a client that has its reply finds the request already
            // counted. A head without two spaces adds to the total but not to the targets, whose
            // keys include the query.
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_keepRequests) m_requests.push_back(head);
            ++m_requestTotal;
            if (end != std::string::npos) ++m_targetCounts[head.substr(sp + 1, end - sp - 1)];
        }
        if (!Answer(connection, head)) return;
        lastActivity = Clock::now();
    }
}

bool CTileServer::Answer(CTcpConnection& connection, const std::string& head) {
    const std::string requestLine = head.substr(0, head.find("\r\n"));
    const std::size_t sp1 = requestLine.find(' ');
    const std::size_t sp2 = sp1 == std::string::npos ? std::string::npos : requestLine.find(' ', sp1 + 1);
    if (sp2 == std::string::npos) {
        connection.WriteAll(StatusPage(400, "Bad Request", true), kWriteMs);
        return false;
    }
    const std::string method = requestLine.substr(0, sp1);
    const std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string version = requestLine.substr(sp2 + 1);
    // HTTP/1.0 closes unless the client asks for keep-alive; later versions stay open unless it
    // says close. The whole header value is compared, not a list of options.
    const std::string connectionHeader = Lower(Header(head, "Connection"));
    const bool clientCloses =
        connectionHeader == "close" || (version == "HTTP/1.0" && connectionHeader != "keep-alive");
    // Ends the connection because Serve does not read request bodies and would take one for the
    // next head. No fault is used up.
    if (method != "GET") {
        connection.WriteAll(StatusPage(405, "Method Not Allowed", true), kWriteMs);
        return false;
    }
    // Taken before the path is looked at, so a request under /demo/ or for a file uses up a fault
    // such as kGzip without showing it.
    const Fault fault = TakeFault(false);
    if (fault == kNoReply) {
        // Holds the connection until the client gives up on it.
        char buffer[256];
        while (!m_stop && connection.Read(buffer, sizeof buffer, kReadSliceMs) != 0) {
        }
        return false;
    }
    // Only delays: the request is then answered as usual.
    if (fault == kSlow && !Pause(m_slowMs)) return false;
    if (fault == kNotHttp) {
        connection.WriteAll("<html>not a tile server</html>\r\n\r\n", kWriteMs);
        return false;
    }
    if (fault == kNotFound || fault == kServerError) {
        const bool ok = connection.WriteAll(fault == kNotFound ? StatusPage(404, "Not Found", clientCloses)
                                                               : StatusPage(500, "Internal Server Error", clientCloses),
                                            kWriteMs);
        return ok && !clientCloses;
    }
    const std::string path = target.substr(0, target.find('?'));
    if (path == "/mapabc/maptile") return AnswerTile(connection, head, target, fault, clientCloses);
    if (path == "/sisserver") return AnswerPlace(connection, target, fault, clientCloses);
    if (path.rfind("/demo/", 0) == 0) return AnswerDemoTile(connection, path, clientCloses);
    // Here true means a reply was sent, not that the connection may stay open, so clientCloses
    // decides.
    if (AnswerFile(connection, path, clientCloses)) return !clientCloses;
    return connection.WriteAll(StatusPage(404, "Not Found", clientCloses), kWriteMs) && !clientCloses;
}

bool CTileServer::AnswerTile(CTcpConnection& connection, const std::string& head, const std::string& target,
                             Fault fault, bool clientCloses) {
    // Not const, because operator[] adds a missing name with an empty value, which the checks
    // below then refuse.
    auto params = Query(target);
    long long x = 0, y = 0, zoom = 0;
    if ((params["v"] != "w3.00" && params["v"] != "w2.61") || !ParseInt(params["x"], x) ||
        !ParseInt(params["y"], y) || !ParseInt(params["zoom"], zoom)) {
        return connection.WriteAll(StatusPage(400, "Bad Request", clientCloses), kWriteMs) && !clientCloses;
    }
    // Level 0 is the most detailed: its world is 2^25 pixels, 2^17 tiles, wide.
    const long long tiles = zoom >= 0 && zoom <= 15 ? (1LL << (17 - zoom)) : 0;
    // A level outside 0 to 15 left tiles at 0, so every x fails here; level 15 allows 0 to 3.
    if (x < 0 || y < 0 || x >= tiles || y >= tiles)
        return connection.WriteAll(StatusPage(404, "Not Found", clientCloses), kWriteMs) && !clientCloses;

    std::string lastModified;
    bool city = false;
    {
        // Both are read under one lock, as SetCityTiles changes them together and the date has to
        // match the picture.
        std::lock_guard<std::mutex> lock(m_lock);
        lastModified = m_lastModified;
        city = m_cityTiles;
    }
    const bool close = clientCloses || fault == kCloseAfterReply;
    std::string reply;
    bool cut = false;
    // Compared as text, not as dates. A 304 has no body, so the faults that alter the body or its
    // headers do not show in it.
    if (!Header(head, "If-Modified-Since").empty() && Header(head, "If-Modified-Since") == lastModified) {
        reply = "HTTP/1.1 304 Not Modified\r\nDate: " + HttpDate() + "\r\n" + (close ? "Connection: close\r\n" : "") +
                "\r\n";
    } else {
        // The city is drawn by web map levels, which count the other way: level 3 here is 14
        // there.
        std::string body = fault == kJpeg ? CTilePicture::MakeJpeg()
                           : city         ? CTilePicture::MakeDemoGif(17 - int(zoom), int(x), int(y))
                                          : CTilePicture::MakeGif(int(zoom), int(x), int(y));
        std::string extra;
        const char* type = fault == kJpeg ? "image/jpeg" : "image/gif";
        if (fault == kIncompleteGif) body.pop_back();  // the trailer
        if (fault == kOversizeBody) body.resize(70000, '\0');
        if (fault == kLongHeader) extra += "X-Padding: " + std::string(1100, 'a') + "\r\n";
        // Has to come before the length is stated, since Content-Length must give the packed size.
        if (fault == kGzip) {
            body = Gzip(body);
            extra += "Content-Encoding: gzip\r\n";
        }
        if (fault == kChunked) {
            extra += "Transfer-Encoding: chunked\r\n";
        } else {
            extra += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        }
        if (close) extra += "Connection: close\r\n";
        reply = "HTTP/1.1 200 OK\r\nDate: " + HttpDate() + "\r\nServer: TileServer\r\nContent-Type: " + type +
                "\r\nLast-Modified: " + lastModified + "\r\n" + extra + "\r\n";
        // Both cut faults keep the full Content-Length: of 100 bytes promised, kCutBody sends 50
        // and kCutAfterHeader none. Setting cut then ends the connection, so the client sees the
        // reply fall short.
        if (fault == kChunked) {
            reply += Chunked(body);
        } else if (fault == kCutBody) {
            reply += body.substr(0, body.size() / 2);
            cut = true;
        } else if (fault == kCutAfterHeader) {
            cut = true;
        } else {
            reply += body;
        }
    }
    const bool ok = connection.WriteAll(reply, kWriteMs);
    // kCloseAfterReply announces the end with a Connection header, while kDropAfterReply closes
    // without a word.
    return ok && !close && !cut && fault != kDropAfterReply;
}

// Checks the fixed parameters, then the key, then the request text, and looks the point up among
// the replies set beforehand. Of the faults passed in, it acts on kCloseAfterReply, kChunked,
// kCutBody and kDropAfterReply.
bool CTileServer::AnswerPlace(CTcpConnection& connection, const std::string& target, Fault fault,
                              bool clientCloses) {
    auto params = Query(target);
    std::string key, body;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        key = m_accessKey;
    }
    if (params["config"] != "SPAS" || params["enc"] != "GB2312" || params.count("spatialXml") == 0)
        return connection.WriteAll(StatusPage(400, "Bad Request", clientCloses), kWriteMs) && !clientCloses;
    // While no key is set, requests pass without one.
    if (!key.empty() && params["a_k"] != key)
        return connection.WriteAll(StatusPage(403, "Forbidden", clientCloses), kWriteMs) && !clientCloses;
    const std::string xml = params["spatialXml"];
    if (xml.find("<spatial_request method=\"searchPoint\">") == std::string::npos)
        return connection.WriteAll(StatusPage(400, "Bad Request", clientCloses), kWriteMs) && !clientCloses;
    // A missing or unreadable number becomes 0, so the lookup normally falls through to the
    // default place.
    const double lng = std::strtod(InnerText(xml, "x").c_str(), nullptr);
    const double lat = std::strtod(InnerText(xml, "y").c_str(), nullptr);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_placeReplies.find(PlaceKey(lng, lat));
        body = it != m_placeReplies.end() ? it->second : kDefaultPlace;
    }
    const bool close = clientCloses || fault == kCloseAfterReply;
    std::string reply = "HTTP/1.1 200 OK\r\nDate: " + HttpDate() +
                        "\r\nContent-Type: text/xml; charset=GB2312\r\n" + (close ? "Connection: close\r\n" : "");
    if (fault == kChunked) {
        reply += "Transfer-Encoding: chunked\r\n\r\n" + Chunked(body);
    } else if (fault == kCutBody) {
        reply += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, body.size() / 2);
    } else {
        reply += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    // After kCutBody the connection must end, or the client would go on waiting for the other
    // half.
    return connection.WriteAll(reply, kWriteMs) && !close && fault != kCutBody && fault != kDropAfterReply;
}
