/*
 * Keeps the process's presenter in an atomic pointer and gives the optional ways of showing a
 * picture defaults that decline.
 */
#include "VideoPresenter.h"

#include "VideoSurface.h"

#include <atomic>

namespace {
std::atomic<CVideoPresenter*> g_presenter{nullptr};
}

bool CVideoPresenter::BorrowPicture(void*, int, int, CVideoSurface&) { return false; }

bool CVideoPresenter::PresentBorrowed(void*, CVideoSurface& surface) {
    surface.Release();
    return false;
}

bool CVideoPresenter::PresentDrawn(void*, int, int, std::function<void(CVideoSurface&)>) { return false; }

void CVideoPresenter::Install(CVideoPresenter* presenter) { g_presenter = presenter; }

CVideoPresenter* CVideoPresenter::Current() { return g_presenter; }

bool CVideoPresenter::InstallIfNone(CVideoPresenter* presenter) {
    // The exchange succeeds only while the pointer is still null, so of two threads installing at
    // once just one wins.
    CVideoPresenter* none = nullptr;
    return g_presenter.compare_exchange_strong(none, presenter);
}
