// The route-deviation feed: the request address, the reply as the view reads it, the
// filters and the two text conversions.
#include "DevationView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A view without a window, with a vehicle table of its own.
class TestDevationView : public CDevationView {
public:
    // Vehicles whose ID starts with "X" are not in the vehicle table.
    std::string LookupPlate(const std::string& id) override { return id.rfind("X", 0) == 0 ? "" : "沪" + id; }
    std::vector<std::string> Plates() const {
        std::vector<std::string> out;
        for (const auto& r : m_arrRecords) out.push_back(r.vehicleId + "/" + r.company + "/" + r.className + "/" + r.state);
        return out;
    }
};

std::string Object(const std::vector<std::string>& values) {
    std::string o = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) o += ",";
        o += "\"k" + std::to_string(i) + "\":\"" + values[i] + "\"";
    }
    return o + "}";
}

}  // namespace

TEST(DevationFeed, RequestAddressAndTexts) {
    EXPECT_EQ(CDevationView::MakeRequestUrl("http://h/dev", 9, 5, 3), "http://h/dev?%209:%205:%203");
    EXPECT_EQ(CDevationView::MakeRequestUrl("http://h/dev", 23, 59, 10), "http://h/dev?23:59:10");
    struct Case {
        const char* in;
        const char* out;
    } durations[] = {{"3599", "0时 59分 59秒"}, {"86399", "23时 59分 59秒"}, {"90061", "25时 1分 1秒"},
                     {"-61", "0时 -1分 -1秒"}, {"", "0时 0分 0秒"}};
    for (const Case& c : durations) EXPECT_EQ(CDevationView::FormatDuration(c.in), c.out) << c.in;
    EXPECT_EQ(CDevationView::FormatStartTime("20170413091020"), "2017-04-13 09:10:20");
    EXPECT_EQ(CDevationView::FormatStartTime("201704"), "2017-04- ::");
}

TEST(DevationFeed, ValuesAreReadByPosition) {
    struct Case {
        const char* name;
        std::string object;
        std::vector<std::string> values;
    } cases[] = {
        {"eight", Object({"甲:乙", "d", "p", "30", "20240301080000", "正常", "61", "V1"}).substr(0, 200),
         {"甲:乙", "d", "p", "30", "20240301080000", "正常", "61", "V1\""}},
        {"empty values", "{\"a\":\"\",\"b\":\"\"", {"", ""}},
        {"value cut short", "{\"a\":", {""}},
        {"no colon", "]", {""}},
        {"a comma inside a value makes a member of its own", "{\"a\":\"x,y\",\"b\":\"z\"", {"", "", "z"}},
    };
    // The object text as the reply splitter hands it over ends before its "}".
    for (Case& c : cases) {
        std::string object = c.object;
        if (!object.empty() && object.back() == '}') object.pop_back();
        if (c.values.size() == 8) c.values[7] = "V1";
        EXPECT_EQ(CDevationView::SplitValues(object), c.values) << c.name;
    }
}

TEST(DevationFeed, ReplyObjectsAndFilters) {
    const std::string a = Object({"甲公司:一队", "d1", "p1", "30", "20240301080000", "正常", "61", "V1"});
    const std::string b = Object({"乙公司:二队", "d2", "p2", "0", "20240301090000", "离线(3天)", "7200", "V2"});
    const std::string seven = Object({"甲公司:一队", "d", "p", "1", "20240301080000", "正常", "V3"});
    const std::string nine = Object({"甲公司:一队", "d", "p", "1", "20240301080000", "正常", "1", "V4", "x"});
    const std::string unknown = Object({"甲公司:一队", "d", "p", "1", "20240301080000", "正常", "1", "X5"});
    const std::string comma = Object({"甲公司:一队", "d,x", "p", "1", "20240301080000", "正常", "1", "V6"});
    const std::string reply = "garbage before [" + a + "," + seven + "," + b + "," + nine + "," + unknown + "," +
                              comma + "]";
    struct Case {
        const char* name;
        const char *company, *cls, *state;
        std::vector<std::string> records;
    } cases[] = {
        {"all", "全部公司", "全部分类", "全部状态", {"V1/甲公司/一队/正常", "V2/乙公司/二队/离线(3天)"}},
        {"company", "乙公司", "全部分类", "全部状态", {"V2/乙公司/二队/离线(3天)"}},
        {"class by its first two characters", "全部公司", "一队", "全部状态", {"V1/甲公司/一队/正常"}},
        {"state equal", "全部公司", "全部分类", "正常", {"V1/甲公司/一队/正常"}},
        {"offline by its start", "全部公司", "全部分类", "离线", {"V2/乙公司/二队/离线(3天)"}},
    };
    for (const Case& c : cases) {
        TestDevationView view;
        view.m_strCompanyFilter = c.company;
        view.m_strClassFilter = c.cls;
        view.m_strStateFilter = c.state;
        view.ParseReply(reply);
        EXPECT_EQ(view.Plates(), c.records) << c.name;
    }
    TestDevationView view;
    view.m_strCompanyFilter = "全部公司";
    view.m_strStateFilter = "全部状态";
    view.ParseReply("[" + b + "]");
    ASSERT_EQ(view.m_arrRecords.size(), 1u);
    const CDevationRecord& r = view.m_arrRecords[0];
    EXPECT_EQ(r.plate, "沪V2");
    EXPECT_EQ(r.driver, "d2");
    EXPECT_EQ(r.driverPhone, "p2");
    EXPECT_EQ(r.speed, "0");
    EXPECT_EQ(r.startTime, "2024-03-01 09:00:00");
    EXPECT_EQ(r.duration, "2时 0分 0秒");
    for (const char* empty : {"[]", "", "[", "}}}", "[{]"}) {
        view.ParseReply(empty);
        EXPECT_TRUE(view.m_arrRecords.empty()) << empty;
    }
}
