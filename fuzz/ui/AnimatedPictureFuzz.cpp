// Pictures shown by the animated picture control come from files and servers:
// any bytes as a GIF (its own frame reader) or a still picture.
#include "AnimatedPicture.h"

#include "UiFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CWnd& parent = FuzzParentWindow();
    CAnimatedPicture picture;
    picture.Create("", WS_CHILD, CRect(0, 0, 64, 64), &parent, 100);
    if (picture.LoadFromMemory(data, size) || picture.IsGif()) {
        picture.Play();
        // Every frame once, and round again to the first.
        for (int i = 0; i <= picture.GetFrameCount() && i < 64; ++i) picture.StepFrame();
        const CSize s = picture.GetImageSize();
        picture.GetBufferPixel(s.cx / 2, s.cy / 2);
        picture.Stop();
    }
    picture.DestroyWindow();
    return 0;
}
