#include "GisSession.h"

#include "Log.h"
#include "PlaceLookup.h"

#include <string_view>

CGisSession::CGisSession() {
    m_http.SetConnectTimeout(10000);
    m_http.SetSilenceTimeout(15000);
    m_http.SetTotalTimeout(30000);
    m_http.SetStopFlag(&m_closed);
}

std::string CGisSession::Fetch(const std::string& url) {
    if (m_closed) return {};
    static constexpr std::string_view kEndTag = "</spatial_response>";
    std::string received;
    std::string element;
    // The element is kept as soon as it is complete; what follows it is read to
    // the end of the reply (so the exchange ends in order) but not kept.
    auto sink = [&](const char* data, std::size_t size) {
        if (!element.empty()) return true;
        const std::size_t from = received.size() > kEndTag.size() ? received.size() - kEndTag.size() : 0;
        received.append(data, size);
        if (received.find(kEndTag, from) != std::string::npos) element = CPlaceLookup::ResponseElement(received);
        if (received.size() > kMaxReply) {
            CLog::LogString(0, "CGisSession::Fetch reply too long");
            return false;
        }
        return true;
    };
    HttpReply reply;
    const BOOL whole = m_http.Get(url, reply, sink);
    if (!element.empty() && !m_closed) return element;  // a failure after it costs nothing
    if (m_closed) return {};
    if (whole) CLog::LogFormat(0, "CGisSession::Fetch no spatial_response in reply (status %ld)", reply.status);
    return {};
}
