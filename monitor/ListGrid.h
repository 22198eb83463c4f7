#pragma once
// The common base of the alarm lists: a grid with the alarm pages' look, a column
// list that each list declares, one row per vehicle filed by plate, and the count
// written into the list's alarm page tab.
#include "GdiObjects.h"
#include "GridCtrl.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CCarInfo;
class CSocketManager;

// The fields of a record that the alarm lists show and decide by (ID, plate,
// classes, state, speed, GPS date and time, position texts and second position,
// the fatigue flag, the over-speed start, the first tail text). A handler that
// runs for many reports a second reads them into the same object each time: its
// texts keep their storage, so a report costs no allocation.
struct AlarmRecordFields {
    std::string carId, plate, company, branch, state, gpsDate, gpsTime, lngText, latText, tailText1;
    std::int16_t speed = 0;
    double lat2 = 0, lng2 = 0;
    std::int32_t fatigueFlag = 0;
    std::time_t overSpeedStart = 0;
    // Copies the fields of the record as they are (the caller holds what keeps it still).
    void Assign(const CCarInfo& car);
    // Only the ID, state, speed and fatigue flag: what decides whether a listed
    // vehicle stays, leaves or shows a new speed.
    void AssignState(const CCarInfo& car);
};

struct ListGridColumn {
    std::string title;
    int width = 0;
};

class CListGrid : public CGridCtrl {
public:
    CListGrid();
    ~CListGrid() override;

    // An empty grid of 5 rows (header + 4) with the normal columns; InitGridAlt: 15
    // rows with the alternative columns. Neither resets the counters.
    void InitGrid();
    void InitGridAlt();
    virtual void DefineColumns();
    virtual void DefineAltColumns();
    void AddColumn(const std::string& title, int width);
    void ApplyColumns();
    // Empties the grid (columns too) and the counters; InitGrid makes it usable again.
    virtual void ClearRows();
    // The row of a key (a plate), -1 when it is not filed.
    int FindRow(const std::string& key) const;
    // "<m_strTitle>(<rows>)" into the first alarm page whose title contains m_strTitle.
    void UpdateTabTitle();
    // The list of a small alarm dialog: child 100 over the whole dialog.
    BOOL CreateInDialog(CWnd* pDialog, bool alt);

    // Rows as high as the font's Chinese text needs (the grid measures Latin text).
    static void FitRowsToText(CGridCtrl& grid, CFont& font);
    // The list of a view with a strip of controls above it: a grid over the rest of
    // the client area, whole rows selected, header-click sorting with the index
    // column kept, the alarm lists' colours, one header row.
    static BOOL CreateViewList(CGridCtrl& grid, CWnd* pView, UINT id, int stripHeight, CFont& font, int columns);
    // "company:first class", the second column of every alarm list.
    static std::string ClassText(const CCarInfo& car);
    // A 14-digit time (YYYYMMDDhhmmss) as "YY/MM/DD hh:mm:ss"; empty for any other length.
    static std::string ShortTimeText(const std::string& digits14);
    // A copy of a record the parse thread may be writing (a posted one), taken
    // under the main link's table lock.
    static CCarInfo CopyRecord(const CCarInfo& car);
    // The fields the alarm lists show and decide by, of a record the parse thread
    // may be writing, read under the main link's table lock.
    // `stateOnly`: AlarmRecordFields::AssignState instead.
    static void ReadFields(const CCarInfo& car, AlarmRecordFields& out, bool stateOnly = false);
    // The same under the table lock of the link the record belongs to.
    static void ReadFields(CSocketManager& link, const CCarInfo& car, AlarmRecordFields& out, bool stateOnly = false);

    // Header clicks sort the rows; cut and paste write cells: what a list remembers
    // of its rows' texts is then out of date (LayoutStamp).
    void OnFixedRowClick(CCellID& cell) override;
    void CutSelectedText() override;
    BOOL PasteTextToGrid(CCellID cell, const std::string& text, BOOL bSelectPastedCells = TRUE) override;

    BOOL m_bHeaderSort = TRUE;
    CFont m_font;
    int m_nSavedSortColumn = -1;
    int m_nHighlightRow = 1;
    int m_nNextRow = 1;
    int m_nLastRow = 0;
    std::vector<ListGridColumn> m_arColumns;
    std::string m_strTitle;

protected:
    // Changes whenever rows may have moved or been written by anything but the list
    // itself (a sort, cut or paste, Init, ClearRows): a list that remembers what its
    // rows show forgets it then.
    std::uint64_t LayoutStamp() const { return m_nLayoutStamp; }
    void MarkLayoutChanged() { ++m_nLayoutStamp; }
    // The first steps of filing a vehicle by its plate: its row (a new one numbered
    // m_nNextRow, with the alarm sound when soundSwitch is 1), the row count grown.
    int BeginKeyedRow(const std::string& plate, int soundSwitch, bool& isNew);
    // The last steps: the saved sort column back, a new plate filed under its row.
    void EndKeyedRow(const std::string& plate, int row, bool isNew);
    // Invalidates the strip of a row when it lies within the visible height.
    void InvalidateRowStrip(int row);
    // What the idle, anti-theft and time/area lists do with an alarm record (0: only
    // the page caption): file the vehicle, let fill write its cells (row, record),
    // repaint its strip, then write titleFormat with the count into the page whose
    // title contains pageKey.
    LRESULT FileAlarm(WPARAM record, int soundSwitch, const char* titleFormat, const char* pageKey,
                      const std::function<void(int, const CCarInfo&)>& fill);
    // Lists in list order: row n is the n-th vehicle; writes index, class, plate, speed.
    void WriteListedRow(int n, const CCarInfo& car);
    void WriteListedRow(int n, const AlarmRecordFields& car);
    // Writes the text into the cell unless the cell shows exactly that text already;
    // whether it wrote. A report that changes nothing in a row writes nothing.
    // (An unchanged cell of the sort column still marks the column unsorted, as a
    // write does.)
    bool SetChangedText(int row, int col, const char* text);
    bool SetChangedText(int row, int col, const std::string& text) { return SetChangedText(row, col, text.c_str()); }
    // The same for "company:first class" (ClassText), compared without being made.
    bool SetChangedClass(int row, int col, std::string_view company, std::string_view branch);
    // The same for "%d" of a number.
    bool SetChangedNumber(int row, int col, int value);
    // Whether the cell shows exactly this text.
    bool CellIs(int row, int col, std::string_view text) const;
    // After a row was deleted: the rows from it on take their new numbers.
    void RenumberFrom(int row);
    // Deletes a data row of a list that numbers its rows in column 0, the rows
    // below renumbered (RenumberFrom). While every data row shows its own number
    // the renumbering is the grid's, done when column 0 is next read: a run of
    // deletions in a long list rewrites the numbers below once.
    void DeleteListedRow(int row);
    // Gives the caption to the first alarm page whose title contains the key.
    static void SetPageCaption(const std::string& key, const std::string& caption);

private:
    std::uint64_t m_nLayoutStamp = 0;
    // After RenumberFrom (row) left rows row .. end - 1 showing their numbers.
    void KeepNumbersWhenShown(int row, int end);
    void Init(int rows, bool alt);
    static void SetListColours(CGridCtrl& grid);
};
