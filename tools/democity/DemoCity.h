#pragma once
// The demo city of the stand-ins, around the centre of Shanghai: a grid of streets
// every 0.005 degrees (about 500 m), every fourth one a main road, a river winding
// from north to south, and parks here and there. The simulator's vehicles drive on
// its streets, the tile stand-in draws it and the simulator's reverse geocoding
// names its streets, so the three agree.
#include <string>
#include <vector>

class CDemoCity {
public:
    static constexpr double kBlock = 0.005;
    static constexpr double kMinLat = 31.10, kMaxLat = 31.36, kMinLng = 121.30, kMaxLng = 121.66;
    static constexpr double kRiverHalfWidth = 0.0016;  // degrees of longitude

    // Street numbers: east-west street i lies at latitude kMinLat + i * kBlock,
    // north-south street j at longitude kMinLng + j * kBlock.
    static int EastWestCount();
    static int NorthSouthCount();
    static double EastWestLat(int i) { return kMinLat + i * kBlock; }
    static double NorthSouthLng(int j) { return kMinLng + j * kBlock; }
    static bool IsMainStreet(int index) { return index % 4 == 0; }
    // GBK names: "…路" for east-west streets, "…街" for north-south ones.
    static std::string EastWestName(int i);
    static std::string NorthSouthName(int j);
    // The river's middle at a latitude.
    static double RiverLng(double lat);
    // The block south-west corner (i, j) is a park.
    static bool IsPark(int i, int j);

    // The nearest street to a position (GBK name) and the names of the two streets
    // of the nearest crossing; FALSE outside the city.
    static bool Describe(double lng, double lat, std::string& road, std::string& eastWest, std::string& northSouth);

    // A 256 x 256 tile of the square-tile web map (zoom, x, y: the usual spherical
    // Mercator scheme) as palette indices, rows top first; kPalette gives the
    // colours as 0xRRGGBB.
    enum Colour : unsigned char { kLand, kPark, kWater, kCasing, kStreet, kMainRoad, kOutside, kColourCount };
    static const unsigned int kPalette[kColourCount];
    static void DrawTile(int zoom, int x, int y, std::vector<unsigned char>& pixels);
};
