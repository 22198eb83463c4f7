#pragma once
// "超速监控": the vehicles of the vehicle table with their speed, state, video
// state, the time they went over the view's limit and a coloured band for how
// long they have been over it (A under the duration unit, B from one unit with
// one warning sound, C from one and a half). The list is rebuilt on a timer and
// a listed vehicle's row follows its position reports.
//
// The timed rebuild walks the vehicle table a slice at a time between other
// messages (a large fleet takes tens of milliseconds to walk) and shows the new
// rows all at once when the walk is through; until then the list stays as it was.
#include "FlatIdMap.h"
#include "View.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CButton;
class CCarInfo;
class CEdit;
class CFont;
class CGridCtrl;
class CMainFrame;
class CXTFlatComboBox;

class CSuperSpeedView : public CView {
    DECLARE_DYNCREATE(CSuperSpeedView)

public:
    CSuperSpeedView();
    ~CSuperSpeedView() override;

    static constexpr const char* kTitle = "超速监控";
    static constexpr UINT kGridId = 1352;
    static constexpr int kColumns = 11;

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;

    // The band of a vehicle s seconds over the limit with a unit of d minutes.
    struct Band {
        const char* text;
        COLORREF colour;
        bool warn;        // B: the warning sound, once
        bool clearWarned; // C and no band: the next B warns again
    };
    static Band BandOf(int seconds, int durationMinutes, bool atLimit);
    // Seconds between two "YY/MM/DD hh:mm:ss" texts; 0 when either has another length.
    static int SecondsBetween(const std::string& start, const std::string& current);
    // The report's time as "YY/MM/DD hh:mm:ss"; empty when its date is not 8 characters.
    static std::string CurrentText(const CCarInfo& car);
    // The same written over a text of the caller's (nothing written for another date).
    static void AssignCurrentText(std::string& out, const CCarInfo& car);

    void FillList(bool keepStart);
    void RefreshList();
    // The timer's rebuild: RefreshList's, walked a slice at a time (see above).
    void BeginTimedRefill();
    bool IsRefilling() const { return m_refill.running; }
    // Vehicles of the table walked in one slice.
    static constexpr int kRefillSlice = 8192;
    int m_nRefillSlice = kRefillSlice;
    int GetListedCount() const { return m_nRowCount - 1; }
    CGridCtrl* GetGrid() const { return m_pGrid.get(); }
    // The start text the view keeps for a vehicle ID.
    std::string GetStartText(const std::string& carId) const;
    int GetWarnings() const { return m_nWarnings; }

    int m_nMaxSpeed = 90;
    int m_nDurationMinutes = 2;
    int m_nRefreshTenths = 100;
    BOOL m_bOverSpeedOnly = TRUE;

    afx_msg void OnRefresh();
    afx_msg void OnQuery();
    afx_msg void OnTodayOverSpeed();
    afx_msg void OnOverSpeedOnly();
    afx_msg void OnCompanyChanged();
    afx_msg void OnSendMessage();
    afx_msg void OnToggleColumn(UINT nID);
    afx_msg void OnUpdateToggleColumn(CCmdUI* pCmdUI);
    afx_msg LRESULT OnOverSpeedUpdate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeviceRefresh(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefillSlice(WPARAM wParam, LPARAM lParam);

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    // The grid's menu at a screen point: the cursor's for a right click, below the
    // focused cell for the keyboard.
    void ShowGridMenu(CPoint screen);
    DECLARE_MESSAGE_MAP()

private:
    struct CarState {
        std::string startText;  // "YY/MM/DD hh:mm:ss" of the last report under the limit
        bool atLimit = false;
        bool warned = false;
    };
    CMainFrame* Frame() const;
    void CreateControls();
    void FillFilterCombos();
    void ApplyColumnSettings();
    void ResetStartTimes();
    // The limit and unit typed in; a value that is no positive number keeps the old one.
    void ReadLimits();
    // Whether a record of the table gets a row under the filters; a vehicle under the
    // limit has its start renewed instead. Called under the table lock.
    bool TakesRow(const CCarInfo& car, const std::string& company, const std::string& klass);
    // The rows of these records in their order, replacing the list's (under the table lock).
    void ShowRows(const std::vector<const CCarInfo*>& cars, bool keepStart);
    void EndTimedRefill();
    // FILED: the table's record the report (a copy) is of, by which the view keeps
    // what it knows of the vehicle; null when CAR is the table's record itself.
    void FillRow(const CCarInfo& car, int row, bool keepStart, const CCarInfo* filed = nullptr);
    void UpdateOverSpeedCells(const CCarInfo& car, int row, bool keepStart, const CCarInfo* filed = nullptr);
    void UpdateCar(const CCarInfo& car, const CCarInfo* filed = nullptr);

    std::unique_ptr<CGridCtrl> m_pGrid;
    std::unique_ptr<CXTFlatComboBox> m_cbCompany, m_cbClass;
    std::unique_ptr<CButton> m_btnRefresh, m_btnQuery, m_btnToday, m_chkOverSpeedOnly;
    std::unique_ptr<CEdit> m_edtPlate, m_edtMaxSpeed, m_edtDuration;
    std::unique_ptr<CFont> m_fontCtrl, m_fontGrid;
    std::shared_ptr<const std::vector<unsigned char>> m_pWave;
    std::vector<std::string> m_arTitles;
    std::vector<std::string> m_arSelPlates;
    std::string m_strMenuCarId;
    std::unordered_map<std::string, CarState> m_state;  // entries are never removed
    // The entry of m_state a record's vehicle has, by the record's address: every
    // report of every vehicle renews its start. Checked against the ID, since a
    // record the table dropped may leave its address to another vehicle's.
    CFlatIdMap<std::pair<const std::string, CarState>*> m_stateOfRecord;
    CarState& StateOf(const CCarInfo& car, const CCarInfo* filed = nullptr);
    // The timed rebuild under way: its filters, where its walk stands and the records
    // it has found so far (held, so a record the table drops meanwhile stays readable).
    struct Refill {
        bool running = false;
        bool walked = false;   // lastId is the ID of the last record walked
        bool through = false;  // the walk is done: the next pass shows the rows
        std::string company, klass, lastId;
        std::vector<std::shared_ptr<CCarInfo>> found;
    };
    Refill m_refill;
    int m_nColumnCount = 16;
    int m_nRowCount = 1;
    int m_nStripHeight = 30;
    int m_nSavedSortColumn = -1;
    int m_nWarnings = 0;
    UINT_PTR m_nTimer = 0;
};
