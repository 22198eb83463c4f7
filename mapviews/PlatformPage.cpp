/*
 * Posts the logged-in user's credentials to platform pages and keeps the addresses and title that
 * other views read. PostLogin is PostForm with the plain login builder; PostForm derives the hex
 * text from the application's password, lets the builder make the body and sends it.
 */
#include "PlatformPage.h"

#include "DesCipher.h"
#include "HtmlView.h"
#include "OrvekApp.h"
#include "PageLink.h"
#include "ProfileFile.h"

#include <algorithm>

namespace platformpage {

namespace {

// clear() alone only sets the length to zero and leaves the characters in the buffer, so they are
// overwritten first.
void Wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

std::string LoginForm(const std::string& user, const std::string& hex, const void*) {
    return pagelink::BuildLoginForm(user, hex);
}

}  // namespace

void PostForm(CHtmlView* view, const std::string& url,
              std::string (*build)(const std::string& user, const std::string& hex, const void* extra),
              const void* extra) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!view || !app) return;
    std::string hex;
    EncryptPasswordHex(app->m_strPassword, hex);
    std::string form = build(app->m_strUserName, hex, extra);
    view->Navigate2(url.c_str(), 0, nullptr, pagelink::kFormHeaders, form.data(), static_cast<DWORD>(form.size()));
    Wipe(form);
    Wipe(hex);
}

void PostLogin(CHtmlView* view, const std::string& url) { PostForm(view, url, LoginForm, nullptr); }

std::string DefaultStartPage() {
    COrvekApp* app = COrvekApp::GetApp();
    std::string page;
    if (app) page = GetPrivateProfileStdString("Web", "DefaultStartPage", "", app->GetConfigPath());
    return page.empty() ? std::string("about:blank") : page;
}

void NavigateOrDefault(CHtmlView* view, const std::string& url) {
    // The temporary string from DefaultStartPage lives until the end of the full expression, so
    // its c_str() stays valid during the call.
    if (view) view->Navigate2(url.empty() ? DefaultStartPage().c_str() : url.c_str());
}

// Returned by reference: callers assign through it, and the value lasts until the program ends.
std::string& LinePlanUrl() {
    static std::string url;
    return url;
}

std::string& MapManagerUrl() {
    static std::string url;
    return url;
}

std::string& MapManagerTitle() {
    static std::string title = "地图管理";
    return title;
}

}  // namespace platformpage
