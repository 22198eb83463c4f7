#pragma once
// What the server link asks of the main frame: the frame's own window, the views it
// finds by title, its trees and alarm windows. The main frame implements it; until
// one is set, the link behaves as if no main window existed.
//
// The look-ups (main window, views by title, alarm windows and what they want, the
// fatigue dialog's list, the main link) and the dialog requests come with records:
// the parsers call them on the parse thread, and they answer there, from what the
// frame keeps under a lock, never by a trip to the interface thread (the dialogs
// are posted). The tree calls, SetMsgAnswered and AddDriverMessage come on the
// interface thread, in the order of the link's queue: the parse thread never waits
// for that thread. Windows are named by handles, which stay safe to test with
// IsWindow after the window is gone.
#include "WinMessages.h"

#include <list>
#include <string>
#include <vector>

class CCarInfo;
class CSocketManager;

// A new vehicle for the trees, as the link hands them over in batches to a host
// that takes them (WM_TREE_ADD_CARS, lParam a const TreeCarBatch*).
struct TreeCarFiling {
    std::string label;             // the classification tree's text: plate(state)
    std::string classKey;          // the vehicle's class id
    std::string plate;
    std::string state;
    std::list<std::string> path;   // the state, then the classes from the vehicle's own up
    int mark = 0;                  // the record's mark flag (1: coloured as a key vehicle)
};
using TreeCarBatch = std::vector<TreeCarFiling>;

// A vehicle whose state changed, for a host that takes batches (WM_TREE_CHANGE_CAR,
// lParam a const TreeCarChange*): its new text in the classification tree and its
// move in the state tree, then its mark, in one turn of the interface thread.
struct TreeCarChange {
    std::string label;             // plate(new state)
    std::string oldLabel;          // plate(old state)
    std::string classKey;
    std::string plate;
    std::string oldState;
    std::string state;
    std::list<std::string> oldPath;  // the old state, then the classes from the vehicle's own up
    std::list<std::string> path;     // the new state, then the same classes
    int mark = 0;                    // the record's mark flag
};

// A view that shows only some vehicles says which, on the parse thread, so the
// records of the others are neither copied nor queued for it. Its own lock guards
// what it asks.
class CViewRecordFilter {
public:
    virtual ~CViewRecordFilter() = default;
    virtual bool Wants(const CCarInfo& car) const = 0;
};

class CServerLinkHost {
public:
    // The alarm windows that records are handed to.
    enum AlarmWindow {
        IdleGrid,          // m_gridIdle
        IllegalUseGrid,    // m_gridIllegalUse
        AntiTheftList,     // m_listAntiTheft
        TimeAreaGrid,      // m_gridTimeArea
        IllegalDriveGrid,  // m_gridIllegalDrive
        FatigueGrid,       // m_gridFatigue
        FatigueDialogGrid, // the grid of the fatigue-driving dialog
    };

    virtual ~CServerLinkHost() = default;

    // The application's main window; null while there is none.
    virtual HWND GetMainWnd() = 0;
    // The view with that title, or null.
    virtual HWND FindViewByTitle(const std::string& title) = 0;
    // The first view of the vehicle window whose document title, cut before its
    // first "(" when that is not the first character, equals the title; *playback
    // tells whether it is in playback mode. Null when none.
    virtual HWND FindVehicleView(const std::string& title, BOOL* playback) = 0;
    virtual HWND GetAlarmWindow(AlarmWindow which) = 0;
    // Whether a position report is to be handed to the alarm window (asked once per
    // report, in the order the reports are handed on, before the hand-over). A window
    // whose list the report cannot change answers false and is spared the report.
    virtual bool AlarmWindowWants(AlarmWindow /*which*/, const CCarInfo& /*car*/) { return true; }
    // The same for a view found by title: false when its filter (CViewRecordFilter)
    // does not want the vehicle's records.
    virtual bool ViewWants(HWND /*view*/, const CCarInfo& /*car*/) { return true; }

    // Tree items are opaque; null when nothing was inserted or found.
    virtual void* InsertCarInStateTree(const std::string& label, const std::string& classKey) = 0;
    virtual void* UpdateCarInStateTree(const std::string& newLabel, const std::string& classKey,
                                       const std::string& oldLabel) = 0;
    virtual void SetTreeItemMark(void* item, int mark) = 0;
    // Whether new vehicles may come as batches (WM_TREE_ADD_CARS to the main window)
    // instead of one InsertCarInStateTree, WM_STATETREE_SETCAR and SetTreeItemMark
    // each. A host that takes them files a whole batch in one turn, and takes a state
    // change as one queued WM_TREE_CHANGE_CAR instead of UpdateCarInStateTree, the
    // two moves and SetTreeItemMark.
    virtual bool TakesTreeBatches() { return false; }
    virtual void SetMsgAnswered(const std::string& answerTime, const std::string& messageId) = 0;
    // A text a driver sent (date YYYYMMDD, time HHMMSS, both checked digits), for
    // the list of received messages.
    virtual void AddDriverMessage(const std::string& /*plate*/, const std::string& /*date*/,
                                  const std::string& /*time*/, int /*kind*/, const std::string& /*text*/) {}

    // 1 when the fatigue dialog's grid lists the vehicle.
    virtual int FatigueGridHasCar(const std::string& carId) = 0;
    virtual void ShowFatigueDialog() = 0;
    virtual void ShowOverSpeedDialog() = 0;

    // The long-lived main link, whose vehicle table history links copy from.
    virtual CSocketManager* GetMainLink() = 0;
};
