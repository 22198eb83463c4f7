/*
 * Copies a vehicle record into a TrackPoint that holds its own strings and numbers, so later
 * changes to the record do not reach the point.
 */
#include "TrackPoint.h"

#include "CarInfo.h"

int g_bExportLngLat = 0;

TrackPoint TrackPoint::FromCar(const CCarInfo& car) {
    // Fields not assigned below, such as fMileage, nIndex, byFlag, strRegion and strRoad, keep the
    // defaults of the struct.
    TrackPoint p;
    p.strPlate = car.m_strPlate;
    p.dLngDM = car.m_dLngDM;
    p.dLatDM = car.m_dLatDM;
    p.nSpeed = car.m_nSpeed;
    p.strGpsDate = car.m_strGpsDate;
    p.strGpsTime = car.m_strGpsTime;
    p.strState = car.m_strStateText;
    p.strDispatchState = car.Dispatch().m_strDispatchState;
    p.strLatText = car.m_strLatText;
    p.strLngText = car.m_strLngText;
    p.strExtra1 = car.Dispatch().m_strExtraText;
    p.byStatus = car.m_byState;
    p.bySpeedLimit = car.m_bySpeedLimit;
    p.nDirection = car.m_nDirection;
    p.strCompany = car.m_strCompanyName;
    p.strBranch = car.m_strBranch;
    p.strCarId = car.m_strCarID;
    p.strExtra2 = car.m_strTailText3;
    // The numbered pairs must keep their meaning, since CWebGisView picks among them by map type:
    // 1 raw, 2 display, 3 web-converted.
    p.dLat1 = car.m_dRawLat;
    p.dLng1 = car.m_dRawLng;
    p.dLat2 = car.m_dLat2;
    p.dLng2 = car.m_dLng2;
    p.dLat3 = car.m_dWebLat;
    p.dLng3 = car.m_dWebLng;
    p.byPhoto = car.History().m_byHistByte;
    p.strPicPath = car.History().m_strHistText1;
    p.strPicTime = car.History().m_strHistText2;
    return p;
}
