#pragma once
// Four video windows, two by two.
#include "VideoLayout.h"

class CVideoLayout4 : public CVideoLayout {
public:
    CVideoLayout4() : CVideoLayout(4) {}
    void ComputeRects(int cx, int cy) override;
};
