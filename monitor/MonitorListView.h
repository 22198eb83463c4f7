#pragma once
// "位置列表": the vehicles of the link's list written one row per cycle (a cycle
// every 300 ms) into a fixed number of rows, in list order, wrapping round: plate,
// state, class, speed, address and crossroad, GPS time and heading, each row in its
// vehicle's state colour, the speed red at or above the limit.
//
// The refresh worker reads the next vehicle under the table lock, asks for its
// address outside it and hands the finished row to the interface thread, which
// alone writes the grid.
#include "View.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CCarInfo;
class CFont;
class CGridCtrl;
class CMainFrame;

class CMonitorListView : public CView {
    DECLARE_DYNCREATE(CMonitorListView)

public:
    CMonitorListView();
    ~CMonitorListView() override;

    static constexpr const char* kTitle = "位置列表";
    static constexpr UINT kGridId = 1241;
    static constexpr int kColumns = 9;
    static constexpr COLORREF kDefaultCell = 0xEEF6F4;
    static const int kWidths[kColumns];

    // One vehicle's row as the worker made it.
    struct RowData {
        bool newPass = false;     // the cycle starts a pass at row 1
        bool hasVehicle = false;  // a vehicle of the list (else the pass ended, or no record)
        bool validPosition = false;
        bool overSpeed = false;
        COLORREF back = kDefaultCell;
        std::string texts[kColumns];
    };
    // The texts of a vehicle's row (column 0 is left to the row number) and the
    // address and crossroad given.
    static RowData MakeRow(const CCarInfo& car, COLORREF stateColour, const std::string& address,
                           const std::string& crossroad);

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void ResetRows();
    // Writes a worker's row into the current row (the cycle's grid part).
    void ApplyRow(const RowData& data);
    CGridCtrl* GetGrid() const { return m_pGrid.get(); }
    int GetCurrentRow() const { return m_nCurrentRow; }

    afx_msg void OnSetListRows();

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    // The grid's menu at a screen point: the cursor's for a right click, below the
    // focused cell for the keyboard.
    void ShowGridMenu(CPoint screen);
    afx_msg void OnGridDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnRowReady(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CMainFrame* Frame() const;
    void ClearRow(int row);
    void RefreshThreadProc();
    void StopWorker();

    std::unique_ptr<CGridCtrl> m_pGrid;
    std::unique_ptr<CFont> m_font;
    std::vector<std::string> m_arrTitles;
    int m_nListLength = 0;
    int m_nRowCount = 25;
    int m_nCurrentRow = 1;
    HWND m_hSelf = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_bStop {false};
    std::mutex m_lock;
    std::condition_variable m_wake;
};
