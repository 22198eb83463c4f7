/*
 * Reads raw positions from the listed records and writes results back into them, so the records
 * must outlive the conversion.
 */
#include "CarCoordConvertJob.h"

bool CCarCoordConvertJob::ItemPosition(int i, Position& p) const {
    const CCarInfo* car = m_cars[static_cast<std::size_t>(i)];
    if (!car) return false;
    p.lat = car->m_dRawLat;
    p.lng = car->m_dRawLng;
    return true;
}

void CCarCoordConvertJob::StoreResult(int i, const double* lat, const double* lng) {
    CCarInfo* car = m_cars[static_cast<std::size_t>(i)];
    // A null coordinate keeps its old value.
    if (lng) car->m_dWebLng = *lng;
    if (lat) car->m_dWebLat = *lat;
}
