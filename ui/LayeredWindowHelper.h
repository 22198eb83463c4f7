#pragma once
// Makes a window translucent. Whether that shows depends on the desktop (a
// compositing window manager); the calls report the layer's real result.
#include "Wnd.h"

class CLayeredWindowHelper {
public:
    CLayeredWindowHelper() = default;
    ~CLayeredWindowHelper() = default;

    void AddLayeredStyle(CWnd* pWnd);
    BOOL SetLayeredAttributes(CWnd* pWnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
    // percent: its low byte, capped at 100.
    BOOL SetTransparency(CWnd* pWnd, int percent);
    static BYTE AlphaForPercent(int percent);
};
