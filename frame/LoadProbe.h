#pragma once
// A measuring hook for the load benchmark (bench/frame/OrvekLoadBench.cpp), dormant
// unless the environment names a file in ORVEK_PROBE. Then a hidden window of the
// frame ticks every 10 ms on the interface thread and, every half second, appends to
// that file one line of what Orvek has done since it started: records taken in,
// vehicles in the table, processor time, resident memory, open windows, and the
// longest gap between two ticks in that half second beyond the 10 ms (the interface
// thread's longest stall). Once the vehicle list is in, it closes every window and
// opens those named in ORVEK_PROBE_VIEWS ("title|title|...", "@N" for the windows of
// the first N vehicles) as the view commands do, and writes "opened <count>"; without
// ORVEK_PROBE_VIEWS the windows the start opened stay as they are. A file
// "<probe file>.stop" closes the frame as its close box would. With ORVEK_PROBE_LAUNCHED
// (the steady clock's nanoseconds when the program was launched) the first tick
// writes "shown launch_us=<since then> rss=<bytes>", and the first turn of the loop
// after the frame's first paint "painted launch_us=... rss=..." (the frame made,
// shown and its visible parts drawn; the first tick may come before that paint, as
// the X server's answer to the showing may come later). ORVEK_PROBE_TICK_MS (10 to 1000)
// ticks at another pace: an idle Orvek is measured with ticks far apart, where 100 a
// second would be a good part of what is measured; the stall is then the gap beyond it.
// When the "多车监控" window's map page first reports itself ready, a tick writes
// "page launch_us=<since the launch> rss=<bytes>" (the page benchmark's first drawing).
#include "Wnd.h"

#include <chrono>
#include <string>

class CMainFrame;

class CLoadProbe : public CWnd {
public:
    // Made as a hidden child of the frame when ORVEK_PROBE is set, else null. The
    // window deletes itself when it goes with the frame.
    static CLoadProbe* CreateFromEnvironment(CMainFrame* frame);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    CLoadProbe(CMainFrame* frame, std::string file, const char* views, UINT tickMs);
    void Tick();
    void WriteLine(const std::string& line);
    void OpenViews();

    using Clock = std::chrono::steady_clock;
    CMainFrame* m_frame;
    std::string m_file;
    std::string m_views;
    UINT m_tickMs;
    Clock::time_point m_start;
    Clock::time_point m_lastTick;
    Clock::time_point m_lastLine;
    long long m_maxGapUs = 0;
    bool m_opened = false;
    bool m_shownSaid = false;
    bool m_pageSaid = false;
    bool m_stopping = false;
};
