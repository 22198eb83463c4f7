/*
 * Plays a video server on two ports: one speaks the framed video protocol, the other serves a
 * recording over HTTP. Connections run on threads made by Spawn, and the first message of a video
 * connection makes it a command link, a player or a camera stream. Links get announcements and
 * delayed download replies whose URL leads to the HTTP side; the others get a clip's units in a
 * loop. m_mutex guards devices, links, threads and received commands, and network writes happen
 * outside it. Clips must be loaded before Start, because streams read them without the lock.
 */
#include "VideoSim.h"

#include "TcpConnection.h"
#include "VideoWire.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, which LoadClips turns into FALSE and
// ServeHttp into a 404.
std::string ReadWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
    // Starts with one empty line, so the result is never empty: "a\nb" gives two lines, and a text
    // ending in a newline gets an empty last one.
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

std::string UrlSafe(const std::string& text) {
    std::string out;
    // The unsigned char matters: isalnum is undefined for negative values, which bytes of
    // non-ASCII text could have. "cam 3:1" becomes "cam_3_1".
    for (unsigned char c : text) out += std::isalnum(c) || c == '-' ? static_cast<char>(c) : '_';
    return out;
}

// A read that failed well before its time was up met a closed or reset peer.
int TimedRead(CTcpConnection& c, char* buf, int size, DWORD ms, bool& dead) {
    const auto t0 = Clock::now();
    const int n = c.Read(buf, size, ms);
    // With ms at 100, an error after 5 ms marks the peer dead, while one after 100 ms is taken as
    // a plain timeout. A read of 0 bytes is the peer's orderly close.
    if (n == 0 || (n < 0 && Clock::now() - t0 < std::chrono::milliseconds(ms / 2))) dead = true;
    return n;
}

}  // namespace

// Held by shared_ptr, so a Broadcast working on its copy of the list can finish with a link whose
// own thread has already ended. The write mutex keeps messages from two threads from mixing on the
// wire.
struct CVideoSim::Conn {
    std::unique_ptr<CTcpConnection> tcp;
    std::mutex write;
    std::string user;
};

CVideoSim::CVideoSim() = default;

CVideoSim::~CVideoSim() { Stop(); }

// Cuts each file at its four-byte start codes 00 00 00 01; bytes before the first one are dropped.
// A file without any gives FALSE, and the clips read before it stay loaded.
BOOL CVideoSim::LoadClips(const std::vector<std::string>& files) {
    m_clips.clear();
    for (const std::string& f : files) {
        const std::string es = ReadWhole(f);
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i + 4 <= es.size(); ++i)
            if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 0 && es[i + 3] == 1) starts.push_back(i), i += 3;
        std::vector<Unit> units;
        for (std::size_t k = 0; k < starts.size(); ++k) {
            Unit u;
            u.bytes = es.substr(starts[k], (k + 1 < starts.size() ? starts[k + 1] : es.size()) - starts[k]);
            // Three-byte start codes do not split units, so one unit may hold several NAL units
            // and all of them are looked at. The low five bits are the NAL type: 0x65 gives 5, a
            // slice of a key picture, and 0x67 gives 7, a parameter set that is no picture.
            for (std::size_t i = 0; i + 3 < u.bytes.size(); ++i)
                if (u.bytes[i] == 0 && u.bytes[i + 1] == 0 && u.bytes[i + 2] == 1) {
                    const int type = u.bytes[i + 3] & 0x1F;
                    if (type == 1 || type == 5) u.picture = true;
                }
            units.push_back(std::move(u));
        }
        if (units.empty()) return FALSE;
        m_clips.push_back(std::move(units));
    }
    return !m_clips.empty();
}

void CVideoSim::AddDevice(const SimVideoDevice& device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.push_back(device);
}

// Sent once when a link logs in, so links already open do not learn of a change. With an empty
// user each link is told its own login name.
void CVideoSim::SetQuota(const std::string& user, const std::string& seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strQuotaUser = user;
    m_strQuotaTime = seconds;
}

