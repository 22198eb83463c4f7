#pragma once
// The client's own window messages, with the numbers the server link, the frame and
// the views have always used. Some numbers are shared by two names: each pair goes
// to different kinds of window, which tell them apart by who receives them.
#include "WinMessages.h"

constexpr UINT WM_ADD_CHECK_CLASS_NODE = 0x9249;
constexpr UINT WM_ADD_CLASS_NODE = 0x9240;
constexpr UINT WM_ADD_STATE_CLASS_NODE = 0x9247;
constexpr UINT WM_ALARM_BUG = 0x9248;
constexpr UINT WM_ALARM_ILLEGALDRIVE = 0x54F;
constexpr UINT WM_ALARM_LAWUSE = 0x9245;
constexpr UINT WM_ALARM_OVERSPEED = 0x9246;
constexpr UINT WM_ALARM_STOP = 0x9244;
constexpr UINT WM_ALARM_TIMEAREA = 0x536;
constexpr UINT WM_CARLIST_DEVICE_REFRESH = 0x9258;
constexpr UINT WM_CAR_DATA_UPDATE = 0x9243;
constexpr UINT WM_CAR_STATUS = 0x9259;
constexpr UINT WM_CAR_UPLOAD = 0x9263;
constexpr UINT WM_CLOSE_AFFAIRS_VIEW = 0x475;
constexpr UINT WM_DESTMSG_REPLY = 0x9237;
constexpr UINT WM_GPRSMSG_SOCKET_DONE = 0x9236;
constexpr UINT WM_GPRSMSG_STATUS = 0x9249;
constexpr UINT WM_HISTORY_END = 0x4CB;
constexpr UINT WM_HISTORY_MODE = 0x472;
constexpr UINT WM_HISTORY_POINT = 0x9266;
constexpr UINT WM_HISTORY_REQUEST_AGAIN = 0x9267;
constexpr UINT WM_HISTORY_SOCKET_DONE = 0x9251;
// lParam LINK_RESET_STALLED: the link gave the connection up, the server having
// kept it open without answering in time; 0: the connection was lost.
constexpr UINT WM_LINK_RESET = 0x57C;
constexpr LPARAM LINK_RESET_STALLED = 1;
constexpr UINT WM_LINK_TIMEOUT = 0x57D;
constexpr UINT WM_LOGIN_REPLY = 0x474;
constexpr UINT WM_MAPVIEW_ACTIVATE = 0x9247;
constexpr UINT WM_MONITOR_CAR_UPDATE = 0x9256;
constexpr UINT WM_MULTIMONITOR_REFRESH = 0x9264;
constexpr UINT WM_NEW_VERSION = 0x9265;
constexpr UINT WM_OPEN_PHOTO_PAGE = 0x9252;
constexpr UINT WM_OVERSPEED_DEVICE_REFRESH = 0x9257;
constexpr UINT WM_OVERSPEED_DIALOG = 0x9250;
constexpr UINT WM_OVERSPEED_UPDATE = 0x9253;
// WM_PAGEBAR_BUTTON (0x468) is the page bar's own: ui/DockPageBar.h.
constexpr UINT WM_REDRAW_CAR_VIEWS = 0x473;
constexpr UINT WM_REPORT_DATA_READY = 0x541;
constexpr UINT WM_REQUEST_ACCEPTED = 0x4D7;
constexpr UINT WM_REQUEST_DATA_END = 0x4D5;
constexpr UINT WM_SHOWMAP_FILTER = 0x9262;
constexpr UINT WM_SHOWMAP_RESET = 0x9261;
// WM_SLIDER_POS (0x4D3) is the slider's own: ui/ProSliderCtrl.h.
constexpr UINT WM_START_UPDATER = 0x530;
constexpr UINT WM_STATETREE_RESETCAR = 0x9242;
constexpr UINT WM_STATETREE_SETCAR = 0x9241;
constexpr UINT WM_TIMETABLE_RECORD = 0x9255;
constexpr UINT WM_TRACK_POINT_RESOLVED = 0x53D;
constexpr UINT WM_UPDATE_CAR_COUNT = 0x4C8;
constexpr UINT WM_UPDATE_WND_COUNT = 0x4C9;
constexpr UINT WM_VIEW_ACTIVATE = 0x9247;

// New vehicles for the main frame's trees, many at a time (lParam: the link's
// const TreeCarBatch*, see ServerLinkHost.h); a number of the client's own.
constexpr UINT WM_TREE_ADD_CARS = 0x9C60;
// A vehicle's state change for the main frame's trees (lParam: the link's const
// TreeCarChange*, see ServerLinkHost.h); a number of the client's own.
constexpr UINT WM_TREE_CHANGE_CAR = 0x9C61;
// The main link's login was answered and its first vehicle list came whole
// (wParam: the connection's number); a number of the client's own.
constexpr UINT WM_LINK_READY = 0x9C62;

// WM_CAR_DATA_UPDATE carries the table's own record, which the link keeps writing;
// to the state list its lParam also carries the doors at the report, so the list
// learns of an opened door without taking the table lock at every report.
constexpr LPARAM kCarDoorsGiven = 0x10000;
constexpr LPARAM CarDoorsParam(int door1, int door3) {
    return kCarDoorsGiven | static_cast<LPARAM>(door1 & 0xFF) | (static_cast<LPARAM>(door3 & 0xFF) << 8);
}
