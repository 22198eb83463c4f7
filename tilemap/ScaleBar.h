#pragma once
// The arithmetic of the double scale bar at the lower left of the map: metric
// above, imperial below, each bar between 61 and 199 pixels where a round value
// allows.
#include "MapView.h"

#include <string>

class CScaleBar {
public:
    struct Bars {
        int metricPixels = 0;
        int metres = 0;
        std::string metricLabel;
        int imperialPixels = 0;
        std::string imperialLabel;
    };
    // The metres 256 view pixels cover along the centre's parallel.
    static LONG Distance256(const CMapView& view);
    static Bars Compute(LONG d256);
};
