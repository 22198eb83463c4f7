#pragma once
// Every tile the control has met, the order in which tiles are loaded from the
// disk cache or fetched from a tile host, the tile hosts, and the worker threads
// that do this: four downloaders, one cache loader and one housekeeping thread.
// It also runs the place lookups of the control and files their sessions, so that
// one Stop ends everything the control has running. Workers sleep on a condition
// and are woken by every push; Stop asks them to end, shuts their connections and
// sessions down and joins them.
#include "GbkText.h"
#include "GisSession.h"
#include "MapTile.h"
#include "PixelBuffer.h"
#include "Sync.h"
#include "TileConnector.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class CTileManager {
public:
    static constexpr int kDownloaders = 4;
    static constexpr int kMaxHosts = 80;
    static constexpr int kBlockSize = 65536;
    static constexpr std::size_t kEvictionThreshold = 1000;
    // A tile that brought no picture, and a host that could not be reached, is tried
    // again only after a wait: the first, doubled at each further failure up to the
    // last. Tests shorten them (process-wide; 0 restores these).
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLastRetryMs = 60000;
    static void SetRetryDelaysForTest(int firstMs, int lastMs);
    // The wait after the given number of failures in a row (1 or more).
    static int RetryDelayMs(int failures);
    // Whether a tile of this origin lies in the map of its level: the map is
    // 2^25 pixels wide and high at level 0, halved at each level. No tile host has
    // tiles beyond it (negative numbers among them), so none is asked for them.
    static bool IsOnMap(int level, LONG x, LONG y);

    // The host list starts with the default hosts, each "name" (port 80) or
    // "name:port" as the settings hold them.
    explicit CTileManager(const std::vector<std::string>& defaultHosts, bool firstEdition = false);
    ~CTileManager();
    CTileManager(const CTileManager&) = delete;
    CTileManager& operator=(const CTileManager&) = delete;

    // The cache folder is one per process. SetCacheFolder before the first Start
    // chooses it; the first Start creates it (owner-only) with its 16 level folders.
    static void SetCacheFolder(std::string_view folder);
    static std::string CacheFolder();
    static BOOL PrepareCacheFolder();

    // With no connector the downloaders do not run (cache only).
    void SetConnector(std::shared_ptr<CTileConnector> connector) { m_connector = std::move(connector); }
    // Called with the window rectangle (x, y, width, height) a tile now covers.
    void SetInvalidate(std::function<void(int, int, int, int)> invalidate);

    BOOL Start();
    void Stop();

    BOOL PrepareView(LONG left, LONG top, int level, int width, int height, int tileW = 256, int tileH = 256);
    void DrawTiles(CPixelBuffer& dc, LONG left, LONG top, int level, int width, int height, int tileW, int tileH,
                   int mode);
    void DrawTilesFromCache(CPixelBuffer& dc, LONG left, LONG top, int level, int width, int height,
                            int tileW = 256, int tileH = 256);
    void OnTileReady(LONG tileX, LONG tileY, int tileZoom);

    void AddHost(std::string_view name, int port);
    // The next enabled host from the cursor on (-1: a random start) whose wait after
    // failed connects is over; FALSE when there is none, and nothing changes but
    // `waitMs`, the time until the first wait ends (at most a second). A host that
    // had failed is handed to one downloader at a time until it is reached.
    BOOL PickHost(int& cursor, std::string& name, int& port, int* waitMs = nullptr);
    void SetHostEnabled(std::string_view name, int port, bool enabled);
    // A connect to the host failed: every entry of it waits (RetryDelayMs) before the
    // next try. HostReached ends the waits.
    void HostFailed(std::string_view name, int port);
    void HostReached(std::string_view name, int port);
    void EnableAllHosts();
    int HostCount();

    // Queues.
    void QueueCacheLoad(CMapTile* tile);
    CMapTile* NextCacheLoad();
    void QueueDownload(CMapTile* tile);
    void RequeueDownload(CMapTile* tile);
    // A tile to download now; with none, `waitMs` is the time until a tile that
    // waits after a failure may go again (at most a second).
    CMapTile* NextDownload(int* waitMs = nullptr);
    void QueueRefresh(CMapTile* tile);
    CMapTile* NextRefresh();
    void MarkRefreshedFresh();
    void ClearQueues();
    void ResumeAll();

    void Evict();
    std::size_t TileCount();
    CMapTile* FindTile(int level, LONG x, LONG y);
    static std::string TileKey(int level, LONG x, LONG y);
    // The blank a missing tile shows: light grey.
    static const CPixelBuffer& Placeholder();

    // One pass of each worker's loop, for the threads and for tests.
    bool CacheLoadStep(BYTE* block);

    // Place lookups (getGisInfo). The base URL is tried first when it is set, then
    // the default; each exchange runs in a session filed under "GIS%d" until it
    // ends, and Stop ends it. The text, or empty on any failure or after Stop.
    std::string LookupPlace(std::string_view baseUrl, std::string_view defaultUrl, std::string_view accessKey,
                            double lng, double lat);
    // The same on a thread of its own that this manager owns; `finished` is called
    // on that thread with the request and the text, unless Stop ended the lookup.
    // FALSE (nothing started) once stopping.
    using PlaceCallback = std::function<void(short id, double lng, double lat, const std::string& text)>;
    BOOL StartPlaceLookup(short id, double lng, double lat, std::string baseUrl, std::string defaultUrl,
                          std::string accessKey, PlaceCallback finished);
    // Files an open session under "GIS%d" (its key), or answers "" once stopping.
    std::string RegisterSession(CGisSession* session);
    void UnregisterSession(const std::string& key);
    std::size_t OpenConnectionCount();

