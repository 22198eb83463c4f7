// The speed colour table: colours of speeds, colour and speed texts, the file as the
// map views read it and as the settings dialog writes it back.
#include "SpeedColorTable.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The colour table under test lives in the globals g_nSpeedBounds and g_clrSpeedColors, so a table
// read by one test would leak into the next if each did not start from ResetSpeedColorTable. Tests
// that need a file build its XML from Rel rows, put it in a folder of their own with Write, and
// load it through ReadSpeedColorTable into the globals or through CSpeedColorFile into dialog
// rows.
class SpeedColorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSpeedColorTable();
        // The process id and the test's name keep test processes running at the same time out of
        // each other's folders.
        m_dir = std::filesystem::temp_directory_path() /
                ("speedcolor-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        // Reset again, so that tests of other fixtures in the same process find the default bands.
        ResetSpeedColorTable();
        std::filesystem::remove_all(m_dir);
    }
    // The file name is fixed, so a second call in a test replaces the first file. The temporary
    // stream closes at the end of its statement, which puts the text on disk before the path is
    // returned.
    std::string Write(const std::string& text) {
        const auto path = m_dir / "SpeedColorTable.xml";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The colour goes in exactly as given, so a caller decides whether the "#" is there.
    static std::string Rel(int speed, const char* color) {
        return "<rel><speed>" + std::to_string(speed) + "</speed><color>" + color + "</color></rel>";
    }
    std::filesystem::path m_dir;
};

TEST_F(SpeedColorTest, DefaultBands) {
    // Bounds are inclusive: 50 is still green and 51 is blue. A negative speed falls into the
    // first band, and 250 takes the default colour.
    const COLORREF green = RGB(0, 255, 0), blue = RGB(0, 0, 255), red = RGB(255, 0, 0);
    struct {
        int speed;
        COLORREF color;
    } cases[] = {{0, green}, {50, green}, {51, blue}, {80, blue}, {100, red}, {101, blue}, {200, blue}, {250, blue},
                 {-5, green}};
    for (const auto& c : cases) EXPECT_EQ(SpeedColor(c.speed), c.color) << c.speed;
    // A COLORREF holds red in its lowest byte, so green is 0x0000FF00 and blue 0x00FF0000, the
    // reverse of the order in the texts.
    EXPECT_EQ(g_clrSpeedColors[0], 0x0000FF00u);
    EXPECT_EQ(g_clrSpeedColors[1], 0x00FF0000u);
    EXPECT_EQ(g_clrSpeedColors[2], 0x000000FFu);
}

TEST_F(SpeedColorTest, ColourAndSpeedTexts) {
    // Short text is a plain hex number, not CSS shorthand: "0F0" is 0xF0, hence blue 240. A digit
    // that is not hex gives white, an empty text black.
    struct {
        const char* text;
        int hex;
        COLORREF color;
    } colours[] = {{"#00FF00", 0xFF00, RGB(0, 255, 0)},  {"00FF00", 0xFF00, RGB(0, 255, 0)},
                   {"0F0", 0xF0, RGB(0, 0, 240)},        {"#FF0000", -1, RGB(255, 0, 0)},
                   {"ff8000", 0xFF8000, RGB(255, 128, 0)}, {"#00GG00", -1, RGB(255, 255, 255)},
                   {"", 0, RGB(0, 0, 0)}};
    for (const auto& c : colours) {
        EXPECT_EQ(ColorTextToColorref(c.text), c.color) << c.text;
        // A hex of -1 has two meanings: for "#00GG00" it is the expected result, for "#FF0000" it
        // only means that HexTextToInt is not checked.
        if (c.hex >= 0 || std::string(c.text).find('G') != std::string::npos)
            EXPECT_EQ(HexTextToInt(std::string(c.text).substr(std::string(c.text)[0] == '#' ? 1 : 0)), c.hex) << c.text;
    }
    EXPECT_EQ(ColorrefToText(RGB(0x12, 0xAB, 0x0F)), "#12AB0F");
    // Only leading digits count, so "80km" is 80 while "km80" and " 5" are 0. 65535 comes back as
    // -1, as in a signed 16-bit value; 32767 is the largest that fits.
    struct {
        const char* text;
        int bound;
    } speeds[] = {{"80", 80}, {"80km", 80}, {"km80", 0}, {"", 0}, {" 5", 0}, {"65535", -1}, {"32767", 32767}};
    for (const auto& s : speeds) EXPECT_EQ(SpeedTextToBound(s.text), s.bound) << s.text;
}

