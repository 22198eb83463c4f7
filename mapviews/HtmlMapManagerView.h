#pragma once
// The map-management page, under the title and at the address the platform page last handed over.
#include "HtmlView.h"

class CHtmlMapManagerView : public CHtmlView {
    DECLARE_DYNCREATE(CHtmlMapManagerView)

public:
    void OnInitialUpdate() override;
};