private:
    struct Host {
        std::string name;
        int port;
        bool enabled;
        int failures = 0;            // connects failed in a row
        std::int64_t retryAt = 0;    // no connect before this (NowMs)
        bool probing = false;        // one downloader tries it after a wait
    };
    static std::int64_t NowMs();
    // Calls f on every entry of the host list naming this server; under the host lock.
    template <class F>
    void ForEachEntry(std::string_view name, int port, F f) {
        for (Host& h : m_hosts)
            if (h.port == port && gbk::EqualsNoCase(h.name, name)) f(h);
    }
    // Whether a tile lies in the rectangle of the last paint; under the table lock.
    bool InLastPaint(CMapTile* tile) const;
    // A tile whose exchange brought no picture.
    void DownloadFailed(CMapTile* tile, int kind);
    CMapTile* FindOrCreate(int level, LONG x, LONG y, bool* created);
    CMapTile* TakeViewTile(std::deque<CMapTile*>& queue, std::int64_t now);
    static CMapTile* PopLoadedAware(std::deque<CMapTile*>& queue);
    void DownloaderThread();
    void CacheLoaderThread();
    void HousekeepingThread();
    // Waits until work is pushed, the time passes or Stop is called.
    void WaitForWork(std::uint64_t seenSequence, int milliseconds);
    void Register(CTileConnection* connection);
    void Unregister(CTileConnection* connection);
    // Shuts down every registered connection, connect and session; their owners
    // close them.
    void ShutdownAll();
    void ThreadEnded();
    void ReapPlaceLookups();

    const bool m_firstEdition;
    CCriticalSection m_tableLock;
    std::unordered_map<std::string, std::unique_ptr<CMapTile>> m_table;
    LONG m_left = 0, m_top = 0;
    int m_level = -1, m_width = 0, m_height = 0;
    std::function<void(int, int, int, int)> m_invalidate;

    CCriticalSection m_cacheQueueLock, m_downloadQueueLock, m_refreshQueueLock;
    std::deque<CMapTile*> m_cacheQueue, m_downloadQueue, m_refreshQueue;

    CCriticalSection m_hostLock;
    std::vector<Host> m_hosts;

    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::uint64_t m_workSequence = 0;
    std::atomic<bool> m_stopping{false};
    std::vector<std::thread> m_threads;
    int m_running = 0;  // tile threads not yet ended; guarded by m_wakeMutex

    // The connection registry: tile sockets, and place-lookup sessions by key.
    std::mutex m_connectionMutex;
    std::set<CTileConnection*> m_connections;
    std::map<std::string, CGisSession*> m_sessions;
    int m_sessionSerial = 0;
    std::shared_ptr<CTileConnector> m_connector;

    // Place-lookup threads by serial; ended ones wait in m_lookupsEnded for their join.
    std::mutex m_lookupMutex;
    std::map<int, std::thread> m_lookups;
    std::vector<int> m_lookupsEnded;
    int m_lookupSerial = 0;
};
