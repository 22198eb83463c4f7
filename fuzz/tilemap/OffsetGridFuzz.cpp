// The offset grid file: its cells are data from outside the suite. The input is
// repeated to the file's size, and positions all over both grids are corrected.
// The bytes are handed over in memory: reading the file itself is no parsing.
#include "OffsetGrid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static std::string bytes(COffsetGrid::kFileSize, '\0');
    // The input once, then doubled until the file is full.
    std::size_t filled = std::min(size, bytes.size());
    std::memcpy(bytes.data(), data, filled);
    while (filled < bytes.size()) {
        const std::size_t n = std::min(filled, bytes.size() - filled);
        std::memcpy(bytes.data() + filled, bytes.data(), n);
        filled += n;
    }
    COffsetGrid grid;
    if (!grid.LoadBytes(bytes)) std::abort();  // bytes of the right size always load
    // Points inside, on the edges of and outside the grids.
    double points[] = {114.3, 30.5, 73.0, 3.0, 135.1, 53.6, 0.0, 0.0, -180.0, -90.0, 180.0, 90.0, 116.4, 39.9};
    const int count = static_cast<int>(sizeof points / sizeof points[0] / 2);
    grid.ApplyOffset(1, points, points, count);
    grid.ApplyOffset(-1, points, points, count);
    for (double v : points)
        if (std::isnan(v)) std::abort();
    return 0;
}
