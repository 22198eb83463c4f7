// The track report writers: the CSV and HTML files against golden bytes, and against
// Python's csv and html parsers for quoting and escaping of outside texts.
#include "CsvReportFile.h"
#include "GbkText.h"
#include "HtmlReportFile.h"
#include "ReportText.h"
#include "TempFolder.h"
#include "ToolOutput.h"
#include "TrackPoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

TrackPoint MakePoint(const std::string& date, const std::string& time, int speed, int limit, float mileage) {
    TrackPoint p;
    p.strPlate = "沪A12345";
    p.strCompany = "强生出租";
    p.strBranch = "一车队";
    p.strGpsDate = date;
    p.strGpsTime = time;
    p.strState = "正常";
    p.nSpeed = static_cast<std::int16_t>(speed);
    p.bySpeedLimit = static_cast<BYTE>(limit);
    p.fMileage = mileage;
    p.strLngText = "121°28′0″";
    p.strLatText = "31°14′30″";
    return p;
}

// Places a lookup would find: fixed per point, so the files are reproducible.
void FixedPlaces(CReportFile& file) {
    file.GetStatistics()->SetAddressLookup([](double, double, std::string& province, std::string& address,
                                              std::string& crossroad) {
        province = "上海市";
        address = "南京西路";
        crossroad = "南京西路—石门一路";
    });
}

class ReportFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        CReportFile::SetQuiet(TRUE);
        m_points = {MakePoint("20240301", "08:00:00", 30, 80, 0.0f), MakePoint("20240301", "08:00:10", 61, 61, 5.5f),
                    MakePoint("20240301", "08:00:20", 0, 80, 12.3f)};
    }
    void TearDown() override { CReportFile::SetQuiet(FALSE); }
    std::vector<TrackPoint*> List() {
        std::vector<TrackPoint*> list;
        for (TrackPoint& p : m_points) list.push_back(&p);
        return list;
    }
    std::string Write(CReportFile& file, const std::string& name) {
        FixedPlaces(file);
        EXPECT_TRUE(file.WriteReport(m_dir.File(name), List()));
        return m_dir.Read(name);
    }
    // Runs a Python script over the file; its standard output.
    std::string Python(const std::string& script, const std::string& name) {
        // The script's literals and its output are in the tree's GBK.
        m_dir.Write("judge.py", "# -*- coding: gbk -*-\nimport sys\nsys.stdout.reconfigure(encoding='gbk')\n" + script);
        return ToolOutput("python3 '" + m_dir.File("judge.py") + "' '" + m_dir.File(name) + "' 2>&1");
    }

    TempFolder m_dir;
    std::vector<TrackPoint> m_points;
};

}  // namespace

TEST_F(ReportFileTest, CsvGoldenFile) {
    CCsvReportFile csv;
    csv.m_nExportLngLat = 0;
    const std::string text = Write(csv, "r.csv");
    const std::string golden =
        "公司,强生出租\r\n 线路,一车队\r\n 车牌,沪A12345\r\n 里程,12.3 km\r\n 最高时速,61 km/h\r\n 平均时速,30 km/h\r\n\r\n"
        "日期,时间,状态,速度(km/h),是否超速,里程(km),省份,地址,路口\r\n"
        "20240301,08:00:00,正常,30 km/h,否,0.0 km,上海市,南京西路,南京西路—石门一路\r\n"
        "20240301,08:00:10,正常,61 km/h,是,5.5 km,上海市,南京西路,南京西路—石门一路\r\n"
        "20240301,08:00:20,正常,0 km/h,否,12.3 km,上海市,南京西路,南京西路—石门一路\r\n";
    EXPECT_EQ(text, golden);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("r.csv.part")));
}

TEST_F(ReportFileTest, CsvRowsWithCoordinatesHaveElevenValuesAndEmptyDatesAreLeftOut) {
    m_points[1].strGpsDate.clear();
    CCsvReportFile csv;
    csv.m_nExportLngLat = 1;
    Write(csv, "r.csv");
    const std::string out = Python(R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='gbk', newline='')))
body = rows[rows.index([r for r in rows if r and r[0] == '日期'][0]) + 1:]
print(len(body), set(len(r) for r in body), rows[0], rows[3])
)", "r.csv");
    // Two rows (the empty date left out) of eleven values; the mileage of the summary
    // is still the last point's.
    EXPECT_EQ(out, "2 {11} ['公司', '强生出租'] [' 里程', '12.3 km']\n");
}

TEST_F(ReportFileTest, CsvQuotingJudgedByPythonsCsvModule) {
    m_points[0].strCompany = "甲,乙 \"运输\"";
    m_points[0].strState = "=HYPERLINK(\"x\")";
    m_points[0].strBranch = "第一行\r\n第二行";
    m_points[0].strPlate = "@沪A";
    CCsvReportFile csv;
    csv.m_nExportLngLat = 0;
    FixedPlaces(csv);
    csv.GetStatistics()->SetAddressLookup([](double, double, std::string& province, std::string& address,
                                             std::string& crossroad) {
        province = "-1";
        address = "长宁路,1号";
        crossroad = "+路口";
    });
    ASSERT_TRUE(csv.WriteReport(m_dir.File("q.csv"), List()));
    const std::string out = Python(R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='gbk', newline='')))
