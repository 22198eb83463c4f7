/*
 * Checks how the application object reads, compares and writes the files in its folder, and how
 * the geo data updater takes names from a downloaded list. A shared fixture points the application
 * at a temporary folder and collects message boxes in a list. Most tests write a small file, call
 * one method and compare the members it filled or the answer it gave. Downloads are replaced by
 * functions that return or write prepared text, except in one test that serves a real HTTP reply
 * from a local thread.
 */
#include "GeoDataUpdater.h"
#include "OrvekApp.h"

#include "ProfileFile.h"
#include "TcpListener.h"
#include "TempFolder.h"
#include "WinApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The test framework builds a new fixture for each test, so the folder, the application object and
// the collected boxes carry nothing over.
class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app.m_strAppPath = m_dir.Path();
        m_app.m_strExeName = "Orvek";
        // Answered here: once an earlier test started the interface, a box would be
        // a real modal one waiting for a user.
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            // Answers as a user pressing OK would, so the code that showed the box carries on.
            return IDOK;
        });
    }
    // The hook holds a pointer to this fixture and has to go before the fixture does.
    void TearDown() override { AfxSetMessageBoxHook(nullptr); }
    // Puts the entries under xmlRoot and Product, the sections the version reader requires. The
    // texts go in unescaped, so they must not contain XML signs.
    void WriteVersions(const std::string& files) {
        m_dir.Write("version_config.xml", "<?xml version=\"1.0\" encoding=\"GB2312\"?><xmlRoot><Product>" + files +
                                              "</Product></xmlRoot>");
    }
    static std::string File(const std::string& name, const std::string& version) {
        return "<File><FileName>" + name + "</FileName><FileVersion>" + version + "</FileVersion></File>";
    }
    TempFolder m_dir;
    COrvekApp m_app;
    std::vector<std::string> m_boxes;
};

}  // namespace

// The minor part is read as two digits, filled up or cut on the right: 6.1 gives 10, 6.01 gives 1
// and 6.123 gives 12. Text without digits gives 0 and is no failure.
TEST_F(DataFilesTest, ReadsTheProgramVersionWithTwoMinorDigits) {
    struct Case {
        const char* text;
        int major, minor;
    } cases[] = {{"6.01", 6, 1}, {"6.1", 6, 10}, {"6", 6, 0}, {"6.123", 6, 12}, {".5", 0, 5}, {"6.", 6, 0}, {"", 0, 0},
                 {"x.y", 0, 0}};
    for (const Case& c : cases) {
        // The other entry stands first, so a reader that simply took the first version would give
        // 9 and 99.
        WriteVersions(File("Other.exe", "9.99") + File("ORVEK.ZIP", c.text));  // the name in any case
        ASSERT_TRUE(m_app.GetVersion()) << c.text;
        EXPECT_EQ(m_app.m_byVersionMajor, c.major) << c.text;
        EXPECT_EQ(m_app.m_byVersionMinor, c.minor) << c.text;
    }
    WriteVersions(File("Other.exe", "9.99"));
    EXPECT_TRUE(m_app.GetVersion());  // no entry: 0.00, and the start-up goes on
    EXPECT_EQ(m_app.m_byVersionMajor, 0);
    EXPECT_EQ(m_app.m_byVersionMinor, 0);
}

TEST_F(DataFilesTest, VersionFileWithoutItsSectionsFails) {
    EXPECT_FALSE(m_app.GetVersion());  // missing
    EXPECT_EQ(m_boxes.size(), 1u);  // the reader's reason, in a box
    // Unfinished XML, a wrong root, a root without Product and an empty Product each fail. A
    // Product that holds only other files does not, as the test above shows.
    for (const char* xml : {"<xmlRoot><Product>", "<other/>", "<xmlRoot/>", "<xmlRoot><Product/></xmlRoot>"}) {
        m_dir.Write("version_config.xml", xml);
        EXPECT_FALSE(m_app.GetVersion()) << xml;
    }
}

