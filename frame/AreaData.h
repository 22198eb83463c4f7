#pragma once
// The user's drawn areas from the platform's web service: the request (signed with
// the company code and a time stamp), the reply's JSON read into circles and
// outlines, and the download of the Global Eye channel file. The downloads run on
// workers; the lists are built there and handed to the interface thread whole.
#include <ctime>
#include <string>
#include <vector>

struct AreaCircle {
    int radius = 0;
    double longitude = 0;
    double latitude = 0;
};

struct AreaPoint {
    double longitude = 0;
    double latitude = 0;
};

class CAreaData {
public:
    static constexpr const char* kAreaFailText = "下载区域数据失败或未绘制区域!";
    static constexpr const char* kGlobalEyeFailText = "下载全球眼配置文件失败!";
    static constexpr const char* kCaption = "下载";

    // "YYYYMMDDhhmmss", each part zero-padded.
    static std::string Timestamp(const std::tm& local);
    // Upper-case hexadecimal MD5 of the code followed by the time stamp.
    static std::string Signature(const std::string& code, const std::string& timestamp);
    // The request: the base address followed by the query, every value
    // percent-encoded so that no value can add a parameter.
    static std::string RequestUrl(const std::string& base, const std::string& code, const std::string& version,
                                  const std::string& timestamp, const std::string& user, const std::string& password);
    // The request headers (the client token comes from the settings).
    static std::string RequestHeaders(const std::string& token);
    // Reads a reply body; FALSE for a body of 50 bytes or less or one that is not
    // JSON. Geometries of type 3 and 4 become outlines, type 5 circles.
    bool ParseReply(const std::string& body);

    std::vector<AreaCircle> m_listAreaCircles;
    std::vector<std::vector<AreaPoint>> m_listAreaShapes;

    // Fetches the area data (on a worker); FALSE on any failure.
    bool Download(const std::string& base, const std::string& code, const std::string& version,
                  const std::string& user, const std::string& password, const std::string& token);
    // Downloads "GlobalEye.xml": status 200 only, the file replaced only when whole.
    static bool DownloadGlobalEye(const std::string& url, const std::string& path);
};
