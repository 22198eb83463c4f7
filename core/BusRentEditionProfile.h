#pragma once
// Edition "BS_RENT": "MAIN" with the bigger login layout.
#include "MainEditionProfile.h"

class CBusRentEditionProfile : public CMainEditionProfile {
public:
    void GetLoginVersionPos(int& x, int& y) override {
        x = 10;
        y = 80;
    }
    WORD GetLoginDialogId() override { return 266; }
    WORD GetSwitchUserDialogId() override { return 228; }
};