// The part after the point counts as a decimal fraction, so 6.9 is above 6.10, and 6.1 equals
// 6.10. Texts that are no numbers still get an order.
TEST_F(DataFilesTest, ComparesVersionsAsDecimalNumbers) {
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {{"6.9", "6.10", 1}, {"6.10", "6.9", -1}, {"6.1", "6.10", 0}, {"10.0", "9.5", 1},
                 {"6.01", "6.1", -1}, {"7", "6.99", 1},   {"06.5", "6.5", 0}, {"b", "a", 1}};
    for (const Case& c : cases) {
        int r = COrvekApp::CompareVersionText(c.a, c.b);
        // Only the sign is compared, so the method may return other sizes than 1 and -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(DataFilesTest, ChecksTheUpdateListAgainstInstalledVersions) {
    // The third entry has no file name and must be left out of the map; the names of the others
    // come back in lower case.
    WriteVersions(File("Orvek.zip", "6.10") + File("Map.dat", "1.0") + "<File><FileVersion>1</FileVersion></File>");
    std::map<std::string, std::string> installed;
    ASSERT_TRUE(m_app.LoadInstalledVersions(installed));
    EXPECT_EQ(installed, (std::map<std::string, std::string> {{"orvek.zip", "6.10"}, {"map.dat", "1.0"}}));

    std::string requested;
    std::string list;
    // The fetcher holds list by reference, so each case below only changes the variable to change
    // what is downloaded.
    m_app.SetUpdateListFetcher([&](const std::string& url) {
        requested = url;
        return list;
    });
    m_app.m_strUpdateURL = "http://127.0.0.1/update.xml";
    struct Case {
        std::string list;
        bool newer;
    } cases[] = {
        {"<list><group>" + File("ORVEK.ZIP", "6.9") + "</group></list>", true},  // any depth, any case
        {"<list>" + File("Orvek.zip", "6.10") + File("Map.dat", "0.9") + "</list>", false},
        {"<list>" + File("New.dll", "9.0") + "</list>", false},  // not installed: no reason
        {"<list>" + File("Map.dat", "10.0") + "</list>", true},
        {"<list><File><FileName>Map.dat</FileName></File></list>", false},
        {"not xml <", false},
        {"", false},  // the fetch failed
    };
    // One installed file with a higher version is enough. 6.9 counts as newer than the installed
    // 6.10, while a file that is not installed does not count.
    for (const Case& c : cases) {
        list = c.list;
        EXPECT_EQ(m_app.CheckNewVersion() != FALSE, c.newer) << c.list;
    }
    EXPECT_EQ(requested, "http://127.0.0.1/update.xml");
    // Without the installed versions there is nothing to compare with, so even 10.0 against the
    // former 1.0 gives no update.
    std::filesystem::remove(m_dir.File("version_config.xml"));
    list = "<list>" + File("Map.dat", "10.0") + "</list>";
    EXPECT_FALSE(m_app.CheckNewVersion());
}

// File names are compared in GBK whatever the encoding of either file.
TEST_F(DataFilesTest, AUtf8UpdateListMeetsTheInstalledVersionsInGbk) {
    // The u8 prefix fixes the bytes as UTF-8 whatever the other literals use; the cast is needed
    // where such literals have their own character type.
    const std::string utf8Name = reinterpret_cast<const char*>(u8"地图倉.dat");
    m_app.m_strUpdateURL = "http://127.0.0.1/update.xml";
    std::string list;
    m_app.SetUpdateListFetcher([&](const std::string&) { return list; });
    // 倉 is in GBK but not in GB2312, so a file that declares GB2312 must still be read as GBK. A
    // name that failed to match would count as not installed, so true proves that the names met.
    struct Case {
        const char* name;
        std::string installed, list;
        bool newer;
    } cases[] = {
        {"UTF-8 list, GB2312 versions", "<?xml version=\"1.0\" encoding=\"GB2312\"?>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>" + File(utf8Name, "2.0") + "</list>", true},
        {"undeclared UTF-8 list", "<?xml version=\"1.0\" encoding=\"GB2312\"?>", "<list>" + File(utf8Name, "2.0") + "</list>",
         true},
        {"GB2312 list, UTF-8 versions", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
         "<?xml version=\"1.0\" encoding=\"GB2312\"?><list>" + File("地图倉.dat", "2.0") + "</list>", true},
        {"same version", "<?xml version=\"1.0\" encoding=\"GB2312\"?>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>" + File(utf8Name, "1.0") + "</list>", false},
    };
    for (const Case& c : cases) {
        // The bytes of the installed name have to follow the encoding its file declares, so they
        // are chosen by that declaration.
        const bool utf8Versions = c.installed.find("UTF-8") != std::string::npos;
        m_dir.Write("version_config.xml", c.installed + "<xmlRoot><Product>" +
                                              File(utf8Versions ? utf8Name : std::string("地图倉.dat"), "1.0") +
                                              "</Product></xmlRoot>");
        list = c.list;
        EXPECT_EQ(m_app.CheckNewVersion() != FALSE, c.newer) << c.name;
    }
}

// The time-stamp list's names in UTF-8 come out in GBK, as those of a GB2312 list.
TEST_F(DataFilesTest, AUtf8TimeStampListGivesItsNamesInGbk) {
    // The outer geoInfoFileName is the entry, and the inner one of the same name holds the file
    // name that replaces %s.
    const std::string entry = "<root><geoInfoFileNameList><geoInfoFileName><geoInfoZipFileName>gis.zip</geoInfoZipFileName>"
                              "<geoInfoFileName>%s</geoInfoFileName><zipCreateDate></zipCreateDate></geoInfoFileName>"
                              "</geoInfoFileNameList></root>";
    auto list = [&](const std::string& declaration, const std::string& name) {
        std::string text = entry;
        return declaration + text.replace(text.find("%s"), 2, name);
    };
    const std::string utf8Name = reinterpret_cast<const char*>(u8"地理信息倉.xml");
    const std::string cases[] = {
        list("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8Name),
        list("", utf8Name),
        list("<?xml version=\"1.0\" encoding=\"GB2312\"?>", "地理信息倉.xml"),
    };
    for (const std::string& text : cases) {
        // A new updater for each text, so names left from the one before cannot pass the checks.
        CGeoDataUpdater up;
        up.m_strAppPath = m_dir.Path();
        up.m_strUserName = "dispatcher";
        up.m_strGisInfoUrl = "http://127.0.0.1/gis/";
        up.m_fnDownload = [&](const std::string&, const std::string& path) {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            // Write takes a name relative to the folder, so the folder's path and the separator
            // behind it are cut off; the target must lie inside the folder.
            m_dir.Write(path.substr(m_dir.Path().size() + 1), text);
            return TRUE;
        };
        // The archive's time is the one recorded (none): nothing more is fetched.
        EXPECT_TRUE(up.GetGisInfoLastTime()) << text;
        EXPECT_EQ(up.m_strGeoInfoFileName, "地理信息倉.xml") << text;
        EXPECT_EQ(up.m_strGeoZipFileName, "gis.zip");
    }
}

TEST_F(DataFilesTest, FetchesTheUpdateListOverHttpAndTakesNoErrorPageForIt) {
    WriteVersions(File("Orvek.zip", "6.10"));
    // The body offers a newer version in both rounds, so only the HTTP status decides the answer.
    const std::string list = "<list>" + File("Orvek.zip", "6.9") + "</list>";
    for (const char* status : {"200 OK", "404 Not Found"}) {
        CTcpListener listener;
        // Listening starts before the thread and before the address is built, so the port is known
        // and an early connection waits to be accepted.
        ASSERT_TRUE(listener.Listen());
        std::thread server([&] {
            std::unique_ptr<CTcpConnection> peer = listener.Accept(5000);
            if (!peer) return;
            std::string request;
            char buffer[1024];
            // The request may arrive in several pieces, so the blank line that ends its headers is
            // looked for in everything read so far.
            while (request.find("\r\n\r\n") == std::string::npos) {
                int n = peer->Read(buffer, sizeof buffer, 5000);
                if (n <= 0) return;
                request.append(buffer, n);
            }
            peer->WriteAll(std::string("HTTP/1.1 ") + status + "\r\nContent-Length: " + std::to_string(list.size()) +
                               "\r\nConnection: close\r\n\r\n" + list,
                           5000);
        });
        m_app.m_strUpdateURL = "http://127.0.0.1:" + std::to_string(listener.GetPort()) + "/update.xml";
        EXPECT_EQ(m_app.CheckNewVersion() != FALSE, std::string(status) == "200 OK") << status;
        // The thread uses the listener and status by reference and must end before they go out of
        // scope; destroying an unjoined thread would also end the program.
        server.join();
    }
}

TEST_F(DataFilesTest, MonitorListSurvivesTwoSavesThatLeaveItReadOnly) {
    m_app.m_arrMonitorList = {"沪A1", "沪B2"};
    m_app.SaveMonitorList();
    EXPECT_TRUE(IsFileReadOnly(m_dir.File("monitor.dat")));
    m_app.m_arrMonitorList.push_back("沪C3");
    // The first save left the file read-only, so this one has to get past that and replace the
    // content: three lines, not five.
    m_app.SaveMonitorList();
    EXPECT_EQ(m_dir.Read("monitor.dat"), "沪A1\r\n沪B2\r\n沪C3\r\n");
    EXPECT_TRUE(IsFileReadOnly(m_dir.File("monitor.dat")));
    // Loading must replace the list in memory and not add to it; a missing file likewise leaves it
    // empty.
    m_app.m_arrMonitorList = {"stale"};
    m_app.LoadMonitorList();
    EXPECT_EQ(m_app.m_arrMonitorList, (std::vector<std::string> {"沪A1", "沪B2", "沪C3"}));
    std::filesystem::remove(m_dir.File("monitor.dat"));
    m_app.LoadMonitorList();
    EXPECT_TRUE(m_app.m_arrMonitorList.empty());
}

TEST_F(DataFilesTest, LoadsMapIconsFromTheFileOrTheBuiltInList) {
    std::filesystem::create_directories(m_dir.File("map"));
    // The third field is the type, also in a line with five fields. A line without commas becomes
    // an icon with just a name and type 0.
    m_dir.Write("map/mapicon.txt", "12127.4,3115.8,1,站A\r\n1,2,3,4,名\r\n名\r\n");
    m_app.m_strFunctionType = "MAIN";
    m_app.LoadMapIcons();
    ASSERT_EQ(m_app.m_vecMapIcons.size(), 3u);
    EXPECT_DOUBLE_EQ(m_app.m_vecMapIcons[0].dX, 12127.4);
    EXPECT_EQ(m_app.m_vecMapIcons[0].strName, "站A");
    EXPECT_EQ(m_app.m_vecMapIcons[1].nType, 3);
    EXPECT_EQ(m_app.m_vecMapIcons[2].strName, "名");
    EXPECT_EQ(m_app.m_vecMapIcons[2].nType, 0);

    COrvekApp busRent;
    // The same folder still holds the three-line file, yet this function type must give the eleven
    // built-in icons.
    busRent.m_strAppPath = m_dir.Path();
    busRent.m_strFunctionType = "BS_RENT";
    busRent.LoadMapIcons();
    ASSERT_EQ(busRent.m_vecMapIcons.size(), 11u);
    EXPECT_EQ(busRent.m_vecMapIcons[0].strName, "沪太路长途汽车站（沪太路、中山北路口）");
    EXPECT_DOUBLE_EQ(busRent.m_vecMapIcons[10].dY, 3108.525833);
    for (const MapIconEntry& e : busRent.m_vecMapIcons) EXPECT_EQ(e.nType, 2);

    COrvekApp missing;
    missing.m_strAppPath = m_dir.File("nowhere");
    missing.LoadMapIcons();
    EXPECT_TRUE(missing.m_vecMapIcons.empty());
}

TEST_F(DataFilesTest, ReadOnlyAttributeOfExistingFilesOnly) {
    m_dir.Write("config.dat", "[A]\r\nB=1\r\n");
    m_app.SetFileReadOnly(m_dir.File("config.dat"), TRUE);
    EXPECT_TRUE(IsFileReadOnly(m_dir.File("config.dat")));
    m_app.SetFileReadOnly(m_dir.File("config.dat"), FALSE);
    EXPECT_FALSE(IsFileReadOnly(m_dir.File("config.dat")));
    // Setting the attribute on a missing file must not create the file.
    m_app.SetFileReadOnly(m_dir.File("missing.dat"), TRUE);  // logged, nothing made
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing.dat")));
}
