#pragma once
// Stand-in for the video servers of the 3G video windows, on 127.0.0.1. Links
// (the video control's link role) get the device announcements and the user's
// time quota and may ask for recordings; players get a channel's H.264 stream,
// 25 pictures a second, cut from clips made by ffmpeg; so do the players of the
// Global Eye stand-in, for any camera of an account. Recordings asked for are
// offered over HTTP (with Range), optionally cut once to test resuming. The
// protocol is tools/videosim/VideoWire.h.
#include "TcpListener.h"
#include "WinTypes.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SimVideoDevice {
    std::string vid;
    std::vector<std::string> channels;  // channel names, channel 1 first
    bool online = true;
    std::string name = "MDVR";
    std::string version = "1.0";
};

class CVideoSim {
public:
    CVideoSim();
    ~CVideoSim();
    CVideoSim(const CVideoSim&) = delete;
    CVideoSim& operator=(const CVideoSim&) = delete;

    // H.264 elementary streams (Annex B); channel n plays clip (n - 1) mod count.
    BOOL LoadClips(const std::vector<std::string>& files);
    // The file offered for every recording asked for.
    void SetRecording(const std::string& file) { m_strRecording = file; }
    void AddDevice(const SimVideoDevice& device);
    // The quota sent to each link after its hello: seconds as text ("-1" unlimited);
    // empty user: the user the link logged in with.
    void SetQuota(const std::string& user, const std::string& seconds);
    // Pictures per stream before it falls silent (the connection stays); 0 endless.
    void SetFrameLimit(int frames) { m_nFrameLimit = frames; }
    // The first HTTP reply for each recording ends after this many body bytes.
    void SetCutAfter(long long bytes) { m_nCutAfter = bytes; }
    // Answer every download request with this result code ("" for the normal run).
    void SetDownloadResult(const std::string& rst);
    // The wait before the "file ready" reply, after "fetching".
    void SetFetchDelay(int ms) { m_nFetchDelayMs = ms; }

    BOOL Start(WORD port, WORD httpPort);
    void Stop();
    WORD GetPort() const { return m_listener.GetPort(); }
    WORD GetHttpPort() const { return m_http.GetPort(); }

    // Sends an XML text to every link (announcements, quota) now.
    void Broadcast(const std::string& xml);
    // Changes a device's online state and announces it.
    void SetOnline(const std::string& vid, bool online);

    int GetStreamsOpened() const { return m_nStreams; }
    // Streams that sent all their pictures (SetFrameLimit) and fell silent.
    int GetStreamsSilenced() const { return m_nSilenced; }
    int GetHttpRequests() const { return m_nHttpRequests; }
    std::vector<std::string> GetReceivedXml();
    std::string Announcement(const SimVideoDevice& device) const;

private:
    struct Conn;
    struct Unit {
        std::string bytes;
        bool picture = false;
    };
    void AcceptLoop();
    void HttpLoop();
    void Serve(std::shared_ptr<Conn> c);
    void ServeLink(const std::shared_ptr<Conn>& c, const std::string& hello, std::string buf);
    void ServePlayer(const std::shared_ptr<Conn>& c, const std::string& open);
    void ServeGlobalEye(const std::shared_ptr<Conn>& c, const std::string& open);
    void Stream(const std::shared_ptr<Conn>& c, std::size_t clipIndex);
    void ServeHttp(std::shared_ptr<CTcpConnection> c);
    bool Send(Conn& c, char kind, const std::string& payload);
    std::vector<std::string> DownloadReplies(const std::string& request);
    const SimVideoDevice* FindDevice(const std::string& vid) const;
    void Spawn(std::function<void()> fn);

    CTcpListener m_listener;
    CTcpListener m_http;
    std::thread m_acceptThread;
    std::thread m_httpThread;
    std::atomic<bool> m_bStop {false};
    std::mutex m_mutex;  // devices, links, threads, received texts
    std::vector<SimVideoDevice> m_devices;
    std::list<std::shared_ptr<Conn>> m_links;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> m_threads;
    std::vector<std::string> m_received;
    std::vector<std::vector<Unit>> m_clips;
    std::string m_strRecording;
    std::string m_strQuotaUser;
    std::string m_strQuotaTime = "-1";
    std::string m_strDownloadResult;
    std::vector<std::string> m_cutDone;
    std::atomic<int> m_nFrameLimit {0};
    std::atomic<long long> m_nCutAfter {0};
    std::atomic<int> m_nFetchDelayMs {1000};
    std::atomic<int> m_nStreams {0};
    std::atomic<int> m_nSilenced {0};
    std::atomic<int> m_nHttpRequests {0};
};
