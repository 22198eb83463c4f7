#pragma once
#include "HtmlView.h"

// The window "在线地图": the online map-information page "/member/mapinfo.html" of
// the site in the setting [MapSelect] OnlineMapUrl.
class CMapOnLineView : public CHtmlView {
    DECLARE_DYNCREATE(CMapOnLineView)

public:
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
};
