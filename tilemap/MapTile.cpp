/*
 * Gets one tile's picture from its cache file or from an HTTP reply, and draws it. Both sources
 * put a GIF in the caller's buffer, where it must pass IsCompleteGif before Decode unpacks it into
 * the tile's own 8-bit bitmap. ReceiveResponse also appends a 40-byte tail with the modification
 * text and arrival time; SaveToCache writes picture and tail from that same buffer, and
 * LoadFromCache reads them back. The image lock guards bitmap and palettes, while the state lock
 * guards the life state, failure count and retry time.
 */
#include "MapTile.h"

#include "GbkText.h"
#include "GifDecoder.h"
#include "Log.h"
#include "Paths.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {
// Null selects the system clock in Now.
std::atomic<std::int32_t (*)()> g_clock{nullptr};
std::atomic<std::uint64_t> g_minimumFreeMB{800};

// Writes the low byte first whatever the machine's own byte order, so Get32 reads back the same
// number from a cache file.
void Put32(BYTE* p, std::uint32_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}
std::int32_t Get32(const BYTE* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}
std::string LeftTrim(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return std::string(s.substr(i));
}
// The last-modified text keeps at most 33 characters so that the time field of
// the tail is never overwritten.
constexpr std::size_t kTextRoom = 33;
}  // namespace

// The folder and the number path are simply joined, which is why the folder must bring its own
// separator. The bitmap memory starts uninitialised; m_decoded stays false until Decode has filled
// it, and readers must test that first.
CMapTile::CMapTile(LONG x, LONG y, int zoom, std::string_view cacheFolder, bool firstEdition)
    : m_x(x), m_y(y), m_zoom(zoom), m_firstEdition(firstEdition), m_bitmap(new BYTE[kBitmapSize]) {
    m_cachePath = std::string(cacheFolder) + StrFormat("%d/%d/%d.tmp", zoom, int(x), int(y));
}

CMapTile::~CMapTile() = default;

std::int32_t CMapTile::Now() {
    if (auto clock = g_clock.load()) return clock();
    return std::int32_t(std::time(nullptr));
}
void CMapTile::SetClockForTest(std::int32_t (*clock)()) { g_clock = clock; }
void CMapTile::SetMinimumFreeMegabytes(std::uint64_t megabytes) { g_minimumFreeMB = megabytes; }

std::string CMapTile::LastModified() const { return m_lastModified; }

// The host counts tiles while the object holds pixels: x 2816 asks for tile 11. The cache path
// keeps the undivided pixel values.
std::string CMapTile::RequestPath(LONG x, LONG y, int zoom, bool firstEdition) {
    return StrFormat(firstEdition ? "/mapabc/maptile?v=w2.61&x=%d&y=%d&zoom=%d"
                                  : "/mapabc/maptile?v=w3.00&x=%d&y=%d&zoom=%d",
                     int(x / 256), int(y / 256), zoom);
}

// The request turns conditional as soon as a modification text is held, from the cache tail or an
// earlier reply; without one the host is asked for the picture outright.
std::string CMapTile::BuildRequest(std::string_view host, int port) {
    m_requestPath = RequestPath(m_x, m_y, m_zoom, m_firstEdition);
    std::string r = "GET " + m_requestPath + " HTTP/1.1\r\n";
    if (!m_lastModified.empty()) r += "If-Modified-Since:" + m_lastModified + "\r\n";
    r += "Accept: image/gif, */*\r\n";
    r += "Accept-Language: zh-cn\r\n";
    r += "Accept-Encoding: gzip, deflate\r\n";
    r += "User-Agent: Mozilla/5.0 \r\n";
    r += "Host: " + std::string(host) + StrFormat(":%d", port) + "\r\n";
    r += "Connection: Keep-Alive\r\n";
    r += "\r\n";
    return r;
}

