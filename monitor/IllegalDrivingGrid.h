#pragma once
// The page "非法驾驶报警": vehicles driving in the night window (02:00:00 to
// 05:00:00) at 10 km/h or more. Each position report decides: a vehicle joins at
// its first report under the rule and leaves at the first report outside it that
// comes 300 s or more after its last one under it. Rows are in list order, so the
// list is not sorted by header clicks.
#include "AlarmSound.h"
#include "ListGrid.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CIllegalDrivingGrid : public CListGrid {
public:
    CIllegalDrivingGrid();

    void DefineColumns() override;
    // wParam: the vehicle record of a position report (sent by the server link).
    afx_msg LRESULT OnAlarmIllegalDrive(WPARAM wParam, LPARAM lParam);

    void SetTimeWindow(const std::string& start, const std::string& end);
    void SetMinSpeed(std::int16_t speed);
    void SetLingerSeconds(int seconds);
    BOOL IsInWindow(const std::string& time) const;
    BOOL IsAboveMinSpeed(std::int16_t speed) const { return speed >= m_nMinSpeed; }
    BOOL MeetsRule(const CCarInfo& car) const;
    // Any thread; asked for each report, in the order the reports are handed on.
    // Whether this report can change the list: it meets the rule, or its vehicle may
    // be listed (it met the rule before and has not yet left by the rule's linger
    // time). Other reports change nothing and need not reach the grid.
    BOOL WantsReport(const CCarInfo& car);
    // "hh:mm:ss" in seconds; -1 for a text of another length.
    static int TimeTextToSeconds(const std::string& text);
    // later − earlier in seconds; 0 when either is no time.
    static int SecondsBetween(const std::string& earlier, const std::string& later);
    BOOL FindCar(const std::string& carId);
    void RemoveCar(const std::string& carId);
    // Forgets the listed vehicles; their rows stay until new vehicles overwrite them.
    void ClearPending() {
        m_listCars.clear();
        m_mapListed.clear();
    }
    int GetListedCount() const { return static_cast<int>(m_listCars.size()); }
    // The last time the vehicle met the rule, "" when it is not listed.
    std::string GetLastIllegalTime(const std::string& carId) const;

    std::string m_strWindowStart;
    std::string m_strWindowEnd;
    std::int16_t m_nMinSpeed = 10;
    int m_nLingerSeconds = 300;
    int m_nFoundPos = -1;
    CAlarmSound m_sound;

protected:
    DECLARE_MESSAGE_MAP()

private:
    // A listed vehicle, by its ID (the row is its place in the list, from 1).
    struct Listed {
        std::string carId;
        std::string lastIllegal;
    };
    std::vector<Listed> m_listCars;
    // The place of each listed vehicle in m_listCars: every report of a vehicle
    // under the rule looks it up, and thousands may be listed.
    std::unordered_map<std::string, std::size_t> m_mapListed;
    // WantsReport's side, for the reports handed on: the rule as set (the setters
    // keep it equal to the members above) and, per vehicle that met it, the last
    // time it did, until a report outside it comes the linger time later.
    std::mutex m_gateLock;
    std::string m_strGateStart, m_strGateEnd;
    std::int16_t m_nGateMinSpeed = 10;
    int m_nGateLinger = 300;
    std::unordered_map<std::string, std::string> m_mapGate;
    void UpdateSpeed(const CCarInfo& car);
    void AddCarRow(const CCarInfo& car, int n);
};
