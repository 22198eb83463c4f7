// "GlobalEye.xml": vehicles, their accounts and up to 32 channels.
#include "GlobalEyeChannelInfo.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Checks how CGlobalEyeChannelInfo turns the vehicle XML into a map keyed by vehicle ID, holding
// an account and numbered channel slots. The texts are built in memory from Vehicle() fragments
// and passed to ReadText, or written to a temporary folder and passed to ReadFile, and both routes
// must give the same answers. Input that can't be used has to come back as an empty map. Vehicle()
// pastes its argument in unescaped, so callers can nest elements or leave parts out.
std::string Vehicle(const std::string& inner) { return "<Vehicle>" + inner + "</Vehicle>"; }

TEST(GlobalEyeFile, ReadsVehiclesChannelsAndAccounts) {
    std::string forty;
    // Forty is eight more than the 32 slots, so D33 to D40 must be dropped without the vehicle
    // being lost.
    for (int i = 1; i <= 40; ++i) forty += "<Channel><DeviceID>D" + std::to_string(i) + "</DeviceID></Channel>";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root>" +
        Vehicle("<VehicleID>V1</VehicleID><UserName>u1</UserName><PassWord>p1</PassWord>" + forty) +
        Vehicle("<VehicleID>V2</VehicleID><UserName>u2</UserName><PassWord>p2</PassWord>"
                "<Channel><DeviceID>A</DeviceID></Channel><Channel><DeviceID>B</DeviceID></Channel>"
                "<Channel><Other/></Channel><Channel><DeviceID>D</DeviceID></Channel>") +
        Vehicle("<VehicleID>V2</VehicleID><UserName>second</UserName><PassWord>x</PassWord>") +
        Vehicle("<VehicleID>V3</VehicleID><UserName>u3</UserName>") +
        Vehicle("<VehicleID>V4</VehicleID><UserName></UserName><PassWord><b/></PassWord>") +
        "<Group>" + Vehicle("<VehicleID>V5</VehicleID><UserName>u</UserName><PassWord>p</PassWord>") + "</Group>" +
        "</Root>";
    auto map = CGlobalEyeChannelInfo::ReadText(xml);
    // V1, V2 and V4 remain: the second V2 is a duplicate, V3 has no password element and V5 sits
    // inside Group. Stopping here on a wrong size keeps at() below from throwing on an absent key.
    ASSERT_EQ(map.size(), 3u);
    const CGlobalEyeChannelInfo& v1 = map.at("V1");
    EXPECT_EQ(v1.m_strChannels[0], "D1");
    // Slots count from 0, so the 32nd channel is in slot 31.
    EXPECT_EQ(v1.m_strChannels[31], "D32");
    EXPECT_EQ(v1.m_strUserName, "u1");
    EXPECT_EQ(v1.m_strPassWord, "p1");
    const CGlobalEyeChannelInfo& v2 = map.at("V2");
    EXPECT_EQ(v2.m_strUserName, "u2");  // the first of an ID wins
    EXPECT_EQ(v2.m_strChannels[1], "B");
    EXPECT_EQ(v2.m_strChannels[2], "");  // a channel without a device ID keeps its number
    EXPECT_EQ(v2.m_strChannels[3], "D");
    EXPECT_EQ(v2.m_strChannels[4], "");
    EXPECT_FALSE(map.count("V3"));  // no password: left out
    // V4 differs from V3 in that both account elements are present; being empty does not leave a
    // vehicle out.
    EXPECT_EQ(map.at("V4").m_strUserName, "");
    EXPECT_EQ(map.at("V4").m_strPassWord, "");  // an element as first child reads as empty
    EXPECT_FALSE(map.count("V5"));  // not a child of the root
}

