/*
 * Converts planar pictures to packed YUV and RGB, and packed YUY2 to RGB. The packed YUV and
 * 16-bit RGB outputs go row by row through ForEachRow, while 24-bit and 32-bit RGB go through
 * VectorRgb, which takes two rows at a time so that their shared chroma is worked out once.
 * VectorPixel is the reference arithmetic for that second path: the SSE2 and AVX2 blocks must
 * match it bit for bit, since one row can be finished by all of them in turn. The only state kept
 * between calls is the 16-bit formats' tables and the AVX2 test, both set once and then only read.
 */
#include "ColorConversion.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
// Decided when compiling. Without it the scalar loops below handle whole rows, with the same
// results.
#define ZORF_HAVE_SSE2 1
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Says only that the AVX2 code can be compiled. HasAvx2 decides at run time whether it is called,
// and the target attribute confines AVX2 instructions to the one function that carries it.
#define ZORF_HAVE_AVX2_PATH 1
#endif

namespace {

// One row of each plane, plus where the destination row lies.
struct RowSet {
    const PlaneByte* y;
    const PlaneByte* u;
    const PlaneByte* v;
    // Already the flipped row where flip is set, so row functions need not know about it.
    PlaneByte* dst;
};

template <typename RowFn>
void ForEachRow(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                int yStride, int uvStride, int width, int height, bool flip, RowFn row) {
    // A null plane or an empty size writes nothing.
    if (!dst || !y || !u || !v || width <= 0 || height <= 0) return;
    for (int r = 0; r < height; ++r) {
        const int outRow = flip ? height - 1 - r : r;
        // Two luma rows share a chroma row: a height of 5 uses chroma rows 0, 0, 1, 1, 2, so the
        // chroma planes must hold the height halved and rounded up.
        const int c = r / 2;
        row(RowSet{y + static_cast<long>(r) * yStride, u + static_cast<long>(c) * uvStride,
                   v + static_cast<long>(c) * uvStride, dst + static_cast<long>(outRow) * dstPitch},
            width);
    }
}

// Does for an int what the saturating 16-bit vector adds and subtracts do in a lane.
inline int Sat16(int x) { return std::clamp(x, -32768, 32767); }
// Matches the unsigned saturation of the vector packs, so negative results become 0 and large ones
// 255.
inline PlaneByte Clip8(int x) { return static_cast<PlaneByte>(std::clamp(x, 0, 255)); }

// The vector arithmetic of one pixel, lane for lane.
inline void VectorPixel(int Y, int U, int V, PlaneByte& r, PlaneByte& g, PlaneByte& b) {
    // Grey has u = v = 0, so Y = 235 gives 74 * 219 = 16206, and 16206 >> 6 = 253 in all three
    // channels; Y = 16 gives 0.
    const int y = 74 * (Y - 16), u = U - 128, v = V - 128;
    r = Clip8(Sat16(y + 102 * v) >> 6);
    g = Clip8(Sat16(Sat16(y - 25 * u) - 52 * v) >> 6);
    // Blue is the one sum that can pass 32767: Y = U = 255 gives 17686 + 16383 = 34069. Saturating
    // keeps it at 32767, which clips to 255; a wrapping add would turn it negative and the
    // brightest blue into 0.
    b = Clip8(Sat16(y + 129 * u) >> 6);
}

#ifdef ZORF_HAVE_SSE2
// The chroma terms of 16 pixels (8 chroma samples, each doubled), shared by the two
// rows of a pair: 102 v, 25 u + 52 v and 129 u, low and high halves.
struct ChromaTerms {
    // Index 0 holds the terms of pixels 0-7 and index 1 those of pixels 8-15, matching the two
    // luma halves in VectorBlock.
    __m128i r[2], g[2], b[2];
};

// Reads exactly 8 bytes from each chroma plane. The low 16 bits kept by each multiply are the
// whole product, as the largest in size, 129 * -128 = -16512, still fits.
inline ChromaTerms Chroma(const PlaneByte* us, const PlaneByte* vs) {
    const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
    __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(us)), zero), c128);
    __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(vs)), zero), c128);
    const __m128i r = _mm_mullo_epi16(v, _mm_set1_epi16(102));
    const __m128i g = _mm_add_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(25)), _mm_mullo_epi16(v, _mm_set1_epi16(52)));
    const __m128i b = _mm_mullo_epi16(u, _mm_set1_epi16(129));
    // Unpacking a register with itself repeats each word, so chroma sample 0 serves pixels 0 and
    // 1, sample 1 pixels 2 and 3, and so on.
    return {{_mm_unpacklo_epi16(r, r), _mm_unpackhi_epi16(r, r)},
            {_mm_unpacklo_epi16(g, g), _mm_unpackhi_epi16(g, g)},
            {_mm_unpacklo_epi16(b, b), _mm_unpackhi_epi16(b, b)}};
}

