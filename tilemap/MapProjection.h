#pragma once
// The control's one pixel space: zoom-0 pixels of a Mercator world about 2^25 pixels
// wide. Longitude maps linearly; latitude goes through a table of (Y, latitude)
// rows read by bisection and linear interpolation, shifted 261 pixels south. Every
// coordinate method of the control and every tile, layer and geo object converts
// through here, so the numbers must stay exactly these.
#include "WinTypes.h"

#include <vector>

class CMapProjection {
public:
    static constexpr int kRows = 2512;
    static constexpr int kSouthShift = 261;

    // The table is built once per process; constructing is cheap after that.
    CMapProjection();

    LONG getXbyLng(double lng) const;
    double getLngbyX(LONG x) const;
    LONG getYbyLat(double lat) const;
    double getLatbyY(LONG y) const;
    // Great-circle metres, the shorter way round the 180th meridian.
    static LONG getDistance(double lng1, double lat1, double lng2, double lat2);

    struct Row {
        LONG y;
        double lat;
    };
    const std::vector<Row>& Table() const { return *m_rows; }

private:
    const std::vector<Row>* m_rows;
};
