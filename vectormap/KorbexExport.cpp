// Sign export: the signs of every county into degree files, sorted files with a
// minute-cell index, and one merged index file. The folder is "D:\wap\" through the
// drive setting of the platform; it must exist beforehand.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "GbkText.h"
#include "KorbexEngine.h"
#include "Log.h"
#include "Paths.h"

namespace {
// Size in bytes of one sign record: x at 0, y at 4, province at 8, city at 20, county at 32 (12
// bytes each), road at 44 (40 bytes), zeros from 84 to 107, and the sign name at 108 (30 bytes),
// which ends at 138. Records follow each other without separators, so a changed size makes degree
// files already on disk unreadable.
constexpr std::size_t kRecord = 138;

// Writes the lowest byte first whatever the byte order of the machine: 138 becomes 8A 00 00 00.
void PutLe32(char* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}
// Goes through unsigned char because a plain char of 80 hex or more could be sign-extended and
// spoil the higher bytes.
DWORD GetLe32(const char* p) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24);
}
// Zero-padded, not terminated when full, never cut inside a character.
void PutText(char* field, const std::string& text, std::size_t width) {
    std::string cut = gbk::Left(text, width);
    std::memcpy(field, cut.data(), cut.size());
}

// False means the file could not be opened, and out is then left as it was. An empty file is a
// success with an empty string, so callers check the size before reading a count.
bool ReadWhole(const std::filesystem::path& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return true;
}

bool WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write; its
    // result also counts, since buffered bytes may reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}

// Records held by a file that starts with a 4-byte count, bounded by its size.
DWORD RecordCount(const std::string& bytes) {
    if (bytes.size() < 4) return 0;
    // The smaller of the stored count and the whole records present is taken. A file of 304 bytes
    // that claims 5 records gives (304 - 4) / 138 = 2, so a cut-off file is never read past its
    // end.
    DWORD count = GetLe32(bytes.data());
    return static_cast<DWORD>(std::min<std::size_t>(count, (bytes.size() - 4) / kRecord));
}

// The names in the export folder, listed once: probing 360 x 360 names one by one
// costs seconds, and the steps probe them several times.
std::set<std::string> FolderNames(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty set instead of
    // an exception, and the later steps then find no degrees.
    for (const auto& e : std::filesystem::directory_iterator(paths::ToFsPath(folder), ec))
        names.insert(paths::FromFsPath(e.path().filename()));
    return names;
}

// Builds the leading zeros by hand: 7 gives "007", 39 gives "039" and 116 gives "116". The fixed
// width is what lets names sort like numbers.
std::string ThreeDigits(unsigned n) {
    if (n < 10) return StrFormat("00%1u", n);
    if (n < 100) return StrFormat("0%2u", n);
    return StrFormat("%3u", n);
}

// The degrees (a, b) whose degree files are among the folder's names, a first,
// then b: the names sort as their three-digit numbers do.
std::vector<std::pair<unsigned, unsigned>> DegreesAmong(const std::set<std::string>& names) {
    std::vector<std::pair<unsigned, unsigned>> degrees;
    auto number = [](const std::string& n, std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = at; i < at + 3; ++i) {
            // 360 marks an unreadable number; it is one past the highest degree accepted below, so
            // the range check drops it.
            if (n[i] < '0' || n[i] > '9') return 360u;
            v = v * 10 + static_cast<unsigned>(n[i] - '0');
        }
        return v;
    };
    for (const std::string& n : names) {
        // A degree file name such as g116_039.phe has exactly 12 characters. This also drops the
        // .daa and .fen files beside it, whose names are longer.
        if (n.size() != 12 || n[0] != 'g' || n[4] != '_') continue;
        const unsigned a = number(n, 1), b = number(n, 5);
        // Rebuilding the name from the two numbers and comparing checks the ending too, so another
        // 12-character name with the same digits is not taken.
        if (a < 360 && b < 360 && n == CKorbexEngine::DegreeFileName("", a, b)) degrees.emplace_back(a, b);
    }
    return degrees;
}
}  // namespace

std::string CKorbexEngine::DegreeFileName(const std::string& folder, unsigned a, unsigned b) {
    return folder + "g" + ThreeDigits(a) + "_" + ThreeDigits(b) + ".phe";
}

