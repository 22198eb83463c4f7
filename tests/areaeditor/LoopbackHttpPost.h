#pragma once
// The POST step of the web-service client over a plain loopback TCP connection,
// HTTP/1.0, one request a connection. It stands in for the platform's HTTP client in
// the tests, so the exchanges travel over a real socket to the stand-in service.
#include "HttpPost.h"

class CLoopbackHttpPost : public IHttpPost {
public:
    BOOL Post(const std::string& url, const std::string& body, int& status, std::string& reply) override;
    int m_nCalls = 0;
};
