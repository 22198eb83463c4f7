#pragma once
// The filter strip of the multi-vehicle map window (dialog 418): department,
// vehicle type, monitoring state, task state, fence and a plate text, taken when
// "刷新" is pressed and handed to the window; and the four fence polygons
// "A区".."D区" read from the program folder's "PointInfo" files.
#include "Dialog.h"
#include "MultiCarFilter.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CComboBox;

struct FilterPoint {
    double lng = 0;
    double lat = 0;
};

class CMultiCarFilterBar : public CDialog, public CMultiCarFilter {
public:
    static constexpr int kMaxPoints = 1000;
    static constexpr int IDD = 418;

    struct Polygon {
        int count = 0;
        std::vector<FilterPoint> points;  // never more than kMaxPoints
    };

    explicit CMultiCarFilterBar(CWnd* pParent = nullptr);
    ~CMultiCarFilterBar() override;

    BOOL OnInitDialog() override;
    // Reads the four fence files of the folder (the program folder when empty).
    void LoadPolygons(const std::string& folder = std::string());
    // The records of a fence file: "lng,lat;" each, text after the last ";" ignored,
    // at most kMaxPoints.
    static Polygon ParsePolygon(const std::string& text);
    // The departments of "company:class" texts: the class of each entry that has a
    // ":", each once, in order.
    static std::vector<std::string> Departments(const std::vector<std::string>& companyClasses);
    // The monitoring states offered: the state table's names that the frame has
    // counted, then "离线" again when any counted state holds it.
    static std::vector<std::string> MonitorStates(const std::vector<std::string>& stateNames,
                                                  const std::set<std::string>& counted);

    // The six filter texts the window reads.
    std::string m_strCarType;
    std::string m_strDepartment;
    std::string m_strMonitorState;
    std::string m_strTaskState;
    std::string m_strArea;
    std::string m_strPlate;
    std::array<Polygon, 4> m_polygons;

    CWnd* GetBarWindow() override { return this; }
    int FitWidth(int cx) override;
    std::array<std::string, 6> GetFilterTexts() const override;
    std::array<std::vector<double>, kFences> GetFences() const override;

protected:
    afx_msg void OnRefresh();
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CComboBox* Combo(int id);
    // The controls where the template puts them, in groups that stay together: a
    // caption with the box after it, or a control alone.
    struct Placed {
        CWnd* wnd;
        CRect rect;
    };
    std::vector<std::vector<Placed>> m_groups;
    int m_nRowHeight = 0;
};
