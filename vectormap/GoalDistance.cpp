#include "GoalDistance.h"

#include <cmath>
#include <cstdint>

#include "MapCoords.h"

namespace {
// The steps of GeoDistanceKm, written the same way so that every rounding matches.
const double kRad = 0.01745329277777778;
}  // namespace

void CGoalDistance::Reset(int goalX, int goalY) {
    m_lngRad2 = MapUnitsToDegrees(goalX) * kRad;
    m_latRad2 = MapUnitsToDegrees(goalY) * kRad;
}

double CGoalDistance::From(int x, int y) {
    // Spread by a multiplicative hash: grid rows a round number of units apart would
    // share few slots of a plain remainder.
    Latitude& l = m_cache[(static_cast<std::uint32_t>(y) * 2654435761u) >> 22];
    if (!l.known || l.y != y) {
        double lat1 = MapUnitsToDegrees(y);
        l.y = y;
        l.known = true;
        l.latRad = lat1 * kRad;
        l.ec = 6356725.0 + (6378137.0 - 6356725.0) * (90.0 - lat1) / 90.0;
        l.ed = l.ec * std::cos(l.latRad);
    }
    double lngRad1 = MapUnitsToDegrees(x) * kRad;
    if (lngRad1 == 0.0 || l.latRad == 0.0 || m_lngRad2 == 0.0 || m_latRad2 == 0.0) return 60000.0 * 1000.0;
    double dx = (m_lngRad2 - lngRad1) * l.ed;
    double dy = (m_latRad2 - l.latRad) * l.ec;
    double d = std::sqrt(dx * dx + dy * dy);
    return d * 0.001 * 1000.0;
}
