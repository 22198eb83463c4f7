/*
 * Implements the shared operations on map records: copying regions, building key text, and passing
 * cells, regions and user signs between containers. Cells and regions are held by unique_ptr, so
 * handing one over empties the caller's pointer. Lists that take new entries at the front are read
 * from there too, so the newest point or sign is met first.
 */
#include "MapRecords.h"

#include <cstdlib>
#include <cstring>

#include "GbkText.h"

// Fields are listed by hand: a new one must be added here and in the assignment below, or copies
// lose it.
CMapRegion::CMapRegion(const CMapRegion& other)
    : key(other.key), name(other.name), valueA(other.valueA), valueB(other.valueB),
      groupSize(other.groupSize), groups(other.groups), box(other.box), routeKey(other.routeKey),
      corners(other.corners), boundary(other.boundary), subRegions(other.subRegions) {}

CMapRegion& CMapRegion::operator=(const CMapRegion& other) {
    if (this != &other) {
        // Whatever can fail for want of memory happens in this copy, before the target changes.
        CMapRegion copy(other);
        key = std::move(copy.key);
        name = std::move(copy.name);
        valueA = copy.valueA;
        valueB = copy.valueB;
        groupSize = copy.groupSize;
        groups = std::move(copy.groups);
        box = copy.box;
        routeKey = std::move(copy.routeKey);
        corners = copy.corners;
        boundary = std::move(copy.boundary);
        spare.clear();
        subRegions = std::move(copy.subRegions);
    }
    return *this;
}

std::string FieldText(const char* bytes, std::size_t width) {
    return std::string(bytes, strnlen(bytes, width));
}

std::string ShiftKeyLetter(const std::string& key, int delta) {
    std::string out = key;
    // Goes through unsigned char so that bytes above 127 do not count as negative; 'Q' with -16
    // becomes 'A'.
    if (!out.empty()) out[0] = static_cast<char>(static_cast<unsigned char>(out[0]) + delta);
    return out;
}

std::string LinkKeyText(BYTE letter, WORD number) {
    // "%c%d" without the formatter: the route search makes one per crossing it weighs.
    char text[8];
    std::size_t at = sizeof text;
    unsigned value = number;
    // Digits fill the buffer from its end: 312 stores 2, 1, 3, then the letter, giving "G312".
    // Testing after the step lets 0 yield "0"; 65535 takes six of the eight places.
    do {
        text[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    text[--at] = static_cast<char>(letter);
    return std::string(text + at, sizeof text - at);
}

std::unique_ptr<CMapRegion> NewRegion() { return std::make_unique<CMapRegion>(); }
std::unique_ptr<CRoadCell> NewRoadCell() { return std::make_unique<CRoadCell>(); }

void PutRegion(std::unique_ptr<CMapRegion> region, CRegionMap& map) {
    if (!region) return;
    // Copied out first, since the same call gives the region away.
    std::string key = region->key;
    map.SetAt(key, std::move(region));
}

BOOL CopyRegionByKey(const CRegionMap& map, const std::string& key, CMapRegion* target) {
    if (!target) return FALSE;
    const CMapRegion* found = map.Lookup(key);
    if (!found) return FALSE;
    *target = *found;
    return TRUE;
}

void InsertCell(std::unique_ptr<CRoadCell> cell, std::list<std::unique_ptr<CRoadCell>>& list, BOOL atBack) {
    // Keeps null out of the list; TakeItemByKey dereferences every entry it passes.
    if (!cell) return;
    if (atBack)
        list.push_back(std::move(cell));
    else
        list.push_front(std::move(cell));
}

void EditPointStack(const CMapPoint& point, std::list<CMapPoint>& list, BOOL drop) {
    if (drop) {
        if (!list.empty()) list.pop_front();
        return;
    }
    CMapPoint copy;
    copy.x = point.x;
    copy.y = point.y;
    copy.sx = point.sx;
    copy.sy = point.sy;
    list.push_front(copy);
}

void AddUserSign(int category, const std::string& name, const CMapPoint& point, std::list<CMapSign>& list) {
    CMapSign sign;
    sign.nameLength = 40;
    sign.name = gbk::Left(name, 40);
    sign.x = point.x;
    sign.y = point.y;
    sign.sx = point.sx;
    sign.sy = point.sy;
    // Stored one higher than passed in, so category 0 becomes 1.
    sign.category = static_cast<BYTE>(category + 1);
    list.push_front(std::move(sign));
}

BOOL DeleteUserSignNear(int x, int y, std::list<CMapSign>& list) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        // A square with its edges included: x = 1000 takes signs from 946 to 1054. The first hit
        // in list order goes, not the nearest. 64-bit differences cannot overflow.
        if (std::llabs(static_cast<long long>(x) - it->x) <= 54 && std::llabs(static_cast<long long>(y) - it->y) <= 54) {
            list.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL TakeItemByKey(std::list<std::unique_ptr<CRoadCell>>& from, std::list<std::unique_ptr<CRoadCell>>& to,
                   const std::string& key) {
    for (auto it = from.begin(); it != from.end(); ++it) {
        if ((*it)->key == key) {
            to.push_back(std::move(*it));
            // Removes the emptied pointer's node; the iterator is invalid afterwards, hence the
            // immediate return.
            from.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

void MoveAllItems(std::list<std::unique_ptr<CRoadCell>>& from, std::list<std::unique_ptr<CRoadCell>>& to) {
    // Relinks the nodes in order without copying and leaves the source empty; the two must be
    // different lists.
    to.splice(to.end(), from);
}

void MoveMapEntries(CRegionMap& from, CRegionMap& to) { from.MoveAllTo(to); }
