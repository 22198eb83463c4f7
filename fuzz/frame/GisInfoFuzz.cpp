// The user's geographic-information file: any text read as the worker reads it, then
// what the trees and the map views take from it.
#include "GisInfoData.h"
#include "GisLayerData.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto gis = std::make_shared<CGisInfoData>();
    if (!gis->Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    gis->ClassElements();
    for (const char* type : {"1", "2", "3"}) gis->NameOf(type, "L1");
    CGisLayerData layers;
    gis->FillLayers(layers);
    return 0;
}
