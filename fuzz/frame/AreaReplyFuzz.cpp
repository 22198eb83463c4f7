// The platform's reply to an area download: any body, read into circles and outlines.
#include "AreaData.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CAreaData areas;
    areas.ParseReply(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
