/*
 * Sends a hand-built HTTP/1.0 POST and collects the reply in m_buffer. A caller either uses
 * SendHeader, SendBody and then NextElement for each element, or Post for the whole exchange.
 * SendHeader must come first, as it opens the socket, and the body must have the length announced
 * there. Both ways of reading draw on ReceiveMore, which closes the socket when no more data
 * comes.
 */
#include "XmlPostSocket.h"

#include "ElementScanner.h"
#include "GbkText.h"
#include "Log.h"

std::string CXmlPostSocket::BuildHeader(const std::string& host, int port, const std::string& path, long bodyLength) {
    return StrFormat("POST http://%s:%d%s HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length:%ld\r\n\r\n",
                     host.c_str(), port, path.c_str(), bodyLength);
}

BOOL CXmlPostSocket::SplitUrl(const std::string& url, std::string& host, int& port, std::string& path) {
    if (!gbk::ToLower(url).starts_with("http://")) return FALSE;
    const std::size_t slash = url.find('/', 7);
    const std::string hostPart = url.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
    path = slash == std::string::npos ? "/" : url.substr(slash);
    const std::size_t colon = hostPart.find(':');
    host = hostPart.substr(0, colon);
    port = 80;
    if (colon != std::string::npos) {
        const std::string portText = hostPart.substr(colon + 1);
        // Five digits at most keep std::stoi from throwing; 99999 still gets through here and is
        // refused by the range check at the end.
        if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
            return FALSE;
        port = std::stoi(portText);
    }
    // The path goes into the request line as it stands, where a blank or line break would split
    // it. The unsigned type lets bytes from 0x80 up pass instead of comparing as negative.
    for (unsigned char c : path)
        if (c <= 0x20 || c == 0x7F) return FALSE;
    return !host.empty() && port > 0 && port < 65536;
}

BOOL CXmlPostSocket::SendHeader(const std::string& host, int port, const std::string& path, long bodyLength) {
    // Also empties m_buffer, so the rest of an earlier reply cannot be read as part of the new
    // one.
    Close();
    m_socket = SockCreate();
    if (!m_socket) return FALSE;
    if (SockConnectHost(m_socket, host, port, m_dwTimeout) != 0) {
        CLog::LogFormat(0, "CXmlPostSocket::SendHeader cannot connect to %s:%d (%d)", host.c_str(), port,
                        SockGetLastError());
        return FALSE;
    }
    const std::string head = BuildHeader(host, port, path, bodyLength);
    return SockSendAll(m_socket, head.data(), static_cast<int>(head.size()), m_dwTimeout) ==
           static_cast<int>(head.size());
}

BOOL CXmlPostSocket::SendBody(const std::string& body) {
    if (!m_socket || !m_socket->IsOpen()) return FALSE;
    // The body holds the password: it is never logged.
    return SockSendAll(m_socket, body.data(), static_cast<int>(body.size()), m_dwTimeout) ==
           static_cast<int>(body.size());
}

BOOL CXmlPostSocket::ReceiveMore() {
    if (!m_socket || !m_socket->IsOpen()) return FALSE;
    char chunk[1023];
    const int n = SockRecv(m_socket, chunk, sizeof(chunk), m_dwTimeout);
    if (n <= 0) {
        if (SockGetLastError() == WSAETIMEDOUT) CLog::LogString(0, "CXmlPostSocket::ReceiveMore no reply in time");
        // End of reply, error and time-out all end the connection; later calls return FALSE at
        // once, while the bytes already received stay in m_buffer.
        SockClose(m_socket, TRUE);
        m_socket = nullptr;
        return FALSE;
    }
    m_buffer.append(chunk, static_cast<std::size_t>(n));
    return TRUE;
}

// Searches the buffer before receiving, so when one chunk brings several elements, the following
// calls return them without touching the socket.
std::string CXmlPostSocket::NextElement(const std::string& tag) {
    for (;;) {
        std::string element;
        const long end = FindElement(m_buffer, tag, element, 0);
        if (end >= 0) {
            m_buffer.erase(0, static_cast<std::size_t>(end));
            return element;
        }
        if (!ReceiveMore()) return {};
    }
}

void CXmlPostSocket::Close() {
    SockClose(m_socket, TRUE);
    m_socket = nullptr;
    m_buffer.clear();
}

BOOL CXmlPostSocket::Post(const std::string& url, const std::string& body, int& status, std::string& reply) {
    status = 0;
    reply.clear();
    std::string host, path;
    int port = 0;
    if (!SplitUrl(url, host, port, path)) {
        CLog::LogString(0, "CXmlPostSocket::Post unusable endpoint (only http:// is spoken)");
        return FALSE;
    }
    if (!SendHeader(host, port, path, static_cast<long>(body.size())) || !SendBody(body)) {
        Close();
        return FALSE;
    }
    // The reply ends where its Content-Length says, or with the connection.
    std::size_t headEnd = std::string::npos;
    long long wanted = -1;
    for (;;) {
        // The head is evaluated once, in the pass that finds its end; until then status stays 0
        // and wanted stays -1.
        if (headEnd == std::string::npos) {
            headEnd = m_buffer.find("\r\n\r\n");
            if (headEnd != std::string::npos && m_buffer.starts_with("HTTP/")) {
                // Lower case makes the header name match in any spelling. In "http/1.0 200 ok" the
                // blank is at 8, so the status is read from 9.
                const std::string head = gbk::ToLower(m_buffer.substr(0, headEnd + 2));
                const std::size_t sp = head.find(' ');
                if (sp != std::string::npos) status = std::atoi(head.c_str() + sp + 1);
                const std::size_t cl = head.find("\r\ncontent-length:");
                // 17 is the length of "\r\ncontent-length:"; atoll skips blanks before the number.
                if (cl != std::string::npos) wanted = std::atoll(head.c_str() + cl + 17);
            }
        }
        // The 4 is the blank line's "\r\n\r\n": with headEnd 40 and wanted 10 the reply is
        // complete at 54 bytes.
        if (headEnd != std::string::npos && wanted >= 0 &&
            static_cast<long long>(m_buffer.size() - headEnd - 4) >= wanted)
            break;
        if (!ReceiveMore()) break;
    }
    // Only a reply without a single byte is a failure here; an HTTP error code still returns TRUE
    // and is left to the caller in status.
    if (m_buffer.empty()) {
        Close();
        return FALSE;
    }
    if (m_buffer.starts_with("HTTP/") && headEnd != std::string::npos) {
        reply = m_buffer.substr(headEnd + 4);
        if (wanted >= 0 && static_cast<long long>(reply.size()) > wanted) reply.resize(static_cast<std::size_t>(wanted));
    } else {
        reply = m_buffer;  // not HTTP: the reply is scanned for its elements all the same
    }
    Close();
    return TRUE;
}
