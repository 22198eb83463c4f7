#pragma once
// The page "超速报警" (one row per vehicle that went over its limit: start, latest
// report, duration, place) and the list of the over-speed alarm dialog (the
// vehicles over their limit now). The three place columns are filled later by a
// worker of the grid that looks the rows' positions up one at a time.
#include "ListGrid.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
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

    int m_bRunWorker = 1;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnAddressFound(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Queue;
    std::unique_ptr<Queue> m_pQueue;
    // The time texts of the last report written into each row, with what they were
    // made from: most reports of a vehicle repeat its GPS time (it has whole seconds)
    // and the start, and converting times is most of a row's cost. Checked against
    // the report's own values, so a row that a sort gave another vehicle is only
    // converted anew. Kept in place, 88 bytes a row; a date or time of another
    // length than a report's, and texts longer than these, are converted each time.
    // Beside them, what the row shows from the report it was last written from: a
    // digest of its texts but the speed and times (ShownDigest), and the speed. A
    // report that shows nothing new, or only a new speed or time, is known as such
    // without the row's other cells being read. shown 0: not known (a new row,
    // rows that moved or were written by others since; see LayoutStamp).
    struct RowTimes {
        std::time_t start = 0;
        std::uint64_t shown = 0;
        char gpsDate[8] = {}, gpsTime[8] = {};  // without their closing zeros
        char startText[20] = {}, endText[20] = {}, durationText[14] = {};  // startText "": none made
        std::int16_t speed = 0;
    };
    std::vector<RowTimes> m_rowTimes;
    // The layout stamp the digests of m_rowTimes were made under.
    std::uint64_t m_nShownStamp = 0;
    // Whether the row's kept times are this report's.
    static bool TimesKept(const RowTimes& t, const AlarmRecordFields& car);
    // The row's texts for this report (start, end, duration), made anew when needed.
    void TimesFor(RowTimes& t, const AlarmRecordFields& car, const char* texts[3], std::string made[3]);
    void AddressWorker();
    void Highlight(int row, bool changed);
};
