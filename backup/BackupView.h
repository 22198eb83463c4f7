#pragma once
// What the backup run needs of its dialog: the status line and bar, the task list's
// row count and rows, the account controls, the company combo and the vehicle tree.
// The dialog implements it; calls from the build thread are marshalled by it.
#include "StatusSink.h"

#include <string>

class CVehicleList;

class IBackupView : public IStatusSink {
public:
    virtual void SetRowCount(int rows) = 0;
    // Redraws one row (0-based).
    virtual void RedrawRow(int row) = 0;
    // The user and password edits and the company combo.
    virtual void EnableAccountControls(bool enable) = 0;
    virtual void EnableRelogin(bool enable) = 0;
    virtual void ClearCompanies() = 0;
    virtual void AddCompany(const std::string& name) = 0;
    // Empties the tree, adds the root "车辆列表" and fills it with the list's vehicles.
    virtual void FillVehicles(CVehicleList& vehicles) = 0;
};
