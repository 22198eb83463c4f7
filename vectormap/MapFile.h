#pragma once
// The map file object of a Korbex control: reads "Map.bin" (headers and key indexes
// at start, blocks on demand) and reads and writes the user files "Cpo.sys",
// "Sign.sys" and "Road.sys". Every count and offset taken from a file is checked
// against the file's size before it is used: a damaged block reads as missing, never
// as a huge allocation or a read past the end.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "MapCoords.h"
#include "MapRecords.h"

// Name modes of the loaded map, shared by every control of the process: 0 short
// names, 1 long names.
extern int g_nNameMode;
extern int g_nRouteNameMode;

// Text protection of the user files and of some map fields.
void SwapBytePairs(char* field, std::size_t width);
void XorBytes(char* field, std::size_t width);
void ScrambleText(char* field, std::size_t width, BOOL forward);

// Sizes of the fixed records.
constexpr std::size_t kUserHeaderSize = 200;
constexpr std::size_t kUserRecordsOffset = 204;
constexpr std::size_t kSignRecordSize = 44;
constexpr std::size_t kCrossingSize = 92;
constexpr std::size_t kBusLineHeaderSize = 44;
constexpr std::size_t kSignBusLineHeaderSize = 74;

class CMapFile {
public:
    CMapFile();
    virtual ~CMapFile();
    CMapFile(const CMapFile&) = delete;
    CMapFile& operator=(const CMapFile&) = delete;

    // "Map.bin" ------------------------------------------------------------------
    BOOL Open(const std::string& path);
    void Close();
    BOOL IsOpen() const { return m_pFile != nullptr; }
    std::uint64_t FileSize() const { return m_nFileSize; }
    // Rises with every Open: what was read from an earlier file is known stale by it.
    DWORD OpenCount() const { return m_nOpenCount; }

    // Primitive reads at the current file position; the counter is the caller's and
    // does not move the file. FALSE (destination untouched) past the end of the file.
    BOOL ReadLong(DWORD& value, DWORD& counter);
    BOOL ReadShort(WORD& value, DWORD& counter);
    BOOL ReadByte(BYTE& value, DWORD& counter);
    BOOL ReadBytes(char* dst, int n, DWORD& counter);
    BOOL ReadPoint(int& x, int& y, DWORD& counter);  // stored y, then x
    BOOL ReadIndexEntry(CIndexEntry& entry, DWORD& counter);
    BOOL Seek(std::uint64_t offset);
    BOOL SeekData(DWORD offset);
    BOOL SeekBusSegment(DWORD offset);

    BOOL CheckHeader();
    BOOL LoadHeader();
    int ReadMapKind();
    int LoadRegions(CRegionMap& map, int source);
    BOOL ReadSigns(std::list<CMapSign>& signs, std::list<CMapBusLine>& busLines, const std::string& key,
                   BOOL clearSigns);
    BOOL ReadRoadBlock(std::list<CRoad>& roads, std::list<CAreaPolyline>& areas, const std::string& key);
    BOOL ReadRoadsOnly(std::list<CRoad>& roads, const std::string& key);
    BOOL LoadBlockBounds(CKeyMap<CBlockBounds>& map);
    BOOL LoadAdminAreas(std::list<CAdminArea>& list);
    BOOL ReadRouteCell(const std::string& key, CRouteCell* cell);
    BOOL LoadBusLines();

    // Projection through the current map-to-screen coefficients.
    void MapToScreen(int x, int y, short* sx, short* sy) const;
    void ScreenToMap(short sx, short sy, int* x, int* y) const;
    void ProjectPointList(std::list<CMapPoint>& list) const;
    void ProjectPointList(std::list<CRoad>& roads) const;
    void ProjectPointList(std::list<CMapBusLine>& lines) const;
    void ProjectPointList(std::list<CAreaPolyline>& areas) const;
    void ProjectPointList(std::list<std::unique_ptr<CRoadCell>>& cells) const;
    void ProjectPointList(std::vector<std::unique_ptr<CBusLine>>& lines) const;
    void ProjectPointList(std::list<CMapSign>& signs) const;

