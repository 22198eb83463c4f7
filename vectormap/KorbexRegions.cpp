// Region coverage of the view: the region under a point, the walk over neighbour
// lists until the view is covered, the road cells of the loaded regions.
#include <algorithm>
#include <cstdint>

#include "KorbexEngine.h"
#include "Log.h"

namespace {
// Corners 0 and 2 are opposite, but may run either way; normalising makes left and top the smaller
// values.
ViewRect RegionRect(const CMapRegion& r) {
    return NormalizeRect(r.corners[0].x, r.corners[0].y, r.corners[2].x, r.corners[2].y);
}

bool PtDeepInRegion(int x, int y, const CMapRegion& r) {
    ViewRect rc = RegionRect(r);
    auto u = [](long long v) { return static_cast<std::uint32_t>(v); };
    std::uint32_t ux = u(x), uy = u(y);
    // The point must lie at least 50 units inside each edge: a region from 1000 to 2000 accepts
    // 1050 to 1950. The LL constants widen the sums, so they cannot overflow an int.
    return ux >= u(rc.left + 50LL) && ux <= u(rc.right - 50LL) && uy >= u(rc.top + 50LL) && uy <= u(rc.bottom - 50LL);
}

long long RectArea(const ViewRect& r) {
    // Widened before multiplying, as sides of 100000 already give 10,000,000,000, beyond 32 bits.
    return (static_cast<long long>(r.right) - r.left) * (static_cast<long long>(r.bottom) - r.top);
}

// Looks for FFFF at positions 2 to 5, as in A1FFFF; the length test comes first because compare
// throws when the start lies past the end.
bool IsFineCode(const std::string& key) { return key.size() >= 6 && key.compare(2, 4, "FFFF") == 0; }

// The values index CMapRegion::groups, so their order must match that array.
enum Direction { kNorth = 0, kSouth = 1, kWest = 2, kEast = 3 };

// Neighbour list of a direction, with the lists exchanged for a region whose corners
// run the other way.
const CNeighbourGroup& NeighbourList(const CMapRegion& r, int direction) {
    // The usual order has corner 0 in the north-west. If corner 0 has x = 900 and corner 2 has x =
    // 100, a request for west reads the east list; north and south are exchanged in the same way.
    bool flipX = r.corners[0].x > r.corners[2].x;
    bool flipY = r.corners[0].y < r.corners[2].y;
    int d = direction;
    if (flipX && (d == kWest || d == kEast)) d = d == kWest ? kEast : kWest;
    if (flipY && (d == kNorth || d == kSouth)) d = d == kNorth ? kSouth : kNorth;
    return r.groups[d];
}
}  // namespace

std::unique_ptr<CMapRegion> CKorbexEngine::RegionAt(int x, int y, int level, const CRegionMap& regionMap) {
    m_bFineChosen = 0;
    const CMapRegion* chosen = nullptr;
    long long chosenArea = 0;
    // Level 1 gives A and level 3 gives C; only regions whose key begins with that letter are
    // considered.
    char letter = static_cast<char>('A' + level - 1);
    regionMap.ForEach([&](const std::string&, const CMapRegion& r) {
        if (r.key.empty() || r.key[0] != letter || !PtDeepInRegion(x, y, r)) return true;
        bool fine = IsFineCode(r.key);
        // Without the preference, fine regions are passed over and the smallest match wins. With
        // it, the last fine match in the walk wins, and the first other match serves only while no
        // fine one is found.
        if (!m_bPreferFine) {
            if (fine) return true;
            long long area = RectArea(RegionRect(r));
            if (!chosen || area < chosenArea) {
                chosen = &r;
                chosenArea = area;
            }
        } else if (fine) {
            chosen = &r;
            m_bFineChosen = 1;
        } else if (!chosen) {
            chosen = &r;
        }
        return true;
    });
    if (!chosen) return nullptr;
    // The caller owns a copy, which stays valid when the searched map is emptied, as
    // ReloadViewRegions does.
    return std::make_unique<CMapRegion>(*chosen);
}

namespace {
struct CoverWalk {
    CKorbexEngine& engine;
    void Strip(const ViewRect& s, const CMapRegion& from, int direction);
};
}  // namespace

