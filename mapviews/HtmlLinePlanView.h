#pragma once
// The line-plan page "线路轨迹", at the address the platform page last handed over.
#include "HtmlView.h"

// Loads the stored line-plan address again.
constexpr UINT WM_LINEPLAN_RELOAD = 0x578;

class CHtmlLinePlanView : public CHtmlView {
    DECLARE_DYNCREATE(CHtmlLinePlanView)

public:
    void OnInitialUpdate() override;

protected:
    LRESULT OnReload(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