// The account of a file written in UTF-8 is read as GBK, as that of a GB2312 one.
TEST(GlobalEyeFile, AccountsOfAUtf8FileAreReadInTheSystemsCodePage) {
    // The third character of the name is in GBK but not in GB2312, so the file declared GB2312
    // also shows that the wider code page is used.
    const std::string user = "张三倉", password = "密码";
    // The casts keep the UTF-8 bytes as plain chars, since u8 literals have type char8_t from
    // C++20 on.
    const std::string utf8User = reinterpret_cast<const char*>(u8"张三倉"), utf8Password = reinterpret_cast<const char*>(u8"密码");
    auto file = [](const std::string& declaration, const std::string& u, const std::string& p) {
        return declaration + "<Root>" + Vehicle("<VehicleID>V1</VehicleID><UserName>" + u + "</UserName><PassWord>" + p +
                                                "</PassWord><Channel><DeviceID>D1</DeviceID></Channel>") +
               "</Root>";
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"declared UTF-8", file("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8User, utf8Password)},
        {"UTF-8 with its byte-order mark", file("\xEF\xBB\xBF", utf8User, utf8Password)},
        {"undeclared UTF-8", file("", utf8User, utf8Password)},
        {"declared GB2312", file("<?xml version=\"1.0\" encoding=\"GB2312\"?>", user, password)},
        {"undeclared GBK", file("", user, password)},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("GlobalEye.xml", c.text);
        // Both maps come from the same bytes, so a failure in only one points to how the file is
        // read.
        for (const auto& map : {CGlobalEyeChannelInfo::ReadText(c.text), CGlobalEyeChannelInfo::ReadFile(dir.File("GlobalEye.xml"))}) {
            ASSERT_EQ(map.size(), 1u);
            EXPECT_EQ(map.at("V1").m_strUserName, user);
            EXPECT_EQ(map.at("V1").m_strPassWord, password);
            EXPECT_EQ(map.at("V1").m_strChannels[0], "D1");
        }
    }
}

TEST(GlobalEyeFile, MissingOrMalformedFilesGiveNothing) {
    TempFolder dir;
    EXPECT_TRUE(CGlobalEyeChannelInfo::ReadFile(dir.File("GlobalEye.xml")).empty());
    dir.Write("GlobalEye.xml", "<Root><Vehicle><VehicleID>V1</VehicleID>");
    EXPECT_TRUE(CGlobalEyeChannelInfo::ReadFile(dir.File("GlobalEye.xml")).empty());
    dir.Write("GlobalEye.xml", "<Root><Vehicle><VehicleID>V1</VehicleID><UserName>a</UserName><PassWord>b</PassWord>"
                               "</Vehicle></Root>");
    // The completed text at the same path now gives one vehicle, so the empty result before came
    // from the unclosed elements. No channel is needed for a vehicle to count.
    EXPECT_EQ(CGlobalEyeChannelInfo::ReadFile(dir.File("GlobalEye.xml")).size(), 1u);
    EXPECT_TRUE(CGlobalEyeChannelInfo::ReadText("").empty());
    // The file comes from the server: one nested past what a stack holds is refused.
    std::string deep = "<Root>";
    // With Root this nests 100001 elements, and the call must return rather than exhaust the
    // stack.
    for (int i = 0; i < 100000; ++i) deep += "<Vehicle>";
    EXPECT_TRUE(CGlobalEyeChannelInfo::ReadText(deep).empty());
    dir.Write("GlobalEye.xml", deep);
    EXPECT_TRUE(CGlobalEyeChannelInfo::ReadFile(dir.File("GlobalEye.xml")).empty());
    // A text cut inside a UTF-8 character is read no further than its end.
    const std::string cut("<Root><Vehicle><VehicleID>\xE0", 27);
    // The three tags take 6 + 9 + 11 = 26 bytes and the 27th is E0, which opens a three-byte
    // character, so a decoder trusting it would read two bytes too far.
    EXPECT_TRUE(CGlobalEyeChannelInfo::ReadText(cut).empty());
}

}  // namespace
