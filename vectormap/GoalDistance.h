#pragma once
// DistanceMeters from many points to one goal, the same to the last bit, without a
// cosine per point: the terms that hang on a point's latitude alone are kept for the
// latitudes met lately (the crossings of a street grid share few of them).
#include <array>

class CGoalDistance {
public:
    CGoalDistance() { Reset(0, 0); }
    void Reset(int goalX, int goalY);
    double From(int x, int y);

private:
    struct Latitude {
        int y = 0;
        bool known = false;
        double latRad = 0, ec = 0, ed = 0;
    };
    std::array<Latitude, 1024> m_cache;  // by a 10-bit hash of the latitude
    double m_lngRad2 = 0, m_latRad2 = 0;
};
