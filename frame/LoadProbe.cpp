#include "LoadProbe.h"

#include "GbkText.h"
#include "MainFrame.h"
#include "Process.h"
#include "WebGisView.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr UINT_PTR kTickTimer = 1;
// Posted by the platform once the frame has first been painted.
constexpr UINT kPaintedMessage = WM_APP + 1;
constexpr UINT kTickMs = 10;
constexpr int kLongestTickMs = 1000;
constexpr auto kLineEvery = std::chrono::milliseconds(500);

long long Micros(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

}  // namespace

CLoadProbe* CLoadProbe::CreateFromEnvironment(CMainFrame* frame) {
    const char* file = std::getenv("ORVEK_PROBE");
    if (!file || !*file || !frame) return nullptr;
    const char* views = std::getenv("ORVEK_PROBE_VIEWS");
    const char* tick = std::getenv("ORVEK_PROBE_TICK_MS");
    int tickMs = tick ? std::atoi(tick) : 0;
    if (tickMs < static_cast<int>(kTickMs) || tickMs > kLongestTickMs) tickMs = kTickMs;
    auto* probe = new CLoadProbe(frame, file, views, static_cast<UINT>(tickMs));
    if (!probe->Create(nullptr, "probe", WS_CHILD, RECT {0, 0, 0, 0}, frame, 0)) {
        delete probe;
        return nullptr;
    }
    probe->SetTimer(kTickTimer, probe->m_tickMs);
    // Installed after the frame's own watch for its first paint, so it is told first:
    // what the frame does after that paint comes after this line.
    probe->PostMessageAfterPaint(kPaintedMessage);
    return probe;
}

CLoadProbe::CLoadProbe(CMainFrame* frame, std::string file, const char* views, UINT tickMs)
    : m_frame(frame), m_file(std::move(file)), m_views(views ? views : ""), m_tickMs(tickMs), m_start(Clock::now()),
      m_lastTick(m_start), m_lastLine(m_start) {
    // Without a list of windows to open, the windows of the start stay.
    m_opened = views == nullptr;
    WriteLine("start");
}

void CLoadProbe::PostNcDestroy() { delete this; }

LRESULT CLoadProbe::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTickTimer) {
        Tick();
        return 0;
    }
    if (message == kPaintedMessage) {
        // The first turn of the loop after the frame's first paint: what the user
        // sees stands drawn.
        if (const char* launched = std::getenv("ORVEK_PROBE_LAUNCHED")) {
            const long long nowNs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
            WriteLine(StrFormat("painted launch_us=%lld rss=%lld", (nowNs - std::atoll(launched)) / 1000,
                                process::GetOwnUsage().residentBytes));
        }
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CLoadProbe::Tick() {
    const Clock::time_point now = Clock::now();
    if (!m_shownSaid) {
        // The first turn of the loop after the frame was made: the logged-in window
        // stands. The start benchmark gives the time it launched the program at, on
        // the same steady clock.
        m_shownSaid = true;
        if (const char* launched = std::getenv("ORVEK_PROBE_LAUNCHED")) {
            const long long launchedNs = std::atoll(launched);
            const long long nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
            WriteLine(StrFormat("shown launch_us=%lld rss=%lld", (nowNs - launchedNs) / 1000,
                                process::GetOwnUsage().residentBytes));
        }
    }
    if (!m_pageSaid) {
        auto* page = dynamic_cast<CWebGisView*>(m_frame->FindView("多车监控"));
        if (page && page->IsPageReady()) {
            m_pageSaid = true;
            if (const char* launched = std::getenv("ORVEK_PROBE_LAUNCHED")) {
                const long long nowNs =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
                WriteLine(StrFormat("page launch_us=%lld rss=%lld", (nowNs - std::atoll(launched)) / 1000,
                                    process::GetOwnUsage().residentBytes));
            }
        }
    }
    const long long gap = Micros(now - m_lastTick) - m_tickMs * 1000LL;
    if (gap > m_maxGapUs) m_maxGapUs = gap;
    m_lastTick = now;
    if (now - m_lastLine < kLineEvery) return;
    m_lastLine = now;
    CSocketManager& link = m_frame->m_SocketManager;
    const process::OwnUsage usage = process::GetOwnUsage();
    WriteLine(StrFormat("t_ms=%lld records=%lld cars=%zu cpu_us=%lld rss=%lld windows=%d stall_us=%lld wake_ups=%lld merged=%lld",
                        Micros(now - m_start) / 1000, link.GetFrameCount(), link.GetCarCount(),
                        usage.cpuMicroseconds, usage.residentBytes, m_frame->GetViewRegistry().GetCount(),
                        m_maxGapUs, link.GetUiQueue().GetWakeUps(), link.GetUiQueue().GetMerged()));
    m_maxGapUs = 0;
    // The frame's start-up timer opens windows of its own at 100 ms; the list is in
    // once the record after it (0x14) has come.
    if (!m_opened && g_bCarListReady && link.GetCarCount() > 0 && now - m_start > std::chrono::seconds(1)) {
        m_opened = true;
        OpenViews();
    }
    std::error_code ec;
    if (!m_stopping && std::filesystem::exists(m_file + ".stop", ec)) {
        m_stopping = true;
        WriteLine("stop");
        m_frame->PostMessage(WM_CLOSE);
    }
}

void CLoadProbe::OpenViews() {
    m_frame->SendMessage(WM_COMMAND, ID_CLOSE_ALL_WINDOWS, 0);
    std::size_t from = 0;
    while (from <= m_views.size()) {
        std::size_t bar = m_views.find('|', from);
        if (bar == std::string::npos) bar = m_views.size();
        const std::string item = m_views.substr(from, bar - from);
        from = bar + 1;
        if (item.empty()) continue;
        if (item[0] != '@') {
            m_frame->OpenView(item, FALSE);
            continue;
        }
        std::vector<std::string> plates;
        {
            CSocketManager& link = m_frame->m_SocketManager;
            CCarTableLock lock(link);
            const int wanted = std::atoi(item.c_str() + 1);
            for (const auto& entry : link.m_mapPlateToId) {
                if (static_cast<int>(plates.size()) >= wanted) break;
                plates.push_back(entry.first);
            }
        }
        for (const std::string& plate : plates) m_frame->OpenView(plate, TRUE);
    }
    WriteLine(StrFormat("opened %d", m_frame->GetViewRegistry().GetCount()));
}

void CLoadProbe::WriteLine(const std::string& line) {
    std::ofstream out(m_file, std::ios::app);
    out << line << '\n';
}
