#pragma once
// Stand-in for the monitoring server, on 127.0.0.1. Written from the byte layouts
// the client expects; it shares only the DES cipher with the client.
//
// Connections are told apart by their first frame (AA BC, length, then the payload
// under DES with the link key):
//   0x03 login of a login dialog: the rights list or the refusal, one byte more,
//        then the connection is closed (the dialog reads the reply on close);
//   0x1A login of the main link: the reply, then the class nodes, the vehicle list,
//        0x14, the status snapshots, and live positions with now and then an alarm,
//        business, message-answer or timetable record (with streamRecords, a stream
//        of positions only, as fast as the link takes it);
//   0x1B track request (124 bytes): the track as 'Q' records, then BA CB;
//   0x30 track report request (124 bytes): the track as 'X' records, then BA CB;
//   0x3B last-position request (92 bytes): one 'Q' record, then AB CB;
//   0x06 vehicle-details request (92 bytes): one reply in one segment.
//   0x08 text message, 0x09 destination, 0x0C anti-theft command, 0x07 phone text:
//        answered as the vehicles' terminals answer (SimCommands.cpp).
// Faults for the main links, switched at any time: silence, reset, frames split at
// every byte, frames merged, garbage between frames, refused logins, and servers
// that stall as a new main link opens.
#include "SimFleet.h"
#include "SimStream.h"
#include "TcpListener.h"
#include "WinTypes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSimHttpServer;

struct SimUser {
    std::string password;
    std::vector<std::string> rights;
};

struct SimConfig {
    WORD port = 0;       // 0: the system picks one
    WORD httpPort = 0;   // 0: the system picks one
    std::string key = "@rumbix#";
    int fleetSize = 300;
    int intervalMs = 1000;  // between position rounds
    std::uint32_t seed = 1;
    int eventsPerRound = 3;
    std::string clock;  // "hh:mm:ss" of today the fleet's clock starts at; empty: now
    // How long a driver takes to answer a destination or a message that asks for a
    // reply (the answer to a message comes on the main links).
    int answerDelayMs = 3000;
    // How often a driver somewhere in the fleet sends a text of his own (record
    // 0x59 on the main links); 0: never, unless asked for.
    int driverMessageMs = 20000;
    std::map<std::string, SimUser> users;  // empty: "admin" / "admin" with every right
    // More than 0: after the status snapshots the main links play a stream of the
    // fleet's position records, made at Start, at least this many long, as fast as
    // each link takes it, instead of rounds every intervalMs (CSimStream).
    int streamRecords = 0;
    // Reads "user password right,right,..." lines; FALSE when unreadable.
    BOOL LoadUsers(const std::string& path);
};

class CMonitorSim {
public:
    enum SendMode { Normal, Split, Merged, Garbage };

    explicit CMonitorSim(SimConfig config);
    ~CMonitorSim();

    BOOL Start();
    void Stop();
    WORD GetPort() const { return m_listener.GetPort(); }
    WORD GetHttpPort() const;

    // Faults of the main links.
    void SetSilent(bool silent) { m_bSilent = silent; }
    void SetSendMode(SendMode mode) { m_nMode = mode; }
    // How new main links open: normally; the login read and never answered; the
    // answer's AA BC, then the rest of the stream a byte a second; the answer and
    // half of the first write behind it, then nothing. The stalled ones keep the
    // connection until the client closes it.
    enum OpeningFault { OpenNormally, NoAnswer, Trickle, HalfFirstChunk };
    void SetOpeningFault(OpeningFault fault) { m_nOpening = fault; }
    // Refuses the logins of new main links ("User or password is wrong!", then the
    // close), as a server does once a user's password changed; dialogs still log in.
    void SetRefuseMainLogins(bool refuse) { m_bRefuseMain = refuse; }
    // Raises an alarm on every main link at its next round, for the next vehicle in
    // turn: "idle", "lawuse", "theft", "area", "fatigue", "speed" or "night".
    void RaiseAlarm(const std::string& kind);
    // Resets every open main link once.
    void ResetLinks() { ++m_nResetGeneration; }
    // Every open main link writes these bytes as they are at its next round, between
    // two frames: markers, or bytes of a stream that lost its alignment.
    void SendRawOnMainLinks(const std::string& bytes);
    // Track and report transfers: a reset after that many points (0: none); how many
    // were asked for since the start.
    void SetTrackResetAfter(int points) { m_nTrackResetAfter = points; }
    int GetTrackRequests() const { return m_nTrackRequests; }
    // Main links currently streaming; logins answered since the start.
    int GetMainLinks() const { return m_nMainLinks; }
    int GetLogins() const { return m_nLogins; }
    // Records sent on main links since the start.
    std::int64_t GetRecordsSent() const { return m_nRecordsSent; }

