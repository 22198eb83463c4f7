#pragma once
// The pictures the stand-in tile host serves: 256 x 256 GIF tiles that show their
// own level and tile numbers, encoded with giflib, and a JPEG picture for the
// host that answers in the wrong format.
#include <string>

class CTilePicture {
public:
    // A GIF89a (or GIF87a) file of a 256 x 256 tile with "zoom/x/y" written on it,
    // a frame along its edges and a background colour that changes with the level.
    static std::string MakeGif(int zoom, int x, int y, bool gif89 = true);
    // A GIF89a file of the demo city's 256 x 256 tile (zoom, x, y) of the square-tile
    // web map.
    static std::string MakeDemoGif(int zoom, int x, int y);
    // Pandrel's photo: a picture of the demo city as seen from above whose top-left
    // corner is the picture-map control's world pixel (left, top) at its finest level
    // and which is (width, height) pixels there, cut into 256 x 256 tiles per level
    // (0 finest, 6 coarsest). The tile (column, row) of a level, plain or with the
    // parks outlined and the main crossings ringed ("effect"); empty when it cannot
    // be encoded.
    static std::string MakePhotoGif(int zoom, int column, int row, long left, long top, bool effect);
    // Writes every tile of such a photo under folder: "normal/map<z>_<c>_<r>.gif" for
    // the levels 0 to 6 and "effect/map<z>_effect_<c>_<r>.gif" for 0 to 3. Returns the
    // number of files written, -1 when one could not be.
    static int WritePhoto(const std::string& folder, long left, long top, long width, long height);
    // The region of Pandrel's photo.
    static constexpr long kPhotoLeft = 28097936, kPhotoTop = 13712512, kPhotoWidth = 6752, kPhotoHeight = 5008;
    // A 256 x 256 baseline JPEG file.
    static std::string MakeJpeg();
};
