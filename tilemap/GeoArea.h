#pragma once
// A closed polygon drawn with a blue pen; its last and first points are neighbours too.
#include "GeoObject.h"

class CGeoArea : public CGeoObject {
public:
    CGeoArea() : CGeoObject(kArea) {}
};
