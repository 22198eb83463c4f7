/*
 * Serves the files of one folder over HTTP, with one thread accepting and one more for each
 * connection. AcceptLoop hands an accepted connection to Serve, which cuts the incoming bytes into
 * requests and has Answer reply to them in order. The threads share the stop flag, which the loops
 * look at between waits of 100 ms, and the lists under m_lock. SetTruncated and RequestedPaths
 * take the same lock, so they can be called while requests are being served.
 */
#include "UpdateServer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char can
// hold.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX, so "%41" becomes 4 * 16 + 1 = 65, "A". An incomplete or non-hex escape, such as a
// trailing "%4", is copied as it stands.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

CUpdateServer::CUpdateServer(std::string root) : m_root(std::move(root)) {}

// Destroying a std::thread that is still joinable ends the program, so the threads are joined
// first.
CUpdateServer::~CUpdateServer() { Stop(); }

BOOL CUpdateServer::Start(WORD port) {
    if (!m_listener.Listen(port)) return FALSE;
    // Cleared before the thread starts; after an earlier Stop the loop would otherwise end at
    // once.
    m_stop = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return TRUE;
}

// The accept thread is joined first, so no connection can be added once the list is taken. A
// second call finds nothing left to join.
void CUpdateServer::Stop() {
    m_stop = true;
    if (m_acceptThread.joinable()) m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Taken out under the lock but joined outside it: Answer needs m_lock, so joining while
        // holding it could deadlock.
        connections.swap(m_connections);
    }
    for (std::thread& t : connections)
        if (t.joinable()) t.join();
    m_listener.Close();
}

std::string CUpdateServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(GetPort()); }

// The path must look as Answer records it: decoded, without the query and with its leading slash.
// A count not below the file's size has no effect.
void CUpdateServer::SetTruncated(const std::string& path, std::size_t bytesSent) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_truncated[path] = bytesSent;
}

std::vector<std::string> CUpdateServer::RequestedPaths() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requested;
}

void CUpdateServer::AcceptLoop() {
    while (!m_stop) {
        std::unique_ptr<CTcpConnection> connection = m_listener.Accept(100);
        if (!connection) continue;
        ++m_accepted;
        std::lock_guard<std::mutex> lock(m_lock);
        // The thread's lambda owns the connection, and is mutable so that it can move it on into
        // Serve.
        m_connections.emplace_back([this, c = std::move(connection)]() mutable { Serve(std::move(c)); });
    }
}

void CUpdateServer::Serve(std::unique_ptr<CTcpConnection> connection) {
    std::string buffer;
    char chunk[8192];
    while (!m_stop) {
        std::size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) {
            // A head that passes 64 KB without its empty line ends the connection, which bounds
            // the buffer.
            if (buffer.size() > 65536) return;
            int got = connection->Read(chunk, sizeof chunk, 100);
            if (got == 0) return;
            if (got < 0) continue;  // nothing yet: look at the stop flag again
            buffer.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        std::string head = buffer.substr(0, end);
        // Bytes after the empty line stay in the buffer, so a request sent early is answered next
        // without another read.
        buffer.erase(0, end + 4);
        std::size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        std::size_t sp1 = requestLine.find(' ');
        std::size_t sp2 = requestLine.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos) return;
        std::string method = requestLine.substr(0, sp1);
        // For "GET /a.xml HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 =
        // 6 characters from 4.
        std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        std::string version = requestLine.substr(sp2 + 1);
        std::string lowerHead = Lower(head);
        // HTTP/1.1 keeps the connection unless told to close; other versions close unless asked to
        // keep it.
        bool keepAlive = version == "HTTP/1.1" ? lowerHead.find("connection: close") == std::string::npos
                                               : lowerHead.find("connection: keep-alive") != std::string::npos;
        if (m_requestLog) m_requestLog(method + " " + target);
        if (!Answer(*connection, method, target, keepAlive) || !keepAlive) return;
    }
}

bool CUpdateServer::Answer(CTcpConnection& connection, const std::string& method, const std::string& target,
                           bool keepAlive) {
    std::string path = target;
    if (path.rfind("http://", 0) == 0) {  // an absolute target, as proxies get it
        std::size_t slash = path.find('/', 7);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    // The query is cut off before decoding, so an escaped "%3F" stays part of the file name.
    path = Unescape(path.substr(0, path.find('?')));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requested.push_back(path);
    }
    auto reply = [&](const std::string& status, const std::string& body, const std::string& type) {
        std::string head = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                           "\r\nContent-Length: " + std::to_string(body.size()) +
                           (keepAlive ? "\r\n" : "\r\nConnection: close\r\n") + "\r\n";
        return connection.WriteAll(head + (method == "HEAD" ? std::string() : body), 5000) != FALSE;
    };
    // The reply is sent first, then "&& false" makes Serve close the connection.
    if (method != "GET" && method != "HEAD") return reply("405 Method Not Allowed", "", "text/plain") && false;

    // Only files below the root are served.
    fs::path relative = fs::path(path).relative_path().lexically_normal();
    bool escapes = relative.empty() || *relative.begin() == "..";
    fs::path file = fs::path(m_root) / relative;
    std::error_code ec;
    if (escapes || !fs::is_regular_file(file, ec)) return reply("404 Not Found", "not found\n", "text/plain");
    std::ifstream in(file, std::ios::binary);
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!in || ec) return reply("404 Not Found", "not found\n", "text/plain");
    std::string type = relative.extension() == ".xml" ? "text/xml" : "application/octet-stream";

    // Counts the body bytes still to send, while Content-Length keeps announcing the full size
    // even when the body is cut.
    std::uintmax_t sent = size;
    bool cut = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_truncated.find(path);
        if (found != m_truncated.end() && found->second < size) {
            sent = found->second;
            cut = true;
        }
    }
    // The body goes out from the file in pieces: a file of gigabytes never sits in
    // memory whole.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(size) +
                       (keepAlive && !cut ? "\r\n" : "\r\nConnection: close\r\n") + "\r\n";
    if (method == "HEAD") return connection.WriteAll(head, 5000) && !cut;
    // The head goes out with the first piece of the body, as web servers send it: a
    // head written on its own leaves the body's short last segment waiting for the
    // client's delayed acknowledgement of the head (40 ms on a kept connection).
    std::vector<char> chunk(head.size() + 256 * 1024);
    std::copy(head.begin(), head.end(), chunk.begin());
    std::size_t filled = head.size();
    // The body runs at least once, so an empty file or a cut at 0 bytes still gets its head. A
    // 300,000-byte file goes out as the head with 262,144 bytes, then 37,856.
    do {
        const std::size_t room = chunk.size() - filled;
        in.read(chunk.data() + filled, static_cast<std::streamsize>(std::min<std::uintmax_t>(room, sent)));
        const std::streamsize n = in.gcount();
        // If the file gives no more bytes than this, the announced length can't be met; closing
        // also keeps the loop from running forever.
        if (sent > 0 && n <= 0) return false;
        if (!connection.WriteAll(std::string_view(chunk.data(), filled + static_cast<std::size_t>(n)), 5000))
            return false;
        sent -= static_cast<std::uintmax_t>(n);
        filled = 0;
    } while (sent > 0);
    return !cut;  // a cut body closes the connection with the body short
}
