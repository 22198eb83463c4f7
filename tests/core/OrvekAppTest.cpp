/*
 * Runs COrvekApp on a settings file in a temporary folder: a test writes config.dat, has
 * LoadConfig fill the members from it, and compares those members or what SaveConfig writes back.
 * The server list, the choice of a server and the choice of an edition are driven on the same
 * object. The message box hook, the password key file and the link key lie outside that object, so
 * the fixture puts them back after a test.
 */
#include "OrvekApp.h"

#include "DesCipher.h"
#include "Log.h"
#include "ProfileFile.h"
#include "RentEditionProfile.h"
#include "SavedPassword.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class OrvekAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // LoadConfig gives up before the settings when the interface file does not load, so each
        // test starts with one that does.
        m_dir.Write("interface.xml", "<root><toolbar><TBButton name=\"a\" show=\"true\"/></toolbar></root>");
        m_app.m_InterfaceConfig.m_strPath = m_dir.File("interface.xml");
        m_app.m_strAppPath = m_dir.Path();
        m_app.m_strExeName = "Orvek";
        m_app.m_strConfigFile = "config.dat";
        // The key that protects the saved password stays in the test's folder as well.
        CSavedPassword::SetKeyFile(m_dir.File("password.key"));
        // Answered here: with the interface of an earlier test up, a box would wait
        // for a user.
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            // The texts are kept for the tests to compare, and the caller goes on as if OK had
            // been pressed.
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    // The hook holds a pointer to this fixture and must be gone before the fixture is. LoadConfig
    // sets the link key for the whole program, so it would otherwise reach later tests.
    void TearDown() override {
        AfxSetMessageBoxHook(nullptr);
        CSavedPassword::SetKeyFile("");
        CDesCipher::SetLinkKey("");
    }
    // TRUE asks for the user's own keys too, such as the remembered password. The application
    // object stays the same from one Load to the next, so a value left over from an earlier file
    // would show.
    void Load(const std::string& config) {
        m_dir.Write("config.dat", config);
        m_app.LoadConfig(TRUE);
    }
    // Reads the file itself, not the application's members. The marker tells a key that is absent
    // from one that is there but empty.
    std::string Saved(const char* section, const char* key) {
        return GetPrivateProfileStdString(section, key, "<missing>", m_dir.File("config.dat"));
    }

    // Declared before the application, so the folder exists when the application is built and is
    // still there when it is destroyed.
    TempFolder m_dir;
    COrvekApp m_app;
    std::vector<std::string> m_boxes;
};

// Record 1 has no name and is to be skipped. Record 0 has no news address, so one is derived from
// its manager address, whose capitals show the change to lower case; record 2 brings a news
// address of its own.
const char kServers[] =
    "[SvrCount]\r\nSvrCount=3\r\n"
    "[SvrInfo]\r\n"
    "SVR_NAME_0=主站\r\nIP_0=10.0.0.1\r\nPORT_0=6000\r\nMANAGER_URL_0=http://h/App/Index.do\r\n"
    "VideoPort_0=7000\r\nGISIONFO_URL_0=http://gis/\r\n"
    "SVR_NAME_1=\r\nIP_1=10.0.0.2\r\n"
    "SVR_NAME_2=备用\r\nIP_2=10.0.0.3\r\nPORT_2=6002\r\nMANAGER_URL_2=http://b/x/index.jsp\r\n"
    "NEWS_URL_2=http://news/\r\n";

}  // namespace

