#pragma once
// The procedure the map views put on their page's document window (the map window).
// After the page painted, the view's overlay is copied over it where the browser is
// older than version 9 (newer ones show the overlay window themselves). The mouse
// reaches the view first: the page sees moves only while the left button is down, so
// a drag still pans the map, and the view redraws its overlay when the button comes
// up. Double clicks, right clicks and hovers go to the view alone.
#include "Wnd.h"

class CMapPageHook {
public:
    // Where a view's map window departs from the geographic-information window's.
    enum Rule : unsigned {
        kPlain = 0,
        kKeepCursor = 1u << 0,           // the page never sets the cursor
        kNoOverlayWhileDragging = 1u << 1,  // the page paints alone while the button is down
        kKnownWindowsOnly = 1u << 2,     // a message of a window without its object is dropped
    };

    // Replaces the procedure of mapWnd, once per window; *pressed is the view's flag
    // of the left button, 1 from its press to its release.
    void Hook(HWND mapWnd, BYTE* pressed, unsigned rules = kPlain);
    // Gives the map window its own procedure back while the window is still there.
    void Unhook();
    bool IsHooked() const { return m_pfnOld != nullptr; }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    WNDPROC m_pfnOld = nullptr;
    BYTE* m_pPressed = nullptr;
    unsigned m_rules = kPlain;
};
