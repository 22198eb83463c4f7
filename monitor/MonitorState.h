#pragma once
// "监控状态": the status the server reports for each vehicle (records 'H' and 'I'):
// communication, ignition, positioning and power, GPS time, position, speed and
// heading, one vehicle a row under a company and class filter. Each status record
// the link sends repaints its vehicle's row.
//
// As the state list, the grid runs in virtual mode over rows that name their
// vehicle; the cells are read from the link's status items when painted.
#include "CarStateRow.h"
#include "View.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CButton;
class CCarInfo;
class CCarStatusItem;
class CEdit;
class CFont;
class CMainFrame;
class CVirtualListGrid;
class CXTFlatComboBox;

class CMonitorState : public CView {
    DECLARE_DYNCREATE(CMonitorState)

public:
    CMonitorState();
    ~CMonitorState() override;

    static constexpr const char* kTitle = "监控状态";
    static constexpr UINT kGridId = 1354;
    static constexpr int kColumns = 12;
    static const char* const kColumnKeys[11];
    static const int kWidths[12];

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The cells of an item's row; car may be null (no record: nothing but the index).
    static std::vector<CarStateCell> BuildRow(const CCarStatusItem& item, const CCarInfo* car, int row);
    void RefreshList();
    int FindRow(const std::string& text) const;  // "查询": the first row whose plate contains the text
    int FindCarRow(const std::string& carId) const;
    std::vector<CarStateCell> GetRowCells(int row);
    int GetListedCount() const { return static_cast<int>(m_rows.size()); }
    CVirtualListGrid* GetGrid() const { return m_pGrid.get(); }

    afx_msg void OnRefresh();
    afx_msg void OnFind();

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnGridDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnCarStatus(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CMainFrame* Frame() const;
    void FillFilterCombos();
    void ReorderRows(const std::vector<int>& order);
    void RebuildRowIndex();

    std::unique_ptr<CVirtualListGrid> m_pGrid;
    std::unique_ptr<CXTFlatComboBox> m_comboCompany, m_comboClass;
    std::unique_ptr<CButton> m_btnRefresh, m_btnFind;
    std::unique_ptr<CEdit> m_editPlate;
    std::unique_ptr<CFont> m_fontBar, m_fontGrid;
    std::vector<std::string> m_arrTitles;
    std::vector<std::string> m_rows;  // vehicle IDs; grid row r is m_rows[r - 1]
    std::unordered_map<std::string, int> m_rowOfCar;
    int m_nBarHeight = 30;
};
