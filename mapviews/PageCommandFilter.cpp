/*
 * Decides whether a link that a web page is about to follow is a command to the program, and
 * carries it out through CPageCommandHost. OnBeforeNavigate reads the action parameter, lets
 * ordinary links go, checks by origin that both the page and the link belong to the platform, then
 * picks the handler. The handlers fetch their values with pagelink::GetUrlParam and test them
 * before asking the host to open something. Their BOOL goes back unchanged as the answer about the
 * navigation. The one piece of state is the kind of page, fixed at construction.
 */
#include "PageCommandFilter.h"

#include "Log.h"
#include "PageCommandHost.h"
#include "PageLink.h"
#include "WinApp.h"
#include "WinMessages.h"
#include "Wnd.h"

#include <cmath>
#include <cstdlib>

// The dynamic_cast also gives null when the main window exists but does not implement the host
// interface, so callers must expect null. The pointer is borrowed from the window and must not be
// deleted.
CPageCommandHost* CPageCommandHost::Get() {
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || !main->m_hWnd) return nullptr;
    return dynamic_cast<CPageCommandHost*>(main);
}

namespace {

constexpr const char* kBadValue = "参数有错,链接中的参数无效!";

// Folds ASCII letters alone, independent of the locale. Both texts must end together, so
// "open_cs2" does not match "open_cs".
bool EqualNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

// A title or a point name the page sends: printable, of a sensible length.
bool IsPlainText(const std::string& text, std::size_t maxBytes) {
    // The limit counts bytes, not characters. Empty text fails, so a caller with an optional value
    // has to test for empty first, as ViewMapPoint does.
    if (text.empty() || text.size() > maxBytes) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

bool ReadDegrees(const std::string& text, double limit) {
    // Without the empty test "" would pass as 0, because strtod would stop at once on the
    // terminator.
    if (text.empty() || text.size() > 32) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // With "12.5x" strtod stops at the x, so the text is refused. isfinite turns away "inf" and
    // "nan", which strtod accepts.
    return end && *end == '\0' && std::isfinite(value) && std::fabs(value) <= limit;
}

// A whole decimal number of at most 9 digits; -1 otherwise.
int ReadCount(const std::string& text) {
    // Nine digits give at most 999999999, which fits a 32-bit int, so the loop below cannot
    // overflow.
    if (text.empty() || text.size() > 9) return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

bool CPageCommandFilter::FromPlatform(CPageCommandHost* host, const std::string& url) const {
    // A news page is measured against the news address, a business page against the manager
    // address. If that address cannot be parsed, SameOrigin is false and no command runs.
    const std::string reference = m_page == Page::News ? host->GetNewsUrl() : host->GetManagerUrl();
    return pagelink::SameOrigin(url, reference);
}

BOOL CPageCommandFilter::NeedLink(CPageCommandHost* host) {
    if (host->IsLinkOpen()) return TRUE;
    host->ShowMessage(kNotConnected, "", MB_OK);
    return FALSE;
}

BOOL CPageCommandFilter::BadLink(CPageCommandHost* host, const std::string& text) {
    // The detail goes to the log; the user sees the fixed message. Returning TRUE lets a handler
    // end with "return BadLink(...)" and so cancel the navigation.
    CLog::LogFormat(1, "CPageCommandFilter %s", text.c_str());
    host->ShowMessage(kBadValue, "提示", MB_OK | MB_ICONERROR);
    return TRUE;
}

BOOL CPageCommandFilter::OnBeforeNavigate(CPageCommandHost* host, const std::string& pageUrl, const std::string& url) {
    if (!host) return FALSE;
    const std::string action = pagelink::GetUrlParam(url, "action");
    const bool business = m_page == Page::Business;
    const bool playback = EqualNoCase(action, "cs_playback");
    const bool lineplan = EqualNoCase(action, "cs_lineplan");
    const bool single = EqualNoCase(action, "cs_SingleMonitor");
    // On a news page open_cs does not count as a command, so such a link is followed like an
    // ordinary one.
    const bool openCs = business && EqualNoCase(action, "open_cs");
    const bool trackExport = EqualNoCase(action, "cs_trackexport");
    const bool mapPoint = EqualNoCase(action, "viewMapPoint");
    const bool command = playback || lineplan || single || openCs || trackExport || mapPoint;
    // "reload" may stand anywhere in the URL. It can accompany cs_trackexport and viewMapPoint,
    // but the other four actions rule it out.
    const bool reload = business && !playback && !lineplan && !single && !openCs &&
                        url.find("reload") != std::string::npos;
    // Ordinary links leave here, before the origin check, so they are neither logged nor
    // cancelled.
    if (!command && !reload) return FALSE;

    // Where the page or the link lies elsewhere, the link is not a command, and a
    // command link is not followed either.
    if (!FromPlatform(host, pageUrl) || !FromPlatform(host, url)) {
        CLog::LogString(1, "CPageCommandFilter a command link outside the platform's pages is ignored");
        // A foreign link that merely contains "reload" is still followed, but sets no reload
        // request.
        return command ? TRUE : FALSE;
    }
    if (reload && !command) {
        host->SetReloadRequest();
        return FALSE;
    }
    if (playback) return Playback(host, url);
    if (trackExport) {
        const BOOL cancel = TrackExport(host, url);
        // The request is set after the handler returns and whatever its answer, so a refused
        // export still triggers it.
        if (reload) host->SetReloadRequest();
        return cancel;
    }
    if (single) return SingleMonitor(host, url);
    if (lineplan) {
        host->ReopenLineTrackView(url);
        return TRUE;
    }
    if (openCs) return OpenMapManager(host, url);
    // The other commands have returned by now, so what remains is viewMapPoint.
    const BOOL cancel = ViewMapPoint(host, url);
    if (reload) host->SetReloadRequest();
    return cancel;
}

BOOL CPageCommandFilter::Playback(CPageCommandHost* host, const std::string& url) {
    const std::string vehicle = pagelink::GetUrlParam(url, "vehicle");
    const std::string plate = vehicle.empty() ? std::string() : host->VehicleIdToPlate(vehicle);
    if (plate.empty()) {
        host->ShowMessage(kPlateError, kPlaybackCaption, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (!NeedLink(host)) return TRUE;
    const std::string from = pagelink::GetUrlParam(url, "from");
    const std::string to = pagelink::GetUrlParam(url, "to");
    // Both texts are 14 digits running from year to second, so comparing them as strings orders
    // them by time. Equal ends are accepted. The length checks must come first for this to hold.
    if (!pagelink::IsHistoryTime(from) || !pagelink::IsHistoryTime(to) || to < from)
        return BadLink(host, "cs_playback: bad time range");
    host->PlaybackVehicle(plate, from, to);
    return TRUE;
}

BOOL CPageCommandFilter::TrackExport(CPageCommandHost* host, const std::string& url) {
    if (!NeedLink(host)) return TRUE;
    const std::string vehicle = pagelink::GetUrlParam(url, "vehicle");
    const std::string from = pagelink::GetUrlParam(url, "from");
    const std::string to = pagelink::GetUrlParam(url, "to");
    if (!pagelink::IsHistoryTime(from) || !pagelink::IsHistoryTime(to) || to < from || !IsPlainText(vehicle, 32))
        return BadLink(host, "cs_trackexport: bad vehicle or time range");
    host->ShowTrackReport(host->VehicleIdToPlate(vehicle), vehicle, from, to);
    return TRUE;
}

BOOL CPageCommandFilter::SingleMonitor(CPageCommandHost* host, const std::string& url) {
    if (!NeedLink(host)) return TRUE;
    std::string list = pagelink::GetUrlParam(url, "vehicle");
    auto open = [&](const std::string& id) {
        const std::string plate = id.empty() ? std::string() : host->VehicleIdToPlate(id);
        // An unknown vehicle has no window to open (an empty title would name none).
        if (plate.empty()) CLog::LogString(1, "CPageCommandFilter cs_SingleMonitor: unknown vehicle skipped");
        else host->OpenVehicleView(plate);
    };
    // A business page names one vehicle: the whole parameter is the ID, commas included, and count
    // is not read.
    if (m_page == Page::Business) {
        open(list);
        return TRUE;
    }
    // A missing or malformed count gives -1, so the loop does not run and the link is cancelled
    // without opening a window.
    int count = ReadCount(pagelink::GetUrlParam(url, "count"));
    if (count > kMaxWindows) count = kMaxWindows;
    for (int i = 0; i < count; ++i) {
        const std::size_t comma = list.find(',');
        if (comma == std::string::npos) {
            // The list is not shortened here, so "7,9" with count=3 asks for 7, 9 and 9 again.
            open(list);
        } else {
            const std::string id = list.substr(0, comma);
            list = list.substr(comma + 1);
            open(id);
        }
    }
    return TRUE;
}

BOOL CPageCommandFilter::ViewMapPoint(CPageCommandHost* host, const std::string& url) {
    const std::string name = pagelink::GetUrlParam(url, "pointName");
    const std::string lon = pagelink::GetUrlParam(url, "lon");
    const std::string lat = pagelink::GetUrlParam(url, "lat");
    // The name may be missing, but a given one must be free of control characters.
    // WM_SHOWMAP_POINT separates its fields by newlines, so a newline in the name would shift the
    // coordinates.
    if (!ReadDegrees(lon, 180) || !ReadDegrees(lat, 90) || (!name.empty() && !IsPlainText(name, 64)))
        return BadLink(host, "viewMapPoint: bad point");
    host->OpenMultiCarView(name, lon, lat);
    // FALSE lets the browser follow the link as well, after the host has been given the point.
    return FALSE;
}

BOOL CPageCommandFilter::OpenMapManager(CPageCommandHost* host, const std::string& url) {
    if (!NeedLink(host)) return TRUE;
    const std::string title = pagelink::GetUrlParam(url, "tabName");
    if (!IsPlainText(title, 64)) return BadLink(host, "open_cs: bad tab name");
    // The host receives the full URL, whose origin OnBeforeNavigate has already matched against
    // the manager address.
    host->OpenMapManagerView(title, url);
    return TRUE;
}
