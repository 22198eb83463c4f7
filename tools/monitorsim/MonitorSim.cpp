/*
 * Plays the server's end of the protocol: one thread accepts connections, and each connection gets
 * a thread that reads one enciphered frame and picks a handler by its command byte. A main link
 * stays open and sends rounds of records, or a ready-made stream, from a fleet of its own until
 * the simulator stops, the link is reset or a write fails. The fault switches are atomics which
 * the handlers poll. Raised alarms and raw bytes wait in lists under a mutex, and each link keeps
 * its own index into them. Stop ends the accept thread before it joins the workers, so that none
 * is added meanwhile.
 */
#include "MonitorSim.h"

#include "DesCipher.h"
#include "SimHttpServer.h"
#include "SimWire.h"
#include "Sync.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// Reads a fixed-width field up to its first NUL: 16 bytes holding "admin" and eleven NULs give
// "admin". A field that fills its width needs no NUL, and one beyond the payload's end comes back
// empty.
std::string Field(const std::string& payload, std::size_t offset, std::size_t size) {
    if (offset >= payload.size()) return {};
    std::string s = payload.substr(offset, size);
    return s.substr(0, s.find('\0'));
}

// Takes local time as YYYYMMDDhhmmss. Any other length gives 0, which ServeTrack takes for a
// missing time. "20240131080000" sets tm_year to 124 and tm_mon to 0, since tm counts years from
// 1900 and months from 0.
std::time_t ParseStamp(const std::string& t) {
    if (t.size() != 14) return 0;
    std::tm tm {};
    tm.tm_year = std::stoi(t.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(t.substr(4, 2)) - 1;
    tm.tm_mday = std::stoi(t.substr(6, 2));
    tm.tm_hour = std::stoi(t.substr(8, 2));
    tm.tm_min = std::stoi(t.substr(10, 2));
    tm.tm_sec = std::stoi(t.substr(12, 2));
    // -1 lets mktime work out whether summer time applies; 0 would put summer stamps an hour off
    // where clocks change.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string Stamp(std::time_t t) {
    std::tm tm {};
    localtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    return text;
}

}  // namespace

// Adds to the users already there, and a later line for the same name replaces the earlier one. A
// readable file without users still gives TRUE; the constructor then falls back to "admin".
BOOL SimConfig::LoadUsers(const std::string& path) {
    std::ifstream in(path);
    if (!in) return FALSE;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string user, password, rights;
        words >> user >> password >> rights;
        if (user.empty()) continue;
        SimUser u;
        u.password = password;
        // The rights are a single word split at commas, so a blank after a comma ends the list.
        std::istringstream list(rights);
        for (std::string r; std::getline(list, r, ',');)
            if (!r.empty()) u.rights.push_back(r);
        users[user] = u;
    }
    return TRUE;
}

// The fleet is built from m_config, because config has already been moved from. This relies on
// m_config being declared before m_fleet in the class.
CMonitorSim::CMonitorSim(SimConfig config) : m_config(std::move(config)), m_fleet(m_config.fleetSize, m_config.seed, m_config.clock) {
    if (m_config.users.empty())
        m_config.users["admin"] = SimUser{"admin", {"VEHICLE_MONITOR", "HISTORY_PLAY", "SEND_MESSAGE", "VIDEO_3G", "DOWNLOAD_3G",
                                               "SendMessage", "SendDestAddress", "MSG_PRIV_SEND", "DeviceInfo",
                                               "QueryGuradStatus", "LockCar", "UnlockCar", "CutCarGas"}};
}

// The threads use this object, so they must be joined before its members go. After an explicit
// Stop there is nothing left to join.
CMonitorSim::~CMonitorSim() { Stop(); }

WORD CMonitorSim::GetHttpPort() const { return m_http ? m_http->GetPort() : 0; }

BOOL CMonitorSim::Start() {
    // Made before the first login, so that no link waits for it.
    if (m_config.streamRecords > 0 && !m_stream)
        m_stream = std::make_unique<const CSimStream>(m_config.fleetSize, m_config.seed, m_config.clock,
                                                      m_config.streamRecords);
    // The listener opens first and is closed again if the web server can't start, so a failed
    // Start leaves no port listening and no accept thread.
    if (!m_listener.Listen(m_config.port)) return FALSE;
    m_http = std::make_unique<CSimHttpServer>(*this);
    if (!m_http->Start(m_config.httpPort)) {
        m_listener.Close();
        return FALSE;
    }
    // Cleared before the thread starts; after an earlier Stop, AcceptLoop would otherwise return
    // at once.
    m_bStop = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return TRUE;
}

