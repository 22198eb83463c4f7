#include "TilePicture.h"

#include "DemoCity.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    static const unsigned char blank[7] = {};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    if (c == '/') return slash;
    if (c == '-') return minus;
    return blank;
}

enum : unsigned char { kBackground = 0, kFrame = 1, kText = 2, kShade = 3 };

int AppendToString(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), std::size_t(length));
    return length;
}

}  // namespace

std::string CTilePicture::MakeGif(int zoom, int x, int y, bool gif89) {
    constexpr int kSide = 256;
    std::vector<unsigned char> pixels(kSide * kSide, kBackground);
    for (int i = 0; i < kSide; ++i) {
        pixels[i] = pixels[(kSide - 1) * kSide + i] = kFrame;
        pixels[i * kSide] = pixels[i * kSide + kSide - 1] = kFrame;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d", zoom, x, y);
    const int length = int(std::strlen(text));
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
    GifColorType colours[4] = {backgrounds[zoom & 15], {0x90, 0x90, 0x90}, {0x20, 0x20, 0x80}, {0xFF, 0xFF, 0xFF}};
    ColorMapObject* map = GifMakeMapObject(4, colours);

    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToString, &error);
    bool ok = gif && map;
    if (ok) {
        EGifSetGifVersion(gif, gif89);
        ok = EGifPutScreenDesc(gif, kSide, kSide, 2, 0, map) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
        for (int row = 0; ok && row < kSide; ++row)
            ok = EGifPutLine(gif, pixels.data() + row * kSide, kSide) == GIF_OK;
    }
    if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (map) GifFreeMapObject(map);
    return ok ? out : std::string();
}

std::string CTilePicture::MakeDemoGif(int zoom, int x, int y) {
    constexpr int kSide = 256;
    std::vector<unsigned char> pixels;
    CDemoCity::DrawTile(zoom, x, y, pixels);
    GifColorType colours[8] = {};
    for (int i = 0; i < CDemoCity::kColourCount; ++i) {
        const unsigned int c = CDemoCity::kPalette[i];
        colours[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    ColorMapObject* map = GifMakeMapObject(8, colours);
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToString, &error);
    bool ok = gif && map;
    if (ok) {
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, kSide, kSide, 3, 0, map) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
        for (int row = 0; ok && row < kSide; ++row)
            ok = EGifPutLine(gif, pixels.data() + row * kSide, kSide) == GIF_OK;
    }
    if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (map) GifFreeMapObject(map);
    return ok ? out : std::string();
}

std::string CTilePicture::MakeJpeg() {
    constexpr int kSide = 256;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = kSide;
    info.image_height = kSide;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(kSide);
    while (info.next_scanline < info.image_height) {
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
