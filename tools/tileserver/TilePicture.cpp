/*
 * Draws 256 x 256 tiles as one palette index a pixel and encodes them in memory. The GIF makers
 * fill an index buffer and a colour table and hand both to EncodeGif, which returns an empty
 * string on failure. Photo tiles take two passes: PhotoKinds samples the demo city into ground
 * kinds, then PhotoGif turns those into shaded colours and marks, so the plain and the effect
 * picture can share one kinds buffer. City tiles are kept in a map owned by the caller, one map
 * per level. The JPEG maker uses libjpeg and shares only the tile side.
 */
#include "TilePicture.h"

#include "DemoCity.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace {

// 5 x 7 glyphs, one row a byte, the leftmost column in bit 4.
const unsigned char* Glyph(char c) {
    static const unsigned char digits[10][7] = {
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
    static const unsigned char slash[7] = {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10};
    static const unsigned char minus[7] = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
    // Other characters light no pixel but still take up their cell, since MakeGif places glyphs by
    // index.
    static const unsigned char blank[7] = {};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    if (c == '/') return slash;
    if (c == '-') return minus;
    return blank;
}

// Indices into the four colours MakeGif builds, so both must keep the same order.
enum : unsigned char { kBackground = 0, kFrame = 1, kText = 2, kShade = 3 };

// giflib's write callback: UserData is the string given to EGifOpen, and returning less than
// length would count as a write error.
int AppendToString(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), std::size_t(length));
    return length;
}

constexpr int kSide = 256;

// A 256 x 256 GIF of palette indices, rows top first; empty when it cannot be made.
std::string EncodeGif(const std::vector<unsigned char>& pixels, GifColorType* colours, int count, bool gif89 = true) {
    // A GIF colour table has a power of two entries, so count is rounded up and the spare entries
    // stay black: 115 colours give 7 bits and a table of 128.
    int bits = 1;
    while ((1 << bits) < count) ++bits;
    std::vector<GifColorType> table(std::size_t(1) << bits, GifColorType{0, 0, 0});
    std::copy(colours, colours + count, table.begin());
    ColorMapObject* map = GifMakeMapObject(int(table.size()), table.data());
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToString, &error);
    bool ok = gif && map;
    if (ok) {
        // The version must be chosen before EGifPutScreenDesc, which writes the signature.
        EGifSetGifVersion(gif, gif89);
        ok = EGifPutScreenDesc(gif, kSide, kSide, bits, 0, map) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
        for (int row = 0; ok && row < kSide; ++row)
            ok = EGifPutLine(gif, const_cast<GifByteType*>(pixels.data()) + row * kSide, kSide) == GIF_OK;
    }
    // Closing writes the trailer and releases the handle, so it is done after a failure too, and
    // its own failure voids the picture.
    if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (map) GifFreeMapObject(map);
    return ok ? out : std::string();
}

}  // namespace

