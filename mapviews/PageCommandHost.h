#pragma once
// What the page command links ask of the main frame. The frame implements it; the
// filter finds it through the application's main window.
#include "WinTypes.h"

#include "WinMessages.h"

#include <string>

// Sent to the "多车监控" view: show a named point; wParam is a const std::string*
// "name\nlongitude\nlatitude", valid during the call.
constexpr UINT WM_SHOWMAP_POINT = WM_USER + 0x3A3;

class CPageCommandHost {
public:
    virtual ~CPageCommandHost() = default;
    // The host behind the application's main window; null while there is none.
    static CPageCommandHost* Get();

    // The server link is open.
    virtual BOOL IsLinkOpen() = 0;
    // The plate of a vehicle ID of the link's table; empty when unknown.
    virtual std::string VehicleIdToPlate(const std::string& vehicleId) = 0;
    // The vehicle ID of a plate; empty when unknown.
    virtual std::string PlateToVehicleId(const std::string& plate) = 0;
    // The addresses the platform's pages come from (manager and news addresses).
    virtual std::string GetManagerUrl() = 0;
    virtual std::string GetNewsUrl() = 0;
    // Opens or activates the vehicle's window (CMainFrame::OpenView with the
    // vehicle flag).
    virtual void OpenVehicleView(const std::string& plate) = 0;
    // The vehicle's window replays [from, to]: leave playback, request the range,
    // enter playback when the request went out (else leave it), activate it.
    virtual void PlaybackVehicle(const std::string& plate, const std::string& from, const std::string& to) = 0;
    // The track report dialog for a vehicle and a range (the report plate is set).
    virtual void ShowTrackReport(const std::string& plate, const std::string& vehicleId, const std::string& from,
                                 const std::string& to) = 0;
    // Shows a named point on the "多车监控" map.
    virtual void OpenMultiCarView(const std::string& name, const std::string& lon, const std::string& lat) = 0;
    // Stores the line-plan address and opens "线路轨迹" again on it.
    virtual void ReopenLineTrackView(const std::string& url) = 0;
    // Stores the map-manager title and address and opens that window.
    virtual void OpenMapManagerView(const std::string& title, const std::string& url) = 0;
    // The frame closes "事务管理" on its next one-second tick.
    virtual void SetReloadRequest() = 0;
    virtual int ShowMessage(const std::string& text, const std::string& caption, UINT type) = 0;
};
