/*
 * Gives the tile cache the fixed photo rectangle and folder, and flips its effect setting between
 * 0 and 1.
 */
#include "PhotoTiles.h"

#include "LocalTileCache.h"
#include "Paths.h"

void CPhotoTiles::Start(CLocalTileCache& cache, const std::string& programFolder) {
    cache.StartLoad(paths::Join(programFolder, kFolder), 1, kLeft, kLeft + kWidth, kTop, kTop + kHeight, nullptr);
}

void CPhotoTiles::ToggleEffect(CLocalTileCache& cache) { cache.SetEffect(1 - cache.GetEffect()); }
