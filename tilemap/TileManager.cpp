#include "TileManager.h"

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"
#include "PlaceLookup.h"
#include "TileMapSettings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
std::mutex g_cacheFolderMutex;
std::string g_cacheFolder;
bool g_cacheFolderReady = false;

int Remainder(LONG a, int b) { return int(a % b); }  // takes the sign of the dividend

std::atomic<int> g_firstRetryMs{0}, g_lastRetryMs{0};

struct BlockDeleter {
    void operator()(BYTE* p) const { delete[] p; }
};
}  // namespace

CTileManager::CTileManager(const std::vector<std::string>& defaultHosts, bool firstEdition)
    : m_firstEdition(firstEdition) {
    for (const std::string& h : defaultHosts) {
        Host host{{}, 80, true};
        CTileMapSettings::SplitHost(h, host.name, host.port);
        m_hosts.push_back(host);
    }
}

CTileManager::~CTileManager() {
    Stop();
    CAutoLock lock(m_tableLock);
    m_table.clear();
}

void CTileManager::SetCacheFolder(std::string_view folder) {
    std::lock_guard<std::mutex> lock(g_cacheFolderMutex);
    g_cacheFolder = std::string(folder);
    if (!g_cacheFolder.empty() && g_cacheFolder.back() != '/') g_cacheFolder += '/';
    g_cacheFolderReady = false;
}

std::string CTileManager::CacheFolder() {
    std::lock_guard<std::mutex> lock(g_cacheFolderMutex);
    return g_cacheFolder;
}

BOOL CTileManager::PrepareCacheFolder() {
    std::lock_guard<std::mutex> lock(g_cacheFolderMutex);
    if (g_cacheFolderReady) return TRUE;
    if (g_cacheFolder.empty()) {
        CLog::LogString(0, "CTileManager::PrepareCacheFolder no cache folder");
        return FALSE;
    }
    const fs::path root = paths::ToFsPath(g_cacheFolder);
    std::error_code ec;
    fs::create_directories(root, ec);
    fs::path dir = root;
    if (dir.filename().empty()) dir = dir.parent_path();
    // A folder reached through a link could be somebody else's.
    if (fs::is_symlink(dir, ec) || !fs::is_directory(dir, ec)) {
        CLog::LogString(0, "CTileManager::PrepareCacheFolder cache folder unusable");
        return FALSE;
    }
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
        CLog::LogString(0, "CTileManager::PrepareCacheFolder cannot make the cache folder private");
        return FALSE;
    }
    for (int level = 15; level >= 0; --level) fs::create_directory(dir / std::to_string(level), ec);
    g_cacheFolderReady = true;
    return TRUE;
}

void CTileManager::SetInvalidate(std::function<void(int, int, int, int)> invalidate) {
    CAutoLock lock(m_tableLock);
    m_invalidate = std::move(invalidate);
}

std::string CTileManager::TileKey(int level, LONG x, LONG y) {
    return StrFormat("%d_%d_%d", level, int(x / 256), int(y / 256));
}

const CPixelBuffer& CTileManager::Placeholder() {
    static const CPixelBuffer placeholder(256, 256, 0x00D8D8D8);
    return placeholder;
}

void CTileManager::SetRetryDelaysForTest(int firstMs, int lastMs) {
    g_firstRetryMs = firstMs;
    g_lastRetryMs = lastMs;
}

int CTileManager::RetryDelayMs(int failures) {
    const int first = g_firstRetryMs > 0 ? g_firstRetryMs.load() : kFirstRetryMs;
    const int last = g_lastRetryMs > 0 ? g_lastRetryMs.load() : kLastRetryMs;
    std::int64_t delay = first;
    for (int i = 1; i < failures && delay < last; ++i) delay *= 2;
    return int(std::min<std::int64_t>(delay, last));
}

std::int64_t CTileManager::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CTileManager::IsOnMap(int level, LONG x, LONG y) {
    if (level < 0 || level > 15) return false;
    const std::int64_t side = std::int64_t(1) << (25 - level);
    return x >= 0 && y >= 0 && x < side && y < side;
}

