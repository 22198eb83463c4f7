/*
 * Reads a binary map file and turns its tables and blocks into regions, signs, roads, bus lines
 * and routing cells. For file data Open comes first, then LoadHeader, which finds the data base
 * and the seven index tables that the block readers go by. All reads share one buffered position,
 * so a reader that jumps elsewhere must seek back before it goes on with a list. Counts from the
 * file are checked against the bytes left before their records are read. Many points get screen
 * positions while loading, and the projection methods renew them after the transform changes.
 */
#include "MapFile.h"

#include <algorithm>
#include <cstring>

#include "GbkText.h"
#include "LargeMemory.h"
#include "Log.h"
#include "Paths.h"

// Nonzero selects the wider name fields (64 bytes instead of 8 for a region, 40 instead of 30 for
// a sign) and names whose byte pairs are not swapped. It must match the open file, because a wrong
// width shifts every field after the name.
int g_nNameMode = 0;
// Affects only the name at the start of a routing cell: 64 bytes when nonzero, otherwise 8.
int g_nRouteNameMode = 0;

namespace {
// The read window: small after a jump (a road or sign block is a few kilobytes), and
// growing while the reads go on where the last one ended (a routing cell or the
// region table runs to megabytes).
constexpr std::size_t kWindow = 256 * 1024;
constexpr std::size_t kFirstWindow = 16 * 1024;
// The order in which the category lists follow each other in a sign block, with 10 before 9. The
// lists carry no category number of their own, so the position in this array is what assigns it.
const int kSignCategoryOrder[17] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 14, 15, 16, 17};

// The top byte is cast before its shift because a promoted int would have its sign bit hit by
// values from 0x80 up.
DWORD Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD Le16(const unsigned char* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
}  // namespace

// Turns "abcd" into "badc". With an odd width the last byte stays where it is. Applying it twice
// restores the field.
void SwapBytePairs(char* field, std::size_t width) {
    for (std::size_t i = 0; i + 1 < width; i += 2) std::swap(field[i], field[i + 1]);
}

CMapFile::CMapFile() : m_mapIndexB(17), m_mapIndexD(17), m_mapIndexG(17) {}

// The user file is closed before its temporary copy is removed, since Windows normally refuses to
// delete an open file. The error_code overload keeps a failed removal from throwing out of the
// destructor.
CMapFile::~CMapFile() {
    Close();
    if (m_pUserFile) {
        std::fclose(m_pUserFile);
        m_pUserFile = nullptr;
        if (!m_strUserTempPath.empty()) {
            std::error_code ec;
            std::filesystem::remove(paths::ToFsPath(m_strUserTempPath), ec);
        }
    }
}

// Opens the file and resets the read position and buffer only. The data base, counts and indexes
// are set by LoadHeader, which therefore has to follow. The open count goes up even when the file
// cannot be opened.
BOOL CMapFile::Open(const std::string& path) {
    Close();
    ++m_nOpenCount;
    std::FILE* f = std::fopen(paths::ToFsPath(path).c_str(), "rb");
    if (!f) {
        CLog::LogString(0, "CMapFile::Open cannot open " + path);
        return FALSE;
    }
    std::error_code ec;
    auto size = std::filesystem::file_size(paths::ToFsPath(path), ec);
    m_pFile = f;
    // If the size cannot be found it becomes 0, and every later read then fails its bounds check.
    m_nFileSize = ec ? 0 : static_cast<std::uint64_t>(size);
    m_nPos = 0;
    m_nWindow = kFirstWindow;
    m_nBufferStart = 0;
    m_nBufferLength = 0;
    return TRUE;
}

void CMapFile::Close() {
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
    m_nFileSize = 0;
    m_nPos = 0;
    // With length 0 the buffer covers no position, so bytes of the old file cannot be served after
    // another one is opened.
    m_nBufferLength = 0;
}

// Copies n bytes from the current position, refilling the buffer as often as needed. The position
// moves only when all n bytes were delivered, so a failed call leaves it unchanged, though dst may
// be partly written. The bounds test subtracts rather than adds, so a huge n cannot wrap past it.
bool CMapFile::Get(void* dst, std::size_t n) {
    if (!m_pFile || m_nPos > m_nFileSize || n > m_nFileSize - m_nPos) return false;
    char* out = static_cast<char*>(dst);
    std::uint64_t pos = m_nPos;
    std::size_t left = n;
    while (left > 0) {
        if (pos >= m_nBufferStart && pos < m_nBufferStart + m_nBufferLength) {
            std::size_t off = static_cast<std::size_t>(pos - m_nBufferStart);
            std::size_t take = std::min(left, m_nBufferLength - off);
            std::memcpy(out, m_buffer.data() + off, take);
            out += take;
            pos += take;
            left -= take;
            continue;
        }
        // A position exactly at the buffer's end is also where the stream stands after the last
        // fread, so no fseek is needed. Each such refill doubles the window: 16, 32, 64, 128, then
        // 256 KB. Any jump starts again at 16 KB.
        bool onward = m_nBufferLength > 0 && pos == m_nBufferStart + m_nBufferLength;
        m_nWindow = onward ? std::min(kWindow, 2 * m_nWindow) : kFirstWindow;
        if (!onward && std::fseek(m_pFile, static_cast<long>(pos), SEEK_SET) != 0) return false;
        m_nBufferStart = pos;
        // The buffer grows with the window, up to what is left of the file.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(m_nWindow, m_nFileSize - pos));
        if (m_buffer.size() < want) m_buffer.resize(want);
        m_nBufferLength = std::fread(m_buffer.data(), 1, want, m_pFile);
        // Without this exit a read error, or a file that shrank after opening, would keep the loop
        // running forever.
        if (m_nBufferLength == 0) return false;
    }
    m_nPos += n;
    return true;
}

// Moves the position without touching the file; the next Get decides whether the buffer still
// covers it.
bool CMapFile::Skip(std::uint64_t n) {
    if (m_nPos > m_nFileSize || n > m_nFileSize - m_nPos) return false;
    m_nPos += n;
    return true;
}

