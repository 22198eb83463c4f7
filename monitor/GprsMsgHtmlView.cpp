/*
 * Opens a configured web page in an HTML view and logs in with a form POST carrying the user, the
 * password fields and a vehicle ID. The vehicle reaches the new view through a mutex-guarded
 * global, so SetPendingVehicle must be called before the view's initial update takes it.
 */
#include "GprsMsgHtmlView.h"

#include "DesCipher.h"
#include "HttpClient.h"
#include "Log.h"
#include "OrvekApp.h"
#include "ProfileFile.h"

#include <mutex>

IMPLEMENT_DYNCREATE(CGprsMsgHtmlView, CHtmlView)

namespace {
std::mutex g_pendingMutex;
std::string g_strPendingVehicle;
}  // namespace

void CGprsMsgHtmlView::SetPendingVehicle(const std::string& vehicleId) {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    // A second call before a window opens replaces the first vehicle.
    g_strPendingVehicle = vehicleId;
}

std::string CGprsMsgHtmlView::TakePendingVehicle() {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    std::string id;
    // Reading and emptying happen under one lock, so a vehicle is handed out once and a window
    // opened later without one gets "".
    id.swap(g_strPendingVehicle);
    return id;
}

std::string CGprsMsgHtmlView::BuildFormData(const std::string& user, const std::string& password,
                                            const std::string& vehicleId) {
    // Escaping keeps a "&" or "=" inside the ID from being read as the start of another field.
    return PasswordFormFields(user, password) + "&vehicleId=" + CHttpClient::EscapeComponent(vehicleId);
}

std::string CGprsMsgHtmlView::ReadPageUrl() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return {};
    return GetPrivateProfileStdString("SvrFlag", "SendMsgUrl", "", app->GetConfigPath());
}

void CGprsMsgHtmlView::OnInitialUpdate() {
    CHtmlView::OnInitialUpdate();
    COrvekApp* app = COrvekApp::GetApp();
    const std::string url = ReadPageUrl();
    const std::string form = BuildFormData(app ? app->m_strUserName : "", app ? app->m_strPassword : "",
                                           TakePendingVehicle());
    // The enciphered password opens the page like the password itself: over plain
    // HTTP anyone on the way can replay it.
    if (url.compare(0, 7, "http://") == 0 && url.compare(7, 9, "127.0.0.1") != 0 && url.compare(7, 9, "localhost") != 0)
        CLog::LogString(1, "CGprsMsgHtmlView: the message page is not on https");
    // The content type tells the server to parse the body as form fields, and the size counts the
    // text without a terminating null.
    Navigate2(url.c_str(), 0, nullptr, "Content-Type: application/x-www-form-urlencoded\r\n", form.data(),
              static_cast<DWORD>(form.size()));
}
