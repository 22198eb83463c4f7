/*
 * Keeps the polygon's XML, conversion and vertex hit test under the type "Point", replacing the
 * rectangle hit test, dragging and cloning.
 */
#pragma once
// A point: a shape of one vertex.
#include "PolygonShape.h"

class CPointShape : public CPolygonShape {
public:
    CPointShape() : CPolygonShape("Point") {}

    void HitTestRect(const ViewRect& rect, IAreaMapWindow& map) override;
    void DragTo(ViewPoint point, int how, IAreaMapWindow& map) override;
    std::unique_ptr<CAreaShape> Clone() const override { return std::make_unique<CPointShape>(*this); }
};