BOOL CMapTile::SendRequest(CTileConnection& connection, std::string_view host, int port) {
    const std::string request = BuildRequest(host, port);
    // Cleared before the first byte goes out, so that ReplyArrived speaks of this request and not
    // of the previous one on the tile.
    m_replyArrived = false;
    std::size_t sent = 0;
    while (sent < request.size()) {
        // Send may accept only part of the text, so the loop goes on from the first unsent byte.
        const int n = connection.Send(request.data() + sent, int(request.size() - sent));
        if (n <= 0) {
            CLog::LogString(0, "CMapTile::SendRequest send failed");
            return FALSE;
        }
        sent += std::size_t(n);
    }
    return TRUE;
}

// Compares each line's beginning with the name, colon included, and returns the first match. The
// value keeps its leading blank, so "Content-Length: 512" yields " 512" and callers trim it.
std::string CMapTile::HeaderValue(std::string_view header, std::string_view name) {
    std::size_t lineStart = 0;
    while (lineStart < header.size()) {
        std::size_t lineEnd = header.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) return {};
        const std::string_view line = header.substr(lineStart, lineEnd - lineStart);
        if (line.size() >= name.size() && gbk::EqualsNoCase(line.substr(0, name.size()), name))
            return std::string(line.substr(name.size()));
        lineStart = lineEnd + 2;
    }
    return {};
}