// 16 pixels of one row: B, G, R as 16 bytes each. 25 u + 52 v never leaves the
// 16-bit range and y - 25 u cannot saturate, so subtracting the sum once gives
// what two saturating subtractions give.
inline void VectorBlock(const PlaneByte* ys, const ChromaTerms& c, __m128i& B, __m128i& G, __m128i& R) {
    const __m128i zero = _mm_setzero_si128(), c16 = _mm_set1_epi16(16), c74 = _mm_set1_epi16(74);
    const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys));
    __m128i out[2][3];
    for (int h = 0; h < 2; ++h) {
        __m128i y = h == 0 ? _mm_unpacklo_epi8(yb, zero) : _mm_unpackhi_epi8(yb, zero);
        // The largest luma term, 74 * 239 = 17686, fits in 16 bits, so the plain multiply is
        // exact.
        y = _mm_mullo_epi16(_mm_sub_epi16(y, c16), c74);
        out[h][0] = _mm_srai_epi16(_mm_adds_epi16(y, c.b[h]), 6);
        // The green term is subtracted, so Chroma must keep it as the positive sum 25 u + 52 v.
        out[h][1] = _mm_srai_epi16(_mm_subs_epi16(y, c.g[h]), 6);
        out[h][2] = _mm_srai_epi16(_mm_adds_epi16(y, c.r[h]), 6);
    }
    // The pack both clips to 0..255 and joins pixels 0-7 with 8-15 in order.
    B = _mm_packus_epi16(out[0][0], out[1][0]);
    G = _mm_packus_epi16(out[0][1], out[1][1]);
    R = _mm_packus_epi16(out[0][2], out[1][2]);
}

// 16 pixels as B, G, R, fourth into 64 bytes.
inline void StoreRgb32(PlaneByte* out, __m128i B, __m128i G, __m128i R, PlaneByte fourth) {
    const __m128i fill = _mm_set1_epi8(static_cast<char>(fourth));
    // Two rounds of interleaving: bytes first, into B G and R fourth pairs, then those pairs as
    // 16-bit units, which yields four whole pixels per store.
    __m128i bgLo = _mm_unpacklo_epi8(B, G), bgHi = _mm_unpackhi_epi8(B, G);
    __m128i r0Lo = _mm_unpacklo_epi8(R, fill), r0Hi = _mm_unpackhi_epi8(R, fill);
    auto* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(bgLo, r0Lo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLo, r0Lo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHi, r0Hi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHi, r0Hi));
}

template <int kBytes>
inline void StoreBlock(PlaneByte* out, __m128i B, __m128i G, __m128i R, PlaneByte fourth) {
    if constexpr (kBytes == 4) {
        StoreRgb32(out, B, G, R, fourth);
    } else {
        // Three-byte pixels go through a buffer so that exactly 48 bytes reach the destination.
        // Storing the 64-byte form directly would run 16 bytes past the block, and past the row's
        // end at the last one.
        alignas(16) PlaneByte tmp[64];
        StoreRgb32(tmp, B, G, R, 0);
        for (int i = 0; i < 16; ++i) std::memcpy(out + i * 3, tmp + i * 4, 3);
    }
}
#endif

template <int kBytes>
void VectorRgbTail(const PlaneByte* y, const PlaneByte* u, const PlaneByte* v, PlaneByte* dst, int from, int width,
                   PlaneByte fourth) {
    for (int x = from; x < width; ++x) {
        PlaneByte r, g, b;
        // x counts from the start of the row, not from the tail, so x / 2 picks the right chroma
        // sample. An odd width needs one for its last pixel too: 5 pixels read 3 samples.
        VectorPixel(y[x], u[x / 2], v[x / 2], r, g, b);
        PlaneByte* out = dst + x * kBytes;
        out[0] = b;
        out[1] = g;
        out[2] = r;
        if constexpr (kBytes == 4) out[3] = fourth;
    }
}

