#pragma once
// The plate label on the left of a video window's title band.
#include "GdiTypes.h"
#include "Static.h"

#include <string>

class CVideoHost;

class CVideoTitleStatic : public CStatic {
public:
    // Moves the label to its rectangle and shows the plate the vehicle-ID-to-plate
    // map gives for the text, or nothing when the map has no entry.
    void ShowTitle(const std::string& text);
    void SetHost(CVideoHost* pHost) { m_pHost = pHost; }

    CRect m_rect;

private:
    CVideoHost* m_pHost = nullptr;
};