// A non-empty value becomes the single reply to each download request; an empty one brings back
// the normal replies.
void CVideoSim::SetDownloadResult(const std::string& rst) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strDownloadResult = rst;
}

BOOL CVideoSim::Start(WORD port, WORD httpPort) {
    if (!m_listener.Listen(port) || !m_http.Listen(httpPort)) return FALSE;
    m_bStop = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    m_httpThread = std::thread([this] { HttpLoop(); });
    return TRUE;
}

void CVideoSim::Stop() {
    m_bStop = true;
    // The accepting threads end first, so that no new worker can be spawned after the list is
    // taken below.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    if (m_httpThread.joinable()) m_httpThread.join();
    std::list<Worker> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out under the lock but joined without it, because workers need m_mutex to finish,
        // as ServeLink does to remove its link.
        threads.swap(m_threads);
    }
    for (Worker& w : threads)
        if (w.thread.joinable()) w.thread.join();
    m_listener.Close();
    m_http.Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_links.clear();
}

void CVideoSim::Spawn(std::function<void()> fn) {
    // Shared by the thread and its list entry, so the flag outlives whichever goes first.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Finished connections are joined as new ones come, so the list stays short.
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (*it->done) {
            // Joining under m_mutex cannot deadlock: done is set after fn has returned, when the
            // thread has no more use for the lock.
            it->thread.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
    m_threads.push_back(Worker{std::thread([fn = std::move(fn), done] {
                                   fn();
                                   *done = true;
                               }),
                               done});
}

void CVideoSim::AcceptLoop() {
    while (!m_bStop) {
        std::unique_ptr<CTcpConnection> tcp = m_listener.Accept(100);
        if (!tcp) continue;
        tcp->SetNoDelay(TRUE);
        auto c = std::make_shared<Conn>();
        c->tcp = std::move(tcp);
        Spawn([this, c] { Serve(c); });
    }
}

bool CVideoSim::Send(Conn& c, char kind, const std::string& payload) {
    std::lock_guard<std::mutex> lock(c.write);
    return c.tcp->WriteAll(videowire::Pack(kind, payload), 2000) != FALSE;
}

// Gives the peer five seconds to send one whole message, whose kind picks the handler; an unknown
// kind or a framing error just ends the connection.
void CVideoSim::Serve(std::shared_ptr<Conn> c) {
    std::string buf;
    char tmp[4096];
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!m_bStop && Clock::now() < deadline) {
        bool dead = false;
        const int n = TimedRead(*c->tcp, tmp, sizeof tmp, 100, dead);
        if (dead) return;
        if (n > 0) buf.append(tmp, static_cast<std::size_t>(n));
        char kind = 0;
        std::string payload;
        const int r = videowire::Unpack(buf, kind, payload);
        if (r < 0) return;
        if (r == 0) continue;
        if (kind == 'H') {
            // The rest of buf goes along, since commands may have arrived in the same read as the
            // greeting.
            ServeLink(c, payload, buf);
        } else if (kind == 'O') {
            ServePlayer(c, payload);
        } else if (kind == 'G') {
            ServeGlobalEye(c, payload);
        }
        return;
    }
}

// Reads the device without locking, so callers hold m_mutex. Channel elements are numbered from 1:
// two channels give cnam1 and cnam2.
std::string CVideoSim::Announcement(const SimVideoDevice& d) const {
    std::string xml = "<pc><cmd>announce</cmd><vid>" + d.vid + "</vid><chc>" + std::to_string(d.channels.size()) + "</chc>";
    for (std::size_t i = 0; i < d.channels.size(); ++i)
        xml += "<cnam" + std::to_string(i + 1) + ">" + d.channels[i] + "</cnam" + std::to_string(i + 1) + ">";
    xml += "<nam>" + d.name + "</nam><ver>" + d.version + "</ver><act>" + (d.online ? "true" : "false") +
           "</act><host>127.0.0.1</host><port>" + std::to_string(GetPort()) + "</port></pc>";
    return xml;
}

