#pragma once
// The presenter over the window layer: pictures go to the caller's window through
// the layer's picture hand-over (drawn by the renderer into the buffer the window
// lends, or copied, on the decode thread; shown from the UI side), text is drawn by
// the layer's fonts on a memory DC.
//
// The window layer keeps its surfaces in 32-bit RGB and has no YUV surfaces: it
// never converts YUY2 itself, so the first renderer always steps aside for the
// second, as on a display driver without FOURCC blits.
#include "Sync.h"
#include "VideoPresenter.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

class CFont;

class CWindowVideoPresenter : public CVideoPresenter {
public:
    CWindowVideoPresenter();
    ~CWindowVideoPresenter() override;

    bool GetClientSize(void* window, int& width, int& height) override;
    bool IsWindowVisible(void* window) override;
    bool CanShowYuy2(void* window) override;
    int DisplayFormat() override;
    bool Present(void* window, const CVideoSurface& picture) override;
    bool BorrowPicture(void* window, int width, int height, CVideoSurface& surface) override;
    bool PresentBorrowed(void* window, CVideoSurface& surface) override;
    bool PresentDrawn(void* window, int width, int height, std::function<void(CVideoSurface&)> draw) override;
    bool DrawText(CVideoSurface& surface, int x, int y, const std::string& text,
                  const VideoTextStyle& style) override;

    // The process's presenter over the window layer, installed unless another one
    // is; it lives until the process ends.
    static void InstallForProcess();

private:
    const void* FontFor(const VideoTextStyle& style);

    CCriticalSection m_fontLock;  // m_fonts
    std::map<std::pair<std::string, int>, std::unique_ptr<CFont>> m_fonts;
};
