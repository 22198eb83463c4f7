#pragma once
// Pandrel's photo tiles over the picture map: the local tile cache set up with the
// photo's fixed region and the folder "sbgj_photo" beside the program, the effect
// pictures shown at first.
#include "WinTypes.h"

#include <string>

class CLocalTileCache;

class CPhotoTiles {
public:
    static constexpr LONG kLeft = 28097936, kTop = 13712512;
    static constexpr LONG kWidth = 6752, kHeight = 5008;
    static constexpr const char* kFolder = "sbgj_photo";

    // Starts the cache's loader with Pandrel's settings (no window is repainted).
    static void Start(CLocalTileCache& cache, const std::string& programFolder);
    // The command "显示标志物": effect pictures on or off.
    static void ToggleEffect(CLocalTileCache& cache);
    // Columns and rows of the photo at a zoom level.
    static int Columns(int zoom) { return int((kWidth >> zoom) / 256) + 1; }
    static int Rows(int zoom) { return int((kHeight >> zoom) / 256) + 1; }
};