// The limits are not uniform: a window count of 40 becomes 16 and -3 becomes 1, yet 0 stays 0;
// history hours of 0 become 48, yet -5 is kept. An absent key and an empty one can differ as well:
// MaxWaitTime gives 300 when absent and 0 when empty.
TEST_F(OrvekAppTest, ClampsAndDefaultsAsTheSettingsSay) {
    struct Case {
        const char* lines;
        int COrvekApp::*member;
        int expected;
    } cases[] = {
        {"[WndCount]\r\nWndCount=40\r\n", &COrvekApp::m_nWndCount, 16},
        {"[WndCount]\r\nWndCount=-3\r\n", &COrvekApp::m_nWndCount, 1},
        {"[WndCount]\r\nWndCount=0\r\n", &COrvekApp::m_nWndCount, 0},
        {"", &COrvekApp::m_nWndCount, 0},
        {"[RowCount]\r\nRowCount=0\r\n", &COrvekApp::m_nRowCount, 25},
        {"[RowCount]\r\nRowCount=40\r\n", &COrvekApp::m_nRowCount, 40},
        {"[BACKUPTIME]\r\nMAXHOUR=0\r\n", &COrvekApp::m_nMaxHistoryHours, 48},
        {"[BACKUPTIME]\r\nMAXHOUR=-5\r\n", &COrvekApp::m_nMaxHistoryHours, -5},
        {"[COLORREF]\r\nMode=-2\r\n", &COrvekApp::m_nColorMode, 1},
        {"", &COrvekApp::m_nMaxWaitTime, 300},
        {"[NET]\r\nMaxWaitTime=\r\n", &COrvekApp::m_nMaxWaitTime, 0},
        {"[NET]\r\nMaxWaitTime=45\r\n", &COrvekApp::m_nMaxWaitTime, 45},
        {"", &COrvekApp::m_nMaxSpeed, 0},  // a file that is read gives 0, not the constructor's 90
        {"[MultiCar]\r\nsZoom=\r\n", &COrvekApp::m_nInitZoom, 8},
        {"[MultiCar]\r\nsZoom=12abc\r\n", &COrvekApp::m_nInitZoom, 12},
    };
    for (const Case& c : cases) {
        Load(c.lines);
        EXPECT_EQ(m_app.*c.member, c.expected) << c.lines;
    }
    // A stored text colour of 0 is not taken as black but gives the default 14093308, which is
    // 0xD70BFC. The other values come from keys the file does not hold.
    Load("[COLORREF]\r\nFont=0\r\n");
    EXPECT_EQ(m_app.m_crFont, 14093308u);
    EXPECT_EQ(m_app.m_crFontBk, 16777215u);
    EXPECT_EQ(m_app.m_crWndBk, 0xFFFFFFu);
    EXPECT_EQ(m_app.m_strMapPage, "mapabc\\mapabc.html");
    EXPECT_DOUBLE_EQ(m_app.m_dInitLng, 121.47012);
    EXPECT_DOUBLE_EQ(m_app.m_dInitLat, 31.23126);
    EXPECT_EQ(m_app.m_strLoginImagePath, m_dir.Path() + "\\LoginImages\\Login.bmp");
}

// The odd spellings, Satatus, SpecilFlag and EXTREN_APP_PATH, are the names looked up in the file.
// Correcting them in the reader alone would lose the values of files that use them.
TEST_F(OrvekAppTest, ReadsTextsListsAndMisspeltKeys) {
    Load("[ServerType]\r\nSatatus=2\r\nServerFlag=1\r\n[SpecilFlag]\r\nsCarNum=船号\r\n"
         "[FUNCTION]\r\nFUNCTION_TYPE=RENT\r\n[MsgList]\r\nMsgCount=2\r\nMsg2=第二条\r\n"
         "[AskConfig]\r\nParamNum=2\r\nParam1=p1\r\n[EXTREN_APP_PATH]\r\nPATH2=/opt/x\r\n"
         "[Proxy]\r\nIP=10.1.1.1\r\nPORT=70000\r\n[REFTIME]\r\nSEC=30\r\n");
    EXPECT_EQ(m_app.m_strStatus, "2");
    EXPECT_EQ(m_app.m_strServerFlag, "1");
    EXPECT_EQ(m_app.m_strSpecialCarNum, "船号");
    EXPECT_EQ(m_app.m_strFunctionType, "RENT");
    // Entries count from 1, and a missing one keeps its place as an empty text: with MsgCount=2
    // and no Msg1 the second message is still second.
    EXPECT_EQ(m_app.m_listMessages, (std::vector<std::string> {"", "第二条"}));
    EXPECT_EQ(m_app.m_vecAskParams, (std::vector<std::string> {"p1", ""}));
    EXPECT_EQ(g_strExtAppPath2, "/opt/x");
    EXPECT_EQ(m_app.m_strProxyIP, "10.1.1.1");
    // 70000 is 65536 + 4464, so 4464 is what remains.
    EXPECT_EQ(m_app.m_nProxyPort, WORD(70000 & 0xFFFF));  // a 16-bit number, as stored
    EXPECT_EQ(m_app.m_strRefreshSeconds, "30");
}

