/*
 * Checks the text scanner that cuts elements out of XML-like replies, and the HTTP client that
 * reads such elements from a reply. The scanner searches for literal tags and builds no tree, so
 * order and stray tags decide what is found. The client tests put a canned POST behind the client,
 * run one request through open, head, body and end, and then ask for elements one after another.
 * Reading only moves forward, so the order of those calls is part of what is tested.
 */
#include "AreaRuleHttpClient.h"
#include "ElementScanner.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The result is the position just past the close tag, counted from the start of the text and not
// from the search start, so it can serve as the next start; -1 means not found.
struct FindCase {
    const char* text;
    const char* tag;
    long start;
    long result;
    const char* element;  // what element holds afterwards ("was" when untouched)
};

// Open and close tag are each searched from the start position, and the close tag has to come
// after the open one. In the fourth case the search from 1 meets a close tag at 4 and an open tag
// at 8, so it fails although a whole element follows. The last case counts bytes: two for each
// Chinese character, 4 + 4 + 5 = 13.
TEST(ElementScanner, FindElementTakesFirstOpenAndFirstCloseIndependently) {
    const FindCase cases[] = {
        {"<a>1</a>", "a", 0, 8, "<a>1</a>"},
        {"xx<a>1</a>yy", "a", 0, 10, "<a>1</a>"},
        {"<a>1</a><a>2</a>", "a", 8, 16, "<a>2</a>"},
        // From inside the first element the first close tag comes before the next open tag.
        {"<a>1</a><a>2</a>", "a", 1, -1, "was"},
        // A stray close tag before the first open tag hides the element.
        {"</count><count>3</count>", "count", 0, -1, "was"},
        // Tags include '>' so Area never matches Areas, nor Vehicle VehicleRule.
        {"<Areas><count>1</count></Areas>", "Area", 0, -1, "was"},
        {"<Areas><Area>x</Area></Areas>", "Area", 0, 21, "<Area>x</Area>"},
        {"<VehicleRule>r</VehicleRule>", "Vehicle", 0, -1, "was"},
        {"<a>open only", "a", 0, -1, "was"},
        {"", "a", 0, -1, "was"},
        {"<a></a>", "", 0, -1, "was"},
        {"<a></a>", "a", 99, -1, "was"},
        {"<a></a>", "a", -1, -1, "was"},
        {"<名>中文</名>", "名", 0, 13, "<名>中文</名>"},
    };
    for (const FindCase& c : cases) {
        // Filled beforehand, so that a failed search that clears the element is told from one that
        // leaves it alone.
        std::string element = "was";
        EXPECT_EQ(FindElement(c.text, c.tag, element, c.start), c.result) << c.text;
        EXPECT_EQ(element, c.element) << c.text;
    }
}

// On a miss the value is cleared, where FindElement leaves its output untouched. An empty element
// also gives an empty value, so only the result tells them apart: 7 against -1. References such as
// &amp; stay as they are.
TEST(ElementScanner, GetTagValueEmptiesTheValueFirst) {
    std::string value = "old";
    EXPECT_EQ(GetTagValue("<x><a>v&amp;</a>", "a", value, 0), 16);
    EXPECT_EQ(value, "v&amp;");
    EXPECT_EQ(GetTagValue("<b>1</b>", "a", value, 0), -1);
    EXPECT_EQ(value, "");
    EXPECT_EQ(GetTagValue("<a></a>", "a", value, 0), 7);
    EXPECT_EQ(value, "");
}

// Nested tags survive because only the outermost brackets are used. Where the first > does not
// stand before the last <, as in a lone open or close tag, the result is empty.
TEST(ElementScanner, StripOuterTagsKeepsTextBetweenFirstCloseAndLastOpenBracket) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a>x</a>", "x"}, {"<a><b>1</b></a>", "<b>1</b>"}, {"<a></a>", ""}, {"", ""},
        {"no brackets", ""}, {"<a>", ""}, {"x</a>", ""}, {"<Command>success</Command>", "success"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(StripOuterTags(in), out) << in;
}

