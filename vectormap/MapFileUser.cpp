// The user files of CMapFile: "Cpo.sys" (alert zones), "Sign.sys" (user signs) and
// "Road.sys" (user roads). Every write goes to a temporary file in the same folder
// that replaces the file only once it is complete, so a failed or interrupted write
// never loses what the user had saved.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "GbkText.h"
#include "Log.h"
#include "MapFile.h"
#include "Paths.h"

namespace {
// Mask bytes of the text protection; the same for every reader and writer.
constexpr unsigned char kXorMask = 0x5A;
// The two masks apply to the first and second byte of each pair in ScrambleText. Files already
// saved can be read back only while these values stay as they are.
constexpr unsigned char kScrambleA = 0x3C;
constexpr unsigned char kScrambleB = 0xA7;

// Writes byte by byte, lowest first, so the stored form doesn't depend on the byte order of the
// machine: 0x01020304 becomes 04 03 02 01.
void PutLe32(char* p, DWORD v) {
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
    p[2] = static_cast<char>(v >> 16);
    p[3] = static_cast<char>(v >> 24);
}
void PutLe16(char* p, WORD v) {
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
}
// The top byte is widened to DWORD before the shift, because shifting a value of 0x80 or more by
// 24 as a signed int would overflow.
DWORD GetLe32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD GetLe16(const unsigned char* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }


// A read cursor over a user file's bytes; every read checks the bytes left.
struct Cursor {
    const unsigned char* p;
    std::size_t size;
    std::size_t pos = 0;
    // Testing pos against size first keeps size - pos from wrapping round to a huge unsigned
    // number.
    bool Need(std::size_t n) const { return pos <= size && n <= size - pos; }
    // Divides the bytes left instead of multiplying count by each, so a huge count can't overflow
    // and pass. With 100 bytes left and 8 bytes per item, 12 is accepted and 13 refused. The value
    // of each must not be zero.
    bool Fits(std::uint64_t count, std::uint64_t each) const { return pos <= size && count <= (size - pos) / each; }
    bool U8(BYTE& v) {
        if (!Need(1)) return false;
        v = p[pos++];
        return true;
    }
    bool U16(WORD& v) {
        if (!Need(2)) return false;
        v = GetLe16(p + pos);
        pos += 2;
        return true;
    }
    bool U32(DWORD& v) {
        if (!Need(4)) return false;
        v = GetLe32(p + pos);
        pos += 4;
        return true;
    }
    // The file holds y before x. If the second value is missing, x and y stay untouched but the
    // cursor has already moved past the first, so a failed read ends the use of the cursor.
    bool Point(int& x, int& y) {
        DWORD a, b;
        if (!U32(a) || !U32(b)) return false;
        y = static_cast<int>(a);
        x = static_cast<int>(b);
        return true;
    }
    bool Bytes(char* dst, std::size_t n) {
        if (!Need(n)) return false;
        std::memcpy(dst, p + pos, n);
        pos += n;
        return true;
    }
};

// Rewinds first, so the result is the whole file wherever earlier reads left the position. A null
// file gives an empty string, which the readers take for a file without records.
std::string SlurpUser(std::FILE* f) {
    std::string bytes;
    if (!f) return bytes;
    std::fseek(f, 0, SEEK_SET);
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    return bytes;
}
}  // namespace

// Applying it twice restores the field, so the same call serves reading and writing.
void XorBytes(char* field, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) field[i] = static_cast<char>(field[i] ^ kXorMask);
}

// Forward swaps each pair and then masks it; backward has to undo the mask before swapping,
// because the two positions use different masks. The bytes 41 42 become 42 41 and then 7E E6;
// backward gives 42 41 and then 41 42. With an odd width the last byte is left as it is.
void ScrambleText(char* field, std::size_t width, BOOL forward) {
    for (std::size_t i = 0; i + 1 < width; i += 2) {
        if (forward) {
            std::swap(field[i], field[i + 1]);
            field[i] = static_cast<char>(field[i] ^ kScrambleA);
            field[i + 1] = static_cast<char>(field[i + 1] ^ kScrambleB);
        } else {
            field[i] = static_cast<char>(field[i] ^ kScrambleA);
            field[i + 1] = static_cast<char>(field[i + 1] ^ kScrambleB);
            std::swap(field[i], field[i + 1]);
        }
    }
}