// Command switch of the export. Code 2 writes the degree files, 3 sorts and indexes them, and 5
// merges the results; each step reads what the one before left in the folder, so they run in that
// order. Codes 10 to 13 set the sign label mode and redraw. The answer is TRUE even for an unknown
// code or a failed step; file errors go to the log.
BOOL CKorbexEngine::GetRailwayRPH(int reverse) {
    switch (reverse) {
        case 2: ExportCountySigns(); break;
        case 3: SortDegreeFiles(); break;
        case 5: MergeDegreeFiles(); break;
        case 10: case 11: case 12: case 13:
            m_nSignLabelMode = reverse;
            m_bRebuild = 1;
            SendRedraw();
            break;
        default: break;
    }
    return TRUE;
}

// Goes county by county: finds the names above the county, reads its signs, looks up the nearest
// road of each, and appends the records to the files of their degrees. Existing degree files are
// extended, not replaced, so a second run into the same folder adds its records after the old
// ones.
void CKorbexEngine::ExportCountySigns() {
    std::string folder = paths::MapWindowsPath(m_strExportFolder);
    std::set<std::string> failedFiles;
    int counties = 0;
    for (const auto& county : m_listAdminAreas) {
        if (county.kind != 4) continue;
        std::string province, city;
        for (const auto& a : m_listAdminAreas) {
            // Areas are tied together by key prefix: the first 4 characters must match for the
            // province and the first 6 for the city. With no match the name stays empty and its
            // field in the record is all zeros.
            if (a.kind == 2 && county.key.size() >= 4 && a.key.compare(0, 4, county.key, 0, 4) == 0) province = a.name;
            if (a.kind == 3 && county.key.size() >= 6 && a.key.compare(0, 6, county.key, 0, 6) == 0) city = a.name;
        }
        if (gbk::ToUpper(county.countyKey) == "FFFFFFFF") continue;
        std::list<CMapSign> signs;
        std::list<CMapBusLine> lines;
        if (!m_MapFile.ReadSigns(signs, lines, county.countyKey, TRUE)) continue;
        // Records of this county grouped by degree file, appended with one open each.
        std::map<std::pair<unsigned, unsigned>, std::string> byFile;
        std::unique_ptr<CRoadCell> cell;
        for (const auto& s : signs) {
            if (s.category == 6 || s.category == 14 || s.category == 15 || s.category == 17) continue;
            const std::string& name = s.name;
            if (name.empty()) continue;
            std::string road;
            if (std::unique_ptr<CMapRegion> region = RegionAt(s.x, s.y, 6, g_mapRegions)) {
                std::string cellKey = ShiftKeyLetter(region->key, +6);
                // The last road cell is kept, so consecutive signs in one region load it once.
                if (!cell || cell->key != cellKey) {
                    cell = std::make_unique<CRoadCell>();
                    if (!LoadRegionRoadCell(*region, *cell)) cell->roads.clear();
                    // The key is set even when loading failed. The emptied cell then stands for
                    // that region, and the load is not tried again for each following sign in it.
                    cell->key = cellKey;
                }
                FindNearestRoad(*cell, s.x, s.y, 20000, &road, nullptr);
            }
            // Zeroing the record supplies the padding that PutText relies on and keeps the unused
            // bytes 84 to 107 defined.
            char rec[kRecord] = {};
            PutLe32(rec, static_cast<DWORD>(s.x));
            PutLe32(rec + 4, static_cast<DWORD>(s.y));
            PutText(rec + 8, province, 12);
            PutText(rec + 20, city, 12);
            PutText(rec + 32, county.name, 12);
            PutText(rec + 44, road, 40);
            PutText(rec + 108, name, 30);
            // One degree is 360000 map units: x = 41904000 and y = 14364000 give a = 116 and b =
            // 39, which is file g116_039.phe.
            unsigned a = static_cast<std::uint32_t>(s.x) / 360000u, b = static_cast<std::uint32_t>(s.y) / 360000u;
            byFile[{a, b}].append(rec, kRecord);
        }
        for (const auto& [cellAB, records] : byFile) {
            std::string name = DegreeFileName(folder, cellAB.first, cellAB.second);
            std::filesystem::path path = paths::ToFsPath(name);
            // Opened for update first because "w+b" would empty a file that earlier counties have
            // already filled.
            std::FILE* f = std::fopen(path.c_str(), "r+b");
            if (!f) {
                f = std::fopen(path.c_str(), "w+b");
                if (f) {
                    // A new file gets a zero count at once, so the first record appended at the
                    // end lands at offset 4.
                    char zero[4] = {};
                    std::fwrite(zero, 1, 4, f);
                }
            }
            if (!f) {
                // The set keeps a file that cannot be opened from being logged again for each
                // county that needs it.
                if (failedFiles.insert(name).second) CLog::LogString(0, "CKorbexEngine::ExportCountySigns 创建文件出错 " + name);
                continue;
            }
            char countBytes[4] = {};
            std::fseek(f, 0, SEEK_SET);
            DWORD count = std::fread(countBytes, 1, 4, f) == 4 ? GetLe32(countBytes) : 0;
            // The seek is also required between reading and writing the same stream. The count is
            // rewritten only after the records went out without error, so a failed append leaves
            // the old count in place.
            bool ok = std::fseek(f, 0, SEEK_END) == 0 && std::fwrite(records.data(), 1, records.size(), f) == records.size();
            PutLe32(countBytes, count + static_cast<DWORD>(records.size() / kRecord));
            ok = ok && std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(countBytes, 1, 4, f) == 4;
            ok = std::fclose(f) == 0 && ok;
            if (!ok) CLog::LogString(0, "CKorbexEngine::ExportCountySigns writing failed " + name);
        }
        ++counties;
        // Progress goes to the log: a message box per county would stop the export
        // hundreds of times.
        CLog::LogString(2, "CKorbexEngine::ExportCountySigns " + county.name);
    }
    CLog::LogFormat(2, "CKorbexEngine::ExportCountySigns %d counties", counties);
}

