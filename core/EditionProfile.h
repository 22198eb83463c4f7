#pragma once
// What differs between the four editions ("MAIN", "RENT", "BS_RENT", "DANGER"): the
// columns of the vehicle state list, the rental state summary and filter above it,
// the main window's title, and the login layout values. The root has the neutral
// behaviour.
#include "StateListHost.h"
#include "WinTypes.h"

#include <string>

class CCarInfo;

class CEditionProfile {
public:
    CEditionProfile() = default;
    virtual ~CEditionProfile() = default;

    virtual void BuildListColumns() {}
    virtual void ApplyListColumns() {}
    virtual void UpdateStateSummary(CDC* /*pDC*/) {}
    virtual void CreateStateFilterCombo() {}
    virtual void FillStateFilterCombo() {}
    // The selected filter text; empty for all states. The root leaves the index.
    virtual std::string GetSelectedStateFilter(int& /*index*/) { return {}; }
    virtual void GetLoginVersionPos(int& x, int& y) {
        x = 10;
        y = 50;
    }
    virtual void Reserved() {}
    virtual WORD GetLoginDialogId() { return 221; }
    virtual WORD GetSwitchUserDialogId() { return 170; }
    // The text operations describe the vehicle of an attached tip source; the
    // editions give 0 while none is attached.
    virtual int BuildTipText(std::string& /*out*/) { return 1; }
    virtual int BuildInfoText(std::string& /*out*/, const CCarInfo* /*car*/) { return 1; }
    virtual int BuildDetailText(std::string& /*out*/) { return 1; }
    virtual void GetWindowTitle(std::string& /*title*/, const std::string& /*version*/) {}

    CStateListHost* m_pListView = nullptr;
    const CCarInfo* m_pTipSource = nullptr;

protected:
    // Applies the widths to the grid's columns with the column names as headers.
    void ApplyColumnWidths(const int* widths, int count);
};
