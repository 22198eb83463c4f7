#pragma once
// The login to the area and rule web service, kept for the run: the account, the
// companies the user may act for, and why the last login failed.
#include "HttpPost.h"
#include "WinTypes.h"

#include <map>
#include <string>

class CLoginSession {
public:
    CLoginSession(std::string userName, std::string password)
        : m_strPassword(std::move(password)), m_strUserName(std::move(userName)) {}

    void SetHttpPost(IHttpPost* post) { m_pPost = post; }
    std::string BuildLoginRequest() const;
    // TRUE when the service accepted the user; the message tells why not.
    BOOL Login(const std::string& host, int port, const std::string& path);

    const std::string& GetUserName() const { return m_strUserName; }
    const std::string& GetPassword() const { return m_strPassword; }
    void SetUserName(const std::string& name) { m_strUserName = name; }
    void SetPassword(const std::string& password) { m_strPassword = password; }
    const std::string& GetMessage() const { return m_strMessage; }
    BOOL HasManyCompanies() const { return m_nManyCompanies; }
    const std::string& GetFirstCorpId() const { return m_strFirstCorpId; }
    const std::string& GetFirstCorpName() const { return m_strFirstCorpName; }
    // The company chosen when the user may act for several.
    void SetCompany(const std::string& corpId, const std::string& corpName) {
        m_strFirstCorpId = corpId;
        m_strFirstCorpName = corpName;
    }
    const std::map<std::string, std::string>& GetCorpNamesById() const { return m_corpNamesById; }
    const std::map<std::string, std::string>& GetCorpIdsByName() const { return m_corpIdsByName; }

private:
    IHttpPost* m_pPost = nullptr;
    int m_nManyCompanies = 0;
    std::string m_strPassword;
    std::string m_strUserName;
    std::string m_strMessage;
    std::map<std::string, std::string> m_corpNamesById;
    std::map<std::string, std::string> m_corpIdsByName;
    std::string m_strFirstCorpId;
    std::string m_strFirstCorpName;
};