// Tells whether count records of at least minBytes each can lie in the rest of the file. Dividing
// avoids the overflow that count * minBytes could have: with 100 bytes left and 8 per record, 12
// fit and 13 do not. Callers use it before they reserve memory or loop.
bool CMapFile::Fits(std::uint64_t count, std::uint64_t minBytes) const {
    if (m_nPos > m_nFileSize) return false;
    std::uint64_t left = m_nFileSize - m_nPos;
    return minBytes == 0 || count <= left / minBytes;
}

// The counter grows by the bytes consumed and, like the value, is left alone on failure. The other
// small readers keep the same rule for the counter.
BOOL CMapFile::ReadLong(DWORD& value, DWORD& counter) {
    unsigned char b[4];
    if (!Get(b, 4)) return FALSE;
    value = Le32(b);
    counter += 4;
    return TRUE;
}
BOOL CMapFile::ReadShort(WORD& value, DWORD& counter) {
    unsigned char b[2];
    if (!Get(b, 2)) return FALSE;
    value = Le16(b);
    counter += 2;
    return TRUE;
}
BOOL CMapFile::ReadByte(BYTE& value, DWORD& counter) {
    unsigned char b;
    if (!Get(&b, 1)) return FALSE;
    value = b;
    counter += 1;
    return TRUE;
}
// At most 255 bytes per call. The caller owns dst and must provide room for n bytes; no terminator
// is added.
BOOL CMapFile::ReadBytes(char* dst, int n, DWORD& counter) {
    if (n < 0 || n >= 256 || !Get(dst, static_cast<std::size_t>(n))) return FALSE;
    counter += static_cast<DWORD>(n);
    return TRUE;
}
// The file stores y before x. Both are read in one piece, so a failure never leaves only one of
// them set.
BOOL CMapFile::ReadPoint(int& x, int& y, DWORD& counter) {
    unsigned char b[8];
    if (!Get(b, 8)) return FALSE;
    y = static_cast<int>(Le32(b));
    x = static_cast<int>(Le32(b + 4));
    counter += 8;
    return TRUE;
}
// An index entry takes 16 bytes: an 8-byte key, then offset and size. Table positions elsewhere
// step by the same 16.
BOOL CMapFile::ReadIndexEntry(CIndexEntry& entry, DWORD& counter) {
    unsigned char b[16];
    if (!Get(b, 16)) return FALSE;
    entry.key = FieldText(reinterpret_cast<const char*>(b), 8);
    entry.offset = Le32(b + 8);
    entry.size = Le32(b + 12);
    counter += 16;
    return TRUE;
}

// An offset equal to the file size is accepted, since an empty table may lie there; reading even
// one byte from it then fails.
BOOL CMapFile::Seek(std::uint64_t offset) {
    if (!m_pFile || offset > m_nFileSize) return FALSE;
    m_nPos = offset;
    return TRUE;
}
BOOL CMapFile::SeekData(DWORD offset) { return Seek(static_cast<std::uint64_t>(m_nDataBase) + offset); }
BOOL CMapFile::SeekBusSegment(DWORD offset) { return Seek(static_cast<std::uint64_t>(m_nBusOffset) + offset); }
// Stricter than SeekData: a block must start before the end of the file, because at least one byte
// has to follow.
bool CMapFile::SeekDataBlock(DWORD offset) {
    std::uint64_t at = static_cast<std::uint64_t>(m_nDataBase) + offset;
    return m_pFile && at < m_nFileSize && Seek(at);
}

// The pairs are swapped in the raw field before it becomes text, because FieldText needs the bytes
// in their final order. A width above the 256-byte buffer is refused before anything is read.
bool CMapFile::ReadText(std::string& out, std::size_t width, bool swapped) {
    char buf[256];
    if (width > sizeof buf || !Get(buf, width)) return false;
    if (swapped) SwapBytePairs(buf, width);
    out = FieldText(buf, width);
    return true;
}

// Steps over a text stored as one length byte and that many characters; a length of 0 consumes
// just the byte itself.
bool CMapFile::ReadShortText() {
    BYTE len;
    DWORD c = 0;
    return ReadByte(len, c) && Skip(len);
}

// ---------------------------------------------------------------------------------
BOOL CMapFile::CheckHeader() {
    // The file starts with a segment count, that many start and end pairs, and a byte sum over all
    // of it. The limit of 20 segments matches the size of head below. Only a full success sets the
    // data base.
    DWORD c = 0, n = 0;
    m_nBusOffset = 0;
    if (!Seek(0) || !ReadLong(n, c) || n > 20) {
        m_nDataBase = 0;
        return FALSE;
    }
    std::vector<std::pair<DWORD, DWORD>> segments(n);
    for (auto& s : segments) {
        if (!ReadLong(s.first, c) || !ReadLong(s.second, c) || s.second < s.first) {
            m_nDataBase = 0;
            return FALSE;
        }
    }
    unsigned char head[4 + 8 * 20];
    DWORD stored = 0;
    // Reads the same bytes again in raw form for the sum. With 11 segments that is 4 + 88 = 92
    // bytes, and the stored sum follows directly at offset 92.
    if (!Seek(0) || !Get(head, 4 + 8 * n) || !ReadLong(stored, c)) {
        m_nDataBase = 0;
        return FALSE;
    }
    DWORD sum = 0;
    for (DWORD i = 0; i < 4 + 8 * n; ++i) sum += head[i];
    if (sum != stored) {
        m_nDataBase = 0;
        return FALSE;
    }
    std::string version;
    if (ReadText(version, 32, false)) m_strMapVersion = version;

    // The bus entry depends on the number of segments: 11 gives entry 10, 13 also gives 10, and 14
    // gives 11. With 12, or fewer than 11, there is none.
    int busEntry = -1;
    if (n == 11)
        busEntry = 10;  // the entry at file offset 84
    else if (n >= 13)
        busEntry = static_cast<int>(n) - 3;
    // Cleared even when there is no bus segment, so that lines of an earlier file do not stay
    // behind.
    m_vecBusLines.clear();
    if (busEntry >= 0) {
        const auto& seg = segments[busEntry];
        if (seg.first != seg.second) {
            // Must be set before LoadBusLines, whose seeks are all relative to it. A damaged bus
            // segment is logged but does not stop the header check.
            m_nBusOffset = seg.first;
            if (!LoadBusLines()) CLog::LogString(0, "CMapFile::CheckHeader bus-line segment damaged");
        }
    }
    if (n == 0) return FALSE;  // no segment 0, hence no prologue
    DWORD k = 0, m = 0, base = 0;
    // Segment 0 holds 16 bytes, a count k with k * 8 bytes, a word of at most 1, 12 more bytes and
    // then the data base. Each part has to be consumed in turn, because k moves everything after
    // it.
    if (!Seek(segments[0].first) || !Skip(16) || !ReadLong(k, c) || !Skip(static_cast<std::uint64_t>(k) * 8) ||
        !ReadLong(m, c) || m > 1 || !Skip(12) || !ReadLong(base, c))
        return FALSE;
    if (base > m_nFileSize) {
        CLog::LogString(0, "CMapFile::CheckHeader data base past the end of the file");
        return FALSE;
    }
    m_nDataBase = base;
    return TRUE;
}

