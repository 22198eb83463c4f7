#pragma once
// Turns one image of a GIF87a/GIF89a file held in memory into a complete 8-bit
// bottom-up BMP (file header, information header, 256-entry palette, pixels) in the
// caller's buffer, which is what a tile draws. Animation, transparency and image
// positions are ignored. The input comes from tile servers and cache files, so
// every read, table index and stack push is checked.
#include "WinTypes.h"

#include <cstddef>

class CGifDecoder {
public:
    static constexpr std::size_t kHeaderSize = 1078;  // 14 + 40 + 1024
    static constexpr std::size_t kTileCapacity = 71680;

    // Writes image `imageNumber` (1-based). Returns the bytes written
    // (1078 + stride x height), 0 on failure.
    std::size_t Decode(const BYTE* source, std::size_t sourceLength, BYTE* output, std::size_t capacity,
                       int imageNumber = 1);

private:
    bool ReadByte(BYTE& b);
    bool ReadWord(int& w);
    bool ReadColourTable(int entries, BYTE* table);
    bool SkipSubBlocks();
    // Decodes the LZW data of one image into `pixels` (rows already placed by
    // RowOffset). FALSE on a read past the end of the source.
    bool DecodeImage(BYTE* pixels, int width, int height, int stride, bool interlaced, int minCodeSize);
    // Next code of `width` bits, -1 after the data ended, -2 on a read past the end.
    int NextCode(int width);

    const BYTE* m_src = nullptr;
    std::size_t m_len = 0;
    std::size_t m_pos = 0;
    // Bit reader over the data sub-blocks.
    std::size_t m_blockLeft = 0;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;
    bool m_dataEnded = false;

    BYTE m_global[1024] = {};
    BYTE m_local[1024] = {};
    std::uint16_t m_prefix[4096] = {};
    BYTE m_suffix[4096] = {};
    // A string is at most 4096 pixels; the case of a code not yet in the table adds
    // one more pixel, so the stack has room for 4097.
    BYTE m_stack[4097] = {};
};
