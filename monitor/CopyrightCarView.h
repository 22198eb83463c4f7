#pragma once
// "未授权车辆": the vehicles the server marked with a service outlet, each with its
// outlet and its straight-line distance from it in whole kilometres, under a
// strip that filters by plate text and outlet.
#include "View.h"

#include <cstdint>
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

class CCopyrightCarView : public CView {
    DECLARE_DYNCREATE(CCopyrightCarView)

public:
    CCopyrightCarView();
    ~CCopyrightCarView() override;

    static constexpr const char* kTitle = "未授权车辆";
    static constexpr UINT kGridId = 1353;

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;

    // Centimetres from (lat1, lng1) to (lat2, lng2), rounded up.
    static std::int64_t DistanceCentimetres(double lat1, double lng1, double lat2, double lng2);
    // The outlet distance column: whole kilometres, 0 for an outlet without a position.
    static int DistanceKm(const CCarInfo& car);
    void FillList();
    void FillOutletCombo();
    // The row that holds exactly this plate, -1 when none does.
    int FindRow(const std::string& plate) const;
    int GetListedCount() const { return m_nRowCount - 1; }
    CGridCtrl* GetGrid() const { return m_pGrid.get(); }

    afx_msg void OnQuery();
    afx_msg LRESULT OnCarDataUpdate(WPARAM wParam, LPARAM lParam);

protected:
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CMainFrame* Frame() const;
    // Writes the row's texts; true when one of them changed.
    bool FillRow(const CCarInfo& car, int row);
    // A row at the end for the vehicle, its plate noted.
    void AppendRow(const CCarInfo& car);
    void ClearList();
    bool RowShows(int row, const std::string& plate) const;

    std::unique_ptr<CFont> m_fontCtrl, m_fontGrid;
    std::vector<std::string> m_arTitles;
    std::unique_ptr<CXTFlatComboBox> m_cbOutlet;
    std::unique_ptr<CButton> m_btnQuery;
    std::unique_ptr<CEdit> m_edtPlate;
    std::unique_ptr<CGridCtrl> m_pGrid;
    int m_nStripHeight = 30;
    int m_nRowCount = 1;
    int m_nSavedSortColumn = -1;
    // The row each listed plate was last found in (a header click moves rows: an
    // entry is checked against the row before it is used). While no plate is
    // listed twice, a plate missing here is in no row.
    mutable std::unordered_map<std::string, int> m_rowOfPlate;
    bool m_bSharedPlate = false;
};