// Finds the data base, checks the seven tables and indexes three of them by key. The result of
// CheckHeader is not needed: when it fails the base stays 0 and the counts are read from the start
// of the file.
BOOL CMapFile::LoadHeader() {
    m_nDataBase = 0;
    CheckHeader();
    // Reset before anything can fail, so that a bad file cannot leave the counts and keys of the
    // previous one in use.
    std::fill(std::begin(m_nCount), std::end(m_nCount), 0);
    std::fill(std::begin(m_nTablePos), std::end(m_nTablePos), 0);
    m_nHeaderWord = 0;
    m_mapIndexB.InitHashTable(17);
    m_mapIndexD.InitHashTable(17);
    m_mapIndexG.InitHashTable(17);
    DWORD c = 0;
    if (!SeekData(0)) return FALSE;
    for (int i = 0; i < 7; ++i)
        if (!ReadLong(m_nCount[i], c)) {
            std::fill(std::begin(m_nCount), std::end(m_nCount), 0);
            return FALSE;
        }
    ReadLong(m_nHeaderWord, c);
    // A word above 200 is not part of the header: the tables then start at 28, and the word just
    // read is already the first bytes of table A. Otherwise they start at 32. ReadMapKind applies
    // the same rule.
    DWORD pos = m_nHeaderWord > 200 ? 28 : 32;
    // Each table starts where the one before it ends, so a count that does not fit
    // the file moves every later table onto bytes that are not its own. Such a header
    // is damaged as a whole: none of its tables is used.
    std::uint64_t at = static_cast<std::uint64_t>(m_nDataBase) + pos;
    for (int i = 0; i < 7; ++i) {
        // Widened first, because a damaged count times 16 can exceed 32 bits and would then seem
        // to fit.
        std::uint64_t bytes = static_cast<std::uint64_t>(m_nCount[i]) * 16;
        if (at > m_nFileSize || bytes > m_nFileSize - at) {
            CLog::LogFormat(0,
                            "CMapFile::LoadHeader damaged map: table %c count %u does not fit the file (the tables "
                            "would end at byte %llu of %llu)",
                            'A' + i, m_nCount[i], static_cast<unsigned long long>(at + bytes),
                            static_cast<unsigned long long>(m_nFileSize));
            std::fill(std::begin(m_nCount), std::end(m_nCount), 0);
            std::fill(std::begin(m_nTablePos), std::end(m_nTablePos), 0);
            return FALSE;
        }
        // Kept relative to the data base, since SeekData adds it again. With a 32-byte header and
        // 3 entries in table A, A is at 32 and B at 80.
        m_nTablePos[i] = static_cast<DWORD>(at - m_nDataBase);
        at += bytes;
    }
    CKeyMap<CIndexEntry>* maps[3] = {&m_mapIndexB, &m_mapIndexD, &m_mapIndexG};
    // Tables B, D and G. A, C and F are walked by position in the methods that use them and get no
    // key index here.
    const int tables[3] = {1, 3, 6};
    for (int t = 0; t < 3; ++t) {
        int table = tables[t];
        if (m_nCount[table] > 0) maps[t]->InitHashTable(m_nCount[table]);
        if (!SeekData(m_nTablePos[table])) continue;
        for (DWORD i = 0; i < m_nCount[table]; ++i) {
            auto entry = std::make_unique<CIndexEntry>();
            if (!ReadIndexEntry(*entry, c)) break;
            // The key is copied first because the entry that owns it is handed over in the same
            // call.
            std::string key = entry->key;
            maps[t]->SetAt(key, std::move(entry));
        }
    }
    return TRUE;
}

// Returns the second byte after the header as 0 to 255, or -1 when it cannot be read. LoadHeader
// must have run, as both the base and the header length come from it.
int CMapFile::ReadMapKind() {
    BYTE kind = 0;
    DWORD c = 0;
    DWORD headerLength = m_nHeaderWord > 200 ? 28 : 32;
    if (!SeekData(headerLength + 1) || !ReadByte(kind, c)) return -1;
    return kind;
}

// ---------------------------------------------------------------------------------
bool CMapFile::ReadSubRegions(std::list<CSubRegion>& list) {
    DWORD c = 0, count = 0;
    if (!ReadLong(count, c) || !Fits(count, 44)) return false;
    // Entries go straight into the caller's list, so a failure leaves the ones already read;
    // LoadRegions then discards the whole region.
    for (DWORD i = 0; i < count; ++i) {
        CSubRegion s;
        std::string key;
        if (!ReadText(s.name, 8, true) || !ReadText(s.key, 8, false) || !ReadShort(s.value1, c) ||
            !ReadShort(s.value2, c))
            return false;
        for (auto& corner : s.corners)
            if (!ReadPoint(corner.x, corner.y, c)) return false;
        list.push_back(std::move(s));
    }
    return true;
}

