// The offset grid file: its cells are data from outside the suite. The input is
// repeated to the file's size, and positions all over both grids are corrected.
#include "OffsetGrid.h"

#include "core/FuzzTemp.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzTemp temp;
    if (size == 0) return 0;
    std::string bytes(COffsetGrid::kFileSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(data[i % size]);
    const std::string file = temp.Path("grid.dat");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    COffsetGrid grid;
    if (!grid.LoadFile(file)) std::abort();  // a file of the right size always loads
    // Points inside, on the edges of and outside the grids.
    double points[] = {114.3, 30.5, 73.0, 3.0, 135.1, 53.6, 0.0, 0.0, -180.0, -90.0, 180.0, 90.0, 116.4, 39.9};
    const int count = static_cast<int>(sizeof points / sizeof points[0] / 2);
    grid.ApplyOffset(1, points, points, count);
    grid.ApplyOffset(-1, points, points, count);
    for (double v : points)
        if (std::isnan(v)) std::abort();
    return 0;
}
