/*
 * Checks the steps that turn a position into a place text: building the request XML and its URL,
 * cutting elements out of the reply, and joining the names found there. The steps are tested one
 * by one on literal strings, then together through Lookup, which gets a fetch function and so
 * needs no network. Reply wraps test content in the element that ResponseElement looks for.
 */
#include "PlaceLookup.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {
std::string PercentDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Two characters must follow the percent sign, so a cut-off escape at the end is copied as
        // it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string Reply(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?><spatial_response type=\"searchPoint\">" + inner +
           "</spatial_response>";
}
}  // namespace

TEST(PlaceLookup, RequestUrlIsTheQueryEncoded) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?><spatial_request method=\"searchPoint\"><x>121.500000</x>"
        "<y>31.250000</y><poiNumber>10</poiNumber><range>300</range><pattern>0</pattern><roadLevel>1</roadLevel>"
        "</spatial_request>";
    EXPECT_EQ(CPlaceLookup::BuildRequestXml(121.5, 31.25), xml);
    const std::string url = CPlaceLookup::BuildRequestUrl("http://h:81", "0a1b", 121.5, 31.25);
    const std::string head = "http://h:81/sisserver?config=SPAS&gps=1&enc=GB2312&a_k=0a1b&spatialXml=";
    ASSERT_EQ(url.substr(0, head.size()), head);
    const std::string query = url.substr(head.size());
    // None of these may appear raw in the parameter's value. Decoding it below then shows that the
    // escapes lose nothing.
    EXPECT_EQ(query.find_first_of(" <>\"?="), std::string::npos);
    EXPECT_EQ(PercentDecode(query), xml);
}

TEST(PlaceLookup, NumbersStayInTheCLocaleWhateverTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_NE(CPlaceLookup::BuildRequestXml(121.5, 31.25).find("<x>121.500000</x>"), std::string::npos);
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one. EXPECT, unlike ASSERT, still reaches this line after a failure.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(PlaceLookup, ScansElementsAndInnerTexts) {
    std::string out;
    const std::string text = "<a><CityCode>1</CityCode><City id=\"2\"><name>X</name></City></a>";
    // The result is the index just past the end tag, where a next scan can start; only the 4
    // characters of "</a>" remain. CityCode comes first but does not match City.
    EXPECT_EQ(CPlaceLookup::ScanElement(text, "City", 0, out), int(text.size()) - 4);
    EXPECT_EQ(out, "<City id=\"2\"><name>X</name></City>");
    EXPECT_EQ(CPlaceLookup::ScanElement(text, "Town", 0, out), -1);
    EXPECT_EQ(CPlaceLookup::ScanElement("", "City", 0, out), -1);
    EXPECT_EQ(CPlaceLookup::ScanElement(text, "", 0, out), -1);
    EXPECT_EQ(CPlaceLookup::ScanElement("</b><b>", "b", 0, out), -1);  // end tag first
    EXPECT_EQ(CPlaceLookup::ScanInnerText(text, "name", 0, out), int(text.find("</name>") + 7));
    EXPECT_EQ(out, "X");
    // A failed scan must clear the output, or a caller would take the previous name for this one.
    out = "old";
    EXPECT_EQ(CPlaceLookup::ScanInnerText(text, "nope", 0, out), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(CPlaceLookup::ResponseElement("<spatial_response>cut"), "");
}

TEST(PlaceLookup, ComposesThePlaceText) {
    auto el = [](const char* tag, const std::string& name) {
        return std::string("<") + tag + "><name>" + name + "</name></" + tag + ">";
    };
    const std::string p = el("Province", "上海市"), c = el("City", "上海市"), d = el("District", "黄浦区");
    // The text is province, city, district and road, then the crossing in parentheses, which stay
    // even when empty. A road or crossing with 未命名道路 in it is left out, and so is a road
    // containing the district's name. A missing district must not trigger that last rule, although
    // an empty string is found in every road name. Without a response element the text is empty,
    // not "()".
    struct Case {
        const char* what;
        std::string reply;
        std::string text;
    } cases[] = {
        {"all five", Reply(p + c + d + el("roadList", "南京东路") + el("crossPoiList", "河南中路")),
         "上海市上海市黄浦区南京东路(河南中路)"},
        {"none of the five", Reply("<count>0</count>"), "()"},
        {"unnamed road and crossing", Reply(p + c + d + el("roadList", "某未命名道路") + el("crossPoiList", "未命名道路")),
         "上海市上海市黄浦区()"},
        {"road containing the district", Reply(p + c + d + el("roadList", "黄浦区大道")), "上海市上海市黄浦区()"},
        {"no district keeps the road", Reply(p + c + el("roadList", "世纪大道")), "上海市上海市世纪大道()"},
        {"no spatial_response", "<error>busy</error>", ""},
        {"a longer tag name is another element", Reply("<CityCode><name>021</name></CityCode>" + c), "上海市()"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CPlaceLookup::ComposePlaceText(CPlaceLookup::ResponseElement(k.reply)), k.text) << k.what;
}

TEST(PlaceLookup, TriesTheBaseThenTheDefault) {
    std::vector<std::string> urls;
    const std::string good = Reply("<City><name>杭州市</name></City>");
    // Records the URLs in the order they are asked for; the empty string for other hosts plays a
    // failed fetch, which makes Lookup go on to the default.
    auto fetch = [&](const std::string& url) {
        urls.push_back(url);
        return url.rfind("http://default", 0) == 0 ? good : std::string();
    };
    EXPECT_EQ(CPlaceLookup::Lookup("http://proxy:1", "http://default", "k", 120, 30, fetch), "杭州市()");
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0].rfind("http://proxy:1/sisserver?", 0), 0u);
    urls.clear();
    // An empty base is skipped without a fetch, hence the single URL.
    EXPECT_EQ(CPlaceLookup::Lookup("", "http://default", "k", 120, 30, fetch), "杭州市()");
    EXPECT_EQ(urls.size(), 1u);
    EXPECT_EQ(CPlaceLookup::Lookup("", "", "k", 120, 30, fetch), "");
}