// Both rows of a pair from one pass over their chroma row; row1 may be null (the
// last row of an odd height). fourth: the fourth byte of a 32-bit pixel.
template <int kBytes>
void VectorRgbPair(const PlaneByte* y0, const PlaneByte* y1, const PlaneByte* u, const PlaneByte* v, PlaneByte* d0,
                   PlaneByte* d1, int width, PlaneByte fourth) {
    int x = 0;
#ifdef ZORF_HAVE_SSE2
    // Only full blocks are taken, so no load reaches past the row: a width of 40 gives two blocks
    // and leaves 8 pixels to the tail. x stays even, which keeps x / 2 on the chroma sample of the
    // block's first pixel.
    for (; x + 16 <= width; x += 16) {
        const ChromaTerms c = Chroma(u + x / 2, v + x / 2);
        __m128i B, G, R;
        VectorBlock(y0 + x, c, B, G, R);
        StoreBlock<kBytes>(d0 + x * kBytes, B, G, R, fourth);
        if (y1) {
            VectorBlock(y1 + x, c, B, G, R);
            StoreBlock<kBytes>(d1 + x * kBytes, B, G, R, fourth);
        }
    }
#endif
    // Starts where the blocks stopped, or at 0 when there were none.
    VectorRgbTail<kBytes>(y0, u, v, d0, x, width, fourth);
    if (y1) VectorRgbTail<kBytes>(y1, u, v, d1, x, width, fourth);
}

