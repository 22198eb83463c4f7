// The converters against their arithmetic, written out per pixel, and against
// libswscale on the same planes.
#include "ColorConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/pixfmt.h>
}

namespace {

struct Planes {
    int w, h;
    std::vector<PlaneByte> y, u, v;
    Planes(int width, int height, unsigned seed = 1) : w(width), h(height) {
        std::mt19937 rng(seed);
        y.resize(static_cast<size_t>(w) * h);
        u.resize(static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2));
        v.resize(u.size());
        for (auto& b : y) b = static_cast<PlaneByte>(rng());
        for (auto& b : u) b = static_cast<PlaneByte>(rng());
        for (auto& b : v) b = static_cast<PlaneByte>(rng());
    }
    Planes& Fill(int Y, int U, int V) {
        std::fill(y.begin(), y.end(), Y);
        std::fill(u.begin(), u.end(), U);
        std::fill(v.begin(), v.end(), V);
        return *this;
    }
    int cw() const { return (w + 1) / 2; }
    PlaneByte Y(int x, int r) const { return y[r * w + x]; }
    PlaneByte U(int x, int r) const { return u[(r / 2) * cw() + x / 2]; }
    PlaneByte V(int x, int r) const { return v[(r / 2) * cw() + x / 2]; }
};

using I420Fn = void (*)(PlaneByte*, int, const PlaneByte*, const PlaneByte*, const PlaneByte*, int, int, int, int, bool);

std::vector<PlaneByte> Convert(I420Fn fn, const Planes& p, int bpp, bool flip = false) {
    // One guard byte past every row shows a write beyond the width.
    const int pitch = p.w * bpp + 1;
    std::vector<PlaneByte> out(static_cast<size_t>(pitch) * p.h, 0xA5);
    fn(out.data(), pitch, p.y.data(), p.u.data(), p.v.data(), p.w, p.cw(), p.w, p.h, flip);
    for (int r = 0; r < p.h; ++r) EXPECT_EQ(out[r * pitch + p.w * bpp], 0xA5) << "row " << r;
    std::vector<PlaneByte> packed;
    for (int r = 0; r < p.h; ++r) packed.insert(packed.end(), out.begin() + r * pitch, out.begin() + r * pitch + p.w * bpp);
    return packed;
}

int Sat16(int x) { return std::clamp(x, -32768, 32767); }
int Clip(int x) { return std::clamp(x, 0, 255); }

TEST(ColorConversion, VectorMembersFollowTheirFixedPointArithmeticForEveryPixel) {
    // Widths that end on whole 32- and 16-pixel blocks and between them, odd heights.
    for (auto [w, h] : {std::pair{64, 8}, {37, 5}, {16, 1}, {2, 2}, {120, 3}, {100, 7}, {1922, 4}}) {
        Planes p(w, h, w * 31 + h);
        auto rgb32 = Convert(I420ToRgb32, p, 4);
        auto opaque = Convert(I420ToRgb32Opaque, p, 4);
        auto rgb24 = Convert(I420ToRgb24, p, 3);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const int y = 74 * (p.Y(x, r) - 16), u = p.U(x, r) - 128, v = p.V(x, r) - 128;
                const int R = Clip(Sat16(y + 102 * v) >> 6), G = Clip(Sat16(Sat16(y - 25 * u) - 52 * v) >> 6),
                          B = Clip(Sat16(y + 129 * u) >> 6);
                const size_t i = static_cast<size_t>(r) * w + x;
                ASSERT_EQ(rgb32[i * 4], B) << w << "x" << h << " at " << x << "," << r;
                ASSERT_EQ(rgb32[i * 4 + 1], G);
                ASSERT_EQ(rgb32[i * 4 + 2], R);
                ASSERT_EQ(rgb32[i * 4 + 3], 0);
                // The window's form: the same colour, the fourth byte opaque.
                ASSERT_EQ(opaque[i * 4], B) << w << "x" << h << " at " << x << "," << r;
                ASSERT_EQ(opaque[i * 4 + 1], G);
                ASSERT_EQ(opaque[i * 4 + 2], R);
                ASSERT_EQ(opaque[i * 4 + 3], 0xFF);
                ASSERT_EQ(rgb24[i * 3], B);
                ASSERT_EQ(rgb24[i * 3 + 1], G);
                ASSERT_EQ(rgb24[i * 3 + 2], R);
            }
    }
}

