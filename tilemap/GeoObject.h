#pragma once
// The base of everything the geo tools draw: an ordered list of owned points, the
// drawing flag, the selected point, the picking and merging rules, the handles it
// paints into the hit canvas and the lines it writes into a ".geo" file. Every
// operation on the point list holds the object's lock.
#include "GeoPoint.h"
#include "PixelBuffer.h"
#include "Sync.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CGeoObject {
public:
    enum : int { kMeasure = 1, kMarkSet = 2, kLine = 3, kArea = 4 };

    explicit CGeoObject(int kind) : m_kind(kind) {}
    virtual ~CGeoObject() = default;
    CGeoObject(const CGeoObject&) = delete;
    CGeoObject& operator=(const CGeoObject&) = delete;

    // The point a click at map (X, Y) picks, which becomes the selected point; a
    // click near the middle of a segment inserts a new point there. nullptr: none.
    virtual CGeoPoint* HitTestPoint(LONG x, LONG y, int zoom, double lng, double lat);
    virtual CGeoPoint* GetLabelPoint();
    virtual bool HitDeleteIcon(LONG x, LONG y, int zoom);
    // Merges the selected point with a neighbour it was dropped on.
    virtual void OnRelease(int zoom);
    // Paints the object's handles into the hit canvas in colour value `colour`.
    virtual void DrawHit(CPixelBuffer& canvas, LONG x0, LONG y0, int zoom, std::uint32_t colour);
    // One "%d,%d,%f,%f,%s\r\n" line per point; the label is written escaped.
    virtual std::string WriteLines() const;

    void AddPoint(std::string_view label, LONG x, LONG y, double lng, double lat, LONG distance);
    int GetKind() const { return m_kind; }
    bool IsDrawing() const { return m_drawing; }
    void SetDrawing(bool drawing) { m_drawing = drawing; }
    CGeoPoint* GetSelectedPoint() const { return m_selected; }
    void SetSelectedPoint(CGeoPoint* point) { m_selected = point; }
    CGeoPoint* GetLastPoint();
    int GetPointCount();
    CGeoPoint* GetPoint(int index);
    void RemoveAllPoints();

protected:
    // A view pixel difference: the map difference shifted right by the zoom.
    static LONG Shifted(std::int64_t mapDifference, int zoom) { return LONG(mapDifference >> zoom); }
    std::string Line(int index, const CGeoPoint& point, const std::string& label) const;

    const int m_kind;
    std::vector<std::unique_ptr<CGeoPoint>> m_points;
    bool m_drawing = true;
    CGeoPoint* m_selected = nullptr;
    mutable CCriticalSection m_lock;
};
