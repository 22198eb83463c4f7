#pragma once
// One 256 x 256 map tile of one zoom level: its place, its cache file, its request
// to a tile host and the judging of the reply, its decoded bitmap and its drawing
// in colour or grey. The tile manager decides when a tile is loaded or fetched and
// on which connection; a tile sits in at most one of its queues, so only one tile
// thread works on a tile at a time.
#include "PixelBuffer.h"
#include "Sync.h"
#include "TileConnection.h"
#include "WinTypes.h"

#include <memory>
#include <string>
#include <string_view>

class CMapTile {
public:
    // States of a tile's life.
    enum : int {
        kNew = 0,
        kWaitingCacheLoad = 1,
        kNeedsDownload = 2,
        kCachedStale = 3,
        kWaitingRefresh = 4,
        kWaitingDownload = 5,
        kFresh = 6,
    };
    // Result kinds of ReceiveResponse (high four bits) and connection actions (low).
    enum : int {
        kNewImage = 0x00,
        kFailure = 0x10,
        kUnchanged = 0x20,
        kKeep = 0,
        kClose = 1,
        kStopping = 2,
    };
    static constexpr int kBitmapSize = 71680;
    static constexpr int kTailSize = 40;
    static constexpr int kFreshSeconds = 86400;

    // cacheFolder ends with a separator. The first edition asks for "v=w2.61".
    CMapTile(LONG x, LONG y, int zoom, std::string_view cacheFolder, bool firstEdition = false);
    ~CMapTile();
    CMapTile(const CMapTile&) = delete;
    CMapTile& operator=(const CMapTile&) = delete;

    LONG X() const { return m_x; }
    LONG Y() const { return m_y; }
    int Zoom() const { return m_zoom; }
    const std::string& CachePath() const { return m_cachePath; }
    std::string LastModified() const;
    std::int32_t Time() const { return m_time; }
    int Length() const { return m_length; }

    BOOL LoadFromCache(BYTE* buffer, int capacity);
    // The request exactly as it goes on the wire.
    std::string BuildRequest(std::string_view host, int port);
    BOOL SendRequest(CTileConnection& connection, std::string_view host, int port);
    int ReceiveResponse(CTileConnection& connection, BYTE* buffer, int capacity);
    // Whether any byte of a reply came since the last SendRequest: a kept-alive
    // connection the host had closed fails before that.
    bool ReplyArrived() const { return m_replyArrived; }
    BOOL SaveToCache(const BYTE* buffer);
    BOOL Decode(const BYTE* buffer, int length);
    // Draws at (x, y); mode 1 colour, 0 grey. FALSE when there is nothing to draw.
    BOOL Draw(CPixelBuffer& dc, int x, int y, int width, int height, int mode);
    // The size of the decoded picture; (0, 0) before it is decoded.
    void ImageSize(int& width, int& height);
    bool IsLoaded();
    static bool IsCompleteGif(const BYTE* data, std::size_t length);
    // The value of a header line: from after "name:" to the next CR LF; empty when
    // either is missing. Names match at the start of a line, in any case.
    static std::string HeaderValue(std::string_view header, std::string_view name);
    static std::string RequestPath(LONG x, LONG y, int zoom, bool firstEdition);

    int State();
    void MarkNeedsDownload();
    void MarkCached();
    void MarkFresh();
    bool TakeForCacheLoad();
    bool TakeForDownload();
    bool TakeForRefresh();
    bool IsFresh();
    // A download that brought no picture: the tile needs a download again (state 2),
    // not before `retryAt` (milliseconds of the tile manager's clock). Failures
    // counts them, so that each wait can be longer than the one before.
    void MarkFailed(std::int64_t retryAt);
    int Failures();
    // True when the tile has never failed or its wait is over.
    bool IsDue(std::int64_t now);
    std::int64_t RetryAt();
    // A 304 for a tile that has no picture (its cache file was unreadable) would
    // come again for every conditional request: the next one is asked plainly.
    void ForgetLastModified() { m_lastModified.clear(); }

    // Seconds of calendar time; tests replace the clock.
    static std::int32_t Now();
    static void SetClockForTest(std::int32_t (*clock)());
    // Tiles are written only while this much space is free on the cache volume.
    static void SetMinimumFreeMegabytes(std::uint64_t megabytes);

private:
    bool TakeState(int from, int to);
    void DeleteCacheFile();

    const LONG m_x;
    const LONG m_y;
    const int m_zoom;
    const bool m_firstEdition;
    std::string m_cachePath;
    std::string m_requestPath;
    std::string m_lastModified;
    std::int32_t m_time = 0;
    int m_state = kNew;
    int m_failures = 0;          // under the state lock, as is m_retryAt
    std::int64_t m_retryAt = 0;
    std::unique_ptr<BYTE[]> m_bitmap;
    bool m_decoded = false;
    BYTE m_savedPalette[1024] = {};
    // The bitmap's palette as the pixel buffer stores colours, kept with it.
    std::uint32_t m_palette[256] = {};
    bool m_colour = true;
    int m_length = 0;
    bool m_replyArrived = false;
    CCriticalSection m_imageLock;
    CCriticalSection m_stateLock;
};