// The colours of the video standard (BT.601, studio range), from its formula in
// floating point, not from the converter's arithmetic: black, white, mid grey and
// the primaries. The converters' coefficients are sixty-fourths and their results
// are cut, not rounded: white comes out at 253, a level or two under 255, and no
// colour is further than three levels from the formula.
TEST(ColorConversion, StandardColoursWithinTheCoefficientsOfTheFormula) {
    struct Case {
        const char* name;
        int y, u, v;
    } cases[] = {{"black", 16, 128, 128}, {"white", 235, 128, 128}, {"grey", 126, 128, 128},
                 {"red", 81, 90, 240},    {"green", 145, 54, 34},   {"blue", 41, 240, 110}};
    for (const Case& c : cases) {
        const double y = 1.164 * (c.y - 16), u = c.u - 128, v = c.v - 128;
        const auto level = [](double x) { return std::clamp(x, 0.0, 255.0); };
        const double R = level(y + 1.596 * v), G = level(y - 0.391 * u - 0.813 * v), B = level(y + 2.018 * u);
        Planes p(8, 2);
        p.Fill(c.y, c.u, c.v);
        for (auto [fn, bpp] : {std::pair<I420Fn, int>{I420ToRgb32, 4}, {I420ToRgb24, 3}}) {
            const auto out = Convert(fn, p, bpp);
            for (std::size_t i = 0; i + 2 < out.size(); i += static_cast<std::size_t>(bpp)) {
                EXPECT_NEAR(out[i], B, 3.0) << c.name << " bpp " << bpp;
                EXPECT_NEAR(out[i + 1], G, 3.0) << c.name << " bpp " << bpp;
                EXPECT_NEAR(out[i + 2], R, 3.0) << c.name << " bpp " << bpp;
                if (bpp == 4) EXPECT_EQ(out[i + 3], 0) << c.name;
            }
        }
    }
    // Black is black in every format, with nothing carried along the row.
    Planes black(32, 2);
    black.Fill(16, 128, 128);
    for (I420Fn fn : {&I420ToRgb565, &I420ToRgb555})
        for (auto b : Convert(fn, black, 2)) ASSERT_EQ(b, 0);
}

TEST(ColorConversion, SixteenBitMembersPackTheirTablesWithTheErrorCarry) {
    Planes p(41, 3, 7);
    for (bool is565 : {true, false}) {
        auto out = Convert(is565 ? I420ToRgb565 : I420ToRgb555, p, 2);
        for (int r = 0; r < p.h; ++r) {
            int cr = 0, cg = 0, cb = 0;
            for (int x = 0; x < p.w; ++x) {
                const int Y = 9535 * (p.Y(x, r) - 16), U = p.U(x, r) - 128, V = p.V(x, r) - 128;
                int R = ((Y + 13074 * V) >> 13) + cr, G = ((Y - 6660 * V - 3203 * U) >> 13) + cg,
                    B = ((Y + 16531 * U) >> 13) + cb;
                cr = R & 7, cg = G & 7, cb = B & 7;
                R = Clip(R), G = Clip(G), B = Clip(B);
                const int expected =
                    is565 ? (R >> 3) << 11 | (G >> 2) << 5 | B >> 3 : (R >> 3) << 10 | (G >> 3) << 5 | B >> 3;
                const size_t i = (static_cast<size_t>(r) * p.w + x) * 2;
                ASSERT_EQ(out[i] | out[i + 1] << 8, expected) << is565 << " " << x << "," << r;
            }
        }
    }
    // 565 packs red into the top bits: pure red is 0xF800, 555 puts it at 0x7C00.
    Planes red(2, 1);
    red.Fill(82, 90, 240);  // BT.601 studio red
    auto r565 = Convert(I420ToRgb565, red, 2), r555 = Convert(I420ToRgb555, red, 2);
    EXPECT_EQ((r565[1] << 8 | r565[0]) & 0xF800, 0xF800);
    EXPECT_EQ((r555[1] << 8 | r555[0]) & 0xFC00, 0x7C00);
}

