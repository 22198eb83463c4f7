#include "GbkText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 乗 is 0x81 0x5C: its trail byte is a backslash. 丄 is 0x81 0x41: its trail byte is 'A'.
// 亅 is 0x81 0x7C: its trail byte is '|'.
const std::string kTrailBackslash = "\x81\x5C";
const std::string kTrailCapitalA = "\x81\x41";
const std::string kTrailBar = "\x81\x7C";

TEST(GbkText, LiteralsAreCompiledAsGbkBytes) {
    EXPECT_EQ(std::string("中文"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(std::string("与服务器通信中断"), gbk::FromUtf8(reinterpret_cast<const char*>(u8"与服务器通信中断")));
}

TEST(GbkText, ConvertsBothWays) {
    struct Case {
        std::string gbk;
        std::string utf8;
    } cases[] = {
        {"", ""},
        {"ABC 123", "ABC 123"},
        {"\xD6\xD0\xCE\xC4" "ABC", "\xE4\xB8\xAD\xE6\x96\x87" "ABC"},
        {kTrailBackslash + "\\", "\xE4\xB9\x97\\"},
        {"\xA1\xA2\xA3\xAC", "\xE3\x80\x81\xEF\xBC\x8C"},  // 、，
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gbk::ToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(gbk::FromUtf8(c.utf8), c.gbk);
    }
}

TEST(GbkText, ReplacesWhatCannotBeConverted) {
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(gbk::ToUtf8("A\x81"), "A" + fffd);              // lead byte cut off at the end
    EXPECT_EQ(gbk::ToUtf8("A\xFF" "B"), "A" + fffd + "B");     // never a GBK byte
    EXPECT_EQ(gbk::ToUtf8("\x81\x20X"), fffd + " X");          // lead byte without a trail byte
    EXPECT_EQ(gbk::FromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b");  // outside GBK: one '?' a character
    EXPECT_EQ(gbk::FromUtf8("a\xC3"), "a?");                   // cut-off UTF-8
    EXPECT_EQ(gbk::FromUtf8("\xE4\xB8\xAD\xFF\xE6\x96\x87"), "\xD6\xD0?\xCE\xC4");
    // A long text crosses the converter's internal buffer.
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "\xD6\xD0";
    EXPECT_EQ(gbk::FromUtf8(gbk::ToUtf8(many)), many);
}

TEST(GbkText, CutsNeverSplitACharacterUnlessAsked) {
    struct Case {
        std::string text;
        std::size_t max;
        bool split;
        std::size_t expected;
    } cases[] = {
        {"\xD6\xD0\xCE\xC4", 4, false, 4}, {"\xD6\xD0\xCE\xC4", 3, false, 2}, {"\xD6\xD0\xCE\xC4", 3, true, 3},
        {"A\xD6\xD0", 2, false, 1},        {"A\xD6\xD0", 10, false, 3},       {"", 5, false, 0},
        {kTrailCapitalA + "B", 2, false, 2}, {kTrailCapitalA + "B", 1, false, 0},
        {"\x81 ABC", 2, false, 2},  // a stray lead byte counts as one byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gbk::CutLength(c.text, c.max, c.split), c.expected) << c.text << " " << c.max;
        EXPECT_EQ(gbk::Left(c.text, c.max, c.split), c.text.substr(0, c.expected));
    }
}

TEST(GbkText, ScansStepOverDoubleByteCharacters) {
    std::string path = "a\\" + kTrailBackslash + "\\b";
    EXPECT_EQ(gbk::Find(path, '\\'), 1u);
    EXPECT_EQ(gbk::Find(path, '\\', 2), 4u);
    EXPECT_EQ(gbk::ReverseFind(path, '\\'), 4u);
    EXPECT_EQ(gbk::ReverseFind(kTrailBackslash, '\\'), std::string::npos);
    EXPECT_EQ(gbk::Find(kTrailCapitalA + "A", 'A'), 2u);
    EXPECT_EQ(gbk::FindOneOf(kTrailBar + ",|", "|,"), 2u);
    EXPECT_EQ(gbk::Find("x" + kTrailBackslash + "\\n", "\\n"), 3u);
    EXPECT_EQ(gbk::Find(kTrailBackslash + "\\", std::string("\x5C\x5C")), std::string::npos);

    std::vector<std::string> parts = gbk::Split(kTrailBar + "|b||", '|');
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], kTrailBar);
    EXPECT_EQ(parts[1], "b");
    EXPECT_EQ(parts[2], "");
    EXPECT_EQ(parts[3], "");

    EXPECT_EQ(gbk::Replace(path, '\\', '/'), "a/" + kTrailBackslash + "/b");
}

TEST(GbkText, CaseFoldingTouchesOnlyAscii) {
    EXPECT_EQ(gbk::ToLower("ABC" + kTrailCapitalA + "XYZ"), "abc" + kTrailCapitalA + "xyz");
    EXPECT_EQ(gbk::ToUpper("abc\x81\x61xyz"), "ABC\x81\x61XYZ");  // 0x61 is a trail byte here
    EXPECT_TRUE(gbk::EqualsNoCase("Config.DAT", "config.dat"));
    EXPECT_FALSE(gbk::EqualsNoCase(kTrailCapitalA, "\x81\x61"));  // two different characters
    EXPECT_EQ(gbk::CompareNoCase("abc", "ABD"), -1);
}

TEST(GbkText, ComparesInGbkByteOrder) {
    EXPECT_LT(gbk::Compare("\xB0\xA1", "\xD6\xD0"), 0);  // 啊 before 中: GBK order
    EXPECT_LT(gbk::Compare("z", "\xB0\xA1"), 0);         // bytes are unsigned
    EXPECT_LT(gbk::Compare("ab", "abc"), 0);
    EXPECT_EQ(gbk::Compare("\xD6\xD0", "\xD6\xD0"), 0);
    EXPECT_GT(gbk::Compare("b", "a"), 0);
}

TEST(GbkText, FormatsIntoAString) {
    EXPECT_EQ(StrFormat("%s = %d", "\xD6\xD0", 42), "\xD6\xD0 = 42");
    std::string big(5000, 'x');
    EXPECT_EQ(StrFormat("[%s]", big.c_str()), "[" + big + "]");
    EXPECT_EQ(StrFormat("%s", ""), "");
}

TEST(GbkText, TrimsBlanksOnly) {
    EXPECT_EQ(gbk::Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(gbk::Trim("   "), "");
    EXPECT_EQ(gbk::Trim(" \xA1\xA1 "), "\xA1\xA1");  // the ideographic blank is text
}

}  // namespace
