#pragma once
// The wrapper of TavlinVer2, the picture-map control with the geo drawing tools.
#include "PictureMapWnd.h"

inline constexpr const char* kTavlinVer2ClassId = "{C6EB1B52-6DAE-4200-98E0-03C43B2E2131}";

class CTavlinVer2 : public CPictureMapWnd {
    DECLARE_DYNCREATE(CTavlinVer2)

public:
    CTavlinVer2();

    short EncryptGPSUseCache(double* lng, double* lat);
    short SaveGeoInfo(LPCTSTR path);
    short LoadGeoInfo(LPCTSTR path);
    short SaveMapAsBMP(LPCTSTR path);
    void CleanGeo();
    void setToolFlag(short flags);
};