bool CTileManager::InLastPaint(CMapTile* tile) const {
    if (tile->Zoom() != m_level) return false;
    const std::int64_t x = tile->X(), y = tile->Y();
    return x + 256 > m_left && x < std::int64_t(m_left) + m_width && y + 256 > m_top &&
           y < std::int64_t(m_top) + m_height;
}

CMapTile* CTileManager::FindOrCreate(int level, LONG x, LONG y, bool* created) {
    const std::string key = TileKey(level, x, y);
    auto it = m_table.find(key);
    if (created) *created = false;
    if (it != m_table.end()) return it->second.get();
    if (created) *created = true;
    auto tile = std::make_unique<CMapTile>(x, y, level, CacheFolder(), m_firstEdition);
    CMapTile* p = tile.get();
    m_table.emplace(key, std::move(tile));
    return p;
}

CMapTile* CTileManager::FindTile(int level, LONG x, LONG y) {
    CAutoLock lock(m_tableLock);
    auto it = m_table.find(TileKey(level, x, y));
    return it == m_table.end() ? nullptr : it->second.get();
}

std::size_t CTileManager::TileCount() {
    CAutoLock lock(m_tableLock);
    return m_table.size();
}

BOOL CTileManager::PrepareView(LONG left, LONG top, int level, int width, int height, int tileW, int tileH) {
    BOOL ready = FALSE;
    {
        CAutoLock lock(m_tableLock);
        for (int h = Remainder(-left, tileW); h < width; h += tileW) {
            for (int m = Remainder(-top, tileH); m < height; m += tileH) {
                if (!IsOnMap(level, left + h, top + m)) continue;
                bool created = false;
                CMapTile* tile = FindOrCreate(level, left + h, top + m, &created);
                if (created) {
                    QueueCacheLoad(tile);
                } else if (tile->IsLoaded()) {
                    if (h + tileW >= width / 3 && h <= 2 * width / 3 && m + tileH >= height / 3 &&
                        m <= 2 * height / 3)
                        ready = TRUE;
                } else if (tile->State() == CMapTile::kNeedsDownload) {
                    // A tile that failed while out of sight waits in no queue; back in
                    // sight it goes again once its wait is over.
                    RequeueDownload(tile);
                }
            }
        }
        m_left = left;
        m_top = top;
        m_level = level;
        m_width = width;
        m_height = height;
    }
    ResumeAll();
    return ready;
}

void CTileManager::DrawTiles(CPixelBuffer& dc, LONG left, LONG top, int level, int width, int height, int tileW,
                             int tileH, int mode) {
    // The placeholder shows only where no tile picture lands: the strips before the
    // first column and row of tiles and the parts of each cell its picture leaves
    // open. Its copies keep the grid they had when it was laid under the whole view.
    const CPixelBuffer& blank = Placeholder();
    const int originX = Remainder(-(width / 4), 256), originY = Remainder(-(height / 4), 256);
    const int h0 = Remainder(-left, tileW), m0 = Remainder(-top, tileH);
    dc.FillPattern(blank, originX, originY, 0, 0, std::min(h0, width), height);
    dc.FillPattern(blank, originX, originY, std::max(h0, 0), 0, width, std::min(m0, height));
    // Sizes first, tiles after: a wider picture may reach into the next cell, and
    // there it must lie over the placeholder as it did when that lay under all.
    for (int h = h0; h < width; h += tileW) {
        for (int m = m0; m < height; m += tileH) {
            int w = 0, t = 0;
            if (IsOnMap(level, left + h, top + m)) {
                CAutoLock lock(m_tableLock);
                FindOrCreate(level, left + h, top + m, nullptr)->ImageSize(w, t);
            }
            if (w < tileW) dc.FillPattern(blank, originX, originY, h + w, m, h + tileW, m + tileH);
            if (t < tileH) dc.FillPattern(blank, originX, originY, h, m + t, h + std::min(w, tileW), m + tileH);
        }
    }
    for (int h = h0; h < width; h += tileW) {
        for (int m = m0; m < height; m += tileH) {
            if (!IsOnMap(level, left + h, top + m)) continue;
            CAutoLock lock(m_tableLock);
            CMapTile* tile = FindOrCreate(level, left + h, top + m, nullptr);
            tile->Draw(dc, h, m, 256, 256, mode);
        }
    }
}

