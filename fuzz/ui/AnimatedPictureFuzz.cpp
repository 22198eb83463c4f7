// Pictures shown by the animated picture control come from files and servers:
// any bytes as a GIF (its own frame reader) or a still picture.
#include "AnimatedPicture.h"

#include "UiFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One control for the whole run (each load starts by clearing the last one): a
    // window made per input leaves caches behind that read as a leak to check.
    static CAnimatedPicture& picture = []() -> CAnimatedPicture& {
        CWnd& parent = FuzzParentWindow();
        auto* p = new CAnimatedPicture;
        p->Create("", WS_CHILD, CRect(0, 0, 64, 64), &parent, 100);
        return *p;
    }();
    if (picture.LoadFromMemory(data, size) || picture.IsGif()) {
        picture.Play();
        // Every frame once, and round again to the first.
        for (int i = 0; i <= picture.GetFrameCount() && i < 64; ++i) picture.StepFrame();
        const CSize s = picture.GetImageSize();
        picture.GetBufferPixel(s.cx / 2, s.cy / 2);
        picture.Stop();
    }
    return 0;
}
