/*
 * Checks a GIF decoder that writes an 8-bit BMP into the caller's buffer and returns the number of
 * bytes, or 0 when it refuses. DecodeOurs turns that BMP back into palette indexes with the top
 * row first, the form DecodeGiflib also delivers, so the two can be compared directly. Rgb
 * resolves indexes to colours for comparisons where the palettes may differ. The later tests look
 * at the raw bytes, the row padding, and broken or oversized input.
 */
#include "GifDecoder.h"
#include "TileMapFixtures.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct Decoded {
    int width = 0, height = 0;
    std::vector<BYTE> indexes;  // top row first
    std::vector<BYTE> palette;  // 1024 bytes as written
};

// Our decoder's BMP back to top-down indexes.
bool DecodeOurs(const std::string& gif, int image, Decoded& d, std::size_t* written = nullptr) {
    // At least 4 MiB, so that a fixture larger than a tile would not fail for lack of room.
    std::vector<BYTE> out(std::max<std::size_t>(CGifDecoder::kTileCapacity, 4 << 20));
    auto decoder = std::make_unique<CGifDecoder>();
    const std::size_t n = decoder->Decode(Bytes(gif), gif.size(), out.data(), out.size(), image);
    if (written) *written = n;
    if (n == 0) return false;
    // Width and height are four-byte fields in a BMP; the two low bytes are enough up to 65535.
    d.width = int(out[18] | out[19] << 8);
    d.height = int(out[22] | out[23] << 8);
    // BMP rows are padded to a multiple of four bytes: 255 becomes 256, and 256 stays.
    const int stride = (d.width + 3) & ~3;
    // The headers take 14 + 40 = 54 bytes and the palette 256 * 4 = 1024, so the pixels start at
    // 1078.
    d.palette.assign(out.begin() + 54, out.begin() + 1078);
    for (int r = 0; r < d.height; ++r) {
        // Rows are stored bottom first: with 20 rows, the top one is stored row 19. Copying only
        // width bytes drops the padding.
        const BYTE* row = out.data() + 1078 + std::size_t(d.height - 1 - r) * stride;
        d.indexes.insert(d.indexes.end(), row, row + d.width);
    }
    return true;
}

