// A device stream's pictures: the frames the splitter lets go of, decoded as the
// video part decodes them, and every picture converted to both display forms.
#include "H264Decoder.h"
#include "StreamSplitter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 262144) return 0;
    CStreamSplitter splitter;
    // The stream twice: the second copy's first frame lets the first copy's last go.
    splitter.Input(data, size);
    splitter.Input(data, size);
    // The decoder is made at the first video frame: most inputs have none, and
    // making one costs more than all the rest.
    CH264Decoder decoder;
    int pictures = 0;
    while (auto frame = splitter.TakeFirst()) {
        const bool video = CStreamSplitter::MarkerAt(frame->data.data()) == CStreamSplitter::Marker::Video;
        if (video && !decoder.IsCreated() && !decoder.Create()) std::abort();
        const StreamFrame* following = splitter.First();
        const CH264Decoder::Next next =
            CH264Decoder::NextOf(following ? following->data.data() : nullptr, following ? following->length : 0);
        if (video ? decoder.DecodeAU(frame->data.data(), static_cast<int>(frame->length), next)
                  : next == CH264Decoder::Next::Ends && decoder.EndPicture()) {
            if (decoder.PictureWidth() <= 0 || decoder.PictureHeight() <= 0) std::abort();
            const BYTE *y, *u, *v;
            int yStride = 0, uvStride = 0;
            if (decoder.KeepPlanar(y, u, v, yStride, uvStride)) {
                // The last sample of each plane (4:2:0, odd sizes rounded up) is there
                // to be read, as the drawing reads it.
                const int w = decoder.PictureWidth(), h = decoder.PictureHeight();
                const std::size_t cw = static_cast<std::size_t>(w + 1) / 2, ch = static_cast<std::size_t>(h + 1) / 2;
                volatile BYTE last = y[static_cast<std::size_t>(h - 1) * yStride + w - 1];
                last = u[(ch - 1) * uvStride + cw - 1];
                last = v[(ch - 1) * uvStride + cw - 1];
                (void)last;
            }
            decoder.PlanarToPacked();
            decoder.ToPacked();
            decoder.WithPacked([](const BYTE* yuy2, int width, int height) {
                // The last byte of the picture is there to be read.
                volatile BYTE last = yuy2[static_cast<std::size_t>(width) * 2 * height - 1];
                (void)last;
            });
            if (++pictures > 16) {
                splitter.Recycle(std::move(frame));
                break;
            }
        }
        splitter.Recycle(std::move(frame));
    }
    return 0;
}