// Writes two files beside each degree file: .daa holds the count and the sorted records, .fen the
// count and the index entries. The degree file itself is not changed, so the step can be repeated.
// A degree without records gets neither file.
void CKorbexEngine::SortDegreeFiles() {
    std::string folder = paths::MapWindowsPath(m_strExportFolder);
    for (const auto& [a, b] : DegreesAmong(FolderNames(folder))) {
        std::string name = DegreeFileName(folder, a, b);
        std::filesystem::path path = paths::ToFsPath(name);
        std::string bytes;
        if (!ReadWhole(path, bytes)) continue;
        DWORD count = RecordCount(bytes);
        if (count == 0) continue;
        std::vector<const char*> recs(count);
        // The sort moves pointers instead of 138-byte records. They point into bytes, which must
        // stay unchanged until the records are copied out below.
        for (DWORD i = 0; i < count; ++i) recs[i] = bytes.data() + 4 + i * kRecord;
        // Orders by exact x, then exact y. The stable sort keeps signs at the same position in
        // their export order.
        std::stable_sort(recs.begin(), recs.end(), [](const char* l, const char* r) {
            DWORD lx = GetLe32(l), rx = GetLe32(r);
            if (lx != rx) return lx < rx;
            return GetLe32(l + 4) < GetLe32(r + 4);
        });
        std::string sorted(4, '\0'), index(4, '\0');
        DWORD prevX = 0, prevY = 0, cells = 0;
        char b4[4];
        for (DWORD i = 0; i < count; ++i) {
            sorted.append(recs[i], kRecord);
            // Rounds down to the minute cell, 6000 units wide: 41906500 becomes 41904000.
            DWORD cx = GetLe32(recs[i]) / 6000u * 6000u, cy = GetLe32(recs[i] + 4) / 6000u * 6000u;
            // A new entry starts when the cell differs from the previous record's. As the order
            // follows exact x before y, a cell can come back: y cells 0, 12000 and 0 within one x
            // minute give three entries. An entry therefore describes a run of records, not all
            // records of its cell.
            if (cx >= prevX && (cx != prevX || cy != prevY)) {
                DWORD offset = i * static_cast<DWORD>(kRecord);
                // An entry is x, y, start and end, 16 bytes. The end is known only when the next
                // run starts, so it is written here for the run before; at offset 0 there is none.
                // Offsets count from the first record, without the 4-byte count.
                if (offset > 4) {
                    PutLe32(b4, offset);
                    index.append(b4, 4);
                }
                for (DWORD v : {cx, cy, offset}) {
                    PutLe32(b4, v);
                    index.append(b4, 4);
                }
                prevX = cx;
                prevY = cy;
                ++cells;
            }
        }
        DWORD end = count * static_cast<DWORD>(kRecord);
        // Closes the last run, which has no following run to write its end.
        if (end > 4 && cells > 0) {
            PutLe32(b4, end);
            index.append(b4, 4);
        }
        PutLe32(sorted.data(), count);
        PutLe32(index.data(), cells);
        if (!WriteWhole(paths::ToFsPath(name + ".daa"), sorted) || !WriteWhole(paths::ToFsPath(name + ".fen"), index))
            CLog::LogString(0, "CKorbexEngine::SortDegreeFiles 创建文件出错 " + name);
    }
}

