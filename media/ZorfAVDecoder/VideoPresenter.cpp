#include "VideoPresenter.h"

#include <atomic>

namespace {
std::atomic<CVideoPresenter*> g_presenter{nullptr};
}

void CVideoPresenter::Install(CVideoPresenter* presenter) { g_presenter = presenter; }

CVideoPresenter* CVideoPresenter::Current() { return g_presenter; }

bool CVideoPresenter::InstallIfNone(CVideoPresenter* presenter) {
    CVideoPresenter* none = nullptr;
    return g_presenter.compare_exchange_strong(none, presenter);
}
