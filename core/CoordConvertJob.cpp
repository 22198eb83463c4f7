/*
 * Hands out the positions of the queued points by index and writes the converted values back into
 * the same points.
 */
#include "CoordConvertJob.h"

bool CCoordConvertJob::ItemPosition(int i, Position& p) const {
    const ConvertPoint* point = m_points[static_cast<std::size_t>(i)];
    if (!point) return false;
    p.lat = point->dLat;
    p.lng = point->dLng;
    return true;
}

void CCoordConvertJob::StoreResult(int i, const double* lat, const double* lng) {
    ConvertPoint* point = m_points[static_cast<std::size_t>(i)];
    // A null pointer means no value for that axis; the point keeps what it had.
    if (lng) point->dConvLng = *lng;
    if (lat) point->dConvLat = *lat;
    ++g_nConvertedCount;
}
