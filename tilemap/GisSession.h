#pragma once
// One exchange with the place-search service: the URL is fetched over HTTP (the
// user's proxy settings apply) and read until its "spatial_response" element is
// complete. The tile manager files each open session so that its Stop can end it;
// Close may come from any thread.
#include "HttpClient.h"

#include <atomic>
#include <string>

class CGisSession {
public:
    // A reply that grows past this without the element is not a place reply.
    static constexpr std::size_t kMaxReply = 1 << 20;

    CGisSession();
    // The "spatial_response" element of the reply, or empty on any failure, on a
    // reply without it, or once Close was called. The reply's text stays in the
    // service's code page (GB2312, read as GBK).
    std::string Fetch(const std::string& url);
    void Close() { m_closed = true; }

private:
    CHttpClient m_http;
    std::atomic<bool> m_closed{false};
};
