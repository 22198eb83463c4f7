/*
 * Computes a synthetic city from formulas, so no map is stored and equal inputs give equal
 * results. Streets are numbered from the south-west corner, and the counts, names, nearest street
 * and drawing all derive from that numbering. Describe turns a position into street names;
 * DrawTile finds the position of each pixel and chooses its colour in the order outside, street,
 * river, park, land. The methods are static and share nothing but constants.
 */
#include "DemoCity.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kNames[] = {"中山", "人民", "延安", "南京", "北京", "淮海", "长安", "复兴", "建国",
                              "新华", "和平", "解放", "胜利", "光明", "东方", "世纪", "振兴", "文化",
                              "科技", "江滨", "花园", "金桥", "银河", "凤凰", "龙华", "虹桥"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];
const char* const kOrdinals[] = {"", "二", "三", "四"};

std::string StreetName(int index, const char* suffix) {
    if (index < 0) index = -index;
    // Index 30 takes name 4 and ordinal 1, so with the suffix 路 it is 北京二路. The 26 names and 4
    // ordinals give 104 names before they repeat, more than either direction has streets (53 and
    // 73).
    return std::string(kNames[index % kNameCount]) + kOrdinals[(index / kNameCount) % 4] + suffix;
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

const unsigned int CDemoCity::kPalette[kColourCount] = {0xF2EFE9, 0xC8E6B0, 0xAAD3DF, 0xC9C2B8,
                                                         0xFFFFFF, 0xFCD68A, 0xE8E4DC};

// The division can land just beside 52, so it is rounded, not cut; the + 1 counts the street on
// the far edge, giving 53.
int CDemoCity::EastWestCount() { return static_cast<int>(std::lround((kMaxLat - kMinLat) / kBlock)) + 1; }
int CDemoCity::NorthSouthCount() { return static_cast<int>(std::lround((kMaxLng - kMinLng) / kBlock)) + 1; }
std::string CDemoCity::EastWestName(int i) { return StreetName(i, "路"); }
std::string CDemoCity::NorthSouthName(int j) { return StreetName(j, "街"); }

double CDemoCity::RiverLng(double lat) { return 121.505 + 0.018 * std::sin((lat - kMinLat) * 24.0); }

bool CDemoCity::IsPark(int i, int j) { return ((i * 7 + j * 13) % 23) == 0; }

bool CDemoCity::Describe(double lng, double lat, std::string& road, std::string& eastWest, std::string& northSouth) {
    if (lat < kMinLat - kBlock || lat > kMaxLat + kBlock || lng < kMinLng - kBlock || lng > kMaxLng + kBlock)
        return false;
    // A position up to one block outside is accepted and clamped to the edge street. Latitude
    // 31.2312 gives 26.24, so street 26.
    const int i = std::clamp(static_cast<int>(std::lround((lat - kMinLat) / kBlock)), 0, EastWestCount() - 1);
    const int j = std::clamp(static_cast<int>(std::lround((lng - kMinLng) / kBlock)), 0, NorthSouthCount() - 1);
    eastWest = EastWestName(i);
    northSouth = NorthSouthName(j);
    const double dLat = std::fabs(lat - EastWestLat(i));
    // A degree of longitude is shorter than one of latitude by this cosine, so scaling makes the
    // two distances comparable.
    const double dLng = std::fabs(lng - NorthSouthLng(j)) * std::cos(lat * kPi / 180);
    road = dLat <= dLng ? eastWest : northSouth;
    return true;
}

void CDemoCity::DrawTile(int zoom, int x, int y, std::vector<unsigned char>& pixels) {
    constexpr int kSide = 256;
    pixels.assign(kSide * kSide, kLand);
    const double worldPixels = kSide * std::pow(2.0, zoom);
    // Metres per pixel at the city's latitude, for street widths.
    const double metres = 40075016.686 * std::cos(31.23 * kPi / 180) / worldPixels;
    const double minorWidth = 14.0 / metres, mainWidth = 28.0 / metres;
    // At zoom 12 a minor street is about 0.43 pixel wide and is left out; at zoom 13 it is about
    // 0.86 and is drawn.
    const bool showMinor = minorWidth >= 0.6;
    std::vector<double> lngOf(kSide), latOf(kSide);
    for (int p = 0; p < kSide; ++p) {
        lngOf[p] = (x * kSide + p + 0.5) / worldPixels * 360.0 - 180.0;
        const double n = kPi - 2.0 * kPi * (y * kSide + p + 0.5) / worldPixels;
        latOf[p] = 180.0 / kPi * std::atan(std::sinh(n));
    }
    const double degPerPixelLng = 360.0 / worldPixels;
    for (int row = 0; row < kSide; ++row) {
        const double lat = latOf[row];
        // Degrees of latitude per pixel at this row.
        const double degPerPixelLat = std::fabs(latOf[std::min(row + 1, kSide - 1)] - latOf[std::max(row - 1, 0)]) /
                                      (row == 0 || row == kSide - 1 ? 1.0 : 2.0);
        const bool insideLat = lat >= kMinLat - kBlock / 2 && lat <= kMaxLat + kBlock / 2;
        const double fi = (lat - kMinLat) / kBlock;
        const int i = static_cast<int>(std::lround(fi));
        const double rowOff = std::fabs(lat - (kMinLat + i * kBlock)) / degPerPixelLat;  // pixels to the street
        const double river = RiverLng(lat);
        for (int col = 0; col < kSide; ++col) {
            const double lng = lngOf[col];
            unsigned char& px = pixels[row * kSide + col];
            if (!insideLat || lng < kMinLng - kBlock / 2 || lng > kMaxLng + kBlock / 2) {
                px = kOutside;
                continue;
            }
            const int j = static_cast<int>(std::lround((lng - kMinLng) / kBlock));
            const double colOff = std::fabs(lng - (kMinLng + j * kBlock)) / degPerPixelLng;
            const bool inGridI = i >= 0 && i < EastWestCount(), inGridJ = j >= 0 && j < NorthSouthCount();
            auto onStreet = [&](double off, int index, bool inGrid, unsigned char& colour) {
                if (!inGrid) return false;
                const bool main = IsMainStreet(index);
                if (!main && !showMinor) return false;
                // Up to half the width is road surface and one more pixel is casing; at zoom 15 a
                // minor street's half width is about 1.7 pixels, so its casing ends near 2.7.
                const double half = (main ? mainWidth : minorWidth) / 2;
                if (off <= half) colour = main ? kMainRoad : kStreet;
                else if (off <= half + 1.0) colour = kCasing;
                else return false;
                return true;
            };
            unsigned char street = kLand, cross = kLand;
            const bool a = onStreet(rowOff, i, inGridI, street);
            const bool b = onStreet(colOff, j, inGridJ, cross);
            if (a || b) {
                // Road surface wins over a casing where two streets cross.
                if (a && b) px = (street != kCasing) ? street : cross;
                else px = a ? street : cross;
                continue;
            }
            // Streets were handled first, so they cross the river as bridges do, and the river in
            // turn covers parks.
            if (std::fabs(lng - river) <= kRiverHalfWidth) {
                px = kWater;
                continue;
            }
            // Blocks are named by their south-west corner, so this rounds down where streets take
            // the nearest: fi 2.7 is street 3 but block 2.
            const int bi = static_cast<int>(std::floor(fi)), bj = static_cast<int>(std::floor((lng - kMinLng) / kBlock));
            if (IsPark(bi, bj)) px = kPark;
        }
    }
}
