/*
 * Puts off a page load by polling: Hold keeps the two callbacks and starts a 50 ms timer on the
 * owner, OnTimer tests the conditions at each tick, and Release stops the timer and runs the load
 * at most once per Hold.
 */
#include "HeldPage.h"

#include "WebGisView.h"

#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "Sync.h"
#include "WinApp.h"

#include <atomic>

namespace {
constexpr UINT_PTR kHeldPageTimer = 0x4E57;
constexpr UINT kHeldPageLookMs = 50;
std::atomic<DWORD> g_maxMs {CHeldPage::kMaxMs};
}  // namespace

void CHeldPage::SetMaxMs(DWORD ms) { g_maxMs = ms; }

void CHeldPage::Hold(CWnd* owner, std::function<BOOL()> seen, std::function<void()> load) {
    m_pOwner = owner;
    m_seen = std::move(seen);
    m_load = std::move(load);
    m_bHeld = TRUE;
    m_dwHeldSince = GetTickCount();
    m_pOwner->SetTimer(kHeldPageTimer, kHeldPageLookMs);
}

BOOL CHeldPage::MapPageLoadingInFront() {
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (main == nullptr) return FALSE;
    CMDIChildWnd* active = main->MDIGetActive();
    if (active == nullptr) return TRUE;
    auto* map = dynamic_cast<CWebGisView*>(active->GetActiveView());
    return map != nullptr && !map->IsPageReady();
}

BOOL CHeldPage::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kHeldPageTimer || m_pOwner == nullptr) return FALSE;
    // The unsigned difference survives a wrap of the tick count: held at 0xFFFFFF00 and looked at
    // 0x100 gives 0x200, 512 ms.
    if (m_bHeld && !m_seen() && MapPageLoadingInFront() && GetTickCount() - m_dwHeldSince < g_maxMs) return TRUE;
    Release();
    return TRUE;
}

void CHeldPage::Release() {
    if (m_pOwner != nullptr && m_pOwner->GetSafeHwnd()) m_pOwner->KillTimer(kHeldPageTimer);
    if (!m_bHeld) return;
    // Cleared before the call, so that a Release reached from inside m_load returns above.
    m_bHeld = FALSE;
    m_load();
}
