/*
 * Builds running distances by adding the length of each leg to the distance of the point before
 * it, and turns metres into label text.
 */
#include "GeoMeasure.h"

#include "MapProjection.h"
#include "NumberText.h"

void CGeoMeasure::UpdateDistances() {
    CAutoLock lock(m_lock);
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        CGeoPoint& p = *m_points[i];
        if (i == 0) {
            p.distance = 0;
        } else {
            const CGeoPoint& q = *m_points[i - 1];
            p.distance = q.distance + CMapProjection::getDistance(q.longitude, q.latitude, p.longitude, p.latitude);
        }
        p.label = DistanceLabel(p.distance);
    }
}

std::string CGeoMeasure::DistanceLabel(LONG metres) {
    if (metres < 1000) return std::to_string(metres) + "米";
    // 1234 metres give 1.23公里, while 999 stay 999米.
    return numtext::Fixed(metres * 0.001, 2) + "公里";
}
