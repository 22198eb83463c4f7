// The small services the application object offers the views.
#include "GbkText.h"
#include "Log.h"
#include "OrvekApp.h"
#include "OrvekDoc.h"
#include "Paths.h"
#include "TempFolder.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// In C++20 a u8 literal is made of char8_t and does not convert to std::string. The bytes pass
// unchanged, so the replies stay UTF-8.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The outputs are changed only by a reply that supplies them, hence "old" wherever nothing may be
// written. The address decides: a province without one is ignored. A city does not stand in for a
// missing province, and a crossroad needs both road names, which are joined by a dash. A reply
// nested too deeply is dropped whole, even with a good address in front.
TEST(OrvekServices, ReverseGeocodingReadsTheKeysThatArePresent) {
    struct Case {
        const char* name;
        std::string json;
        std::string province, address, crossroad;
    } cases[] = {
        {"whole reply",
         U8(u8R"({"status":"1","regeocode":{"formatted_address":"上海市黄浦区人民大道","addressComponent":{"province":"上海市","city":"上海市"},"roadinter":{"first_name":"西藏中路","second_name":"福州路"}}})"),
         "上海市", "上海市黄浦区人民大道", "西藏中路—福州路"},
        {"no province", U8(u8R"({"formatted_address":"某地","city":"某市"})"), "old", "某地", "old"},
        {"first name without second", U8(u8R"({"formatted_address":"某地","first_name":"甲路"})"), "old", "某地", "old"},
        {"no address at all", U8(u8R"({"province":"江苏省"})"), "old", "old", "old"},
        {"not JSON", "formatted_address,province,first_name", "old", "old", "old"},
        // Deeper than the JSON reader goes: it throws, and the lookups run on workers.
        {"nested too deeply", std::string(1000, '['), "old", "old", "old"},
        {"address beside a nest too deep",
         U8(u8R"({"formatted_address":"某地","x":)") + std::string(5000, '[') + std::string(5000, ']') + "}", "old",
         "old", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh for each case, so no case sees the results of the one before.
        std::string province = "old", address = "old", crossroad = "old";
        COrvekApp::ParseRegeoReply(c.json, province, address, crossroad);
        EXPECT_EQ(province, c.province);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(crossroad, c.crossroad);
    }
}

// The platform server's search service answers its own XML, which holds no
// address: the outputs stay and nothing is logged, however often it is asked; a
// reply that claims an address and is no JSON is still a failure.
TEST(OrvekServices, AReplyWithoutAnAddressIsNoFailure) {
    TempFolder dir;
    dir.Write("LogConfigFile.ini", "[Log]\r\nFile=regeo.log\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(dir.File("LogConfigFile.ini")));
    const std::string xml = U8(u8"<?xml version=\"1.0\" encoding=\"GB2312\"?><spatial_response type=\"SpatialBean\">"
                               u8"<Province code=\"310000\"><name>上海市</name></Province><roadList><Road><name>南京路"
                               u8"</name></Road></roadList></spatial_response>");
    std::string province = "old", address = "old", crossroad = "old";
    // Asked twenty times, so that even one line per call would be seen in the count below.
    for (int i = 0; i < 20; ++i) COrvekApp::ParseRegeoReply(xml, province, address, crossroad);
    EXPECT_EQ(province + address + crossroad, "oldoldold");
    // This text names an address key but does not parse, so it must add exactly one line.
    COrvekApp::ParseRegeoReply("formatted_address,province", province, address, crossroad);
    CLog::Flush();
    const std::string log = dir.Read("regeo.log");
    std::size_t lines = 0;
    // Stepping one past each match keeps find from returning the same place for ever.
    for (std::size_t at = 0; (at = log.find("reply is not JSON", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

TEST(OrvekServices, GetAddressAsksTheSelectedServerWithTheLocation) {
    COrvekApp app;
    std::string asked;
    // Stands in for the network: it notes the URL it was asked for and answers with a fixed UTF-8
    // reply.
    app.SetRegeoFetcher([&asked](const std::string& url) {
        asked = url;
        return std::string(U8(u8R"({"formatted_address":"某地"})"));
    });
    std::string province, address, crossroad, unused;
    // No server URL: nothing is asked and the outputs stay.
    EXPECT_EQ(app.GetAddress(121.5, 31.2, province, address, crossroad, unused), "");
    EXPECT_TRUE(asked.empty());
    app.m_strGisServerUrl = "http://127.0.0.1:1/regeo?key=k";
    app.GetAddress(121.5, 31.25, province, address, crossroad, unused);
    // Longitude comes first, both with six decimals, so 31.25 becomes 31.250000. The server URL
    // already has a query, and the location is joined to it with an ampersand.
    EXPECT_EQ(asked, "http://127.0.0.1:1/regeo?key=k&location=121.500000,31.250000");
    // The reply's UTF-8 text reaches the caller converted to GBK.
    EXPECT_EQ(address, gbk::FromUtf8(U8(u8"某地")));
}

TEST(OrvekServices, PathHelpersAddOneSeparator) {
    COrvekApp app;
    app.m_strAppPath = "/opt/orvek";
    EXPECT_EQ(app.GetAppDir(), "/opt/orvek\\");
    // Asked twice, because a separator added to the stored path itself would pile up with each
    // call.
    EXPECT_EQ(app.GetAppDir(), "/opt/orvek\\");
    app.m_strMapPage = "mapabc\\mapabc.html";
    // With or without a closing backslash the result is the same. The path is a copy, since
    // AppendMapPage changes it in place.
    for (std::string path : {std::string("D:\\maps"), std::string("D:\\maps\\")}) {
        app.AppendMapPage(path);
        EXPECT_EQ(path, "D:\\maps\\mapabc\\mapabc.html");
    }
}

TEST(OrvekServices, EnsureFolderDropsTheExtensionAndMakesTheParents) {
    COrvekApp app;
    TempFolder dir;
    // Neither a nor b exists yet, so both have to be made on the way. The ending .v2 is cut off,
    // and the folder made is NewGisInfo.
    EXPECT_TRUE(app.EnsureFolder(dir.Path() + "/a/b/NewGisInfo.v2"));
    EXPECT_TRUE(paths::FolderExists(dir.Path() + "/a/b/NewGisInfo"));
    EXPECT_FALSE(paths::FolderExists(dir.Path() + "/a/b/NewGisInfo.v2"));
    // An empty path is refused.
    EXPECT_FALSE(app.CreateFolderPath(""));
}

TEST(OrvekServices, HistoryHoursAboveTheLimitAreRefusedWithTheLimit) {
    EnsureUi();
    std::vector<std::string> boxes;
    AfxSetMessageBoxHook([&boxes](const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    COrvekApp app;
    app.m_nMaxHistoryHours = 48;
    // The limit itself is allowed: 48 passes without a box, and 49 is the first value refused.
    EXPECT_TRUE(app.CheckHistoryHours(48));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(app.CheckHistoryHours(49));
    // ASSERT, as the next line reads the first box. Its text must carry the limit set above.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "历史数据回放时间不能超过48小时，请重新设置后再试!");
    // The hook refers to the local list of boxes, so it is taken away before that list goes.
    AfxSetMessageBoxHook(nullptr);
}

TEST(OrvekDocument, TitleIsKeptAndPositionTextsConvert) {
    COrvekDoc doc("粤B12345");
    EXPECT_EQ(doc.m_strName, "粤B12345");
    EXPECT_EQ(doc.GetTitle(), "粤B12345");
    // SetTitle must carry the new title into m_strName as well, or the two would part.
    doc.SetTitle("沪A00001");
    EXPECT_EQ(doc.m_strName, "沪A00001");
    EXPECT_EQ(doc.m_bHasPos, 0);

    // Given position texts, the document counts as having a position even if one of them is no
    // number; that one becomes 0.0.
    COrvekDoc map("多车监控", "text", "121.5", "not a number");
    EXPECT_EQ(map.m_bHasPos, 1);
    EXPECT_DOUBLE_EQ(map.m_dPosX, 121.5);
    EXPECT_DOUBLE_EQ(map.m_dPosY, 0.0);
    EXPECT_EQ(map.m_strText, "text");
}

}  // namespace
