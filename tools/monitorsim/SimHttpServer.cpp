#include "SimHttpServer.h"

#include "MonitorSim.h"

#include <minizip/zip.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& in) {
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        for (int k = 3; k >= 0; --k) out += kAlphabet[(v >> (6 * k)) & 63];
    }
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<double> Numbers(const std::string& query, const std::string& key) {
    std::vector<double> out;
    std::size_t p = query.find("&" + key + "=");
    if (p == std::string::npos) return out;
    p += key.size() + 2;
    std::size_t end = query.find('&', p);
    std::istringstream list(query.substr(p, end == std::string::npos ? std::string::npos : end - p));
    for (std::string n; std::getline(list, n, ',');) out.push_back(std::atof(n.c_str()));
    return out;
}

// A map page's offset, small and constant, so a test can tell converted from raw.
constexpr double kOffsetLat = -0.002, kOffsetLng = 0.0045;

}  // namespace

CSimHttpServer::~CSimHttpServer() { Stop(); }

BOOL CSimHttpServer::Start(WORD port) {
    if (!m_listener.Listen(port)) return FALSE;
    m_bStop = false;
    m_thread = std::thread([this] { AcceptLoop(); });
    return TRUE;
}

void CSimHttpServer::Stop() {
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
    m_listener.Close();
}

void CSimHttpServer::SetArchiveDate(const std::string& date) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strArchiveDate = date;
}

void CSimHttpServer::AcceptLoop() {
    while (!m_bStop) {
        std::unique_ptr<CTcpConnection> c = m_listener.Accept(100);
        if (c) Serve(*c);
    }
}

void CSimHttpServer::Serve(CTcpConnection& c) {
    std::string data;
    char buffer[4096];
    std::size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        int n = c.Read(buffer, sizeof buffer, 5000);
        if (n <= 0 || data.size() > 65536) return;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    std::istringstream head(data.substr(0, headerEnd));
    std::string method, target;
    head >> method >> target;
    std::size_t contentLength = 0;
    for (std::string line; std::getline(head, line);) {
        if (line.size() > 15 && (line.compare(0, 15, "Content-Length:") == 0 || line.compare(0, 15, "content-length:") == 0))
            contentLength = static_cast<std::size_t>(std::atol(line.c_str() + 15));
    }
    std::string body = data.substr(headerEnd + 4);
    while (body.size() < contentLength) {
        int n = c.Read(buffer, sizeof buffer, 5000);
        if (n <= 0) return;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 200;
    std::string type = "text/plain";
    std::string reply = Route(method, target, body, status, type);
    std::string out = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                      "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(reply.size()) +
                      "\r\nConnection: close\r\n\r\n" + reply;
    c.WriteAll(out, 5000);
    c.ShutdownSend();
    c.Read(buffer, sizeof buffer, 200);
}

std::string CSimHttpServer::Route(const std::string& method, const std::string& target, const std::string&,
                                  int& status, std::string& type) {
    const auto& vehicles = m_sim.Fleet().Vehicles();
    if (method == "POST" && target == "/status") {
        // Pairs in the service's own spacing; text between them is allowed.
        type = "application/json; charset=utf-8";
        std::string reply = "{\"result\":\"ok\",\"data\":{";
        for (std::size_t i = 0; i < vehicles.size(); ++i) {
            if (i) reply += ", ";
            reply += "\"" + vehicles[i].id + "\" : \"" + std::to_string(i % 5) + "\"";
        }
        return reply + "}}";
    }
    if (method == "GET" && target.rfind("/ag/coord/convert?", 0) == 0) {
        type = "application/json";
        std::vector<double> x = Numbers(target, "x"), y = Numbers(target, "y");
        std::string reply = "[";
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
            char lng[32], lat[32];
            std::snprintf(lng, sizeof lng, "%.6f", x[i] + kOffsetLng);
            std::snprintf(lat, sizeof lat, "%.6f", y[i] + kOffsetLat);
            if (i) reply += ",";
            reply += "{\"error\":0,\"x\":\"" + Base64(lng) + "\",\"y\":\"" + Base64(lat) + "\"}";
        }
        return reply + "]";
    }
    if (method == "GET" && target.rfind("/gis/zip/", 0) == 0) {
        ++m_nArchiveRequests;
        if (m_bArchiveMissing) {
            status = 404;
            return "missing";
        }
        type = "application/zip";
        return MakeArchive();
    }
    if (method == "GET" && target.rfind("/gis/", 0) == 0) {
        const std::string user = target.substr(5);
        std::string date;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            date = m_strArchiveDate;
        }
        type = "text/xml";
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

std::string CSimHttpServer::MakeArchive() {
    static std::atomic<int> serial {0};
    const std::string name = (std::filesystem::temp_directory_path() /
                              ("monitorsim-" + std::to_string(std::random_device()()) + "-" + std::to_string(++serial) + ".zip"))
                                 .string();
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
        zipClose(zf, nullptr);
        FILE* f = std::fopen(path, "rb");
        if (f) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
            std::fclose(f);
        }
    }
    std::remove(path);
    return out;
}