// The caller must hold m_mutex and use the pointer before letting go, as it points into m_devices.
const SimVideoDevice* CVideoSim::FindDevice(const std::string& vid) const {
    for (const SimVideoDevice& d : m_devices)
        if (d.vid == vid) return &d;
    return nullptr;
}

void CVideoSim::ServeLink(const std::shared_ptr<Conn>& c, const std::string& hello, std::string buf) {
    const std::vector<std::string> login = Lines(hello);
    // The user is the third line of the greeting; a shorter greeting leaves the name empty.
    c->user = login.size() > 2 ? login[2] : std::string();
    std::vector<std::string> first;
    {
        // The texts are built under the lock and sent after it, so a slow peer does not hold up
        // the other threads.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_links.push_back(c);
        for (const SimVideoDevice& d : m_devices) first.push_back(Announcement(d));
        const std::string user = m_strQuotaUser.empty() ? c->user : m_strQuotaUser;
        first.push_back("<pc><cmd>pfusr</cmd><pfusr>" + user + "</pfusr><time>" + m_strQuotaTime + "</time></pc>");
    }
    for (const std::string& xml : first)
        if (!Send(*c, 'X', xml)) break;
    std::vector<std::pair<Clock::time_point, std::string>> pending;
    char tmp[4096];
    while (!m_bStop) {
        // Checked between reads of at most 100 ms, so a reply leaves a little after its due time.
        // The whole list is walked because replies to different requests need not be in order of
        // time.
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->first <= Clock::now()) {
                Send(*c, 'X', it->second);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        bool dead = false;
        const int n = TimedRead(*c->tcp, tmp, sizeof tmp, 100, dead);
        if (dead) break;
        if (n > 0) buf.append(tmp, static_cast<std::size_t>(n));
        char kind = 0;
        std::string xml;
        int r;
        while ((r = videowire::Unpack(buf, kind, xml)) == 1) {
            if (kind != 'X') continue;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.push_back(xml);
            }
            if (videowire::XmlValue(xml, "cmd") != "download") continue;
            // Must match, character for character, the run of fields DownloadReplies writes, or a
            // cancel finds nothing to remove.
            const std::string key = "<vid>" + videowire::XmlValue(xml, "vid") + "</vid><chn>" +
                                    videowire::XmlValue(xml, "chn") + "</chn><starttime>" +
                                    videowire::XmlValue(xml, "starttime") + "</starttime><endtime>" +
                                    videowire::XmlValue(xml, "endtime") + "</endtime>";
            // Type 2 cancels: replies for the same recording that are still waiting are removed,
            // and no answer is sent.
            if (videowire::XmlValue(xml, "type") == "2") {
                std::erase_if(pending, [&](const auto& p) { return p.second.find(key) != std::string::npos; });
                continue;
            }
            // Called without m_mutex held, because DownloadReplies takes it itself.
            const std::vector<std::string> replies = DownloadReplies(xml);
            for (std::size_t i = 0; i < replies.size(); ++i)
                pending.emplace_back(Clock::now() + std::chrono::milliseconds(i == 0 ? 200 : 200 + m_nFetchDelayMs),
                                     replies[i]);
        }
        if (r < 0) break;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_links.remove(c);
}

// Gives the replies in sending order: the forced result alone if set, 2 for an unknown or offline
// device, otherwise 4 followed by 6. Just 6 carries the URL and the file size.
std::vector<std::string> CVideoSim::DownloadReplies(const std::string& request) {
    const std::string vid = videowire::XmlValue(request, "vid"), chn = videowire::XmlValue(request, "chn");
    const std::string start = videowire::XmlValue(request, "starttime"), end = videowire::XmlValue(request, "endtime");
    std::string forced;
    bool online = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        forced = m_strDownloadResult;
        const SimVideoDevice* d = FindDevice(vid);
        online = d && d->online;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(GetHttpPort()) + "/rec/" + UrlSafe(vid) + "_" +
                            UrlSafe(chn) + "_" + UrlSafe(start) + "_" + UrlSafe(end) + ".mp4";
    // Opened at the end, so the position is the size; a recording that cannot be opened counts as
    // 0 bytes.
    std::ifstream f(m_strRecording, std::ios::binary | std::ios::ate);
    const long long size = f ? static_cast<long long>(f.tellg()) : 0;
    auto reply = [&](const std::string& rst) {
        std::string xml = "<pc><cmd>download</cmd><vid>" + vid + "</vid><chn>" + chn + "</chn><starttime>" + start +
                          "</starttime><endtime>" + end + "</endtime><rst>" + rst + "</rst>";
        if (rst == "6") xml += "<url>" + url + "</url><filesize>" + std::to_string(size) + "</filesize>";
        return xml + "</pc>";
    };
    if (!forced.empty()) return {reply(forced)};
    if (!online) return {reply("2")};
    return {reply("4"), reply("6")};
}