TEST_F(OrvekAppTest, FailedInterfaceFileLeavesTheSettingsUnread) {
    m_dir.Write("config.dat", "[WndCount]\r\nWndCount=9\r\n[FUNCTION]\r\nFUNCTION_TYPE=MAIN\r\n");
    std::filesystem::remove(m_dir.File("interface.xml"));
    m_app.LoadConfig(TRUE);
    EXPECT_EQ(m_boxes, (std::vector<std::string> {"载入interface.xml失败，请确保文件存在"}));
    // The 9 in the file was not taken: these are still the values from before the load.
    EXPECT_EQ(m_app.m_nWndCount, 4);
    EXPECT_EQ(m_app.m_nMaxSpeed, 90);
    EXPECT_EQ(m_app.m_nMobileMsgPort, 95);
    EXPECT_EQ(m_app.m_strFunctionType, "");
    EXPECT_FALSE(m_app.InitVersion());  // the start-up then ends at the edition check
}

TEST_F(OrvekAppTest, ReadsTheServerListAndSelectsTheDefault) {
    Load(kServers);
    // The nameless record leaves no gap, so positions here are not the numbers in the file: the
    // server with the keys ending in _2 is at index 1.
    EXPECT_EQ(m_app.m_arrServerNames, (std::vector<std::string> {"主站", "备用"}));
    ASSERT_EQ(m_app.m_vecServers.size(), 2u);
    EXPECT_EQ(m_app.m_vecServers[1]->m_strIP, "10.0.0.3");
    EXPECT_EQ(m_app.m_strDefSvrName, "主站");  // the first name when DefSvrName is empty
    EXPECT_EQ(m_app.m_strServerIP, "10.0.0.1");
    EXPECT_EQ(m_app.m_nServerPort, 6000);
    EXPECT_EQ(m_app.m_nVideoPort, 7000);
    EXPECT_EQ(m_app.m_strGisInfoUrl, "http://gis/");
    EXPECT_EQ(m_app.m_strManagerUrl, "http://h/app/index.do");
    // Every index selects again: the first takes the first record, which names the
    // default, and the later ones select that name.
    EXPECT_EQ(m_app.m_strNewsUrl, "http://h/app/infodata.InfoDataAction.do?CMD=infodataIndexFromCs&");
    EXPECT_EQ(m_app.m_strManagerBaseUrl, "http://h/app/");

    EXPECT_TRUE(m_app.SelectServer("主站", FALSE));
    EXPECT_EQ(m_app.m_strManagerBaseUrl, "http://h/app/");
    EXPECT_EQ(m_app.m_strNewsUrl, "http://h/app/infodata.InfoDataAction.do?CMD=infodataIndexFromCs&");
    // This record's own news address is used as it stands. The base is the manager address up to
    // and including its last slash, so /x/index.jsp leaves /x/.
    EXPECT_TRUE(m_app.SelectServer("备用", FALSE));
    EXPECT_EQ(m_app.m_strNewsUrl, "http://news/");
    EXPECT_EQ(m_app.m_strManagerBaseUrl, "http://b/x/");
    // Only the default name moves; the address stays that of the server selected before, so name
    // and address belong to different servers until a full selection.
    EXPECT_TRUE(m_app.SelectServer("主站", TRUE));  // name only
    EXPECT_EQ(m_app.m_strDefSvrName, "主站");
    EXPECT_EQ(m_app.m_strServerIP, "10.0.0.3");
    // A name that is not in the list returns FALSE and leaves the default name alone.
    EXPECT_FALSE(m_app.SelectServer("无此站", FALSE));
    EXPECT_EQ(m_app.m_strDefSvrName, "主站");
}

// With one record no later index selects it again by name, so the result of the first step stays
// visible. With three records that result is replaced, which is why the news page and the base
// differ there.
TEST_F(OrvekAppTest, ASingleServerIsSelectedAsTheFirstRecord) {
    Load("[SvrCount]\r\nSvrCount=1\r\n[SvrInfo]\r\nSVR_NAME_0=主站\r\nMANAGER_URL_0=http://h/App/Index.do\r\n");
    // The news page of the plain index, the base left as it was.
    EXPECT_EQ(m_app.m_strNewsUrl, "http://h/app/infodata.InfoDataAction.do?CMD=infodataIndex&");
    EXPECT_EQ(m_app.m_strManagerBaseUrl, "");
    EXPECT_EQ(m_app.m_strDefSvrName, "主站");
}

