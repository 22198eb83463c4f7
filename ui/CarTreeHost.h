#pragma once
// What the vehicle trees ask of the main frame: its current-vehicle texts, window
// opening by title, the server link's state, the plate search over the vehicle
// table, a vehicle's cameras, the rights and settings the vehicle menus read, and
// the frame's lists of top-level class items. The frame implements it; a tree finds
// it through the application's main window and does nothing that needs it while
// there is none.
#include "TreeCtrl.h"
#include "WinTypes.h"

#include <map>
#include <string>
#include <vector>

class CWnd;

// The rights the tree menus read.
struct CarTreeRights {
    BYTE DeviceInfo = 0;
    BYTE SendMessage = 0;
    BYTE QueryGuradStatus = 0;
    BYTE LockCar = 0;
    BYTE UnlockCar = 0;
    BYTE CutCarGas = 0;
    BYTE VEHICLE_CAMERA = 0;
};

// A vehicle whose plate holds the searched text, with its class names from the top
// class down.
struct CarTreeMatch {
    std::string plate;
    std::vector<std::string> classPath;
};

// A vehicle's cameras as its record holds them.
struct CarTreeCameras {
    bool found = false;  // the plate has a record
    int cameraFlag = 0;
    std::map<std::string, std::string> channels;  // channel number text -> name
};

class CCarTreeHost {
public:
    virtual ~CCarTreeHost() = default;
    // The host behind the application's main window; null while there is none.
    static CCarTreeHost* Get();

    // The window that receives the menus' commands (the main frame).
    virtual CWnd* GetCommandWnd() = 0;
    virtual void SetCurCarView(const std::string& title) = 0;
    virtual void SetReportPlate(const std::string& plate) = 0;
    virtual void SetHistoryPlate(const std::string& plate) = 0;
    virtual void OpenCarView(const std::string& title, BOOL bVehicle) = 0;
    // The main link's socket is open / the link-online flag.
    virtual BOOL IsLinkOpen() = 0;
    virtual BOOL IsLinkOnline() = 0;
    // Every vehicle whose plate contains the text (byte compare, case kept), in the
    // order of the link's plate map.
    virtual std::vector<CarTreeMatch> FindPlates(const std::string& text) = 0;
    virtual CarTreeCameras GetCameras(const std::string& plate) = 0;
    virtual CarTreeRights GetTreeRights() = 0;
    // [HistoryView] flag and [GPRS] GPRS_TYPE.
    virtual std::string GetHistoryViewFlag() = 0;
    virtual std::string GetGprsType() = 0;
    // The top-level class items of the classification and of the state tree.
    virtual std::vector<HTREEITEM> GetClassRoots() = 0;
    virtual std::vector<HTREEITEM> GetStateRoots() = 0;
};
