#pragma once
// Semi-transparent top-level windows (WS_EX_LAYERED with LWA_ALPHA): the whole
// window is shown with a constant alpha, 0 clear to 255 opaque. That needs a
// window system that blends windows (a compositing manager on X11, Wayland);
// where there is none (plain X servers, the offscreen platform) the calls
// answer FALSE and the window stays opaque. LWA_COLORKEY is not offered.
#include "GdiTypes.h"
#include "WinMessages.h"

BOOL IsLayeringSupported();
// FALSE when the window is gone, is not top-level, lacks WS_EX_LAYERED, asks
// for a colour key, or the window system cannot blend it.
BOOL SetLayeredWindowAttributes(HWND hWnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
BOOL GetLayeredWindowAttributes(HWND hWnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags);