// ---------------------------------------------------------------------------------
BOOL CMapFile::OpenUserRead(const std::string& path) {
    // Closing first also commits a rewrite still in progress, so its data is in place before the
    // new file is opened.
    CloseUser();
    m_pUserFile = std::fopen(paths::ToFsPath(path).c_str(), "rb");
    if (!m_pUserFile) return FALSE;
    m_strUserPath = path;
    return TRUE;
}

// Expects that no user file is open, which both callers ensure through CloseUser. The target
// itself isn't touched here; a non-empty m_strUserTempPath is what later tells CloseUser to commit
// instead of merely closing.
BOOL CMapFile::BeginRewrite(const std::string& path) {
    std::filesystem::path target = paths::ToFsPath(path);
    std::random_device random;
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(random() % 1000000);
    // Opened for reading as well as writing, because the append methods read the record count back
    // from this same file.
    m_pUserFile = std::fopen(temp.c_str(), "w+b");
    if (!m_pUserFile) {
        CLog::LogString(0, "CMapFile::BeginRewrite cannot create a file beside " + path);
        return FALSE;
    }
    m_strUserPath = path;
    m_strUserTempPath = paths::FromFsPath(temp);
    return TRUE;
}

// Copies the present contents into the temporary file, so appends work on the copy and the
// original stays until CloseUser. A file that can't be opened gives FALSE and isn't created;
// CreateUser does that.
BOOL CMapFile::OpenUserUpdate(const std::string& path) {
    CloseUser();
    std::FILE* existing = std::fopen(paths::ToFsPath(path).c_str(), "rb");
    if (!existing) return FALSE;
    std::string bytes = SlurpUser(existing);
    std::fclose(existing);
    if (!BeginRewrite(path)) return FALSE;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_pUserFile) != bytes.size()) {
        // The short write has set the stream's error flag, so the commit inside CloseUser sees the
        // failure, removes the temporary file and keeps the old one.
        CloseUser();
        return FALSE;
    }
    return TRUE;
}

// Starts from an empty temporary file. Closing without writing anything therefore replaces the
// target with an empty file.
BOOL CMapFile::CreateUser(const std::string& path) {
    CloseUser();
    return BeginRewrite(path);
}

BOOL CMapFile::CommitRewrite() {
    // Flushing brings out errors of data still in the buffer, and ferror remembers a write that
    // failed earlier even if its caller ignored the result.
    bool ok = std::fflush(m_pUserFile) == 0 && !std::ferror(m_pUserFile);
    // fclose stands on the left of && so that it runs even after a failed flush; otherwise the
    // handle would leak.
    ok = std::fclose(m_pUserFile) == 0 && ok;
    m_pUserFile = nullptr;
    std::filesystem::path temp = paths::ToFsPath(m_strUserTempPath);
    std::error_code ec;
    // The rename comes after the close and only if every step before it succeeded. The error_code
    // form reports a failure here instead of throwing.
    if (ok) std::filesystem::rename(temp, paths::ToFsPath(m_strUserPath), ec);
    if (!ok || ec) {
        CLog::LogString(0, "CMapFile::CloseUser writing " + m_strUserPath + " failed; the old file is kept");
        // This call overwrites ec, so the failure is carried on by setting ok to false below.
        std::filesystem::remove(temp, ec);
        ok = false;
    }
    // Must be emptied on failure too, or closing a file opened later for reading would be taken
    // for a commit.
    m_strUserTempPath.clear();
    return ok ? TRUE : FALSE;
}

