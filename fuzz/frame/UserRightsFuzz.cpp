// The right names of the login reply (one a line), as the frame reads them.
#include "UserRights.h"

#include "FuzzFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UserRights rights;
    rights.Parse(FuzzLines({reinterpret_cast<const char*>(data), size}));
    return 0;
}
