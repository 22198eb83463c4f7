#pragma once
// The commands that the platform's news and business-management pages give Orvek
// through ordinary links ("...?action=cs_playback&vehicle=ID&from=...&to=..."):
// each link the page is about to follow is looked at before the browser follows it.
//
// Only a page of the configured platform server may command, and only with a link
// to that server: a command link of any other page or to any other place does
// nothing and is not followed. Every value is checked before it is used (a known
// vehicle, 14-digit times, a number of windows, a longitude and latitude, a
// printable title); a link that fails a check is reported and not followed.
#include "WinTypes.h"

#include <string>

class CPageCommandHost;

class CPageCommandFilter {
public:
    enum class Page { News, Business };

    explicit CPageCommandFilter(Page page) : m_page(page) {}

    // pageUrl: the address of the page that follows the link (empty before the
    // first page). TRUE: the navigation is cancelled.
    BOOL OnBeforeNavigate(CPageCommandHost* host, const std::string& pageUrl, const std::string& url);

    // Windows "cs_SingleMonitor" opens at most.
    static constexpr int kMaxWindows = 15;

    static constexpr const char* kNotConnected = "请先与通信服务器建立连接！";
    static constexpr const char* kPlateError = "参数有错,车辆牌号不能为空!";
    static constexpr const char* kPlaybackCaption = "回放错误";

private:
    bool FromPlatform(CPageCommandHost* host, const std::string& url) const;
    BOOL NeedLink(CPageCommandHost* host);
    BOOL Playback(CPageCommandHost* host, const std::string& url);
    BOOL TrackExport(CPageCommandHost* host, const std::string& url);
    BOOL SingleMonitor(CPageCommandHost* host, const std::string& url);
    BOOL ViewMapPoint(CPageCommandHost* host, const std::string& url);
    BOOL OpenMapManager(CPageCommandHost* host, const std::string& url);
    BOOL BadLink(CPageCommandHost* host, const std::string& text);

    Page m_page;
};
