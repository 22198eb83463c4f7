/*
 * Converts between 16-bit samples and A-law codes by table lookup. The first use of either
 * direction fills both tables from the two rule functions, and the language makes that one-time
 * setup safe between threads; afterwards the tables are only read.
 */
#include "G711.h"

#include <array>

namespace {

// The reference rule, used to fill the tables.
std::uint8_t CompressALaw(std::int16_t sample) {
    // One's complement for negative values, so that -1 and 0 share the smallest
    // magnitude as the standard's segments expect.
    int ix = sample < 0 ? (~sample) >> 4 : sample >> 4;
    // Sample 1000 gives 62; one halving makes it 31 with exponent 2, then 15 + 32 = 47. The sign
    // bit makes that 0xAF, and the final XOR 0xFA.
    if (ix > 15) {
        int exponent = 1;
        while (ix > 16 + 15) {
            ix >>= 1;
            ++exponent;
        }
        ix -= 16;
        ix += exponent << 4;
    }
    if (sample >= 0) ix |= 0x80;
    return static_cast<std::uint8_t>(ix ^ 0x55);
}

std::int16_t ExpandALaw(std::uint8_t code) {
    int ix = (code ^ 0x55) & 0x7F;
    const int exponent = ix >> 4;
    int mantissa = ix & 0x0F;
    if (exponent > 0) mantissa += 16;
    // Adding 8 lands in the middle of the step: 0xFA gives 31, then 504, doubled to 1008, the
    // centre of 992 to 1023.
    mantissa = (mantissa << 4) + 8;
    if (exponent > 1) mantissa <<= exponent - 1;
    return static_cast<std::int16_t>(code > 127 ? mantissa : -mantissa);
}

struct Tables {
    std::array<std::uint8_t, 65536> encode{};
    std::array<std::int16_t, 256> decode{};
    Tables() {
        // Negative samples index the upper half, so -1 is entry 65535.
        for (int s = -32768; s <= 32767; ++s)
            encode[static_cast<std::uint16_t>(s)] = CompressALaw(static_cast<std::int16_t>(s));
        for (int c = 0; c < 256; ++c) decode[c] = ExpandALaw(static_cast<std::uint8_t>(c));
    }
};

const Tables& G711Tables() {
    static const Tables tables;
    return tables;
}

}  // namespace

std::uint8_t LinearToALaw(std::int16_t sample) { return G711Tables().encode[static_cast<std::uint16_t>(sample)]; }

std::int16_t ALawToLinear(std::uint8_t code) { return G711Tables().decode[code]; }

void EncodeALaw(const std::int16_t* samples, std::size_t count, std::uint8_t* codes) {
    const auto& table = G711Tables().encode;
    for (std::size_t i = 0; i < count; ++i) codes[i] = table[static_cast<std::uint16_t>(samples[i])];
}

void DecodeALaw(const std::uint8_t* codes, std::size_t count, std::int16_t* samples) {
    const auto& table = G711Tables().decode;
    for (std::size_t i = 0; i < count; ++i) samples[i] = table[codes[i]];
}
