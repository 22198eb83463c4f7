/*
 * Serves HTTP on one background thread: it accepts a connection, reads one request, answers it and
 * lets the connection go before taking the next. A request passes the head, request line, header
 * and body steps, is recorded, and is then answered by a queued reply if one waits, else by the
 * service. Queued replies and recorded bodies are shared with other threads under m_lock. Start
 * and Stop touch the thread and listener without that lock, so they belong to one controlling
 * thread.
 */
#include "AreaServiceServer.h"

#include <cstdlib>

namespace {

constexpr DWORD kWaitMs = 5000;
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 64 * 1024 * 1024;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Response(int status, const char* reason, const std::string& body) {
    return "HTTP/1.0 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: text/xml; charset=GBK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

bool CAreaServiceServer::Start(unsigned short port) {
    // Assigning to m_thread while it is still joinable would end the process, so an earlier run is
    // joined first.
    Stop();
    if (!m_listener.Listen(port)) return false;
    m_port = m_listener.GetPort();
    // Must be cleared before the thread starts: Stop has just set it, and Run would otherwise
    // return at once.
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CAreaServiceServer::Stop() {
    m_stop = true;
    // Run looks at m_stop between connections, so this also waits for a request in progress. The
    // listener is closed after the join because Run uses it until then.
    if (m_thread.joinable()) m_thread.join();
    m_listener.Close();
    m_port = 0;
}

void CAreaServiceServer::QueueCannedReply(const std::string& body) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_canned.push_back({false, body});
}

void CAreaServiceServer::QueueDroppedConnection() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_canned.push_back({true, {}});
}

std::vector<std::string> CAreaServiceServer::GetRequestBodies() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bodies;
}

void CAreaServiceServer::Run() {
    // The accept wait is short so that a stop request is seen soon.
    while (!m_stop) {
        std::unique_ptr<CTcpConnection> connection = m_listener.Accept(100);
        if (connection) Serve(*connection);
    }
}

void CAreaServiceServer::Serve(CTcpConnection& connection) {
    std::string data;
    char buffer[4096];
    std::size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kMaxHead) return;
        int n = connection.Read(buffer, sizeof(buffer), kWaitMs);
        if (n <= 0) return;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string head = data.substr(0, headEnd);
    std::string body = data.substr(headEnd + 4);

    const std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const std::size_t sp1 = requestLine.find(' ');
    const std::size_t sp2 = requestLine.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) {
        connection.WriteAll(Response(400, "Bad Request", ""), kWaitMs);
        return;
    }
    const std::string method = requestLine.substr(0, sp1);
    // For "POST /a HTTP/1.0" the blanks are at 4 and 7, so this takes two characters from 5, "/a".
    std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // A client may send the absolute form ("POST http://host:port/path HTTP/1.0").
    if (Lower(target).starts_with("http://")) {
        std::size_t slash = target.find('/', 7);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }

    long long length = -1;
    bool expectContinue = false;
    // pos stands on the line break before a header, hence the + 2; with no headers lineEnd is npos
    // and the loop is skipped.
    for (std::size_t pos = lineEnd; pos != std::string::npos && pos < head.size();) {
        std::size_t next = head.find("\r\n", pos + 2);
        std::string line = head.substr(pos + 2, (next == std::string::npos ? head.size() : next) - pos - 2);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == "content-length")
            length = std::strtoll(line.c_str() + colon + 1, nullptr, 10);
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == "expect" &&
            Lower(line).find("100-continue") != std::string::npos)
            expectContinue = true;
        pos = next;
    }
    if (method != "POST") {
        connection.WriteAll(Response(405, "Method Not Allowed", ""), kWaitMs);
        return;
    }
    if (length < 0 || static_cast<unsigned long long>(length) > kMaxBody) {
        connection.WriteAll(Response(411, "Length Required", ""), kWaitMs);
        return;
    }
    // HTTP clients such as libcurl ask before sending a large body.
    if (expectContinue && body.empty() && length > 0 && !connection.WriteAll("HTTP/1.1 100 Continue\r\n\r\n", kWaitMs))
        return;
    // The reads for the head may already have brought part or all of the body, so this waits for
    // the rest.
    while (body.size() < static_cast<std::size_t>(length)) {
        int n = connection.Read(buffer, sizeof(buffer), kWaitMs);
        if (n <= 0) return;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    body.resize(static_cast<std::size_t>(length));

    Canned canned;
    bool hasCanned = false;
    {
        // Recorded before any answer goes out, so a client that has its reply finds its body in
        // GetRequestBodies. The lock ends before Handle and the network writes, which may take
        // long.
        std::lock_guard<std::mutex> lock(m_lock);
        m_bodies.push_back(body);
        if (!m_canned.empty()) {
            canned = m_canned.front();
            m_canned.pop_front();
            hasCanned = true;
        }
    }
    if (hasCanned && canned.drop) return;
    // A queued reply is used whatever the path; without one a wrong path gets 404, though its body
    // is already recorded.
    if (!hasCanned && target != m_strPath) {
        connection.WriteAll(Response(404, "Not Found", ""), kWaitMs);
        return;
    }
    connection.WriteAll(Response(200, "OK", hasCanned ? canned.body : m_service.Handle(body)), kWaitMs);
    connection.ShutdownSend();
}
