#pragma once
// The track list window ("<vehicle window title>_列表"): one row per point of the
// track played in the vehicle window of that title, with the place of each point.
// The address worker looks the places up one point at a time; the table grows as
// they come in, with a progress slider across the middle. The right button offers
// "保存数据": the list as a CSV file with the vehicle's summary.
#include "View.h"

#include <memory>
#include <string>
#include <vector>

class CFont;
class CGPIThread;
class COrvekView;
class CProSliderCtrl;
class CVirtualListGrid;
struct TrackPoint;

class CTGView : public CView {
    DECLARE_DYNCREATE(CTGView)

public:
    CTGView();
    ~CTGView() override;

    static constexpr UINT kGridId = 1340;
    static constexpr UINT kSliderId = 1232;
    static constexpr UINT ID_SAVE_DATA = 1342;

    void OnInitialUpdate() override;
    void OnDraw(CDC*) override {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Begins (or resumes) filling the list; TRUE when the worker started.
    BOOL StartGPIThread();
    // The texts of a point's row (date, time, state, speed, over-speed mark,
    // mileage, province and address, crossroad).
    static std::vector<std::string> RowTexts(const TrackPoint& point);
    // Writes the list to path (".csv" added unless it holds it after its first
    // character): the summary (when the link is up and knows the vehicle), the
    // column line and the rows. FALSE when the file cannot be made.
    BOOL SaveToFile(std::string path);

    // The points of the vehicle window, or none when it is gone.
    std::vector<std::unique_ptr<TrackPoint>>* SourcePoints() const;
    CVirtualListGrid* GetGrid() const { return m_pGrid.get(); }
    CGPIThread* GetWorker() const { return m_pWorker.get(); }
    BOOL IsShowingProgress() const { return m_bProgress; }
    int GetShownRows() const { return m_nShownRows; }

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSaveData();
    afx_msg LRESULT OnTrackPointResolved(WPARAM wParam, LPARAM lParam);
    afx_msg void OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void PlaceSlider();
    void ShowMenu(CPoint screen);

    BOOL m_bProgress = FALSE;
    std::unique_ptr<CProSliderCtrl> m_pSlider;
    int m_nPointCount = 0;
    int m_nSliderHeight = 8;
    int m_nShownRows = 0;
    std::unique_ptr<CVirtualListGrid> m_pGrid;
    std::unique_ptr<CFont> m_font;
    std::vector<std::string> m_arrTitles;
    std::unique_ptr<CGPIThread> m_pWorker;
    HWND m_hSourceView = nullptr;
};
