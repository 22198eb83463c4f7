#pragma once
// Conversions from the decoder's I420 pictures (Y at full size, U and V at half
// width and half height) to the packed and RGB formats of the renderers, and from
// YUY2 to 24-bit RGB for stills.
//
// The I420 members take (destination, destination pitch, Y, U, V, Y stride, U and V
// stride, width, height, flip). Rows go in pairs sharing one chroma row; a last
// odd row uses the chroma row above it. With flip the destination is written from
// its last row upwards. Nothing is written past width pixels of a row.
#include <cstdint>

using PlaneByte = std::uint8_t;

// Y0 U Y1 V per pixel pair; no arithmetic.
void I420ToYuy2(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                int yStride, int uvStride, int width, int height, bool flip = false);
// U Y0 V Y1 per pixel pair.
void I420ToUyvy(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                int yStride, int uvStride, int width, int height, bool flip = false);
// Studio-range BT.601 in 1/64 fixed point with 16-bit saturating arithmetic:
// R = (74 (Y-16) + 102 v) >> 6, G = (74 (Y-16) - 25 u - 52 v) >> 6,
// B = (74 (Y-16) + 129 u) >> 6, u = U-128, v = V-128, clipped to 0..255.
// B, G, R, 0 per pixel.
void I420ToRgb32(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                 int yStride, int uvStride, int width, int height, bool flip = false);
// As I420ToRgb32 with the fourth byte 255, as a window system takes 32-bit RGB that
// it shows without a pass of its own.
void I420ToRgb32Opaque(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                       int yStride, int uvStride, int width, int height, bool flip = false);
// As I420ToRgb32, B, G, R per pixel.
void I420ToRgb24(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                 int yStride, int uvStride, int width, int height, bool flip = false);
// Studio-range BT.601 in 1/8192 fixed point through tables, with the low three bits
// of each channel carried to the next pixel of the row. 16-bit little-endian
// pixels: (R>>3)<<11 | (G>>2)<<5 | B>>3, and (R>>3)<<10 | (G>>3)<<5 | B>>3.
void I420ToRgb565(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                  int yStride, int uvStride, int width, int height, bool flip = false);
void I420ToRgb555(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                  int yStride, int uvStride, int width, int height, bool flip = false);
// Full-range (JFIF) conversion in floating point, truncated toward zero and clipped:
// width x height pixels of contiguous YUY2 to contiguous B, G, R.
void Yuy2ToBgr24(int width, PlaneByte* dst, const PlaneByte* src, int height);
// YUY2 to B, G, R, 0 with the coefficients of I420ToRgb32 (the first renderer's
// stand-in for the display hardware's conversion).
void Yuy2ToRgb32(PlaneByte* dst, int dstPitch, const PlaneByte* src, int srcPitch, int width, int height);