std::string CTilePicture::MakeGif(int zoom, int x, int y, bool gif89) {
    std::vector<unsigned char> pixels(kSide * kSide, kBackground);
    for (int i = 0; i < kSide; ++i) {
        pixels[i] = pixels[(kSide - 1) * kSide + i] = kFrame;
        pixels[i * kSide] = pixels[i * kSide + kSide - 1] = kFrame;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d", zoom, x, y);
    const int length = int(std::strlen(text));
    // A character takes 6 columns, 5 of glyph and 1 of gap, and at least 8 pixels stay free on
    // both sides. "17/109757/53564" has 15 characters: 270 pixels at scale 3 exceed 240, so scale
    // 2 is used and the text starts at column 38. Even the longest text, 35 characters, takes only
    // 210 pixels at scale 1, so the writes below stay inside the tile.
    int scale = 3;
    while (scale > 1 && length * 6 * scale > kSide - 16) --scale;
    const int left = (kSide - length * 6 * scale) / 2;
    const int top = (kSide - 7 * scale) / 2;
    for (int i = 0; i < length; ++i) {
        const unsigned char* g = Glyph(text[i]);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (!(g[row] & (0x10 >> col))) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = left + (i * 6 + col) * scale + dx, py = top + row * scale + dy;
                        pixels[py * kSide + px] = kText;
                        // The shadow goes only where the background still shows, so it spares the
                        // frame and the text; a later glyph pixel may overwrite it.
                        if (px + 1 < kSide && py + 1 < kSide && pixels[(py + 1) * kSide + px + 1] == kBackground)
                            pixels[(py + 1) * kSide + px + 1] = kShade;
                    }
            }
    }

    // A pale background whose colour tells the levels apart at a glance.
    static const GifColorType backgrounds[16] = {
        {0xF2, 0xEF, 0xE6}, {0xE6, 0xF2, 0xE6}, {0xE6, 0xEC, 0xF7}, {0xF7, 0xE6, 0xEC},
        {0xF2, 0xF2, 0xDC}, {0xDC, 0xF2, 0xF2}, {0xEE, 0xE2, 0xF5}, {0xF5, 0xE8, 0xDC},
        {0xE0, 0xF0, 0xE8}, {0xE8, 0xE8, 0xF8}, {0xF8, 0xF0, 0xE0}, {0xE4, 0xEE, 0xF4},
        {0xF4, 0xE4, 0xE4}, {0xE4, 0xF4, 0xEC}, {0xEC, 0xEC, 0xEC}, {0xF8, 0xF8, 0xE8}};
    // The mask keeps any level inside the table: level 16 gets the colour of level 0 again.
    GifColorType colours[4] = {backgrounds[zoom & 15], {0x90, 0x90, 0x90}, {0x20, 0x20, 0x80}, {0xFF, 0xFF, 0xFF}};
    return EncodeGif(pixels, colours, 4, gif89);
}

