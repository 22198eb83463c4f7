#pragma once
// The web-service transport over the platform's HTTP client: one POST of the
// document as it stands, the reply body back whole.
#include "HttpPost.h"

class CHttpClientPost : public IHttpPost {
public:
    BOOL Post(const std::string& url, const std::string& body, int& status, std::string& reply) override;
};
