#pragma once
// One exchange with the area and rule web service: a POST of a GBK XML document to
// the service's endpoint, then the reply read element by element in the order the
// caller asks for them. Made on the stack of the operation; the transport is the
// injected POST step, so the model stands without a particular HTTP client.
#include "HttpPost.h"
#include "WinTypes.h"

#include <string>

class CAreaRuleHttpClient {
public:
    explicit CAreaRuleHttpClient(IHttpPost* post) : m_pPost(post) {}
    ~CAreaRuleHttpClient() { Close(); }
    CAreaRuleHttpClient(const CAreaRuleHttpClient&) = delete;
    CAreaRuleHttpClient& operator=(const CAreaRuleHttpClient&) = delete;

    // The endpoint: host (a name, or "https://name" where the service offers TLS),
    // port and request path. FALSE when they cannot form a URL or there is no transport.
    BOOL OpenRequest(const std::string& host, int port, const std::string& path);
    // The body that follows is exactly length bytes.
    BOOL SendRequestHead(long length);
    // Adds the text's bytes up to a zero byte to the body.
    BOOL WriteText(const std::string& text);
    // Sends the request. FALSE when no reply came: no connection, refused, broken
    // transfer, or a body that does not have the length announced.
    BOOL EndRequest();
    // The next whole element "<tag>...</tag>" of the reply, tags included; empty when
    // the reply ends before one. Text before it is consumed with it, and handed to
    // skipped when given.
    std::string ReadElement(const std::string& tag, std::string* skipped = nullptr);
    void Close();

    // "http://host:port/path"; empty when the parts are not usable.
    static std::string MakeUrl(const std::string& host, int port, const std::string& path);
    // The reply arrives in pieces of at most this many bytes.
    static constexpr std::size_t kPieceSize = 1023;

private:
    IHttpPost* m_pPost;
    std::string m_strUrl;
    long m_nLength = -1;
    std::string m_body;
    bool m_bReplied = false;
    std::string m_reply;
    std::size_t m_nReplyRead = 0;
    std::string m_buffer;

    // The next piece of the reply; empty at its end.
    std::string ReadPiece();
};
