#pragma once
// Constants and records the grid shares with its cells and with the windows that
// receive its notifications.
#include "CellRange.h"
#include "DragDrop.h"
#include "GdiTypes.h"
#include "WinMessages.h"

#include <string>

// "Not set" for a colour attribute.
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// Cell state bits.
constexpr UINT GRIDIS_FOCUSED = 0x0001;
constexpr UINT GRIDIS_SELECTED = 0x0002;
constexpr UINT GRIDIS_DROPHILITED = 0x0004;
constexpr UINT GRIDIS_READONLY = 0x0008;
constexpr UINT GRIDIS_FIXED = 0x0010;
constexpr UINT GRIDIS_FIXEDROW = 0x0020;
constexpr UINT GRIDIS_FIXEDCOL = 0x0040;
constexpr UINT GRIDIS_MODIFIED = 0x0080;

// GRIDITEM masks.
constexpr UINT GRIDIF_TEXT = 0x000001;
constexpr UINT GRIDIF_IMAGE = 0x000002;
constexpr UINT GRIDIF_PARAM = 0x000004;
constexpr UINT GRIDIF_STATE = 0x000008;
constexpr UINT GRIDIF_BKCLR = GRIDIF_STATE << 1;
constexpr UINT GRIDIF_FGCLR = GRIDIF_STATE << 2;
constexpr UINT GRIDIF_FORMAT = GRIDIF_STATE << 3;
constexpr UINT GRIDIF_FONT = GRIDIF_STATE << 4;
constexpr UINT GRIDIF_MARGIN = GRIDIF_STATE << 5;

// GetNextItem flags.
constexpr UINT GRIDNI_FOCUSED = 0x0001;
constexpr UINT GRIDNI_SELECTED = 0x0002;
constexpr UINT GRIDNI_DROPHILITED = 0x0004;
constexpr UINT GRIDNI_READONLY = 0x0008;
constexpr UINT GRIDNI_FIXED = 0x0010;
constexpr UINT GRIDNI_MODIFIED = 0x0020;
constexpr UINT GRIDNI_ABOVE = 0x0100;
constexpr UINT GRIDNI_BELOW = 0x0200;
constexpr UINT GRIDNI_TOLEFT = 0x0400;
constexpr UINT GRIDNI_TORIGHT = 0x0800;
constexpr UINT GRIDNI_AREA = GRIDNI_BELOW | GRIDNI_TORIGHT;
constexpr UINT GRIDNI_ALL = GRIDNI_BELOW | GRIDNI_TORIGHT | GRIDNI_TOLEFT;

// Grid line kinds.
constexpr int GVL_NONE = 0;
constexpr int GVL_HORZ = 1;
constexpr int GVL_VERT = 2;
constexpr int GVL_BOTH = 3;

// Auto-size styles.
constexpr int GVS_HEADER = 1;
constexpr int GVS_DATA = 2;
constexpr int GVS_BOTH = 3;

// Notification codes (list-view and common codes).
constexpr int GRID_NM_CLICK = -2;
constexpr int GRID_NM_DBLCLK = -3;
constexpr int GRID_NM_RCLICK = -5;
constexpr int GRIDN_SELCHANGING = -100;
constexpr int GRIDN_SELCHANGED = -101;
constexpr int GRIDN_BEGINLABELEDIT = -105;
constexpr int GRIDN_ENDLABELEDIT = -106;
constexpr int GRIDN_BEGINDRAG = -109;
constexpr int GRIDN_CACHEHINT = -113;
constexpr int GRIDN_GETDISPINFO = -150;

// Mouse and selection modes.
enum {
    GRIDMOUSE_NOTHING = 0,
    GRIDMOUSE_SELECT_ALL = 1,
    GRIDMOUSE_SELECT_COLS = 2,
    GRIDMOUSE_SELECT_ROWS = 3,
    GRIDMOUSE_SELECT_CELLS = 4,
    GRIDMOUSE_OVER_ROW_DIVIDER = 6,
    GRIDMOUSE_SIZING_ROW = 7,
    GRIDMOUSE_OVER_COL_DIVIDER = 8,
    GRIDMOUSE_SIZING_COL = 9,
    GRIDMOUSE_PREPARE_EDIT = 10,
    GRIDMOUSE_PREPARE_DRAG = 11,
    GRIDMOUSE_DRAGGING = 12,
};

// The control id the in-place editors report with.
constexpr UINT IDC_INPLACE_CONTROL = 8;
constexpr UINT GRID_TIMER_ID = 513;
constexpr UINT WM_IME_CHAR_GRID = 0x0286;


// Standard edit command ids.
constexpr UINT ID_GRID_EDIT_COPY = 0xE122;
constexpr UINT ID_GRID_EDIT_CUT = 0xE123;
constexpr UINT ID_GRID_EDIT_PASTE = 0xE125;
constexpr UINT ID_GRID_EDIT_SELECT_ALL = 0xE12A;

struct GRIDITEM {
    int row;
    int col;
    UINT mask;
    UINT nState;
    UINT nFormat;
    int iImage;
    COLORREF crBkClr;
    COLORREF crFgClr;
    LPARAM lParam;
    LOGFONT lfFont;
    UINT nMargin;
    std::string strText;
};

struct GRIDNOTIFY {
    NMHDR hdr;
    int iRow;
    int iColumn;
};

struct GRIDDISPINFO {
    NMHDR hdr;
    GRIDITEM item;
};

struct GRIDCACHEHINT {
    NMHDR hdr;
    CCellRange range;
};

// The virtual-mode supplier: fills the record of the cell asked for.
using GRIDCALLBACK = BOOL (*)(GRIDDISPINFO*, LPARAM);
// A row comparison: the two cells (CGridCellBase*, either may be null) and the caller's value.
using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);