// Reads one reply and returns a result kind combined with a connection action, for example 0x11
// for a failure after which the connection must be closed. The buffer has to hold the body plus
// the 40 bytes of tail. Paths that stop before the body is fully read ask for a close or report
// stopping, because leftover bytes would be taken for the start of the next reply.
int CMapTile::ReceiveResponse(CTileConnection& connection, BYTE* buffer, int capacity) {
    connection.SetReceiveTimeout(5000);
    // The header area: 1024 bytes, each receive bounded by the room left.
    char head[1024];
    int have = 0;
    std::size_t headerEnd = std::string_view::npos;
    for (;;) {
        if (connection.StopRequested()) return kFailure | kStopping;
        const int room = int(sizeof head) - 1 - have;
        if (room <= 0) {
            CLog::LogString(0, "CMapTile::ReceiveResponse header too long");
            return kFailure | kClose;
        }
        const int n = connection.Receive(head + have, room);
        if (n == 0) {
            // The server closed the connection (a keep-alive connection it dropped):
            // nothing more will come, so give it up now instead of spinning.
            CLog::LogString(1, "CMapTile::ReceiveResponse connection closed by the server");
            return kFailure | kClose;
        }
        if (n < 0) {
            if (connection.StopRequested()) return kFailure | kStopping;
            CLog::LogString(0, "CMapTile::ReceiveResponse receive failed");
            return kFailure | kClose;
        }
        have += n;
        m_replyArrived = true;
        // A first receive may bring fewer than four bytes; the check then waits for more instead
        // of refusing the reply.
        if (have >= 4 && std::memcmp(head, "HTTP", 4) != 0) {
            CLog::LogString(0, "CMapTile::ReceiveResponse not an HTTP reply");
            return kFailure | kClose;
        }
        headerEnd = std::string_view(head, have).find("\r\n\r\n");
        if (headerEnd != std::string_view::npos) break;
        if (have > 1000) {
            CLog::LogString(0, "CMapTile::ReceiveResponse header over 1000 bytes");
            return kFailure | kClose;
        }
    }
    // The blank line stays part of the view, so the last field also ends in CR LF and HeaderValue
    // can find it. Bytes after it already belong to the body.
    const std::string_view header(head, headerEnd + 4);
    const int bodyStart = int(headerEnd + 4);

    int action = kKeep;
    if (gbk::EqualsNoCase(gbk::Trim(HeaderValue(header, "Connection:")), "close")) action = kClose;
    // In "HTTP/1.1 304" the code stands at index 9. A line "HTTP/1.1 200 OK" with its CR LF takes
    // 17 characters, so a 304 inside a later field, such as a length, lies beyond the limit of 15.
    const std::size_t at304 = header.find("304");
    // A 304 carries no body, so the connection stays in step; a "close" still holds.
    if (at304 != std::string_view::npos && at304 <= 15) return kUnchanged | action;
    if (header.find("200 OK") == std::string_view::npos) {
        CLog::LogString(0, "CMapTile::ReceiveResponse not 200 OK");
        return kFailure | kClose;
    }
    // Bodies are read by Content-Length only; a chunked or encoded body would be
    // taken for a corrupt picture, so it is refused plainly.
    if (!gbk::Trim(HeaderValue(header, "Transfer-Encoding:")).empty()) {
        CLog::LogString(0, "CMapTile::ReceiveResponse transfer encoding not supported");
        return kFailure | kClose;
    }
    const std::string coding = gbk::Trim(HeaderValue(header, "Content-Encoding:"));
    if (!coding.empty() && !gbk::EqualsNoCase(coding, "identity")) {
        CLog::LogString(0, "CMapTile::ReceiveResponse content encoding not supported");
        return kFailure | kClose;
    }
    const std::string lengthText = gbk::Trim(HeaderValue(header, "Content-Length:"));
    std::uint64_t contentLength = 0;
    // Ten digits at most keep the 64-bit sum below from overflowing. An empty value or one with a
    // sign is refused too.
    bool lengthOk = !lengthText.empty() && lengthText.size() <= 10;
    for (char c : lengthText) {
        if (c < '0' || c > '9') lengthOk = false;
        else contentLength = contentLength * 10 + std::uint64_t(c - '0');
    }
    // The capacity is compared with the tail size first, since a negative difference would become
    // a huge number once cast to unsigned. With a capacity of 1000, bodies up to 960 bytes pass.
    if (!lengthOk || contentLength == 0 || capacity < kTailSize ||
        contentLength > std::uint64_t(capacity - kTailSize)) {
        CLog::LogString(0, "CMapTile::ReceiveResponse bad or oversized Content-Length");
        return kFailure | kClose;
    }
    const int length = int(contentLength);

    // The receive that completed the header may have brought body bytes as well: 400 bytes held
    // with the body starting at 300 means 100 are copied over and not awaited again.
    int extra = have - bodyStart;
    if (extra > length) {
        // More than the body came: the stream is out of step with our requests.
        action = kClose;
        extra = length;
    }
    std::memcpy(buffer, head + bodyStart, std::size_t(extra));
    int got = extra;
    while (got < length) {
        if (connection.StopRequested()) return kFailure | kStopping;
        const int n = connection.Receive(reinterpret_cast<char*>(buffer) + got, length - got);
        if (n > 0) {
            got += n;
            continue;
        }
        if (n < 0 && connection.StopRequested()) return kFailure | kStopping;
        // Closed or failed in the middle of the body: the connection is finished.
        action = kClose;
        break;
    }
    // The tail is placed by the announced length, so a gap left by a short body is zeroed. The GIF
    // check below still gets only the bytes that really came.
    if (got < length) std::memset(buffer + got, 0, std::size_t(length - got));

    std::string modified = LeftTrim(HeaderValue(header, "Last-Modified:"));
    // Without a Last-Modified field the reply's own date serves as the text for the next
    // conditional request.
    if (modified.empty()) modified = LeftTrim(HeaderValue(header, "Date:"));
    modified = gbk::Left(modified, kTextRoom, true);
    BYTE* tail = buffer + length;
    // Tail layout: text in bytes 0 to 33 with at least one zero after it, time in bytes 34 to 37,
    // and zeros in 38 and 39. LoadFromCache recognises a tail by those last two zeros, so they
    // must stay zero.
    std::memset(tail, 0, kTailSize);
    std::memcpy(tail, modified.data(), modified.size());
    m_time = Now();
    Put32(tail + 34, std::uint32_t(m_time));

    if (!IsCompleteGif(buffer, std::size_t(got))) {
        CLog::LogString(0, "CMapTile::ReceiveResponse incomplete GIF");
        return kFailure | action;
    }
    // SaveToCache writes this many bytes, tail included.
    m_length = length + kTailSize;
    // The new modification text is stored only after a successful decode. Otherwise the next
    // request would be conditional on a picture the tile never got.
    if (!Decode(buffer, got)) return kFailure | action;
    // A full reply with the same text counts as unchanged although its picture was decoded again.
    // The size test keeps two empty texts from counting as equal.
    const bool unchanged = modified.size() > 2 && gbk::EqualsNoCase(modified, m_lastModified);
    m_lastModified = modified;
    return (unchanged ? kUnchanged : kNewImage) | action;
}

