/*
 * Declares the overrides for list columns, tip texts and title that a derived edition inherits
 * unless it replaces them.
 */
#pragma once
// Edition "MAIN", and the base of "BS_RENT" and "DANGER".
#include "EditionProfile.h"

class CMainEditionProfile : public CEditionProfile {
public:
    void BuildListColumns() override;
    void ApplyListColumns() override;
    std::string GetSelectedStateFilter(int& index) override;
    // Returns 0 and leaves out alone when no tip source is set.
    int BuildTipText(std::string& out) override;
    int BuildInfoText(std::string& out, const CCarInfo* car) override;
    int BuildDetailText(std::string& out) override;
    void GetWindowTitle(std::string& title, const std::string& version) override;
};
