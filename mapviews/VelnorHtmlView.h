#pragma once
// The platform page "Velnor平台" (config.dat [Velnor] VelnorURL).
#include "HtmlView.h"

class CVelnorHtmlView : public CHtmlView {
    DECLARE_DYNCREATE(CVelnorHtmlView)

public:
    void OnInitialUpdate() override;
};
