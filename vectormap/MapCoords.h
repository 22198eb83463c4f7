#pragma once
// Conversions between the position forms Korbex works with: ddmm.mmmm doubles of the
// hosts, map units (1/100 arc-second), degrees, metres, screen pixels and the
// scrambled "ZY" integers, and the affine transform between map units and pixels.
#include <array>

#include "WinTypes.h"

int DdmmToMapUnits(double v);
double MapUnitsToDdmm(int u);
double MapUnitsToDegrees(int u);
// toZY: plain map units to the ZY form; otherwise back. Exact inverses.
void ScrambleZY(int x, int y, int* outX, int* outY, bool toZY);

struct ViewRect {
    int left = 0;    // x
    int top = 0;     // y of the north edge
    int right = 0;   // x
    int bottom = 0;  // y of the south edge
    bool operator==(const ViewRect&) const = default;
};
struct ClientRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ClientRect&) const = default;
};

bool PtInClient(short sx, short sy, const ClientRect& rect);
ViewRect NormalizeRect(int ax, int ay, int bx, int by);
// Normalised intersection; empty (left > right or top > bottom) when they do not overlap.
ViewRect IntersectViewRects(const ViewRect& r1, const ViewRect& r2);
bool IsEmptyRect(const ViewRect& r);
ViewRect LargerRect(const ViewRect& r1, const ViewRect& r2);

using Affine = std::array<double, 6>;
struct DPoint {
    double x = 0, y = 0;
};
// The affine map taking each Qi to Pi. FALSE (coefficients untouched) when the three
// points Q are collinear: a drawing or viewed area of no width or height.
BOOL SolveAffine(const DPoint P[3], const DPoint Q[3], Affine& out);
// Applies a transform; results truncated toward zero and clamped to the int range.
void ApplyAffine(const Affine& t, double qx, double qy, int* x, int* y);

// Kilometres between two points in degrees; 60000 when a coordinate is exactly 0.
double GeoDistanceKm(double lng1, double lat1, double lng2, double lat2, double* bearing);
double DistanceMeters(int x1, int y1, int x2, int y2);
double DistanceAndBearing(int x1, int y1, int x2, int y2, double* bearing);
