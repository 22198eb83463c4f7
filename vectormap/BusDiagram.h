#pragma once
// The line diagram's geometry: one band of the drawing area per shown line, an arch
// of 1000 points per direction, the stop marks along it and where a bus between two
// stops stands on it. Plain arithmetic, apart from the drawing.
#include <vector>

#include "MapRecords.h"

namespace BusDiagram {

struct Geometry {
    int width = 0, height = 0;  // drawing area
    int band = 0;               // 0 for the first shown line
};

// The 1000 points of a direction's arch in band g.band.
std::vector<MapXY> Arch(const Geometry& g, bool up);

// A stop mark: the point of the course it shows and its arch point (-1 when the walk
// runs off the arch).
struct Mark {
    std::size_t point = 0;
    int arch = -1;
};
// The marks of one direction's stops, from the last stop of the course backwards.
// A direction without stops to count gets none (the step would divide by zero).
std::vector<Mark> StopMarks(const std::vector<CBusStation>& points, bool up);

// The arch point of a bus: stationIndex counted from the end of the stop list, the
// next stop the one before it; distToNext -1 stands at the stop. FALSE when it has no
// place (index out of range, no next stop, stops at one spot, off the arch).
bool PlaceBus(const std::vector<CBusStation>& stops, bool up, int stationIndex, int distToNext, int* point);

}  // namespace BusDiagram
