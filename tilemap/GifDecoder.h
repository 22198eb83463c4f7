#pragma once
// Turns one image of a GIF87a/GIF89a file held in memory into a complete 8-bit
// bottom-up BMP (file header, information header, 256-entry palette, pixels) in the
// caller's buffer, which is what a tile draws. Animation, transparency and image
// positions are ignored. The input comes from tile servers and cache files, so
// every read, table index and stack push is checked.
#include "WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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

    const BYTE* m_src = nullptr;
    std::size_t m_len = 0;
    std::size_t m_pos = 0;

    BYTE m_global[1024] = {};
    BYTE m_local[1024] = {};
    // Where each table string was first written in the decoded run, and its length.
    std::uint32_t m_offset[4096] = {};
    std::uint16_t m_length[4096] = {};
    std::vector<BYTE> m_scratch;
};
