#pragma once
// The one HTTP step the web-service exchanges need: post a body to a URL and take
// back the status and the reply body. The platform's HTTP client implements it for
// the programs; tests put a loopback client in its place.
#include "WinTypes.h"

#include <string>

class IHttpPost {
public:
    virtual ~IHttpPost() = default;
    // FALSE when no exchange took place (no connection, refused, broken transfer);
    // status and reply are then meaningless.
    virtual BOOL Post(const std::string& url, const std::string& body, int& status, std::string& reply) = 0;
};
