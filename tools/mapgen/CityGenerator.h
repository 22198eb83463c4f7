#pragma once
// A plausible synthetic city for the vector map: a street grid with named roads of
// every class (one-way streets, two-way streets and barred links among them),
// regions at six levels with their neighbours, route cells, signs of every category
// in one sign block per county, administrative names, bus lines in the sign blocks
// and in the bus-line segment. Deterministic for a given seed.
#include <string>
#include <vector>

#include "MapWriter.h"

namespace mapgen {

struct CityOptions {
    int grid = 40;             // crossings per side
    int spacing = 1000;        // map units between crossings (about 300 m)
    int nameMode = 1;          // 0 short names, 1 long names
    unsigned seed = 1;
    int segmentCount = 11;
    int signsPerCategory = 4;  // per county
    int dropPercent = 5;       // grid links left out
    int bend = 150;            // most a link's middle strays from the straight line; 0 gives equal blocks
};

// A road link between two crossings as the generator made it.
struct CityLink {
    int a = 0, b = 0;                  // crossing indexes
    std::uint8_t letter = 'A';
    std::uint16_t number = 0;
    std::string name;
    int routeClass = 1;                // 0 to 6
    bool oneWay = false;               // only from a to b
    bool barred = false;               // never usable
    bool farSideStores = false;        // two-way, usable through the far crossing's 'D' slot
    std::uint32_t cost = 0;
    std::vector<Pt> geometry;
};

struct City {
    MapContent content;
    std::vector<Pt> crossings;
    std::vector<CityLink> links;
    Pt origin;
    int extent = 0;  // map units covered by the grid on each side
    std::vector<std::string> countyKeys;
    std::string level2Key;  // the level-2 region: its route cell holds every crossing
};

City GenerateCity(const CityOptions& options);

}  // namespace mapgen