// A default name that matches no record is kept as read, and the first server is not taken in its
// place.
TEST_F(OrvekAppTest, UnknownDefaultServerSelectsNothing) {
    Load(std::string(kServers) + "[DefSvrName]\r\nDefSvrName=别处\r\n");
    EXPECT_EQ(m_app.m_strDefSvrName, "别处");
    EXPECT_EQ(m_app.m_strServerIP, "");
    EXPECT_EQ(m_app.m_nServerPort, 0);
    EXPECT_EQ(m_app.m_strManagerUrl, "");
    Load("[SvrCount]\r\nSvrCount=0\r\n");
    EXPECT_FALSE(m_app.SelectServer("", FALSE));
}

TEST_F(OrvekAppTest, SavesTheChangeableKeysAndKeepsTheRest) {
    Load("; comment\r\n[REFTIME]\r\nSEC=30\r\n[MsgList]\r\nMsgCount=3\r\nMsg1=a\r\nMsg2=b\r\nMsg3=c\r\n"
         "[Other]\r\nKeep=me\r\n[AlarmBeep]\r\nAlarmBeep=1\r\n");
    // A shorter list than the file holds: the count drops to 1 and Msg1 is rewritten. The old Msg3
    // does no harm, since the next load reads only as many entries as the count says.
    m_app.m_listMessages = {"x"};
    m_app.m_nAlarmBeep = 0;
    m_app.m_nWndCount = 9;
    // The same colour as the default, saved as the decimal number 14093308.
    m_app.m_crFont = 0xD70BFC;
    m_app.m_strUserName = "张三";
    m_app.SaveConfig();
    EXPECT_EQ(Saved("REFTIME", "SEC"), "30");
    EXPECT_EQ(Saved("MsgList", "MsgCount"), "1");
    EXPECT_EQ(Saved("MsgList", "Msg1"), "x");
    EXPECT_EQ(Saved("MsgList", "Msg3"), "c");  // keys past the count stay
    EXPECT_EQ(Saved("Other", "Keep"), "me");
    EXPECT_EQ(Saved("WndCount", "WndCount"), "9");
    EXPECT_EQ(Saved("COLORREF", "Font"), "14093308");
    EXPECT_EQ(Saved("UserName", "UserName"), "张三");
    EXPECT_EQ(Saved("AlarmBeep", "AlarmBeep"), "0");  // saved where it is read
    EXPECT_EQ(Saved("AlarmBeep", "flag"), "<missing>");
    EXPECT_NE(m_dir.Read("config.dat").find("; comment"), std::string::npos);
    // Back through the reader, to show that what was saved is also what is read.
    Load(m_dir.Read("config.dat"));
    EXPECT_EQ(m_app.m_nAlarmBeep, 0);
    EXPECT_EQ(m_app.m_listMessages, (std::vector<std::string> {"x"}));
}

