/*
 * Adapts the program to one edition by overriding virtual methods of CEditionProfile, so a call
 * through the base class reaches this edition's list columns, state filter, texts and window
 * title. The version position on the login dialog and two dialog ids are plain constants returned
 * inline.
 */
#pragma once
// Edition "RENT": rental columns, the rental state summary and the state filter.
#include "EditionProfile.h"

class CRentEditionProfile : public CEditionProfile {
public:
    static constexpr UINT kFilterComboId = 127;

    void BuildListColumns() override;
    void ApplyListColumns() override;
    void UpdateStateSummary(CDC* pDC) override;
    void CreateStateFilterCombo() override;
    void FillStateFilterCombo() override;
    std::string GetSelectedStateFilter(int& index) override;
    void GetLoginVersionPos(int& x, int& y) override {
        x = 10;
        y = 65;
    }
    WORD GetLoginDialogId() override { return 148; }
    WORD GetSwitchUserDialogId() override { return 228; }
    int BuildTipText(std::string& out) override;
    int BuildInfoText(std::string& out, const CCarInfo* car) override;
    int BuildDetailText(std::string& out) override;
    void GetWindowTitle(std::string& title, const std::string& version) override;
};
