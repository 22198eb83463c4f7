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

bool CGifDecoder::SkipSubBlocks() {
    for (;;) {
        BYTE n;
        if (!ReadByte(n)) return false;
        if (n == 0) return true;
        if (n > m_len - m_pos) return false;
        m_pos += n;
    }
}

int CGifDecoder::NextCode(int width) {
    while (m_bitCount < width) {
        if (m_blockLeft == 0) {
            if (m_dataEnded) return -1;
            BYTE n;
            if (!ReadByte(n)) return -2;
            if (n == 0) {
                m_dataEnded = true;
                return -1;
            }
            m_blockLeft = n;
        }
        BYTE b;
        if (!ReadByte(b)) return -2;
        --m_blockLeft;
        m_bits |= std::uint32_t(b) << m_bitCount;
        m_bitCount += 8;
    }
    const int code = int(m_bits & ((1u << width) - 1));
    m_bits >>= width;
    m_bitCount -= width;
    return code;
}

bool CGifDecoder::DecodeImage(BYTE* pixels, int width, int height, int stride, bool interlaced, int minCodeSize) {
    m_blockLeft = 0;
    m_bits = 0;
    m_bitCount = 0;
    m_dataEnded = false;

    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    int codeWidth = minCodeSize + 1;
    int next = clear + 2;
    int threshold = 2 * clear;
    int previous = -1;
    BYTE firstPixel = 0;
    for (int i = 0; i < clear; ++i) {
        m_prefix[i] = 0;
        m_suffix[i] = BYTE(i);
    }

    // Rows in the order the data fills them; row r lies at (height - 1 - r) x stride.
    static const int passStart[4] = {0, 4, 2, 1};
    static const int passStep[4] = {8, 8, 4, 2};
    int pass = 0;
    int row = 0;
    int col = 0;
    bool full = width == 0 || height == 0;
    BYTE* out = full ? nullptr : pixels + std::size_t(height - 1) * stride;
    auto nextRow = [&]() {
        col = 0;
        if (interlaced) {
            row += passStep[pass];
            while (row >= height) {
                if (++pass >= 4) {
                    full = true;
                    return;
                }
                row = passStart[pass];
            }
        } else if (++row >= height) {
            full = true;
            return;
        }
        out = pixels + std::size_t(height - 1 - row) * stride;
    };

    while (!full) {
        const int code = NextCode(codeWidth);
        if (code == -2) return false;
        if (code == -1) break;  // data ended before every row was filled: the rest stays 0
        if (code == clear) {
            codeWidth = minCodeSize + 1;
            next = clear + 2;
            threshold = 2 * clear;
            previous = -1;
            continue;
        }
        if (code == end) break;
        int sp = 0;
        if (previous < 0) {
            // First code after a start: it must be a single pixel.
            if (code >= clear) break;
            m_stack[sp++] = BYTE(code);
            firstPixel = BYTE(code);
        } else {
            int c = code;
            if (code >= next) {
                // Only the code about to be added can be used before it exists; anything
                // beyond is a corrupt stream.
                if (code > next || next >= 4096) break;
                m_stack[sp++] = firstPixel;
                c = previous;
            }
            while (c >= clear) {
                // Every table entry at or above clear + 2 was added below `next`, and a
                // chain cannot be longer than the table.
                if (c >= next || c == end || sp >= 4096) return true;
                m_stack[sp++] = m_suffix[c];
                c = m_prefix[c];
            }
            m_stack[sp++] = BYTE(c);
            firstPixel = BYTE(c);
            if (next < 4096) {
                m_prefix[next] = std::uint16_t(previous);
                m_suffix[next] = firstPixel;
                ++next;
                if (next >= threshold && threshold < 4096) {
                    threshold *= 2;
                    ++codeWidth;
                }
            }
        }
        previous = code;
        // The stack holds the string last pixel first.
        while (sp > 0 && !full) {
            int n = width - col;
            if (n > sp) n = sp;
            for (int i = 0; i < n; ++i) out[col + i] = m_stack[sp - 1 - i];
            sp -= n;
            col += n;
            if (col >= width) nextRow();
        }
    }
    return true;
}

std::size_t CGifDecoder::Decode(const BYTE* source, std::size_t sourceLength, BYTE* output, std::size_t capacity,
                                int imageNumber) {
    m_src = source;
    m_len = source ? sourceLength : 0;
    m_pos = 0;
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
        if (count < imageNumber) {
            if (!SkipSubBlocks()) break;
            continue;
        }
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
        Put32(output + 22, std::uint32_t(height));
        Put16(output + 26, 1);
        Put16(output + 28, 8);
        Put32(output + 34, std::uint32_t(pixelBytes));
        Put32(output + 46, 256);
        Put32(output + 50, 256);
        std::memcpy(output + 54, palette, 1024);
        std::memset(output + kHeaderSize, 0, pixelBytes);
        if (!DecodeImage(output + kHeaderSize, width, height, stride, (flags & 0x40) != 0, minCodeSize)) break;
        return total;
    }
    CLog::LogString(0, "CGifDecoder::Decode read past the end");
    return 0;
}
