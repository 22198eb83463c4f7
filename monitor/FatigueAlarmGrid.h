#pragma once
// The page "疲劳驾驶报警" and the list of the fatigue alarm dialog: vehicles whose
// position reports carry the fatigue flag, with their speed; a vehicle leaves at
// its first report without the flag or offline. The server link asks the
// dialog's list from its own thread whether a vehicle is listed, so the list of
// vehicles is kept under a lock.
#include "AlarmSound.h"
#include "ListGrid.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CFatigueAlarmGrid : public CListGrid {
public:
    CFatigueAlarmGrid();
    ~CFatigueAlarmGrid() override;
    void DefineColumns() override;
    // wParam: the vehicle record of a position report (posted by the server link).
    afx_msg LRESULT OnCarUpload(WPARAM wParam, LPARAM lParam);
    // Any thread.
    BOOL FindCar(const std::string& carId) const;
    // The first data row that holds exactly this plate, -1 when none does.
    int FindRowByPlate(const std::string& plate) const;
    void RemoveCar(const std::string& carId);
    // Deletes the listed vehicles' rows and forgets them.
    void ClearRows() override;
    int GetListedCount() const;
    // Handles one report (the record's fields as they are now).
    void OnReport(const CCarInfo& car);
    void OnReport(const AlarmRecordFields& car);
    // Any thread; asked for each report, in the order the reports are handed on.
    // Whether this report can change the list: it carries the flag, or the last one
    // handed on for its vehicle did (the vehicle may be listed, and a report without
    // the flag takes it out). A report of a vehicle neither flagged nor listed
    // changes nothing and need not reach the grid.
    BOOL WantsReport(const CCarInfo& car);

    CAlarmSound m_sound;

protected:
    DECLARE_MESSAGE_MAP()

private:
    struct ListedCar {
        // The order of joining (2^48 joins are thousands of years of them), and beside
        // it, in the same word, the speed its row shows while the rows are in list
        // order (InListOrder).
        std::uint64_t joined : 48 = 0;
        std::uint64_t shownSpeed : 16 = 0;  // the 16-bit speed's bits
        std::string plate;
    };
    mutable std::mutex m_lock;
    // When each listed vehicle joined, in the list's order: a vehicle's place in the
    // list (and so its row) is where its number stands.
    std::vector<std::uint64_t> m_listJoined;
    // The listed vehicles by ID: when each joined and its plate. A report of a
    // listed vehicle finds its place by that number, and a vehicle that leaves
    // changes no other entry, however many are listed.
    std::unordered_map<std::string, ListedCar> m_mapListed;
    std::uint64_t m_nJoined = 0;
    // The place in the list of the vehicle that joined as the number (under m_lock).
    std::size_t PlaceOf(std::uint64_t joined) const;
    // The place of a listed vehicle and its plate (one look under the lock); -1
    // when it is not listed.
    // With `shownSpeed`, also the speed its row shows, when the rows are in list order.
    int LookUp(const std::string& carId, std::string& plate, std::int16_t* shownSpeed = nullptr) const;
    // Whether the rows are still as the list made them: the vehicle at place p in
    // row p + 1, each row written by the list only. So they are from the join into
    // an empty list on, until a header click sorts them or the grid is initialised
    // (LayoutStamp); a listed vehicle's own row is then known without being looked
    // for, and the speed it shows without being read.
    bool InListOrder() const { return m_nOrderedStamp == LayoutStamp(); }
    std::uint64_t m_nOrderedStamp = ~std::uint64_t {0};
    // Whether the row of the vehicle at a place is known to be place + 1, the row
    // RowOf would find, without the row being read.
    bool KnownRow(int place) const;
    void RememberSpeed(const std::string& carId, std::int16_t speed);
    // The row of the listed vehicle at a place with a plate: the row of that place
    // when it shows the plate, else the row showing the plate; -1 when none.
    int RowOf(int place, const std::string& plate) const;
    // One report, with the vehicle's place in the list (-1: not listed; the plate
    // found with it in m_foundPlate).
    void Handle(const AlarmRecordFields& car, int place);
    void RemoveAt(const std::string& carId, int place, const std::string& plate);
    // WantsReport's own: asked on the link's thread for every report, it must not
    // wait while the interface thread works on the list, and most reports, of
    // vehicles flagged before or of vehicles not flagged at all, are answered
    // without a lock (made at the first report asked about).
    struct Gate;
    std::unique_ptr<Gate> m_gate;
    std::once_flag m_gateMade;
    void AddCarRow(const AlarmRecordFields& car, int n);
    // The fields of the posted report being handled, read into the same texts each time.
    AlarmRecordFields m_fields;
    std::string m_foundPlate;
    std::int16_t m_foundSpeed = 0;

public:
    // Tests: every report of a listed vehicle looks for its row and reads its speed.
    bool m_bPlainRows = false;
};
