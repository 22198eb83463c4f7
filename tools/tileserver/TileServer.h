#pragma once
// Stand-in for the online tile service and its place search, on 127.0.0.1. It
// speaks HTTP/1.1 with keep-alive, serves 256 x 256 GIF tiles that show their
// level and numbers for "/mapabc/maptile?v=w3.00&x=X&y=Y&zoom=Z" (and "v=w2.61"),
// answers 304 when If-Modified-Since names the tiles' Last-Modified text, and
// answers "/sisserver" place searches with "spatial_response" documents. Written
// from the service's request and reply rules alone: it links nothing of tilemap/.
//
// For the web map pages it also serves the demo city's tiles of the square-tile web
// map, "/demo/Z/X/Y.gif", and the files of a folder (SetWebFolder) by their paths.
// The picture-map tiles can show the same city (SetCityTiles): the control's level
// Z is the web map's level 17 - Z, its tile numbers the same.
//
// It can be told to misbehave for the next requests (SetFault), to play every reply
// kind a tile client has to judge. Every request is logged byte for byte.
#include "TcpListener.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CTileServer {
public:
    enum Fault {
        kNone,
        kCloseAfterReply,  // "Connection: close" on the reply (200 or 304), then close
        kDropAfterReply,   // a keep-alive reply, then the connection closed without a word
        kCutBody,          // the whole Content-Length announced, half the body sent, then close
        kCutAfterHeader,   // a 200 header announcing the tile, then close before any body byte
        kIncompleteGif,    // a GIF without its trailer, Content-Length matching what is sent
        kOversizeBody,     // a 70,000-byte body
        kNotFound,         // 404 with a small page, keep-alive
        kServerError,      // 500 with a small page, keep-alive
        kLongHeader,       // a reply header of more than 1,100 bytes
        kSlow,             // the reply only after the slow delay
        kJpeg,             // the tile as a JPEG picture
        kChunked,          // the body in chunked transfer coding
        kGzip,             // the body gzip-compressed (Content-Encoding: gzip)
        kNoReply,          // the request read, no answer until the client gives up
        kRefuse,           // the connection closed as soon as it is accepted
        kNotHttp,          // a reply that is not HTTP at all
    };

    CTileServer();
    ~CTileServer();
    CTileServer(const CTileServer&) = delete;
    CTileServer& operator=(const CTileServer&) = delete;

    // Listens on 127.0.0.1 (port 0: one the system chooses) and starts serving.
    bool Start(unsigned short port = 0);
    // Ends every connection and waits for the serving threads.
    void Stop();
    unsigned short GetPort() const { return m_port; }

    // The next `count` requests (-1: every request until changed) get the fault;
    // kRefuse counts connections instead.
    void SetFault(Fault fault, int count = -1);
    // The fault a command line names: none, 404, 500, slow, cut-header, cut-body,
    // no-reply, refuse, not-http; false for any other name.
    static bool FaultByName(const std::string& name, Fault& fault);
    void SetSlowMs(int ms) { m_slowMs = ms; }
    // A keep-alive connection idle this long is closed, as real servers do.
    void SetIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }
    // The Last-Modified text of every tile.
    void SetLastModified(const std::string& text);
    // The picture-map tiles show the demo city instead of their numbers (for the
    // demos; tests judge the numbers). The city's tiles carry a Last-Modified text
    // of their own, so tiles cached from the numbered kind are fetched again.
    void SetCityTiles(bool on);
    // The place search answers only requests with this access key (empty: any).
    void SetAccessKey(const std::string& key);
    // The body (a GB2312 document) answered to a place search at this point,
    // matched to 1e-6 degree; other points get a built-in document.
    void SetPlaceReply(double lng, double lat, const std::string& body);

    // Files of this folder and below are served by their paths ("/a/b.html"); empty:
    // none.
    void SetWebFolder(const std::string& folder);

    // Whether each request is kept whole for Requests (on at first). The programs
    // that serve for hours turn it off: the counts by target stay, the texts would
    // grow with every request.
    void SetKeepRequests(bool keep);
    // Requests as they arrived (request line, headers and the empty line).
    std::vector<std::string> Requests() const;
    // Requests whose target starts with the prefix.
    int RequestCount(const std::string& targetPrefix = "/") const;
    // Connections accepted (refused ones too).
    int ConnectionCount() const { return m_connections; }
    // Waits until the stand-in has closed this many of the connections it accepted
    // (refused ones too), at most the given time; false when it had not by then.
    bool WaitForClosedConnections(int count, int timeoutMs) const;
    // The counts as text, for scripts that measure a client: "connections N",
    // "requests N", then "N TARGET" for each target asked for, one a line.
    std::string CountsText() const;
    // The same into a file, whole or not at all (written beside it and renamed).
    bool WriteCounts(const std::string& file) const;
    // Forgets the requests and the connection counts.
    void ClearLog();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void Run();
    void CountClosed();
    void Serve(CTcpConnection& connection);
    // Answers one request; false when the connection is to be closed.
    bool Answer(CTcpConnection& connection, const std::string& head);
    bool AnswerTile(CTcpConnection& connection, const std::string& head, const std::string& target, Fault fault,
                    bool clientCloses);
    bool AnswerPlace(CTcpConnection& connection, const std::string& target, Fault fault, bool clientCloses);
    bool AnswerDemoTile(CTcpConnection& connection, const std::string& path, bool clientCloses);
    bool AnswerFile(CTcpConnection& connection, const std::string& path, bool clientCloses);
    Fault TakeFault(bool forConnection);
    bool Pause(int ms);

    CTcpListener m_listener;
    unsigned short m_port = 0;
    std::thread m_acceptThread;
    std::list<Worker> m_workers;  // only the accept thread and Stop touch it
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_slowMs{6000};
    std::atomic<int> m_idleTimeoutMs{15000};

    mutable std::mutex m_lock;  // guards everything below
    Fault m_fault = kNone;
    int m_faultCount = 0;
    std::string m_lastModified = "Mon, 01 Jan 2024 00:00:00 GMT";
    bool m_cityTiles = false;
    std::string m_accessKey;
    std::string m_webFolder;
    std::map<std::pair<long long, long long>, std::string> m_placeReplies;
    std::vector<std::string> m_requests;
    bool m_keepRequests = true;
    std::size_t m_requestTotal = 0;
    std::map<std::string, int> m_targetCounts;  // requests by target
    int m_closed = 0;
    mutable std::condition_variable m_closedChanged;
};
