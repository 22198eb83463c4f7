#pragma once
// The tool bar whose six image lists are filled from bitmap resources, each with
// its mask colour.
#include "OOExToolBar.h"

class COOBmpToolBar : public COOExToolBar {
    DECLARE_DYNAMIC(COOBmpToolBar)

public:
    // With the flag set, list index 0..5 takes the bitmap and mask colour.
    void SetBitmap(UINT bitmapId, int index, COLORREF mask, BOOL flag);
    void LoadBitmaps() override;

private:
    struct Source {
        UINT id = 0;
        COLORREF mask = 0;
    };
    std::array<Source, 6> m_sources{};
};

// The third of the family: a tool bar with the base's image lists and nothing of
// its own; Pandrel's frame uses the bitmap tool bar.
class COOIconToolBar : public COOExToolBar {
    DECLARE_DYNAMIC(COOIconToolBar)
};
