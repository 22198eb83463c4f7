// mapgen: writes a synthetic city map for trying Korbex by hand.
//   mapgen <output Map.bin> [grid] [seed] [short]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CityGenerator.h"
#include "MapWriter.h"
#include "Paths.h"

// Exits with 2 when the path is missing, 1 when the map can't be written and 0 after printing the
// totals. Omitted arguments leave the defaults of CityOptions.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mapgen <Map.bin> [grid] [seed] [short]\n");
        return 2;
    }
    mapgen::CityOptions options;
    // atoi gives 0 for text that is no number, so "abc", like 1 or -5, ends up as 2.
    if (argc > 2) options.grid = std::max(2, std::atoi(argv[2]));
    if (argc > 3) options.seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    if (argc > 4 && std::string(argv[4]) == "short") options.nameMode = 0;
    mapgen::City city = mapgen::GenerateCity(options);
    if (!mapgen::WriteMapFile(city.content, argv[1])) {
        std::fprintf(stderr, "mapgen: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu crossings, %zu links, %zu regions\n", argv[1], city.crossings.size(), city.links.size(),
                city.content.regions.size());
    return 0;
}