#ifdef ZORF_HAVE_AVX2_PATH
// The same arithmetic as the SSE2 blocks, 32 pixels at a time, for processors that
// have AVX2 (chosen once at run time). Each lane computes exactly what the 16-pixel
// block computes for it, so the output is the same byte for byte. The pixels are
// kept in the order AVX2's in-lane unpacks leave them: a row's 32 luma bytes
// unpacked give pixels 0-7 | 16-23 and 8-15 | 24-31, the 16 chroma samples as
// words doubled in place give the same, and packing the two halves puts pixels
// 0-31 in order again, so nothing has to cross the lanes before the stores.
__attribute__((target("avx2"))) void Rgb32PairAvx2(const PlaneByte* y0, const PlaneByte* y1, const PlaneByte* u,
                                                   const PlaneByte* v, PlaneByte* d0, PlaneByte* d1, int width,
                                                   PlaneByte fourth) {
    const __m256i c128 = _mm256_set1_epi16(128), c16 = _mm256_set1_epi16(16), c74 = _mm256_set1_epi16(74);
    const __m256i m102 = _mm256_set1_epi16(102), m25 = _mm256_set1_epi16(25), m52 = _mm256_set1_epi16(52),
                  m129 = _mm256_set1_epi16(129);
    const __m256i zero = _mm256_setzero_si256(), fill = _mm256_set1_epi8(static_cast<char>(fourth));
    int x = 0;
    // A width of 52 takes one round here; the other 20 pixels become one 16-pixel block and a tail
    // of 4 below.
    for (; x + 32 <= width; x += 32) {
        // Widening 16 chroma bytes straight to words keeps samples 0-7 in the low lane and 8-15 in
        // the high one, the order that the in-lane doubling below depends on.
        const __m256i uw = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2))), c128);
        const __m256i vw = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2))), c128);
        const __m256i cr = _mm256_mullo_epi16(vw, m102);
        const __m256i cg = _mm256_add_epi16(_mm256_mullo_epi16(uw, m25), _mm256_mullo_epi16(vw, m52));
        const __m256i cb = _mm256_mullo_epi16(uw, m129);
        // [h]: the terms of pixels 0-7 | 16-23 (h = 0) and 8-15 | 24-31 (h = 1).
        const __m256i r[2] = {_mm256_unpacklo_epi16(cr, cr), _mm256_unpackhi_epi16(cr, cr)};
        const __m256i g[2] = {_mm256_unpacklo_epi16(cg, cg), _mm256_unpackhi_epi16(cg, cg)};
        const __m256i b[2] = {_mm256_unpacklo_epi16(cb, cb), _mm256_unpackhi_epi16(cb, cb)};
        for (int row = 0; row < 2; ++row) {
            const PlaneByte* ys = row == 0 ? y0 : y1;
            // The second row is missing at the end of an odd height; d1 is null then too and must
            // not be used.
            if (ys == nullptr) break;
            PlaneByte* out = (row == 0 ? d0 : d1) + x * 4;
            const __m256i yb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ys + x));
            __m256i px[2][3];
            for (int h = 0; h < 2; ++h) {
                __m256i yw = h == 0 ? _mm256_unpacklo_epi8(yb, zero) : _mm256_unpackhi_epi8(yb, zero);
                yw = _mm256_mullo_epi16(_mm256_sub_epi16(yw, c16), c74);
                px[h][0] = _mm256_srai_epi16(_mm256_adds_epi16(yw, b[h]), 6);
                px[h][1] = _mm256_srai_epi16(_mm256_subs_epi16(yw, g[h]), 6);
                px[h][2] = _mm256_srai_epi16(_mm256_adds_epi16(yw, r[h]), 6);
            }
            // Bytes of pixels 0-31 in order.
            const __m256i B = _mm256_packus_epi16(px[0][0], px[1][0]);
            const __m256i G = _mm256_packus_epi16(px[0][1], px[1][1]);
            const __m256i R = _mm256_packus_epi16(px[0][2], px[1][2]);
            // B, G, R, fourth: the in-lane unpacks give pixels 0-3 | 16-19, 4-7 |
            // 20-23 ..., each lane stored where its pixels go.
            const __m256i bgLo = _mm256_unpacklo_epi8(B, G), bgHi = _mm256_unpackhi_epi8(B, G);
            const __m256i raLo = _mm256_unpacklo_epi8(R, fill), raHi = _mm256_unpackhi_epi8(R, fill);
            const __m256i q[4] = {_mm256_unpacklo_epi16(bgLo, raLo), _mm256_unpackhi_epi16(bgLo, raLo),
                                  _mm256_unpacklo_epi16(bgHi, raHi), _mm256_unpackhi_epi16(bgHi, raHi)};
            auto* o = reinterpret_cast<__m128i*>(out);
            for (int k = 0; k < 4; ++k) {
                // The low lane of q[k] holds pixels 4k to 4k + 3 and the high lane those 16
                // further on. For k = 1 these are pixels 4-7, stored at o + 1, and 20-23, stored
                // at o + 5.
                _mm_storeu_si128(o + k, _mm256_castsi256_si128(q[k]));
                _mm_storeu_si128(o + 4 + k, _mm256_extracti128_si256(q[k], 1));
            }
        }
    }
    // What is left, fewer than 32 pixels, by the 16-pixel blocks and the tail.
    if (x < width) {
        // y1 is tested before the offset is added, because a null pointer moved by x would no
        // longer compare as null and the missing row would be processed. x is a multiple of 32, so
        // the chroma offset is exact.
        VectorRgbPair<4>(y0 + x, y1 ? y1 + x : nullptr, u + x / 2, v + x / 2, d0 + x * 4, y1 ? d1 + x * 4 : nullptr,
                         width - x, fourth);
    }
}

