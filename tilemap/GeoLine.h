#pragma once
// An open polyline drawn with a blue pen.
#include "GeoObject.h"

class CGeoLine : public CGeoObject {
public:
    CGeoLine() : CGeoObject(kLine) {}
};
