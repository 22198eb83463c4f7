/*
 * Splits the URL into host, port and path, sends the body as one request and gathers the answer
 * until the server closes the connection. The status and reply arguments are written only after a
 * full header has been found, so a FALSE return leaves both as they were.
 */
#include "LoopbackHttpPost.h"

#include "TcpConnection.h"

#include <cstdlib>

BOOL CLoopbackHttpPost::Post(const std::string& url, const std::string& body, int& status, std::string& reply) {
    ++m_nCalls;
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) return FALSE;
    const std::size_t slash = url.find('/', scheme.size());
    // Without a slash the length wraps to a huge number, and substr then takes all that is left.
    const std::string authority = url.substr(scheme.size(), slash - scheme.size());
    const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    const std::size_t colon = authority.rfind(':');
    // The port must be in the URL; there is no default.
    if (colon == std::string::npos) return FALSE;
    const std::string host = authority.substr(0, colon);
    const int port = std::atoi(authority.c_str() + colon + 1);

    CTcpConnection connection;
    if (!connection.Connect(host, static_cast<WORD>(port), 5000)) return FALSE;
    const std::string request = "POST " + path + " HTTP/1.0\r\nHost: " + authority +
                                "\r\nContent-Type: text/xml; charset=GBK\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!connection.WriteAll(request, 5000)) return FALSE;
    std::string data;
    char buffer[4096];
    for (;;) {
        int n = connection.Read(buffer, sizeof(buffer), 5000);
        // An error or time-out drops whatever has arrived so far.
        if (n < 0) return FALSE;
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t headEnd = data.find("\r\n\r\n");
    if (data.compare(0, 5, "HTTP/") != 0 || headEnd == std::string::npos) return FALSE;
    const std::size_t space = data.find(' ');
    // For "HTTP/1.0 200 OK" atoi starts after the first space and stops at the next, giving 200.
    status = std::atoi(data.c_str() + space + 1);
    reply = data.substr(headEnd + 4);
    return TRUE;
}