TEST(ColorConversion, FlatGreyShowsTheCarryAsARegularPatternAlongTheRow) {
    Planes grey(16, 1);
    grey.Fill(100, 128, 128);
    auto out = Convert(I420ToRgb565, grey, 2);
    std::vector<int> blues;
    for (int x = 0; x < 16; ++x) blues.push_back(out[x * 2] & 0x1F);
    // (100-16) x 9535 >> 13 is 97: the carry adds 1, 2 ... and blue steps between
    // two codes with a period, never a flat run the length of the row.
    EXPECT_NE(std::count(blues.begin(), blues.end(), blues[0]), 16);
    for (int b : blues) EXPECT_TRUE(b == 97 >> 3 || b == (97 >> 3) + 1) << b;
}

TEST(ColorConversion, PackedMembersInterleaveTheSharedChromaRow) {
    for (auto [w, h] : {std::pair{48, 4}, {18, 3}}) {
        Planes p(w, h, 3);
        auto yuy2 = Convert(I420ToYuy2, p, 2);
        auto uyvy = Convert(I420ToUyvy, p, 2);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const size_t i = (static_cast<size_t>(r) * w + x) * 2;
                const int chroma = (x & 1) ? p.V(x, r) : p.U(x, r);
                ASSERT_EQ(yuy2[i], p.Y(x, r));
                ASSERT_EQ(yuy2[i + 1], chroma);
                ASSERT_EQ(uyvy[i], chroma);
                ASSERT_EQ(uyvy[i + 1], p.Y(x, r));
            }
    }
}

TEST(ColorConversion, FlipWritesTheLastRowFirst) {
    Planes p(32, 4, 5);
    auto straight = Convert(I420ToRgb32, p, 4), flipped = Convert(I420ToRgb32, p, 4, true);
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(std::equal(straight.begin() + r * 128, straight.begin() + r * 128 + 128,
                               flipped.begin() + (3 - r) * 128));
}

TEST(ColorConversion, StillConverterUsesFullRangeFloatingPointTruncated) {
    const PlaneByte zero[4] = {0, 0, 0, 0};
    PlaneByte out[6];
    Yuy2ToBgr24(2, out, zero, 1);
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{0, 135, 0}));
    std::mt19937 rng(9);
    std::vector<PlaneByte> yuy2(64 * 4);
    for (auto& b : yuy2) b = static_cast<PlaneByte>(rng());
    std::vector<PlaneByte> bgr(64 * 2 * 3);
    Yuy2ToBgr24(64, bgr.data(), yuy2.data(), 2);
    for (int p = 0; p < 128; ++p) {
        const PlaneByte* g = &yuy2[(p & ~1) * 2];
        const double Y = yuy2[p * 2], U = g[1] - 128.0, V = g[3] - 128.0;
        EXPECT_EQ(bgr[p * 3], Clip(static_cast<int>(Y + 1.772 * U)));
        EXPECT_EQ(bgr[p * 3 + 1], Clip(static_cast<int>(Y - 0.34414 * U - 0.71414 * V)));
        EXPECT_EQ(bgr[p * 3 + 2], Clip(static_cast<int>(Y + 1.402 * V)));
    }
    // An odd number of pixels: the last half group writes one pixel and no more.
    std::vector<PlaneByte> odd(3 * 3 + 1, 0xA5);
    Yuy2ToBgr24(3, odd.data(), yuy2.data(), 1);
    EXPECT_EQ(odd[9], 0xA5);
}

// libswscale's BT.601 conversions on the same planes.
std::vector<PlaneByte> Swscale(const Planes& p, AVPixelFormat out, int bpp, int flags = SWS_POINT) {
    SwsContext* sws = sws_getContext(p.w, p.h, AV_PIX_FMT_YUV420P, p.w, p.h, out, flags, nullptr, nullptr, nullptr);
    EXPECT_NE(sws, nullptr);
    std::vector<PlaneByte> dst(static_cast<size_t>(p.w) * p.h * bpp);
    const uint8_t* src[3] = {p.y.data(), p.u.data(), p.v.data()};
    const int srcStride[3] = {p.w, p.cw(), p.cw()};
    uint8_t* dstPlanes[1] = {dst.data()};
    const int dstStride[1] = {p.w * bpp};
    sws_scale(sws, src, srcStride, 0, p.h, dstPlanes, dstStride);
    sws_freeContext(sws);
    return dst;
}