// For a rewrite this is the step that makes the changes visible, so its result tells whether the
// data was saved. With nothing open it succeeds, so it can be called repeatedly.
BOOL CMapFile::CloseUser() {
    if (!m_pUserFile) return TRUE;
    if (!m_strUserTempPath.empty()) return CommitRewrite();
    std::fclose(m_pUserFile);
    m_pUserFile = nullptr;
    return TRUE;
}

// The seek is more than positioning: a stream opened for update needs one between a write and a
// following read, and between a read and a following write.
bool CMapFile::UserReadAt(std::uint64_t pos, void* dst, std::size_t n) {
    return m_pUserFile && std::fseek(m_pUserFile, static_cast<long>(pos), SEEK_SET) == 0 &&
           std::fread(dst, 1, n, m_pUserFile) == n;
}
bool CMapFile::UserRead(void* dst, std::size_t n) { return m_pUserFile && std::fread(dst, 1, n, m_pUserFile) == n; }
bool CMapFile::UserWriteAt(std::uint64_t pos, const void* src, std::size_t n) {
    return m_pUserFile && std::fseek(m_pUserFile, static_cast<long>(pos), SEEK_SET) == 0 &&
           std::fwrite(src, 1, n, m_pUserFile) == n;
}
// Appends at the end of the file regardless of the current position, unlike UserRead, which
// continues from where the last access stopped.
bool CMapFile::UserWrite(const void* src, std::size_t n) {
    return m_pUserFile && std::fseek(m_pUserFile, 0, SEEK_END) == 0 && std::fwrite(src, 1, n, m_pUserFile) == n;
}

// A missing or incomplete count reads as 0, the same as a file without records.
DWORD CMapFile::UserCount() {
    unsigned char b[4];
    if (!UserReadAt(kUserHeaderSize, b, 4)) return 0;
    return GetLe32(b);
}

// Clears just the first 200 bytes. The record count lies behind them at offset 200, and callers
// store it themselves.
void CMapFile::UserHeader(DWORD, char* out) { std::memset(out, 0, kUserHeaderSize); }

// ---------------------------------------------------------------------------------
BOOL CMapFile::ReadAlertZones(std::list<CAlertZone>& zones) {
    if (!m_pUserFile) return FALSE;
    std::string bytes = SlurpUser(m_pUserFile);
    if (bytes.size() < kUserRecordsOffset) return TRUE;
    Cursor c{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kUserHeaderSize};
    DWORD count = 0;
    c.U32(count);
    for (DWORD i = 0; i < count; ++i) {
        CAlertZone zone;
        char name[18], code[8];
        DWORD n = 0;
        // The order of these reads is the record layout and must match ZoneRecord. Fits comes
        // last, so the point count is proven before the list is resized to it.
        if (!c.Bytes(name, 18) || !c.U16(zone.colour) || !c.Bytes(code, 8) || !c.U32(n) || !c.Fits(n, 8)) {
            CLog::LogString(0, "CMapFile::ReadAlertZones " + m_strUserPath + " ends inside a zone");
            break;
        }
        SwapBytePairs(name, 18);
        XorBytes(code, 8);
        zone.name = FieldText(name, 18);
        zone.code = FieldText(code, 8);
        zone.pointCount = n;
        zone.points.resize(n);
        // The results need no check, since Fits has already shown that all n points are present.
        for (auto& p : zone.points) c.Point(p.x, p.y);
        zones.push_back(std::move(zone));
    }
    return TRUE;
}

