#pragma once
// What the user has drawn over the map: the mark set and the measurement, which
// live as long as the document, then lines and areas in the order they were
// started; the hidden hit canvas that finds the object under the mouse by one
// pixel read; and the ".geo" file of marks, lines and areas.
#include "GeoMarkSet.h"
#include "GeoMeasure.h"
#include "MapProjection.h"
#include "PixelBuffer.h"
#include "Sync.h"

#include <memory>
#include <string_view>
#include <vector>

class CGeoDocument {
public:
    CGeoDocument();

    // Repaints the hit canvas (the control window's size) with every object's
    // handles, each in its object number (its position from 1).
    void DrawHitCanvas(int width, int height, LONG x0, LONG y0, int zoom);
    CGeoObject* HitTest(int x, int y);
    CGeoObject* GetObject(int kind);
    // Deleting through the current object's delete icon. A removed line or area is
    // handed to the caller in `removed`.
    CGeoObject* TryDelete(LONG x, LONG y, int zoom, CGeoObject* current, std::unique_ptr<CGeoObject>* removed);
    bool HasDrawnObjects();
    void Clean();
    // Written through a temporary file renamed over the old one, so a failed save
    // never loses the earlier drawing. FALSE when nothing could be written.
    BOOL Save(std::string_view gbkPath);
    // Adds what the file holds (the caller cleans first). FALSE when it cannot be read.
    BOOL Load(std::string_view gbkPath, const CMapProjection& projection);
    BOOL LoadText(std::string_view text, const CMapProjection& projection);

    int GetObjectCount();
    CGeoObject* GetObjectAt(int index);
    CGeoMarkSet* MarkSet() { return m_markSet; }
    CGeoMeasure* Measure() { return m_measure; }
    const CPixelBuffer& HitCanvas() const { return m_canvas; }

private:
    std::vector<std::unique_ptr<CGeoObject>> m_objects;
    CGeoMarkSet* m_markSet;
    CGeoMeasure* m_measure;
    CPixelBuffer m_canvas;
    bool m_canvasExists = false;
    CCriticalSection m_lock;
};