// Cuts the parts of the view beyond the region into up to four strips and walks the neighbours on
// each side. For a region of 0 to 100 both ways and a view of x -20 to 80, y 10 to 90, only the
// west strip -20 to 0 is walked. Strips may overlap at the corners. The result is TRUE even if
// some area stays uncovered.
BOOL CKorbexEngine::CoverView(const CMapRegion& region, const ViewRect& view) {
    ViewRect r = RegionRect(region);
    ViewRect v = NormalizeRect(view.left, view.top, view.right, view.bottom);
    CoverWalk walk{*this};
    if (v.left < r.left) walk.Strip({v.left, v.top, r.left, v.bottom}, region, kWest);
    if (v.right > r.right) walk.Strip({r.right, v.top, v.right, v.bottom}, region, kEast);
    if (v.top < r.top) walk.Strip({v.left, v.top, v.right, r.top}, region, kSouth);
    if (v.bottom > r.bottom) walk.Strip({v.left, r.bottom, v.right, v.bottom}, region, kNorth);
    return TRUE;
}

void CoverWalk::Strip(const ViewRect& s, const CMapRegion& from, int direction) {
    // Normalised rectangles: top is the smaller y (south), bottom the larger (north).
    const CMapRegion* farSouth = nullptr;
    const CMapRegion* farNorth = nullptr;
    const CMapRegion* farWest = nullptr;
    const CMapRegion* farEast = nullptr;
    const CMapRegion* farAhead = nullptr;
    std::vector<CMapRegion> loaded;
    const CNeighbourGroup& list = NeighbourList(from, direction);
    for (const CMapKey& name : list.keys) {
        if (name.Empty()) continue;
        // The shift by +16 turns a neighbour's name into a key of the region maps; RegionNameAt
        // shifts back by -16.
        std::string key = ShiftKeyLetter(name.Text(), +16);
        // A region already in the view set is not taken twice, which also copes with overlapping
        // strips.
        if (engine.m_mapViewRegions.Lookup(key)) continue;
        const CMapRegion* found = g_mapRegions.Lookup(key);
        if (!found) continue;
        ViewRect rr = NormalizeRect(found->corners[0].x, found->corners[0].y, found->corners[2].x, found->corners[2].y);
        if (IsEmptyRect(IntersectViewRects(rr, s))) continue;
        engine.m_mapViewRegions.SetAt(key, std::make_unique<CMapRegion>(*found));
        loaded.push_back(*found);
    }
    // This ends the recursion between Strip and CoverView: going on requires at least one newly
    // added region, and the supply in g_mapRegions is finite.
    if (loaded.empty()) return;
    auto rectOf = [](const CMapRegion& r) {
        return NormalizeRect(r.corners[0].x, r.corners[0].y, r.corners[2].x, r.corners[2].y);
    };
    // The pointers refer to elements of loaded, so they are taken only now that the vector has
    // stopped growing.
    for (const auto& r : loaded) {
        ViewRect rr = rectOf(r);
        if (!farSouth || rr.top < rectOf(*farSouth).top) farSouth = &r;
        if (!farNorth || rr.bottom > rectOf(*farNorth).bottom) farNorth = &r;
        if (!farWest || rr.left < rectOf(*farWest).left) farWest = &r;
        if (!farEast || rr.right > rectOf(*farEast).right) farEast = &r;
    }
    switch (direction) {
        case kWest: farAhead = farWest; break;
        case kEast: farAhead = farEast; break;
        case kSouth: farAhead = farSouth; break;
        default: farAhead = farNorth; break;
    }
    if (direction == kWest || direction == kEast) {
        // The new regions may not span the strip's full height, so the walk goes on from the
        // outermost ones at either end.
        if (s.top < rectOf(*farSouth).top) engine.CoverView(*farSouth, s);
        if (s.bottom > rectOf(*farNorth).bottom) engine.CoverView(*farNorth, s);
    } else {
        if (s.left < rectOf(*farWest).left) engine.CoverView(*farWest, s);
        if (s.right > rectOf(*farEast).right) engine.CoverView(*farEast, s);
    }
    ViewRect ahead = rectOf(*farAhead);
    // Goes on outward if the farthest new region stops short: for a west strip starting at -300
    // and regions reaching -200, the walk continues from that region.
    bool beyond = (direction == kWest && s.left < ahead.left) || (direction == kEast && s.right > ahead.right) ||
                  (direction == kSouth && s.top < ahead.top) || (direction == kNorth && s.bottom > ahead.bottom);
    if (beyond) engine.CoverView(*farAhead, s);
}

const CMapRegion* CKorbexEngine::FirstRegion(const CRegionMap& set) {
    const CMapRegion* first = nullptr;
    set.ForEach([&](const std::string&, const CMapRegion& r) {
        first = &r;
        // Returning false stops the walk at the first entry. An empty set gives null, and the
        // pointer is good only while the set keeps that entry.
        return false;
    });
    return first;
}

