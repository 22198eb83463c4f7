#pragma once
// Edition "DANGER": "MAIN" with its own default window title.
#include "MainEditionProfile.h"

class CDangerEditionProfile : public CMainEditionProfile {
public:
    void GetWindowTitle(std::string& title, const std::string& version) override;
};
