/*
 * Writes a rectangle of cached tiles as a bitmap without holding the whole picture in memory.
 * SaveBMP checks the rectangle, readies the cache folder and hands WriteBmp a callback that draws
 * and writes four rows at a time. WriteBmp owns the file: it writes the header, runs the callback
 * and renames the result into place.
 */
#include "TileExport.h"

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {
void Put16(BYTE* p, unsigned v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
void Put32(BYTE* p, std::uint32_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}
}  // namespace

std::string CTileExport::FileName(LONG x1, LONG y1, int zoom) {
    // The shift scales the corner to level 0 pixels: x1 = 300 at zoom 2 gives 1200. The far corner
    // is not in the name, so another export from the same corner and zoom replaces the first.
    return CTileManager::CacheFolder() +
           StrFormat("%d_%d_%d.bmp", int(std::uint32_t(x1) << zoom), int(std::uint32_t(y1) << zoom), zoom);
}

std::string CTileExport::SaveBMP(CTileManager& tiles, LONG x1, LONG y1, LONG x2, LONG y2, int zoom) {
    if (!(x1 < x2 && y1 < y2 && zoom >= 0 && zoom <= 15)) return {};
    const std::int64_t w = std::int64_t(x2) - x1, h = std::int64_t(y2) - y1;
    if (w > kMaxSide || h > kMaxSide) {
        CLog::LogFormat(0, "CTileExport::SaveBMP rectangle too large %lld x %lld", (long long)w, (long long)h);
        return {};
    }
    if (!CTileManager::PrepareCacheFolder()) return {};
    const std::string name = FileName(x1, y1, zoom);
    const BOOL ok = WriteBmp(name, LONG(w), LONG(h), [&](std::FILE* file) {
        CPixelBuffer strip(int(w), 4);
        // Strips start at the lower edge because the rows are stored bottom up. With h = 10, n is
        // 10, 6 and 2; the last strip begins two rows above y1, and firstRow = 2 leaves those out.
        for (std::int64_t n = h; n > 0; n -= 4) {
            // Cleared for every strip, so a missing tile never shows an earlier strip.
            strip.Fill(0);
            tiles.DrawTilesFromCache(strip, x1, LONG(y1 + n - 4), zoom, int(w), 4);
            const int firstRow = n >= 4 ? 0 : int(4 - n);
            for (int r = 3; r >= firstRow; --r)
                if (std::fwrite(strip.Row(r), 4, std::size_t(w), file) != std::size_t(w)) return false;
        }
        return true;
    });
    if (!ok) {
        CLog::LogString(0, "CTileExport::SaveBMP write failed");
        return {};
    }
    return name;
}

BOOL CTileExport::WriteBmp(const std::string& gbkPath, LONG w, LONG h, const std::function<bool(std::FILE*)>& writeRows) {
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return FALSE;
    const fs::path path = paths::ToFsPath(gbkPath);
    std::random_device random;
    fs::path temp;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 8 && !file; ++attempt) {
        temp = path.parent_path() / ("." + path.filename().string() + "." + std::to_string(random()));
        // Mode x refuses an existing file, so a name clash leads to another try.
        file = std::fopen(temp.c_str(), "wbx");
    }
    if (!file) return FALSE;
    BYTE header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, std::uint32_t(w) * std::uint32_t(h) * 4 + 54);
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, std::uint32_t(w));
    Put32(header + 22, std::uint32_t(h));
    Put16(header + 26, 1);
    Put16(header + 28, 32);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header && writeRows(file);
    // Closing stands first so that it happens even after a failed write; buffered data can still
    // fail here.
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(temp, path, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return FALSE;
    }
    return TRUE;
}
