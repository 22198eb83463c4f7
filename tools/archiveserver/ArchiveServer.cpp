/*
 * Answers HTTP GET requests on the local machine from bytes in memory or from a folder, and can
 * spoil chosen answers on purpose. Start opens the listener and one thread, on which Run accepts
 * connections and Serve handles them one after another, one request each. The setters may be
 * called while the thread runs: they and Serve share the files, faults and recorded requests under
 * m_lock. Serve copies what it needs under that lock and does its network writes after releasing
 * it, so a slow client does not block the setters.
 */
#include "ArchiveServer.h"

#include "GbkText.h"
#include "Paths.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Limit passed to each single read or write of a connection, not to the request as a whole.
constexpr DWORD kWaitMs = 5000;

const char* Reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Builds the date form HTTP headers use, in UTC: 0 gives "Thu, 01 Jan 1970 00:00:00 GMT". The
// names come from fixed tables, so the locale has no influence.
std::string HttpDate(std::time_t t) {
    using namespace std::chrono;
    const sys_seconds s{seconds{t}};
    const sys_days d = floor<days>(s);
    const year_month_day ymd{d};
    const hh_mm_ss<seconds> hms{s - d};
    static const char* wd[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* mn[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return StrFormat("%s, %02u %s %d %02ld:%02ld:%02ld GMT", wd[weekday{d}.c_encoding()], static_cast<unsigned>(ymd.day()),
                     mn[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                     static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                     static_cast<long>(hms.seconds().count()));
}

}  // namespace

// Restarts the server if it is already running. With port 0 the system picks a free port, so the
// real number is read back from the listener. m_stop must be cleared before the thread starts, or
// Run would end at once.
bool CArchiveServer::Start(unsigned short port) {
    Stop();
    if (!m_listener.Listen(port)) return false;
    m_port = m_listener.GetPort();
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

// The thread is joined before the listener closes, because Run may still be inside Accept. Run
// looks at m_stop after each Accept wait of 100 ms, so an idle server stops quickly, while a
// request in progress is finished first. Does no harm when nothing was started.
void CArchiveServer::Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    m_listener.Close();
    m_port = 0;
}

std::string CArchiveServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void CArchiveServer::AddFile(const std::string& path, const std::string& bytes, std::time_t modified) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_files[path] = File{bytes, modified};
}

void CArchiveServer::SetRootFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_strRoot = folder;
}

// Stays in force for all later requests of the path, unlike the counted faults. It shares one
// Fault entry with them, so a path can first fail and then redirect.
void CArchiveServer::AddRedirect(const std::string& path, const std::string& location, int status) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults[path].location = location;
    m_faults[path].redirectStatus = status;
}

void CArchiveServer::FailNext(const std::string& path, int count, int status) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults[path].failCount = count;
    m_faults[path].failStatus = status;
}

void CArchiveServer::CutNext(const std::string& path, int count, std::size_t afterBytes) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults[path].cutCount = count;
    m_faults[path].cutAfter = afterBytes;
}

void CArchiveServer::OmitLength(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults[path].omitLength = true;
}

std::vector<std::string> CArchiveServer::GetRequests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

int CArchiveServer::CountRequests(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_lock);
    int n = 0;
    for (const std::string& r : m_requests)
        if (r.starts_with("GET " + path + " ")) ++n;
    return n;
}

void CArchiveServer::Run() {
    while (!m_stop) {
        std::unique_ptr<CTcpConnection> connection = m_listener.Accept(100);
        if (connection) Serve(*connection);
    }
}

