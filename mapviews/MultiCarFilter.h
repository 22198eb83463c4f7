#pragma once
// What the multi-vehicle map window reads of its filter strip: the six filter
// texts and the four fence polygons. The strip itself (a dialog of the monitoring
// folder) is made by the main frame for the window.
#include <array>
#include <string>
#include <vector>

class CWnd;

class CMultiCarFilter {
public:
    static constexpr int kFences = 4;
    virtual ~CMultiCarFilter() = default;
    virtual CWnd* GetBarWindow() = 0;
    // Lays the strip out for a width: its filters, each with its caption, flow into
    // as many rows as the width needs. Returns the height those rows take.
    virtual int FitWidth(int cx) = 0;
    // Vehicle type, department, monitoring state, task state, area, plate.
    virtual std::array<std::string, 6> GetFilterTexts() const = 0;
    // "A区".."D区", each as longitude, latitude pairs.
    virtual std::array<std::vector<double>, kFences> GetFences() const = 0;
};
