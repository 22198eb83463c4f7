/*
 * Asks a place-search service for the names around a point and joins them into one line of text.
 * Lookup runs LookupPlace on the given address and, if that yields no text, on the default one.
 * LookupPlace builds the URL, hands it to the caller's fetch function, cuts the response element
 * out of the reply and composes the names. The XML is searched as plain text with two tag
 * scanners, and an empty string stands for failure all the way up.
 */
#include "PlaceLookup.h"

#include "GbkText.h"
#include "Log.h"
#include "NumberText.h"

std::string CPlaceLookup::BuildRequestXml(double lng, double lat) {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>"
           "<spatial_request method=\"searchPoint\">"
           "<x>" + numtext::Fixed6(lng) + "</x><y>" + numtext::Fixed6(lat) + "</y>"
           "<poiNumber>10</poiNumber><range>300</range><pattern>0</pattern><roadLevel>1</roadLevel>"
           "</spatial_request>";
}

std::string CPlaceLookup::PercentEncode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte above 127 in a signed char would give a negative index
    // into hex. '<' (0x3C) becomes "%3C".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string CPlaceLookup::BuildRequestUrl(std::string_view baseUrl, std::string_view accessKey, double lng,
                                          double lat) {
    // The base address goes in unencoded, and the slash is added here, so it should come without a
    // trailing one. The XML is encoded as a whole, since its own '=', '?' and quotes would
    // otherwise stand raw in the query.
    return std::string(baseUrl) + "/sisserver?config=SPAS&gps=1&enc=GB2312&a_k=" + PercentEncode(accessKey) +
           "&spatialXml=" + PercentEncode(BuildRequestXml(lng, lat));
}

namespace {
// "<tag" followed by the end of the name: "<City" must not match "<CityCode>".
std::size_t FindOpenTag(std::string_view text, std::string_view tag, std::size_t from) {
    const std::string open = "<" + std::string(tag);
    for (std::size_t at = text.find(open, from); at != std::string_view::npos; at = text.find(open, at + 1)) {
        const std::size_t after = at + open.size();
        // Text that stops right after the name cannot show whether the name is complete, so it
        // counts as not found.
        if (after >= text.size()) return std::string_view::npos;
        const char c = text[after];
        if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n') return at;
    }
    return std::string_view::npos;
}
}  // namespace

// On failure `element` keeps its old content, so callers must test the result.
// "<City><name>A</name></City>" scanned for City gives the whole text and 27.
int CPlaceLookup::ScanElement(std::string_view text, std::string_view tag, int start, std::string& element) {
    if (text.empty() || tag.empty() || start < 0 || std::size_t(start) > text.size()) return -1;
    const std::size_t begin = FindOpenTag(text, tag, std::size_t(start));
    const std::string close = "</" + std::string(tag) + ">";
    const std::size_t end = text.find(close, std::size_t(start));
    // The two tags are searched separately from `start`, so an end tag standing before the start
    // tag makes the scan fail. With nested elements of one name, the first end tag closes the
    // outer one.
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) return -1;
    const std::size_t past = end + close.size();
    element.assign(text.substr(begin, past - begin));
    return int(past);
}

// The start tag must match exactly here, without attributes. `inner` is cleared first, so `text`
// must not be a view into it. "<name>A</name>" gives "A" and 14.
int CPlaceLookup::ScanInnerText(std::string_view text, std::string_view tag, int start, std::string& inner) {
    inner.clear();
    if (text.empty() || tag.empty() || start < 0 || std::size_t(start) > text.size()) return -1;
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const std::size_t begin = text.find(open, std::size_t(start));
    const std::size_t end = text.find(close, std::size_t(start));
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin + open.size()) return -1;
    inner.assign(text.substr(begin + open.size(), end - begin - open.size()));
    return int(end + close.size());
}

std::string CPlaceLookup::ResponseElement(std::string_view received) {
    std::string element;
    // The end tag is required, so a reply cut off halfway gives nothing.
    if (ScanElement(received, "spatial_response", 0, element) < 0) return {};
    return element;
}

std::string CPlaceLookup::ComposePlaceText(std::string_view response) {
    if (response.size() <= 1) return {};
    auto nameOf = [&](const char* tag) {
        std::string element, name;
        // Takes the first name inside the element, so a list contributes its first named entry. A
        // missing element or name gives an empty string.
        if (ScanElement(response, tag, 0, element) >= 0) ScanInnerText(element, "name", 0, name);
        return name;
    };
    const std::string province = nameOf("Province");
    const std::string city = nameOf("City");
    const std::string district = nameOf("District");
    std::string road = nameOf("roadList");
    std::string crossing = nameOf("crossPoiList");
    const char* unnamed = "未命名道路";
    // One occurrence of the marker anywhere drops the whole road name.
    if (gbk::Find(road, unnamed) != std::string::npos) road.clear();
    // A road named after its district would say the district twice.
    if (!district.empty() && gbk::Find(road, district) != std::string::npos) road.clear();
    if (gbk::Find(crossing, unnamed) != std::string::npos) crossing.clear();
    // The brackets are written even with no crossing, so a response element without any names
    // gives "()", which is not empty and which Lookup accepts as an answer.
    return province + city + district + road + "(" + crossing + ")";
}

std::string CPlaceLookup::LookupPlace(std::string_view baseUrl, std::string_view accessKey, double lng, double lat,
                                      const Fetch& fetch) {
    // Checked first because calling an empty std::function throws.
    if (baseUrl.empty() || !fetch) return {};
    const std::string reply = fetch(BuildRequestUrl(baseUrl, accessKey, lng, lat));
    return ComposePlaceText(ResponseElement(reply));
}

std::string CPlaceLookup::Lookup(std::string_view baseUrl, std::string_view defaultUrl, std::string_view accessKey,
                                 double lng, double lat, const Fetch& fetch) {
    std::string text;
    if (!baseUrl.empty()) text = LookupPlace(baseUrl, accessKey, lng, lat, fetch);
    // Reached for an empty base address, a failed fetch or an incomplete reply alike.
    if (text.empty()) text = LookupPlace(defaultUrl, accessKey, lng, lat, fetch);
    if (text.empty()) CLog::LogString(1, "CPlaceLookup::Lookup no place text");
    return text;
}