bool HasAvx2() {
    // The processor is asked on the first call only; C++ makes this initialisation safe when
    // several threads arrive together.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

template <int kBytes>
void VectorRgb(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v, int yStride,
               int uvStride, int width, int height, bool flip, PlaneByte fourth = 0) {
    if (!dst || !y || !u || !v || width <= 0 || height <= 0) return;
    // Maps a source row to its destination row. With flip and a height of 4, source rows 0 and 1
    // go to rows 3 and 2, so a pair's second row lies before its first in memory.
    auto row = [&](int r) { return dst + static_cast<long>(flip ? height - 1 - r : r) * dstPitch; };
    for (int r = 0; r < height; r += 2) {
        // False only for the last row of an odd height, which is then converted alone with its own
        // chroma row.
        const bool pair = r + 1 < height;
#ifdef ZORF_HAVE_AVX2_PATH
        // The AVX2 routine stores four-byte pixels only, so 24-bit output takes the 16-pixel path
        // on every processor.
        if constexpr (kBytes == 4) {
            if (HasAvx2()) {
                Rgb32PairAvx2(y + static_cast<long>(r) * yStride, pair ? y + static_cast<long>(r + 1) * yStride : nullptr,
                              u + static_cast<long>(r / 2) * uvStride, v + static_cast<long>(r / 2) * uvStride, row(r),
                              pair ? row(r + 1) : nullptr, width, fourth);
                continue;
            }
        }
#endif
        VectorRgbPair<kBytes>(y + static_cast<long>(r) * yStride, pair ? y + static_cast<long>(r + 1) * yStride : nullptr,
                              u + static_cast<long>(r / 2) * uvStride, v + static_cast<long>(r / 2) * uvStride, row(r),
                              pair ? row(r + 1) : nullptr, width, fourth);
    }
}

template <bool kUyvy>
void PackedRow(const RowSet& s, int width) {
    int x = 0;
#ifdef ZORF_HAVE_SSE2
    for (; x + 16 <= width; x += 16) {
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.y + x));
        __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.u + x / 2));
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.v + x / 2));
        // Eight U V pairs, one for each two pixels; interleaving them with 16 luma bytes gives the
        // 32 output bytes.
        __m128i uv = _mm_unpacklo_epi8(u, v);
        auto* o = reinterpret_cast<__m128i*>(s.dst + x * 2);
        if constexpr (kUyvy) {
            _mm_storeu_si128(o, _mm_unpacklo_epi8(uv, y));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi8(uv, y));
        } else {
            _mm_storeu_si128(o, _mm_unpacklo_epi8(y, uv));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi8(y, uv));
        }
    }
#endif
    for (; x < width; ++x) {
        PlaneByte* out = s.dst + x * 2;
        // Even pixels carry U and odd ones V, so an odd width ends with a U that has no V after
        // it, and the row stays within width * 2 bytes.
        const PlaneByte chroma = (x & 1) ? s.v[x / 2] : s.u[x / 2];
        if constexpr (kUyvy) {
            out[0] = chroma;
            out[1] = s.y[x];
        } else {
            out[0] = s.y[x];
            out[1] = chroma;
        }
    }
}

// Each table holds one product per sample value, scaled by 8192, so a pixel needs only additions
// and shifts. The sums stay far inside an int: the largest, for blue, is 2278865 + 2099437 =
// 4378302.
struct RgbTables {
    std::array<int, 256> y, vr, vg, ug, ub;
    RgbTables() {
        for (int s = 0; s < 256; ++s) {
            y[s] = 9535 * (s - 16);
            vr[s] = 13074 * (s - 128);
            vg[s] = 6660 * (s - 128);
            ug[s] = 3203 * (s - 128);
            ub[s] = 16531 * (s - 128);
        }
    }
};

const RgbTables& Tables() {
    // Built on the first use and shared by all callers afterwards, read-only.
    static const RgbTables tables;
    return tables;
}

template <bool k565>
void TableRow(const RowSet& s, int width) {
    const RgbTables& t = Tables();
    // Starting at zero for each row keeps rows independent, so flip changes where a row lands but
    // not its pixels.
    int carryR = 0, carryG = 0, carryB = 0;
    for (int x = 0; x < width; ++x) {
        const int Y = t.y[s.y[x]], U = s.u[x / 2], V = s.v[x / 2];
        const int r = ((Y + t.vr[V]) >> 13) + carryR;
        const int g = ((Y - t.vg[V] - t.ug[U]) >> 13) + carryG;
        const int b = ((Y + t.ub[U]) >> 13) + carryB;
        // What the 5-bit channels would drop is handed to the next pixel. In flat grey with Y =
        // 130 each channel is 132: the first pixel keeps 132 >> 3 = 16 and carries 4, the second
        // is 136 and gives 17 with no carry, and so they alternate around the true 16.5. The carry
        // is taken before clipping and is 0 to 7 even for a negative sum.
        carryR = r & 7;
        carryG = g & 7;
        carryB = b & 7;
        const int R = Clip8(r), G = Clip8(g), B = Clip8(b);
        const std::uint16_t pixel = k565 ? static_cast<std::uint16_t>((R >> 3) << 11 | (G >> 2) << 5 | B >> 3)
                                         : static_cast<std::uint16_t>((R >> 3) << 10 | (G >> 3) << 5 | B >> 3);
        // Written byte by byte, low byte first, so the layout does not depend on the machine's
        // byte order or on dst being aligned.
        s.dst[x * 2] = static_cast<PlaneByte>(pixel & 0xFF);
        s.dst[x * 2 + 1] = static_cast<PlaneByte>(pixel >> 8);
    }
}

}  // namespace

