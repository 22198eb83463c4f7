#pragma once
// The page "超速报警" (one row per vehicle that went over its limit: start, latest
// report, duration, place) and the list of the over-speed alarm dialog (the
// vehicles over their limit now). The three place columns are filled later by a
// worker of the grid that looks the rows' positions up one at a time.
#include "ListGrid.h"
#include "PagedList.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCarInfo;
class CSocketManager;

class COverSpeedAlarmGrid : public CListGrid {
public:
    COverSpeedAlarmGrid();
    ~COverSpeedAlarmGrid() override;

    void DefineColumns() override;
    void DefineAltColumns() override;
    // Files or updates the vehicle's row; its position joins the address queue.
    // Cells that already show their text are not written, and the grid is not
    // repainted for a report that changes nothing it shows.
    void AddAlarm(const CCarInfo& car);
    // rowHint: the row this vehicle's last report went to (0: none), and afterwards
    // the row this one went to. A row that still shows the vehicle is taken without
    // its plate being looked up.
    void AddAlarm(const AlarmRecordFields& car, int* rowHint = nullptr);
    // The dialog's list: one row per vehicle the link holds as over its limit now.
    void LoadCurrentOverSpeed(CSocketManager& link);
    // Empties the grid and the address queue; lookups in flight are dropped.
    void ClearAll();
    // Rows waiting for their address.
    int GetQueuedCount() const;
    // What a report shows in its row but the speed and times, as one number: equal
    // digests, equal texts (with a chance of 2^-64 for two different reports).
    static std::uint64_t ShownDigest(const AlarmRecordFields& car);
    // Tests: every report compares the row's cells as if no digest were kept.
    bool m_bPlainRows = false;

    // The latest report's time (date "YYYYMMDD", time "hh:mm:ss") as "%Y-%m-%d
    // %H:%M:%S", or "-" when it is the start time itself; *end gets the time (-1
    // when the texts are no time).
    static std::string EndTimeText(const std::string& gpsDate, const std::string& gpsTime, std::time_t start,
                                   std::time_t* end);
    // Whole seconds from start to end, "%4.0f"; "-" for none.
    static std::string DurationText(std::time_t start, std::time_t end);
    // The GPS date ("YYYYMMDD") and time ("hh:mm:ss") as one number that is equal
    // exactly when both texts are: 0 for texts of another length, or with a byte
    // outside '0' .. '?' (digits and ':' are within).
    static std::uint64_t PackGpsTime(std::string_view gpsDate, std::string_view gpsTime);

    int m_bRunWorker = 1;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnAddressFound(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddressesNone(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Queue;
    std::unique_ptr<Queue> m_pQueue;
    // What each row shows of the report it was last written from, so that a report
    // is known to change nothing, or only some cells, without the cells being read:
    // a digest of its texts but the speed and times (ShownDigest), the speed, and
    // what the three time cells were made from (the start, and the GPS date and time
    // packed, PackGpsTime). Converting times is most of a row's cost and most reports
    // of a vehicle repeat its GPS time (it has whole seconds) and the start: the
    // cells are converted anew only when these change. The texts themselves are the
    // cells'. shown 0, times 0: not known (a new row, rows that moved or were written
    // by others since, see LayoutStamp; times that do not pack).
    struct RowTimes {
        std::time_t start = 0;
        std::uint64_t shown = 0;
        std::uint64_t times = 0;
        std::int16_t speed = 0;
    };
    // By row number.
    CPagedList<RowTimes> m_rowTimes;
    // The layout stamp the digests of m_rowTimes were made under.
    std::uint64_t m_nShownStamp = 0;
    // Whether the row's time cells show this report's times.
    static bool TimesShown(const RowTimes& t, const AlarmRecordFields& car);
    // Writes the row's three time cells for this report (those that show another
    // text), and keeps what they were made from; whether a cell changed.
    bool WriteTimes(int row, RowTimes& t, const AlarmRecordFields& car);
    void AddressWorker();
    // Writes a row's three address cells, for a row that is still there; whether it did.
    bool ShowAddress(int row, const char* province, const char* address, const char* crossroad);
    void Highlight(int row, bool changed);
};