std::string CTilePicture::MakeDemoGif(int zoom, int x, int y) {
    std::vector<unsigned char> pixels;
    CDemoCity::DrawTile(zoom, x, y, pixels);
    GifColorType colours[CDemoCity::kColourCount] = {};
    for (int i = 0; i < CDemoCity::kColourCount; ++i) {
        const unsigned int c = CDemoCity::kPalette[i];
        colours[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    return EncodeGif(pixels, colours, CDemoCity::kColourCount);
}

namespace {

// The photo's colours: sixteen shades of each kind of ground, then the marks.
constexpr int kShades = 16;
// The marks follow the shades: seven kinds use 0 to 111, then come 112, 113 and 114, 115 colours
// in all. The total must fit an unsigned char, which allows at most 15 kinds.
constexpr unsigned char kMarkRed = CDemoCity::kColourCount * kShades, kMarkOrange = kMarkRed + 1,
                        kMarkWhite = kMarkRed + 2, kPhotoColours = kMarkRed + 3;

// Depends on the coordinates alone, so the grain repeats exactly on every run and joins up across
// tile edges.
unsigned Hash(long x, long y) {
    unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

constexpr double kPi = 3.14159265358979323846;

// The control's finest level is the square-tile map's level 17.
constexpr int kFinestWebZoom = 17;

double WebPixelX(double lng, int webZoom) { return (lng + 180.0) / 360.0 * kSide * std::pow(2.0, webZoom); }
// Web Mercator: y grows southwards from the top of the world, and the equator of level 1 lies at
// pixel 256 of 512.
double WebPixelY(double lat, int webZoom) {
    const double r = lat * kPi / 180.0;
    return (1.0 - std::asinh(std::tan(r)) / kPi) / 2.0 * kSide * std::pow(2.0, webZoom);
}

}  // namespace

namespace {

// The demo city's tiles of one level, each drawn once.
using CityTiles = std::map<std::pair<long, long>, std::vector<unsigned char>>;

// The kinds of ground of a photo tile, rows top first.
std::vector<unsigned char> PhotoKinds(int zoom, long x0, long y0, CityTiles& city) {
    // The control counts levels the other way round: its 0 is web level 17, its 6 is web level 11.
    const int webZoom = kFinestWebZoom - zoom;
    std::vector<unsigned char> kinds(kSide * kSide);
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            const long x = x0 + px, y = y0 + py;
            // A photo tile need not start on a city tile's edge, so it can touch four of them:
            // pixel (28097936, 13712512) is pixel (144, 128) of tile (109757, 53564). An empty
            // vector means not drawn yet. The key has no level, so one map must serve one level
            // only, and x and y must not be negative.
            auto& tile = city[{x / kSide, y / kSide}];
            if (tile.empty()) CDemoCity::DrawTile(webZoom, int(x / kSide), int(y / kSide), tile);
            kinds[std::size_t(py * kSide + px)] = tile[std::size_t((y % kSide) * kSide + x % kSide)];
        }
    return kinds;
}

std::string PhotoGif(int zoom, long x0, long y0, const std::vector<unsigned char>& kinds, bool effect) {
    const int webZoom = kFinestWebZoom - zoom;
    std::vector<unsigned char> pixels(kSide * kSide);
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            const unsigned char kind = kinds[std::size_t(py * kSide + px)];
            // Roofs and trees of about 6 metres: blocks of 6 finest pixels.
            const long wx = (x0 + px) << zoom, wy = (y0 + py) << zoom;
            // The hash takes finest-level coordinates, so a patch of ground keeps its texture
            // position at every level.
            const unsigned grain = kind == CDemoCity::kLand || kind == CDemoCity::kPark ? Hash(wx / 6, wy / 6)
                                                                                          : Hash(wx / 2, wy / 2);
            pixels[std::size_t(py * kSide + px)] = (unsigned char)(kind * kShades + grain % kShades);
        }
    if (effect) {
        // Neighbours are read from kinds, not pixels, so marks already drawn cannot change the
        // outline. The loops leave out the tile's border, where a neighbour would lie outside the
        // buffer.
        const auto at = [&](int x, int y) { return kinds[std::size_t(y * kSide + x)]; };
        for (int py = 1; py + 1 < kSide; ++py)
            for (int px = 1; px + 1 < kSide; ++px)
                if (at(px, py) == CDemoCity::kPark &&
                    (at(px - 1, py) != CDemoCity::kPark || at(px + 1, py) != CDemoCity::kPark ||
                     at(px, py - 1) != CDemoCity::kPark || at(px, py + 1) != CDemoCity::kPark))
                    pixels[std::size_t(py * kSide + px)] = kMarkOrange;
        // A ring at every crossing of two main roads.
        for (int i = 0; i < CDemoCity::EastWestCount(); i += 4) {
            const double cy = WebPixelY(CDemoCity::EastWestLat(i), webZoom) - double(y0);
            // A ring reaches 10 pixels out, so a crossing just outside the tile still draws its
            // part here: with cx at 260, columns from 250 on can be red.
            if (cy < -12 || cy > kSide + 12) continue;
            for (int j = 0; j < CDemoCity::NorthSouthCount(); j += 4) {
                const double cx = WebPixelX(CDemoCity::NorthSouthLng(j), webZoom) - double(x0);
                if (cx < -12 || cx > kSide + 12) continue;
                for (int py = std::max(0, int(cy) - 12); py < std::min(kSide, int(cy) + 13); ++py)
                    for (int px = std::max(0, int(cx) - 12); px < std::min(kSide, int(cx) + 13); ++px) {
                        // Measured from the pixel's centre; between 3 and 7 the ground stays
                        // visible.
                        const double d = std::hypot(px + 0.5 - cx, py + 0.5 - cy);
                        if (d >= 7 && d <= 10) pixels[std::size_t(py * kSide + px)] = kMarkRed;
                        else if (d < 3) pixels[std::size_t(py * kSide + px)] = kMarkWhite;
                    }
            }
        }
    }
    // Ground seen from above: roofs, trees, water, asphalt and fields.
    static const GifColorType ground[CDemoCity::kColourCount] = {
        {172, 160, 146}, {64, 104, 56}, {52, 84, 96}, {112, 110, 104}, {140, 138, 132}, {96, 96, 98}, {150, 160, 110}};
    GifColorType colours[kPhotoColours];
    for (int k = 0; k < CDemoCity::kColourCount; ++k)
        for (int shade = 0; shade < kShades; ++shade) {
            // Brightness runs from 0.8 to 1.19, so a red of 172 becomes 137 to 204; part() caps at
            // 255 because the cast to a byte would not.
            const double f = 0.8 + 0.026 * shade;
            const auto part = [f](GifByteType v) { return GifByteType(std::min(255.0, v * f)); };
            colours[k * kShades + shade] = {part(ground[k].Red), part(ground[k].Green), part(ground[k].Blue)};
        }
    colours[kMarkRed] = {224, 32, 32};
    colours[kMarkOrange] = {255, 168, 0};
    colours[kMarkWhite] = {255, 255, 255};
    return EncodeGif(pixels, colours, kPhotoColours);
}

}  // namespace

std::string CTilePicture::MakePhotoGif(int zoom, int column, int row, long left, long top, bool effect) {
    if (zoom < 0 || zoom > 6) return {};
    const long x0 = (left >> zoom) + long(kSide) * column, y0 = (top >> zoom) + long(kSide) * row;
    // The map lives for this call only, so each call draws its city tiles afresh.
    CityTiles city;
    return PhotoGif(zoom, x0, y0, PhotoKinds(zoom, x0, y0, city), effect);
}

// Directory errors are not reported here; they show up as -1 when the first file cannot be opened.
// Files written before a failure stay. The region in the header gives 733 plain and 727 effect
// tiles, 1460 in all.
int CTilePicture::WritePhoto(const std::string& folder, long left, long top, long width, long height) {
    std::error_code ec;
    const std::filesystem::path root(folder);
    std::filesystem::create_directories(root / "normal", ec);
    std::filesystem::create_directories(root / "effect", ec);
    int written = 0;
    for (int zoom = 0; zoom <= 6; ++zoom) {
        CityTiles city;
        // The last column and row may reach beyond the photo: 6752 / 256 is 26, so level 0 has
        // columns 0 to 26.
        for (long c = 0; c <= (width >> zoom) / kSide; ++c) {
            const long x0 = (left >> zoom) + kSide * c;
            // Only the city's tiles of this column and the next are kept.
            for (auto it = city.begin(); it != city.end();)
                it = it->first.first < x0 / kSide ? city.erase(it) : std::next(it);
            for (long r = 0; r <= (height >> zoom) / kSide; ++r) {
                const long y0 = (top >> zoom) + kSide * r;
                const std::vector<unsigned char> kinds = PhotoKinds(zoom, x0, y0, city);
                for (const bool effect : {false, true}) {
                    if (effect && zoom > 3) continue;
                    char name[64];
                    if (effect) std::snprintf(name, sizeof name, "effect/map%d_effect_%ld_%ld.gif", zoom, c, r);
                    else std::snprintf(name, sizeof name, "normal/map%d_%ld_%ld.gif", zoom, c, r);
                    const std::string gif = PhotoGif(zoom, x0, y0, kinds, effect);
                    std::ofstream file(root / name, std::ios::binary);
                    if (gif.empty() || !(file << gif)) return -1;
                    ++written;
                }
            }
        }
    }
    return written;
}

std::string CTilePicture::MakeJpeg() {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer; memory and size are final only after
    // jpeg_finish_compress, and the caller has to free it.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = kSide;
    info.image_height = kSide;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(kSide);
    while (info.next_scanline < info.image_height) {
        // A diagonal grey ramp that wraps: column 250 of row 10 gets 260 & 255, which is 4.
        for (int i = 0; i < kSide; ++i) row[i] = static_cast<unsigned char>((i + int(info.next_scanline)) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(memory), size);
    std::free(memory);
    return out;
}