    // Command connections (text message, destination, anti-theft, phone text) read
    // their frame and answer nothing while muted, as a server whose terminals stay
    // silent; they keep the connection until the client gives up.
    void SetCommandsMuted(bool muted) { m_bCommandsMuted = muted; }
    // What the command connections received, in order.
    struct Command {
        BYTE command = 0;
        std::vector<std::string> vehicleIds;
        int code = 0;  // anti-theft code or message type byte
        std::string text;
        std::vector<std::string> numbers;  // phone text
    };
    std::vector<Command> Commands() const;
    // One line (GBK) telling what a command frame asked: its kind, the vehicles or
    // numbers and the text, so a person trying the client sees what it sent.
    static std::string Describe(const Command& command);
    // Called with Describe's line for each command frame received, on the
    // connection's thread. Set before Start.
    void SetCommandLog(std::function<void(const std::string&)> log) { m_commandLog = std::move(log); }
    // A line of the command log that is no command (the web services' requests).
    void LogLine(const std::string& line) const {
        if (m_commandLog) m_commandLog(line);
    }
    // The driver of the vehicle sends the text (GBK) on every main link at its next round.
    void SendDriverMessage(const std::string& vehicleId, const std::string& text);

    const SimConfig& Config() const { return m_config; }
    // The fleet as it starts (the dispatch-status and details services use it).
    const CSimFleet& Fleet() const { return m_fleet; }
    // The web services, to change what they answer.
    CSimHttpServer* Http() { return m_http.get(); }

private:
    void AcceptLoop();
    void Serve(std::unique_ptr<CTcpConnection> connection);
    bool ReadFrame(CTcpConnection& c, std::string& frame, DWORD ms);
    bool CheckUser(const std::string& payload, std::string& user) const;
    std::string LoginReply(bool accepted, const std::string& user) const;
    void ServeMainLink(CTcpConnection& c, const std::string& answer);
    // The opening faults: what a main link's first writes would carry, stalled.
    void ServeStalled(CTcpConnection& c, const std::string& bytes, OpeningFault fault);
    void ServeTrack(CTcpConnection& c, const std::string& payload, bool report = false);
    void ServeLastPosition(CTcpConnection& c, const std::string& payload);
    void ServeDetails(CTcpConnection& c, const std::string& payload);
    void ServeTextMessage(CTcpConnection& c, const std::string& payload);
    void ServeDestination(CTcpConnection& c, const std::string& payload);
    void ServeAntiTheft(CTcpConnection& c, const std::string& payload);
    void ServePhoneText(CTcpConnection& c, const std::string& payload);
    void Remember(Command command);
    // Holds a connection until the client closes it or the simulator stops, at most
    // maxMs: true when it is still open then.
    bool HoldUntilClosed(CTcpConnection& c, int maxMs);
    // Message answers due on the main links (0x5A records).
    void TakeDueAnswers(std::vector<std::string>& frames);
    // Drivers' own texts due on one main link (0x59 records): those asked for since
    // `seen`, and one of the fleet's now and then.
    struct DriverTexts {
        std::size_t seen = 0;
        std::chrono::steady_clock::time_point next;
        std::mt19937 random;
    };
    void TakeDriverTexts(DriverTexts& state, const CSimFleet& fleet, std::vector<std::string>& frames);
    bool SendFrames(CTcpConnection& c, const std::vector<std::string>& frames, std::mt19937& random);
    // The stream on a main link until the simulator stops or the link fails.
    void PlayStream(CTcpConnection& c, const CSimFleet& fleet, int resetGeneration);
    bool Pause(int ms);

    SimConfig m_config;
    CSimFleet m_fleet;
    std::unique_ptr<const CSimStream> m_stream;  // with streamRecords, from Start on
    CTcpListener m_listener;
    std::unique_ptr<CSimHttpServer> m_http;
    std::thread m_acceptThread;
    std::mutex m_threadsMutex;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> m_threads;
    std::atomic<bool> m_bStop {false};
    std::atomic<bool> m_bSilent {false};
    std::atomic<bool> m_bRefuseMain {false};
    std::atomic<int> m_nMode {Normal};
    std::atomic<int> m_nOpening {OpenNormally};
    std::atomic<int> m_nResetGeneration {0};
    std::atomic<int> m_nMainLinks {0};
    std::atomic<int> m_nLogins {0};
    std::atomic<int> m_nTrackResetAfter {0};
    std::atomic<int> m_nTrackRequests {0};
    std::atomic<std::int64_t> m_nRecordsSent {0};
    std::mutex m_raiseMutex;
    std::vector<std::string> m_raised;  // every request since the start, in order
    std::vector<std::string> m_raw;     // likewise, under the same lock
    std::atomic<bool> m_bCommandsMuted {false};
    mutable std::mutex m_commandsMutex;
    std::vector<Command> m_commands;
    std::function<void(const std::string&)> m_commandLog;
    struct Answer {
        std::string vehicleId;
        std::string messageId;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<Answer> m_answers;  // guarded by m_commandsMutex
    std::vector<std::pair<std::string, std::string>> m_driverTexts;  // guarded by m_commandsMutex
    std::atomic<int> m_nMessageId {0};
};