void CMonitorSim::Stop() {
    m_bStop = true;
    if (m_acceptThread.joinable()) m_acceptThread.join();
    m_listener.Close();
    // The list is swapped out under the lock and joined without it. The workers leave by
    // themselves because their loops poll m_bStop.
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        workers.swap(m_threads);
    }
    for (Worker& w : workers)
        if (w.thread.joinable()) w.thread.join();
    if (m_http) m_http->Stop();
}

// Each pass also joins the threads of finished connections, even when Accept brings none, so the
// list doesn't grow with every connection ever served.
void CMonitorSim::AcceptLoop() {
    while (!m_bStop) {
        std::unique_ptr<CTcpConnection> c = m_listener.Accept(100);
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        for (auto it = m_threads.begin(); it != m_threads.end();) {  // reap the finished
            // The flag is the last thing a worker sets, so this join hardly waits while the mutex
            // is held.
            if (it->done->load()) {
                it->thread.join();
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
        if (!c) continue;
        // Shared by the worker's thread and its list entry, so the flag lives as long as either of
        // them needs it.
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Ownership passes through the raw pointer into the thread, where the unique_ptr handed to
        // Serve takes it up again.
        CTcpConnection* raw = c.release();
        m_threads.push_back(Worker{std::thread([this, raw, done] {
                                       Serve(std::unique_ptr<CTcpConnection>(raw));
                                       *done = true;
                                   }),
                                   done});
    }
}

// Sleeps in steps of 10 ms so that Stop needn't wait out a long interval. False means the
// simulator is stopping.
bool CMonitorSim::Pause(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (m_bStop) return false;
        ::Sleep(10);
    }
    return !m_bStop;
}

// Reads one whole frame and deciphers its body. The ms limit covers head and body together, not
// each read. On a close, a timeout, a stop or a bad head it returns false and leaves frame empty.
bool CMonitorSim::ReadFrame(CTcpConnection& c, std::string& frame, DWORD ms) {
    frame.clear();
    char head[4];
    int got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    auto readAll = [&](char* into, int size) {
        got = 0;
        while (got < size) {
            if (m_bStop || std::chrono::steady_clock::now() > deadline) return false;
            // A negative result is neither data nor a close, so the loop tries again until the
            // deadline or a stop.
            int n = c.Read(into + got, size - got, 100);
            if (n == 0) return false;  // closed
            if (n > 0) got += n;
        }
        return true;
    };
    if (!readAll(head, 4)) return false;
    if (static_cast<BYTE>(head[0]) != 0xAA || static_cast<BYTE>(head[1]) != 0xBC) return false;
    // The length is high byte first: 00 78 is 120, the body of a 124-byte track request. Without
    // the BYTE casts, bytes from 0x80 up could turn negative where char is signed.
    const int length = (static_cast<BYTE>(head[2]) << 8) | static_cast<BYTE>(head[3]);
    // DES works on blocks of 8 bytes. Refusing a zero length also lets Serve read payload[0]
    // without a check.
    if (length <= 0 || length % 8 != 0) return false;  // a text message to many vehicles is long
    std::string body(static_cast<std::size_t>(length), '\0');
    if (!readAll(body.data(), length)) return false;
    CDesCipher des(m_config.key);
    des.DecryptInPlace(reinterpret_cast<BYTE*>(body.data()), length);
    frame = body;  // the deciphered payload: command byte first
    return true;
}

// The name sits at payload bytes 1 to 16 and the password at 17 to 32, after the command byte.
// user is filled in even when the login is refused.
bool CMonitorSim::CheckUser(const std::string& payload, std::string& user) const {
    user = Field(payload, 1, 16);
    const std::string password = Field(payload, 17, 16);
    auto it = m_config.users.find(user);
    return it != m_config.users.end() && it->second.password == password;
}

// An accepted login needs a user that CheckUser has found, since at() throws for an unknown name.
std::string CMonitorSim::LoginReply(bool accepted, const std::string& user) const {
    std::string record;
    BYTE code;
    if (accepted) {
        code = 0x10;
        const auto& rights = m_config.users.at(user).rights;
        // One count byte, then 20 bytes for each right, names cut to 19 so that a NUL always
        // follows. The 13 default rights make 1 + 13 * 20 = 261 bytes.
        record += static_cast<char>(rights.size());
        for (const std::string& r : rights) {
            std::string name = r.substr(0, 19);
            name.resize(20, '\0');
            record += name;
        }
    } else {
        code = 0x13;
        record = std::string("User or password is wrong!") + '\0';
    }
    return SimFrame(code, record);
}

// Owns the connection for its whole life, so every return ends it. A client that sends no valid
// frame within 20 seconds gets no answer.
void CMonitorSim::Serve(std::unique_ptr<CTcpConnection> c) {
    std::string payload;
    if (!ReadFrame(*c, payload, 20000)) return;
    switch (static_cast<BYTE>(payload[0])) {
    case 0x03: {  // a login dialog
        std::string user;
        const bool ok = CheckUser(payload, user);
        ++m_nLogins;
        // One byte more than the frame: the dialogs expect it, then the close.
        c->WriteAll(LoginReply(ok, user) + std::string(1, '\0'), 5000);
        // Tells the client that the reply is complete, then gives it up to half a second to close
        // first. The other one-shot handlers end the same way, with a longer wait.
        c->ShutdownSend();
        char drain[64];
        c->Read(drain, sizeof drain, 500);
        return;
    }
    case 0x1A: {
        std::string user;
        const bool ok = CheckUser(payload, user) && !m_bRefuseMain;
        // Counts refused logins too, as the dialog branch does.
        ++m_nLogins;
        if (ok) ServeMainLink(*c, LoginReply(ok, user));
        else c->WriteAll(LoginReply(ok, user), 5000);
        return;
    }
    case 0x1B: ServeTrack(*c, payload); return;
    case 0x30: ServeTrack(*c, payload, true); return;
    case 0x3B: ServeLastPosition(*c, payload); return;
    case 0x06: ServeDetails(*c, payload); return;
    case 0x08: ServeTextMessage(*c, payload); return;
    case 0x09: ServeDestination(*c, payload); return;
    case 0x0C: ServeAntiTheft(*c, payload); return;
    case 0x07: ServePhoneText(*c, payload); return;
    default: return;
    }
}

// The mode is read once per batch, so a switch takes effect with the next batch. False means that
// the link failed or, in Split mode, that the simulator is stopping.
bool CMonitorSim::SendFrames(CTcpConnection& c, const std::vector<std::string>& frames, std::mt19937& random) {
    switch (m_nMode.load()) {
    case Split:
        // Without this, TCP could gather the single bytes into larger segments and undo the split.
        c.SetNoDelay(TRUE);
        for (const std::string& f : frames)
            for (char byte : f) {
                // The stop flag is checked at each byte because a batch is slow here: 10,000 bytes
                // take at least 3 seconds of sleep.
                if (m_bStop || !c.WriteAll(std::string(1, byte), 5000)) return false;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        return true;
    case Merged: {
        std::string all;
        for (const std::string& f : frames) all += f;
        return c.WriteAll(all, 10000);
    }
    case Garbage: {
        // Bytes that can never begin a frame or a marker.
        std::string all;
        for (const std::string& f : frames) {
            // 0 to 5 stray bytes go before each frame. Among the lead bytes drawn again are AA of
            // a frame and BA and AB of the end markers.
            int n = static_cast<int>(random() % 6);
            for (int i = 0; i < n; ++i) {
                char g;
                do g = static_cast<char>(random() % 256);
                while (static_cast<BYTE>(g) == 0xAA || static_cast<BYTE>(g) == 0xBA || static_cast<BYTE>(g) == 0xAB ||
                       static_cast<BYTE>(g) == 0xA7);
                all += g;
            }
            all += f;
        }
        return c.WriteAll(all, 10000);
    }
    default: {
        // Frames gathered into writes of about 64 KiB: a stream, cut where it falls.
        std::string batch;
        for (const std::string& f : frames) {
            batch += f;
            // Tested after the append, so a write holds whole frames and may pass 64 KiB: 65,500
            // bytes plus a frame of 100 go out as 65,600.
            if (batch.size() >= 65536) {
                if (!c.WriteAll(batch, 10000)) return false;
                batch.clear();
            }
        }
        return batch.empty() || c.WriteAll(batch, 10000);
    }
    }
}

// Only queues the kind. Entries stay in the list, because each main link has its own index and
// must find them at its next round.
void CMonitorSim::RaiseAlarm(const std::string& kind) {
    std::lock_guard<std::mutex> g(m_raiseMutex);
    m_raised.push_back(kind);
}

void CMonitorSim::SendRawOnMainLinks(const std::string& bytes) {
    std::lock_guard<std::mutex> g(m_raiseMutex);
    m_raw.push_back(bytes);
}

// NoAnswer sends nothing and goes straight to the hold at the end. That hold lasts at most a day,
// 86,400,000 ms, which still fits an int.
void CMonitorSim::ServeStalled(CTcpConnection& c, const std::string& bytes, OpeningFault fault) {
    switch (fault) {
    case Trickle:
        // AA BC at once, then a byte a second: never silent long enough for an idle
        // limit, never a whole frame.
        c.SetNoDelay(TRUE);
        if (!c.WriteAll(bytes.substr(0, 2), 5000)) return;
        // HoldUntilClosed serves as the one-second pause, and it also ends the trickle when the
        // client leaves or the simulator stops.
        for (std::size_t i = 2; i < bytes.size(); ++i)
            if (!HoldUntilClosed(c, 1000) || !c.WriteAll(bytes.substr(i, 1), 5000)) return;
        break;
    case HalfFirstChunk:
        if (!c.WriteAll(bytes, 10000)) return;
        break;
    default: break;
    }
    HoldUntilClosed(c, 24 * 3600 * 1000);
}

void CMonitorSim::ServeMainLink(CTcpConnection& c, const std::string& answer) {
    const auto fault = static_cast<OpeningFault>(m_nOpening.load());
    if (fault == NoAnswer) {
        ServeStalled(c, std::string(), fault);
        return;
    }
    // For Trickle and HalfFirstChunk the answer isn't sent here; it goes in front of the bytes
    // given to ServeStalled.
    if (fault == OpenNormally && !c.WriteAll(answer, 5000)) return;
    // Each link moves a fleet of its own, built from the same settings, so links don't disturb
    // each other and need no lock for it.
    CSimFleet fleet(m_config.fleetSize, m_config.seed, m_config.clock);
    std::mt19937 random(m_config.seed);
    // Remembered when the link opens. ResetLinks raises the shared number, so links already open
    // see a difference once, and later ones start with the new number.
    const int resetGeneration = m_nResetGeneration;
    DriverTexts driverTexts;
    driverTexts.random.seed(m_config.seed + 7);
    driverTexts.next = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_config.driverMessageMs);
    {
        std::lock_guard<std::mutex> g(m_commandsMutex);
        // This index and the two below start at the end of their lists, so a new link doesn't
        // repeat what was asked for before it opened.
        driverTexts.seen = m_driverTexts.size();
    }
    std::size_t raisedSeen = 0, rawSeen = 0;
    {
        std::lock_guard<std::mutex> g(m_raiseMutex);
        raisedSeen = m_raised.size();
        rawSeen = m_raw.size();
    }
    std::vector<std::string> frames;
    for (const SimClass& k : fleet.Classes()) frames.push_back(SimFrame(0x5E, fleet.ClassRecord(k)));
    for (const SimVehicle& v : fleet.Vehicles()) frames.push_back(SimFrame(0x50, fleet.ListRecord(v)));
    frames.push_back(SimFrame(0x14));
    for (const SimVehicle& v : fleet.Vehicles()) frames.push_back(SimFrame(0x48, fleet.StatusRecord(v, true)));
    if (fault != OpenNormally) {
        std::string first;  // the first write, as SendFrames gathers it
        for (const std::string& f : frames) {
            first += f;
            if (first.size() >= 65536) break;
        }
        if (fault == HalfFirstChunk) first.resize(first.size() / 2);
        ServeStalled(c, answer + first, fault);
        return;
    }

    // Counted only past the opening faults, so stalled links don't show in GetMainLinks. The guard
    // takes the link off again on every return below.
    ++m_nMainLinks;
    struct Leave {
        std::atomic<int>& count;
        ~Leave() { --count; }
    } leave {m_nMainLinks};
    if (!SendFrames(c, frames, random)) return;
    m_nRecordsSent += static_cast<std::int64_t>(frames.size());
    if (m_stream) {
        PlayStream(c, fleet, resetGeneration);
        return;
    }

    std::size_t round = 0;
    while (!m_bStop) {
        if (!Pause(m_config.intervalMs)) return;
        if (m_nResetGeneration != resetGeneration) {
            c.Reset();
            return;
        }
        // The link stays open and the fleet stands still. The indexes don't move either, so alarms
        // raised during the silence go out in the first round after it.
        if (m_bSilent) continue;
        // Dividing by 1000.0 keeps fractions: 1500 ms moves the fleet 1.5 seconds, not 1.
        fleet.Advance(m_config.intervalMs / 1000.0);
        frames.clear();
        const std::string now = fleet.Now();
        for (const SimVehicle& v : fleet.Vehicles()) {
            if (v.neverOnline) continue;  // installed, never reported
            frames.push_back(SimFrame(0x51, fleet.PositionRecord(v, false, now)));
        }
        // Status records for a fifth of the fleet each round, in turn.
        const std::size_t count = fleet.Vehicles().size();
        // With 12 vehicles, round 0 takes 0, 5 and 10, round 1 takes 1, 6 and 11, and round 5
        // starts over, so each vehicle has its turn every five rounds.
        for (std::size_t i = round % 5; i < count; i += 5)
            frames.push_back(SimFrame(0x49, fleet.StatusRecord(fleet.Vehicles()[i], false)));
        ++round;
        TakeDueAnswers(frames);
        TakeDriverTexts(driverTexts, fleet, frames);
        for (int i = 0; i < m_config.eventsPerRound; ++i) {
            std::string e = fleet.RandomEvent(random);
            // An event's first byte is the frame's command and the rest its record; an empty
            // string means there is no event to send.
            if (!e.empty()) frames.push_back(SimFrame(static_cast<BYTE>(e[0]), e.substr(1)));
        }
        std::vector<std::string> raised, raw;
        {
            // New entries are copied under the lock and used after it, so a slow client can't hold
            // up RaiseAlarm or the other links.
            std::lock_guard<std::mutex> g(m_raiseMutex);
            raised.assign(m_raised.begin() + static_cast<std::ptrdiff_t>(raisedSeen), m_raised.end());
            raisedSeen = m_raised.size();
            raw.assign(m_raw.begin() + static_cast<std::ptrdiff_t>(rawSeen), m_raw.end());
            rawSeen = m_raw.size();
        }
        for (const std::string& kind : raised) {
            std::string e = fleet.RaiseAlarm(kind, random);
            if (!e.empty()) frames.push_back(SimFrame(static_cast<BYTE>(e[0]), e.substr(1)));
        }
        // Added without SimFrame, so these bytes reach SendFrames as they were given.
        frames.insert(frames.end(), raw.begin(), raw.end());
        if (!SendFrames(c, frames, random)) return;
        m_nRecordsSent += static_cast<std::int64_t>(frames.size());
    }
}

// The prepared stream is const and shared by the links; only the cursor, the stamp and the slice
// belong to this one. The fleet serves just to tell the time.
void CMonitorSim::PlayStream(CTcpConnection& c, const CSimFleet& fleet, int resetGeneration) {
    // The records' times follow the fleet's clock at the pace of the wall clock, as
    // a server's do, however many records a second go out.
    const auto begun = std::chrono::steady_clock::now();
    // -1 matches no elapsed second, so the first pass makes a stamp; after that it is rebuilt only
    // when the second changes.
    std::int64_t second = -1;
    std::string stamp;
    std::string slice;
    slice.reserve(CSimStream::kSliceBytes);
    CSimStream::Cursor at;
    while (!m_bStop) {
        if (m_nResetGeneration != resetGeneration) {
            c.Reset();
            return;
        }
        if (m_bSilent) {
            ::Sleep(10);
            continue;
        }
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - begun).count();
        if (now != second) {
            second = now;
            stamp = fleet.Now(now);
        }
        const int frames = m_stream->Fill(at, stamp, slice);
        if (!c.WriteAll(slice, 10000)) return;
        m_nRecordsSent += frames;
    }
}

