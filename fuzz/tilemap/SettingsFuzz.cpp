// "TileMap.ini": the picture-map engine's hosts, folders and addresses.
#include "TileMapSettings.h"

#include "FuzzFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CTileMapSettings::Load(WriteFuzzFile("TileMap.ini", {reinterpret_cast<const char*>(data), size}));
    return 0;
}