bool CKorbexEngine::ReloadViewRegions(CRegionMap& set) {
    // The sum is widened so that two large coordinates cannot overflow before the division.
    int cx = static_cast<int>((static_cast<long long>(m_rcView.left) + m_rcView.right) / 2);
    int cy = static_cast<int>((static_cast<long long>(m_rcView.top) + m_rcView.bottom) / 2);
    std::unique_ptr<CMapRegion> found = RegionAt(cx, cy, m_nLevel, set);
    // With no region under the centre, set is left as it was here and the recentring decides the
    // result.
    if (!found) return RecenterAndName(cx, cy);
    CRegionMap fresh(17);
    // The key is copied first, because found gives up its region in the next call.
    std::string key = found->key;
    fresh.SetAt(key, std::move(found));
    set.RemoveAll();
    MoveMapEntries(fresh, set);
    // FirstRegion cannot be null here, as one region was just moved in. The copy stays valid while
    // CoverView adds entries.
    CMapRegion start = *FirstRegion(set);
    // Cleared first so that names of the former place cannot remain where the search finds none.
    m_strProvince.clear();
    m_strCity.clear();
    m_strCounty.clear();
    m_strCountyKey.clear();
    LocateRegionNames(cx, cy, m_lstViewSigns, m_lstBlockBusLines, &m_strProvince, &m_strCity, &m_strCounty,
                      &m_strCountyKey);
    return CoverView(start, m_rcView) != FALSE;
}

void CKorbexEngine::LoadRoadCells() {
    std::list<std::unique_ptr<CRoadCell>> fresh;
    m_mapViewRegions.ForEach([&](const std::string&, const CMapRegion& r) {
        std::string cellKey = ShiftKeyLetter(r.key, +6);
        // A cell that is already loaded is carried over to the new list, which saves reading it
        // from the file again.
        if (TakeItemByKey(m_lstRoadCells, fresh, cellKey)) return true;
        auto cell = NewRoadCell();
        // A region whose block cannot be read is left out, and its unused cell is freed.
        if (m_MapFile.ReadRoadBlock(cell->roads, cell->areas, cellKey)) {
            cell->key = cellKey;
            InsertCell(std::move(cell), fresh, FALSE);
        }
        return true;
    });
    // What remains in the old list belongs to regions no longer in view. All cells are then
    // projected, the reused ones too, since the view may have changed.
    m_lstRoadCells.clear();
    MoveAllItems(fresh, m_lstRoadCells);
    m_MapFile.ProjectPointList(m_lstRoadCells);
}

bool CKorbexEngine::LoadRegionRoadCell(const CMapRegion& region, CRoadCell& cell) {
    // The key is set before the read, so the cell carries it even when false is returned.
    cell.key = ShiftKeyLetter(region.key, +6);
    return m_MapFile.ReadRoadBlock(cell.roads, cell.areas, cell.key) != FALSE;
}

std::string CKorbexEngine::RegionNameAt(int x, int y, const CRegionMap& set, int* minX, int* maxY, int* maxX,
                                        int* minY) const {
    std::string name;
    set.ForEach([&](const std::string&, const CMapRegion& r) {
        // The first region that holds the point wins. If there is none, the name is empty and the
        // outputs keep their values.
        if (!PtDeepInRegion(x, y, r)) return true;
        name = ShiftKeyLetter(r.key, -16).substr(0, 8);
        ViewRect rc = RegionRect(r);
        if (minX) *minX = rc.left;
        // In a normalised rectangle bottom is the larger y, so it supplies maxY and top supplies
        // minY.
        if (maxY) *maxY = rc.bottom;
        if (maxX) *maxX = rc.right;
        if (minY) *minY = rc.top;
        return false;
    });
    return name;
}

bool CKorbexEngine::RegionCenterByKey(const std::string& key, const CRegionMap& set, int* x, int* y) const {
    if (key.empty()) return false;
    bool found = false;
    set.ForEach([&](const std::string&, const CMapRegion& r) {
        // Comparing the first letter rejects most keys cheaply. The centre is the midpoint of two
        // opposite corners, so their direction does not matter; without a match x and y stay
        // untouched.
        if (r.key.empty() || r.key[0] != key[0] || r.key != key) return true;
        if (x) *x = static_cast<int>((static_cast<long long>(r.corners[0].x) + r.corners[2].x) / 2);
        if (y) *y = static_cast<int>((static_cast<long long>(r.corners[0].y) + r.corners[2].y) / 2);
        found = true;
        return false;
    });
    return found;
}