namespace {
// Builds one record in the layout ReadAlertZones expects. With closeRing the first point is
// repeated at the end, so 3 points are stored as 4 and the record takes 32 + 32 = 64 bytes; points
// must not be empty in that case.
std::string ZoneRecord(const std::string& name, const std::string& code, WORD colour,
                       const std::vector<CMapPoint>& points, bool closeRing) {
    std::string rec;
    // The fields are filled with zeros to their full width before the protection is applied, so
    // the padding is transformed too and the reader can reverse the whole field.
    std::string nameField(18, '\0'), codeField(8, '\0');
    std::string n = gbk::Left(name, 18), k = code.substr(0, 8);
    std::memcpy(nameField.data(), n.data(), n.size());
    std::memcpy(codeField.data(), k.data(), k.size());
    SwapBytePairs(nameField.data(), 18);
    XorBytes(codeField.data(), 8);
    rec += nameField;
    char b[8];
    PutLe16(b, colour);
    rec.append(b, 2);
    rec += codeField;
    // The count includes the repeated point; without it the reader would take the last 8 bytes for
    // the start of the next zone.
    DWORD count = static_cast<DWORD>(points.size() + (closeRing ? 1 : 0));
    PutLe32(b, count);
    rec.append(b, 4);
    auto put = [&](const CMapPoint& p) {
        PutLe32(b, static_cast<DWORD>(p.y));
        PutLe32(b + 4, static_cast<DWORD>(p.x));
        rec.append(b, 8);
    };
    for (const auto& p : points) put(p);
    if (closeRing) put(points.front());
    return rec;
}
}  // namespace

// Needs a file opened by OpenUserUpdate or CreateUser; on one opened for reading the writes fail.
// The points are given as an open ring, so four corners are stored as five points.
BOOL CMapFile::AppendAlertZone(const std::string& name, const std::string& code, WORD colour,
                               const std::vector<CMapPoint>& points) {
    if (!m_pUserFile || points.empty()) return FALSE;
    char header[kUserHeaderSize];
    std::fseek(m_pUserFile, 0, SEEK_END);
    long size = std::ftell(m_pUserFile);
    // A file shorter than 204 bytes has no complete header and count, so it's treated as holding
    // no zones.
    DWORD count = size >= static_cast<long>(kUserRecordsOffset) ? UserCount() : 0;
    if (size < static_cast<long>(kUserRecordsOffset)) {
        // A file without its header block gets one before the first record.
        UserHeader(count, header);
        char zero[4] = {};
        // Together these writes make the file exactly 204 bytes long, so the append below lands
        // where the records start.
        if (!UserWriteAt(0, header, kUserHeaderSize) || !UserWriteAt(kUserHeaderSize, zero, 4)) return FALSE;
    }
    std::string rec = ZoneRecord(name, code, colour, points, true);
    char b[4];
    PutLe32(b, count + 1);
    // The count is raised after the record is written, so a failed record is never counted.
    return UserWrite(rec.data(), rec.size()) && UserWriteAt(kUserHeaderSize, b, 4) ? TRUE : FALSE;
}