// giflib's reading of the same file: indexes of image `image` (1-based) and the
// colour map it uses.
bool DecodeGiflib(const std::string& file, int image, Decoded& d, bool* localMap = nullptr) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(FixturePath(file).c_str(), &error);
    if (!gif) return false;
    // The image count is known only after DGifSlurp has read the file, so the order of the two
    // conditions matters.
    bool ok = DGifSlurp(gif) == GIF_OK && image <= gif->ImageCount;
    if (ok) {
        const SavedImage& s = gif->SavedImages[image - 1];
        d.width = s.ImageDesc.Width;
        d.height = s.ImageDesc.Height;
        d.indexes.assign(s.RasterBits, s.RasterBits + std::size_t(d.width) * d.height);
        // An image's own colour map takes precedence over the one shared by the whole file.
        const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
        if (localMap) *localMap = s.ImageDesc.ColorMap != nullptr;
        // Entries beyond the colour count stay 0, so comparing all 1024 bytes also requires the
        // decoder to clear its unused entries.
        d.palette.assign(1024, 0);
        for (int i = 0; map && i < map->ColorCount; ++i) {
            d.palette[4 * i] = map->Colors[i].Blue;
            d.palette[4 * i + 1] = map->Colors[i].Green;
            d.palette[4 * i + 2] = map->Colors[i].Red;
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

std::vector<BYTE> Rgb(const Decoded& d) {
    std::vector<BYTE> rgb;
    for (BYTE i : d.indexes) {
        // The palette holds blue, green, red and a spare byte, so red is at offset 2.
        rgb.push_back(d.palette[4 * i + 2]);
        rgb.push_back(d.palette[4 * i + 1]);
        rgb.push_back(d.palette[4 * i]);
    }
    return rgb;
}

}  // namespace

TEST(GifDecoder, SamePixelsAsGiflib) {
    const char* files[] = {"tile.gif",     "tile-interlaced.gif", "colors2.gif",  "colors4.gif",
                           "colors8.gif",  "colors16.gif",        "colors32.gif", "colors64.gif",
                           "colors128.gif", "colors256.gif",      "odd255.gif",   "transparent.gif"};
    for (const char* f : files) {
        SCOPED_TRACE(f);
        const std::string gif = ReadFixture(f);
        ASSERT_FALSE(gif.empty());
        Decoded ours, theirs;
        ASSERT_TRUE(DecodeOurs(gif, 1, ours));
        ASSERT_TRUE(DecodeGiflib(f, 1, theirs));
        EXPECT_EQ(ours.width, theirs.width);
        EXPECT_EQ(ours.height, theirs.height);
        EXPECT_TRUE(ours.indexes == theirs.indexes);
        EXPECT_TRUE(ours.palette == theirs.palette);
    }
}

TEST(GifDecoder, EveryFrameOfAnAnimationWithLocalPalettes) {
    const std::string gif = ReadFixture("animated.gif");
    int locals = 0;
    for (int image = 1; image <= 3; ++image) {
        SCOPED_TRACE(image);
        Decoded ours, theirs;
        bool local = false;
        ASSERT_TRUE(DecodeOurs(gif, image, ours));
        ASSERT_TRUE(DecodeGiflib("animated.gif", image, theirs, &local));
        locals += local;
        EXPECT_TRUE(ours.indexes == theirs.indexes);
        EXPECT_TRUE(ours.palette == theirs.palette);
    }
    // Without at least one local palette in the fixture, the test would not cover what its name
    // promises.
    EXPECT_GE(locals, 1);
    Decoded none;
    // The loop has read images 1 to 3; a number past the last one is refused.
    EXPECT_FALSE(DecodeOurs(gif, 4, none));
}

TEST(GifDecoder, SameColoursAsImageMagick) {
    for (const char* name : {"tile", "colors16"}) {
        SCOPED_TRACE(name);
        Decoded ours;
        ASSERT_TRUE(DecodeOurs(ReadFixture(std::string(name) + ".gif"), 1, ours));
        const std::string rgb = ReadFixture(std::string(name) + ".rgb");
        const std::vector<BYTE> mine = Rgb(ours);
        // The sizes have to agree first, since memcmp reads rgb.size() bytes from both buffers.
        ASSERT_EQ(mine.size(), rgb.size());
        EXPECT_EQ(0, std::memcmp(mine.data(), rgb.data(), rgb.size()));
    }
}

TEST(GifDecoder, InterlacedEqualsItsTwin) {
    Decoded plain, interlaced;
    ASSERT_TRUE(DecodeOurs(ReadFixture("tile.gif"), 1, plain));
    ASSERT_TRUE(DecodeOurs(ReadFixture("tile-interlaced.gif"), 1, interlaced));
    // Colours are compared rather than indexes, so the twins may order their palettes differently.
    EXPECT_TRUE(Rgb(plain) == Rgb(interlaced));
}

TEST(GifDecoder, WritesTheBmpLayout) {
    const std::string gif = ReadFixture("tile.gif");
    // Filled with 0xEE so that a byte the decoder left untouched cannot pass for a written zero.
    std::vector<BYTE> out(CGifDecoder::kTileCapacity, 0xEE);
    CGifDecoder decoder;
    // 1078 bytes of headers and palette plus 256 * 256 pixels make 66614.
    ASSERT_EQ(decoder.Decode(Bytes(gif), gif.size(), out.data(), out.size()), 66614u);
    auto u32 = [&](int at) { return std::uint32_t(out[at] | out[at + 1] << 8 | out[at + 2] << 16 | out[at + 3] << 24); };
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    EXPECT_EQ(u32(2), 66614u);
    EXPECT_EQ(u32(6), 0u);
    EXPECT_EQ(u32(10), 1078u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 256u);
    EXPECT_EQ(u32(22), 256u);
    EXPECT_EQ(out[26] | out[27] << 8, 1);
    EXPECT_EQ(out[28] | out[29] << 8, 8);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 65536u);
    EXPECT_EQ(u32(46), 256u);
    EXPECT_EQ(u32(50), 256u);
    // The first pixel of the top row is the last row in the buffer.
    const std::string tiny = TinyTileGif();
    ASSERT_EQ(decoder.Decode(Bytes(tiny), tiny.size(), out.data(), out.size()), 66614u);
    EXPECT_EQ(out[1078 + 255 * 256], 1);
    EXPECT_EQ(out[1078], 0);
    // Entry 1 starts 4 bytes into the palette at 54, and red is its third byte.
    EXPECT_EQ(out[54 + 4 + 2], 0xFF);  // red of entry 1
}

