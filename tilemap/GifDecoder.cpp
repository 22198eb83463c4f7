/*
 * Walks the blocks of a GIF in order, finds the wanted image and rebuilds it as a BMP. Decode sets
 * the cursor m_pos, which the small readers advance but never move past m_len; extensions and
 * earlier images are stepped over by their length bytes. For the wanted image it writes headers
 * and palette first, then DecodeImage unpacks the LZW codes into m_scratch and copies the rows out
 * bottom-up. Cursor, palettes, string table and scratch run are members that each call overwrites,
 * so one decoder serves one call at a time.
 */
#include "GifDecoder.h"

#include "Log.h"

#include <cstring>

namespace {
void Put16(BYTE* p, unsigned v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
void Put32(BYTE* p, std::uint32_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}
bool SignatureOk(const BYTE* s) {
    return std::memcmp(s, "GIF87a", 6) == 0 || std::memcmp(s, "GIF89a", 6) == 0;
}
}  // namespace

bool CGifDecoder::ReadByte(BYTE& b) {
    if (m_pos >= m_len) return false;
    b = m_src[m_pos++];
    return true;
}

bool CGifDecoder::ReadWord(int& w) {
    if (m_len - m_pos < 2 || m_pos > m_len) return false;
    w = m_src[m_pos] | (m_src[m_pos + 1] << 8);
    m_pos += 2;
    return true;
}

// Turns the file's red, green, blue triples into the blue, green, red, zero entries of a BMP
// palette. The whole table is cleared first, so after a 2-entry table the other 254 entries are
// black and a pixel index beyond the file's table still has a colour.
bool CGifDecoder::ReadColourTable(int entries, BYTE* table) {
    if (std::size_t(entries) * 3 > m_len - m_pos) return false;
    std::memset(table, 0, 1024);
    for (int i = 0; i < entries; ++i) {
        const BYTE* rgb = m_src + m_pos + 3 * i;
        table[4 * i] = rgb[2];
        table[4 * i + 1] = rgb[1];
        table[4 * i + 2] = rgb[0];
    }
    m_pos += std::size_t(entries) * 3;
    return true;
}

// Steps over a chain of sub-blocks, each a length byte and that many data bytes, up to the one of
// length 0. The test against the bytes left keeps m_pos at or below m_len, which the unsigned
// subtractions rely on.
bool CGifDecoder::SkipSubBlocks() {
    for (;;) {
        BYTE n;
        if (!ReadByte(n)) return false;
        if (n == 0) return true;
        if (n > m_len - m_pos) return false;
        m_pos += n;
    }
}

// Only a source that stops inside the data answers false. An end code, a corrupt code or an early
// terminator keeps the pixels so far, leaves the rest 0 and answers true.
bool CGifDecoder::DecodeImage(BYTE* pixels, int width, int height, int stride, bool interlaced, int minCodeSize) {
    // The reader's state lives in locals: output is written through byte pointers,
    // which would otherwise make the compiler reload every member after each pixel.
    const BYTE* const src = m_src;
    const std::size_t len = m_len;
    std::size_t pos = m_pos;
    std::size_t blockLeft = 0;
    std::uint32_t bits = 0;
    int bitCount = 0;
    bool dataEnded = false;

    // Pixels are decoded in data order into one run. Every table string then lies
    // earlier in that run (a string is the previous string and the first pixel
    // after it), so a code is a copy from where its string was written instead
    // of a walk down a chain of prefixes.
    const std::size_t total = std::size_t(width) * std::size_t(height);
    // The buffer only grows and still holds pixels of earlier images, so the memset after the loop
    // is needed when the data ends early.
    if (m_scratch.size() < total) m_scratch.resize(total);
    BYTE* const run = m_scratch.data();
    std::size_t at = 0;

    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    int codeWidth = minCodeSize + 1;
    std::uint32_t mask = (1u << codeWidth) - 1;
    // Codes below clear are single pixels; strings start after clear and end. With minCodeSize 8,
    // clear is 256, end 257, the first string 258, and codes are 9 bits wide until next reaches
    // 512.
    int next = clear + 2;
    int threshold = 2 * clear;
    int previous = -1;
    std::size_t previousStart = 0, previousLength = 0;

    while (at < total) {
        // Next code, least significant bit first across the data sub-blocks.
        while (bitCount < codeWidth) {
            if (blockLeft == 0) {
                if (dataEnded) break;
                if (pos >= len) return false;
                blockLeft = src[pos++];
                if (blockLeft == 0) {
                    dataEnded = true;
                    break;
                }
            }
            if (pos >= len) return false;
            // Fewer than codeWidth bits are waiting here, so at most 11 + 8 = 19 of the 32 are in
            // use.
            bits |= std::uint32_t(src[pos++]) << bitCount;
            bitCount += 8;
            --blockLeft;
        }
        if (bitCount < codeWidth) break;  // the data ended first: the rest stays 0
        const int code = int(bits & mask);
        bits >>= codeWidth;
        bitCount -= codeWidth;

        if (code == clear) {
            codeWidth = minCodeSize + 1;
            mask = (1u << codeWidth) - 1;
            next = clear + 2;
            threshold = 2 * clear;
            previous = -1;
            continue;
        }
        if (code == end) break;
        const std::size_t room = total - at;
        std::size_t length;
        if (code < clear) {
            run[at] = BYTE(code);
            length = 1;
        } else if (previous < 0) {
            break;  // the first code after a start must be a single pixel
        } else if (code < next) {
            // Entries clear + 2 to next - 1 were stored since the last clear. Each string ends at
            // or before `at`, so the copy cannot overlap itself, and room cuts one that would run
            // past the last pixel.
            length = m_length[code];
            std::memcpy(run + at, run + m_offset[code], length < room ? length : room);
        } else if (code == next && next < 4096) {
            // The code about to be added: the previous string and its own first pixel.
            length = previousLength + 1;
            const std::size_t n = previousLength < room ? previousLength : room;
            std::memcpy(run + at, run + previousStart, n);
            if (previousLength < room) run[at + previousLength] = run[previousStart];
        } else {
            break;  // a code beyond the next free one: a corrupt stream
        }
        // The new string is the previous one plus the first pixel of the current one, already side
        // by side in the run, so start and length are enough. The first code after a clear adds
        // nothing. A full table of 4096 stays as it is until the next clear.
        if (previous >= 0 && next < 4096) {
            m_offset[next] = std::uint32_t(previousStart);
            m_length[next] = std::uint16_t(previousLength + 1);
            ++next;
            // At next = 512 codes go from 9 to 10 bits and the threshold to 1024. A threshold of
            // 4096 is not passed, so the width stops at 12.
            if (next >= threshold && threshold < 4096) {
                threshold *= 2;
                ++codeWidth;
                mask = (1u << codeWidth) - 1;
            }
        }
        previous = code;
        previousStart = at;
        previousLength = length;
        at += length < room ? length : room;
    }
    if (at < total) std::memset(run + at, 0, total - at);

    // Rows in the order the data filled them; image row r lies at
    // (height - 1 - r) x stride.
    static const int passStart[4] = {0, 4, 2, 1};
    static const int passStep[4] = {8, 8, 4, 2};
    // k is the row in the run and carries on across the passes. For an interlaced height of 10 the
    // rows arrive as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, so run row 3 becomes image row 2.
    int k = 0;
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        const int first = interlaced ? passStart[pass] : 0;
        const int step = interlaced ? passStep[pass] : 1;
        for (int r = first; r < height; r += step, ++k)
            std::memcpy(pixels + std::size_t(height - 1 - r) * stride, run + std::size_t(k) * width, std::size_t(width));
    }
    m_pos = pos;
    return true;
}

