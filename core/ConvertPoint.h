#pragma once
// One point handed to a coordinate-conversion job: the job reads the position and
// writes the converted one (decimal degrees).
struct ConvertPoint {
    double dLat = 0;
    double dLng = 0;
    double dConvLat = 0;
    double dConvLng = 0;
};
