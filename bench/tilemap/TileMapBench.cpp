/*
 * Times the tile engine's parts separately: decoding a GIF, projecting points, reading a tile from
 * the disk cache, painting a 1920 x 1080 view and fetching a tile over loopback. The decoder and
 * the view each have a reference run to compare with. Two fixture pictures feed the decoding and
 * cache runs; the cache runs first write them out as cache files and point CTileManager at that
 * folder, so this must happen before tiles are drawn. Setup stands outside the timed loops.
 */
#include "GifDecoder.h"
#include "MapProjection.h"
#include "MapTile.h"
#include "SocketTileConnector.h"
#include "TileManager.h"
#include "TileServer.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace {

std::string ReadFile(const std::string& name) {
    std::ifstream in(std::string(TILEMAP_FIXTURES) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Argument 0: a street-map-like tile; 1: a plasma picture of 256 colours, the
// worst case for LZW.
const std::string& TileGif(int which = 0) {
    // Both pictures are read on the first call, whichever is asked for; callers do this before
    // their timed loop, so disk reads of the fixtures are not measured.
    static const std::string maplike = ReadFile("maplike.gif"), plasma = ReadFile("tile.gif");
    return which == 0 ? maplike : plasma;
}

struct MemoryReader {
    const std::string* data;
    std::size_t pos;
};

// Hands giflib the next bytes and moves pos on. The count is capped at what is left: with 10 bytes
// left, a request for 16 returns 10 and the next returns 0. So pos never passes the end and the
// subtraction cannot wrap.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const int n = int(std::min<std::size_t>(std::size_t(length), r->data->size() - r->pos));
    std::memcpy(buffer, r->data->data() + r->pos, std::size_t(n));
    r->pos += std::size_t(n);
    return n;
}

void BM_GifDecode_Ours(benchmark::State& state) {
    const std::string& gif = TileGif(int(state.range(0)));
    std::vector<BYTE> out(CGifDecoder::kTileCapacity);
    auto decoder = std::make_unique<CGifDecoder>();
    for (auto _ : state) {
        const std::size_t n = decoder->Decode(reinterpret_cast<const BYTE*>(gif.data()), gif.size(), out.data(),
                                              out.size());
        benchmark::DoNotOptimize(n);
        if (n == 0) state.SkipWithError("decode failed");
    }
    // Counts compressed input bytes, as the giflib run does, so the two rates compare directly.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(gif.size()));
}
BENCHMARK(BM_GifDecode_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// giflib's fastest path for one image: the rows read straight into a buffer.
void BM_GifDecode_Giflib(benchmark::State& state) {
    const std::string& gif = TileGif(int(state.range(0)));
    std::vector<GifPixelType> pixels(256 * 256);
    for (auto _ : state) {
        MemoryReader reader{&gif, 0};
        int error = 0;
        GifFileType* g = DGifOpen(&reader, ReadFromMemory, &error);
        GifRecordType type;
        bool done = false;
        while (!done && DGifGetRecordType(g, &type) == GIF_OK) {
            if (type == IMAGE_DESC_RECORD_TYPE) {
                DGifGetImageDesc(g);
                const int w = g->Image.Width, h = g->Image.Height;
                for (int y = 0; y < h; ++y) DGifGetLine(g, pixels.data() + std::size_t(y) * w, w);
                done = true;
            } else if (type == EXTENSION_RECORD_TYPE) {
                int code;
                GifByteType* ext;
                // An extension's sub-blocks have to be read until ext is null before the next
                // record type can be asked for.
                DGifGetExtension(g, &code, &ext);
                while (ext) DGifGetExtensionNext(g, &ext);
            } else if (type == TERMINATE_RECORD_TYPE) {
                break;
            }
        }
        DGifCloseFile(g, &error);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(gif.size()));
}
BENCHMARK(BM_GifDecode_Giflib)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ProjectPoints(benchmark::State& state) {
    CMapProjection p;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lng(73, 135), lat(18, 54);
    std::vector<std::pair<double, double>> points(4096);
    for (auto& q : points) q = {lng(random), lat(random)};
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const auto& q : points) sum += p.getXbyLng(q.first) + p.getYbyLat(q.second);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(points.size()));
}
BENCHMARK(BM_ProjectPoints);

// Writes 10 x 6 tiles at zoom 0 into a folder of its own for each picture and makes that the
// manager's cache folder. They cover 2560 x 1536 pixels; a 1920 x 1080 view from the origin needs
// 8 x 5 of them.
std::string PrepareCache(int which) {
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/tilemap-bench-cache-" + std::to_string(which) + "/";
    CTileManager::SetCacheFolder(folder);
    CTileManager::PrepareCacheFolder();
    const std::string& gif = TileGif(which);
    for (int x = 0; x < 10; ++x) {
        std::filesystem::create_directories(folder + "0/" + std::to_string(x * 256));
        for (int y = 0; y < 6; ++y) {
            std::ofstream out(folder + "0/" + std::to_string(x * 256) + "/" + std::to_string(y * 256) + ".tmp",
                              std::ios::binary);
            // The six-byte GIF signature gives way to the cache's own six bytes, and 40 zero bytes
            // follow the picture. An empty fixture makes substr throw std::out_of_range.
            out << "MAP09c" << gif.substr(6) << std::string(40, '\0');
        }
    }
    return folder;
}