    // User files ---------------------------------------------------------------
    BOOL OpenUserRead(const std::string& path);
    BOOL OpenUserUpdate(const std::string& path);
    BOOL CreateUser(const std::string& path);
    BOOL CloseUser();
    BOOL ReadAlertZones(std::list<CAlertZone>& zones);
    BOOL AppendAlertZone(const std::string& name, const std::string& code, WORD colour,
                         const std::vector<CMapPoint>& points);
    BOOL WriteAlertZones(const std::list<CAlertZone>& zones);
    BOOL ReadUserSigns(std::list<CMapSign>& signs);
    BOOL WriteUserSigns(std::list<CMapSign>& signs);
    BOOL ReadUserRoads(std::list<CRoad>& roads);
    BOOL AppendUserRoad(const std::string& roadName, BYTE letter, WORD number, BYTE roadType, BYTE direction,
                        BYTE roadLevel, BYTE nameLevel, BYTE laneType, BYTE roadHeight, BYTE speedLimit,
                        const std::vector<CMapPoint>& points);
    BOOL WriteUserRoads(const std::list<CRoad>& roads);

    // State read from the headers.
    DWORD m_nCount[7] = {};  // tables A to G
    DWORD m_nHeaderWord = 0;
    DWORD m_nTablePos[7] = {};
    DWORD m_nDataBase = 0;
    DWORD m_nBusOffset = 0;
    Affine m_dMapToScreen{};
    Affine m_dScreenToMap{};
    CKeyMap<CIndexEntry> m_mapIndexB;
    CKeyMap<CIndexEntry> m_mapIndexD;
    CKeyMap<CIndexEntry> m_mapIndexG;
    std::vector<std::unique_ptr<CBusLine>> m_vecBusLines;
    std::string m_strMapVersion = "G2.6";

private:
    friend class CMapBlockReader;
    bool Get(void* dst, std::size_t n);
    bool Skip(std::uint64_t n);
    bool Fits(std::uint64_t count, std::uint64_t minBytes) const;
    bool SeekDataBlock(DWORD offset);
    bool ReadText(std::string& out, std::size_t width, bool swapped);
    bool ReadShortText();
    bool ReadRegionRecord(CMapRegion& region);
    bool ReadSubRegions(std::list<CSubRegion>& list);
    bool ReadPolygon(std::vector<CMapPoint>& list);
    bool ReadAreaPolylines(std::list<CAreaPolyline>* list);
    bool ReadRoadList(std::list<CRoad>& list, const std::string& key, int nameCoding);
    bool ReadSignList(std::list<CMapSign>& list, int width, int category, bool hasValueD, const std::string& key);
    bool ReadSignBusLines(std::list<CMapBusLine>& list, DWORD blockStart, const std::string& key);
    bool ReadCrossings(std::vector<CCrossing>& vec, std::array<DWORD, 52>& index);
    bool ReadBusLineBody(CBusLine& line);
    bool ReadDirection(BYTE& attr, WORD& value, std::vector<CBusStation>& points);
    bool ReadStops(std::vector<CBusStation>& points);
    bool LookupIndex(const CKeyMap<CIndexEntry>& index, const std::string& key, DWORD& offset) const;

    // User file writing goes to a temporary file renamed over the target on close.
    BOOL BeginRewrite(const std::string& path);
    BOOL CommitRewrite();
    bool UserRead(void* dst, std::size_t n);
    bool UserReadAt(std::uint64_t pos, void* dst, std::size_t n);
    bool UserWrite(const void* src, std::size_t n);
    bool UserWriteAt(std::uint64_t pos, const void* src, std::size_t n);
    DWORD UserCount();
    void UserHeader(DWORD count, char* out);

    std::FILE* m_pFile = nullptr;
    std::uint64_t m_nFileSize = 0;
    DWORD m_nOpenCount = 0;
    std::uint64_t m_nPos = 0;
    std::vector<char> m_buffer;
    std::size_t m_nWindow = 0;  // bytes the next read of the file asks for
    std::uint64_t m_nBufferStart = 0;
    std::size_t m_nBufferLength = 0;

    std::FILE* m_pUserFile = nullptr;
    std::string m_strUserPath;      // the file's own path (GBK)
    std::string m_strUserTempPath;  // the temporary file while rewriting; empty otherwise
    std::uint64_t m_nUserSize = 0;
};

// Looks for the first user-road vertex within 49 map units of (x, y) and asks, with
// the road's link and name, whether to delete it: Yes marks the road deleted and
// gives FALSE, No gives TRUE. No vertex near: TRUE, or FALSE for an empty list.
BOOL MarkUserRoadNear(int x, int y, std::list<CRoad>& roads, const std::function<bool(const std::string&)>& askYesNo);
