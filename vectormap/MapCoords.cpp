/*
 * Converts coordinates between ddmm doubles, integer map units (360000 to the degree), degrees,
 * pixels and the scrambled form, with the rectangle and distance arithmetic that goes with them.
 * No state is kept between calls. Results that go from double to int pass through one clamping
 * helper, and the metre distances turn map units into degrees and share one kilometre routine.
 */
#include "MapCoords.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {
// The ZY constants: masks of at most 26 and 25 bits, offsets below 65536.
constexpr std::uint32_t kZyMaskX = 0x02A5C3E1u;
constexpr std::uint32_t kZyMaskY = 0x0153B7A9u;
constexpr std::uint32_t kZyAddX = 40503u;
constexpr std::uint32_t kZyAddY = 27191u;

// Casting a NaN or an out-of-range double to int is undefined in C++, so NaN becomes 0 and large
// values stop at the int limits.
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}
}  // namespace

// 3130.5 splits into deg 31 and 30.5 minutes: 1830 + 111600 = 113430 seconds, or 11343000 units.
int DdmmToMapUnits(double v) {
    double deg = std::trunc(v * 0.01);
    return TruncToInt(((v - 100.0 * deg) * 60.0 + 3600.0 * deg) * 100.0);
}

// 11343000 is 31 whole degrees with 183000 left over, and 183000 / 6000 is 30.5 minutes, giving
// 3130.5.
double MapUnitsToDdmm(int u) {
    std::uint32_t w = static_cast<std::uint32_t>(u);
    std::uint64_t whole = static_cast<std::uint64_t>(w / 360000u) * 100u;
    return static_cast<double>(whole) + static_cast<double>(w % 360000u) * (1.0 / 6000.0);
}

double MapUnitsToDegrees(int u) { return static_cast<double>(static_cast<std::uint32_t>(u)) * 2.777777777777778e-6; }

void ScrambleZY(int x, int y, int* outX, int* outY, bool toZY) {
    std::uint32_t ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
    std::uint32_t rx, ry;
    // The backward branch undoes the steps in reverse order, offset first and mask second.
    // Unsigned arithmetic wraps, which keeps the round trip exact.
    if (toZY) {
        rx = (ux ^ kZyMaskX) + kZyAddX;
        ry = (uy ^ kZyMaskY) - kZyAddY;
    } else {
        rx = (ux - kZyAddX) ^ kZyMaskX;
        ry = (uy + kZyAddY) ^ kZyMaskY;
    }
    if (outX) *outX = static_cast<int>(rx);
    if (outY) *outY = static_cast<int>(ry);
}

bool PtInClient(short sx, short sy, const ClientRect& r) {
    return sx >= r.left && sx <= r.right && sy >= r.top && sy <= r.bottom;
}

