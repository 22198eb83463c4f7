/*
 * Logs a user in with one request and one reply, and keeps the outcome for later callers. The
 * reply's Command decides what is read next: an error brings a message, a success the list of
 * companies. The list fills two maps, id to name and name to id, and its first entry becomes the
 * current company until SetCompany replaces it. SetHttpPost has to supply the transport before
 * Login.
 */
#include "LoginSession.h"

#include "AreaRuleHttpClient.h"
#include "ElementScanner.h"
#include "GbkText.h"
#include "Log.h"

namespace {

// The tags are stripped before unescaping, so that a '<' written as "&lt;" inside the value is not
// taken for a tag.
std::string ValueOf(CAreaRuleHttpClient& client, const char* tag) {
    return XmlUnescape(StripOuterTags(client.ReadElement(tag)));
}

}  // namespace

// Escaping keeps the document well formed: "a&b" travels as "a&amp;b". Nothing is converted to GBK
// here, so both strings must already be in it.
std::string CLoginSession::BuildLoginRequest() const {
    return "<?xml version=\"1.0\" encoding=\"GBK\"?><root><OPERType>login</OPERType><UserName>" +
           XmlEscape(m_strUserName) + "</UserName><Password>" + XmlEscape(m_strPassword) + "</Password></root>";
}

BOOL CLoginSession::Login(const std::string& host, int port, const std::string& path) {
    m_nManyCompanies = 0;
    CAreaRuleHttpClient client(m_pPost);
    const std::string request = BuildLoginRequest();
    if (!client.OpenRequest(host, port, path) || !client.SendRequestHead(static_cast<long>(request.size())) ||
        !client.WriteText(request) || !client.EndRequest()) {
        m_strMessage = "无法连接到服务器！";
        CLog::LogString(0, "CLoginSession::Login exchange failed");
        return FALSE;
    }
    const std::string command = ValueOf(client, "Command");
    if (command.empty()) {
        m_strMessage = "无法连接到服务器！";
        CLog::LogString(0, "CLoginSession::Login no Command in the reply");
        return FALSE;
    }
    if (gbk::EqualsNoCase(command, "error")) {
        m_strMessage = ValueOf(client, "info");
        CLog::LogString(0, "CLoginSession::Login refused: " + m_strMessage);
        return FALSE;
    }
    if (gbk::EqualsNoCase(command, "success")) {
        m_corpNamesById.clear();
        m_corpIdsByName.clear();
        const int count = ReadInt(ValueOf(client, "count"));
        for (int i = 0; i < count; ++i) {
            std::string id = ValueOf(client, "CorpId");
            if (id.empty()) break;  // also where the reply ends: the count is only announced
            std::string name = ValueOf(client, "CorpName");
            if (i == 0) {
                m_strFirstCorpId = id;
                m_strFirstCorpName = name;
            }
            // If two companies share a name, both stay in the map by id, while the map by name
            // keeps the later one's id.
            m_corpNamesById[id] = name;
            m_corpIdsByName[name] = id;
        }
        if (count > 1) m_nManyCompanies = 1;
    }
    return TRUE;
}
