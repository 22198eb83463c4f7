#pragma once
// One point of a vehicle's history track or of its live point window, made from a
// vehicle record; and one drawn position of a track line. Pairs are latitude then
// longitude: the GPS position (1), the display position (2), the web-converted
// position (3).
#include "WinTypes.h"

#include <cstdint>
#include <string>

class CCarInfo;

struct TrackPoint {
    std::string strPlate;
    double dLngDM = 0, dLatDM = 0;  // dddmm.mmmm
    std::int16_t nSpeed = 0;
    float fMileage = 0;  // km; 0 when the point carries none
    std::string strGpsDate;  // YYYYMMDD
    std::string strGpsTime;  // HH:MM:SS
    std::string strState;
    std::string strDispatchState;
    std::string strLatText, strLngText;
    std::string strExtra1;
    BYTE byStatus = 0;
    BYTE bySpeedLimit = 0;
    int nIndex = 0;
    std::int16_t nDirection = 0;
    std::string strCompany;
    std::string strBranch;
    std::string strCarId;
    std::string strExtra2;
    std::string strRegion, strRoad, strCrossing, strPlace;
    BYTE byFlag = 0;
    double dLat1 = 0, dLng1 = 0;
    double dLat2 = 0, dLng2 = 0;
    double dLat3 = 0, dLng3 = 0;
    BYTE byPhoto = 0;
    std::string strPicPath, strPicTime;

    // Every field from the record (index and mileage are the caller's).
    static TrackPoint FromCar(const CCarInfo& car);
};

// The track report's choice "导出经纬度" at the last confirmed report dialog: 1 adds
// the longitude and latitude columns to CSV reports. Written on the interface
// thread before a report starts; read by the report writers.
extern int g_bExportLngLat;

struct TrailPoint {
    double dLat1 = 0, dLng1 = 0;
    double dLat2 = 0, dLng2 = 0;
    double dLat3 = 0, dLng3 = 0;
    std::int16_t nDirection = 0;
};