void CTileManager::DrawTilesFromCache(CPixelBuffer& dc, LONG left, LONG top, int level, int width, int height,
                                      int tileW, int tileH) {
    std::unique_ptr<BYTE[]> block;
    for (int h = Remainder(-left, tileW); h < width; h += tileW) {
        for (int m = Remainder(-top, tileH); m < height; m += tileH) {
            if (!IsOnMap(level, left + h, top + m)) continue;
            CAutoLock lock(m_tableLock);
            CMapTile* tile = FindOrCreate(level, left + h, top + m, nullptr);
            if (!tile->IsLoaded()) {
                if (!block) block.reset(new BYTE[kBlockSize]);
                tile->LoadFromCache(block.get(), kBlockSize);
            }
            tile->Draw(dc, h, m, 256, 256, 1);
        }
    }
}

void CTileManager::OnTileReady(LONG tileX, LONG tileY, int tileZoom) {
    std::function<void(int, int, int, int)> invalidate;
    int x = 0, y = 0;
    {
        CAutoLock lock(m_tableLock);
        if (!m_invalidate || tileZoom != m_level) return;
        invalidate = m_invalidate;
        x = int(tileX - m_width / 4 - m_left);
        y = int(tileY - m_height / 4 - m_top);
    }
    invalidate(x, y, 256, 256);
}

// Hosts ------------------------------------------------------------------------

void CTileManager::AddHost(std::string_view name, int port) {
    CAutoLock lock(m_hostLock);
    if (int(m_hosts.size()) >= kMaxHosts) {
        CLog::LogString(1, "CTileManager::AddHost host list full");
        return;
    }
    // The port comes as a 16-bit value; ports above 32767 arrive negative and
    // are the same port read unsigned.
    m_hosts.push_back({std::string(name), int(WORD(port)), true});
}

int CTileManager::HostCount() {
    CAutoLock lock(m_hostLock);
    return int(m_hosts.size());
}

BOOL CTileManager::PickHost(int& cursor, std::string& name, int& port, int* waitMs) {
    CAutoLock lock(m_hostLock);
    const std::int64_t now = NowMs();
    const int count = int(m_hosts.size());
    std::int64_t wait = 1000;
    if (count > 0) {
        int c = cursor == -1 ? std::rand() % count : cursor;
        c = ((c % count) + count) % count;
        for (int i = 0; i < count; ++i) {
            const int k = (c + i) % count;
            Host& h = m_hosts[k];
            if (!h.enabled) continue;
            if (h.retryAt > now) {
                wait = std::min(wait, h.retryAt - now);
                continue;
            }
            cursor = k;
            name = h.name;
            port = h.port;
            // A host that failed is tried by one downloader; the others wait for
            // what that try finds instead of all knocking at once.
            if (h.failures > 0) {
                const std::int64_t until = now + RetryDelayMs(h.failures);
                ForEachEntry(name, port, [&](Host& same) {
                    same.retryAt = until;
                    same.probing = true;
                });
            }
            return TRUE;
        }
    }
    if (waitMs) *waitMs = int(std::max<std::int64_t>(wait, 1));
    return FALSE;
}

void CTileManager::HostFailed(std::string_view name, int port) {
    CAutoLock lock(m_hostLock);
    const std::int64_t now = NowMs();
    ForEachEntry(name, port, [&](Host& h) {
        // Connects begun before the first failure was noted fail with it; they do
        // not lengthen the wait. Only the one try after a wait does.
        if (h.failures > 0 && !h.probing) return;
        ++h.failures;
        h.probing = false;
        h.retryAt = now + RetryDelayMs(h.failures);
    });
}

void CTileManager::HostReached(std::string_view name, int port) {
    CAutoLock lock(m_hostLock);
    ForEachEntry(name, port, [](Host& h) {
        h.failures = 0;
        h.retryAt = 0;
        h.probing = false;
    });
}