TEST(ElementScanner, EscapesOnlyTheThreeReferencesAndUndoesThemInOnePass) {
    EXPECT_EQ(XmlEscape("A&B<C>\"'中"), "A&amp;B&lt;C&gt;\"'中");
    EXPECT_EQ(XmlUnescape("A&amp;B&lt;C&gt;&quot;"), "A&B<C>&quot;");
    // Each reference is undone once. Replacing &amp; first and &lt; in a second pass would turn
    // this into a bare < and break the round trip below.
    EXPECT_EQ(XmlUnescape("&amp;lt;"), "&lt;");
    EXPECT_EQ(XmlUnescape(XmlEscape("&lt;&&")), "&lt;&&");
    EXPECT_EQ(XmlUnescape("trailing &"), "trailing &");
}

// Reading takes a leading blank and sign, stops at the first other character and gives 0 when
// there is no number. Integers out of range stop at the limits of int, while a double out of range
// becomes 0 and not infinity.
TEST(ElementScanner, ReadsNumbersWhateverTheyHold) {
    const std::pair<const char*, int> ints[] = {{"12", 12}, {" -5", -5}, {"+7x", 7}, {"abc", 0}, {"", 0},
                                                {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (auto& [text, value] : ints) EXPECT_EQ(ReadInt(text), value) << text;
    EXPECT_DOUBLE_EQ(ReadDouble("121.500000"), 121.5);
    EXPECT_DOUBLE_EQ(ReadDouble(" -3.25"), -3.25);
    EXPECT_DOUBLE_EQ(ReadDouble("x"), 0);
    EXPECT_DOUBLE_EQ(ReadDouble("1e999"), 0);
    EXPECT_EQ(FormatDegrees(120.0000014), "120.000001");
    EXPECT_EQ(FormatDegrees(-0.5), "-0.500000");
}

// A reply held in memory, handed out through the POST step.
class CCannedPost : public IHttpPost {
public:
    explicit CCannedPost(std::string reply, BOOL ok = TRUE) : m_reply(std::move(reply)), m_ok(ok) {}
    // Keeps the URL and body for the test to inspect. The status is 200 even when the call is set
    // to fail, so a failure shows in the return value alone.
    BOOL Post(const std::string& url, const std::string& body, int& status, std::string& reply) override {
        m_url = url;
        m_body = body;
        status = 200;
        reply = m_reply;
        return m_ok;
    }
    std::string m_reply, m_url, m_body;
    BOOL m_ok;
};

// Announces exactly the body's length, which EndRequest insists on. The checks are EXPECT because
// a failing ASSERT returns without a value, which a function returning a string cannot do.
std::string Exchange(CAreaRuleHttpClient& client, const std::string& body = "<x/>") {
    EXPECT_TRUE(client.OpenRequest("127.0.0.1", 8080, "/svc"));
    EXPECT_TRUE(client.SendRequestHead(static_cast<long>(body.size())));
    EXPECT_TRUE(client.WriteText(body));
    EXPECT_TRUE(client.EndRequest());
    return {};
}

// Finding an element uses up everything before it as well, so callers have to ask in the order in
// which the service writes.
TEST(AreaRuleHttpClient, ReadsElementsInTheOrderAskedAndNeverGoesBack) {
    CCannedPost post("<info>early</info><Command>error</Command><count>2</count>");
    CAreaRuleHttpClient client(&post);
    Exchange(client);
    EXPECT_EQ(post.m_url, "http://127.0.0.1:8080/svc");
    EXPECT_EQ(client.ReadElement("Command"), "<Command>error</Command>");
    EXPECT_EQ(client.ReadElement("info"), "");  // stood before Command: consumed
    EXPECT_EQ(client.ReadElement("count"), "<count>2</count>");
    EXPECT_EQ(client.ReadElement("count"), "");
}

// A reply in UTF-8 is scanned as GBK, as one in the service's own GBK.
TEST(AreaRuleHttpClient, AUtf8ReplyIsReadInTheSystemsCodePage) {
    // The u8 prefix forces UTF-8 here while the plain literals are GBK. The character 倉 is in GBK
    // but not in the smaller GB2312, so a conversion to the latter would lose it.
    const char* utf8 = reinterpret_cast<const char*>(
        u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><AreaName>静安区倉</AreaName></root>");
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?><root><AreaName>静安区倉</AreaName></root>";
    for (const std::string& reply : {std::string(utf8), gbk}) {
        CCannedPost post(reply);
        CAreaRuleHttpClient client(&post);
        Exchange(client);
        EXPECT_EQ(client.ReadElement("AreaName"), "<AreaName>静安区倉</AreaName>");
    }
}

// The elements take 80 + 810 + 2000 = 2890 bytes, so the reply spans three pieces. The first ends
// right after the open tag of 113, the second right before the close tag of 215; both must be
// joined with what follows.
TEST(AreaRuleHttpClient, FindsElementsSplitAcrossPiecesOfTheReply) {
    // Elements that straddle the 1023-byte pieces, tags cut in the middle.
    std::string reply;
    for (int i = 0; i < 300; ++i) reply += "<v>" + std::to_string(i) + "</v>";
    CCannedPost post(reply);
    CAreaRuleHttpClient client(&post);
    Exchange(client);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(client.ReadElement("v"), "<v>" + std::to_string(i) + "</v>") << i;
    EXPECT_EQ(client.ReadElement("v"), "");
}

TEST(AreaRuleHttpClient, AStrayCloseTagHidesTheElementToTheEnd) {
    CCannedPost post("</count><count>3</count>");
    CAreaRuleHttpClient client(&post);
    Exchange(client);
    EXPECT_EQ(client.ReadElement("count"), "");
}

// The padding brings the first piece to exactly 1023 bytes, so the last element begins the second
// piece. The rest of a piece after a zero byte is dropped, but reading goes on with the next.
TEST(AreaRuleHttpClient, AZeroByteEndsItsPieceOfTheReply) {
    std::string reply = "<a>1</a>";
    reply += '\0';
    reply += "<b>lost</b>";
    reply += std::string(1023 - reply.size(), ' ');
    reply += "<b>2</b>";
    CCannedPost post(reply);
    CAreaRuleHttpClient client(&post);
    Exchange(client);
    EXPECT_EQ(client.ReadElement("a"), "<a>1</a>");
    EXPECT_EQ(client.ReadElement("b"), "<b>2</b>");
}

// Ten bytes are announced and five written. The canned reply would say success, so the empty read
// at the end shows that none of it got through.
TEST(AreaRuleHttpClient, RefusesABodyOfAnotherLengthThanAnnounced) {
    CCannedPost post("<Command>success</Command>");
    CAreaRuleHttpClient client(&post);
    ASSERT_TRUE(client.OpenRequest("h", 1, "/p"));
    ASSERT_TRUE(client.SendRequestHead(10));
    client.WriteText("short");
    EXPECT_FALSE(client.EndRequest());
    EXPECT_EQ(client.ReadElement("Command"), "");
}

// A missing slash is added, blanks around the host are cut and one inside the path becomes %20; a
// scheme given with the host is kept. An unusable part gives an empty URL: a slash or @ in the
// host, a port outside 1 to 65535, or a line break in the path, which would end the request line
// early.
TEST(AreaRuleHttpClient, BuildsUrlsOnlyFromUsableParts) {
    const std::tuple<const char*, int, const char*, const char*> cases[] = {
        {"10.0.0.1", 80, "/AreaRule/Service.asmx", "http://10.0.0.1:80/AreaRule/Service.asmx"},
        {"host", 8080, "svc", "http://host:8080/svc"},
        {"https://secure.example", 443, "/s", "https://secure.example:443/s"},
        {" host ", 1, "/a b", "http://host:1/a%20b"},
        {"host/evil", 80, "/s", ""},
        {"user@host", 80, "/s", ""},
        {"", 80, "/s", ""},
        {"host", 0, "/s", ""},
        {"host", 70000, "/s", ""},
        {"host", 80, "/s\r\nX: y", ""},
    };
    for (auto& [host, port, path, url] : cases) EXPECT_EQ(CAreaRuleHttpClient::MakeUrl(host, port, path), url) << host;
}

}  // namespace
