/*
 * Turns the calls made through IBackupView into plain members that a test can compare afterwards.
 * Status texts pile up in call order, while the row count, the progress range and the on/off
 * switches keep just their latest value, and progress positions are dropped. SawStatus searches
 * the texts under the same m_lock that SetStatusText takes, so a test can ask while a run is still
 * reporting.
 */
#pragma once
// The backup dialog as the run sees it, recording what it was told. Calls come from
// the test's thread, the build thread and the download's thread.
#include "BackupView.h"
#include "VehicleList.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

class CFakeBackupView : public IBackupView {
public:
    void SetStatusText(const std::string& text) override {
        std::lock_guard<std::mutex> l(m_lock);
        statuses.push_back(text);
    }
    void ShowProgress(bool show) override {
        std::lock_guard<std::mutex> l(m_lock);
        progressShown = show;
    }
    void SetProgressRange(int, int upper) override {
        std::lock_guard<std::mutex> l(m_lock);
        progressUpper = upper;
    }
    void SetProgressPos(int) override {}
    void SetRowCount(int rows) override {
        std::lock_guard<std::mutex> l(m_lock);
        rowCount = rows;
    }
    void RedrawRow(int row) override {
        std::lock_guard<std::mutex> l(m_lock);
        redrawn.insert(row);
    }
    void EnableAccountControls(bool enable) override {
        std::lock_guard<std::mutex> l(m_lock);
        accountEnabled = enable;
    }
    void EnableRelogin(bool enable) override { reloginEnabled = enable; }
    void ClearCompanies() override { companies.clear(); }
    void AddCompany(const std::string& name) override { companies.push_back(name); }
    // Replaces the earlier lists and walks the vehicles once, so plates[i] and groups[i] belong to
    // the same vehicle. FreeVehicles has to come last, because the loop reads through the vehicle
    // pointers.
    void FillVehicles(CVehicleList& vehicles) override {
        plates.clear();
        groups.clear();
        for (const auto& [id, vehicle] : vehicles.GetVehicles()) {
            plates.push_back(vehicle->m_strVehicleLicense);
            groups.push_back(vehicle->m_vehicleTypes);
        }
        vehicles.FreeVehicles();
    }
    bool SawStatus(const std::string& text) {
        std::lock_guard<std::mutex> l(m_lock);
        for (const auto& s : statuses)
            if (s == text) return true;
        return false;
    }

    std::mutex m_lock;
    std::vector<std::string> statuses;
    bool progressShown = false;
    int progressUpper = 0;
    int rowCount = 0;
    // A set, so a row redrawn twice counts once and the order of redraws is not kept.
    std::set<int> redrawn;
    bool accountEnabled = true;
    bool reloginEnabled = false;
    std::vector<std::string> companies;
    std::vector<std::string> plates;
    std::vector<std::vector<std::string>> groups;
};
