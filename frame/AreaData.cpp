/*
 * Fetches area geometry as JSON from a web service and, independently, downloads a file to disk.
 * Download builds a signed request from the current local time, joins the lines of the reply and
 * passes the text to ParseReply. That appends point lists to m_listAreaShapes and circles to
 * m_listAreaCircles, without clearing either. DownloadGlobalEye shares no state with this path and
 * replaces its file only after a complete download.
 */
#include "AreaData.h"

#include "HttpClient.h"
#include "JsonReply.h"
#include "Log.h"
#include "Md5.h"
#include "Paths.h"

#include <json/json.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

// Fixed-width fields, with tm's offsets undone: 5 June 2024, 07:08:09 gives "20240605070809".
std::string CAreaData::Timestamp(const std::tm& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return text;
}

// The hash covers the code directly followed by the timestamp, with no separator. RequestUrl sends
// the same timestamp it signs; the two must stay identical.
std::string CAreaData::Signature(const std::string& code, const std::string& timestamp) {
    return CMd5().HexDigest(code + timestamp);
}

std::string CAreaData::RequestUrl(const std::string& base, const std::string& code, const std::string& version,
                                  const std::string& timestamp, const std::string& user, const std::string& password) {
    // Escaping keeps a '&' or '=' inside a value, such as the password, from starting another
    // parameter. The base is used as it is, so it must already end where the first parameter can
    // follow.
    auto e = [](const std::string& v) { return CHttpClient::EscapeComponent(v); };
    return base + "code=" + e(code) + "&version=" + e(version) + "&timestamp=" + e(timestamp) +
           "&signature=" + e(Signature(code, timestamp)) + "&action=geoInfo&userName=" + e(user) +
           "&password=" + e(password);
}

std::string CAreaData::RequestHeaders(const std::string& token) {
    return "ClientType:windows\r\nClientVersion:V8.38\r\nToken:" + token;
}

bool CAreaData::ParseReply(const std::string& body) {
    // A body of 50 bytes or fewer counts as a failure without being parsed.
    if (body.size() <= 50) return false;
    return ReadJsonReply(body, "CAreaData::ParseReply", [this](const Json::Value& root) {
        if (!root.isObject()) return false;
        const Json::Value& data = root["data"];
        // An object without "data" or "infoData" is a valid reply with no areas: TRUE, and nothing
        // is added.
        if (!data.isObject()) return true;
        const Json::Value& areas = data["infoData"];
        if (!areas.isArray()) return true;
        // A missing or non-numeric coordinate becomes 0 and the point is kept.
        auto number = [](const Json::Value& v) { return v.isNumeric() ? v.asDouble() : 0.0; };
        for (const Json::Value& area : areas) {
            if (!area.isObject() || !area["geometrys"].isArray()) continue;
            for (const Json::Value& geometry : area["geometrys"]) {
                if (!geometry.isObject() || !geometry["points"].isArray() || !geometry["geometryType"].isNumeric())
                    continue;
                // Numbers of any size: one outside the known types is no shape.
                const double kind = geometry["geometryType"].asDouble();
                // The range is tested before the cast, as converting a double that int cannot hold
                // is undefined. 4.7 gives 4, while 6 or 1e300 gives 0 and is skipped.
                const int type = kind >= 3 && kind < 6 ? static_cast<int>(kind) : 0;
                const Json::Value& points = geometry["points"];
                // Types 3 and 4 are stored alike: one geometry makes one shape, its points in
                // reply order.
                if (type == 3 || type == 4) {
                    std::vector<AreaPoint> shape;
                    for (const Json::Value& p : points) {
                        if (p.isObject()) shape.push_back({number(p["longitude"]), number(p["latitude"])});
                    }
                    m_listAreaShapes.push_back(std::move(shape));
                } else if (type == 5) {
                    // Here each point is a circle of its own, so one geometry can add several.
                    for (const Json::Value& p : points) {
                        if (!p.isObject()) continue;
                        const double r = p["radius"].isNumeric() ? p["radius"].asDouble() : 0.0;
                        // Clamped before the cast for the same reason: 12.9 gives 12, 1e12 gives
                        // INT_MAX.
                        const int radius = static_cast<int>(std::clamp(r, double(INT_MIN), double(INT_MAX)));
                        m_listAreaCircles.push_back({radius, number(p["longitude"]), number(p["latitude"])});
                    }
                }
            }
        }
        return true;
    });
}

bool CAreaData::Download(const std::string& base, const std::string& code, const std::string& version,
                         const std::string& user, const std::string& password, const std::string& token) {
    if (code.empty() || version.empty() || base.empty()) return false;
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    CHttpClient http;
    http.SetConnectTimeout(10000);
    http.SetTotalTimeout(60000);
    http.AddHeaders(RequestHeaders(token));
    HttpReply reply;
    // The address holds the password: it is never logged.
    if (!http.Get(RequestUrl(base, code, version, Timestamp(local), user, password), reply)) {
        CLog::LogFormat(0, "CMainFrame::DownloadAreaData request failed: %s", reply.errorText.c_str());
        return false;
    }
    if (reply.status < 200 || reply.status > 299) {
        CLog::LogFormat(0, "CMainFrame::DownloadAreaData status %ld", reply.status);
        return false;
    }
    std::string body;
    std::istringstream lines(reply.body);
    // Line breaks are dropped, so "ab\r\ncd" becomes "abcd"; the minimum length in ParseReply
    // applies to this joined text.
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        body += line;
    }
    return ParseReply(body);
}

bool CAreaData::DownloadGlobalEye(const std::string& url, const std::string& path) {
    if (url.empty()) return false;
    CHttpClient http;
    http.SetConnectTimeout(10000);
    http.SetTotalTimeout(120000);
    http.AddHeaders("Accept: */*\r\nUser-Agent: Mozilla/4.0(compatilble; MSIE 5.00; Windows 98)\r\n");
    HttpReply reply;
    // Into a file of its own first: only a whole reply of status 200 replaces the file.
    const std::string part = path + ".download";
    std::error_code ec;
    if (!http.DownloadFile(url, part, reply) || reply.status != 200) {
        CLog::LogFormat(0, "CMainFrame::WebDownloadToFile failed: %ld %s", reply.status, reply.errorText.c_str());
        // Removes whatever part arrived; the file at the final path is untouched.
        std::filesystem::remove(paths::ToFsPath(part), ec);
        return false;
    }
    // It holds the channels' account passwords: readable by the owner only.
    std::filesystem::permissions(paths::ToFsPath(part), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    // Comes after the permission change, so the final name is not given to a file whose rights are
    // still to be set.
    std::filesystem::rename(paths::ToFsPath(part), paths::ToFsPath(path), ec);
    return !ec;
}