// Checks the structure without decoding: signature, a size of 256 x 256, then the chain of data
// blocks of the first image up to the trailer byte. This catches a file cut off in the middle.
bool CMapTile::IsCompleteGif(const BYTE* data, std::size_t length) {
    if (!data || length < 13) return false;
    if (!gbk::EqualsNoCase(std::string_view(reinterpret_cast<const char*>(data), 6), "GIF87a") &&
        !gbk::EqualsNoCase(std::string_view(reinterpret_cast<const char*>(data), 6), "GIF89a"))
        return false;
    const int w = data[6] | data[7] << 8, h = data[8] | data[9] << 8;
    if (w != 256 || h != 256) return false;
    // Skips the 13 header bytes and the colour table. Size bits of 7 mean 256 entries of 3 bytes,
    // so the search for the image separator 0x2C starts at 781.
    std::size_t p = 13 + 3 * (std::size_t(1) << ((data[10] & 7) + 1));
    while (p < length && data[p] != 0x2C) ++p;
    if (p >= length) return false;
    // Steps over the 10-byte image descriptor and the code size byte to the first data block. Each
    // block begins with its length, and a length of zero ends the chain.
    p += 11;
    for (;;) {
        if (p >= length) return false;
        if (data[p] == 0) break;
        p += std::size_t(data[p]) + 1;
    }
    // Bytes after the trailer are allowed, which is what lets a cache file with its tail pass.
    return p + 1 < length && data[p + 1] == 0x3B;
}

// The error code overload does not throw, and a file that is already gone is no error.
void CMapTile::DeleteCacheFile() {
    std::error_code ec;
    fs::remove(paths::ToFsPath(m_cachePath), ec);
}

// Fills the buffer and the tile from the cache file and sets the state to stale or fresh. On FALSE
// the state is left as it was, so the caller has to move the tile on.
BOOL CMapTile::LoadFromCache(BYTE* buffer, int capacity) {
    const fs::path path = paths::ToFsPath(m_cachePath);
    std::ifstream in(path, std::ios::binary);
    if (!in) return FALSE;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size <= 0 || size > capacity) {
        in.close();
        CLog::LogFormat(0, "CMapTile::LoadFromCache bad size %lld", static_cast<long long>(size));
        DeleteCacheFile();
        return FALSE;
    }
    if (!in.read(reinterpret_cast<char*>(buffer), size)) {
        CLog::LogString(0, "CMapTile::LoadFromCache read failed");
        return FALSE;
    }
    in.close();
    const int n = int(size);
    // SaveToCache stores its own six-byte mark in place of the signature; the GIF check and the
    // decoder need a real one back.
    if (n >= 6) std::memcpy(buffer, "GIF87a", 6);
    // A file with its tail ends in two zero bytes and has no trailer byte inside
    // the text field; anything else carries no last-modified text and no time.
    m_lastModified.clear();
    std::int32_t time = 0;
    if (n >= kTailSize && buffer[n - 1] == 0 && buffer[n - 2] == 0) {
        const BYTE* text = buffer + n - kTailSize;
        if (!std::memchr(text, 0x3B, 34)) {
            // The search is bounded to the 34 text bytes, so a field without a zero cannot run on
            // into the time.
            m_lastModified.assign(reinterpret_cast<const char*>(text), std::size_t(std::find(text, text + 34, 0) - text));
            // Six bytes before the end is tail offset 34, where ReceiveResponse put the time.
            time = Get32(buffer + n - 6);
        }
    }
    if (!IsCompleteGif(buffer, std::size_t(n))) {
        CLog::LogString(0, "CMapTile::LoadFromCache incomplete file deleted");
        DeleteCacheFile();
        return FALSE;
    }
    m_length = n;
    m_time = time;
    if (!Decode(buffer, n)) return FALSE;
    MarkCached();
    // A tile without a tail has time 0 and so stays stale under a normal calendar clock. The
    // difference is taken in 64 bits so that it cannot overflow; a stored time ahead of the clock
    // gives a negative age and counts as fresh.
    if (std::int64_t(Now()) - time < kFreshSeconds) MarkFresh();
    return TRUE;
}

