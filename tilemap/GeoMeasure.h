#pragma once
// The one distance measurement: a polyline whose points carry running distances
// from its first point, labelled "%d米" below 1000 metres, else "%0.2f公里".
#include "GeoObject.h"

class CGeoMeasure : public CGeoObject {
public:
    CGeoMeasure() : CGeoObject(kMeasure) {}

    // Recomputes every point's distance and label (the drawing does this first).
    void UpdateDistances();
    static std::string DistanceLabel(LONG metres);
};
