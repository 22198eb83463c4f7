// The area fence files "PointInfo/<area>.txt" of the multi-vehicle filter: read into
// a polygon, which the multi-vehicle map then tests vehicles against.
#include "MultiCarFilterBar.h"
#include "ShowMapView.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto polygon = CMultiCarFilterBar::ParsePolygon(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<double> points;
    for (const auto& p : polygon.points) {
        points.push_back(p.lng);
        points.push_back(p.lat);
    }
    for (const auto& [x, y] : {std::pair{121.47, 31.23}, std::pair{0.0, 0.0}, std::pair{-180.0, 90.0}})
        CShowMapView::IsPointInPolygon(x, y, points.data(), polygon.count);
    return 0;
}
