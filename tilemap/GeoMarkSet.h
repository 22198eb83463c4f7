#pragma once
// All marks of the drawing: each point is one mark with its own label, shown as a
// pin above its place.
#include "GeoObject.h"

class CGeoMarkSet : public CGeoObject {
public:
    CGeoMarkSet() : CGeoObject(kMarkSet) {}

    CGeoPoint* HitTestPoint(LONG x, LONG y, int zoom, double lng, double lat) override;
    CGeoPoint* GetLabelPoint() override { return GetSelectedPoint(); }
    bool HitDeleteIcon(LONG, LONG, int) override { return false; }
    void OnRelease(int) override {}
    void DrawHit(CPixelBuffer& canvas, LONG x0, LONG y0, int zoom, std::uint32_t colour) override;
    std::string WriteLines() const override;
    // The selected mark when (X, Y) lies on its delete icon, taken out of the set.
    std::unique_ptr<CGeoPoint> RemoveSelectedOnDeleteIcon(LONG x, LONG y, int zoom);
};
