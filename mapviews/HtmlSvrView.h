#pragma once
// The service-centre page "服务中心" (config.dat [SvrCenter] SvrCenter).
#include "HtmlView.h"

class CHtmlSvrView : public CHtmlView {
    DECLARE_DYNCREATE(CHtmlSvrView)

public:
    void OnInitialUpdate() override;
};