void CVideoSim::ServePlayer(const std::shared_ptr<Conn>& c, const std::string& open) {
    const std::vector<std::string> what = Lines(open);
    const std::string vid = what.empty() ? std::string() : what[0];
    // Channels count from 1. Text that is no number, or a missing line, gives 0 and is refused
    // below.
    const int channel = what.size() > 1 ? std::atoi(what[1].c_str()) : 0;
    bool playable = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const SimVideoDevice* d = FindDevice(vid);
        playable = d && d->online && channel >= 1 && channel <= static_cast<int>(d->channels.size());
    }
    if (!playable || m_clips.empty()) {
        Send(*c, 'E', playable ? "no video" : "no such channel");
        return;
    }
    Stream(c, static_cast<std::size_t>(channel - 1));
}

void CVideoSim::ServeGlobalEye(const std::shared_ptr<Conn>& c, const std::string& open) {
    const std::vector<std::string> what = Lines(open);
    if (what.size() < 3 || what[0].empty() || what[1].empty() || what[2].empty()) {
        Send(*c, 'E', "no account or no channel");
        return;
    }
    if (m_clips.empty()) {
        Send(*c, 'E', "no video");
        return;
    }
    // A camera "VEHICLE-N" shows clip N; any other name one picked by its letters.
    const std::string& device = what[2];
    const std::size_t dash = device.rfind('-');
    const long n = dash == std::string::npos ? 0 : std::atol(device.c_str() + dash + 1);
    // Stream wraps the index: with 4 clips, a name ending in -6 gives index 5 and so the second
    // clip. The hash keeps a name on the same clip for as long as the program runs.
    Stream(c, n > 0 ? static_cast<std::size_t>(n - 1) : std::hash<std::string>()(device));
}

void CVideoSim::Stream(const std::shared_ptr<Conn>& c, std::size_t clipIndex) {
    ++m_nStreams;
    // The remainder lets any index fit. Callers have checked that there are clips, and LoadClips
    // takes none without units, so neither remainder here divides by zero.
    const std::vector<Unit>& clip = m_clips[clipIndex % m_clips.size()];
    const int limit = m_nFrameLimit;
    int pictures = 0;
    bool silenced = false;
    auto next = Clock::now();
    for (std::size_t i = 0; !m_bStop; i = (i + 1) % clip.size()) {
        if (limit > 0 && pictures >= limit) {
            // Counted once per stream, however long the silence lasts.
            if (!silenced) ++m_nSilenced;
            silenced = true;
            // Silent but open, as a device that stopped sending.
            char tmp[256];
            bool dead = false;
            TimedRead(*c->tcp, tmp, sizeof tmp, 100, dead);
            if (dead) return;
            // Undoes the loop's step so that the position stays put. At 0 it wraps to the largest
            // value, and adding 1 brings it back to 0.
            --i;
            continue;
        }
        if (!Send(*c, 'V', clip[i].bytes)) return;
        // Units without a picture, such as parameter sets, go out at once with the next one and
        // take no time of their own.
        if (!clip[i].picture) continue;
        ++pictures;
        // Advancing a fixed schedule, and not sleeping 40 ms after each send, keeps the rate at 25
        // pictures a second without adding up the sending time.
        next += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(next);
    }
}

