#pragma once
// The page "非法驾驶报警": vehicles driving in the night window (02:00:00 to
// 05:00:00) at 10 km/h or more. Each position report decides: a vehicle joins at
// its first report under the rule and leaves at the first report outside it that
// comes 300 s or more after its last one under it. Rows are in list order, so the
// list is not sorted by header clicks.
#include "AlarmSound.h"
#include "CarIdTable.h"
#include "CompactText.h"
#include "ListGrid.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CIllegalDrivingGrid : public CListGrid {
public:
    CIllegalDrivingGrid();

    void DefineColumns() override;
    // wParam: the vehicle record of a position report; or lParam: the server link's
    // batch of queued copies of the fields read here (ID, plate, classes, speed,
    // time, flag, drivers; CReportBatch), each report judged in turn.
    afx_msg LRESULT OnAlarmIllegalDrive(WPARAM wParam, LPARAM lParam);

    void SetTimeWindow(const std::string& start, const std::string& end);
    void SetMinSpeed(std::int16_t speed);
    void SetLingerSeconds(int seconds);
    BOOL IsInWindow(std::string_view time) const;
    BOOL IsAboveMinSpeed(std::int16_t speed) const { return speed >= m_nMinSpeed; }
    BOOL MeetsRule(const CCarInfo& car) const;
    // Any thread; asked for each report, in the order the reports are handed on.
    // Whether this report can change the list: it meets the rule, or its vehicle may
    // be listed (it met the rule in a report handed on) and the report comes the
    // linger time or more after the last one that did, so the vehicle leaves. A
    // report of a vehicle still within its linger time changes nothing, as one of a
    // vehicle that never met the rule, and need not reach the grid.
    BOOL WantsReport(const CCarInfo& car);
    // "hh:mm:ss" in seconds; -1 for a text of another length.
    static int TimeTextToSeconds(std::string_view text);
    // later − earlier in seconds; 0 when either is no time.
    static int SecondsBetween(std::string_view earlier, std::string_view later);
    BOOL FindCar(std::string_view carId);
    void RemoveCar(std::string_view carId);
    // Forgets the listed vehicles; their rows stay until new vehicles overwrite them.
    void ClearPending() {
        m_listJoined.clear();
        m_listed.Clear();
    }
    int GetListedCount() const { return static_cast<int>(m_listJoined.size()); }
    // The last time the vehicle met the rule, "" when it is not listed.
    std::string GetLastIllegalTime(std::string_view carId) const;

    std::string m_strWindowStart;
    std::string m_strWindowEnd;
    std::int16_t m_nMinSpeed = 10;
    int m_nLingerSeconds = 300;
    int m_nFoundPos = -1;
    CAlarmSound m_sound;

protected:
    DECLARE_MESSAGE_MAP()

private:
    // A listed vehicle. Its row is its place in the list (from 1), which is where
    // its number of joining stands among those of the listed vehicles.
    struct Listed {
        std::uint64_t joined = 0;
        std::uint32_t place = 0;  // where it stood when last looked up
        CCompactText lastIllegal;
    };
    // The numbers of joining of the listed vehicles, in list (row) order: a vehicle
    // that leaves moves eight bytes an entry below it and changes no other entry.
    std::vector<std::uint64_t> m_listJoined;
    CCarIdTable<Listed> m_listed;
    std::uint64_t m_nJoined = 0;
    // The listed vehicle with the ID and its place (m_nFoundPos), null when none.
    Listed* LookUp(std::string_view carId);
    void RemoveAt(std::string_view carId, std::size_t place);
    // WantsReport's side, for the reports handed on: the rule as set (the setters
    // keep it equal to the members above) and, per vehicle that met it, the last
    // time it did in seconds, until a report outside it comes the linger time later.
    // The list itself keeps the same time for the same vehicles, since every report
    // under the rule is handed on.
    std::mutex m_gateLock;
    std::string m_strGateStart, m_strGateEnd;
    std::int16_t m_nGateMinSpeed = 10;
    int m_nGateLinger = 300;
    CCarIdTable<int> m_gate;
    // The rule for one report.
    void Judge(const CCarInfo& car);
    void UpdateSpeed(const CCarInfo& car);
    void AddCarRow(const CCarInfo& car, int n);
};