void CMonitorSim::ServeTrack(CTcpConnection& c, const std::string& payload, bool report) {
    // 124-byte request: start and end times at 72 and 86, the vehicle at 100, the
    // interval at 116 (offsets of the whole frame; the payload starts at 4). A track
    // comes as 'Q' records, a report as 'X' records; a day at most.
    ++m_nTrackRequests;
    const std::time_t start = ParseStamp(Field(payload, 68, 14));
    const std::time_t end = ParseStamp(Field(payload, 82, 14));
    const std::string id = Field(payload, 96, 16);
    // Two bytes, high first: 00 1E is 30 seconds. A payload too short to hold both gives 0, which
    // becomes 10.
    int interval = (static_cast<BYTE>(payload.size() > 113 ? payload[112] : 0) << 8) |
                   static_cast<BYTE>(payload.size() > 113 ? payload[113] : 0);
    if (interval <= 0) interval = 10;
    const int resetAfter = m_nTrackResetAfter.load();
    const SimVehicle* found = m_fleet.Find(id);
    std::string out;
    // An unknown vehicle, a missing time or an end before the start yields no points, and the
    // client gets the end marker alone.
    if (found && start > 0 && end >= start) {
        // The track is made by stepping a separate fleet, so m_fleet, which other connections
        // read, stays as it is. The vehicle is looked up again because found belongs to m_fleet
        // and wouldn't move.
        CSimFleet track(m_config.fleetSize, m_config.seed);
        const SimVehicle* v = track.Find(found->id);
        int points = 0;
        double metres = 0;
        // Both ends count: 08:00:00 to 08:01:00 every 30 seconds gives 3 points. The cap is on
        // points, 86,401 of them, which is a day at one a second.
        for (std::time_t t = start; t <= end && points <= 86400; t += interval, ++points) {
            // With a limit of 5, the five points made so far are written before the reset. A track
            // of five points or fewer ends normally.
            if (resetAfter > 0 && points == resetAfter) {
                c.WriteAll(out, 10000);
                c.Reset();
                return;
            }
            if (report) {
                const std::string stamp = Stamp(t);
                const auto m = static_cast<std::uint32_t>(metres);
                CSimWriter w;
                w.Fixed(stamp.substr(0, 8)).Fixed(stamp.substr(8, 6)).Z(v->id).Position(v->lat, v->lng);
                w.Word(v->speed).Word(v->ReportedHeading()).Byte(v->speed > 0 ? 1 : 0);
                // The distance goes as three bytes, high first: 70,000 m is 01 11 70.
                w.Byte(0).Byte(static_cast<int>(m >> 16 & 0xFF)).Byte(static_cast<int>(m >> 8 & 0xFF)).Byte(static_cast<int>(m & 0xFF));
                w.Z(v->speed > 0 ? "行驶" : "停车").Byte(0).Position(v->lat, v->lng).Byte(1).Z("");
                out += SimFrame(0x58, w.Bytes());
            } else {
                out += SimFrame(0x51, track.PositionRecord(*v, true, Stamp(t)));
            }
            // Speed in km/h over 3.6 is metres a second: 36 km/h for 10 seconds adds 100 m. It is
            // added after the record, so the first point shows 0.
            metres += v->speed / 3.6 * interval;
            track.Advance(interval);
            if (out.size() >= 65536) {
                if (!c.WriteAll(out, 10000)) return;
                out.clear();
            }
        }
    }
    out += "\xBA\xCB";
    c.WriteAll(out, 10000);
    c.ShutdownSend();
    char drain[64];
    c.Read(drain, sizeof drain, 2000);
}

