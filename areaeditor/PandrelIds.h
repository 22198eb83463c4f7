/*
 * Names the numbers that tie the code to the resource script, the menus and the message maps. A
 * number changed here has to change in the script too, since nothing at compile time compares
 * them. Numbers need to be unique only within their kind, so some appear twice.
 */
#pragma once
// Pandrel's resource, control and command numbers (resources/Pandrel/Pandrel.rc).
#include "WinTypes.h"

namespace pandrel {
// Resources.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_POPUPS = 166;
// COOExToolBar::LoadToolBarEx uses this number as a plain 359.
constexpr UINT IDB_TOOLBAR = 359;
constexpr UINT IDB_SPLASH = 426;
constexpr UINT IDD_QUERY_VEHICLE = 242;
constexpr UINT IDD_RULE = 406;
constexpr UINT IDD_PROGRESS = 412;
constexpr UINT IDD_SELECT_CORP = 413;
constexpr UINT IDD_QUERY_RULE = 423;
constexpr UINT IDD_QUERY_AREA = 424;
constexpr UINT IDD_ABOUT = 425;
// The same number as the splash bitmap; dialogs and bitmaps are separate resource types, so they
// do not clash.
constexpr UINT IDD_SPLASH = 426;
constexpr UINT IDD_COORDINATE = 427;
constexpr UINT IDS_SOCKET_INFO = 104;

// Popups of menu 166, by position.
constexpr int kPopupArea = 1, kPopupAreaRoot = 2, kPopupAreaRestore = 3;
// Positions count from 0, as GetSubMenu expects, so a popup inserted in the menu shifts the later
// ones.
constexpr int kPopupRule = 4, kPopupRuleRoot = 5, kPopupRuleRestore = 6;
constexpr int kPopupShape = 7, kPopupVehicleRoot = 8;

// Commands.
constexpr UINT ID_DRAW_POLYGON = 32952;
// The tool bar resource stores command ids in 16 bits, so those of its buttons must stay below
// 65536.
constexpr UINT ID_MOVE_MAP = 32962;
constexpr UINT ID_DOWNLOAD = 32964;
constexpr UINT ID_SAVE = 32965;
constexpr UINT ID_DRAW_RECT = 32966;
constexpr UINT ID_SELECT = 32967;
constexpr UINT ID_SHOW_EFFECT = 32968;
constexpr UINT ID_ZOOM_IN = 32969;
constexpr UINT ID_ZOOM_OUT = 32970;
constexpr UINT ID_FIND_MARK = 32971;
constexpr UINT ID_AREA_RENAME = 32972;
constexpr UINT ID_AREA_DELETE = 32973;
constexpr UINT ID_AREA_ADD = 32975;
constexpr UINT ID_RULE_ADD = 32976;
constexpr UINT ID_RULE_MODIFY = 32977;
constexpr UINT ID_RULE_DELETE = 32978;
constexpr UINT ID_AREA_RESTORE = 32979;
constexpr UINT ID_RULE_RESTORE = 32980;
constexpr UINT ID_DRAW_LINE = 32981;
constexpr UINT ID_MY_MARKS = 32983;
constexpr UINT ID_DRAW_POINT = 32984;
constexpr UINT ID_EDIT_MODIFY = 32985;
constexpr UINT ID_MOVE_SHAPE = 32986;
constexpr UINT ID_RULE_QUERY = 32987;
constexpr UINT ID_AREA_QUERY = 32988;
constexpr UINT ID_VEHICLE_QUERY = 32989;
constexpr UINT ID_VERTEX_AFTER = 32993;
constexpr UINT ID_VERTEX_BEFORE = 32994;
constexpr UINT ID_VERTEX_DELETE = 32995;
constexpr UINT ID_VERTEX_INPUT = 33000;
constexpr UINT ID_SHOW_MARKS = 32805;
// The value MFC itself gives this command.
constexpr UINT ID_APP_ABOUT = 57664;

// Windows.
constexpr UINT IDC_MAP = 1111;
constexpr UINT IDC_TAB = 125;
constexpr UINT IDC_COOLBAR = 123;
constexpr UINT IDC_AREA_TREE = 1001;
constexpr UINT IDC_VEHICLE_TREE = 1000;
// Shared with the vehicle tree, so a lookup by this id has to start from the right parent window.
constexpr UINT IDC_RULE_TREE = 1000;
}  // namespace pandrel
