#pragma once
// The wrapper of Tavlin, the first edition of the picture-map control: no geo
// tools, and the offset correction over arrays of longitude/latitude pairs.
#include "PictureMapWnd.h"

inline constexpr const char* kTavlinClassId = "{6CDD2EFF-4C1C-4EFF-A267-D41F5EFF78E3}";

class CTavlin : public CPictureMapWnd {
    DECLARE_DYNCREATE(CTavlin)

public:
    CTavlin();

    // count (longitude, latitude) pairs from src into dst.
    BOOL EncryptGPSUseCache(double* src, double* dst, short count);
    BOOL DecryptGPSUseCache(double* src, double* dst, short count);
};