TEST(ColorConversion, PackedMembersMatchSwscaleExactly) {
    Planes p(352, 288, 11);
    EXPECT_EQ(Convert(I420ToYuy2, p, 2), Swscale(p, AV_PIX_FMT_YUYV422, 2));
    EXPECT_EQ(Convert(I420ToUyvy, p, 2), Swscale(p, AV_PIX_FMT_UYVY422, 2));
}

TEST(ColorConversion, RgbMembersAgreeWithSwscaleWithinTheirCoefficients) {
    // Pictures a camera gives: smooth gradients in the studio range, not noise.
    Planes p(352, 288);
    for (int r = 0; r < p.h; ++r)
        for (int x = 0; x < p.w; ++x) p.y[r * p.w + x] = static_cast<PlaneByte>(16 + (x + r) * 219 / (p.w + p.h));
    for (int r = 0; r < p.h / 2; ++r)
        for (int x = 0; x < p.cw(); ++x) {
            p.u[r * p.cw() + x] = static_cast<PlaneByte>(16 + x * 224 / p.cw());
            p.v[r * p.cw() + x] = static_cast<PlaneByte>(16 + r * 224 / (p.h / 2));
        }
    auto ours = Convert(I420ToRgb32, p, 4);
    auto theirs = Swscale(p, AV_PIX_FMT_BGRA, 4, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT);
    // The renderer's 1/64 coefficients (74 for 1.164, 102 for 1.596, 25 for 0.392,
    // 52 for 0.813, 129 for 2.018) and its truncating shift: within one level of
    // the exact conversion plus what the coefficients' own error adds up to.
    for (int r = 0; r < p.h; ++r)
        for (int x = 0; x < p.w; ++x) {
            const double y = p.Y(x, r) - 16, u = p.U(x, r) - 128, v = p.V(x, r) - 128;
            const double dy = y * (1.164383 - 74 / 64.0);
            const double bound[3] = {1.5 + std::abs(dy + u * (2.017232 - 129 / 64.0)),
                                     1.5 + std::abs(dy - u * (0.391762 - 25 / 64.0) - v * (0.812968 - 52 / 64.0)),
                                     1.5 + std::abs(dy + v * (1.596027 - 102 / 64.0))};
            const size_t i = (static_cast<size_t>(r) * p.w + x) * 4;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(ours[i + c] - theirs[i + c]);
                ASSERT_LE(d, bound[c]) << "channel " << c << " at " << x << "," << r;
            }
        }
}

TEST(ColorConversion, StillConverterMatchesSwscaleFullRangeWithinOneLevel) {
    std::mt19937 rng(4);
    const int w = 64, h = 16;
    std::vector<PlaneByte> yuy2(w * h * 2);
    for (auto& b : yuy2) b = static_cast<PlaneByte>(rng());
    std::vector<PlaneByte> ours(w * h * 3), theirs(w * h * 3);
    Yuy2ToBgr24(w, ours.data(), yuy2.data(), h);
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUYV422, w, h, AV_PIX_FMT_BGR24,
                                     SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(sws, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
    const uint8_t* src[1] = {yuy2.data()};
    const int srcStride[1] = {w * 2};
    uint8_t* dst[1] = {theirs.data()};
    const int dstStride[1] = {w * 3};
    sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
    sws_freeContext(sws);
    // Truncation against libswscale's rounding: one level, and two only where its
    // fixed-point chroma terms round the other way.
    int beyondOne = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        ASSERT_LE(std::abs(ours[i] - theirs[i]), 2) << i;
        beyondOne += std::abs(ours[i] - theirs[i]) > 1;
    }
    EXPECT_LT(beyondOne, static_cast<int>(ours.size()) / 100);
}

}  // namespace