// An unknown vehicle gets the marker alone. The position is that of m_fleet, which these handlers
// don't advance, under the current time.
void CMonitorSim::ServeLastPosition(CTcpConnection& c, const std::string& payload) {
    const SimVehicle* v = m_fleet.Find(Field(payload, 68, 17));
    std::string out;
    if (v) out += SimFrame(0x51, m_fleet.PositionRecord(*v, true, m_fleet.Now()));
    out += "\xAB\xCB";
    c.WriteAll(out, 10000);
    c.ShutdownSend();
    char drain[64];
    c.Read(drain, sizeof drain, 2000);
}

void CMonitorSim::ServeDetails(CTcpConnection& c, const std::string& payload) {
    std::string user;
    const std::string subject = Field(payload, 68, 16);
    const SimVehicle* v = m_fleet.Find(subject);
    std::string text;
    BYTE code;
    // The login is checked before the vehicle, so a refused user isn't told whether the vehicle
    // exists. Both refusals use code 0x13 and differ only in their text.
    if (!CheckUser(payload, user)) {
        code = 0x13;
        text = "用户名或密码错误";
    } else if (!v) {
        code = 0x13;
        text = "没有该车辆:" + subject;
    } else {
        code = 0x16;
        text = "车牌:" + v->plate + ";公司:" + v->company + ";SIM:" + v->sim + ";设备:" + v->device +
               // The owner's and the device's details, which only some users may see.
               "\r\n车主电话：1380000" + v->id.substr(4) + "\r\n车主地址：上海市" + v->company +
               "\r\n设备手机：" + v->sim + "\r\n手机密码：" + v->id.substr(2, 6) + "\r\n车辆类型：出租车" +
               "\r\n设备编号：" + v->device + "\r\n设备类型：GPS车载终端";
    }
    c.WriteAll(SimFrame(code, text + '\0'), 5000);  // one segment: the client reads it in one receive
    c.ShutdownSend();
    char drain[64];
    c.Read(drain, sizeof drain, 2000);
}
