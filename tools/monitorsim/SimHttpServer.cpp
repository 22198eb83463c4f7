/*
 * Serves several small HTTP services from one background thread. Start opens the listener and
 * launches the thread, which accepts connections and handles them one after another until Stop.
 * For each connection Serve reads a whole request, Route picks the answer by method and path, and
 * the connection is closed after the reply. Vehicles and page logins are read from the simulator
 * on each request, while the area service is filled once in the constructor. Setters may be called
 * from other threads meanwhile, so the archive date is guarded by a mutex and the switches are
 * atomic.
 */
#include "SimHttpServer.h"

#include "AreaService.h"

#include "DemoCity.h"
#include "GbkText.h"
#include "MonitorSim.h"
#include "SimPlatformPages.h"
#include "SimGisData.h"

#include <minizip/zip.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// The position of a character is the six-bit value it stands for, so the order must not change.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns each three bytes into four characters and pads the last group with '='. The ten bytes of
// "121.478200" make three full groups and one byte left over, so 16 characters ending in "==".
std::string Base64(const std::string& in) {
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // The casts keep bytes from 0x80 up from being sign-extended, which would spill ones into
        // the neighbouring bits.
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        for (int k = 3; k >= 0; --k) out += kAlphabet[(v >> (6 * k)) & 63];
    }
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        // With two bytes left the third character carries data, and with one byte left it is
        // padding.
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Reads a comma-separated list of numbers from a query. The key is looked for with its leading
// '&', so it has to follow another parameter; otherwise the list is empty. The values are not
// percent-decoded.
std::vector<double> Numbers(const std::string& query, const std::string& key) {
    std::vector<double> out;
    std::size_t p = query.find("&" + key + "=");
    if (p == std::string::npos) return out;
    p += key.size() + 2;
    std::size_t end = query.find('&', p);
    std::istringstream list(query.substr(p, end == std::string::npos ? std::string::npos : end - p));
    // An item that is not a number becomes 0 instead of being dropped, so later items keep their
    // positions and still pair up with the other list.
    for (std::string n; std::getline(list, n, ',');) out.push_back(std::atof(n.c_str()));
    return out;
}

std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie within the text. A '%' without two hex digits after it is copied as
        // it stands.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// The text of a query parameter, decoded; empty when absent.
std::string Param(const std::string& target, const std::string& key) {
    const std::size_t q = target.find('?');
    if (q == std::string::npos) return {};
    // The added '&' lets the first parameter match the same pattern as the others, and it keeps a
    // key from matching the tail of a longer one.
    const std::string query = "&" + target.substr(q + 1);
    std::size_t p = query.find("&" + key + "=");
    if (p == std::string::npos) return {};
    p += key.size() + 2;
    const std::size_t end = query.find('&', p);
    // The value is cut out before it is decoded, so an encoded '&' (%26) inside it does not end it
    // early.
    return PercentDecoded(query.substr(p, end == std::string::npos ? std::string::npos : end - p));
}

// "lng,lat" read from the front of a text.
bool ReadLngLat(const std::string& text, double& lng, double& lat) {
    // strtod leaves end where the number stopped. From "121.4737,31.2304</x>" the two numbers are
    // taken and the rest is ignored. On failure the outputs may already have been overwritten, so
    // callers use them only after true.
    char* end = nullptr;
    lng = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != ',') return false;
    const char* second = end + 1;
    lat = std::strtod(second, &end);
    return end != second;
}