TEST_F(SpeedColorTest, FileAsTheMapViewsReadIt) {
    // Two rows change bands 1 and 2 only; a sixth row is not read.
    std::string path = Write("<table>" + Rel(30, "#FF0000") + Rel(60, "#00FF00") + "<default>#123456</default></table>");
    std::string error;
    ASSERT_TRUE(ReadSpeedColorTable(path, &error)) << error;
    EXPECT_EQ(g_nSpeedBounds[0], 30);
    EXPECT_EQ(g_clrSpeedColors[0], 0x000000FFu);
    EXPECT_EQ(g_nSpeedBounds[1], 60);
    // The third band keeps its default bound and red, since the file has no third row; the default
    // colour goes to index 5, after the five bands.
    EXPECT_EQ(g_nSpeedBounds[2], 100);
    EXPECT_EQ(g_clrSpeedColors[2], 0x000000FFu);
    EXPECT_EQ(g_clrSpeedColors[5], RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(SpeedColor(250), RGB(0x12, 0x34, 0x56));

    ResetSpeedColorTable();
    // Each row has its own number, so a sixth row that was read would show as 6 in the last band
    // or in the default.
    path = Write("<r>" + Rel(1, "#000001") + Rel(2, "#000002") + Rel(3, "#000003") + Rel(4, "#000004") +
                 Rel(5, "#000005") + Rel(6, "#000006") + "<default>#000007</default></r>");
    ASSERT_TRUE(ReadSpeedColorTable(path, &error));
    EXPECT_EQ(g_nSpeedBounds[4], 5);
    EXPECT_EQ(g_clrSpeedColors[4], RGB(0, 0, 5));
    EXPECT_EQ(g_clrSpeedColors[5], RGB(0, 0, 7));

    // Missing or broken: the table stays as it was.
    ResetSpeedColorTable();
    const std::string missing = (m_dir / "none.xml").string();
    EXPECT_FALSE(ReadSpeedColorTable(missing, &error));
    EXPECT_EQ(error, "无法获取配置文件: " + missing);
    EXPECT_FALSE(ReadSpeedColorTable(Write("<table><rel>"), &error));
    EXPECT_EQ(g_nSpeedBounds[0], 50);
}

TEST_F(SpeedColorTest, DialogFileRoundTrip) {
    // Three rows: rows 4 and 5 empty, the three rows and the default written back.
    std::string path = Write("<?xml version=\"1.0\"?>\n<SpeedColor>" + Rel(20, "00FF00") + Rel(40, "#0000FF") +
                             Rel(60, "#FF0000") + "<default>#0000FF</default></SpeedColor>");
    CSpeedColorFile file;
    ASSERT_TRUE(file.Load(path));
    EXPECT_TRUE(file.m_rows[2].present);
    EXPECT_FALSE(file.m_rows[3].present);
    EXPECT_EQ(file.m_rows[0].color, RGB(0, 255, 0));
    file.m_rows[1].speed = "45";
    file.m_rows[2].color = RGB(1, 2, 3);
    file.m_clrDefault = RGB(9, 9, 9);
    ASSERT_TRUE(file.Save());
    // Parsed apart from the table reader, which would not show extra rel elements written for the
    // empty rows.
    TiXmlDocument doc;
    ASSERT_TRUE(doc.Parse(Read(path).c_str()));
    EXPECT_EQ(std::string(doc.RootElement()->Value()), "SpeedColor");
    int n = 0;
    for (auto* rel = doc.RootElement()->FirstChildElement("rel"); rel; rel = rel->NextSiblingElement("rel")) ++n;
    EXPECT_EQ(n, 3);
    std::string error;
    ASSERT_TRUE(ReadSpeedColorTable(path, &error));
    EXPECT_EQ(g_nSpeedBounds[1], 45);
    EXPECT_EQ(g_clrSpeedColors[0], RGB(0, 255, 0));  // written back with the "#"
    EXPECT_NE(Read(path).find("#00FF00"), std::string::npos);
    EXPECT_EQ(g_clrSpeedColors[2], RGB(1, 2, 3));
    EXPECT_EQ(g_clrSpeedColors[5], RGB(9, 9, 9));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // Seven rows: the seventh shows in row 5; row 5's values go into elements 5 to 7.
    path = Write("<t>" + Rel(1, "#000001") + Rel(2, "#000002") + Rel(3, "#000003") + Rel(4, "#000004") +
                 Rel(5, "#000005") + Rel(6, "#000006") + Rel(7, "#000007") + "<default>#000000</default></t>");
    ASSERT_TRUE(file.Load(path));
    EXPECT_EQ(file.m_rows[4].speed, "7");
    EXPECT_EQ(file.m_rows[4].color, RGB(0, 0, 7));
    file.m_rows[4].speed = "99";
    ASSERT_TRUE(file.Save());
    // Parse adds to the nodes a document already holds, so without Clear RootElement would still
    // return the first file's root.
    doc.Clear();
    ASSERT_TRUE(doc.Parse(Read(path).c_str()));
    n = 0;
    for (auto* rel = doc.RootElement()->FirstChildElement("rel"); rel; rel = rel->NextSiblingElement("rel"), ++n) {
        const std::string speed = rel->FirstChildElement("speed")->GetText();
        // Counting from 0, elements 0 to 3 keep speeds 1 to 4, and elements 4 to 6 all carry the
        // edited 99.
        EXPECT_EQ(speed, n >= 4 ? "99" : std::to_string(n + 1)) << n;
    }
    EXPECT_EQ(n, 7);

    // No file: nothing to write into.
    CSpeedColorFile none;
    EXPECT_FALSE(none.Load((m_dir / "none.xml").string()));
    EXPECT_FALSE(none.Save());
}

TEST_F(SpeedColorTest, AscendingCheck) {
    using Speeds = std::array<std::string, 5>;
    // Equal neighbours pass and empty rows at the end are ignored, but a gap does not excuse a
    // drop: 30, empty, 20 fails.
    struct {
        Speeds speeds;
        bool ok;
    } cases[] = {
        {{"10", "10", "20", "30", "40"}, true}, {{"10", "9", "20", "30", "40"}, false},
        {{"10", "20", "30", "", ""}, true},      {{"50", "80", "", "", ""}, true},
        {{"", "", "", "", ""}, true},            {{"30", "", "20", "", ""}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CSpeedColorFile::IsAscending(c.speeds), c.ok) << c.speeds[1];
}

}  // namespace
