#pragma once
// "运营状况": every vehicle of the vehicle table in a grid, one row a vehicle, under a
// filter bar. The rows follow the server link: each record it reports for a listed
// vehicle repaints that vehicle's row; a worker looks up the listed vehicles'
// addresses one after another.
//
// The grid runs in virtual mode over the view's rows, each of which holds its
// vehicle's record: the cells are read from the record (under the table lock) when
// they are painted, so a row costs a few dozen bytes instead of seventeen cells.
#include "CarStateRow.h"
#include "FlatIdMap.h"
#include "StateListHost.h"
#include "View.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class CButton;
class CCarInfo;
class CEdit;
class CFont;
class CMainFrame;
class CVirtualListGrid;
class CXTFlatComboBox;

class CCarStateListView : public CView, public CStateListHost {
    DECLARE_DYNCREATE(CCarStateListView)

public:
    CCarStateListView();
    ~CCarStateListView() override;

    static constexpr const char* kTitle = "运营状况";
    static constexpr UINT kGridId = 1245;

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Rows (Part of the list's life: filled by a refresh, repainted by the link).
    void FillList();
    int FindRow(const std::string& plate) const;   // "查询": the first row containing the text
    int FindCarRow(const std::string& carId) const;  // the row of exactly this vehicle, or -1
    // The row a report of this record repaints: its vehicle's, or -1.
    int FindRecordRow(const CCarInfo& car) const;
    void SetRowAddress(const std::string& carId, const std::string& address, const std::string& crossroad);
    // The texts of one grid row as they are painted (row 0: the titles).
    std::vector<CarStateCell> GetRowCells(int row);
    static void LoadGlobalEyeXml();
    int GetListedCount() const { return static_cast<int>(m_rows.size()); }
    CVirtualListGrid* GetGrid() const { return m_pGrid.get(); }
    // The column a command id shows or hides; -1 for another id.
    static int ColumnOfCommand(UINT nID);
    static const char* const kColumnKeys[16];
    static const int kStartWidths[17];
    static const int kShownWidths[17];

    // CStateListHost, for the edition profile.
    int GetGridColumnCount() const override;
    void SetGridHeaderText(int column, const std::string& text) override;
    void SetGridColumnWidth(int column, int width) override;
    void DrawBandText(CDC* pDC, int x, int y, const std::string& text) override;
    BOOL CreateFilterCombo(const BandRect& rect, UINT id) override;
    void AddFilterEntry(const std::string& text) override;
    void SelectFilterEntry(int index) override;
    int GetSelectedFilterIndex() const override;
    std::string GetFilterEntryText(int index) const override;

    afx_msg void OnRefresh();
    afx_msg void OnFind();
    afx_msg void OnColumnCommand(UINT nID);
    afx_msg void OnUpdateColumnCommand(CCmdUI* pCmdUI);
    afx_msg void OnGlobalEyeChannel(UINT nID);

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnCompanyChange();
    afx_msg void OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    // The grid's menu at a screen point: the cursor's for a right click, below the
    // focused cell for the keyboard.
    void ShowGridMenu(CPoint screen);
    afx_msg LRESULT OnCarDataUpdate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeviceRefresh(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddressFound(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Row {
        std::shared_ptr<CCarInfo> car;
        std::unique_ptr<std::pair<std::string, std::string>> address;  // the worker's find
        BYTE rentState = 0;  // the rental state the counters hold for this row
    };
    struct DoorFlags {
        int door1 = 0, door3 = 0;
    };

    CMainFrame* Frame() const;
    CCarStateRow::Context MakeContext() const;
    void CreateControls();
    void FillFilterCombos();
    std::string ComboFilter(const CXTFlatComboBox* combo) const;
    void ApplyColumnChoice();
    void ReorderRows(const std::vector<int>& order);
    void RebuildRowIndex();
    // The row shown as grid row r (1 up).
    Row& RowAt(int row) { return m_rows[static_cast<std::size_t>(m_order[static_cast<std::size_t>(row - 1)])]; }
    const Row& RowAt(int row) const { return m_rows[static_cast<std::size_t>(m_order[static_cast<std::size_t>(row - 1)])]; }
    // flags: the vehicle's door flags when the caller knows them (else looked up by ID).
    void DoorAlarm(const std::string& carId, int door1, int door3, DoorFlags* flags);
    // "RENT": keeps the counters and the rental filter with a vehicle whose record
    // changed; TRUE when the list had to be filled again.
    BOOL FollowRentState(const CCarInfo& car, int row);
    bool DoorClasses(int column, std::vector<std::uint8_t>& classes, std::vector<std::string>& texts);
    void StartAddressWorker();
    void StopAddressWorker();
    void AddressWorker();

    std::unique_ptr<CVirtualListGrid> m_pGrid;
    std::unique_ptr<CXTFlatComboBox> m_comboCompany, m_comboClass, m_comboState, m_comboVideo, m_comboGlobalEye,
        m_comboDoor, m_comboRent;
    std::unique_ptr<CButton> m_btnRefresh, m_btnFind;
    std::unique_ptr<CEdit> m_editPlate;
    std::unique_ptr<CFont> m_fontBar, m_fontGrid;
    std::vector<int> m_widths;  // the columns' widths, 0 hidden
    CCarStateRow::Filter m_filter;  // what the last fill listed

    // The rows in the order of the fill; grid row r shows m_rows[m_order[r - 1]], and
    // m_rowOf[i] is the grid row of m_rows[i]. A new order (the door ordering, a
    // title click) changes only these two: the rows and their indexes stay put.
    std::vector<Row> m_rows;
    std::vector<int> m_order;
    std::vector<int> m_rowOf;
    std::vector<int> m_newOrder;  // ReorderRows' room, kept
    std::vector<char> m_seen;
    // Vehicle ID -> index in m_rows.
    std::unordered_map<std::string, int> m_rowOfCar;
    // The same by the address of the listed record, which the link's reports carry:
    // one probe instead of hashing the ID for every report. It also keeps where the
    // vehicle's door flags are, once looked up (entries of m_doorFlags stay put).
    struct RecordRow {
        int index = 0;  // in m_rows
        DoorFlags* doors = nullptr;
    };
    CFlatIdMap<RecordRow> m_rowOfRecord;
    std::unordered_map<std::string, DoorFlags> m_doorFlags;
    // The door alarm's sound file, and whether it was there when last looked at.
    std::string m_strDoorWav;
    bool m_bDoorWavThere = false;
    std::int64_t m_nDoorWavCheckedMs = -1;
    std::int64_t m_nDoorSoundMs = -1;  // when the door sound last started
    int m_nRowCount = 1;
    BOOL m_bRefreshing = FALSE;
    double m_dRefLat = CCarStateRow::kDefaultRefLat;
    double m_dRefLng = CCarStateRow::kDefaultRefLng;
    bool m_bRent = false;
    bool m_bPlateCaption = false;

    std::thread m_worker;
    std::atomic<bool> m_bStopWorker {false};
    std::mutex m_workerLock;
    std::condition_variable m_workerWake;
    HWND m_hSelf = nullptr;
};