void CTileManager::SetHostEnabled(std::string_view name, int port, bool enabled) {
    // The same server may stand in the list more than once (the default hosts are
    // all "localhost" until set); every entry of it is the same server, and a
    // downloader whose cursor rests on a later copy must not try it forever.
    CAutoLock lock(m_hostLock);
    ForEachEntry(name, port, [&](Host& h) { h.enabled = enabled; });
}

void CTileManager::EnableAllHosts() {
    CAutoLock lock(m_hostLock);
    for (Host& h : m_hosts) h.enabled = true;
}

// Queues -----------------------------------------------------------------------

void CTileManager::ResumeAll() {
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        ++m_workSequence;
    }
    m_wake.notify_all();
}

void CTileManager::QueueCacheLoad(CMapTile* tile) {
    {
        CAutoLock lock(m_cacheQueueLock);
        if (!tile->TakeForCacheLoad()) return;
        if (std::find(m_cacheQueue.begin(), m_cacheQueue.end(), tile) == m_cacheQueue.end())
            m_cacheQueue.push_front(tile);
    }
    ResumeAll();
}

CMapTile* CTileManager::TakeViewTile(std::deque<CMapTile*>& queue, std::int64_t now) {
    // Serves the current picture column by column, left to right and top to
    // bottom, before anything queued for older pictures; a tile waiting after a
    // failure is passed over until its wait is over. Called under the table lock
    // and the queue's lock.
    if (m_level < 0 || queue.empty()) return nullptr;
    for (int b = Remainder(-m_left - m_width / 4, 256); b < m_width; b += 256) {
        for (int d = Remainder(-m_top - m_height / 4, 256); d < m_height; d += 256) {
            auto it = m_table.find(TileKey(m_level, b + m_left, d + m_top));
            if (it == m_table.end() || it->second->IsLoaded() || !it->second->IsDue(now)) continue;
            auto q = std::find(queue.begin(), queue.end(), it->second.get());
            if (q == queue.end()) continue;
            queue.erase(q);
            return it->second.get();
        }
    }
    return nullptr;
}

CMapTile* CTileManager::PopLoadedAware(std::deque<CMapTile*>& queue) {
    while (!queue.empty()) {
        CMapTile* tile = queue.front();
        queue.pop_front();
        if (!tile->IsLoaded()) return tile;
    }
    return nullptr;
}

CMapTile* CTileManager::NextCacheLoad() {
    if (m_stopping) return nullptr;
    CAutoLock table(m_tableLock);
    CAutoLock lock(m_cacheQueueLock);
    if (CMapTile* tile = TakeViewTile(m_cacheQueue, NowMs())) return tile;
    return PopLoadedAware(m_cacheQueue);
}

void CTileManager::QueueDownload(CMapTile* tile) {
    {
        CAutoLock lock(m_downloadQueueLock);
        auto it = std::find(m_downloadQueue.begin(), m_downloadQueue.end(), tile);
        if (it != m_downloadQueue.end()) {
            m_downloadQueue.erase(it);
            m_downloadQueue.push_front(tile);
        } else if (tile->TakeForDownload()) {
            m_downloadQueue.push_front(tile);
        }
    }
    ResumeAll();
}

void CTileManager::RequeueDownload(CMapTile* tile) {
    {
        CAutoLock lock(m_downloadQueueLock);
        if (!tile->TakeForDownload()) return;
        m_downloadQueue.push_back(tile);
    }
    ResumeAll();
}

CMapTile* CTileManager::NextDownload(int* waitMs) {
    if (waitMs) *waitMs = 1000;
    if (m_stopping) return nullptr;
    const std::int64_t now = NowMs();
    CAutoLock table(m_tableLock);
    CAutoLock lock(m_downloadQueueLock);
    if (CMapTile* tile = TakeViewTile(m_downloadQueue, now)) return tile;
    for (auto it = m_downloadQueue.begin(); it != m_downloadQueue.end();) {
        CMapTile* tile = *it;
        if (tile->IsLoaded()) {
            it = m_downloadQueue.erase(it);
            continue;
        }
        if (tile->Failures() > 0 && !InLastPaint(tile)) {
            // Failed tiles are tried again only while they are seen; this one waits
            // out of the queue until a paint shows it again.
            tile->MarkNeedsDownload();
            it = m_downloadQueue.erase(it);
            continue;
        }
        if (tile->IsDue(now)) {
            m_downloadQueue.erase(it);
            return tile;
        }
        if (waitMs) *waitMs = int(std::clamp<std::int64_t>(tile->RetryAt() - now, 1, *waitMs));
        ++it;
    }
    return nullptr;
}

