#pragma once
// Six video windows, three by two.
#include "VideoLayout.h"

class CVideoLayout6 : public CVideoLayout {
public:
    CVideoLayout6() : CVideoLayout(6) {}
    void ComputeRects(int cx, int cy) override;
};
