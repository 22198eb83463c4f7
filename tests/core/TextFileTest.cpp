/*
 * Checks the text reader and writer against real files: each test puts bytes into its own
 * temporary folder, runs one of the classes over them and compares the outcome with literal
 * expectations. Text comes back from the reader as GBK whatever the encoding of the file, so one
 * expected list serves all encodings. Files from the writer are checked as raw bytes or by reading
 * them back.
 */
#include "TextFileReader.h"
#include "TextFileWriter.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace std::string_literals;

namespace {

std::vector<std::string> AllLines(const std::string& file) {
    CTextFileReader reader(file);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    return lines;
}

// Converts a GBK file with iconv, the reference for the Unicode encodings.
void Iconv(const TempFolder& dir, const std::string& from, const std::string& to, const std::string& encoding) {
    // The shell creates the target even when iconv fails, so only the exit status shows a bad
    // conversion. A failed ASSERT leaves this helper, not the calling test.
    std::string command = "iconv -f GBK -t " + encoding + " '" + dir.File(from) + "' > '" + dir.File(to) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Offers the members ReadLinesToList uses on a list. The maps hold only cells that were written,
// so an empty text differs from a cell never set.
struct FakeList {
    std::map<int, std::map<int, std::string>> cells;
    std::map<std::string, std::string> m_mapKeyRow;
    void InsertItem(int row, const std::string& text) { cells[row][0] = text; }
    void SetItemText(int row, int column, const std::string& text) { cells[row][column] = text; }
};

}  // namespace

TEST(TextFileTest, SplitsLinesAtEveryKindOfLineEnd) {
    struct Case {
        // Literals containing zero bytes need the s suffix, or the string would end at the first
        // zero. The mark is a separate literal before A because a hex escape would swallow that
        // letter as another digit.
        std::string bytes;
        std::vector<std::string> lines;
        TextEncoding encoding;
    } cases[] = {
        {"\xEF\xBB\xBF" "A\r\nB", {"A", "B"}, ENC_UTF8},
        {"a\r\nb", {"a", "b"}, ENC_ANSI},
        {"a\r\rb", {"a", "", "b"}, ENC_ANSI},
        {"a\n\rb", {"a", "", "b"}, ENC_ANSI},
        {"a\nb\r", {"a", "b", ""}, ENC_ANSI},  // a final line break yields a final empty line
        {"", {""}, ENC_ANSI},
        {"\xEF\xBB" "x", {"\xEF\xBB" "x"}, ENC_ANSI},  // EF BB without BF: ANSI from byte 0
        {"\xFF\xFE" "a\0\r\0\n\0b\0"s, {"a", "b"}, ENC_UTF16LE},
        {"\xFE\xFF\0a\0\n\0b"s, {"a", "b"}, ENC_UTF16BE},
        {"\xEF\xBB\xBF\xE4\xB8\xAD\x80z", {"\xD6\xD0?z"}, ENC_UTF8},  // a stray continuation byte becomes U+FFFD
    };
    TempFolder dir;
    for (const Case& c : cases) {
        dir.Write("t.txt", c.bytes);
        EXPECT_EQ(AllLines(dir.File("t.txt")), c.lines) << c.bytes;
        // No line has been read from this new reader, so the encoding must be known once it is
        // constructed.
        EXPECT_EQ(CTextFileReader(dir.File("t.txt")).GetEncoding(), c.encoding) << c.bytes;
    }
}

TEST(TextFileTest, ReadsFilesMadeByIconvInEveryEncoding) {
    TempFolder dir;
    // The literals must compile to GBK bytes, as iconv is told to expect GBK. The long line takes
    // 3000 bytes here and 6000 in UTF-16.
    const std::string gbkText = "监控列表\r\n沪A12345\r\n" + std::string(3000, 'x') + "\r\n尾";
    const std::vector<std::string> expected = {"监控列表", "沪A12345", std::string(3000, 'x'), "尾"};
    dir.Write("gbk.txt", gbkText);
    EXPECT_EQ(AllLines(dir.File("gbk.txt")), expected);

    Iconv(dir, "gbk.txt", "u8.raw", "UTF-8");
    // iconv writes no mark for these three target names, so it is prepended by hand; the reader
    // needs it to recognise the encoding.
    dir.Write("u8.txt", "\xEF\xBB\xBF" + dir.Read("u8.raw"));
    Iconv(dir, "gbk.txt", "le.raw", "UTF-16LE");
    dir.Write("le.txt", "\xFF\xFE" + dir.Read("le.raw"));
    Iconv(dir, "gbk.txt", "be.raw", "UTF-16BE");
    dir.Write("be.txt", "\xFE\xFF" + dir.Read("be.raw"));
    for (const char* name : {"u8.txt", "le.txt", "be.txt"}) EXPECT_EQ(AllLines(dir.File(name)), expected) << name;
}

TEST(TextFileTest, WholeFileOperationsSkipOrKeepEmptyLines) {
    TempFolder dir;
    dir.Write("list.txt", "one\r\n\r\ntwo\r\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(CTextFileReader(dir.File("list.txt")).ReadLines(lines));
    EXPECT_EQ(lines, (std::vector<std::string> {"one", "two"}));

    // The name follows the last comma, so the 4 in the second record is dropped, while a leading
    // comma stays in the name. Absent numbers are 0.
    dir.Write("records.txt", "12127.4,3115.8,1,站A\r\n1,2,3,4,名\r\n名\r\n,x\r\n5.5,名2\r\n");
    std::vector<MapIconEntry> records;
    ASSERT_TRUE(CTextFileReader(dir.File("records.txt")).ReadRecordList(records));
    // Must be fatal, since the loop below indexes the six expected entries by record number.
    ASSERT_EQ(records.size(), 6u);  // the final empty line is a record too
    struct Expect {
        double x, y;
        int type;
        std::string name;
    } expected[] = {{12127.4, 3115.8, 1, "站A"}, {1, 2, 3, "名"}, {0, 0, 0, "名"}, {0, 0, 0, ",x"}, {5.5, 0, 0, "名2"},
                    {0, 0, 0, ""}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_DOUBLE_EQ(records[i].dX, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(records[i].dY, expected[i].y) << i;
        EXPECT_EQ(records[i].nType, expected[i].type) << i;
        EXPECT_EQ(records[i].strName, expected[i].name) << i;
    }

    std::vector<std::string> none;
    EXPECT_FALSE(CTextFileReader(dir.File("missing.txt")).ReadLines(none));
    EXPECT_FALSE(CTextFileReader(dir.File("missing.txt")).ReadRecordList(records));
}

TEST(TextFileTest, FillsListRowsAndKeysFromHashSeparatedLines) {
    TempFolder dir;
    // The empty line uses up no row number, so the plain line lands in row 1. Only the first line
    // has a fourth field, which becomes a key for its row number as text.
    dir.Write("msg.txt", "2017-01-02#沪A1#你好#M001\r\n\r\nplain line\r\n#x#\r\n");
    FakeList list;
    ASSERT_TRUE(CTextFileReader(dir.File("msg.txt")).ReadLinesToList(&list));
    EXPECT_EQ(list.cells[0], (std::map<int, std::string> {{0, "2017-01-02"}, {1, "沪A1"}, {2, "你好"}, {3, "M001"}}));
    EXPECT_EQ(list.cells[1], (std::map<int, std::string> {{0, "plain line"}}));  // a row of its own
    EXPECT_EQ(list.cells[2], (std::map<int, std::string> {{0, ""}, {1, "x"}, {2, ""}}));
    EXPECT_EQ(list.m_mapKeyRow, (std::map<std::string, std::string> {{"M001", "0"}}));
    EXPECT_FALSE(CTextFileReader(dir.File("missing.txt")).ReadLinesToList(&list));
    // A bare nullptr gives nothing to deduce the list type from, so it is spelled out.
    EXPECT_FALSE(CTextFileReader(dir.File("msg.txt")).ReadLinesToList<FakeList>(nullptr));
}

TEST(TextFileTest, WriterWritesBytesThroughItsBuffer) {
    TempFolder dir;
    std::string text;
    for (int i = 0; i < 500; ++i) text += "第" + std::to_string(i) + "行\r\n";
    {
        // The inner scope destroys the writer before the file is read back, so nothing is left in
        // its buffer.
        CTextFileWriter writer(dir.File("out.txt"));
        for (std::size_t at = 0; at < text.size(); at += 37) writer << text.substr(at, 37);
    }
    EXPECT_EQ(dir.Read("out.txt"), text);  // no mark, bytes unchanged
    {
        // Reading back correctly also proves the mark was written, as unmarked UTF-8 would be
        // taken for ANSI.
        CTextFileWriter writer(dir.File("out8.txt"), ENC_UTF8);
        writer.Write("中文\r\n");
    }
    EXPECT_EQ(AllLines(dir.File("out8.txt")), (std::vector<std::string> {"中文", ""}));
    {
        CTextFileWriter writer(dir.File("no/such/folder/out.txt"));
        EXPECT_FALSE(writer.IsOpen());
        writer.Write("dropped");
    }
}
