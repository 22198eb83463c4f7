/*
 * Shows the business-management page with the user's login and posts the photo and over-speed
 * forms on request. Window messages choose the page, platformpage does the posting, and links
 * clicked in the page pass through the command filter first.
 */
#include "HtmlViewEx.h"

#include "ClientMessages.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "PageCommandFilter.h"
#include "PageCommandHost.h"
#include "PageLink.h"
#include "PlatformPage.h"

IMPLEMENT_DYNCREATE(CHtmlViewEx, CHtmlView)

BEGIN_MESSAGE_MAP(CHtmlViewEx, CHtmlView)
    ON_MESSAGE(WM_OPEN_PHOTO_PAGE, OnOpenPhotoPage)
    ON_MESSAGE(WM_OPEN_OVERSPEED_PAGE, OnOpenOverSpeedPage)
    ON_MESSAGE(WM_WEB_RELOGIN, OnWebRelogin)
END_MESSAGE_MAP()

namespace {

struct PhotoRequest {
    std::string vehicleId;
    int camera;
};

// Form callback for PostForm. It casts extra without a check, so it must only be paired with a
// PhotoRequest.
std::string PhotoForm(const std::string& user, const std::string& hex, const void* extra) {
    const auto* request = static_cast<const PhotoRequest*>(extra);
    return pagelink::BuildPhotoForm(user, hex, request->vehicleId, request->camera);
}

std::string OverSpeedForm(const std::string& user, const std::string& hex, const void*) {
    return pagelink::BuildOverSpeedForm(user, hex);
}

// Empty when there is no application object, and callers then post nothing. The page name is
// appended directly, so the base must carry its own trailing separator.
std::string WebBase() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_strManagerBaseUrl : std::string();
}

}  // namespace

CHtmlViewEx::CHtmlViewEx() : m_pFilter(std::make_unique<CPageCommandFilter>(CPageCommandFilter::Page::Business)) {}

CHtmlViewEx::~CHtmlViewEx() = default;

void CHtmlViewEx::OnInitialUpdate() {
    CHtmlView::OnInitialUpdate();
    // The first login and a later one take the same path.
    OnWebRelogin(0, 0);
}

LRESULT CHtmlViewEx::OnWebRelogin(WPARAM, LPARAM) {
    COrvekApp* app = COrvekApp::GetApp();
    const std::string url = app ? app->m_strManagerUrl : std::string();
    if (url.empty()) Navigate2(platformpage::DefaultStartPage().c_str());
    else platformpage::PostLogin(this, url);
    return 0;
}

BOOL CHtmlViewEx::PreTranslateMessage(MSG* pMsg) {
    // Swallowed here so the browser's own context menu does not open.
    if (pMsg && pMsg->message == WM_CONTEXTMENU) return TRUE;
    return CHtmlView::PreTranslateMessage(pMsg);
}

LRESULT CHtmlViewEx::OnOpenPhotoPage(WPARAM wParam, LPARAM) {
    CPageCommandHost* host = CPageCommandHost::Get();
    CMapViewHost* map = CMapViewHost::Get();
    // wParam is the camera number, 1 to 4; other values are ignored.
    if (!host || !map || wParam < 1 || wParam > 4) return 0;
    const std::string plate = map->GetCurCarView();
    PhotoRequest request {host->PlateToVehicleId(plate), static_cast<int>(wParam)};
    // Without a vehicle in view, or with a plate that has no vehicle id, no form is posted.
    if (plate.empty() || request.vehicleId.empty()) return 0;
    const std::string base = WebBase();
    if (base.empty()) return 0;
    // The request lives on this stack frame, so the form has to be built before PostForm returns.
    platformpage::PostForm(this, base + "photo.PhotoManager.do", PhotoForm, &request);
    return 0;
}

LRESULT CHtmlViewEx::OnOpenOverSpeedPage(WPARAM, LPARAM) {
    const std::string base = WebBase();
    if (base.empty()) return 0;
    platformpage::PostForm(this, base + "operation.OverSpCurrentAction.do", OverSpeedForm, nullptr);
    return 0;
}

void CHtmlViewEx::OnBeforeNavigate2(LPCTSTR lpszURL, DWORD, LPCTSTR lpszTargetFrameName, const std::string&,
                                    LPCTSTR, BOOL* pbCancel) {
    if (!lpszURL || !pbCancel) return;
    if (lpszTargetFrameName && *lpszTargetFrameName) return;
    if (m_pFilter->OnBeforeNavigate(CPageCommandHost::Get(), GetLocationURL(), lpszURL)) *pbCancel = TRUE;
}
