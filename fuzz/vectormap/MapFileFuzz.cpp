// The map-file reader and the user-file readers on arbitrary bytes: every index,
// block and lookup of the file is read. Seed corpus: maps written by tools/mapgen
// ("mapgen seed.bin 6"), cut or not.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "KorbexEngine.h"

namespace {
// The random number in the name keeps fuzzing processes running side by side from overwriting each
// other's input.
std::string TempFile() {
    std::random_device random;
    return (std::filesystem::temp_directory_path() / ("orvek-fuzz-map-" + std::to_string(random()) + ".bin")).string();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = TempFile();
    {
        // The inner block closes the stream, so the bytes are flushed before LoadMap opens the
        // path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ResetKorbexProcessState();
    CKorbexEngine engine;
    engine.m_strMapFile = path;
    engine.m_strCpoPath = path;
    engine.m_strSignPath = path;
    engine.m_strRoadPath = path;
    engine.LoadMap();

    CMapFile& file = engine.m_MapFile;
    // One count runs through all three walks. If the first index uses up 64, the second still
    // reads one key, as the test follows the read, and the block bounds have 63 left before 128.
    int points = 0;
    auto visit = [&](const CKeyMap<CIndexEntry>& index, auto&& read) {
        index.ForEach([&](const std::string& key, const CIndexEntry&) {
            read(key);
            return ++points < 64;
        });
    };
    visit(file.m_mapIndexB, [&](const std::string& key) {
        std::list<CRoad> roads;
        std::list<CAreaPolyline> areas;
        file.ReadRoadBlock(roads, areas, key);
        file.ReadRoadsOnly(roads, key);
    });
    visit(file.m_mapIndexG, [&](const std::string& key) {
        CRouteCell cell;
        file.ReadRouteCell(key, &cell);
    });
    engine.m_mapBlockBounds.ForEach([&](const std::string& key, const CBlockBounds& b) {
        std::list<CMapSign> signs;
        std::list<CMapBusLine> lines;
        file.ReadSigns(signs, lines, key, TRUE);
        std::string p, c, n, k;
        engine.GetRegionNames(b.centre.x, b.centre.y, &p, &c, &n, &k);
        return ++points < 128;
    });
    bool routed = false;
    int regions = 0;
    g_mapRegions.ForEach([&](const std::string&, const CMapRegion& r) {
        int cls = 0;
        // Each corner is halved before adding, so two corners near the int limit cannot overflow
        // the sum.
        int x = r.corners[0].x / 2 + r.corners[2].x / 2, y = r.corners[0].y / 2 + r.corners[2].y / 2;
        engine.FindRoadNear(x, y, &cls);
        engine.m_nHalfWidth = 4000;
        engine.m_nHalfHeight = 3000;
        // The mask keeps any key byte within 0 to 7: 'A' gives 1, 'G' gives 7, 'H' wraps to 0.
        engine.m_nLevel = static_cast<BYTE>(r.key.empty() ? 6 : (r.key[0] - 'A' + 1) & 7);
        engine.RecenterAndName(x, y);
        engine.LoadRoadCells();
        if (!routed) {
            // One route an input: a search over a cell costs more than all the rest.
            std::list<CRoadVertex> slot;
            CRouteResult result;
            // A failed search uses up the single route only if the region has a route key;
            // otherwise the next region tries again, within the limit of 12.
            routed = engine.CalcRoute(x, y, r.corners[2].x - 60, r.corners[2].y + 60, slot, &result) || !r.routeKey.empty();
        }
        return ++regions < 12;
    });
    return 0;
}