void I420ToYuy2(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                int yStride, int uvStride, int width, int height, bool flip) {
    ForEachRow(dst, dstPitch, y, u, v, yStride, uvStride, width, height, flip, PackedRow<false>);
}

void I420ToUyvy(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                int yStride, int uvStride, int width, int height, bool flip) {
    ForEachRow(dst, dstPitch, y, u, v, yStride, uvStride, width, height, flip, PackedRow<true>);
}

void I420ToRgb32(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                 int yStride, int uvStride, int width, int height, bool flip) {
    // The fourth byte comes from VectorRgb's default of 0.
    VectorRgb<4>(dst, dstPitch, y, u, v, yStride, uvStride, width, height, flip);
}

void I420ToRgb32Opaque(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                       int yStride, int uvStride, int width, int height, bool flip) {
    VectorRgb<4>(dst, dstPitch, y, u, v, yStride, uvStride, width, height, flip, 0xFF);
}

void I420ToRgb24(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                 int yStride, int uvStride, int width, int height, bool flip) {
    VectorRgb<3>(dst, dstPitch, y, u, v, yStride, uvStride, width, height, flip);
}

void I420ToRgb565(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                  int yStride, int uvStride, int width, int height, bool flip) {
    ForEachRow(dst, dstPitch, y, u, v, yStride, uvStride, width, height, flip, TableRow<true>);
}

void I420ToRgb555(PlaneByte* dst, int dstPitch, const PlaneByte* y, const PlaneByte* u, const PlaneByte* v,
                  int yStride, int uvStride, int width, int height, bool flip) {
    ForEachRow(dst, dstPitch, y, u, v, yStride, uvStride, width, height, flip, TableRow<false>);
}

void Yuy2ToBgr24(int width, PlaneByte* dst, const PlaneByte* src, int height) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    // The picture is treated as one run of pixels, so neither buffer may have padding between
    // rows.
    const long pixels = static_cast<long>(width) * height;
    auto put = [](PlaneByte* out, int Y, double cr, double cg, double cb) {
        // The cast drops the fraction after the sum: Y = 100 with v = 10 and u = 0 gives red 114
        // from 114.02 and green 92 from 92.86.
        out[0] = Clip8(static_cast<int>(Y + cb));
        out[1] = Clip8(static_cast<int>(Y - cg));
        out[2] = Clip8(static_cast<int>(Y + cr));
    };
    // An odd pixel count ends with half a group: only its first pixel is written,
    // so neither buffer is read or written past its end.
    for (long p = 0; p < pixels; p += 2) {
        const PlaneByte* g = src + p * 2;
        const int u = g[1] - 128;
        // The half group at the end has no V byte to read, so the neutral 0 stands in for it.
        const int v = p + 1 < pixels ? g[3] - 128 : 0;
        const double cr = 1.402 * v, cg = 0.34414 * u + 0.71414 * v, cb = 1.772 * u;
        put(dst + p * 3, g[0], cr, cg, cb);
        if (p + 1 < pixels) put(dst + p * 3 + 3, g[2], cr, cg, cb);
    }
}

void Yuy2ToRgb32(PlaneByte* dst, int dstPitch, const PlaneByte* src, int srcPitch, int width, int height) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    for (int r = 0; r < height; ++r) {
        const PlaneByte* in = src + static_cast<long>(r) * srcPitch;
        PlaneByte* out = dst + static_cast<long>(r) * dstPitch;
        for (int x = 0; x < width; ++x) {
            // Clearing the low bit finds the group that a pixel shares with its neighbour: pixel 5
            // uses the group at byte 8, while its own luma is at byte 10.
            const PlaneByte* g = in + (x & ~1) * 2;
            PlaneByte rr, gg, bb;
            // At the end of an odd width V would lie past the row, so the neutral 128 is used:
            // with width 5, pixel 4 fails the test 5 < 5.
            VectorPixel(in[x * 2], g[1], (x | 1) < width ? g[3] : 128, rr, gg, bb);
            out[x * 4] = bb;
            out[x * 4 + 1] = gg;
            out[x * 4 + 2] = rr;
            out[x * 4 + 3] = 0;
        }
    }
}
