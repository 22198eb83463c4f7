// Links of the platform's pages: query parsing, origin checks, the forms with their
// encoding, and what each command link makes the frame do.
#include "PageCommandFilter.h"
#include "PageCommandHost.h"
#include "PageLink.h"
#include "ToolOutput.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace pagelink;

TEST(PageLinkTest, GetUrlParamReadsWholeKeysAndDecodes) {
    struct Case {
        const char* url;
        const char* name;
        const char* value;
    } cases[] = {
        {"http://h/a.do?photo=1&to=2", "to", "2"},  // never inside another key
        {"http://h/a.do?action=cs_playback&vehicle=7", "vehicle", "7"},  // last parameter runs to the end
        {"http://h/a.do?vehicle=7&vehicle=8", "vehicle", "7"},
        {"http://h/a.do?tabName=%B5%D8%CD%BC&x=1", "tabName", "\xB5\xD8\xCD\xBC"},
        {"http://h/a.do?name=a+b%26c", "name", "a b&c"},
        {"http://h/a.do?x=1#to=3", "to", ""},
        {"http://h/a.do?x=%zz", "x", "%zz"},
        {"http://h/a.do?flag&x=1", "flag", ""},
        {"http://h/to=5", "to", ""},  // no query
        {"", "to", ""},
        {"http://h/a.do?to=1", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetUrlParam(c.url, c.name), c.value) << c.url << " " << c.name;
}

TEST(PageLinkTest, OriginsCompareSchemeHostAndPort) {
    struct Case {
        const char* url;
        const char* reference;
        bool same;
    } cases[] = {
        {"http://127.0.0.1:8080/news.do?action=x", "http://127.0.0.1:8080/index.do", true},
        {"HTTP://Platform.Example:80/a", "http://platform.example/b", true},
        {"https://platform.example/a", "https://platform.example:443/", true},
        {"https://platform.example/a", "http://platform.example/", false},
        {"http://127.0.0.1:8081/a", "http://127.0.0.1:8080/", false},
        {"http://127.0.0.1:8080@evil.example/a", "http://127.0.0.1:8080/", false},
        {"http://evil.example/?u=http://127.0.0.1:8080/", "http://127.0.0.1:8080/", false},
        {"file:///tmp/page.html", "file:///tmp/page.html", false},
        {"javascript:alert(1)", "http://127.0.0.1:8080/", false},
        {"http://127.0.0.1:99999/", "http://127.0.0.1:99999/", false},
        {"", "http://127.0.0.1:8080/", false},
        {"http://[::1]:8080/a", "http://[::1]:8080/b", true},
    };
    for (const Case& c : cases) EXPECT_EQ(SameOrigin(c.url, c.reference), c.same) << c.url;
}

TEST(PageLinkTest, HistoryTimesAreFourteenDigitsOfACalendarTime) {
    EXPECT_TRUE(IsHistoryTime("20240229235959"));
    for (const char* bad : {"20230229000000", "2024022923595", "202402292359590", "2024-2-29 0000", "20241301000000",
                            "20240101240000", "", "2024010100000a"})
        EXPECT_FALSE(IsHistoryTime(bad)) << bad;
}

TEST(PageLinkTest, FormsEncodeEveryValue) {
    EXPECT_EQ(BuildLoginForm("ann", "0011aabb"), "username=ann&password=0011aabb");
    EXPECT_EQ(BuildLoginForm("a&b=c", ""), "username=a%26b%3Dc&password=");
    EXPECT_EQ(BuildPhotoForm("u", "ff", "V 1", 3), "CMD=shootPic&username=u&password=ff&vehicle_id=V%201&query_VIDEONUM_=3");
    EXPECT_EQ(BuildOverSpeedForm("u", "ff"), "CMD=listCs&username=u&password=ff");
    EXPECT_EQ(NewsPostAddress("http://h/infodata.InfoDataAction.do?CMD=infodataIndex&"),
              "http://h/infodata.InfoDataAction.do?CMD=infodataIndex");
}

TEST(PageLinkTest, PythonReadsTheFormAsBuilt) {
    // A user name with every separator a form knows; Python's own form parser judges.
    const std::string form = BuildLoginForm("a&b=c+d %e", "00ff");
    const std::string out = ToolOutput("python3 -c \"import sys,urllib.parse;"
                                       "print(urllib.parse.parse_qsl(sys.argv[1]))\" '" + form + "'");
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(out, "[('username', 'a&b=c+d %e'), ('password', '00ff')]\n");
}

namespace {

// The frame as the filter sees it: a table of vehicles and a record of calls.
class CFakePageHost : public CPageCommandHost {
public:
    BOOL IsLinkOpen() override { return linkOpen; }
    std::string VehicleIdToPlate(const std::string& id) override {
        auto found = plates.find(id);
        return found == plates.end() ? std::string() : found->second;
    }
    std::string PlateToVehicleId(const std::string&) override { return {}; }
    std::string GetManagerUrl() override { return "http://127.0.0.1:8080/manager/index.do"; }
    std::string GetNewsUrl() override { return "http://127.0.0.1:8080/infodata.InfoDataAction.do?CMD=infodataIndex&"; }
    void OpenVehicleView(const std::string& plate) override { calls.push_back("open " + plate); }
    void PlaybackVehicle(const std::string& plate, const std::string& from, const std::string& to) override {
        calls.push_back("playback " + plate + " " + from + " " + to);
    }
    void ShowTrackReport(const std::string& plate, const std::string& id, const std::string& from,
                         const std::string& to) override {
        calls.push_back("report " + plate + " " + id + " " + from + " " + to);
    }
    void OpenMultiCarView(const std::string& name, const std::string& lon, const std::string& lat) override {
        calls.push_back("point " + name + " " + lon + " " + lat);
    }
    void ReopenLineTrackView(const std::string& url) override { calls.push_back("lineplan " + url); }
    void OpenMapManagerView(const std::string& title, const std::string& url) override {
        calls.push_back("mapmanager " + title + " " + url);
    }
    void SetReloadRequest() override { calls.push_back("reload"); }
    int ShowMessage(const std::string& text, const std::string& caption, UINT) override {
        calls.push_back("box " + text + "|" + caption);
        return IDOK;
    }

    BOOL linkOpen = TRUE;
    std::map<std::string, std::string> plates {{"1", "沪A1"}, {"2", "沪A2"}, {"3", "沪A3"}};
    std::vector<std::string> calls;
};

constexpr const char* kSite = "http://127.0.0.1:8080/";
constexpr const char* kPage = "http://127.0.0.1:8080/manager/index.do";

}  // namespace

TEST(PageCommandFilterTest, CommandsFromThePlatformRunAndAreCancelled) {
    struct Case {
        CPageCommandFilter::Page page;
        std::string link;
        BOOL cancel;
        std::vector<std::string> calls;
    } cases[] = {
        {CPageCommandFilter::Page::Business, "a.do?action=CS_PLAYBACK&vehicle=1&from=20240101000000&to=20240101120000",
         TRUE, {"playback 沪A1 20240101000000 20240101120000"}},
        {CPageCommandFilter::Page::Business, "a.do?action=cs_playback&vehicle=9&from=20240101000000&to=20240101120000",
         FALSE, {"box 参数有错,车辆牌号不能为空!|回放错误"}},
        {CPageCommandFilter::Page::Business, "a.do?action=cs_playback&vehicle=1&from=2024&to=20240101120000", TRUE,
         {"box 参数有错,链接中的参数无效!|提示"}},
        {CPageCommandFilter::Page::News, "a.do?action=cs_trackexport&vehicle=2&from=20240101000000&to=20240102000000",
         TRUE, {"report 沪A2 2 20240101000000 20240102000000"}},
        {CPageCommandFilter::Page::News, "a.do?action=viewMapPoint&pointName=P1&lon=121.5&lat=31.2", FALSE,
         {"point P1 121.5 31.2"}},
        {CPageCommandFilter::Page::News, "a.do?action=viewMapPoint&pointName=P1&lon=1e999&lat=31.2", TRUE,
         {"box 参数有错,链接中的参数无效!|提示"}},
        {CPageCommandFilter::Page::News, "plan.do?action=cs_lineplan&line=5", TRUE,
         {"lineplan http://127.0.0.1:8080/plan.do?action=cs_lineplan&line=5"}},
        {CPageCommandFilter::Page::Business, "a.do?action=cs_SingleMonitor&vehicle=2", TRUE, {"open 沪A2"}},
        // The news page: at most 15 windows, the last ID repeated once the list is used up.
        {CPageCommandFilter::Page::News, "a.do?action=cs_SingleMonitor&vehicle=1,2,3&count=20", TRUE,
         {"open 沪A1", "open 沪A2", "open 沪A3", "open 沪A3", "open 沪A3", "open 沪A3", "open 沪A3", "open 沪A3",
          "open 沪A3", "open 沪A3", "open 沪A3", "open 沪A3", "open 沪A3", "open 沪A3", "open 沪A3"}},
        {CPageCommandFilter::Page::News, "a.do?action=cs_SingleMonitor&vehicle=1&count=2", TRUE,
         {"open 沪A1", "open 沪A1"}},
        {CPageCommandFilter::Page::News, "a.do?action=cs_SingleMonitor&vehicle=1&count=x2", TRUE, {}},
        {CPageCommandFilter::Page::News, "a.do?action=cs_SingleMonitor&vehicle=9,1&count=2", TRUE, {"open 沪A1"}},
        {CPageCommandFilter::Page::Business, "m.do?action=open_cs&tabName=%B5%D8%CD%BC", TRUE,
         {"mapmanager \xB5\xD8\xCD\xBC http://127.0.0.1:8080/m.do?action=open_cs&tabName=%B5%D8%CD%BC"}},
        {CPageCommandFilter::Page::Business, "m.do?action=open_cs&tabName=a%0Ab", TRUE,
         {"box 参数有错,链接中的参数无效!|提示"}},
        // open_cs belongs to the business page only; elsewhere it is a plain link.
        {CPageCommandFilter::Page::News, "m.do?action=open_cs&tabName=x", FALSE, {}},
        {CPageCommandFilter::Page::Business, "logout.do?reload=1", FALSE, {"reload"}},
        {CPageCommandFilter::Page::News, "logout.do?reload=1", FALSE, {}},
        {CPageCommandFilter::Page::Business, "news.do?id=4", FALSE, {}},
    };
    for (const Case& c : cases) {
        CFakePageHost host;
        CPageCommandFilter filter(c.page);
        EXPECT_EQ(filter.OnBeforeNavigate(&host, kPage, kSite + c.link), c.cancel) << c.link;
        EXPECT_EQ(host.calls, c.calls) << c.link;
    }
}

TEST(PageCommandFilterTest, CommandsNeedTheLinkAndThePlatformsPages) {
    const std::string playback = "a.do?action=cs_playback&vehicle=1&from=20240101000000&to=20240101120000";
    {
        CFakePageHost host;
        host.linkOpen = FALSE;
        CPageCommandFilter filter(CPageCommandFilter::Page::Business);
        EXPECT_TRUE(filter.OnBeforeNavigate(&host, kPage, kSite + playback));
        EXPECT_EQ(host.calls, std::vector<std::string> {"box 请先与通信服务器建立连接！|"});
    }
    // A command link on another site's page, or one that leads to another site,
    // does nothing and goes nowhere.
    for (const auto& [page, link] : std::vector<std::pair<std::string, std::string>> {
             {"http://evil.example/page.html", kSite + playback},
             {kPage, "http://evil.example/" + playback},
             {kPage, "http://127.0.0.1:8081/" + playback},
             {"", kSite + playback},
         }) {
        CFakePageHost host;
        CPageCommandFilter filter(CPageCommandFilter::Page::Business);
        EXPECT_TRUE(filter.OnBeforeNavigate(&host, page, link)) << page << " " << link;
        EXPECT_TRUE(host.calls.empty()) << page << " " << link;
    }
    // Without a frame everything is followed.
    CPageCommandFilter filter(CPageCommandFilter::Page::News);
    EXPECT_FALSE(filter.OnBeforeNavigate(nullptr, kPage, kSite + playback));
}