// Conversion to UTF-8 comes before escaping because the second byte of a GBK character can equal a
// backslash. Escaping the GBK bytes would break such characters.
std::string JsonText(const std::string& gbkText) {
    std::string out;
    for (char c : gbk::ToUtf8(gbkText)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A map page's offset, small and constant, so a test can tell converted from raw.
constexpr double kOffsetLat = -0.002, kOffsetLng = 0.0045;

}  // namespace

// A std::thread that is still joinable when destroyed ends the program, so the thread is joined
// here. Stop also copes with a server that was never started.
CSimHttpServer::~CSimHttpServer() { Stop(); }

// No thread is created when the port cannot be opened. A running server needs Stop before another
// Start, because assigning to a joinable thread ends the program.
BOOL CSimHttpServer::Start(WORD port) {
    if (!m_listener.Listen(port)) return FALSE;
    // Cleared before the thread starts, or a restart after Stop would leave the loop at once.
    m_bStop = false;
    m_thread = std::thread([this] { AcceptLoop(); });
    return TRUE;
}

// The listener is closed only after the join, since the thread uses it until then. The call waits
// for a request in progress to finish.
void CSimHttpServer::Stop() {
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
    m_listener.Close();
}

void CSimHttpServer::SetArchiveDate(const std::string& date) {
    // The serving thread copies this string while it answers the time-stamp list.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strArchiveDate = date;
}

void CSimHttpServer::AcceptLoop() {
    while (!m_bStop) {
        // The bounded wait brings the loop back to the stop flag even when no client connects.
        std::unique_ptr<CTcpConnection> c = m_listener.Accept(100);
        if (c) Serve(*c);
    }
}

// Reads one request, answers it and returns. If the client stops sending before the request is
// complete, nothing is sent back.
void CSimHttpServer::Serve(CTcpConnection& c) {
    std::string data;
    char buffer[4096];
    std::size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        int n = c.Read(buffer, sizeof buffer, 5000);
        // The size is tested before the new bytes are added, so the header can exceed the limit by
        // one buffer at most.
        if (n <= 0 || data.size() > 65536) return;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    std::istringstream head(data.substr(0, headerEnd));
    std::string method, target;
    head >> method >> target;
    // A client may send the absolute form ("POST http://host:port/path HTTP/1.0"), as
    // the backup tool does.
    if (target.rfind("http://", 0) == 0) {
        const std::size_t slash = target.find('/', 7);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    std::size_t contentLength = 0;
    // The first line read here is only the rest of the request line. Each line keeps its trailing
    // carriage return, at which atol stops.
    for (std::string line; std::getline(head, line);) {
        if (line.size() > 15 && (line.compare(0, 15, "Content-Length:") == 0 || line.compare(0, 15, "content-length:") == 0))
            contentLength = static_cast<std::size_t>(std::atol(line.c_str() + 15));
    }
    // The reads for the header may already have taken in part or all of the body, so those bytes
    // are kept and only the remainder is read.
    std::string body = data.substr(headerEnd + 4);
    while (body.size() < contentLength) {
        int n = c.Read(buffer, sizeof buffer, 5000);
        if (n <= 0) return;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    // Defaults for the routes that set neither value.
    int status = 200;
    std::string type = "text/plain";
    std::string reply = Route(method, target, body, status, type);
    std::string out = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                      "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(reply.size()) +
                      "\r\nConnection: close\r\n\r\n" + reply;
    c.WriteAll(out, 5000);
    // Ending the send side tells the client that the reply is complete. The short read then gives
    // it time to close first, because closing a socket with unread input can reset the connection
    // and lose the end of the reply.
    c.ShutdownSend();
    c.Read(buffer, sizeof buffer, 200);
}

CSimHttpServer::CSimHttpServer(const CMonitorSim& sim) : m_sim(sim), m_pAreas(std::make_unique<CAreaService>()) {
    // Pandrel's and Corvath's service: every user of the simulator acts for one
    // company that runs the whole fleet, each vehicle in its class.
    m_pAreas->AddCompany("1", "演示车队");
    // The callback keeps a reference to the simulator, as does m_sim, so the simulator has to
    // outlive this server.
    m_pAreas->SetRequestLog([&sim](const std::string& line) { sim.LogLine(line); });
    // Users and vehicles are copied into the service once, tied together by the company key "1".
    // Later changes to the configuration or fleet do not reach it.
    for (const auto& [name, user] : sim.Config().users) m_pAreas->AddUser(name, user.password, {"1"});
    for (const SimVehicle& v : sim.Fleet().Vehicles())
        m_pAreas->AddVehicle("1", CAreaService::Vehicle{v.plate, v.id, {v.className}});
}

// The first matching route wins, so the order of the tests matters where one path is the start of
// another. A route that fails sets status itself; otherwise the caller's default stands.
std::string CSimHttpServer::Route(const std::string& method, const std::string& target, const std::string& body,
                                  int& status, std::string& type) {
    const auto& vehicles = m_sim.Fleet().Vehicles();
    if (method == "POST" && target == "/AreaRuleService") {
        type = "text/xml; charset=GBK";
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pAreas->Handle(body);
    }
    {
        std::vector<std::pair<std::string, std::string>> users;
        for (const auto& [name, user] : m_sim.Config().users) users.emplace_back(name, user.password);
        // Without configured users a single default login keeps the pages reachable.
        if (users.empty()) users.emplace_back("admin", "admin");
        std::string page;
        // True covers every path under /platform/, including unknown pages, so none of those reach
        // the routes below.
        if (m_pages.Route(method, target, body, vehicles, users, status, type, page)) return page;
    }
    if (method == "POST" && target == "/status") {
        // Pairs in the service's own spacing; text between them is allowed.
        type = "application/json; charset=utf-8";
        std::string reply = "{\"result\":\"ok\",\"data\":{";
        for (std::size_t i = 0; i < vehicles.size(); ++i) {
            if (i) reply += ", ";
            // The digit is the vehicle's position modulo 5, so vehicle 7 gets "2" and the values
            // stay the same between requests.
            reply += "\"" + vehicles[i].id + "\" : \"" + std::to_string(i % 5) + "\"";
        }
        return reply + "}}";
    }
    if (method == "GET" && target.rfind("/ag/coord/convert?", 0) == 0) {
        type = "application/json";
        std::vector<double> x = Numbers(target, "x"), y = Numbers(target, "y");
        std::string reply = "[";
        // The shorter list sets the number of entries: three x and two y values give two.
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
            char lng[32], lat[32];
            // With x=121.4737 and y=31.2304 the texts are "121.478200" and "31.228400", which are
            // then Base64-encoded.
            std::snprintf(lng, sizeof lng, "%.6f", x[i] + kOffsetLng);
            std::snprintf(lat, sizeof lat, "%.6f", y[i] + kOffsetLat);
            if (i) reply += ",";
            reply += "{\"error\":0,\"x\":\"" + Base64(lng) + "\",\"y\":\"" + Base64(lat) + "\"}";
        }
        return reply + "]";
    }
    if (method == "GET" && (target == "/deviation" || target.rfind("/deviation?", 0) == 0)) {
        // The vehicles off their route: every third vehicle, flat objects of eight
        // quoted values (company:class, driver, phone, speed, start, state, seconds, ID).
        type = "application/json; charset=utf-8";
        // Taken once, so all entries carry the same date. Its first eight characters form the
        // start of each start time.
        const std::string now = m_sim.Fleet().Now();
        std::string reply = "[";
        int n = 0;
        for (std::size_t i = 0; i < vehicles.size(); i += 3) {
            const SimVehicle& v = vehicles[i];
            // Durations grow with the position: 60 seconds for vehicle 0, 351 for vehicle 3 and
            // 642 for vehicle 6.
            const int seconds = 60 + static_cast<int>(i) * 97;
            if (n++) reply += ",";
            reply += "{\"company\":\"" + JsonText(v.company + ":" + v.className) + "\",\"driver\":\"" +
                     JsonText("驾驶员" + std::to_string(i + 1)) + "\",\"phone\":\"1380000" +
                     std::to_string(1000 + i) + "\",\"speed\":\"" + std::to_string(v.speed) + "\",\"start\":\"" +
                     now.substr(0, 8) + "080000\",\"state\":\"" + JsonText(CSimFleet::StateText(v)) +
                     "\",\"duration\":\"" + std::to_string(seconds) + "\",\"vehicle\":\"" + v.id + "\"}";
        }
        return reply + "]";
    }
    if (method == "GET" && target.rfind("/v3/geocode/regeo?", 0) == 0) {
        // The reverse geocoding of the demo city: the nearest street and crossing.
        type = "application/json; charset=utf-8";
        double lng = 0, lat = 0;
        std::string road, first, second;
        // A missing or malformed location, or a point Describe rejects, is reported inside the
        // JSON while the HTTP status stays 200. Describe runs only once both coordinates have been
        // read.
        if (!ReadLngLat(Param(target, "location"), lng, lat) || !CDemoCity::Describe(lng, lat, road, first, second))
            return "{\"status\":\"0\",\"info\":\"INVALID_PARAMS\"}";
        return "{\"status\":\"1\",\"regeocode\":{\"formatted_address\":\"" + JsonText("上海市" + road) +
               "\",\"addressComponent\":{\"province\":\"" + JsonText("上海市") + "\",\"city\":\"\"},"
               "\"roads\":[{\"name\":\"" + JsonText(road) + "\"}],\"roadinters\":[{\"first_name\":\"" +
               JsonText(first) + "\",\"second_name\":\"" + JsonText(second) + "\"}]}}";
    }
    if (method == "GET" && target.rfind("/sisserver?", 0) == 0) {
        // The platform's place search for the demo city: the request document holds
        // "lng,lat" right after its opening element.
        type = "text/xml; charset=GB2312";
        const std::string xml = Param(target, "spatialXml");
        const std::string open = "<spatial_request method=\"searchPoint\">";
        // The opening element must match exactly, quotes included, but text in front of it is
        // skipped.
        const std::size_t at = xml.find(open);
        double lng = 0, lat = 0;
        std::string road, first, second;
        if (Param(target, "config") != "SPAS" || at == std::string::npos ||
            !ReadLngLat(xml.substr(at + open.size()), lng, lat) || !CDemoCity::Describe(lng, lat, road, first, second)) {
            status = 400;
            return "bad request";
        }
        // The names go in unconverted, unlike in the JSON routes, because this document declares a
        // GB encoding and not UTF-8. Both distances are fixed.
        return "<?xml version=\"1.0\" encoding=\"GB2312\"?><spatial_response type=\"SpatialBean\">"
               "<Province code=\"310000\"><name>上海市</name></Province>"
               "<City code=\"310100\"><name>上海市</name><CityCode>021</CityCode></City>"
               "<roadList><Road><name>" + road + "</name><distance>20</distance></Road></roadList>"
               "<crossPoiList><Cross><name>" + first + "--" + second + "</name><distance>120</distance></Cross>"
               "</crossPoiList></spatial_response>";
    }
    if (method == "GET" && target == "/GlobalEye.xml") {
        type = "text/xml";
        return CSimGisData::GlobalEyeXml(vehicles);
    }
    if (method == "GET" && target.rfind("/area?", 0) == 0) {
        // The drawn areas, for a request signed with its code and time stamp.
        type = "application/json; charset=utf-8";
        // The signature is checked against the decoded parameters, so the caller signs the plain
        // code and not its percent-encoded form.
        if (Param(target, "action") != "geoInfo" ||
            !CSimGisData::AreaRequestSigned(Param(target, "code"), Param(target, "timestamp"), Param(target, "signature"))) {
            status = 403;
            return "{}";
        }
        return CSimGisData::AreaJson();
    }
    if (method == "GET" && target.rfind("/gis/zip/", 0) == 0) {
        // Counted before the switch is tested, so requests answered with 404 are included.
        ++m_nArchiveRequests;
        if (m_bArchiveMissing) {
            status = 404;
            return "missing";
        }
        type = "application/zip";
        // The archive is made afresh for each request, and its content does not depend on the file
        // name asked for.
        return MakeArchive();
    }
    // Has to come after the /gis/zip/ route, whose paths also begin with this prefix.
    if (method == "GET" && target.rfind("/gis/", 0) == 0) {
        const std::string user = target.substr(5);
        std::string date;
        {
            // The date is copied so that the lock is released before the reply is put together.
            std::lock_guard<std::mutex> lock(m_mutex);
            date = m_strArchiveDate;
        }
        type = "text/xml";
        // The length is only a marker, not the real size of the archive. The address uses the port
        // actually in use, so the client comes back to this server.
        return "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<geoInfo><geoInfoFileNameList><geoInfoFileName>"
               "<zipFileLens>" + std::string(m_bNoArchive ? "0" : "1024") + "</zipFileLens>"
               "<geoInfoZipFileName>" + user + ".zip</geoInfoZipFileName>"
               "<geoInfoFileName>busline</geoInfoFileName>"
               "<zipUrl>http://127.0.0.1:" + std::to_string(GetPort()) + "/gis/zip/" + user + ".zip</zipUrl>"
               "<zipCreateDate>" + date + "</zipCreateDate>"
               "</geoInfoFileName></geoInfoFileNameList></geoInfo>\n";
    }
    status = 404;
    return "not found";
}

// Writes the archive to a temporary file through minizip and reads it back into memory. The result
// is empty if the file cannot be created or read.
std::string CSimHttpServer::MakeArchive() {
    // The counter separates archives made in the same process, even by several threads, and the
    // random number separates processes.
    static std::atomic<int> serial {0};
    const std::string name = (std::filesystem::temp_directory_path() /
                              ("monitorsim-" + std::to_string(std::random_device()()) + "-" + std::to_string(++serial) + ".zip"))
                                 .string();
    // Points into name, which therefore has to stay unchanged until the file is removed.
    const char* path = name.c_str();
    zipFile zf = zipOpen(path, APPEND_STATUS_CREATE);
    std::string out;
    if (zf) {
        const std::string text = "1路,起点站,终点站\r\n2路,人民广场,火车站\r\n";
        zip_fileinfo info {};
        if (zipOpenNewFileInZip(zf, "busline.txt", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) == ZIP_OK) {
            zipWriteInFileInZip(zf, text.data(), static_cast<unsigned>(text.size()));
            zipCloseFileInZip(zf);
        }
        // The geographic-information document under the name the list gives.
        const std::string xml = CSimGisData::GeoInfoXml();
        if (zipOpenNewFileInZip(zf, "busline", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) == ZIP_OK) {
            zipWriteInFileInZip(zf, xml.data(), static_cast<unsigned>(xml.size()));
            zipCloseFileInZip(zf);
        }
        // Closing writes the zip directory at the end of the file, so reading the file any earlier
        // would give an incomplete archive.
        zipClose(zf, nullptr);
        FILE* f = std::fopen(path, "rb");
        if (f) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
            std::fclose(f);
        }
    }
    // Reached on each path, so no temporary file is left when a step above has failed.
    std::remove(path);
    return out;
}