void CVideoSim::Broadcast(const std::string& xml) {
    std::list<std::shared_ptr<Conn>> links;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied so that sending does not hold m_mutex. A link that ended meanwhile is kept alive
        // by the copy, and a failed send to it is ignored.
        links = m_links;
    }
    for (const auto& c : links) Send(*c, 'X', xml);
}

void CVideoSim::SetOnline(const std::string& vid, bool online) {
    std::string xml;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (SimVideoDevice& d : m_devices)
            if (d.vid == vid) {
                d.online = online;
                xml = Announcement(d);
            }
    }
    // Outside the block above because Broadcast locks m_mutex again. An unknown vid leaves xml
    // empty and nothing is sent.
    if (!xml.empty()) Broadcast(xml);
}

std::vector<std::string> CVideoSim::GetReceivedXml() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void CVideoSim::HttpLoop() {
    while (!m_bStop) {
        std::unique_ptr<CTcpConnection> tcp = m_http.Accept(100);
        if (!tcp) continue;
        // Spawn takes a std::function, which needs a copyable callable, so the connection moves
        // from unique to shared ownership.
        std::shared_ptr<CTcpConnection> c(tcp.release());
        Spawn([this, c] { ServeHttp(c); });
    }
}

void CVideoSim::ServeHttp(std::shared_ptr<CTcpConnection> c) {
    std::string request;
    char tmp[4096];
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Reads up to the blank line that ends the headers. When time runs out, whatever has come is
    // still counted and handled.
    while (request.find("\r\n\r\n") == std::string::npos && Clock::now() < deadline && !m_bStop) {
        bool dead = false;
        const int n = TimedRead(*c, tmp, sizeof tmp, 100, dead);
        if (dead) return;
        if (n > 0) request.append(tmp, static_cast<std::size_t>(n));
    }
    ++m_nHttpRequests;
    const std::size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
    const std::string target = sp1 == std::string::npos || sp2 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
    // Any name under /rec/ yields the same recording; another path, or an empty recording, ends in
    // the 404 below.
    const std::string body = target.rfind("/rec/", 0) == 0 ? ReadWhole(m_strRecording) : std::string();
    if (body.empty()) {
        c->WriteAll("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 2000);
        return;
    }
    long long from = 0;
    for (const std::string& line : Lines(request)) {
        // 13 is the length of "Range: bytes=". The number after it is the start, and parsing stops
        // at the dash, so an end position is ignored and the rest of the file is sent.
        if (line.rfind("Range: bytes=", 0) == 0 || line.rfind("range: bytes=", 0) == 0) from = std::atoll(line.c_str() + 13);
    }
    const long long total = static_cast<long long>(body.size());
    if (from >= total) {
        c->WriteAll("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 2000);
        return;
    }
    // For 1000 bytes from 400 on, the head says bytes 400-999/1000 and a length of 600.
    std::string head = from > 0 ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                                      std::to_string(total - 1) + "/" + std::to_string(total) + "\r\n"
                                : std::string("HTTP/1.1 200 OK\r\n");
    head += "Content-Type: video/mp4\r\nContent-Length: " + std::to_string(total - from) + "\r\nConnection: close\r\n\r\n";
    long long send = total - from;
    bool cut = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each target is cut at most once, on its first request, so a client that asks again gets
        // the rest. The target is noted even when the body is too short to be cut.
        if (m_nCutAfter > 0 && std::find(m_cutDone.begin(), m_cutDone.end(), target) == m_cutDone.end()) {
            m_cutDone.push_back(target);
            if (m_nCutAfter < send) send = m_nCutAfter, cut = true;
        }
    }
    // The head was built before the cut and still promises the full length, which is how the
    // client can tell that data is missing.
    if (!c->WriteAll(head, 2000)) return;
    for (long long at = from; at < from + send && !m_bStop; at += 65536) {
        // The last piece is shorter: 150000 bytes go as 65536, 65536 and 18928.
        const long long n = std::min<long long>(65536, from + send - at);
        if (!c->WriteAll(std::string_view(body).substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n)), 5000))
            return;
    }
    if (cut) c->Reset();
}
