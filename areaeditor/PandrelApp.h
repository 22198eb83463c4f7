#pragma once
// Pandrel, the area and rule designer: start-up (one instance per user, the splash,
// the login against the area and rule service, the first download), the caption,
// the about box and the exit.
#include "HttpClientPost.h"
#include "LocalTileCache.h"
#include "WinApp.h"

#include <memory>
#include <string>

class CLoginSession;
class CSingleInstanceLock;

class CPandrelApp : public CWinApp {
public:
    CPandrelApp();
    ~CPandrelApp() override;

    // The running application, when it is Pandrel's.
    static CPandrelApp* Get();

    BOOL InitInstance() override;
    int ExitInstance() override;
    afx_msg void OnAppAbout();

    // The product title of the caption, followed by "V1.0-[区域规则设置模块]".
    const std::string& GetCaptionTitle() const { return m_strCaptionTitle; }
    // Where the map starts: the suite's city of config.dat ([Distance] CityLog and
    // CityLat, in degrees), else the given place.
    static void ReadStartCentre(const std::string& configFile, double& longitude, double& latitude);
    const std::string& GetProgramFolder() const { return m_strProgramFolder; }
    const std::string& GetHost() const { return m_strHost; }
    int GetPort() const { return m_nPort; }
    const std::string& GetPath() const { return m_strPath; }
    CLoginSession* GetLogin() { return m_pLogin.get(); }
    CLocalTileCache& GetTileCache() { return m_tiles; }
    IHttpPost* GetHttpPost() { return m_pPost ? m_pPost : &m_post; }
    // For programs that run Pandrel without a user: another transport, a shorter
    // splash, no single-instance lock.
    void SetHttpPost(IHttpPost* post) { m_pPost = post; }
    int m_nSplashMs = 3000;
    bool m_bSingleInstance = true;
    std::string m_strProgramFolder;
    std::string m_strResourceFolder;  // Pandrel.rc; the program folder's when empty

protected:
    DECLARE_MESSAGE_MAP()

private:
    void RaiseMainWindow();

    std::string m_strCaptionTitle;
    std::string m_strHost;
    int m_nPort = 0;
    std::string m_strPath;
    std::unique_ptr<CLoginSession> m_pLogin;
    CLocalTileCache m_tiles;
    CHttpClientPost m_post;
    IHttpPost* m_pPost = nullptr;
    std::unique_ptr<CSingleInstanceLock> m_pInstance;
    class CSingleDocTemplate* m_pTemplate = nullptr;  // owned by the document manager
};