ViewRect NormalizeRect(int ax, int ay, int bx, int by) {
    return ViewRect{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// Rectangles that merely touch, such as 0..10 and 10..20, give left == right == 10, which
// IsEmptyRect does not count as empty.
ViewRect IntersectViewRects(const ViewRect& a, const ViewRect& b) {
    ViewRect r1 = NormalizeRect(a.left, a.top, a.right, a.bottom);
    ViewRect r2 = NormalizeRect(b.left, b.top, b.right, b.bottom);
    return ViewRect{std::max(r1.left, r2.left), std::max(r1.top, r2.top), std::min(r1.right, r2.right),
                    std::min(r1.bottom, r2.bottom)};
}

bool IsEmptyRect(const ViewRect& r) { return r.left > r.right || r.top > r.bottom; }

ViewRect LargerRect(const ViewRect& r1, const ViewRect& r2) {
    // Widening before the subtraction keeps extreme coordinates from overflowing int, and the
    // absolute values admit unnormalised rectangles. On equal areas r2 wins.
    auto area = [](const ViewRect& r) {
        return std::llabs(static_cast<long long>(r.right) - r.left) * std::llabs(static_cast<long long>(r.bottom) - r.top);
    };
    return area(r2) >= area(r1) ? r2 : r1;
}

BOOL SolveAffine(const DPoint P[3], const DPoint Q[3], Affine& out) {
    // Cramer's rule on the differences from point 0; det is twice the signed area of triangle Q.
    double det = (Q[2].y - Q[0].y) * (Q[1].x - Q[0].x) - (Q[1].y - Q[0].y) * (Q[2].x - Q[0].x);
    if (det == 0.0 || !std::isfinite(det)) return FALSE;
    double a = ((Q[2].y - Q[0].y) * (P[1].x - P[0].x) - (Q[1].y - Q[0].y) * (P[2].x - P[0].x)) / det;
    double b = ((Q[1].x - Q[0].x) * (P[2].x - P[0].x) - (Q[2].x - Q[0].x) * (P[1].x - P[0].x)) / det;
    double c = ((Q[2].y - Q[0].y) * (P[1].y - P[0].y) - (Q[1].y - Q[0].y) * (P[2].y - P[0].y)) / det;
    double d = ((Q[1].x - Q[0].x) * (P[2].y - P[0].y) - (Q[2].x - Q[0].x) * (P[1].y - P[0].y)) / det;
    double e = P[0].x - a * Q[0].x - b * Q[0].y;
    double f = P[0].y - c * Q[0].x - d * Q[0].y;
    out = {a, b, c, d, e, f};
    return TRUE;
}

void ApplyAffine(const Affine& t, double qx, double qy, int* x, int* y) {
    if (x) *x = TruncToInt(t[0] * qx + t[1] * qy + t[4]);
    if (y) *y = TruncToInt(t[2] * qx + t[3] * qy + t[5]);
}

double GeoDistanceKm(double lng1, double lat1, double lng2, double lat2, double* bearing) {
    const double k = 0.01745329277777778;
    double lngRad1 = lng1 * k, latRad1 = lat1 * k, lngRad2 = lng2 * k, latRad2 = lat2 * k;
    // The radius falls linearly from 6378137 m at latitude 0 to 6356725 m at 90. Only the first
    // point's latitude sets it, so swapping the points can change the result slightly.
    double ec1 = 6356725.0 + (6378137.0 - 6356725.0) * (90.0 - lat1) / 90.0;
    double ed1 = ec1 * std::cos(latRad1);
    if (lngRad1 == 0.0 || latRad1 == 0.0 || lngRad2 == 0.0 || latRad2 == 0.0) return 60000.0;
    double dx = (lngRad2 - lngRad1) * ed1;
    double dy = (latRad2 - latRad1) * ec1;
    double d = std::sqrt(dx * dx + dy * dy);
    if (dy == 0.0) {
        if (bearing) *bearing = 0.0;
        return d * 0.001;
    }
    if (!bearing) return d * 0.001;
    double theta = std::atan(std::fabs(dx / dy)) * 57.29577866666166;
    double dLng = lng2 - lng1, dLat = lat2 - lat1;
    double b = theta;
    // theta is the angle away from the north-south line; the signs of the differences turn it into
    // a clockwise bearing. With theta 30, south-east gives 150 and north-west 330.
    if (dLng > 0 && dLat > 0)
        b = theta;
    else if (dLng > 0 && dLat <= 0)
        b = 180.0 - theta;
    else if (dLng <= 0 && dLat < 0)
        b = 180.0 + theta;
    else if (dLng < 0 && dLat >= 0)
        b = 360.0 - theta;
    else
        b = theta;  // dLng == 0, dLat >= 0
    *bearing = b;
    return d * 0.001;
}

double DistanceMeters(int x1, int y1, int x2, int y2) {
    return GeoDistanceKm(MapUnitsToDegrees(x1), MapUnitsToDegrees(y1), MapUnitsToDegrees(x2), MapUnitsToDegrees(y2),
                         nullptr) *
           1000.0;
}

double DistanceAndBearing(int x1, int y1, int x2, int y2, double* bearing) {
    return GeoDistanceKm(MapUnitsToDegrees(x1), MapUnitsToDegrees(y1), MapUnitsToDegrees(x2), MapUnitsToDegrees(y2),
                         bearing) *
           1000.0;
}
