#pragma once
// The first page of a view nobody sees yet ("最新消息" opened behind "多车监控", the
// big-screen bar's page while its bar is hidden): asked for once the map page in
// front of the main frame's window tabs has reported ready, or once the holder's own
// window is seen, or after the limit (10 s), so that the page the user sees does not
// share the engine's first moments with one nobody sees.
#include "Wnd.h"

#include <functional>

class CHeldPage {
public:
    static constexpr DWORD kMaxMs = 10000;

    // Holds the page on a timer of `owner`, whose OnTimer hands its timers to
    // OnTimer here; looked at from the next turn of the loop on, so that a window
    // opened after the owner in the same step is in front by then. `seen` tells
    // whether the owner's window is in front or shown; `load` asks for the page.
    void Hold(CWnd* owner, std::function<BOOL()> seen, std::function<void()> load);
    // TRUE when nIDEvent was the held page's timer.
    BOOL OnTimer(UINT_PTR nIDEvent);
    // Asks for the page now, when it is still held.
    void Release();
    BOOL IsHeld() const { return m_bHeld; }

    // The limit for the tests; kMaxMs otherwise.
    static void SetMaxMs(DWORD ms);

private:
    // A map page in the active window of the main frame's window tabs that has not
    // reported ready, or no window there yet (the start-up opens its windows after
    // the frame's hidden ones are made).
    static BOOL MapPageLoadingInFront();

    CWnd* m_pOwner = nullptr;
    std::function<BOOL()> m_seen;
    std::function<void()> m_load;
    BOOL m_bHeld = FALSE;
    DWORD m_dwHeldSince = 0;
};