void CTileManager::QueueRefresh(CMapTile* tile) {
    {
        CAutoLock lock(m_refreshQueueLock);
        if (!tile->TakeForRefresh()) return;
        m_refreshQueue.push_back(tile);
    }
    ResumeAll();
}

CMapTile* CTileManager::NextRefresh() {
    if (m_stopping) return nullptr;
    CAutoLock lock(m_refreshQueueLock);
    if (m_refreshQueue.empty()) return nullptr;
    CMapTile* tile = m_refreshQueue.front();
    m_refreshQueue.pop_front();
    return tile;
}

void CTileManager::MarkRefreshedFresh() {
    CAutoLock lock(m_refreshQueueLock);
    for (CMapTile* tile : m_refreshQueue) tile->MarkFresh();
    m_refreshQueue.clear();
}

void CTileManager::ClearQueues() {
    {
        CAutoLock lock(m_cacheQueueLock);
        m_cacheQueue.clear();
    }
    {
        CAutoLock lock(m_downloadQueueLock);
        m_downloadQueue.clear();
    }
    CAutoLock lock(m_refreshQueueLock);
    m_refreshQueue.clear();
}

void CTileManager::Evict() {
    CAutoLock lock(m_tableLock);
    if (m_table.size() < kEvictionThreshold) return;
    for (auto it = m_table.begin(); it != m_table.end();) {
        CMapTile* tile = it->second.get();
        bool keep = !(tile->IsFresh() && tile->IsLoaded());
        if (!keep && std::abs(tile->Zoom() - m_level) <= 1 && m_level >= 0) {
            const std::int64_t dx =
                std::llabs((std::int64_t(m_left) << m_level) - (std::int64_t(tile->X()) << tile->Zoom())) >> m_level;
            const std::int64_t dy =
                std::llabs((std::int64_t(m_top) << m_level) - (std::int64_t(tile->Y()) << tile->Zoom())) >> m_level;
            keep = dx <= 2 * std::int64_t(m_width) && dy <= 2 * std::int64_t(m_height);
        }
        if (keep)
            ++it;
        else
            it = m_table.erase(it);
    }
}

// Threads ----------------------------------------------------------------------

BOOL CTileManager::Start() {
    if (!m_threads.empty()) return TRUE;
    m_stopping = false;
    if (CacheFolder().empty()) SetCacheFolder(CTileMapSettings::DefaultCacheFolder());
    if (!PrepareCacheFolder()) return FALSE;
    auto launch = [this](void (CTileManager::*body)()) {
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            ++m_running;
        }
        m_threads.emplace_back([this, body] {
            (this->*body)();
            ThreadEnded();
        });
    };
    if (m_connector)
        for (int i = 0; i < kDownloaders; ++i) launch(&CTileManager::DownloaderThread);
    launch(&CTileManager::CacheLoaderThread);
    launch(&CTileManager::HousekeepingThread);
    return TRUE;
}

void CTileManager::ThreadEnded() {
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        --m_running;
    }
    m_wake.notify_all();
}

void CTileManager::ShutdownAll() {
    {
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        for (CTileConnection* c : m_connections) c->Shutdown();
        for (auto& [key, session] : m_sessions) session->Close();
    }
    if (m_connector) m_connector->AbortConnects();
}

