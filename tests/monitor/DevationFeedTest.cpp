// The route-deviation feed: the request address, the reply as the view reads it, the
// filters and the two text conversions.
#include "DevationView.h"
#include "OrvekApp.h"
#include "platform/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// A view without a window, with a vehicle table of its own.
class TestDevationView : public CDevationView {
public:
    // Vehicles whose ID starts with "X" are not in the vehicle table.
    std::string LookupPlate(const std::string& id) override { return id.rfind("X", 0) == 0 ? "" : "沪" + id; }
    // Each record becomes one string, such as V1/甲公司/一队/正常, so a single vector comparison checks
    // which records passed the filters, their order, and the split of the first value into company
    // and class.
    std::vector<std::string> Plates() const {
        std::vector<std::string> out;
        for (const auto& r : m_arrRecords) out.push_back(r.vehicleId + "/" + r.company + "/" + r.className + "/" + r.state);
        return out;
    }
};

// Builds an object with the keys k0, k1 and so on; the view reads values by position, so the key
// names carry no meaning. Values go in unescaped: a comma inside one reaches the parser as it
// stands, which the comma cases need.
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
    // A one-digit part is padded to two places with a space, and the space is sent as %20: 9
    // becomes %209.
    EXPECT_EQ(CDevationView::MakeRequestUrl("http://h/dev", 9, 5, 3), "http://h/dev?%209:%205:%203");
    EXPECT_EQ(CDevationView::MakeRequestUrl("http://h/dev", 23, 59, 10), "http://h/dev?23:59:10");
    // Hours are not folded into days: 90061 = 25 * 3600 + 60 + 1 gives 25, 1 and 1. For -61 each
    // part is truncated toward zero, so the hours are 0 and the minutes and seconds are both -1.
    // Empty text counts as 0.
    struct Case {
        const char* in;
        const char* out;
    } durations[] = {{"3599", "0时 59分 59秒"}, {"86399", "23时 59分 59秒"}, {"90061", "25时 1分 1秒"},
                     {"-61", "0时 -1分 -1秒"}, {"", "0时 0分 0秒"}};
    for (const Case& c : durations) EXPECT_EQ(CDevationView::FormatDuration(c.in), c.out) << c.in;
    EXPECT_EQ(CDevationView::FormatStartTime("20170413091020"), "2017-04-13 09:10:20");
    // The text is cut at fixed positions, so the parts beyond its end come out empty while the
    // separators stay.
    EXPECT_EQ(CDevationView::FormatStartTime("201704"), "2017-04- ::");
}

TEST(DevationFeed, ValuesAreReadByPosition) {
    // A value starts after the first colon of its member, so 甲:乙 keeps its own colon. In the comma
    // case the text breaks into three members: the first has lost its closing quote and the second
    // has no colon, so both read as empty, and only z survives.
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
        // Only the case built by Object ends in a brace; the others are written without one
        // already.
        if (!object.empty() && object.back() == '}') object.pop_back();
        // Only the first case has eight values. Its last one is expected without the closing
        // quote.
        if (c.values.size() == 8) c.values[7] = "V1";
        EXPECT_EQ(CDevationView::SplitValues(object), c.values) << c.name;
    }
}

