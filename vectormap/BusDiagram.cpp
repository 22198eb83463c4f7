/*
 * Computes where a line's arch, its stop marks and its buses lie, without drawing anything. Arch
 * turns a band into points, StopMarks spreads the stops over the same 1000 indices, and PlaceBus
 * starts from the index a caller has stored in diagramIndex. PlaceBus expects its list in the
 * order of StopMarks, last stop first.
 */
#include "BusDiagram.h"

#include <cmath>

#include "MapCoords.h"

namespace BusDiagram {

std::vector<MapXY> Arch(const Geometry& g, bool up) {
    // Width 1040, height 500 and band 1 give W 1000, h 40 and start 100; going up, y is 150 at
    // index 0 and 110 at index 500.
    const int W = g.width - 40;
    const int h = ((g.height / 5) - 20) / 2;
    const int start = g.band * (g.height / 5);
    std::vector<MapXY> arch(1000);
    for (int i = 0; i < 1000; ++i) {
        const double s = std::sin(i * 3.1415927 * 0.001);
        arch[i].x = i * W / 1000 + 20;
        arch[i].y = static_cast<int>(h * (up ? 1 - s : 1 + s)) + start + 10;
    }
    return arch;
}

std::vector<Mark> StopMarks(const std::vector<CBusStation>& points, bool up) {
    std::vector<Mark> marks;
    // size() - 1 below would wrap round for an empty vector.
    if (points.empty()) return marks;
    int count = 0;
    const std::size_t counted = up ? points.size() - 1 : points.size();
    for (std::size_t i = 0; i < counted; ++i)
        if (points[i].stopFlag) ++count;
    if (count == 0) return marks;
    const int step = 1000 / count;
    // What idx holds after count - 1 steps: with count 7, step is 142 and r is 147, the same as
    // 999 - 6 * 142.
    const int r = 1000 % count + step - 1;
    int idx = 999;
    for (std::size_t k = points.size(); k-- > 0;) {
        if (!points[k].stopFlag) continue;
        // Down the line, the mark that comes to r goes to the arch's start.
        if (!up && idx == r) idx = 1;
        marks.push_back({k, idx >= 0 && idx < 1000 ? idx : -1});
        idx -= step;
    }
    return marks;
}

bool PlaceBus(const std::vector<CBusStation>& stops, bool up, int stationIndex, int distToNext, int* point) {
    const int c = static_cast<int>(stops.size());
    if (stationIndex < 0 || stationIndex >= c) return false;
    const CBusStation& s = stops[c - 1 - stationIndex];
    if (s.diagramIndex < 0) return false;
    int at = s.diagramIndex;
    if (distToNext != -1) {
        if (c < 2 || c - 2 - stationIndex < 0) return false;
        const CBusStation& t = stops[c - 2 - stationIndex];
        const int e = 1000 / (c - 1);
        const double d = DistanceMeters(s.x, s.y, t.x, t.y);
        // Written this way round, the test refuses NaN as well as zero before the division.
        if (!(d > 0)) return false;
        // The part of the gap still ahead, in arch points. Going up with four stops, e is 333;
        // from mark 333 with 300 of 600 metres left, part is 166 and the bus stands at 500.
        const int part = static_cast<int>(distToNext / d * e);
        at = static_cast<short>(up ? at + e - part : at - e + part);
    }
    if (at < 0 || at >= 1000) return false;
    *point = at;
    return true;
}

}  // namespace BusDiagram