// Writes from offset 0 without shortening the file, so it belongs after CreateUser. Over a longer
// file copied by OpenUserUpdate, old bytes would remain behind the new records and a later append
// would land after them.
BOOL CMapFile::WriteAlertZones(const std::list<CAlertZone>& zones) {
    if (!m_pUserFile) return FALSE;
    // Reserves the header and the count, which are filled in after the loop because deleted zones
    // are left out of the count.
    std::string out(kUserRecordsOffset, '\0');
    DWORD count = 0;
    for (const auto& z : zones) {
        if (z.deleted) continue;
        // Stored as held: the ring is already closed in the list read from the file.
        out += ZoneRecord(z.name, z.code, z.colour, z.points, false);
        ++count;
    }
    UserHeader(count, out.data());
    PutLe32(out.data() + kUserHeaderSize, count);
    return UserWriteAt(0, out.data(), out.size()) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------
BOOL CMapFile::ReadUserSigns(std::list<CMapSign>& signs) {
    if (!m_pUserFile) return FALSE;
    std::string bytes = SlurpUser(m_pUserFile);
    if (bytes.size() < kUserRecordsOffset) return TRUE;
    Cursor c{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kUserHeaderSize};
    DWORD count = 0;
    c.U32(count);
    // A record is 30 + 8 + 1 + 2 + 1 + 2 = 44 bytes. Checking the whole size here makes the single
    // reads below sure to succeed; an incomplete last record is dropped without a log entry.
    for (DWORD i = 0; i < count && c.Need(kSignRecordSize); ++i) {
        CMapSign s;
        char name[30];
        c.Bytes(name, 30);
        ScrambleText(name, 30, FALSE);
        s.name = FieldText(name, 30);
        // This is the width of the stored field, not the length of the text.
        s.nameLength = 30;
        c.Point(s.x, s.y);
        c.U8(s.category);
        c.U16(s.link1Number);
        c.U8(s.link2Letter);
        c.U16(s.link2Number);
        // The screen position follows the coefficients in force during the read; after they change
        // the signs have to be projected again.
        MapToScreen(s.x, s.y, &s.sx, &s.sy);
        signs.push_back(std::move(s));
    }
    return TRUE;
}

BOOL CMapFile::WriteUserSigns(std::list<CMapSign>& signs) {
    if (!m_pUserFile) return FALSE;
    // Nothing is written for an empty list. After CreateUser the file stays empty, which
    // ReadUserSigns accepts as having no signs.
    if (signs.empty()) return TRUE;
    std::string out(kUserRecordsOffset, '\0');
    DWORD index = 0;
    char b[8];
    for (auto& s : signs) {
        // Changes the caller's sign; this letter isn't part of the stored record, and
        // ReadUserSigns doesn't set it.
        s.link1Letter = 'A';
        std::string name(30, '\0');
        std::string cut = gbk::Left(s.name, 30);
        std::memcpy(name.data(), cut.data(), cut.size());
        ScrambleText(name.data(), 30, TRUE);
        out += name;
        PutLe32(b, static_cast<DWORD>(s.y));
        PutLe32(b + 4, static_cast<DWORD>(s.x));
        out.append(b, 8);
        out += static_cast<char>(s.category);
        // Both link numbers come from the position in the list, not from the sign: position 0
        // gives 0xFFF0 and 0xFFF4, position 1 gives 0xFFF1 and 0xFFF5. Removing a sign thus
        // renumbers those after it at the next write, while the numbers held in memory stay as
        // they were.
        PutLe16(b, static_cast<WORD>(index ^ 0xFFF0));
        out.append(b, 2);
        out += 'T';
        PutLe16(b, static_cast<WORD>(index ^ 0xFFF4));
        out.append(b, 2);
        ++index;
    }
    UserHeader(index, out.data());
    PutLe32(out.data() + kUserHeaderSize, index);
    return UserWriteAt(0, out.data(), out.size()) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------
BOOL CMapFile::ReadUserRoads(std::list<CRoad>& roads) {
    if (!m_pUserFile) return FALSE;
    std::string bytes = SlurpUser(m_pUserFile);
    if (bytes.size() < kUserRecordsOffset) return TRUE;
    Cursor c{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kUserHeaderSize};
    DWORD count = 0;
    c.U32(count);
    for (DWORD i = 0; i < count; ++i) {
        CRoad road;
        bool ok = c.U8(road.letter) && c.U16(road.number) && c.U8(road.segmentCount) && c.U8(road.roadType);
        for (BYTE s = 0; ok && s < road.segmentCount; ++s) {
            CRoadSegment seg;
            char name[20];
            BYTE cls = 0;
            // The && chain stops at the first failed read, and the vertex count is checked against
            // the bytes left before anything is resized.
            ok = c.U8(seg.attr1) && c.U8(seg.attr2) && c.Bytes(name, 20) && c.U8(seg.direction) && c.U8(cls) &&
                 c.U8(seg.laneType) && c.U8(seg.roadHeight) &&
                 c.Bytes(reinterpret_cast<char*>(seg.tail.data()), 4) && c.U16(seg.vertexCount) &&
                 c.Fits(seg.vertexCount, 12);
            if (!ok) break;
            ScrambleText(name, 20, FALSE);
            seg.name = FieldText(name, 20);
            // One byte holds both levels: 0x53 gives road level 3 and name level 5.
            seg.roadLevel = cls & 0x0F;
            seg.nameLevel = cls >> 4;
            seg.vertices.resize(seg.vertexCount);
            for (auto& v : seg.vertices) {
                c.U8(v.attr1);
                c.U8(v.attr2);
                c.Point(v.x, v.y);
                c.U16(v.value);
                // Each vertex gets its own copy of the road's letter, number and name, so later
                // changes to the road or segment don't reach it.
                v.roadLetter = road.letter;
                v.roadNumber = road.number;
                v.roadName = seg.name;
                MapToScreen(v.x, v.y, &v.sx, &v.sy);
            }
            road.segments.push_back(std::move(seg));
        }
        if (!ok) {
            CLog::LogString(0, "CMapFile::ReadUserRoads " + m_strUserPath + " ends inside a road");
            break;
        }
        roads.push_back(std::move(road));
    }
    return TRUE;
}

namespace {
// The counts are taken from the containers, not from segmentCount and vertexCount, which
// AppendUserRoad leaves unset. They must fit the stored widths, at most 255 segments and 65535
// vertices; a truncated count would put the reader out of step with the data.
void PutRoad(std::string& out, const CRoad& road) {
    char b[8];
    out += static_cast<char>(road.letter);
    PutLe16(b, road.number);
    out.append(b, 2);
    out += static_cast<char>(road.segments.size());
    out += static_cast<char>(road.roadType);
    for (const auto& seg : road.segments) {
        out += static_cast<char>(seg.attr1);
        out += static_cast<char>(seg.attr2);
        std::string name(20, '\0');
        std::string cut = gbk::Left(seg.name, 20);
        std::memcpy(name.data(), cut.data(), cut.size());
        ScrambleText(name.data(), 20, TRUE);
        out += name;
        out += static_cast<char>(seg.direction);
        out += static_cast<char>(seg.ClassByte());
        out += static_cast<char>(seg.laneType);
        out += static_cast<char>(seg.roadHeight);
        out.append(reinterpret_cast<const char*>(seg.tail.data()), 4);
        PutLe16(b, static_cast<WORD>(seg.vertices.size()));
        out.append(b, 2);
        for (const auto& v : seg.vertices) {
            out += static_cast<char>(v.attr1);
            out += static_cast<char>(v.attr2);
            PutLe32(b, static_cast<DWORD>(v.y));
            PutLe32(b + 4, static_cast<DWORD>(v.x));
            out.append(b, 8);
            PutLe16(b, v.value);
            out.append(b, 2);
        }
    }
}
}  // namespace

// Stores the points as a road with a single segment, so 3 points take 5 + 32 + 36 = 73 bytes. The
// file must have been opened by OpenUserUpdate or CreateUser.
BOOL CMapFile::AppendUserRoad(const std::string& roadName, BYTE letter, WORD number, BYTE roadType, BYTE direction,
                              BYTE roadLevel, BYTE nameLevel, BYTE laneType, BYTE roadHeight, BYTE speedLimit,
                              const std::vector<CMapPoint>& points) {
    // The vertex count is stored in 16 bits, hence the upper limit.
    if (!m_pUserFile || points.empty() || points.size() > 0xFFFF) return FALSE;
    CRoad road;
    road.letter = letter;
    road.number = number;
    road.roadType = roadType;
    CRoadSegment seg;
    seg.attr1 = 0x61;
    seg.attr2 = 1;
    seg.name = gbk::Left(roadName, 20);
    seg.direction = direction;
    // Both levels share one byte in the file, so each is cut to four bits; 0x13 would be stored as
    // 3.
    seg.roadLevel = roadLevel & 0x0F;
    seg.nameLevel = nameLevel & 0x0F;
    seg.laneType = laneType;
    seg.roadHeight = roadHeight;
    seg.tail = {speedLimit, 0xFE, 0xD6, 0xDC};
    for (const auto& p : points) {
        CRoadVertex v;
        v.attr1 = 0xFE;
        v.attr2 = 0x00;
        v.x = p.x;
        v.y = p.y;
        v.value = 0x6381;
        seg.vertices.push_back(v);
    }
    road.segments.push_back(std::move(seg));
    std::fseek(m_pUserFile, 0, SEEK_END);
    long size = std::ftell(m_pUserFile);
    DWORD count = size >= static_cast<long>(kUserRecordsOffset) ? UserCount() : 0;
    char header[kUserRecordsOffset];
    // The header and count are prepared as one 204-byte block, so a single write updates both.
    UserHeader(count + 1, header);
    PutLe32(header + kUserHeaderSize, count + 1);
    std::string rec;
    PutRoad(rec, road);
    if (size < static_cast<long>(kUserRecordsOffset) && !UserWriteAt(0, header, kUserRecordsOffset)) return FALSE;
    // A file rewritten with no roads ends in filler after the count; the first record
    // goes where the records start, over the filler, or readers would take the filler
    // for a road.
    const std::uint64_t at = count == 0 ? kUserRecordsOffset : static_cast<std::uint64_t>(std::max(size, 0L));
    // Even the shortest record, with one point, takes 49 bytes and so covers the 16 bytes of
    // filler completely. The new count follows the record, so in a file that already has its
    // header it's raised only after the record is written.
    return UserWriteAt(at, rec.data(), rec.size()) && UserWriteAt(0, header, kUserRecordsOffset) ? TRUE : FALSE;
}

// Replaces the whole contents and, like WriteAlertZones, doesn't shorten the file, so it belongs
// after CreateUser. Roads flagged by MarkUserRoadNear disappear from the file here but stay in the
// list.
BOOL CMapFile::WriteUserRoads(const std::list<CRoad>& roads) {
    if (!m_pUserFile) return FALSE;
    std::string out(kUserRecordsOffset, '\0');
    DWORD count = 0;
    for (const auto& road : roads) {
        if (road.deleted) continue;
        PutRoad(out, road);
        ++count;
    }
    // Without roads the file is 204 + 16 = 220 bytes long. The reader ignores the filler because
    // the count is 0, and AppendUserRoad relies on that count to write over it.
    if (count == 0) out.append(16, '\0');
    UserHeader(count, out.data());
    PutLe32(out.data() + kUserHeaderSize, count);
    return UserWriteAt(0, out.data(), out.size()) ? TRUE : FALSE;
}

BOOL MarkUserRoadNear(int x, int y, std::list<CRoad>& roads, const std::function<bool(const std::string&)>& askYesNo) {
    if (roads.empty()) return FALSE;
    // The search follows list order and stops at the first match, which need not be the nearest
    // vertex; at most one question is asked per call.
    for (auto& road : roads)
        for (auto& seg : road.segments)
            for (auto& v : seg.vertices) {
                // The area is a square, not a circle: for x = 100, vertices from 51 to 149 match.
                // Widening to long long keeps the difference of two distant coordinates from
                // overflowing.
                if (std::llabs(static_cast<long long>(x) - v.x) <= 49 && std::llabs(static_cast<long long>(y) - v.y) <= 49) {
                    std::string question = StrFormat("是否删除编号为:%c%d 路名为:%s 吗?", static_cast<char>(road.letter),
                                                     static_cast<int>(road.number), seg.name.c_str());
                    // An empty askYesNo counts as No, so nothing is marked.
                    if (askYesNo && askYesNo(question)) {
                        // The road is only flagged; it leaves the file when WriteUserRoads next
                        // writes the list.
                        road.deleted = 1;
                        return FALSE;
                    }
                    return TRUE;
                }
            }
    return TRUE;
}
