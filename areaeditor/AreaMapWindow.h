#pragma once
// What the model needs of the map editing window: the view transform and the
// picture-map control's offset correction, a repaint, the hover mark drawn straight on
// the window, and the coordinate input of a vertex. The map editing window implements
// it over the picture-map control; tests implement it with a fixed transform.
#include "MapGeometry.h"
#include "WinTypes.h"

class IAreaMapWindow {
public:
    virtual ~IAreaMapWindow() = default;
    // A vertex (1/360000 degree) as a view pixel, and back (truncated toward zero).
    virtual ViewPoint ToView(int x, int y) = 0;
    virtual Vertex FromView(int viewX, int viewY) = 0;
    // The control's offset correction over count (longitude, latitude) pairs in
    // degrees, 16 bytes a pair: true GPS to map offset (Encrypt) and back (Decrypt).
    virtual BOOL EncryptGPSUseCache(const double* input, double* output, short count) = 0;
    virtual BOOL DecryptGPSUseCache(const double* input, double* output, short count) = 0;
    // Repaints the whole map, erasing what was drawn over it.
    virtual void Invalidate() = 0;
    // Draws the mark of the vertex under the mouse directly on the window.
    virtual void DrawHoverMark(ViewPoint center) = 0;
    // The modal coordinate input ("经纬度"), opened with the vertex in degrees; TRUE
    // with the new values when closed with OK.
    virtual BOOL InputCoordinate(double& longitude, double& latitude) = 0;
};
