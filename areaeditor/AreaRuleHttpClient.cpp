#include "AreaRuleHttpClient.h"

#include "GbkText.h"
#include "Log.h"
#include "XmlInput.h"

namespace {

bool UsableHostChar(unsigned char c) {
    // A host name or address, nothing that could change what the URL points at.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

}  // namespace

std::string CAreaRuleHttpClient::MakeUrl(const std::string& hostText, int port, const std::string& pathText) {
    std::string scheme = "http://";
    std::string host = gbk::Trim(hostText);
    if (gbk::ToLower(host).starts_with("https://")) {
        scheme = "https://";
        host = host.substr(8);
    } else if (gbk::ToLower(host).starts_with("http://")) {
        host = host.substr(7);
    }
    if (host.empty() || port <= 0 || port > 65535) return {};
    for (unsigned char c : host)
        if (!UsableHostChar(c)) return {};
    std::string path;
    for (unsigned char c : pathText) {
        if (c < 0x20 || c == 0x7F) return {};
        if (c == ' ') path += "%20";
        else path += static_cast<char>(c);
    }
    if (path.empty() || path[0] != '/') path.insert(0, "/");
    return scheme + host + ":" + std::to_string(port) + path;
}

BOOL CAreaRuleHttpClient::OpenRequest(const std::string& host, int port, const std::string& path) {
    Close();
    if (!m_pPost) {
        CLog::LogString(0, "CAreaRuleHttpClient::OpenRequest no HTTP transport");
        return FALSE;
    }
    m_strUrl = MakeUrl(host, port, path);
    if (m_strUrl.empty()) {
        CLog::LogString(0, "CAreaRuleHttpClient::OpenRequest unusable endpoint " + host);
        return FALSE;
    }
    return TRUE;
}

BOOL CAreaRuleHttpClient::SendRequestHead(long length) {
    if (m_strUrl.empty() || length < 0) return FALSE;
    m_nLength = length;
    m_body.clear();
    m_body.reserve(static_cast<std::size_t>(length));
    return TRUE;
}

BOOL CAreaRuleHttpClient::WriteText(const std::string& text) {
    if (m_nLength < 0) return FALSE;
    m_body.append(text.c_str());
    return TRUE;
}

BOOL CAreaRuleHttpClient::EndRequest() {
    if (m_nLength < 0 || !m_pPost) return FALSE;
    if (static_cast<long>(m_body.size()) != m_nLength) {
        CLog::LogFormat(0, "CAreaRuleHttpClient::EndRequest body of %zu bytes, %ld announced", m_body.size(),
                        m_nLength);
        return FALSE;
    }
    int status = 0;
    std::string reply;
    // The body holds the password: it is never logged.
    if (!m_pPost->Post(m_strUrl, m_body, status, reply)) {
        CLog::LogString(0, "CAreaRuleHttpClient::EndRequest no reply from " + m_strUrl);
        return FALSE;
    }
    if (status != 200) CLog::LogFormat(1, "CAreaRuleHttpClient::EndRequest status %d", status);
    // The elements are scanned as GBK: a reply in UTF-8 is converted first, as every
    // XML text is at its reader.
    if (CXmlInput::IsUtf8(reply)) reply = gbk::FromUtf8(reply);
    m_reply.swap(reply);
    m_nReplyRead = 0;
    m_bReplied = true;
    m_body.clear();
    return TRUE;
}

std::string CAreaRuleHttpClient::ReadPiece() {
    // Each piece is taken as text: a zero byte ends it. A piece that starts with a zero
    // byte adds nothing, but the reply goes on; only the reply's end gives no bytes.
    while (m_bReplied && m_nReplyRead < m_reply.size()) {
        const std::size_t n = std::min(kPieceSize, m_reply.size() - m_nReplyRead);
        std::string piece = m_reply.substr(m_nReplyRead, n);
        m_nReplyRead += n;
        const std::size_t zero = piece.find('\0');
        if (zero != std::string::npos) piece.resize(zero);
        if (!piece.empty()) return piece;
    }
    return {};
}

std::string CAreaRuleHttpClient::ReadElement(const std::string& tag, std::string* skipped) {
    if (tag.empty()) return {};
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    // The first open and the first close tag are looked for independently; each
    // search only covers the bytes that arrived since the last one (with an overlap
    // of a tag's length), so a long reply is not scanned again piece after piece.
    std::size_t openPos = std::string::npos, closePos = std::string::npos;
    std::size_t openFrom = 0, closeFrom = 0;
    for (;;) {
        if (openPos == std::string::npos) {
            openPos = m_buffer.find(open, openFrom);
            openFrom = m_buffer.size() >= open.size() ? m_buffer.size() - open.size() + 1 : 0;
        }
        if (closePos == std::string::npos) {
            closePos = m_buffer.find(close, closeFrom);
            closeFrom = m_buffer.size() >= close.size() ? m_buffer.size() - close.size() + 1 : 0;
        }
        if (openPos != std::string::npos && closePos != std::string::npos) {
            if (openPos < closePos) {
                const std::size_t end = closePos + close.size();
                std::string element = m_buffer.substr(openPos, end - openPos);
                if (skipped) skipped->assign(m_buffer, 0, openPos);
                m_buffer.erase(0, end);
                return element;
            }
            // A close tag before the first open tag: the element is never found in
            // this buffer; reading on to the end changes nothing but the buffer.
            for (std::string piece = ReadPiece(); !piece.empty(); piece = ReadPiece()) m_buffer += piece;
            return {};
        }
        std::string piece = ReadPiece();
        if (piece.empty()) return {};
        m_buffer += piece;
    }
}

void CAreaRuleHttpClient::Close() {
    m_strUrl.clear();
    m_nLength = -1;
    m_body.clear();
    m_bReplied = false;
    m_reply.clear();
    m_nReplyRead = 0;
    m_buffer.clear();
}
