#pragma once
// What an edition profile uses of the vehicle state list view: its column names, its
// grid, the band above the grid with the rental-state counters and the state filter
// combo. The state list view derives from this and forwards the operations to its
// grid, device context and combo box.
#include "WinTypes.h"

#include <string>
#include <vector>

class CDC;

struct BandRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class CStateListHost {
public:
    virtual ~CStateListHost() = default;

    virtual int GetGridColumnCount() const = 0;
    virtual void SetGridHeaderText(int column, const std::string& text) = 0;  // row 0
    virtual void SetGridColumnWidth(int column, int width) = 0;
    virtual void DrawBandText(CDC* pDC, int x, int y, const std::string& text) = 0;
    // A visible child drop-down list with a vertical scroll bar, in the view's font.
    virtual BOOL CreateFilterCombo(const BandRect& rect, UINT id) = 0;
    virtual void AddFilterEntry(const std::string& text) = 0;
    virtual void SelectFilterEntry(int index) = 0;
    virtual int GetSelectedFilterIndex() const = 0;
    virtual std::string GetFilterEntryText(int index) const = 0;

    std::vector<std::string> m_arrColumnNames;
    int m_nAppliedColumns = 0;
    int m_nBandHeight = 0;  // pixels; the grid starts this far below the top
    BandRect m_rcBand[4];   // the state filter combo first
    int m_nRentCount[5] = {};  // vehicles in rental states 1..5
    std::string m_strFilterText;
};
