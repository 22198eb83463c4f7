#pragma once
// A main window that plays the main frame for the map views: a vehicle table, the
// geographic information with its ticks, and a record of the windows opened.
#include "CarInfo.h"
#include "GisLayerData.h"
#include "GisTreeSelection.h"
#include "MapViewHost.h"
#include "SocketManager.h"
#include "Wnd.h"

#include <memory>
#include <string>
#include <vector>

class CTestMapHost : public CWnd, public CMapViewHost {
public:
    CTestMapHost() : m_link(0, 4096) {}

    CSocketManager* GetCarLink() override { return &m_link; }
    CView* OpenMapView(const std::string& title, BOOL bVehicle) override {
        opened.emplace_back(title, bVehicle);
        return nullptr;
    }
    CView* FindMapView(const std::string& title) override { return title == "地理信息" ? gisView : nullptr; }
    CGisLayerData* GetGisLayerData() override { return &data; }
    CGisTreeSelection* GetGisSelection() override { return &ticks; }
    HICON GetCarIcon(const CCarInfo&) override { return nullptr; }
    BOOL IsLargeIcon(BYTE) override { return FALSE; }
    MapViewRights GetRights() override { return rights; }
    std::string GetCurCarView() override { return curCarView; }
    void SetCurCarView(const std::string& title) override { curCarView = title; }
    void SetReportPlate(const std::string& plate) override { reportPlate = plate; }
    BOOL SendHistoryTrackReq(const std::string& plate) override {
        requested.push_back(plate);
        return TRUE;
    }
    BOOL SendHistoryTrackReq(const std::string& plate, const std::string& start, const std::string& end,
                             int interval) override {
        ranges.push_back({plate, start, end, std::to_string(interval)});
        return acceptRanges;
    }
    int Append3GVideoMenu(CMenu*, const std::string&) override { return 0; }
    int AppendGlobalEyeMenu(CMenu*, const std::string&) override { return 0; }
    void SetStatusText(const std::string& text) override { status = text; }

    // A vehicle in the table, at a display position (and the same raw one).
    std::shared_ptr<CCarInfo> AddCar(const std::string& id, const std::string& plate, double lng, double lat,
                                     int speed = 30, int limit = 80) {
        auto car = std::make_shared<CCarInfo>();
        car->m_strCarID = id;
        car->m_strPlate = plate;
        car->m_dLng2 = car->m_dRawLng = car->m_dWebLng = lng;
        car->m_dLat2 = car->m_dRawLat = car->m_dWebLat = lat;
        car->m_dLngDM = 12128.0;
        car->m_dLatDM = 3114.0;
        car->m_nSpeed = static_cast<std::int16_t>(speed);
        car->m_bySpeedLimit = static_cast<BYTE>(limit);
        car->m_strStateText = "行驶";
        CCarTableLock lock(m_link);
        m_link.FileCar(car);
        return car;
    }
    // An area of one closed polygon, ticked.
    void AddTickedArea(const std::string& id, const std::vector<std::pair<double, double>>& lngLat,
                       const std::string& name = "区域") {
        GisArea area;
        area.Id = id;
        GisPolygon poly;
        poly.Name = name;
        poly.PolygonType = 0;
        for (auto [lng, lat] : lngLat) poly.points.push_back(GisPoint{lng, lat, lng, lat});
        area.polygons.push_back(poly);
        data.m_mapAreaInfo[id] = area;
        CAutoLock lock(ticks.m_csCheck);
        ticks.m_arrCheckedAreas.push_back(id);
    }

    CSocketManager m_link;
    CGisLayerData data;
    CGisTreeSelection ticks;
    MapViewRights rights;
    std::string curCarView, reportPlate, status;
    std::vector<std::pair<std::string, BOOL>> opened;
    CView* gisView = nullptr;  // the open "地理信息" window's view
    std::vector<std::string> requested;
    // Track requests with a range: plate, start, end, interval.
    std::vector<std::vector<std::string>> ranges;
    BOOL acceptRanges = TRUE;
};
