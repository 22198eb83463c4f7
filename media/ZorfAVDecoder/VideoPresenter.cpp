#include "VideoPresenter.h"

#include <atomic>

namespace {
std::atomic<CVideoPresenter*> g_presenter{nullptr};
}

void CVideoPresenter::Install(CVideoPresenter* presenter) { g_presenter = presenter; }

CVideoPresenter* CVideoPresenter::Current() { return g_presenter; }
