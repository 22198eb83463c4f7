#include "MapProjection.h"

#include <cmath>

namespace {

constexpr double kLngOrigin = 121.356364;
constexpr double kPixelsPerDegree = 93206.69081664472;
constexpr double kDegreesPerPixel = 1.0728843511537063e-05;
constexpr LONG kXOrigin = 28088455;
constexpr LONG kEquatorY = 16776960;  // 2^24 - 256
constexpr LONG kFirstStep = 41472;
constexpr LONG kNorthY = 12288;       // row 2510
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 33554432.0 / (2 * kPi);

double LatOfY(double y) {
    return (2 * std::atan(std::exp((kEquatorY - y) / kRadius)) - kPi / 2) * 180.0 / kPi;
}

// Truncation towards zero as the original's conversion; values a 32-bit pixel
// cannot hold (a garbled file's longitude) stop at its ends instead of being
// undefined.
LONG Truncate(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return LONG(v);
}

double Round6(double v) { return std::round(v * 1e6) / 1e6; }

// Row spacing wanted at a latitude: wide near the equator where the curve is
// almost straight, 4096 through the middle latitudes where the served area lies,
// opening up again towards 85 degrees. Only the relative density matters: the
// rows are placed so that exactly kRows of them fit.
double WantedStep(double lat) {
    static const double anchors[][2] = {{0, 41472}, {1, 14000}, {11, 10000}, {30, 4096},
                                        {50, 4096}, {72, 4700}, {85, 22000}, {90, 22000}};
    for (std::size_t i = 0; i + 1 < std::size(anchors); ++i) {
        const double a = anchors[i][0], b = anchors[i + 1][0];
        if (lat <= b) return anchors[i][1] + (anchors[i + 1][1] - anchors[i][1]) * (lat - a) / (b - a);
    }
    return anchors[std::size(anchors) - 1][1];
}

std::vector<CMapProjection::Row> BuildTable() {
    std::vector<CMapProjection::Row> rows;
    rows.reserve(CMapProjection::kRows);
    rows.push_back({kEquatorY, 0.0});
    // Rows 1 .. kRows-2 lie between the first step and row kRows-2 at kNorthY, placed
    // at equal steps of accumulated density 1/WantedStep.
    const LONG top = kEquatorY - kFirstStep;
    const int intervals = CMapProjection::kRows - 3;
    const int samples = 65536;
    std::vector<double> cumulative(samples + 1, 0.0);
    const double span = double(top - kNorthY);
    for (int i = 0; i < samples; ++i) {
        const double y = top - span * (i + 0.5) / samples;
        cumulative[i + 1] = cumulative[i] + 1.0 / WantedStep(LatOfY(y));
    }
    const double total = cumulative[samples];
    int s = 0;
    for (int k = 0; k <= intervals; ++k) {
        LONG y;
        if (k == 0) {
            y = top;
        } else if (k == intervals) {
            y = kNorthY;
        } else {
            const double want = total * k / intervals;
            while (s < samples && cumulative[s + 1] < want) ++s;
            const double part = (want - cumulative[s]) / (cumulative[s + 1] - cumulative[s]);
            const double yExact = top - span * (s + part) / samples;
            y = LONG(std::lround(yExact / 256.0)) * 256;
        }
        rows.push_back({y, Round6(LatOfY(y))});
    }
    rows.push_back({0, 90.0});
    return rows;
}

}  // namespace

CMapProjection::CMapProjection() {
    static const std::vector<Row> table = BuildTable();
    m_rows = &table;
}

LONG CMapProjection::getXbyLng(double lng) const {
    return Truncate((lng - kLngOrigin) * kPixelsPerDegree + kXOrigin);
}

double CMapProjection::getLngbyX(LONG x) const {
    return (double(x) - kXOrigin) * kDegreesPerPixel + kLngOrigin;
}

LONG CMapProjection::getYbyLat(double lat) const {
    const std::vector<Row>& r = *m_rows;
    int lo = 0, hi = kRows - 1;
    // Bisection on latitude, which grows with the row number. Row 0 is never an
    // exact hit: the search stops before testing it.
    while (lo + 1 < hi) {
        const int mid = (lo + hi) / 2;
        if (r[mid].lat == lat) return r[mid].y + kSouthShift;
        if (lat < r[mid].lat)
            hi = mid;
        else
            lo = mid;
    }
    const double y = r[lo].y + double(r[hi].y - r[lo].y) * (lat - r[lo].lat) / (r[hi].lat - r[lo].lat) + kSouthShift;
    return Truncate(y);
}

double CMapProjection::getLatbyY(LONG y) const {
    const std::vector<Row>& r = *m_rows;
    const std::int64_t a = std::int64_t(y) - kSouthShift;
    int lo = 0, hi = kRows - 1;
    while (lo + 1 < hi) {
        const int mid = (lo + hi) / 2;
        if (r[mid].y == a) return r[mid].lat;
        if (r[mid].y < a)
            hi = mid;
        else
            lo = mid;
    }
    return r[lo].lat + (r[hi].lat - r[lo].lat) * double(a - r[lo].y) / double(r[hi].y - r[lo].y);
}

LONG CMapProjection::getDistance(double lng1, double lat1, double lng2, double lat2) {
    constexpr double kRad = 0.017453292519943295;
    double dlng = std::fabs(lng1 - lng2);
    if (dlng > 180) dlng = 360 - dlng;
    const double a1 = lat1 * kRad, a2 = lat2 * kRad, d = dlng * kRad;
    double c2 = 2 - 2 * std::sin(a2) * std::sin(a1) - 2 * std::cos(d) * std::cos(a2) * std::cos(a1);
    // Rounding can push the same point a hair below zero.
    if (c2 < 0) c2 = 0;
    double half = std::sqrt(c2) * 0.5;
    if (half > 1) half = 1;
    return LONG(std::asin(half) * 12756272.98 + 0.5);
}