void CTileManager::Stop() {
    m_stopping = true;
    ClearQueues();
    // A thread may open a connection or start a connect just after a pass, so the
    // passes repeat until every thread has ended; then none is left to join.
    for (;;) {
        ShutdownAll();
        ResumeAll();
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        if (m_wake.wait_for(lock, std::chrono::milliseconds(50), [&] { return m_running == 0; })) break;
    }
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
    // Sessions are filed only while not stopping, so one more pass ends them all.
    ShutdownAll();
    std::map<int, std::thread> lookups;
    {
        std::lock_guard<std::mutex> lock(m_lookupMutex);
        lookups.swap(m_lookups);
        m_lookupsEnded.clear();
    }
    for (auto& [serial, t] : lookups) t.join();
}

void CTileManager::WaitForWork(std::uint64_t seenSequence, int milliseconds) {
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                    [&] { return m_stopping || m_workSequence != seenSequence; });
}

std::string CTileManager::RegisterSession(CGisSession* session) {
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    if (m_stopping) return {};
    std::string key = StrFormat("GIS%d", ++m_sessionSerial);
    m_sessions.emplace(key, session);
    return key;
}

void CTileManager::UnregisterSession(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    m_sessions.erase(key);
}

std::size_t CTileManager::OpenConnectionCount() {
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    return m_connections.size() + m_sessions.size();
}

std::string CTileManager::LookupPlace(std::string_view baseUrl, std::string_view defaultUrl,
                                      std::string_view accessKey, double lng, double lat) {
    auto fetch = [this](const std::string& url) -> std::string {
        CGisSession session;
        const std::string key = RegisterSession(&session);
        if (key.empty()) return {};
        std::string reply = session.Fetch(url);
        UnregisterSession(key);
        return reply;
    };
    return CPlaceLookup::Lookup(baseUrl, defaultUrl, accessKey, lng, lat, fetch);
}

void CTileManager::ReapPlaceLookups() {
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> lock(m_lookupMutex);
        for (int serial : m_lookupsEnded) {
            auto it = m_lookups.find(serial);
            if (it == m_lookups.end()) continue;
            ended.push_back(std::move(it->second));
            m_lookups.erase(it);
        }
        m_lookupsEnded.clear();
    }
    for (std::thread& t : ended) t.join();
}

BOOL CTileManager::StartPlaceLookup(short id, double lng, double lat, std::string baseUrl, std::string defaultUrl,
                                    std::string accessKey, PlaceCallback finished) {
    if (m_stopping) return FALSE;
    ReapPlaceLookups();
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    const int serial = ++m_lookupSerial;
    // The thread files itself as ended only after this lock is left, so its entry
    // is always in the map by then.
    m_lookups.emplace(serial, std::thread([this, serial, id, lng, lat, baseUrl = std::move(baseUrl),
                                           defaultUrl = std::move(defaultUrl), accessKey = std::move(accessKey),
                                           finished = std::move(finished)] {
                          const std::string text = LookupPlace(baseUrl, defaultUrl, accessKey, lng, lat);
                          // A lookup cut short by Stop reports nothing to a control that is going away.
                          if (!m_stopping && finished) finished(id, lng, lat, text);
                          std::lock_guard<std::mutex> ended(m_lookupMutex);
                          m_lookupsEnded.push_back(serial);
                      }));
    return TRUE;
}

void CTileManager::Register(CTileConnection* connection) {
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    m_connections.insert(connection);
    if (m_stopping) connection->Shutdown();
}

void CTileManager::Unregister(CTileConnection* connection) {
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    m_connections.erase(connection);
}

bool CTileManager::CacheLoadStep(BYTE* block) {
    CMapTile* tile = NextCacheLoad();
    if (!tile) return false;
    const LONG x = tile->X(), y = tile->Y();
    const int zoom = tile->Zoom();
    if (tile->LoadFromCache(block, kBlockSize)) {
        {
            // Once fresh the tile may be evicted by the housekeeping thread, so it is
            // looked at again only while the table says it is still there.
            CAutoLock lock(m_tableLock);
            auto it = m_table.find(TileKey(zoom, x, y));
            if (it != m_table.end() && it->second.get() == tile && !tile->IsFresh()) QueueRefresh(tile);
        }
        OnTileReady(x, y, zoom);
    } else {
        tile->MarkNeedsDownload();
        QueueDownload(tile);
    }
    return true;
}

