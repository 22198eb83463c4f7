#pragma once
// ITU-T G.711 A-law. Encoding follows the standard's decision levels: the 16-bit
// sample is taken to 13 bits by dropping its low bits (no rounding), so every
// value between two decision levels gets the code below it.
#include <cstddef>
#include <cstdint>

std::uint8_t LinearToALaw(std::int16_t sample);
std::int16_t ALawToLinear(std::uint8_t code);

// Whole blocks; the tables make these a lookup per sample.
void EncodeALaw(const std::int16_t* samples, std::size_t count, std::uint8_t* codes);
void DecodeALaw(const std::uint8_t* codes, std::size_t count, std::int16_t* samples);
