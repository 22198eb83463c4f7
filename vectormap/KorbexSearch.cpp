// The lookups with which a host names a place: the nearest sign with its direction and
// distance, the nearest named road, the province, city and county of a point, and the
// ".duk" files of signs a user saves.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "GbkText.h"
#include "KorbexEngine.h"
#include "Log.h"
#include "Paths.h"
#include "TimeText.h"

// Eight sectors of 45 degrees, each centred on its direction; a bearing on a boundary goes to the
// sector below it, so 67.5 still reads northeast and 67.6 reads east. North is the exception,
// since it wraps round zero and takes both 22.5 and 337.5. The last branch has no test of its own:
// a bearing outside 0 to 360 also ends up as northwest.
std::string CKorbexEngine::DirectionText(double b, int metres) {
    const char* format;
    if ((b >= 0 && b <= 22.5) || (b >= 337.5 && b <= 360))
        format = "正北方%d米";
    else if (b > 22.5 && b <= 67.5)
        format = "东北方%d米";
    else if (b > 67.5 && b <= 112.5)
        format = "正东方%d米";
    else if (b > 112.5 && b <= 157.5)
        format = "东南方%d米";
    else if (b > 157.5 && b <= 202.5)
        format = "正南方%d米";
    else if (b > 202.5 && b <= 247.5)
        format = "西南方%d米";
    else if (b > 247.5 && b <= 292.5)
        format = "正西方%d米";
    else
        format = "西北方%d米";
    return StrFormat(format, metres);
}

// Scans the whole list and keeps the nearest sign of the category, where 0 accepts every category.
// Each output may be null, and on false none of them has been written, so callers keep what they
// had before.
bool CKorbexEngine::FindNearestSign(const std::list<CMapSign>& list, int x, int y, int radius, int category,
                                    std::string* text, std::string* regionKey, int* sx, int* sy) const {
    // The radius is the first value to beat and the comparison is strict, so a sign at exactly the
    // radius is not found.
    double best = radius;
    const CMapSign* found = nullptr;
    double foundBearing = 0;
    for (const auto& s : list) {
        if (category != 0 && s.category != category) continue;
        double bearing = 0;
        double d = DistanceAndBearing(s.x, s.y, x, y, &bearing);
        if (d < best) {
            // The kept distance is cut to whole metres, the figure the text shows. A later sign
            // has to beat that cut value: after one at 120.9 the limit is 120, and a sign at 120.4
            // does not replace it.
            best = std::trunc(d);
            found = &s;
            foundBearing = bearing;
        }
    }
    if (!found) return false;
    if (text) *text = found->name + DirectionText(foundBearing, static_cast<int>(best));
    if (regionKey) *regionKey = found->regionKey;
    if (sx) *sx = found->x;
    if (sy) *sy = found->y;
    return true;
}

// Works in two passes over the same list: the county row is found by its key, then two characters
// of that row's own key pick the province and city rows. Outputs are written only when all three
// names are there, so a caller never gets a partial set.
bool CKorbexEngine::LookupAdminNames(const std::string& countyKey, std::string* province, std::string* city,
                                     std::string* county) const {
    if (countyKey.empty()) return false;
    std::string key = gbk::ToUpper(countyKey);
    const CAdminArea* countyArea = nullptr;
    for (const auto& a : m_listAdminAreas)
        if (a.kind == 4 && gbk::ToUpper(a.countyKey) == key) {
            countyArea = &a;
            break;
        }
    // The size test has to come before key[5] is read below.
    if (!countyArea || countyArea->key.size() < 6) return false;
    char provinceCode = countyArea->key[3], cityCode = countyArea->key[5];
    std::string p, c, n = countyArea->name;
    // No break here: if several rows match, the last one gives the name. With a county key
    // "abc1d2" the province row needs '1' at index 3, and the city row needs '1' at index 3 and
    // '2' at index 5.
    for (const auto& a : m_listAdminAreas) {
        if (a.key.size() < 6) continue;
        if (a.kind == 2 && a.key[3] == provinceCode) p = a.name;
        if (a.kind == 3 && a.key[3] == provinceCode && a.key[5] == cityCode) c = a.name;
    }
    if (p.empty() || c.empty() || n.empty()) return false;
    if (province) *province = p;
    if (city) *city = c;
    if (county) *county = n;
    return true;
}