TEST(DevationFeed, ReplyObjectsAndFilters) {
    const std::string a = Object({"甲公司:一队", "d1", "p1", "30", "20240301080000", "正常", "61", "V1"});
    const std::string b = Object({"乙公司:二队", "d2", "p2", "0", "20240301090000", "离线(3天)", "7200", "V2"});
    // An object becomes a record only with exactly eight values; this one is one short and the
    // next has one too many.
    const std::string seven = Object({"甲公司:一队", "d", "p", "1", "20240301080000", "正常", "V3"});
    const std::string nine = Object({"甲公司:一队", "d", "p", "1", "20240301080000", "正常", "1", "V4", "x"});
    // Eight values, but LookupPlate returns an empty plate for X5, so no record is made.
    const std::string unknown = Object({"甲公司:一队", "d", "p", "1", "20240301080000", "正常", "1", "X5"});
    // The comma in the driver splits that value in two, which makes nine values and drops the
    // object.
    const std::string comma = Object({"甲公司:一队", "d,x", "p", "1", "20240301080000", "正常", "1", "V6"});
    // V2 stands after a rejected object, so the cases also show that a bad object does not end the
    // reading of the list.
    const std::string reply = "garbage before [" + a + "," + seven + "," + b + "," + nine + "," + unknown + "," +
                              comma + "]";
    // The 全部 entries let everything through. 离线 is compared with the start of the state because
    // the state text goes on with a number of days. A plain byte search for 一队 in 耙欢印 would hit at
    // offset 1, so the empty result there shows that a match must begin on a character.
    struct Case {
        const char* name;
        const char *company, *cls, *state;
        std::vector<std::string> records;
    } cases[] = {
        {"all", "全部公司", "全部分类", "全部状态", {"V1/甲公司/一队/正常", "V2/乙公司/二队/离线(3天)"}},
        {"company", "乙公司", "全部分类", "全部状态", {"V2/乙公司/二队/离线(3天)"}},
        {"class by its first two characters", "全部公司", "一队", "全部状态", {"V1/甲公司/一队/正常"}},
        // B0D2 BBB6 D3A1 holds the bytes of 一队 (D2BB B6D3) across its characters.
        {"class bytes met across characters", "全部公司", "耙欢印", "全部状态", {}},
        {"state equal", "全部公司", "全部分类", "正常", {"V1/甲公司/一队/正常"}},
        {"offline by its start", "全部公司", "全部分类", "离线", {"V2/乙公司/二队/离线(3天)"}},
    };
    for (const Case& c : cases) {
        TestDevationView view;
        // The filters act while the reply is parsed, so they must be set before ParseReply.
        view.m_strCompanyFilter = c.company;
        view.m_strClassFilter = c.cls;
        view.m_strStateFilter = c.state;
        view.ParseReply(reply);
        EXPECT_EQ(view.Plates(), c.records) << c.name;
    }
    // The class filter is left as constructed, which must let V2 through.
    TestDevationView view;
    view.m_strCompanyFilter = "全部公司";
    view.m_strStateFilter = "全部状态";
    view.ParseReply("[" + b + "]");
    ASSERT_EQ(view.m_arrRecords.size(), 1u);
    // The reference is good only until the next ParseReply, which replaces the records.
    const CDevationRecord& r = view.m_arrRecords[0];
    EXPECT_EQ(r.plate, "沪V2");
    EXPECT_EQ(r.driver, "d2");
    EXPECT_EQ(r.driverPhone, "p2");
    EXPECT_EQ(r.speed, "0");
    EXPECT_EQ(r.startTime, "2024-03-01 09:00:00");
    // 7200 = 2 * 3600.
    EXPECT_EQ(r.duration, "2时 0分 0秒");
    // The view still holds V2 here, so the first input also checks that a reply without objects
    // clears the old records.
    for (const char* empty : {"[]", "", "[", "}}}", "[{]"}) {
        view.ParseReply(empty);
        EXPECT_TRUE(view.m_arrRecords.empty()) << empty;
    }
}

