#pragma once
// What the map views ask of the main frame: the vehicle table of the server link,
// window opening by title, the geographic information and the tree's ticks, the
// vehicle icons, the user's rights and the current-vehicle texts. The main frame
// implements it; a view finds it through the application's main window, and does
// nothing that needs it while there is none.
#include "GdiTypes.h"
#include "MultiCarFilter.h"
#include "WinMessages.h"

#include <memory>
#include <string>
#include <vector>

class CCarInfo;
class CDialog;
class CGisLayerData;
class CGisTreeSelection;
class CMenu;

class CSocketManager;
class CSpeedCurveWnd;
class CView;
class CWnd;

// The rights the map views read (set from the login reply's privilege names).
struct MapViewRights {
    BYTE SendMessage = 0;
    BYTE SendDestAddress = 0;
    BYTE QueryGuradStatus = 0;
    BYTE LockCar = 0;
    BYTE UnlockCar = 0;
    BYTE CutCarGas = 0;
    BYTE GLOBAL_EYE = 0;
    BYTE SpeedCurveMode = 0;  // 1 "SpeedCurve_NoBar", 2 "SpeedCurve_MoreBar", 3 both
};

// What the send-destination dialog is filled with: the vehicle, the message
// (the driver's voice prompt) and the point in degrees, minutes and seconds.
struct SendDestPoint {
    std::string plate, text;
    int lngDegrees = 0, lngMinutes = 0;
    float lngSeconds = 0;
    int latDegrees = 0, latMinutes = 0;
    float latSeconds = 0;
};

class CMapViewHost {
public:
    virtual ~CMapViewHost() = default;
    // The host behind the application's main window; null while there is none.
    static CMapViewHost* Get();

    virtual CSocketManager* GetCarLink() = 0;
    // CMainFrame::OpenView.
    virtual CView* OpenMapView(const std::string& title, BOOL bVehicle) = 0;
    // The view of the open window with the title; null when there is none.
    virtual CView* FindMapView(const std::string& title) { (void)title; return nullptr; }
    // Null while the geographic information has not been read.
    virtual CGisLayerData* GetGisLayerData() = 0;
    // Null while the geographic-information tree does not exist.
    virtual CGisTreeSelection* GetGisSelection() = 0;
    // The vehicle's icon from the vehicle state table (owned by the table); null:
    // the view draws its own mark.
    virtual HICON GetCarIcon(const CCarInfo& car) = 0;
    virtual BOOL IsLargeIcon(BYTE iconKind) = 0;
    // The icon of a state text, vehicle type and heading from the vehicle state
    // table (owned by the table); null when there is none.
    virtual HICON GetStateIcon(const std::string& state, int type, int heading) {
        (void)state, (void)type, (void)heading;
        return nullptr;
    }
    // The 8 x 8 direction mark of a heading for the replayed track; null: the view
    // draws its own.
    virtual HICON GetDirectionIcon(int /*heading*/) { return nullptr; }
    virtual MapViewRights GetRights() = 0;
    // m_strCurCarView and m_strReportPlate.
    virtual std::string GetCurCarView() = 0;
    virtual void SetCurCarView(const std::string& title) = 0;
    virtual void SetReportPlate(const std::string& plate) = 0;
    // Requests a vehicle's data over a temporary link (CMainFrame::SendHistoryTrackReq).
    virtual BOOL SendHistoryTrackReq(const std::string& plate) = 0;
    // The track of a plate between two 14-digit times, a point every interval
    // seconds (0: every point); FALSE when nothing was sent.
    virtual BOOL SendHistoryTrackReq(const std::string& plate, const std::string& start, const std::string& end,
                                     int interval) {
        (void)plate, (void)start, (void)end, (void)interval;
        return FALSE;
    }
    // Ends the transfers the track playback window asked for: it asks anew.
    virtual void EndPlaybackTransfers() {}
    // The 3G video and Global Eye items of a vehicle's menu, by vehicle ID; nonzero
    // when items were added.
    virtual int Append3GVideoMenu(CMenu* menu, const std::string& carId) = 0;
    virtual int AppendGlobalEyeMenu(CMenu* menu, const std::string& carId) = 0;
    // Plays channel index + 1 of the Global Eye entry the last such menu was built
    // for, and shows the Global Eye bar when it plays; FALSE when nothing plays.
    virtual BOOL PlayGlobalEyeChannel(int index) {
        (void)index;
        return FALSE;
    }
    // Runs the speed colour dialog modally; IDOK when the table file was written.
    virtual int RunSpeedColorDialog() { return IDCANCEL; }
    // The send-destination dialog, made modeless without a parent; the view that
    // asked owns it. Null: there is none to make.
    virtual std::unique_ptr<CDialog> CreateSendDestDlg();
    // Fills a dialog made by CreateSendDestDlg and shows it.
    virtual void ShowSendDestDlg(CDialog* dlg, const SendDestPoint& point) { (void)dlg, (void)point; }
    // The frame's speed-curve window (made once, hidden); null while there is none.
    virtual CSpeedCurveWnd* GetSpeedCurveWnd() { return nullptr; }
    // The frame's speed-curve setting: on, a vehicle window's speed chart goes to
    // that window instead of over the map.
    virtual BOOL IsSpeedCurveOn() { return FALSE; }
    // The send-message entry for vehicles by plate: the first one chosen in the
    // dialog (the others ticked there), or the vehicle IDs to the message page, as
    // the platform's SendMsgType says.
    virtual void ShowSendMessageToPlates(const std::vector<std::string>& plates) { (void)plates; }
    // A line in the status bar (commands whose windows are not built say so there).
    virtual void SetStatusText(const std::string& text) = 0;
    // Unticks the whole geographic-information tree and empties its lists (a view
    // of the ticked information that closes does).
    virtual void ClearGisTreeTicks() {}
    // The frame's big-screen presentation is on.
    virtual BOOL IsBigScreen() { return FALSE; }
    // The filter strip of the multi-vehicle map window, a hidden child of parent;
    // null when it cannot be made.
    virtual std::unique_ptr<CMultiCarFilter> CreateMultiCarFilterBar(CWnd* parent) {
        (void)parent;
        return nullptr;
    }
};
