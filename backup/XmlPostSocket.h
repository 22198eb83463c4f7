#pragma once
// Corvath's exchange with the area and rule web service: a hand-written HTTP/1.0 POST
// of an XML document over a socket, and the reply read element by element as it
// arrives. Every wait has a time-out, so a service that keeps the connection open
// without answering cannot hang the program.
//
// It is also the transport of the shared login session (IHttpPost): the reply is then
// taken whole, up to its Content-Length or the end of the connection.
#include "HttpPost.h"
#include "Sock.h"
#include "WinTypes.h"

#include <string>

class CXmlPostSocket : public IHttpPost {
public:
    static constexpr DWORD kDefaultTimeoutMs = 30000;

    CXmlPostSocket() = default;
    ~CXmlPostSocket() override { Close(); }
    CXmlPostSocket(const CXmlPostSocket&) = delete;
    CXmlPostSocket& operator=(const CXmlPostSocket&) = delete;

    // Connects and sends the request head. A failed connection is not reported here:
    // it shows up as an empty reply.
    BOOL SendHeader(const std::string& host, int port, const std::string& path, long bodyLength);
    BOOL SendBody(const std::string& body);
    // The next whole "<tag>...</tag>" of the reply, with everything before it
    // consumed; empty when the reply ends (or stays silent past the time-out) first.
    std::string NextElement(const std::string& tag);
    void Close();

    BOOL Post(const std::string& url, const std::string& body, int& status, std::string& reply) override;

    void SetTimeout(DWORD milliseconds) { m_dwTimeout = milliseconds; }
    // The request head as it goes out (no blank after "Content-Length:", as the
    // service has always received it).
    static std::string BuildHeader(const std::string& host, int port, const std::string& path, long bodyLength);
    // "http://host:port/path" into its parts; FALSE for another scheme (this client
    // speaks no TLS) or unusable parts.
    static BOOL SplitUrl(const std::string& url, std::string& host, int& port, std::string& path);

private:
    SOCKHANDLE m_socket = nullptr;
    std::string m_buffer;
    DWORD m_dwTimeout = kDefaultTimeoutMs;

    // Appends the next chunk of the reply; FALSE at its end.
    BOOL ReceiveMore();
};