bool CMapFile::ReadPolygon(std::vector<CMapPoint>& list) {
    DWORD c = 0, count = 0;
    if (!ReadLong(count, c) || !Fits(count, 8)) return false;
    // Reserving is reasonable only because Fits has bounded the count by the bytes left.
    list.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        CMapPoint p;
        if (!ReadPoint(p.x, p.y, c)) return false;
        MapToScreen(p.x, p.y, &p.sx, &p.sy);
        list.push_back(p);
    }
    return true;
}

// Reads one region in file order, where valueB comes before valueA. The steps cannot be
// rearranged, since nothing in the record marks where a field begins. Region corners get no screen
// position, but boundary points do.
bool CMapFile::ReadRegionRecord(CMapRegion& region) {
    DWORD c = 0;
    if (!ReadText(region.name, g_nNameMode ? 64 : 8, true)) return false;
    if (!ReadShort(region.valueB, c) || !ReadShort(region.valueA, c)) return false;
    for (auto& group : region.groups) {
        for (auto& key : group.keys) {
            if (!Get(key.bytes.data(), kMapKeyLength) || !ReadShort(group.value1, c) || !ReadShort(group.value2, c))
                return false;
        }
    }
    for (auto& b : region.box)
        if (!ReadShort(b, c)) return false;
    for (auto& corner : region.corners)
        if (!ReadPoint(corner.x, corner.y, c)) return false;
    if (!ReadText(region.routeKey, 8, false)) return false;
    return ReadSubRegions(region.subRegions) && ReadPolygon(region.boundary);
}

int CMapFile::LoadRegions(CRegionMap& map, int source) {
    map.RemoveAll();
    // Source 255 needs no file: it builds six regions with the one-byte keys 17 to 22, all with
    // the same box and corners.
    if (source == 255) {
        map.InitHashTable(6);
        for (int i = 0; i < 6; ++i) {
            auto region = NewRegion();
            region->key = std::string(1, static_cast<char>(17 + i));
            region->box = {0, 0, 864, 1024};
            region->corners[0] = {26107192, 20445305};
            region->corners[1] = {26107192, 3453256};
            region->corners[2] = {50311083, 3453256};
            PutRegion(std::move(region), map);
        }
        return 6;
    }
    map.InitHashTable(m_nCount[0] ? m_nCount[0] : 17);
    DWORD c = 0;
    for (DWORD i = 0; i < m_nCount[0]; ++i) {
        CIndexEntry entry;
        // Seeks to the entry anew on each turn, because reading the record has moved the position
        // away from the table. An unreadable entry ends the loop, while a damaged record costs
        // only that region.
        if (!SeekData(m_nTablePos[0] + i * 16) || !ReadIndexEntry(entry, c)) break;
        auto region = NewRegion();
        region->key = entry.key;
        if (!SeekDataBlock(entry.offset) || !ReadRegionRecord(*region)) {
            CLog::LogFormat(0, "CMapFile::LoadRegions region %s damaged, skipped", entry.key.c_str());
            continue;
        }
        map.SetAt(entry.key, std::move(region));
    }
    return static_cast<int>(map.GetCount());
}

// ---------------------------------------------------------------------------------
bool CMapFile::ReadSignList(std::list<CMapSign>& list, int width, int category, bool hasValueD,
                            const std::string& key) {
    DWORD c = 0, count = 0;
    // The record size follows from the fields present: a 30-byte name, 8 for the point, 6 for the
    // links and 2 for valueC make 46, or 50 with valueD. Without a name valueC is absent too,
    // leaving 14.
    std::uint64_t size = static_cast<std::uint64_t>(width) + 8 + 6 + (width ? 2 : 0) + (hasValueD ? 4 : 0);
    if (!ReadLong(count, c) || !Fits(count, size)) return false;
    for (DWORD i = 0; i < count; ++i) {
        CMapSign s;
        s.nameLength = static_cast<BYTE>(width);
        if (width && !ReadText(s.name, static_cast<std::size_t>(width), g_nNameMode == 0)) return false;
        if (!ReadPoint(s.x, s.y, c) || !ReadByte(s.link1Letter, c) || !ReadShort(s.link1Number, c) ||
            !ReadByte(s.link2Letter, c) || !ReadShort(s.link2Number, c))
            return false;
        if (width && !ReadShort(s.valueC, c)) return false;
        if (hasValueD && !ReadLong(s.valueD, c)) return false;
        // Category 14 stores no name, so in mode 0 its signs are given a fixed one.
        if (width == 0 && category == 14 && g_nNameMode == 0) s.name = "加油站";
        s.category = static_cast<BYTE>(category);
        s.regionKey = key;
        MapToScreen(s.x, s.y, &s.sx, &s.sy);
        list.push_back(std::move(s));
    }
    return true;
}

bool CMapFile::ReadSignBusLines(std::list<CMapBusLine>& list, DWORD blockStart, const std::string& key) {
    DWORD c = 0, count = 0;
    if (!ReadLong(count, c) || !Fits(count, kSignBusLineHeaderSize)) return false;
    for (DWORD i = 0; i < count; ++i) {
        CMapBusLine line;
        if (!ReadText(line.lineName, 20, false) || !ReadText(line.description, 40, false) ||
            !ReadText(line.code, 8, false) || !ReadLong(line.stationOffset, c) || !ReadShort(line.stationCount, c))
            return false;
        line.regionKey = key;
        // The stations lie elsewhere in the block, so the place after this line's header is kept
        // and restored below; otherwise the next header would be read from station data.
        std::uint64_t back = m_nPos;
        std::uint64_t at = static_cast<std::uint64_t>(m_nDataBase) + blockStart + 4 + line.stationOffset;
        if (!Seek(at) || !Fits(line.stationCount, 14)) return false;
        line.stations.reserve(line.stationCount);
        for (WORD s = 0; s < line.stationCount; ++s) {
            CRoadVertex v;
            BYTE unused;
            if (!ReadByte(unused, c) || !ReadByte(v.stationAttr, c) || !ReadPoint(v.x, v.y, c) ||
                !ReadShort(v.stationValue, c))
                return false;
            v.regionKey = key;
            v.roadName = line.lineName;
            MapToScreen(v.x, v.y, &v.sx, &v.sy);
            line.stations.push_back(std::move(v));
        }
        // A line takes the position of its first station; without stations its own x and y stay as
        // they were.
        if (!line.stations.empty()) {
            line.x = line.stations.front().x;
            line.y = line.stations.front().y;
        }
        Seek(back);
        list.push_back(std::move(line));
    }
    return true;
}