void CArchiveServer::Serve(CTcpConnection& connection) {
    std::string head;
    char buffer[4096];
    // The head may arrive in pieces, so reading goes on until the blank line. A head above 64 KB,
    // a timeout or a closed connection ends the request without an answer or a record.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > 64 * 1024) return;
        const int n = connection.Read(buffer, sizeof(buffer), kWaitMs);
        if (n <= 0) return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    head.resize(head.find("\r\n\r\n") + 4);
    const std::size_t sp1 = head.find(' ');
    const std::size_t sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos || head.compare(0, sp1, "GET") != 0) {
        connection.WriteAll("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", kWaitMs);
        return;
    }
    std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    // Through an HTTP proxy the target is the whole URL.
    if (target.starts_with("http://")) {
        const std::size_t slash = target.find('/', 7);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    // Called before m_lock is taken, so the callback may use methods that lock it.
    if (m_requestLog) m_requestLog("GET " + target);
    // "bytes=A-" or "bytes=A-B": from A to the end, or from A to B inclusive.
    long long rangeStart = -1, rangeEnd = -1;
    const std::string lower = gbk::ToLower(head);
    const std::size_t range = lower.find("\r\nrange: bytes=");
    if (range != std::string::npos) {
        char* end = nullptr;
        // 15 is the length of the searched text including its line break. The number is read from
        // head at an offset found in lower, so both must have the same length. "bytes=-500" gives
        // a negative start, which leads to the whole file with status 200.
        rangeStart = std::strtoll(head.c_str() + range + 15, &end, 10);
        if (end && *end == '-' && std::isdigit(static_cast<unsigned char>(end[1]))) rangeEnd = std::strtoll(end + 1, nullptr, 10);
    }

    Fault fault;
    File file;
    bool found = false;
    std::filesystem::path diskFile;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(head);
        auto f = m_faults.find(target);
        if (f != m_faults.end()) {
            // The copy is taken before the count goes down: after FailNext(path, 1) this request
            // still sees 1 and fails, the next sees 0. Cuts are not used up while failures or a
            // redirect answer instead.
            fault = f->second;
            if (f->second.failCount > 0) --f->second.failCount;
            else if (f->second.redirectStatus == 0 && f->second.cutCount > 0) --f->second.cutCount;
        }
        // Memory wins over the disk. diskFile stays empty for a file from memory, which is how the
        // code below tells the two sources apart.
        auto it = m_files.find(target);
        if (it != m_files.end()) {
            file = it->second;
            found = true;
        } else if (!m_strRoot.empty() && target.find("..") == std::string::npos) {
            diskFile = paths::ToFsPath(m_strRoot + target);
            std::error_code ec;
            if (std::filesystem::is_regular_file(diskFile, ec)) {
                found = true;
                file.modified = std::chrono::system_clock::to_time_t(
                    std::chrono::file_clock::to_sys(std::filesystem::last_write_time(diskFile, ec)));
            }
        }
    }
    auto simple = [&](int status, const std::string& extra) {
        connection.WriteAll("HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n" + extra +
                                "Content-Length: 0\r\nConnection: close\r\n\r\n",
                            kWaitMs);
    };
    // Faults come before the 404, so a path can fail or redirect without any file behind it.
    if (fault.failCount > 0) return simple(fault.failStatus, "");
    if (fault.redirectStatus != 0) return simple(fault.redirectStatus, "Location: " + fault.location + "\r\n");
    if (!found) return simple(404, "");

    std::uintmax_t size = file.bytes.size();
    std::ifstream in;
    if (!diskFile.empty()) {
        in.open(diskFile, std::ios::binary);
        std::error_code ec;
        size = std::filesystem::file_size(diskFile, ec);
    }
    int status = 200;
    std::uintmax_t from = 0;
    std::string extra;
    if (rangeStart >= 0) {
        // An empty file has no valid start, so every range on it ends here and a 206 always has at
        // least one byte.
        if (static_cast<std::uintmax_t>(rangeStart) >= size) {
            return simple(416, StrFormat("Content-Range: bytes */%ju\r\n", size));
        }
        status = 206;
        from = static_cast<std::uintmax_t>(rangeStart);
    }
    std::uintmax_t last = size == 0 ? 0 : size - 1;
    // An end past the file is clipped and one before the start is ignored. With 1000 bytes,
    // "200-299" gives 100 bytes, and "900-5000" gives 900 to 999, also 100.
    if (status == 206 && rangeEnd >= rangeStart && static_cast<std::uintmax_t>(rangeEnd) < last)
        last = static_cast<std::uintmax_t>(rangeEnd);
    if (status == 206) extra = StrFormat("Content-Range: bytes %ju-%ju/%ju\r\n", from, last, size);
    const std::uintmax_t length = status == 206 ? last - from + 1 : size - from;
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n" + extra;
    if (!fault.omitLength) response += StrFormat("Content-Length: %ju\r\n", length);
    if (file.modified != 0) response += "Last-Modified: " + HttpDate(file.modified) + "\r\n";
    response += "Content-Type: application/zip\r\nConnection: close\r\n\r\n";
    if (!connection.WriteAll(response, kWaitMs)) return;
    std::uintmax_t toSend = length;
    // Cut only after the header has stated the full length, so the client can notice the loss:
    // length 1000 with a cut after 300 announces 1000 and sends 300. In a range the cut counts
    // from the start of the range.
    if (fault.cutCount > 0) toSend = std::min<std::uintmax_t>(toSend, fault.cutAfter);
    if (diskFile.empty()) {
        connection.WriteAll(std::string_view(file.bytes).substr(from, toSend), kWaitMs);
        return;
    }
    in.seekg(static_cast<std::streamoff>(from));
    std::vector<char> chunk(256 * 1024);
    while (toSend > 0 && in) {
        // Never reads past the requested range; if the file has become shorter meanwhile, the loop
        // ends with fewer bytes than announced.
        in.read(chunk.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(chunk.size(), toSend)));
        const std::streamsize n = in.gcount();
        if (n <= 0 || !connection.WriteAll(std::string_view(chunk.data(), static_cast<std::size_t>(n)), kWaitMs)) return;
        toSend -= static_cast<std::uintmax_t>(n);
    }
}