// Must be given the buffer ReceiveResponse filled, because m_length describes that content. The
// length test turns away a tile that has received nothing and keeps m_length - 6 from going
// negative.
BOOL CMapTile::SaveToCache(const BYTE* buffer) {
    if (m_length < 6) return FALSE;
    const fs::path path = paths::ToFsPath(m_cachePath);
    const fs::path folder = path.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // This call overwrites the error of create_directories, but a folder that could not be made
    // fails here as well. The shift by 20 turns bytes into megabytes.
    const fs::space_info space = fs::space(folder, ec);
    if (ec || (space.available >> 20) < g_minimumFreeMB.load()) {
        CLog::LogString(1, "CMapTile::SaveToCache too little free space, tile not cached");
        return FALSE;
    }
    // Written beside the final name and renamed over it, so a reader never sees half
    // a tile and an old tile survives a failed write.
    std::random_device random;
    fs::path temp;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 8 && !file; ++attempt) {
        temp = folder / ("." + path.filename().string() + "." + std::to_string(random()));
        // The "x" makes the open fail if the name exists, so two writers cannot share a temporary
        // file; another random name is tried instead.
        file = std::fopen(temp.c_str(), "wbx");
    }
    if (!file) {
        CLog::LogString(0, "CMapTile::SaveToCache cannot create file");
        return FALSE;
    }
    bool ok = std::fwrite("MAP09c", 1, 6, file) == 6 &&
              std::fwrite(buffer + 6, 1, std::size_t(m_length - 6), file) == std::size_t(m_length - 6);
    // The close comes first in the expression so that it happens even after a failed write. Its
    // result counts because buffered bytes may only reach the disk at that point.
    ok = std::fclose(file) == 0 && ok;
    if (ok) fs::rename(temp, path, ec);
    if (!ok || ec) {
        CLog::LogString(0, "CMapTile::SaveToCache write failed");
        fs::remove(temp, ec);
        return FALSE;
    }
    return TRUE;
}

// Unpacks the picture under the image lock, so Draw cannot see a half-written bitmap. On failure
// it also deletes the cache file, which would otherwise fail again at the next load.
BOOL CMapTile::Decode(const BYTE* buffer, int length) {
    CAutoLock lock(m_imageLock);
    // One decoder per tile thread keeps its tables and work buffer between tiles.
    thread_local CGifDecoder decoder;
    if (length > 0 && decoder.Decode(buffer, std::size_t(length), m_bitmap.get(), kBitmapSize, 1) > 0) {
        m_decoded = true;
        // Keeps the colours aside, because grey drawing overwrites the palette inside the bitmap
        // and Draw needs them to switch back.
        std::memcpy(m_savedPalette, m_bitmap.get() + 54, 1024);
        CPixelBuffer::ConvertPalette(m_bitmap.get(), m_palette);
        m_colour = true;
        return TRUE;
    }
    // Pictures of other formats go through the platform's picture loader once the
    // drawing layer offers one; until then they count as undecodable.
    CLog::LogString(0, "CMapTile::Decode cannot decode tile");
    DeleteCacheFile();
    return FALSE;
}

