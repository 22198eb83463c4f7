// Any bytes as a place-search reply.
#include "PlaceLookup.h"

#include <cstdint>
#include <string_view>

// Composes place text twice, from the element ResponseElement picks out and from the raw reply, so
// neither path shields the other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    CPlaceLookup::ComposePlaceText(CPlaceLookup::ResponseElement(reply));
    CPlaceLookup::ComposePlaceText(reply);
    return 0;
}