print(rows[0]); print(rows[1]); print(rows[2])
print(rows[8])
)", "q.csv");
    EXPECT_EQ(out,
              "['公司', '甲,乙 \"运输\"']\n"
              "[' 线路', '第一行\\r\\n第二行']\n"
              "[' 车牌', \"'@沪A\"]\n"
              "['20240301', '08:00:00', '\\'=HYPERLINK(\"x\")', '30 km/h', '否', '0.0 km', '-1', '长宁路,1号', \"'+路口\"]\n");
}

// A field that is a plain number (a sign, digits, one decimal point) is written as it
// is, so a spreadsheet keeps a coordinate west or south as a number; anything else that
// starts like a formula keeps its apostrophe. Python's csv module reads the line back.
TEST_F(ReportFileTest, CsvFormulaGuardLeavesPlainNumbersAlone) {
    struct Case {
        const char* text;
        bool number;  // written as it is; else written behind an apostrophe
    };
    const Case cases[] = {
        {"-0.127758", true}, {"+51.5", true}, {"-1", true},     {"+0", true},       {"-.5", true},
        {"-5.", true},       {"-", false},    {"+", false},     {"-.", false},      {"-1.2.3", false},
        {"-1e5", false},     {"--1", false},  {"-1 ", false},   {"- 1", false},     {"-1+2", false},
        {"+1-A1", false},    {"=1", false},   {"@1", false},    {"-1,5", false},    {"+路口", false},
        {"-１", false},
    };
    std::string line;
    for (const Case& c : cases) {
        if (!line.empty()) line += ',';
        AppendCsvField(line, c.text);
    }
    m_dir.Write("n.csv", line + "\r\n");
    const std::string out = Python(R"(
import csv, sys
for field in next(csv.reader(open(sys.argv[1], encoding='gbk', newline=''))):
    try:
        float(field); print('number', field)
    except ValueError:
        print('text', field)
)", "n.csv");
    std::string expected;
    for (const Case& c : cases) expected += (c.number ? "number " : "text '") + std::string(c.text) + "\n";
    EXPECT_EQ(out, expected);
}

TEST_F(ReportFileTest, HtmlEscapingJudgedByPythonsHtmlParser) {
    m_points[0].strPlate = "沪A<b>1</b>";
    // "A&lt;B" reads back as itself only with its ampersand escaped ("A&B" would
    // read back the same either way).
    m_points[0].strCompany = "A&B&lt;C&#62; \"运输\"";
    m_points[2].strState = "<script>alert(1)</script>";
    CHtmlReportFile html;
    const std::string text = Write(html, "r.html");
    EXPECT_EQ(text.find("<script>"), std::string::npos);
    const std::string out = Python(R"(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(); self.tags = set(); self.cells = []; self.cell = None
    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        if tag == 'td': self.cell = ''
    def handle_endtag(self, tag):
        if tag == 'td' and self.cell is not None: self.cells.append(self.cell.strip()); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = P(); p.feed(open(sys.argv[1], encoding='gbk').read())
print(sorted(p.tags))
print(p.cells[0]); print(p.cells[1]); print(p.cells[3])
rows = p.cells[p.cells.index('路口') + 1:]
print(len(rows), rows[9 * 2 + 2])
)", "r.html");
    EXPECT_EQ(out,
              "['b', 'body', 'br', 'head', 'html', 'meta', 'style', 'table', 'td', 'title', 'tr']\n"
              "车牌:沪A<b>1</b>\n"
              "公司:A&B&lt;C&#62; \"运输\"\n"
              "车牌:沪A<b>1</b>\n"
              "28 <script>alert(1)</script>\n");
}

TEST_F(ReportFileTest, EmptyListWritesTheColumnsAndNoRows) {
    CCsvReportFile csv;
    csv.m_nExportLngLat = 0;
    ASSERT_TRUE(csv.WriteReport(m_dir.File("e.csv"), {}));
    EXPECT_EQ(m_dir.Read("e.csv"), "     \r\n日期,时间,状态,速度(km/h),是否超速,里程(km),省份,地址,路口\r\n");
    CCsvReportFile other;
    other.m_nExportLngLat = 2;
    ASSERT_TRUE(other.WriteReport(m_dir.File("n.csv"), {}));
    EXPECT_EQ(m_dir.Read("n.csv"), "     \r\n");
}

TEST_F(ReportFileTest, AFileThatCannotBeMadeIsAFailureAndLeavesNothing) {
    CHtmlReportFile html;
    EXPECT_FALSE(html.WriteReport(m_dir.File("missing/r.html"), List()));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing")));
}

TEST_F(ReportFileTest, AnEarlierFileIsReplacedOnlyWhenTheNewOneIsWhole) {
    m_dir.Write("r.csv", "old");
    // A file in the way of the temporary name: the report cannot be written, and the
    // old report stays as it was.
    std::filesystem::create_directory(m_dir.File("r.csv.part"));
    CCsvReportFile csv;
    EXPECT_FALSE(csv.WriteReport(m_dir.File("r.csv"), List()));
    EXPECT_EQ(m_dir.Read("r.csv"), "old");
    std::filesystem::remove(m_dir.File("r.csv.part"));
    CCsvReportFile again;
    again.m_nExportLngLat = 0;
    EXPECT_NE(Write(again, "r.csv"), "old");
}