// Layout of the merged file: the degree count, 16 bytes per degree, 16 bytes per cell entry, then
// the records of all degrees without counts between them. Offsets in the result count from the
// start of the file.
void CKorbexEngine::MergeDegreeFiles() {
    std::string folder = paths::MapWindowsPath(m_strExportFolder);
    struct Degree {
        unsigned a, b;
        std::string name;
        DWORD cells;
    };
    std::vector<Degree> degrees;
    for (const auto& [a, b] : DegreesAmong(FolderNames(folder))) {
        std::string name = DegreeFileName(folder, a, b);
        std::string fen;
        DWORD cells = 0;
        if (ReadWhole(paths::ToFsPath(name + ".fen"), fen) && fen.size() >= 4)
            cells = std::min<DWORD>(GetLe32(fen.data()), static_cast<DWORD>((fen.size() - 4) / 16));
        degrees.push_back({a, b, name, cells});
    }
    const DWORD n = static_cast<DWORD>(degrees.size());
    ShowMessage(StrFormat("读到总数:%d", static_cast<int>(n)));
    std::string out(4, '\0');
    char b4[4];
    auto put = [&](DWORD v) {
        PutLe32(b4, v);
        out.append(b4, 4);
    };
    // Running is the file offset of the next degree's cell entries. Two degrees with 3 and 5 cells
    // give the ranges 36 to 84 and 84 to 164.
    DWORD running = 4 + n * 16, totalCells = 0;
    for (const auto& d : degrees) {
        put(d.a * 360000u);
        put(d.b * 360000u);
        put(running);
        put(running + 16 * d.cells);
        running += 16 * d.cells;
        totalCells += d.cells;
    }
    PutLe32(out.data(), n);
    ShowMessage(StrFormat("写度总数:%d", static_cast<int>(n)));
    // The records start after both tables; in the same example that is 4 + (2 + 8) * 16 = 164.
    DWORD base = 4 + (n + totalCells) * 16;
    for (const auto& d : degrees) {
        std::string fen;
        if (!ReadWhole(paths::ToFsPath(d.name + ".fen"), fen)) {
            // A missing index is normal for a degree without records and is passed over quietly;
            // one that exists but cannot be opened is logged.
            if (std::filesystem::exists(paths::ToFsPath(d.name + ".fen")))
                CLog::LogString(0, "CKorbexEngine::MergeDegreeFiles 打开文件出错99 " + d.name);
            continue;
        }
        DWORD lastEnd = 0;
        for (DWORD i = 0; i < d.cells; ++i) {
            const char* e = fen.data() + 4 + i * 16;
            put(GetLe32(e));
            put(GetLe32(e + 4));
            put(GetLe32(e + 8) + base);
            lastEnd = GetLe32(e + 12);
            put(lastEnd + base);
        }
        // The last end offset is the length of this degree's records. With 10 records it is 1380,
        // so the next degree starts at 164 + 1380 = 1544. This holds as long as the loop below
        // appends the same degrees in the same order and with the same lengths.
        base += lastEnd;
    }
    for (const auto& d : degrees) {
        std::string daa;
        if (!ReadWhole(paths::ToFsPath(d.name + ".daa"), daa)) continue;
        DWORD count = RecordCount(daa);
        // Skips the count of the .daa file, since the offsets computed above leave no room for it.
        out.append(daa, 4, static_cast<std::size_t>(count) * kRecord);
    }
    if (!WriteWhole(paths::ToFsPath(folder + "telephone.spu"), out))
        CLog::LogString(0, "CKorbexEngine::MergeDegreeFiles 创建文件出错 telephone.spu");
}
