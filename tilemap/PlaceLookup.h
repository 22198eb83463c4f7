#pragma once
// Naming the place at a longitude and latitude through the outside place-search
// service: the "searchPoint" request, and the picking of province, city,
// district, road and nearest crossing out of its XML reply into one text.
#include <functional>
#include <string>
#include <string_view>

class CPlaceLookup {
public:
    // The request XML (before encoding).
    static std::string BuildRequestXml(double lng, double lat);
    // base + "/sisserver?config=SPAS&gps=1&enc=GB2312&a_k=" + key + "&spatialXml=" + XML,
    // the query values percent-encoded so that the URL is a valid one.
    static std::string BuildRequestUrl(std::string_view baseUrl, std::string_view accessKey, double lng, double lat);
    static std::string PercentEncode(std::string_view text);

    // The element from "<tag" (attributes allowed) to the first "</tag>" from
    // `start`, tags included. Returns the index just past the end tag, or -1.
    static int ScanElement(std::string_view text, std::string_view tag, int start, std::string& element);
    // The text between "<tag>" and the first "</tag>" from `start`; -1 when missing.
    static int ScanInnerText(std::string_view text, std::string_view tag, int start, std::string& inner);
    // The "spatial_response" element once it is complete in what was read so far,
    // else empty.
    static std::string ResponseElement(std::string_view received);
    // province + city + district + road + "(" + crossing + ")", or empty for a
    // reply of one character or none.
    static std::string ComposePlaceText(std::string_view response);

    // One lookup against a base URL, through `fetch` (which answers the reply text,
    // empty on any failure); then, when that gave nothing, against the default.
    using Fetch = std::function<std::string(const std::string& url)>;
    static std::string Lookup(std::string_view baseUrl, std::string_view defaultUrl, std::string_view accessKey,
                              double lng, double lat, const Fetch& fetch);
    static std::string LookupPlace(std::string_view baseUrl, std::string_view accessKey, double lng, double lat,
                                   const Fetch& fetch);
};
