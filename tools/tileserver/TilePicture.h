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
    // A 256 x 256 baseline JPEG file.
    static std::string MakeJpeg();
};
