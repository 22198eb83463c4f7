// A tile's cache file (the GIF with its tail of last-modified text and time), as
// it is found on disk: cut short, grown, or written by something else.
#include "GifDecoder.h"
#include "MapTile.h"

#include "core/FuzzTemp.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzTemp temp;
    static std::vector<BYTE> buffer(CGifDecoder::kTileCapacity);
    CMapTile tile(6, 3, 4, temp.Path(""));
    std::filesystem::create_directories(std::filesystem::path(tile.CachePath()).parent_path());
    std::ofstream(tile.CachePath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    tile.LoadFromCache(buffer.data(), static_cast<int>(buffer.size()));
    tile.LastModified();
    return 0;
}
