// Any bytes as a GIF: the tile decoder with the tile's capacity and with a large
// one, every image number up to 3, and the completeness check.
#include "GifDecoder.h"
#include "MapTile.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<BYTE> small(CGifDecoder::kTileCapacity), large(1 << 20);
    auto decoder = std::make_unique<CGifDecoder>();
    for (int image = 1; image <= 3; ++image) {
        decoder->Decode(data, size, small.data(), small.size(), image);
        decoder->Decode(data, size, large.data(), large.size(), image);
    }
    CMapTile::IsCompleteGif(data, size);
    return 0;
}