TEST(GifDecoder, OddWidthRowsArePadded) {
    std::size_t n = 0;
    Decoded d;
    ASSERT_TRUE(DecodeOurs(ReadFixture("odd255.gif"), 1, d, &n));
    // Twenty rows of 255 pixels, each padded to 256.
    EXPECT_EQ(n, 1078u + 256 * 20);
    const std::string gif = ReadFixture("odd255.gif");
    std::vector<BYTE> out(CGifDecoder::kTileCapacity, 0xEE);
    CGifDecoder decoder;
    ASSERT_GT(decoder.Decode(Bytes(gif), gif.size(), out.data(), out.size()), 0u);
    // Column 255 is the one padding byte of each row; it must be written as 0, not left at 0xEE.
    for (int row = 0; row < 20; ++row) EXPECT_EQ(out[1078 + row * 256 + 255], 0) << row;
}

TEST(GifDecoder, RefusesWhatItCannotHold) {
    const std::string tile = ReadFixture("tile.gif");
    std::vector<BYTE> out(CGifDecoder::kTileCapacity);
    CGifDecoder decoder;
    // Below screen size + 4096.
    EXPECT_EQ(decoder.Decode(Bytes(tile), tile.size(), out.data(), 256 * 256 + 4095), 0u);
    // 69632 bytes are demanded although the result takes only 66614.
    EXPECT_GT(decoder.Decode(Bytes(tile), tile.size(), out.data(), 256 * 256 + 4096), 0u);

    // The cuts follow the GIF layout: 6 bytes of signature and 7 of screen description make 13,
    // and a palette of 256 colours adds 768. The broken extension announces 0x40 = 64 bytes, but
    // only three follow.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"wrong signature", "GIF88a" + tile.substr(6)},
        {"empty", ""},
        {"header only", tile.substr(0, 13)},
        {"cut in the palette", tile.substr(0, 100)},
        {"cut in the image data", tile.substr(0, tile.size() / 2)},
        {"trailer before the image", tile.substr(0, 13 + 768) + ";"},
        {"broken extension", tile.substr(0, 13 + 768) + "\x21\xFE\x40" + "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoder.Decode(Bytes(c.bytes), c.bytes.size(), out.data(), out.size()), 0u) << c.name;
    // An image larger than the output, though the screen is small.
    std::string big = TinyTileGif();
    // Sizes are stored low byte first. The image description starts after the 13 header bytes and
    // a two-colour palette of 6, with the width at offset 5 and the height at offset 7.
    big[6] = 1, big[7] = 0, big[8] = 1, big[9] = 0;           // screen 1 x 1
    big[13 + 6 + 5] = 0x00, big[13 + 6 + 6] = 0x04;           // image width 1024
    EXPECT_EQ(decoder.Decode(Bytes(big), big.size(), out.data(), out.size()), 0u);
    // An image without pixels is no picture, though its data is sound.
    for (int at : {13 + 6 + 5, 13 + 6 + 7}) {
        // A fresh copy each time, so that only the width or only the height is zero.
        std::string empty = TinyTileGif();
        empty[at] = 0, empty[at + 1] = 0;
        EXPECT_EQ(decoder.Decode(Bytes(empty), empty.size(), out.data(), out.size()), 0u) << at;
    }
}

TEST(GifDecoder, CorruptCodesStopTheImageSafely) {
    // Code size 2: clear, then code 7 (beyond the next free code 6), then end.
    std::string g = TinyTileGif();
    const std::string bad = std::string("\x02\x02", 2) + char(4 | 7 << 3) + char(5 >> 2 << 1) + '\0';
    // The last six bytes are five of image data and the trailer; replacing five keeps the trailer
    // in place.
    g.replace(g.size() - 6, 5, bad);
    std::vector<BYTE> out(CGifDecoder::kTileCapacity, 0xEE);
    CGifDecoder decoder;
    EXPECT_EQ(decoder.Decode(Bytes(g), g.size(), out.data(), out.size()), 66614u);
    // Unlike data that is cut off, a bad code still gives a picture of full size, and the top left
    // pixel, never decoded, reads 0 instead of 0xEE.
    EXPECT_EQ(out[1078 + 255 * 256], 0);
    // A first code after a clear that is not a pixel.
    std::string h = TinyTileGif();
    // With code size 2 the pixels are codes 0 to 3 and clear is 4, so 6 right after a clear has no
    // earlier string to build on. The byte is 4 | 6 << 3 = 52.
    h.replace(h.size() - 6, 5, std::string("\x02\x01", 2) + char(4 | 6 << 3) + '\0');
    EXPECT_EQ(decoder.Decode(Bytes(h), h.size(), out.data(), out.size()), 66614u);
}