namespace {
// The corners may be stored in either order, hence the normalising. All four edges count as
// inside, so a point on an edge shared by two blocks belongs to both.
bool InBounds(const CBlockBounds& b, int x, int y) {
    ViewRect r = NormalizeRect(b.corner1.x, b.corner1.y, b.corner2.x, b.corner2.y);
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
}  // namespace

// Fills signList with the signs of all blocks that hold the point and takes the names from the
// nearest one. The result says whether any sign was read, not whether names were found: the
// outcome of LookupAdminNames is dropped, and countyKey can be set while the three names stay as
// they were.
bool CKorbexEngine::LocateRegionNames(int x, int y, std::list<CMapSign>& signList, std::list<CMapBusLine>& busLines,
                                      std::string* province, std::string* city, std::string* county,
                                      std::string* countyKey) {
    std::vector<std::string> blocks;
    m_mapBlockBounds.ForEach([&](const std::string& key, const CBlockBounds& b) {
        if (InBounds(b, x, y)) blocks.push_back(key);
        return true;
    });
    // Leaves before signList is cleared, so a point outside every block changes nothing of the
    // caller's.
    if (blocks.empty()) return false;
    signList.clear();
    for (const auto& key : blocks) m_MapFile.ReadSigns(signList, busLines, key, FALSE);
    if (!signList.empty()) {
        std::string regionKey;
        if (FindNearestSign(signList, x, y, 500000, 0, nullptr, &regionKey, nullptr, nullptr)) {
            if (countyKey) *countyKey = regionKey;
            LookupAdminNames(regionKey, province, city, county);
        } else {
            // Signs were read but none is within 500000: the names are emptied so that values from
            // an earlier call are not taken for this point.
            for (std::string* s : {province, city, county, countyKey})
                if (s) s->clear();
        }
    }
    return !signList.empty();
}

// Tries three sources, each overwriting the one before: the wide search inside LocateRegionNames,
// a sign within 20000, then the block with the nearest centre. True means that a sign was near or
// a block holds the point; the names can still be unchanged if the admin lookup failed.
bool CKorbexEngine::GetRegionNames(int x, int y, std::string* province, std::string* city, std::string* county,
                                   std::string* countyKey) {
    std::list<CMapSign> temp;
    LocateRegionNames(x, y, temp, m_lstBlockBusLines, province, city, county, countyKey);
    std::string regionKey;
    if (FindNearestSign(temp, x, y, 20000, 0, nullptr, &regionKey, nullptr, nullptr)) {
        LookupAdminNames(regionKey, province, city, county);
        if (countyKey) *countyKey = regionKey;
        return true;
    }
    // This pointer is used after the walk has ended, so ForEach must pass references to the stored
    // bounds, not to temporaries.
    const CBlockBounds* nearest = nullptr;
    bool any = false;
    long long best = 500000;
    m_mapBlockBounds.ForEach([&](const std::string&, const CBlockBounds& b) {
        if (!InBounds(b, x, y)) return true;
        any = true;
        long long d = static_cast<long long>(DistanceMeters(b.centre.x, b.centre.y, x, y));
        if (d < best) {
            best = d;
            nearest = &b;
        }
        return true;
    });
    if (!any) return false;
    // A block can hold the point and still have its centre 500000 or more away; then the names
    // from LocateRegionNames stand.
    if (nearest) {
        LookupAdminNames(nearest->key, province, city, county);
        if (countyKey) *countyKey = nearest->key;
    }
    return true;
}

// Empty text has two meanings, which searched tells apart: false means there were no signs to look
// through, true means that none of the category lay within 20000. sx and sy are written only when
// a sign is found.
std::string CKorbexEngine::FindSignNear(int x, int y, int category, int* sx, int* sy, bool* searched) {
    std::string text;
    if (searched) *searched = false;
    // Inside the view the signs already in memory are used, which saves reading blocks from the
    // map file.
    if (PtInView(x, y)) {
        if (searched) *searched = true;
        FindNearestSign(m_lstViewSigns, x, y, 20000, category, &text, nullptr, sx, sy);
        return text;
    }
    std::list<CMapSign> temp;
    std::string p, c, n, k;
    if (!LocateRegionNames(x, y, temp, m_lstBlockBusLines, &p, &c, &n, &k)) return "";
    if (searched) *searched = true;
    FindNearestSign(temp, x, y, 20000, category, &text, nullptr, sx, sy);
    return text;
}

// ---------------------------------------------------------------------------------
int CKorbexEngine::RoadOffset(int x, int y, const CRoadSegment& segment) {
    long long best = INT_MAX;
    const auto& v = segment.vertices;
    auto u = [](long long a) { return static_cast<std::uint32_t>(a); };
    for (std::size_t i = 1; i < v.size(); ++i) {
        long long ax = v[i - 1].x, ay = v[i - 1].y, bx = v[i].x, by = v[i].y;
        long long minX = std::min(ax, bx), maxX = std::max(ax, bx), minY = std::min(ay, by), maxY = std::max(ay, by);
        // Only the axis along which the offset is measured gets the wide margin. A 45 degree piece
        // counts as flat here and in the ady <= dx test below; the two must agree, or the margin
        // would be on the wrong axis.
        if (std::llabs(bx - ax) >= std::llabs(by - ay)) {
            minY -= 100000;
            maxY += 100000;
        } else {
            minX -= 100000;
            maxX += 100000;
        }
        // The comparison is strict, so a piece whose two ends are equal is dropped here and cannot
        // reach the division.
        if (!(u(x) > u(minX) && u(x) < u(maxX) && u(y) > u(minY) && u(y) < u(maxY))) continue;
        // From here on x does not fall from a to b, so only the sign of dy still needs handling.
        if (ax > bx) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        long long dx = bx - ax, dy = by - ay, ady = std::llabs(dy);
        long long value;
        // The unit-by-unit line walk of the original moves one unit across for every
        // time its error term passes the major extent; after k steps that is exactly
        // floor(k * minor / major) units, computed here at once.
        if (ady <= dx) {
            if (x < ax || x > bx) continue;
            // Example: from (200000, 300000) to (200400, 300100) with the point (200200, 300060),
            // k is 200, moves is 200 * 100 / 400 = 50, the line is at y 300050 and the value is
            // 10.
            long long k = x - ax;
            long long moves = dx ? (k * ady) / dx : 0;
            long long yw = ay + (dy >= 0 ? moves : -moves);
            value = std::llabs(yw - y);
        } else {
            // In this branch ady is greater than dx, hence not zero, and the division is defined.
            if (y < std::min(ay, by) || y > std::max(ay, by)) continue;
            long long k = std::llabs(static_cast<long long>(y) - ay);
            long long moves = (k * dx) / ady;
            long long xw = ax + moves;
            value = std::llabs(xw - x);
        }
        best = std::min(best, value);
    }
    return static_cast<int>(std::min<long long>(best, INT_MAX));
}

// Unnamed segments are passed over, since the caller wants a name to show. Of equally near
// segments the first stays.
bool CKorbexEngine::FindNearestRoad(const CRoadCell& cell, int x, int y, int radius, std::string* name,
                                    int* roadClass) const {
    // The radius must not be negative: as unsigned, -1 becomes 4294967295, and then even the
    // INT_MAX of an unreachable segment would pass as near.
    std::uint32_t best = static_cast<std::uint32_t>(radius);
    const CRoadSegment* found = nullptr;
    for (const auto& road : cell.roads)
        for (const auto& seg : road.segments) {
            if (seg.name.empty()) continue;
            std::uint32_t off = static_cast<std::uint32_t>(RoadOffset(x, y, seg));
            if (off < best) {
                best = off;
                found = &seg;
            }
        }
    if (!found) return false;
    if (name) *name = found->name;
    if (roadClass) *roadClass = found->roadLevel;
    return true;
}

bool CKorbexEngine::FindNearestRoad(const std::list<std::unique_ptr<CRoadCell>>& cells, int x, int y, int radius,
                                    std::string* name, int* roadClass) const {
    // One limit runs through all cells. Calling the single-cell form for each cell would start
    // again at the radius and let a later, farther road win.
    std::uint32_t best = static_cast<std::uint32_t>(radius);
    const CRoadSegment* found = nullptr;
    for (const auto& cell : cells)
        for (const auto& road : cell->roads)
            for (const auto& seg : road.segments) {
                if (seg.name.empty()) continue;
                std::uint32_t off = static_cast<std::uint32_t>(RoadOffset(x, y, seg));
                if (off < best) {
                    best = off;
                    found = &seg;
                }
            }
    if (!found) return false;
    if (name) *name = found->name;
    if (roadClass) *roadClass = found->roadLevel;
    return true;
}

// Uses the cells of the view when the point is in it, otherwise the one kept lookup cell. Without
// a named road in reach the text is empty and the class is 3.
std::string CKorbexEngine::FindRoadNear(int x, int y, int* roadClass) {
    int cls = 3;
    std::string name;
    if (PtInView(x, y)) {
        FindNearestRoad(m_lstRoadCells, x, y, 20000, &name, &cls);
    } else if (std::unique_ptr<CMapRegion> region = RegionAt(x, y, 6, g_mapRegions)) {
        // The road cell of the last region looked up is kept: hosts name the places of
        // many vehicles in a row, mostly in the same few regions. The map file never
        // changes under a control, so the kept cell answers as a fresh read would.
        std::string cellKey = ShiftKeyLetter(region->key, +6);
        // The kept cell is reused only if the key that LoadRegionRoadCell gives it equals this
        // shifted key; if the two were formed differently, every call would load again.
        if (!m_pLookupCell || m_pLookupCell->key != cellKey) {
            auto cell = std::make_unique<CRoadCell>();
            if (LoadRegionRoadCell(*region, *cell))
                m_pLookupCell = std::move(cell);
            else
                m_pLookupCell.reset();
        }
        if (m_pLookupCell) FindNearestRoad(*m_pLookupCell, x, y, 20000, &name, &cls);
    }
    if (name.empty()) cls = 3;
    if (roadClass) *roadClass = cls;
    return name;
}

// ---------------------------------------------------------------------------------
BOOL CKorbexEngine::SaveSignToDuk(const std::string& name, const std::string& source, int level, int, int x, int y) {
    std::string region = RegionNameAt(x, y, m_mapViewRegions, nullptr, nullptr, nullptr, nullptr);
    if (region.empty()) return FALSE;
    // The name comes from the map data: it must stay a plain name in the current folder.
    if (region.find_first_of("/\\:") != std::string::npos || region == "." || region == "..") {
        CLog::LogString(0, "CKorbexEngine::SaveSignToDuk region key is no file name: " + region);
        return FALSE;
    }
    std::string fileName = region + ".duk";
    std::filesystem::path path = paths::ToFsPath(fileName);
    // "r+b" opens without emptying but does not create; "w+b" creates but empties, so it comes
    // second.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) {
        f = std::fopen(path.c_str(), "w+b");
        if (f) {
            // A new file starts with a zero count, which puts the first record at offset 4.
            const char zero[4] = {};
            std::fwrite(zero, 1, 4, f);
        }
    }
    if (!f) {
        ShowMessage(StrFormat("建立文件%s出错，保存标志物失败!", fileName.c_str()));
        return FALSE;
    }
    unsigned char countBytes[4] = {};
    // Besides moving to the count, this seek is required by the C library between writing the zero
    // count and reading from the same stream.
    std::fseek(f, 0, SEEK_SET);
    DWORD count = 0;
    if (std::fread(countBytes, 1, 4, f) == 4)
        count = countBytes[0] | (countBytes[1] << 8) | (countBytes[2] << 16) | (static_cast<DWORD>(countBytes[3]) << 24);
    // Field offsets: name 0, y 30, x 34, two slots 38 and 41, level 44, two dates 46 and 56,
    // source 66. Zero filling supplies the terminators of name and source.
    char rec[86] = {};
    // Texts keep a terminating zero inside their fields: at most 29 and 19 bytes,
    // cut on a character boundary.
    std::string n = gbk::Left(name, 29), s = gbk::Left(source, 19);
    std::memcpy(rec, n.data(), n.size());
    auto put32 = [](char* p, DWORD v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
    };
    // y is stored before x; a reader has to take them in that order.
    put32(rec + 30, static_cast<DWORD>(y));
    put32(rec + 34, static_cast<DWORD>(x));
    const char slot[3] = {'x', static_cast<char>(0xFF), 0};
    std::memcpy(rec + 38, slot, 3);
    std::memcpy(rec + 41, slot, 3);
    rec[44] = static_cast<char>(level);
    rec[45] = static_cast<char>(level >> 8);
    // A date fills its ten bytes completely and has no terminating zero; the cut keeps it from
    // running into the next field.
    std::string date = FormatNow("%Y-%m-%d").substr(0, 10);
    std::memcpy(rec + 46, date.data(), date.size());
    std::memcpy(rec + 56, date.data(), date.size());
    std::memcpy(rec + 66, s.data(), s.size());
    // The record is written before the count, and the count is raised only if that write
    // succeeded. With two signs the file has 4 + 2 * 86 = 176 bytes, so the third record starts at
    // 176.
    bool ok = std::fseek(f, 0, SEEK_END) == 0 && std::fwrite(rec, 1, sizeof rec, f) == sizeof rec;
    char newCount[4];
    put32(newCount, count + 1);
    ok = ok && std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(newCount, 1, 4, f) == 4;
    // fclose stands first so that the file is closed even after a failure; its result counts
    // because buffered bytes may be written only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) CLog::LogString(0, "CKorbexEngine::SaveSignToDuk writing " + fileName + " failed");
    return ok ? TRUE : FALSE;
}