TEST_F(OrvekAppTest, ListCountsAreHeldToWhatAFileCanMean) {
    // Each entry is a read of the file: two thousand million of them never end.
    const auto start = std::chrono::steady_clock::now();
    // The first count is the largest 32-bit integer and the second does not fit in one; both must
    // end at kMaxListEntries, with the entries that exist still in their places.
    Load("[AskConfig]\r\nParamNum=2147483647\r\nParam1=p1\r\n[MsgList]\r\nMsgCount=99999999999\r\nMsg3=c\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // ASSERT, since the element read next would not exist in a shorter list.
    ASSERT_EQ(m_app.m_vecAskParams.size(), std::size_t(COrvekApp::kMaxListEntries));
    EXPECT_EQ(m_app.m_vecAskParams[0], "p1");
    ASSERT_EQ(m_app.m_listMessages.size(), std::size_t(COrvekApp::kMaxListEntries));
    EXPECT_EQ(m_app.m_listMessages[2], "c");
    // Negative counts give empty lists.
    Load("[AskConfig]\r\nParamNum=-5\r\n[MsgList]\r\nMsgCount=-2147483648\r\n");
    EXPECT_TRUE(m_app.m_vecAskParams.empty());
    EXPECT_TRUE(m_app.m_listMessages.empty());
}

TEST_F(OrvekAppTest, RememberedPasswordIsProtectedInTheFile) {
    Load("[UserName]\r\nUserName=u\r\nPassWord=plain-old\r\nIsCheck=1\r\n");
    EXPECT_EQ(m_app.m_strSavedPassword, "plain-old");  // an older file still works
    m_app.m_strSavedPassword = "s3cret!";
    m_app.SaveConfig();
    std::string stored = Saved("UserName", "PassWord");
    // The whole file is searched, so the password may not stand in plain text under another key
    // either.
    EXPECT_EQ(m_dir.Read("config.dat").find("s3cret"), std::string::npos);
    EXPECT_TRUE(CSavedPassword::IsProtected(stored));
    // Emptied first, so the value expected below can only come from the file.
    m_app.m_strSavedPassword.clear();
    m_app.LoadConfig(TRUE);
    EXPECT_EQ(m_app.m_strSavedPassword, "s3cret!");
    m_app.m_strSavedPassword = "unread";
    m_app.LoadConfig(FALSE);  // the user's keys only when asked
    EXPECT_EQ(m_app.m_strSavedPassword, "unread");
}

// Without the setting a built-in key is in force; a LinkKey in the file replaces it.
TEST_F(OrvekAppTest, LinkKeyComesFromTheSettings) {
    Load("");
    EXPECT_EQ(CDesCipher::GetLinkKey(), "@rumbix#");
    Load("[NET]\r\nLinkKey=12345678\r\n");
    EXPECT_EQ(CDesCipher::GetLinkKey(), "12345678");
}

TEST_F(OrvekAppTest, NoSecretReachesTheLog) {
    m_dir.Write("log.ini", "[Log]\r\nFile=app.log\r\nLevel=2\r\n");
    // Set before the first Load, so that the lines written while loading go to this log.
    ASSERT_TRUE(CLog::SetConfigFilePath(m_dir.File("log.ini")));
    Load("[UserName]\r\nUserName=u\r\nPassWord=Pw-0ld-plain\r\nIsCheck=1\r\n[NET]\r\nLinkKey=K3y-s3t!\r\n");
    // Load, save and load again take both passwords and the link key through the reading and the
    // writing code.
    m_app.m_strSavedPassword = "Pw-n3w-saved";
    m_app.SaveConfig();
    Load(m_dir.Read("config.dat"));
    // The encrypted form of the password counts as a secret too and is searched for with the rest.
    std::string hex;
    EncryptPasswordHex("Pw-n3w-saved", hex);
    // Lines still held back must be in the file before it is read.
    CLog::Flush();
    std::string log = m_dir.Read("app.log");
    EXPECT_NE(log.find("FUNCTION_TYPE"), std::string::npos);  // the log was written
    for (const std::string& secret : {std::string("Pw-0ld-plain"), std::string("Pw-n3w-saved"), std::string("K3y-s3t!"), hex})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// Load is not used here, because it would create the very file whose absence is checked.
TEST_F(OrvekAppTest, NothingIsWrittenWithoutASettingsFileName) {
    m_app.m_strConfigFile.clear();
    m_app.SaveConfig();
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("config.dat")));
}

// The match is case-sensitive: "main" finds nothing. A failed choice also clears the profile
// chosen before, as "main" comes right after "DANGER" on the same object.
TEST_F(OrvekAppTest, SelectsTheEditionByItsExactName) {
    struct Case {
        const char* type;
        bool found;
    } cases[] = {{"MAIN", true}, {"RENT", true}, {"BS_RENT", true}, {"DANGER", true}, {"main", false}, {"", false}};
    for (const Case& c : cases) {
        m_app.m_strFunctionType = c.type;
        EXPECT_EQ(m_app.InitVersion() != FALSE, c.found) << c.type;
        EXPECT_EQ(m_app.m_pEditionProfile != nullptr, c.found) << c.type;
        // InitVersion runs six times on one object, and the map must not grow with each call.
        EXPECT_EQ(m_app.m_mapEditionProfiles.size(), 4u);
    }
    m_app.m_strFunctionType = "RENT";
    m_app.InitVersion();
    // The cast checks which profile was chosen, where the loop only saw that there was one.
    EXPECT_NE(dynamic_cast<CRentEditionProfile*>(m_app.m_pEditionProfile), nullptr);
}