std::size_t CGifDecoder::Decode(const BYTE* source, std::size_t sourceLength, BYTE* output, std::size_t capacity,
                                int imageNumber) {
    m_src = source;
    m_len = source ? sourceLength : 0;
    m_pos = 0;
    // The signature takes 6 bytes and the screen descriptor 7; with 13 present, the five unchecked
    // reads below cannot fail.
    if (m_len < 13 || !SignatureOk(m_src)) {
        CLog::LogString(0, "CGifDecoder::Decode not a GIF");
        return 0;
    }
    m_pos = 6;
    int screenW = 0, screenH = 0;
    ReadWord(screenW);
    ReadWord(screenH);
    BYTE packed = 0, ignored = 0;
    ReadByte(packed);
    ReadByte(ignored);
    ReadByte(ignored);
    std::memset(m_global, 0, sizeof m_global);
    if ((packed & 0x80) && !ReadColourTable(1 << ((packed & 7) + 1), m_global)) {
        CLog::LogString(0, "CGifDecoder::Decode truncated colour table");
        return 0;
    }
    // A 256 x 256 screen asks for 69632 bytes, which kTileCapacity covers. The image's own size is
    // tested separately below, as it may differ from the screen's.
    if (capacity < std::size_t(screenW) * std::size_t(screenH) + 4096) {
        CLog::LogString(0, "CGifDecoder::Decode output smaller than the screen");
        return 0;
    }
    int count = 0;
    for (;;) {
        BYTE kind;
        if (!ReadByte(kind)) break;
        if (kind == 0x3B) {
            CLog::LogString(0, "CGifDecoder::Decode image not in the file");
            return 0;
        }
        if (kind == 0x21) {
            BYTE label;
            if (!ReadByte(label) || !SkipSubBlocks()) break;
            continue;
        }
        // Bytes that start no known block are passed over one at a time.
        if (kind != 0x2C) continue;
        ++count;
        int left, top, width, height;
        BYTE flags;
        if (!ReadWord(left) || !ReadWord(top) || !ReadWord(width) || !ReadWord(height) || !ReadByte(flags)) break;
        const BYTE* palette = m_global;
        if (flags & 0x80) {
            if (!ReadColourTable(1 << ((flags & 7) + 1), m_local)) break;
            palette = m_local;
        }
        BYTE minCodeSize;
        if (!ReadByte(minCodeSize)) break;
        // Any local colour table is already behind the cursor here, so only the data remains to be
        // skipped.
        if (count < imageNumber) {
            if (!SkipSubBlocks()) break;
            continue;
        }
        if (width == 0 || height == 0) {
            CLog::LogString(0, "CGifDecoder::Decode image without pixels");
            return 0;
        }
        // BMP rows are padded to a multiple of four bytes: a width of 5 gives a stride of 8.
        const int stride = (width + 3) & ~3;
        const std::size_t pixelBytes = std::size_t(stride) * std::size_t(height);
        const std::size_t total = kHeaderSize + pixelBytes;
        if (total > capacity) {
            CLog::LogString(0, "CGifDecoder::Decode image larger than the output");
            return 0;
        }
        if (minCodeSize < 1 || minCodeSize > 11) {
            // Code sizes above 11 leave no room in a 12-bit table for the clear and end codes.
            CLog::LogString(0, "CGifDecoder::Decode bad LZW code size");
            return 0;
        }
        std::memset(output, 0, kHeaderSize);
        output[0] = 'B';
        output[1] = 'M';
        Put32(output + 2, std::uint32_t(total));
        Put32(output + 10, kHeaderSize);
        Put32(output + 14, 40);
        Put32(output + 18, std::uint32_t(width));
        // A positive height marks the BMP as bottom-up, matching the row placement in DecodeImage.
        Put32(output + 22, std::uint32_t(height));
        Put16(output + 26, 1);
        Put16(output + 28, 8);
        Put32(output + 34, std::uint32_t(pixelBytes));
        Put32(output + 46, 256);
        Put32(output + 50, 256);
        std::memcpy(output + 54, palette, 1024);
        // DecodeImage writes only `width` bytes of each row, so this sets the padding.
        std::memset(output + kHeaderSize, 0, pixelBytes);
        // A failure here comes after the headers are written, so only the return value tells
        // whether the output holds an image.
        if (!DecodeImage(output + kHeaderSize, width, height, stride, (flags & 0x40) != 0, minCodeSize)) break;
        return total;
    }
    CLog::LogString(0, "CGifDecoder::Decode read past the end");
    return 0;
}
