#pragma once
// Icons in the desktop's notification area (the original's Shell_NotifyIcon):
// NIM_ADD shows an icon for (window, id) with its tooltip, NIM_MODIFY changes
// icon, tooltip or shows a balloon (NIF_INFO), NIM_DELETE takes it away. Mouse
// actions on the icon reach the window as its callback message with wParam the
// icon's id and lParam the mouse message (WM_LBUTTONDOWN then WM_LBUTTONUP for a
// click, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN then WM_RBUTTONUP, WM_MBUTTONUP); a
// click on the balloon comes as NIN_BALLOONUSERCLICK. The window shows the
// icon's menu itself (TrackPopupMenu on WM_RBUTTONUP), as on the original.
// Without a notification area (no tray on the desktop, the offscreen platform)
// every call answers FALSE and is logged; icons go with their window.
#include "GdiTypes.h"
#include "WinMessages.h"

constexpr DWORD NIM_ADD = 0x00000000;
constexpr DWORD NIM_MODIFY = 0x00000001;
constexpr DWORD NIM_DELETE = 0x00000002;
constexpr UINT NIF_MESSAGE = 0x00000001;
constexpr UINT NIF_ICON = 0x00000002;
constexpr UINT NIF_TIP = 0x00000004;
constexpr UINT NIF_STATE = 0x00000008;
constexpr UINT NIF_INFO = 0x00000010;
constexpr DWORD NIIF_NONE = 0x00000000;
constexpr DWORD NIIF_INFO = 0x00000001;
constexpr DWORD NIIF_WARNING = 0x00000002;
constexpr DWORD NIIF_ERROR = 0x00000003;
constexpr DWORD NIS_HIDDEN = 0x00000001;
constexpr UINT NIN_BALLOONSHOW = WM_USER + 2;
constexpr UINT NIN_BALLOONUSERCLICK = WM_USER + 5;

// Texts are GBK; the tooltip is cut at 127 bytes, the balloon at 255 and its
// title at 63, never inside a character.
struct NOTIFYICONDATA {
    DWORD cbSize = sizeof(NOTIFYICONDATA);
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = nullptr;
    char szTip[128] = {};
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    char szInfo[256] = {};
    UINT uTimeout = 10000;  // ms the balloon shows
    char szInfoTitle[64] = {};
    DWORD dwInfoFlags = NIIF_NONE;
};
using PNOTIFYICONDATA = NOTIFYICONDATA*;

BOOL Shell_NotifyIcon(DWORD dwMessage, PNOTIFYICONDATA lpData);
// Whether the desktop has a notification area now.
BOOL IsNotifyAreaAvailable();