// Characters whose second byte is "}" (倉 82 7D, 亇 81 7D) or "[" (乕 81 5B) are
// characters, not the reply's brackets: a record holding one in any value is read
// whole, and text before the list that ends in one does not move the list's start.
TEST(DevationFeed, DoubleByteCharactersWithBracketTrailBytesStayInTheirRecord) {
    const std::vector<std::string> plain = {"甲公司:一队", "张三", "13800000000", "30", "20240301080000", "正常", "61", "V1"};
    struct Case {
        std::string name;
        std::size_t position;  // the value that holds the character; 8: none
        std::string character;
        std::string before;  // text before the "["
    };
    // Three characters in eight positions give 24 cases; the two with text before the list make
    // 26.
    std::vector<Case> cases;
    for (const char* ch : {"倉", "亇", "乕"})
        for (std::size_t i = 0; i < 8; ++i) cases.push_back({std::string(ch) + " in value " + std::to_string(i + 1), i, ch, ""});
    cases.push_back({"乕 before the list", 8, "", "乕\"a\":\"b\""});
    cases.push_back({"倉 before the list", 8, "", "倉x"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> values = plain;
        // The first value is split at its colon, so the character goes at the end of both halves,
        // as in 甲倉:一队倉. Elsewhere it is appended and stands right before the closing quote.
        if (c.position < 8) values[c.position] = c.position == 0 ? "甲" + c.character + ":一队" + c.character : values[c.position] + c.character;
        // A plain second object shows that the reader finds the next object's start after the one
        // holding the character.
        const std::string other = Object({"乙公司:二队", "d2", "p2", "0", "20240301090000", "正常", "7200", "V2"});
        TestDevationView view;
        view.m_strCompanyFilter = "全部公司";
        view.m_strClassFilter = "全部分类";
        view.m_strStateFilter = "全部状态";
        view.ParseReply(c.before + "[" + Object(values) + "," + other + "]");
        ASSERT_EQ(view.m_arrRecords.size(), 2u);
        const CDevationRecord& r = view.m_arrRecords[0];
        const std::size_t colon = values[0].find(':');
        EXPECT_EQ(r.company, values[0].substr(0, colon));
        EXPECT_EQ(r.className, values[0].substr(colon + 1));
        EXPECT_EQ(r.driver, values[1]);
        EXPECT_EQ(r.driverPhone, values[2]);
        EXPECT_EQ(r.speed, values[3]);
        // The expected text comes from the converter itself, since the value may carry the extra
        // character; the converter's own results are pinned in RequestAddressAndTexts.
        EXPECT_EQ(r.startTime, CDevationView::FormatStartTime(values[4]));
        EXPECT_EQ(r.state, values[5]);
        EXPECT_EQ(r.duration, CDevationView::FormatDuration(values[6]));
        EXPECT_EQ(r.vehicleId, values[7]);
        EXPECT_EQ(view.m_arrRecords[1].vehicleId, "V2");
    }
}

namespace {

// In C++20 a u8 literal is made of char8_t and does not convert to std::string, hence the cast.
// The bytes stay UTF-8 whatever encoding the plain literals have.
std::string Utf8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

}  // namespace

// The feed as the view fetches it: the server sends UTF-8 in lines ended by CR LF
// (line ends inside objects too); the rows hold the texts in GBK, the class filter
// matches Chinese class names, and a reply other than 200 gives no rows.
TEST(DevationFeed, FetchedFromAServerInUtf8WithCrLfLines) {
    const std::string body = Utf8(u8"[{\"k0\":\"甲公司:一队\",\"k1\":\"张三\",\r\n\"k2\":\"13800000000\",\"k3\":\"30\","
                                  u8"\"k4\":\"20240301080000\",\"k5\":\"正常\",\"k6\":\"61\",\"k7\":\"V1\"},\r\n"
                                  u8"{\"k0\":\"乙公司:二队\",\"k1\":\"李四\",\"k2\":\"13900000000\",\"k3\":\"0\",\r\n"
                                  u8"\"k4\":\"20240301090000\",\"k5\":\"离线(3天)\",\"k6\":\"7200\",\"k7\":\"V2\"}]\r\n");
    // Shared by the test and the server's handler. Like body, it is declared before the server and
    // so outlives it.
    std::atomic<int> status {200};
    LoopbackServer server([&](int& fd) {
        if (LoopbackServer::ReadRequest(fd).empty()) return;
        // The 404 reply carries the same full body, so the empty result at the end can only come
        // from the status.
        const std::string head = status == 200 ? "200 OK" : "404 Not Found";
        LoopbackServer::SendText(fd, "HTTP/1.1 " + head + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    });
    const std::string savedUrl = g_strHttpUrl;
    // Puts the global address back however the test ends, so that later tests do not ask this
    // server. It holds a reference, so savedUrl must be declared first.
    struct Restore {
        const std::string& saved;
        ~Restore() { g_strHttpUrl = saved; }
    } restore {savedUrl};
    g_strHttpUrl = server.Url("/deviation");

    struct Case {
        const char *name, *cls;
        std::vector<std::string> records;
    } cases[] = {
        {"all", "全部分类", {"V1/甲公司/一队/正常", "V2/乙公司/二队/离线(3天)"}},
        {"first class", "一队", {"V1/甲公司/一队/正常"}},
        {"second class", "二队", {"V2/乙公司/二队/离线(3天)"}},
        {"no such class", "三队", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDevationView view;
        view.m_strCompanyFilter = "全部公司";
        view.m_strClassFilter = c.cls;
        view.m_strStateFilter = "全部状态";
        // The fetch returns the list with its line ends removed, also those between members, and
        // ParseReply takes that text directly.
        const std::string reply = view.FetchDeviationList();
        EXPECT_EQ(reply.find('\r'), std::string::npos);
        EXPECT_EQ(reply.find('\n'), std::string::npos);
        view.ParseReply(reply);
        EXPECT_EQ(view.Plates(), c.records);
        if (c.records.size() == 2) {
            EXPECT_EQ(view.m_arrRecords[0].driver, "张三");
            EXPECT_EQ(view.m_arrRecords[0].driverPhone, "13800000000");
            EXPECT_EQ(view.m_arrRecords[1].driver, "李四");
            EXPECT_EQ(view.m_arrRecords[1].speed, "0");
            EXPECT_EQ(view.m_arrRecords[1].startTime, "2024-03-01 09:00:00");
            EXPECT_EQ(view.m_arrRecords[1].plate, "沪V2");
        }
    }
    // The handler reads the status anew for each request, so the next fetch gets the 404.
    status = 404;
    TestDevationView view;
    EXPECT_EQ(view.FetchDeviationList(), "");
}