void BM_CachedTileFoundAndDecoded(benchmark::State& state) {
    const std::string folder = PrepareCache(int(state.range(0)));
    std::vector<BYTE> block(65536);
    for (auto _ : state) {
        // One of the tiles written above, at column 2, row 1. The object is new each round, so its
        // construction is timed too.
        CMapTile tile(512, 256, 0, folder);
        if (!tile.LoadFromCache(block.data(), int(block.size()))) state.SkipWithError("not cached");
    }
}
BENCHMARK(BM_CachedTileFoundAndDecoded)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FullViewFromCachedTiles(benchmark::State& state) {
    PrepareCache(0);
    CTileManager tiles({"localhost"});
    CPixelBuffer view(1920, 1080);
    // Every tile of the view loaded once from the cache, as the loader leaves them.
    tiles.DrawTilesFromCache(view, 0, 0, 0, 1920, 1080);
    // This pixel lies in the tile at 1792, 768, in the view's last column. If it has the
    // placeholder's colour, the tile counts as not loaded, since the run would otherwise time
    // placeholders.
    if (view.Pixel(1900, 1000) == CTileManager::Placeholder().Pixel(0, 0)) state.SkipWithError("tiles not cached");
    for (auto _ : state) {
        tiles.DrawTiles(view, 0, 0, 0, 1920, 1080, 256, 256, 1);
        benchmark::DoNotOptimize(view.Row(0));
    }
}
BENCHMARK(BM_FullViewFromCachedTiles)->Unit(benchmark::kMillisecond);

// The reference for the view above: the same 1920 x 1080 pixels written from the
// same decoded tile through a palette, in a plain loop with nothing else around it.
void BM_FullViewPlainLoop(benchmark::State& state) {
    const std::string& gif = TileGif(0);
    std::vector<BYTE> bmp(CGifDecoder::kTileCapacity);
    if (CGifDecoder().Decode(reinterpret_cast<const BYTE*>(gif.data()), gif.size(), bmp.data(), bmp.size()) == 0)
        state.SkipWithError("decode failed");
    std::uint32_t palette[256];
    // After the bitmap's 54 header bytes come 256 entries of four bytes: blue, green, red and one
    // left out here. Each is packed as 0x00RRGGBB.
    for (int i = 0; i < 256; ++i)
        palette[i] = std::uint32_t(bmp[54 + 4 * i]) | std::uint32_t(bmp[55 + 4 * i]) << 8 |
                     std::uint32_t(bmp[56 + 4 * i]) << 16;
    const int width = 1920, height = 1080;
    std::vector<std::uint32_t> view(std::size_t(width) * height);
    for (auto _ : state) {
        for (int tx = 0; tx < width; tx += 256) {
            for (int ty = 0; ty < height; ty += 256) {
                for (int r = 0; r < 256 && ty + r < height; ++r) {
                    // Pixels start at 54 + 4 x 256 = 1078 and rows are stored bottom up, so the
                    // top row, r = 0, is stored row 255 at offset 66358.
                    const BYTE* src = bmp.data() + 1078 + std::size_t(255 - r) * 256;
                    std::uint32_t* dst = view.data() + std::size_t(ty + r) * width + tx;
                    // The last column starts at 1792 and has only 128 pixels in view; likewise the
                    // bottom tiles, from 1024, show only 56 rows.
                    const int n = std::min(256, width - tx);
                    for (int c = 0; c < n; ++c) dst[c] = palette[src[c]];
                }
            }
        }
        benchmark::DoNotOptimize(view.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullViewPlainLoop)->Unit(benchmark::kMillisecond);

// One tile asked for and judged over a keep-alive loopback connection to the
// stand-in tile host: what the network path costs a downloader besides the wire.
void BM_TileFetchedOverKeepAlive(benchmark::State& state) {
    CTileServer server;
    if (!server.Start()) {
        state.SkipWithError("no stand-in tile host");
        return;
    }
    CSocketTileConnector connector;
    std::atomic<bool> stopping{false};
    auto connection = connector.Connect("127.0.0.1", server.GetPort(), stopping);
    std::vector<BYTE> block(65536);
    int x = 0;
    for (auto _ : state) {
        CMapTile tile(LONG(256 * (x++ % 1000)), 0, 3, "/nonexistent/");
        // The order matters: a null connection ends the test before it is dereferenced, and the
        // answer is read only after the request went out. 0x00 is the one result taken as success.
        if (!connection || !tile.SendRequest(*connection, "127.0.0.1", server.GetPort()) ||
            tile.ReceiveResponse(*connection, block.data(), int(block.size())) != 0x00) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    // The client's end is released before the host it talks to is stopped.
    connection.reset();
    server.Stop();
}
BENCHMARK(BM_TileFetchedOverKeepAlive)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
