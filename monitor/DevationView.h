#pragma once
// "偏离监控": the vehicles the web server reports off their planned route, polled
// every 10 seconds: company and class, plate, monitor state, 3G video state, speed,
// when the deviation began and how long it has lasted, the driver. A poll updates
// the rows of vehicles listed, adds new ones and drops those no longer reported.
//
// The list is fetched on a worker with time-outs and handed to the view, so a slow
// web server never stops the window; the reply is parsed on the interface thread.
#include "View.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CButton;
class CEdit;
class CFont;
class CGridCtrl;
class CMainFrame;
class CXTFlatComboBox;

struct CDevationRecord {
    std::string company, className, plate, vehicleId, state, startTime, duration, driver, driverPhone, speed;
};

class CDevationView : public CView {
    DECLARE_DYNCREATE(CDevationView)

public:
    CDevationView();
    ~CDevationView() override;

    static constexpr const char* kTitle = "偏离监控";
    static constexpr UINT kGridId = 1353;
    static constexpr UINT IDC_COMPANY = 131;
    static constexpr UINT IDC_STATE = 138;  // its own id: a state change never resets the class filter
    static constexpr UINT IDC_REFRESH = 134;
    static constexpr UINT IDC_PLATE = 135;
    static constexpr UINT IDC_FIND = 136;
    static constexpr UINT IDC_CLASS = 137;
    static constexpr UINT ID_SEND_MESSAGE = 1358;
    static constexpr int kColumns = 10;

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;

    // The feed.
    // Http_Url, "?", and the local time as "%2d:%2d:%2d" (blanks percent-encoded).
    static std::string MakeRequestUrl(const std::string& base, int hour, int minute, int second);
    // The reply of the configured address; empty on any failure (no address, status
    // other than 200, network error).
    std::string FetchDeviationList();
    void ParseReply(const std::string& reply);
    // The values of one object text in order (each a quoted string), as the reply is read.
    static std::vector<std::string> SplitValues(const std::string& object);
    // Appends the object's record when it has 8 values and passes the filters.
    void ParseRecord(const std::string& object);
    static std::string FormatStartTime(const std::string& text);
    static std::string FormatDuration(const std::string& seconds);
    virtual std::string LookupPlate(const std::string& vehicleId);

    // The grid.
    void FillFilterCombos();
    afx_msg void OnRefresh();
    void UpdateGrid();
    void FillAllRows();
    void MergeRecords(int rowCount);
    void SweepRows();
    void DeleteDataRows();
    int FindRow(const std::string& text);
    void SetupColumns();

    // Who answers the requests (tests give their own); runs on the worker.
    std::function<std::string(const std::string& url)> m_fetch;

    std::string m_strCompanyFilter, m_strClassFilter, m_strStateFilter;
    std::vector<CDevationRecord> m_arrRecords;
    std::vector<std::string> m_arrRowMarks;
    std::vector<std::string> m_arrSelectedPlates;
    std::string m_strMenuCarId;
    std::vector<std::string> m_arrTitles;
    int m_nRowCounter = 1;
    int m_nColumnCount = 0;
    int m_nBarHeight = 30;
    CGridCtrl* GetGrid() const { return m_pGrid.get(); }
    CXTFlatComboBox* GetCombo(UINT id) const;
    // Polls answered since the view opened (for tests).
    int GetPollCount() const { return m_nPolls; }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnFind();
    afx_msg void OnCompanyChange();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    // The grid's menu at a screen point: the cursor's for a right click, below the
    // focused cell for the keyboard.
    void ShowGridMenu(CPoint screen);
    afx_msg void OnGridDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSendMessage();
    afx_msg void OnToggleColumn(UINT nID);
    afx_msg void OnUpdateToggleColumn(CCmdUI* pCmdUI);
    afx_msg LRESULT OnReply(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CMainFrame* Frame() const;
    void StartFetch();
    void WriteRow(int row, const CDevationRecord& r, bool all);
    std::string SelectedText(UINT id) const;
    std::string ColumnFile() const;

    std::unique_ptr<CXTFlatComboBox> m_comboCompany, m_comboState, m_comboClass;
    std::unique_ptr<CButton> m_btnRefresh, m_btnFind;
    std::unique_ptr<CEdit> m_editPlate;
    std::unique_ptr<CFont> m_fontBar, m_fontGrid;
    std::unique_ptr<CGridCtrl> m_pGrid;
    std::thread m_worker;
    std::atomic<bool> m_bFetching {false};
    bool m_bPending = false;  // a poll asked for while one was under way
    int m_nPolls = 0;
    HWND m_hSelf = nullptr;
};