// Switches between colour and grey by rewriting only the 256 palette entries; the pixels stay
// untouched. m_colour tells which palette is in place, so repeated draws in one mode skip the
// work.
BOOL CMapTile::Draw(CPixelBuffer& dc, int x, int y, int /*width*/, int /*height*/, int mode) {
    CAutoLock lock(m_imageLock);
    if (!m_decoded) return FALSE;
    BYTE* palette = m_bitmap.get() + 54;
    if (mode == 1 && !m_colour) {
        std::memcpy(palette, m_savedPalette, 1024);
        CPixelBuffer::ConvertPalette(m_bitmap.get(), m_palette);
        m_colour = true;
    } else if (mode == 0 && m_colour) {
        for (int i = 0; i < 256; ++i) {
            const BYTE* e = m_savedPalette + 4 * i;
            // Grey is the plain average, raised to at least 90: entries 30, 60, 120 average 70 and
            // become 90, while 200, 100, 30 give 110.
            int v = (e[0] + e[1] + e[2]) / 3;
            if (v < 90) v = 90;
            palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = BYTE(v);
        }
        CPixelBuffer::ConvertPalette(m_bitmap.get(), m_palette);
        m_colour = false;
    }
    dc.DrawBitmap8(m_bitmap.get(), m_palette, x, y);
    return TRUE;
}

void CMapTile::ImageSize(int& width, int& height) {
    CAutoLock lock(m_imageLock);
    width = m_decoded ? CPixelBuffer::Bitmap8Width(m_bitmap.get()) : 0;
    height = m_decoded ? CPixelBuffer::Bitmap8Height(m_bitmap.get()) : 0;
}

bool CMapTile::IsLoaded() {
    CAutoLock lock(m_imageLock);
    return m_decoded;
}

// Test and change happen under one lock, so when two threads ask for the same step only one gets
// true and may queue the tile.
bool CMapTile::TakeState(int from, int to) {
    CAutoLock lock(m_stateLock);
    if (m_state != from) return false;
    m_state = to;
    return true;
}

int CMapTile::State() {
    CAutoLock lock(m_stateLock);
    return m_state;
}
void CMapTile::MarkNeedsDownload() {
    CAutoLock lock(m_stateLock);
    m_state = kNeedsDownload;
}
// Cached means stale at first, which TakeForRefresh can pick up; LoadFromCache raises young files
// to fresh right afterwards.
void CMapTile::MarkCached() {
    CAutoLock lock(m_stateLock);
    m_state = kCachedStale;
}
void CMapTile::MarkFresh() {
    CAutoLock lock(m_stateLock);
    m_state = kFresh;
}
// State, count and retry time change under one lock, so IsDue cannot see the new failure with the
// old time.
void CMapTile::MarkFailed(std::int64_t retryAt) {
    CAutoLock lock(m_stateLock);
    m_state = kNeedsDownload;
    ++m_failures;
    m_retryAt = retryAt;
}
int CMapTile::Failures() {
    CAutoLock lock(m_stateLock);
    return m_failures;
}
// Nothing resets the failure count, so after a first failure the retry time alone decides.
bool CMapTile::IsDue(std::int64_t now) {
    CAutoLock lock(m_stateLock);
    return m_failures == 0 || m_retryAt <= now;
}
std::int64_t CMapTile::RetryAt() {
    CAutoLock lock(m_stateLock);
    return m_retryAt;
}
// Each of these leaves a resting state for its waiting state and returns false from anywhere else,
// for instance when the tile is already waiting.
bool CMapTile::TakeForCacheLoad() { return TakeState(kNew, kWaitingCacheLoad); }
bool CMapTile::TakeForDownload() { return TakeState(kNeedsDownload, kWaitingDownload); }
bool CMapTile::TakeForRefresh() { return TakeState(kCachedStale, kWaitingRefresh); }
bool CMapTile::IsFresh() {
    CAutoLock lock(m_stateLock);
    return m_state == kFresh;
}