void CTileManager::CacheLoaderThread() {
    std::unique_ptr<BYTE[]> block(new BYTE[kBlockSize]);
    while (!m_stopping) {
        std::uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            seen = m_workSequence;
        }
        if (!CacheLoadStep(block.get())) WaitForWork(seen, 1000);
    }
}

void CTileManager::HousekeepingThread() {
    while (!m_stopping) {
        // About 5.1 s between passes; a stop ends the wait at once.
        {
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(5100), [&] { return m_stopping.load(); });
        }
        if (m_stopping) break;
        EnableAllHosts();
        Evict();
    }
}

void CTileManager::DownloadFailed(CMapTile* tile, int kind) {
    if (tile->IsLoaded()) {
        // A refresh that failed: the stale picture stays shown, as it was.
        tile->MarkCached();
        return;
    }
    if (kind == CMapTile::kUnchanged) tile->ForgetLastModified();
    tile->MarkFailed(NowMs() + RetryDelayMs(tile->Failures() + 1));
    RequeueDownload(tile);
}

void CTileManager::DownloaderThread() {
    std::unique_ptr<BYTE[]> block(new BYTE[kBlockSize]);
    std::unique_ptr<CTileConnection> connection;
    std::string host;
    int port = 0;
    int cursor = -1;
    int exchanges = 0;  // on the open connection
    auto close = [&] {
        if (!connection) return;
        Unregister(connection.get());
        connection.reset();
    };
    auto pause = [&](int milliseconds) {
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_stopping.load(); });
    };
    while (!m_stopping) {
        std::uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            seen = m_workSequence;
        }
        int waitMs = 1000;
        CMapTile* tile = NextDownload(&waitMs);
        if (!tile) tile = NextRefresh();
        if (!tile) {
            // Also woken when a waiting tile's time comes, since no push marks that.
            WaitForWork(seen, waitMs);
            continue;
        }
        while (!connection && !m_stopping) {
            std::string name;
            int namePort = 0;
            int hostWaitMs = 1000;
            if (!PickHost(cursor, name, namePort, &hostWaitMs)) {
                // Every host waits after failed connects (or there is none).
                pause(hostWaitMs);
                continue;
            }
            connection = m_connector->Connect(name, namePort, m_stopping);
            if (connection) {
                Register(connection.get());
                HostReached(name, namePort);
                host = name;
                port = namePort;
                exchanges = 0;
                break;
            }
            HostFailed(name, namePort);
            ++cursor;
        }
        if (m_stopping) {
            // The tile goes back to where a later start finds it.
            tile->MarkNeedsDownload();
            break;
        }
        int result = CMapTile::kFailure | CMapTile::kClose;
        if (tile->SendRequest(*connection, host, port)) result = tile->ReceiveResponse(*connection, block.get(), kBlockSize);
        const int kind = result & 0xF0, action = result & 0x0F;
        if (action == CMapTile::kStopping) break;
        // A kept-alive connection the host closed while it lay idle fails before any
        // reply: the tile is not to blame, and goes again at once on a new connection.
        const bool staleConnection = exchanges++ > 0 && action == CMapTile::kClose && !tile->ReplyArrived();
        // A tile marked fresh may be evicted at once: it is not touched after that.
        bool fresh = false;
        if (kind == CMapTile::kNewImage) {
            OnTileReady(tile->X(), tile->Y(), tile->Zoom());
            tile->SaveToCache(block.get());
            fresh = true;
        } else if (kind == CMapTile::kUnchanged && tile->IsLoaded()) {
            fresh = true;
        }
        if (action == CMapTile::kClose) {
            close();
            ++cursor;
        }
        if (fresh) {
            tile->MarkFresh();
            if (kind == CMapTile::kUnchanged) MarkRefreshedFresh();
        } else if (staleConnection) {
            tile->MarkNeedsDownload();
            RequeueDownload(tile);
        } else {
            // Back at the tail of the queue (to the next host when the connection
            // closed), after a wait that grows with each failure of this tile.
            DownloadFailed(tile, kind);
        }
    }
    close();
}