// Finds the first entry of table C with this key and reads its block. Bus lines are replaced on
// each call, but signs are kept unless clearSigns is set, so a caller can gather several blocks in
// one list. An unknown key returns FALSE without a log entry.
BOOL CMapFile::ReadSigns(std::list<CMapSign>& signs, std::list<CMapBusLine>& busLines, const std::string& key,
                         BOOL clearSigns) {
    busLines.clear();
    if (clearSigns) signs.clear();
    DWORD c = 0;
    for (DWORD i = 0; i < m_nCount[2]; ++i) {
        CIndexEntry entry;
        if (!SeekData(m_nTablePos[2] + i * 16) || !ReadIndexEntry(entry, c)) return FALSE;
        if (entry.key != key) continue;
        // Signs are appended block by block: a damaged block adds nothing.
        std::list<CMapSign> newSigns;
        std::list<CMapBusLine> newLines;
        if (!SeekDataBlock(entry.offset) || !Skip(4)) return FALSE;
        int width = g_nNameMode ? 40 : 30;
        for (int category : kSignCategoryOrder) {
            bool ok;
            if (category == 6) {
                // In mode 0 the category 6 records are not used, but their 28 bytes each must
                // still be passed over, or category 7 would be read from the wrong place.
                if (g_nNameMode == 0) {
                    DWORD count = 0;
                    ok = ReadLong(count, c) && Fits(count, 28) && Skip(static_cast<std::uint64_t>(count) * 28);
                } else {
                    ok = ReadSignBusLines(newLines, entry.offset, key);
                }
            } else {
                ok = ReadSignList(newSigns, category == 14 ? 0 : width, category, category == 3, key);
            }
            if (!ok) {
                CLog::LogString(0, "CMapFile::ReadSigns sign block " + key + " damaged");
                return FALSE;
            }
        }
        // Reached only when all 17 lists were read, so the caller's lists never receive part of a
        // block. Splicing moves the nodes without copying.
        signs.splice(signs.end(), newSigns);
        busLines.splice(busLines.end(), newLines);
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------
bool CMapFile::ReadAreaPolylines(std::list<CAreaPolyline>* list) {
    DWORD c = 0;
    WORD unused = 0, count = 0;
    if (!ReadShort(unused, c) || !ReadShort(count, c) || !Fits(count, 4)) return false;
    for (WORD i = 0; i < count; ++i) {
        CAreaPolyline area;
        WORD n = 0;
        if (!ReadShort(area.areaClass, c) || !ReadShort(n, c) || !Fits(n, 8)) return false;
        // With a null list the points are only skipped. The position still ends at the road list
        // that follows, which is what ReadRoadsOnly needs. In the other case the points get map
        // coordinates only, and ProjectPointList must supply their screen positions.
        if (!list) {
            if (!Skip(static_cast<std::uint64_t>(n) * 8)) return false;
            continue;
        }
        area.points.resize(n);
        for (auto& p : area.points)
            if (!ReadPoint(p.x, p.y, c)) return false;
        list->push_back(std::move(area));
    }
    return true;
}

// nameCoding: 0 map file (pair-swapped in mode 0), 1 user file (scrambled).
bool CMapFile::ReadRoadList(std::list<CRoad>& list, const std::string& key, int nameCoding) {
    // The sizes given to Fits are the fixed parts of each level: 5 bytes for a road, 32 for a
    // segment with its 20-byte name, and 12 for a vertex.
    DWORD c = 0, count = 0;
    if (!ReadLong(count, c) || !Fits(count, 5)) return false;
    for (DWORD i = 0; i < count; ++i) {
        CRoad road;
        if (!ReadByte(road.letter, c) || !ReadShort(road.number, c) || !ReadByte(road.segmentCount, c) ||
            !ReadByte(road.roadType, c) || !Fits(road.segmentCount, 32))
            return false;
        for (BYTE s = 0; s < road.segmentCount; ++s) {
            CRoadSegment seg;
            char name[20];
            BYTE cls = 0;
            if (!ReadByte(seg.attr1, c) || !ReadByte(seg.attr2, c) || !Get(name, 20)) return false;
            if (nameCoding == 1)
                ScrambleText(name, 20, FALSE);
            else if (g_nNameMode == 0)
                SwapBytePairs(name, 20);
            seg.name = FieldText(name, 20);
            if (!ReadByte(seg.direction, c) || !ReadByte(cls, c) || !ReadByte(seg.laneType, c) ||
                !ReadByte(seg.roadHeight, c) || !Get(seg.tail.data(), 4) || !ReadShort(seg.vertexCount, c) ||
                !Fits(seg.vertexCount, 12))
                return false;
            // One byte holds both levels: 0x35 gives road level 5 and name level 3.
            seg.roadLevel = cls & 0x0F;
            seg.nameLevel = cls >> 4;
            seg.vertices.resize(seg.vertexCount);
            for (auto& v : seg.vertices) {
                if (!ReadByte(v.attr1, c) || !ReadByte(v.attr2, c) || !ReadPoint(v.x, v.y, c) ||
                    !ReadShort(v.value, c))
                    return false;
                // Each vertex carries its road's identity, so it can be used without its segment.
                // seg.name must already be decoded here.
                v.roadLetter = road.letter;
                v.roadNumber = road.number;
                v.roadName = seg.name;
                v.regionKey = key;
                MapToScreen(v.x, v.y, &v.sx, &v.sy);
            }
            road.segments.push_back(std::move(seg));
        }
        list.push_back(std::move(road));
    }
    return true;
}

// The offset is written only when the key is found. Callers return FALSE quietly for a missing key
// and keep the log for damaged blocks.
bool CMapFile::LookupIndex(const CKeyMap<CIndexEntry>& index, const std::string& key, DWORD& offset) const {
    const CIndexEntry* entry = index.Lookup(key);
    if (!entry) return false;
    offset = entry->offset;
    return true;
}

// Both lists are emptied first and filled by swapping only after the whole block was read, so
// after FALSE they are empty rather than partly filled. The areas come before the roads in the
// block.
BOOL CMapFile::ReadRoadBlock(std::list<CRoad>& roads, std::list<CAreaPolyline>& areas, const std::string& key) {
    roads.clear();
    areas.clear();
    DWORD offset = 0;
    if (!LookupIndex(m_mapIndexB, key, offset)) return FALSE;
    std::list<CRoad> newRoads;
    std::list<CAreaPolyline> newAreas;
    if (!SeekDataBlock(offset) || !ReadAreaPolylines(&newAreas) || !ReadRoadList(newRoads, key, 0)) {
        CLog::LogString(0, "CMapFile::ReadRoadBlock road block " + key + " damaged");
        return FALSE;
    }
    roads.swap(newRoads);
    areas.swap(newAreas);
    return TRUE;
}

BOOL CMapFile::ReadRoadsOnly(std::list<CRoad>& roads, const std::string& key) {
    roads.clear();
    DWORD offset = 0;
    if (!LookupIndex(m_mapIndexB, key, offset)) return FALSE;
    std::list<CRoad> newRoads;
    if (!SeekDataBlock(offset) || !ReadAreaPolylines(nullptr) || !ReadRoadList(newRoads, key, 0)) {
        CLog::LogString(0, "CMapFile::ReadRoadsOnly road block " + key + " damaged");
        return FALSE;
    }
    roads.swap(newRoads);
    return TRUE;
}

// ---------------------------------------------------------------------------------
BOOL CMapFile::LoadBlockBounds(CKeyMap<CBlockBounds>& map) {
    // Builds one entry for each key of table C and adds its bounds when table F leads to them. The
    // map may be short if the table breaks off, and the result is still TRUE.
    if (m_nCount[2] == 0) return FALSE;
    map.InitHashTable(m_nCount[2]);
    DWORD boundsOffset = 0;
    bool haveBounds = false;
    DWORD c = 0;
    if (m_nCount[5] > 0 && SeekData(m_nTablePos[5])) {
        CIndexEntry f0;
        if (ReadIndexEntry(f0, c)) {
            boundsOffset = f0.offset;
            haveBounds = true;
        }
    }
    for (DWORD i = 0; i < m_nCount[2]; ++i) {
        auto bounds = std::make_unique<CBlockBounds>();
        if (!SeekData(m_nTablePos[2] + i * 16) || !ReadIndexEntry(*bounds, c)) break;
        if (haveBounds) {
            // The bounds records have no key; record i belongs to entry i of table C. Entry 3 has
            // its 24 bytes at boundsOffset + 72. If they cannot be read the entry is still added,
            // without bounds.
            std::uint64_t at = static_cast<std::uint64_t>(m_nDataBase) + boundsOffset + static_cast<std::uint64_t>(i) * 24;
            unsigned char b[24];
            if (Seek(at) && Get(b, 24)) {
                bounds->centre = {static_cast<int>(Le32(b)), static_cast<int>(Le32(b + 4))};
                bounds->corner1 = {static_cast<int>(Le32(b + 8)), static_cast<int>(Le32(b + 12))};
                bounds->corner2 = {static_cast<int>(Le32(b + 16)), static_cast<int>(Le32(b + 20))};
            }
        }
        std::string key = bounds->key;
        map.SetAt(key, std::move(bounds));
    }
    return TRUE;
}

// Every block of table D holds four lists one after another, for kinds 1 to 4. Results are
// appended to the caller's list without clearing it. TRUE means the table is not empty, not that
// each block was good.
BOOL CMapFile::LoadAdminAreas(std::list<CAdminArea>& list) {
    if (m_nCount[3] == 0) return FALSE;
    int nameWidth = g_nNameMode ? 64 : 12;
    m_mapIndexD.ForEach([&](const std::string& key, const CIndexEntry& entry) {
        std::list<CAdminArea> block;
        bool ok = SeekDataBlock(entry.offset);
        DWORD c = 0;
        for (int kind = 1; ok && kind <= 4; ++kind) {
            DWORD count = 0;
            // In mode 0 a record takes 8 + 12 = 20 bytes, and 28 for kind 4, which adds the county
            // key.
            std::uint64_t size = 8 + nameWidth + (kind == 4 ? 8 : 0);
            if (!ReadLong(count, c) || !Fits(count, size)) {
                ok = false;
                break;
            }
            for (DWORD i = 0; ok && i < count; ++i) {
                CAdminArea area;
                area.kind = static_cast<BYTE>(kind);
                ok = ReadText(area.key, 8, false) && ReadText(area.name, nameWidth, g_nNameMode == 0) &&
                     (kind != 4 || ReadText(area.countyKey, 8, false));
                if (ok) block.push_back(std::move(area));
            }
        }
        // The block goes over as a whole or not at all, so damage in kind 3 also drops kinds 1 and
        // 2 of that block but leaves other blocks intact.
        if (ok)
            list.splice(list.end(), block);
        else
            CLog::LogString(0, "CMapFile::LoadAdminAreas name block " + key + " damaged, skipped");
        return true;
    });
    return TRUE;
}

// ---------------------------------------------------------------------------------
bool CMapFile::ReadCrossings(std::vector<CCrossing>& vec, std::array<DWORD, 52>& index) {
    DWORD c = 0, count = 0;
    // The 52 stored words are widened to DWORD, which leaves room for the larger positions written
    // when the index is rebuilt below.
    for (auto& e : index) {
        WORD stored = 0;
        if (!ReadShort(stored, c)) return false;
        e = stored;
    }
    if (!ReadLong(count, c) || !Fits(count, kCrossingSize)) return false;
    vec.clear();
    largememory::ReserveLarge(vec, count);
    unsigned char b[kCrossingSize];
    for (DWORD i = 0; i < count; ++i) {
        if (!Get(b, kCrossingSize)) return false;
        CCrossing& x = vec.emplace_back();
        x.y = static_cast<int>(Le32(b));
        x.x = static_cast<int>(Le32(b + 4));
        x.key = FieldText(reinterpret_cast<const char*>(b + 8), 8);
        const unsigned char* p = b + 16;
        // A slot takes 19 bytes: letter 1, number 2, attributes 4, cost 4, then the target's y and
        // x. The number and the fields after it are unaligned, hence the byte-wise reads.
        for (auto& s : x.slots) {
            s.letter = p[0];
            s.number = Le16(p + 1);
            std::memcpy(s.attrs.data(), p + 3, 4);
            s.cost = Le32(p + 7);
            s.target.y = static_cast<int>(Le32(p + 11));
            s.target.x = static_cast<int>(Le32(p + 15));
            p += 19;
        }
        MapToScreen(x.x, x.y, &x.sx, &x.sy);
    }
    if (vec.size() > 0xFFFF) {
        // A 16-bit position cannot reach the later letters of so large a cell.
        index.fill(0);
        for (std::size_t i = 0; i < vec.size(); ++i) {
            BYTE l = vec[i].slots[0].letter;
            // 'A' to 'Z' map to 0 to 25 and 'a' to 'z' to 26 to 51; other letters get no index
            // entry.
            int k = (l >= 'A' && l <= 'Z') ? l - 'A' : ((l >= 'a' && l <= 'z') ? l - 'a' + 26 : -1);
            // Positions count from 1, so 0 can mean that a letter does not occur. The test for 0
            // keeps the first crossing of each letter.
            if (k >= 0 && index[k] == 0) index[k] = static_cast<DWORD>(i + 1);
        }
    }
    return true;
}

// Every step is chained through ok, so after the first failure nothing more is read. The cell is
// built locally and moved out at the end, so on failure the caller's cell is not changed.
BOOL CMapFile::ReadRouteCell(const std::string& key, CRouteCell* cell) {
    if (!cell) return FALSE;
    DWORD offset = 0;
    if (!LookupIndex(m_mapIndexG, key, offset)) return FALSE;
    CRouteCell rc;
    DWORD c = 0;
    bool ok = SeekDataBlock(offset) && ReadText(rc.name, g_nRouteNameMode ? 64 : 8, false);
    for (auto& corner : rc.corners) ok = ok && ReadPoint(corner.x, corner.y, c);
    for (auto& list : rc.neighbours) {
        BYTE n = 0;
        ok = ok && ReadByte(n, c) && Fits(n, 8);
        for (BYTE i = 0; ok && i < n; ++i) {
            std::string k;
            ok = ReadText(k, 8, false);
            list.push_back(std::move(k));
        }
    }
    DWORD nodes = 0;
    ok = ok && ReadLong(nodes, c) && Fits(nodes, 32);
    if (ok) rc.nodes.resize(nodes);
    for (auto& node : rc.nodes) {
        ok = ok && ReadText(node.key, 8, false);
        for (auto& p : node.points) ok = ok && ReadPoint(p.x, p.y, c);
        if (!ok) break;
    }
    DWORD values = 0;
    ok = ok && ReadLong(values, c) && Fits(values, 8);
    // The link values come before the crossings they belong to. They are skipped now and read once
    // both crossing lists exist.
    std::uint64_t valuesAt = m_nPos;
    ok = ok && Skip(static_cast<std::uint64_t>(values) * 8) && ReadCrossings(rc.crossingsA, rc.indexA) &&
         ReadCrossings(rc.crossingsB, rc.indexB);
    if (!ok) {
        CLog::LogString(0, "CMapFile::ReadRouteCell routing cell " + key + " damaged");
        return FALSE;
    }
    Seek(valuesAt);
    std::size_t total = rc.crossingsA.size() + rc.crossingsB.size();
    unsigned char b[8];
    // One numbering runs through both lists: if crossingsA has 100 elements, record 100 belongs to
    // crossingsB[0]. Surplus records are ignored, and crossings without a record keep their
    // initial values.
    for (DWORD k = 0; k < values && k < total && Get(b, 8); ++k) {
        CCrossing& x = k < rc.crossingsA.size() ? rc.crossingsA[k] : rc.crossingsB[k - rc.crossingsA.size()];
        for (std::size_t v = 0; v < x.linkValues.size(); ++v) x.linkValues[v] = Le16(b + 2 * v);
    }
    *cell = std::move(rc);
    return TRUE;
}

// ---------------------------------------------------------------------------------
bool CMapFile::ReadDirection(BYTE& attr, WORD& value, std::vector<CBusStation>& points) {
    DWORD c = 0;
    WORD count = 0;
    if (!ReadByte(attr, c) || !ReadShort(value, c) || !ReadShortText() || !ReadShortText() || !ReadShort(count, c) ||
        !Fits(count, 7))
        return false;
    points.resize(count);
    unsigned char b[7];
    for (auto& p : points) {
        if (!Get(b, 7)) return false;
        // A point is packed into 7 bytes: a flag byte, then 24 bits each of y and x, high byte
        // first. Bit 2 of the flag byte is bit 24 of y, and its low two bits are bits 24 and 25 of
        // x. A flag byte of 5 adds 16777216 to both.
        DWORD Y = (b[1] << 16) | (b[2] << 8) | b[3];
        DWORD X = (b[4] << 16) | (b[5] << 8) | b[6];
        p.y = static_cast<int>((static_cast<DWORD>(b[0] & 4) << 22) | Y);
        p.x = static_cast<int>((static_cast<DWORD>(b[0] & 3) << 24) | X);
        MapToScreen(p.x, p.y, &p.sx, &p.sy);
    }
    return true;
}

// Stops refer to the points of a direction by index, so the points must have been read before. The
// 19 bytes are the smallest record, with an empty name and four empty texts.
bool CMapFile::ReadStops(std::vector<CBusStation>& points) {
    DWORD c = 0, n = 0;
    if (!ReadLong(n, c) || !Fits(n, 19)) return false;
    for (DWORD i = 0; i < n; ++i) {
        std::string name;
        BYTE len = 0, flag = 0, attrB = 0;
        WORD unused = 0, index = 0;
        if (!ReadByte(len, c) || !ReadText(name, len, false) || !ReadByte(flag, c) || !Skip(6) ||
            !ReadByte(attrB, c) || !ReadShort(unused, c) || !ReadShort(index, c) || !ReadShort(unused, c))
            return false;
        for (int t = 0; t < 4; ++t)
            if (!ReadShortText()) return false;
        // An index beyond the points is ignored, but its record has been consumed, so the
        // following stops are still read correctly.
        if (index < points.size()) {
            points[index].name = name;
            points[index].stopFlag = flag;
            points[index].attrB = attrB;
        }
    }
    return true;
}

// Most of the body is stepped over, yet its texts vary in length, so each one must be walked to
// find the directions. Both directions come before both stop lists, and the stops have to be
// matched to them in the same order.
bool CMapFile::ReadBusLineBody(CBusLine& line) {
    DWORD c = 0, n = 0;
    if (!Skip(36) || !ReadLong(n, c) || !Fits(n, 1)) return false;
    for (DWORD i = 0; i < n; ++i)
        if (!ReadShortText()) return false;
    if (!ReadLong(n, c) || !Fits(n, 2)) return false;
    for (DWORD i = 0; i < 2 * n; ++i)
        if (!ReadShortText()) return false;
    for (int i = 0; i < 8; ++i)
        if (!ReadShortText()) return false;
    for (int twice = 0; twice < 2; ++twice) {
        BYTE m = 0;
        if (!ReadByte(m, c)) return false;
        for (BYTE i = 0; i < m; ++i)
            if (!ReadShortText()) return false;
    }
    return ReadDirection(line.upAttr, line.upValue, line.upPoints) &&
           ReadDirection(line.downAttr, line.downValue, line.downPoints) && ReadStops(line.upPoints) &&
           ReadStops(line.downPoints);
    // The trailing tables (step 8 of the layout) are not used.
}

// Line headers have a fixed size and follow the 4-byte count, while the bodies are found through
// offsets from the start of the bus segment. An unreadable header ends the load with FALSE and
// keeps the lines read so far.
BOOL CMapFile::LoadBusLines() {
    m_vecBusLines.clear();
    DWORD c = 0, count = 0;
    if (!SeekBusSegment(0) || !ReadLong(count, c) || !Fits(count, kBusLineHeaderSize)) return FALSE;
    for (DWORD i = 0; i < count; ++i) {
        DWORD lineOffset = 0, unused = 0;
        auto line = std::make_unique<CBusLine>();
        // The header is sought anew for every line, since the body before it left the position
        // elsewhere.
        if (!SeekBusSegment(4 + i * static_cast<DWORD>(kBusLineHeaderSize)) || !ReadLong(lineOffset, c) ||
            !ReadLong(unused, c) || !ReadShort(line->numberA, c) || !ReadShort(line->numberB, c) ||
            !ReadText(line->name, 32, false))
            return FALSE;
        if (!SeekBusSegment(lineOffset) || !ReadBusLineBody(*line)) {
            CLog::LogString(0, "CMapFile::LoadBusLines line " + line->name + " damaged, skipped");
            continue;
        }
        m_vecBusLines.push_back(std::move(line));
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------
void CMapFile::MapToScreen(int x, int y, short* sx, short* sy) const {
    int rx = 0, ry = 0;
    // Uses the transform in force at the time of the call. Stored screen positions do not follow
    // later changes to it, so the lists have to be projected again.
    ApplyAffine(m_dMapToScreen, x, y, &rx, &ry);
    if (sx) *sx = static_cast<short>(rx);
    if (sy) *sy = static_cast<short>(ry);
}

// Uses a stored matrix of its own instead of inverting the other one, so the two must be updated
// together for a point to come back to its place.
void CMapFile::ScreenToMap(short sx, short sy, int* x, int* y) const { ApplyAffine(m_dScreenToMap, sx, sy, x, y); }

// Screen positions are always worked out from the unchanged map coordinates, so repeated
// projection adds up no rounding error.
void CMapFile::ProjectPointList(std::list<CMapPoint>& list) const {
    for (auto& p : list) MapToScreen(p.x, p.y, &p.sx, &p.sy);
}
void CMapFile::ProjectPointList(std::list<CRoad>& roads) const {
    for (auto& r : roads)
        for (auto& s : r.segments)
            for (auto& v : s.vertices) MapToScreen(v.x, v.y, &v.sx, &v.sy);
}
void CMapFile::ProjectPointList(std::list<CMapBusLine>& lines) const {
    for (auto& l : lines)
        for (auto& v : l.stations) MapToScreen(v.x, v.y, &v.sx, &v.sy);
}
void CMapFile::ProjectPointList(std::list<CAreaPolyline>& areas) const {
    for (auto& a : areas)
        for (auto& p : a.points) MapToScreen(p.x, p.y, &p.sx, &p.sy);
}
// Delegates to the overloads for roads and areas, so a change to either applies to cells as well.
void CMapFile::ProjectPointList(std::list<std::unique_ptr<CRoadCell>>& cells) const {
    for (auto& c : cells) {
        ProjectPointList(c->roads);
        ProjectPointList(c->areas);
    }
}
// Both directions keep their own points, including the stops among them, so each list has to be
// projected.
void CMapFile::ProjectPointList(std::vector<std::unique_ptr<CBusLine>>& lines) const {
    for (auto& l : lines) {
        for (auto& p : l->upPoints) MapToScreen(p.x, p.y, &p.sx, &p.sy);
        for (auto& p : l->downPoints) MapToScreen(p.x, p.y, &p.sx, &p.sy);
    }
}
void CMapFile::ProjectPointList(std::list<CMapSign>& signs) const {
    for (auto& s : signs) MapToScreen(s.x, s.y, &s.sx, &s.sy);
}
